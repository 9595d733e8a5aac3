#include <gtest/gtest.h>
#include <sys/resource.h>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/PoFileImporter.h"
#include "Tavrine/projects/PluralCategories.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

namespace tavrine {
namespace po_file_importer_tests {

using namespace tavrine::test;

FileImportResult importPo(const std::string& contents, const std::string& localeId = "de",
                          UnrealTextCollapseMode mode = UnrealTextCollapseMode::identicalTextIdentityAndSourceText,
                          NewLine newLine = NewLine::unixStyle) {
  auto file = importFile(contents, SupportedImportFile::poFile, localeId);
  file.fileSpecs.unrealTextCollapseMode = mode;
  file.fileSpecs.newLine = newLine;
  return PoFileImporter().importFiles({file}, importContext("en"));
}

TEST(PoFileImporter, ReadsEntriesCommentsAndContexts) {
  const auto result = importPo(importFixture("po/de.po"));
  struct Row {
    std::string key, form, text;
  } rows[] = {
      {"Save", "one", "Speichern"},
      {"Menu::Open", "one", "\xC3\x96" "ffnen"},
      {"Welcome\nback", "one", "Willkommen [%s], 50%"},
      {"%d file", "one", "[%d] Datei"},
      {"%d file", "other", "[%d] Dateien"},
      {"Quoted", "one", "Say \"hi\"\tnow"},
      {"Missing", "one", ""},
  };
  for (const auto& row : rows) {
    const auto* key = findKey(result, row.key);
    ASSERT_NE(key, nullptr) << row.key;
    EXPECT_EQ(textOf(*key, "de", row.form), row.text) << row.key;
    EXPECT_EQ(key->basePhrase.string, "");
  }
  const auto* save = findKey(result, "Save");
  EXPECT_TRUE(save->customAttributes().empty());  // the header's comments stay with the header
  EXPECT_EQ(save->description.string, "");
  const auto* open = findKey(result, "Menu::Open");
  EXPECT_EQ(open->description.string, "Button title\nShown on the toolbar");
  EXPECT_EQ(open->customAttributes().at("source_code_ref"), "src/menu.cpp:12");
  EXPECT_EQ(open->customAttributes().at("unreal_engine_id"), "Menu");
  EXPECT_TRUE(findKey(result, "%d file")->isPlural);
  EXPECT_FALSE(save->isPlural);
  // The previous-value comment neither makes a key nor takes the next entry's place.
  EXPECT_EQ(findKey(result, "Old text"), nullptr);
  EXPECT_EQ(result.convertedKeys.size(), 6u);
  // The capitalised keyword starts a section with an empty msgid: not counted.
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::fullyImported(6));
}

TEST(PoFileImporter, ContextAttributeFollowsTheCollapseMode) {
  const std::string text = "msgid \"a\"\nmsgstr \"b\"\n\nmsgctxt \"Menu\"\nmsgid \"c\"\nmsgstr \"d\"\n";
  EXPECT_EQ(findKey(importPo(text, "de", UnrealTextCollapseMode::identicalNamespaceAndSourceText), "Menu::c")
                ->customAttributes().at("unreal_engine_namespace"),
            "Menu");
  EXPECT_EQ(findKey(importPo(text, "de", UnrealTextCollapseMode::fileIsNotExportedFromUnreal), "Menu::c")
                ->customAttributes().at("message_context"),
            "Menu");
}

// gettext tells entries apart by (msgctxt, msgid): each pair is a key, and
// nothing of an entry is lost on the way in.
TEST(PoFileImporter, EveryEntryIsAKeyOfItsOwn) {
  const std::string longId(2000, 'h');
  const auto result = importPo(
      "msgctxt \"noun\"\nmsgid \"Open\"\nmsgstr \"Offen\"\n\nmsgctxt \"verb\"\nmsgid \"Open\"\nmsgstr \"\xC3\x96" "ffnen\"\n\n"
      "msgid \"Open\"\nmsgstr \"Auf\"\n\n"
      "msgid \"" + longId + "\"\nmsgstr \"Hilfe\"\n\nmsgid \"" + longId + "x\"\nmsgstr \"Mehr Hilfe\"\n\n"
      "#, c-format\nmsgid \"%d file\"\nmsgid_plural \"%d files\"\nmsgstr[0] \"%d Datei\"\nmsgstr[1] \"%d Dateien\"\n");
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::fullyImported(6));
  const struct {
    std::string name, text;
  } rows[] = {{"noun::Open", "Offen"}, {"verb::Open", "\xC3\x96" "ffnen"}, {"Open", "Auf"}};
  for (const auto& row : rows) {
    const auto* key = findKey(result, row.name);
    ASSERT_NE(key, nullptr) << row.name;
    EXPECT_EQ(textOf(*key, "de", "one"), row.text);
  }
  EXPECT_EQ(findKey(result, "verb::Open")->customAttributes().at("unreal_engine_id"), "verb");
  // A msgid past what a document id holds is the whole name, with a bounded id of its own.
  std::set<std::string> ids;
  for (const auto& key : result.convertedKeys) {
    if (key.key.string.size() < 2000) continue;
    EXPECT_LE(key.id.size(), 1500u);
    EXPECT_EQ(key.id.substr(0, 1400), longId.substr(0, 1400));
    ids.insert(key.id);
  }
  EXPECT_EQ(ids.size(), 2u);
  const auto* plural = findKey(result, "%d file");
  EXPECT_EQ(plural->customAttributes().at("msgid_plural"), "%d files");
  EXPECT_EQ(plural->customAttributes().at("translation_flags"), "c-format");
  EXPECT_EQ(PoFileImporter::messageIdOf("verb::Open", "verb"), "Open");
  EXPECT_EQ(PoFileImporter::messageIdOf("Open", "verb"), "Open");
}

// msgstr[i] goes to the categories whose numbers the file's own formula
// sends to i; without a formula, to those of the formula the export writes.
// The "#|" texts of a fuzzy entry (context, msgid, plural; continued over
// lines) stay with its key.
TEST(PoFileImporter, PreviousTextsOfFuzzyEntriesAreKept) {
  const auto result = importPo(importFixture("po/fuzzy-previous.po"), "de", UnrealTextCollapseMode::fileIsNotExportedFromUnreal);
  ASSERT_EQ(result.convertedKeys.size(), 4u);
  const struct {
    std::string key;
    std::map<std::string, std::string> previous;
  } rows[] = {
      {"menu::Open a file", {{"previous_msgctxt", "menu"}, {"previous_msgid", "Open file"}}},
      {"One file selected", {{"previous_msgid", "One file"}, {"previous_msgid_plural", "%d files"}}},
      {"A long text that goes over two lines", {{"previous_msgid", "A long text that\ngoes over lines"}}},
      {"Close", {}},
  };
  for (const auto& row : rows) {
    const auto* key = findKey(result, row.key);
    ASSERT_NE(key, nullptr) << row.key;
    std::map<std::string, std::string> previous;
    for (const auto& [name, value] : key->customAttributes()) {
      if (name.starts_with("previous_")) previous[name] = value;
    }
    EXPECT_EQ(previous, row.previous) << row.key;
  }
  EXPECT_EQ(textOf(*findKey(result, "One file selected"), "de", "other"), "[%d] Dateien");
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::fullyImported(4));
}

// The values of a key read with the forms "a", "b", ... by msgstr index
// under `formula`: every number 0..200 shows what gettext shows where its
// category's numbers all go to one index, one of the forms gettext shows for
// its category's numbers elsewhere. Gives how many numbers show another form
// than gettext's; none for a formula gettext could not evaluate.
std::optional<int> expectGettextsForms(const std::string& formula, const std::string& locale,
                                       const std::map<std::string, std::string>& values) {
  const auto at = formula.find("plural=", formula.find("nplurals=") + 9);
  if (at == std::string::npos) return std::nullopt;
  const auto expression = formula.substr(at + 7, formula.rfind(';') - at - 7);
  if (!evaluatePluralExpression(expression, 0)) return std::nullopt;
  const auto formOfIndex = [](std::uint64_t index) { return std::string(1, static_cast<char>('a' + index)); };
  std::map<PluralForm, std::set<std::string>> gettextShows;
  for (std::uint64_t n = 0; n <= 200; ++n)
    gettextShows[pluralFormOf(locale, n)].insert(formOfIndex(*evaluatePluralExpression(expression, n)));
  int differing = 0;
  for (std::uint64_t n = 0; n <= 200; ++n) {
    const auto category = pluralFormOf(locale, n);
    auto shown = values.find(std::string(toRaw(category)));
    if (shown == values.end()) shown = values.find("other");
    const std::string text = shown == values.end() ? std::string() : shown->second;
    const auto gettext = formOfIndex(*evaluatePluralExpression(expression, n));
    if (text != gettext) ++differing;
    const auto& ofCategory = gettextShows[category];
    if (ofCategory.size() == 1) {
      EXPECT_EQ(text, gettext) << "n = " << n;
    } else {
      EXPECT_TRUE(ofCategory.count(text)) << "n = " << n << " shows " << text;
    }
  }
  return differing;
}

std::map<std::string, std::string> formsOf(const TranslationKeyViewModel& key) {
  std::map<std::string, std::string> values;
  for (const auto& [id, value] : key.translationValues) values[std::string(toRaw(value.pluralForm))] = value.phrase.string;
  return values;
}

// Each row's forms are "a", "b", ... by msgstr index. Under a header, every
// number 0..200 shows what gettext shows: the text of its category, or of
// `other` where the category has none; a category the formula splits over
// several indexes shows the text of one of them. A form no category may
// show is kept apart on the key, with the formula.
TEST(PoFileImporter, PluralIndexesFollowTheFilesFormula) {
  const auto header = [](const std::string& rule) {
    return "msgid \"\"\nmsgstr \"Plural-Forms: " + rule + "\\n\"\n\n";
  };
  const std::string four =
      "msgid \"f\"\nmsgid_plural \"fs\"\nmsgstr[0] \"a\"\nmsgstr[1] \"b\"\nmsgstr[2] \"c\"\nmsgstr[3] \"d\"\n";
  const std::string six = four + "msgstr[4] \"e\"\nmsgstr[5] \"f\"\n";
  const std::string arWithHundreds =
      "nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n%100>=3 && n%100<=10 ? 3 : n%100>=11 ? 4 : 5;";
  const std::string arWithoutHundreds =
      "nplurals=6; plural=n==0 ? 0 : n==1 ? 1 : n==2 ? 2 : n>=3 && n<=10 ? 3 : n>=11 && n<=99 ? 4 : 5;";
  const std::string cyFour = "nplurals=4; plural=(n==1) ? 0 : (n==2) ? 1 : (n != 8 && n != 11) ? 2 : 3;";
  const std::string cyFourGeneralFirst = "nplurals=4; plural=(n==1)?1:(n==2)?2:(n==8||n==11)?3:0;";
  const std::string gaThree = "nplurals=3; plural=n==1 ? 0 : n==2 ? 1 : 2;";
  const std::string gaFive = "nplurals=5; plural=n==1 ? 0 : n==2 ? 1 : n<7 ? 2 : n<11 ? 3 : 4;";
  const std::string ruFour =
      "nplurals=4; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<12 || n%100>14) ? 1 : "
      "n%10==0 || (n%10>=5 && n%10<=9) || (n%100>=11 && n%100<=14)? 2 : 3);";
  const std::string ruOneAlone =
      "nplurals=4; plural=(n==1) ? 0 : (n%10==1 && n%100!=11) ? 3 : ((n%10 >= 2 && n%10 <=4 && (n%100 < 12 || n%100 > 14)) ? 1 : 2);";
  const std::string ruThree =
      "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);";
  const std::string ruOneAloneThree =
      "nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);";
  const std::string mtClassic =
      "nplurals=4; plural=(n==1 ? 0 : n==0 || (n%100>1 && n%100<11) ? 1 : (n%100>10 && n%100<20) ? 2 : 3);";
  const std::string lvClassic = "nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n != 0 ? 1 : 2);";
  const struct {
    std::string formula, forms, locale;
    std::map<std::string, std::string> values;
    std::string kept = {};  // the formula kept for the export, where its forms are not the language's categories
    std::map<std::size_t, std::string> apart = {};  // forms kept apart, by index
    int differing = -1;  // numbers 0..200 that show another form than gettext's, where counted
  } rows[] = {
      {"", four, "ru", {{"one", "a"}, {"few", "b"}, {"many", "c"}}},
      {ruThree, four, "ru", {{"one", "a"}, {"few", "b"}, {"many", "c"}}},
      // Czech: n=21 is not "one"; "many" is for fractions, which gettext has no index for.
      {"nplurals=3; plural=(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2;", four, "cs", {{"one", "a"}, {"few", "b"}, {"other", "c"}}},
      // Fewer forms than categories, each category's numbers at one index: each
      // form is the category it is written from, and the formula is kept.
      {"nplurals=2; plural=(n != 1);", four, "he", {{"one", "a"}, {"other", "b"}}, "nplurals=2; plural=(n != 1);"},
      {"nplurals=3; plural=(n==1 ? 0 : n==2 ? 1 : 2);", four, "he", {{"one", "a"}, {"two", "b"}, {"other", "c"}}},
      {"nplurals=2; plural=(n > 1);", four, "fr", {{"one", "a"}, {"other", "b"}}, "nplurals=2; plural=(n > 1);"},
      // Portuguese "one" holds 0 and 1; gettext's formula sends 0 with the others, 1 to msgstr[0].
      // Each form is the one category it is written from: no "many" copied from "other".
      {"nplurals=2; plural=(n != 1);", four, "pt", {{"one", "a"}, {"other", "b"}}, "nplurals=2; plural=(n != 1);"},
      {"nplurals=2; plural=(n != 1);", four, "pt_BR", {{"one", "a"}, {"other", "b"}}, "nplurals=2; plural=(n != 1);"},
      {"nplurals=2; plural=(n != 1);", four, "pt_PT", {{"one", "a"}, {"other", "b"}}, "nplurals=2; plural=(n != 1);"},
      // msgstr[0] for 1 alone while Russian `one` holds 21 too: the form for 21, 31 ... is `one`;
      // the form for 1 alone is no category's (`other` is for fractions) and is kept apart.
      {ruOneAlone, four, "ru", {{"one", "d"}, {"few", "b"}, {"many", "c"}}, ruOneAlone, {{0, "a"}}},
      {ruOneAloneThree, four, "ru", {{"one", "a"}, {"few", "b"}, {"many", "c"}}, ruOneAloneThree},
      // Indexes in another order than the categories'.
      {"nplurals=2; plural=n==1 ? 1 : 0;", four, "en", {{"one", "b"}, {"other", "a"}}},
      {"", four, "zh_Hans", {{"other", "a"}}},
      {"nplurals=2; plural=n >>> 1;", four, "en", {{"one", "a"}, {"other", "b"}}},  // unreadable: the language's
      // Headers of real projects, each index checked against the language's
      // rules: an index takes the category of most of its first numbers.
      {arWithHundreds, six, "ar", {{"zero", "a"}, {"one", "b"}, {"two", "c"}, {"few", "d"}, {"many", "e"}, {"other", "f"}}},
      // Without "%100", msgstr[4] holds 11..99 (`many`) and msgstr[5] 100 and more,
      // mostly `many` too by count (111..199, ...): it is the form for 100, 101, 102.
      {arWithoutHundreds, six, "ar", {{"zero", "a"}, {"one", "b"}, {"two", "c"}, {"few", "d"}, {"many", "e"}, {"other", "f"}},
       arWithoutHundreds},
      // msgstr[2] serves 0, 3, 6 and every general number, so `zero`, `few`
      // and `many` show `other`'s text; 8 and 11 (`other` too) have a form of their own.
      {cyFour, four, "cy", {{"one", "a"}, {"two", "b"}, {"other", "c"}}, cyFour, {{3, "d"}}},
      {cyFourGeneralFirst, four, "cy", {{"one", "b"}, {"two", "c"}, {"other", "a"}}, cyFourGeneralFirst, {{3, "d"}}},
      {"nplurals=6; plural=(n==0) ? 0 : (n==1) ? 1 : (n==2) ? 2 : (n==3) ? 3 :(n==6) ? 4 : 5;", six, "cy",
       {{"zero", "a"}, {"one", "b"}, {"two", "c"}, {"few", "d"}, {"many", "e"}, {"other", "f"}}},
      {gaThree, six, "ga", {{"one", "a"}, {"two", "b"}, {"other", "c"}}, gaThree},
      // msgstr[2] serves 0 (`other`) with 3..6 (`few`), msgstr[4] 11 and more.
      {gaFive, six, "ga", {{"one", "a"}, {"two", "b"}, {"few", "c"}, {"many", "d"}, {"other", "e"}}, gaFive},
      {ruFour, six, "ru", {{"one", "a"}, {"few", "b"}, {"many", "c"}, {"other", "d"}}, ruFour},
      {"nplurals=4; plural=(n%100==1 ? 0 : n%100==2 ? 1 : n%100==3 || n%100==4 ? 2 : 3);", six, "sl",
       {{"one", "a"}, {"two", "b"}, {"few", "c"}, {"other", "d"}}},
      {"nplurals=4; plural=(n%100==1 ? 1 : n%100==2 ? 2 : n%100==3 || n%100==4 ? 3 : 0);", six, "sl",
       {{"other", "a"}, {"one", "b"}, {"two", "c"}, {"few", "d"}}},
      {"nplurals=3; plural=(n%10==1 && n%100!=11 ? 0 : n%10>=2 && (n%100<10 || n%100>=20) ? 1 : 2);", six, "lt",
       {{"one", "a"}, {"few", "b"}, {"other", "c"}}},
      {"nplurals=4; plural=(n==1 || n==11) ? 0 : (n==2 || n==12) ? 1 : (n > 2 && n < 20) ? 2 : 3;", six, "gd",
       {{"one", "a"}, {"two", "b"}, {"few", "c"}, {"other", "d"}}},
      // The classic Maltese header: msgstr[1] serves 0 and 3..10 (`few`) and 2
      // alone (`two`), which reads it too; the export writes it from `few`.
      // Only 102 (`other`, sent to msgstr[1] too) shows another form than gettext's.
      {mtClassic, four, "mt", {{"one", "a"}, {"two", "b"}, {"few", "b"}, {"many", "c"}, {"other", "d"}}, mtClassic, {}, 1},
      // Latvian `zero` holds 0, 10..20, 30 ...: as msgstr[2], the form for 0
      // alone, it would differ from gettext at 38 numbers; with `other`'s
      // msgstr[1] at 0 alone, whose form is kept apart.
      {lvClassic, four.substr(0, four.find("msgstr[3]")), "lv", {{"one", "a"}, {"other", "b"}}, lvClassic, {{2, "c"}}, 1},
      // Every index a form of its own: no index left for Chinese's second form.
      {"nplurals=2; plural=0;", four, "zh_Hans", {{"other", "a"}}, "nplurals=2; plural=0;", {{1, "b"}}},
      // A plural entry without msgstr[0] keeps the forms it has.
      {"", "msgid \"f\"\nmsgid_plural \"fs\"\nmsgstr[1] \"bar\"\n", "en", {{"other", "bar"}}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.locale + "\n" + row.formula + "\n" + row.forms);
    const auto result = importPo(row.formula.empty() ? row.forms : header(row.formula) + row.forms, row.locale);
    ASSERT_EQ(result.convertedKeys.size(), 1u);
    const auto& key = result.convertedKeys[0];
    EXPECT_TRUE(key.isPlural);
    const auto values = formsOf(key);
    EXPECT_EQ(values, row.values);
    const auto kept = key.customAttributes().find(PoFileImporter::pluralFormsAttribute(row.locale));
    EXPECT_EQ(kept == key.customAttributes().end() ? std::string() : kept->second, row.kept);
    std::map<std::size_t, std::string> apart;
    for (std::size_t i = 0; i < 6; ++i) {
      const auto it = key.customAttributes().find(PoFileImporter::pluralIndexAttribute(row.locale, i));
      if (it != key.customAttributes().end()) apart[i] = it->second;
    }
    EXPECT_EQ(apart, row.apart);

    if (row.formula.empty()) continue;
    const auto differing = expectGettextsForms(row.formula, row.locale, values);
    if (row.differing >= 0) {
      EXPECT_EQ(differing, std::optional<int>(row.differing));
    }
  }
  const auto en = importPo(four, "en").convertedKeys.at(0);
  EXPECT_EQ(en.basePhrase.string, "a");
  EXPECT_TRUE(en.translationValues.begin()->second.isBaseValue);
}

// Every distinct pair of language and Plural-Forms in the corpus's PO files
// (the language its header names, else the one the corpus is read as), with
// the forms "a", "b", ...: each number shows gettext's form as above.
TEST(PoFileImporter, CorpusHeadersShowGettextsForms) {
  const auto corpus = corpusDir();
  if (!corpus || !std::filesystem::exists(*corpus / "po")) GTEST_SKIP() << "corpus not present";
  const auto field = [](const std::string& text, const std::string& name) {
    const auto at = text.find("\"" + name + ":");
    if (at == std::string::npos) return std::string();
    const auto end = text.find("\\n", at);
    auto value = text.substr(at + name.size() + 2, end == std::string::npos ? std::string::npos : end - at - name.size() - 2);
    value.erase(0, value.find_first_not_of(' '));
    return value;
  };
  std::set<std::pair<std::string, std::string>> pairs;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(*corpus / "po")) {
    if (!entry.is_regular_file() || entry.path().extension() != ".po") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto locale = field(text, "Language");
    std::replace(locale.begin(), locale.end(), '-', '_');
    if (!LanguageProviderImpl::shared().allKnownLanguages().count(locale)) locale = "de";
    pairs.emplace(locale, field(text, "Plural-Forms"));
  }
  ASSERT_FALSE(pairs.empty());
  for (const auto& [locale, given] : pairs) {
    // A file without a formula is read under the language's own.
    const auto formula = given.empty() ? gettextPluralRule(locale).header : given;
    SCOPED_TRACE(locale + " " + formula);
    const auto forms = std::strtoul(formula.substr(formula.find("nplurals=") + 9).c_str(), nullptr, 10);
    std::string entries = "msgid \"f\"\nmsgid_plural \"fs\"\n";
    for (unsigned long i = 0; i < forms; ++i) {
      entries += "msgstr[" + std::to_string(i) + "] \"" + std::string(1, static_cast<char>('a' + i)) + "\"\n";
    }
    const auto result = importPo("msgid \"\"\nmsgstr \"Plural-Forms: " + formula + "\\n\"\n\n" + entries, locale);
    ASSERT_EQ(result.convertedKeys.size(), 1u);
    EXPECT_TRUE(expectGettextsForms(formula, locale, formsOf(result.convertedKeys[0])));
  }
}

// A file of over a megabyte is read in parts on several threads: its keys
// are those a whole read gives, in the file's order. Where the only places
// to cut fall inside entries (a note parted from its msgid by a blank
// line), the file is read whole.
TEST(PoFileImporter, LargeFilesReadInPartsAsTheyReadWhole) {
  constexpr int kGroups = 5000;
  std::string parted = "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=2; plural=(n != 1);\\n\"\n\n";
  for (int g = 0; g < kGroups; ++g) {
    const auto n = std::to_string(g);
    parted += "#. note " + n + "\n#: src/f.cpp:" + n + "\nmsgid \"name." + n + "\"\nmsgstr \"Text " + n + "\"\n\n" +
              "msgctxt \"ctx\"\nmsgid \"name." + n + "\"\nmsgstr \"In context " + n + "\"\n\n" +
              "msgid \"file." + n + "\"\nmsgid_plural \"files\"\nmsgstr[0] \"Datei " + n + "\"\nmsgstr[1] \"Dateien " + n +
              "\"\n\n#~ msgid \"old." + n + "\"\n#~ msgstr \"x\"\n\n";
  }
  ASSERT_GT(parted.size(), 1u << 20);
  const auto result = importPo(parted);
  ASSERT_EQ(result.convertedKeys.size(), 3u * kGroups);
  for (int g = 0; g < kGroups; ++g) {
    const auto n = std::to_string(g);
    const auto& plain = result.convertedKeys[3 * g];
    const auto& inContext = result.convertedKeys[3 * g + 1];
    const auto& plural = result.convertedKeys[3 * g + 2];
    ASSERT_EQ(plain.id, "name." + n);
    EXPECT_EQ(plain.description.string, "note " + n);
    EXPECT_EQ(plain.customAttributes().at("source_code_ref"), "src/f.cpp:" + n);
    EXPECT_EQ(textOf(plain, "de", "one"), "Text " + n);
    ASSERT_EQ(inContext.id, "ctx::name." + n);
    EXPECT_EQ(textOf(inContext, "de", "one"), "In context " + n);
    ASSERT_EQ(plural.id, "file." + n);
    EXPECT_EQ(textOf(plural, "de", "other"), "Dateien " + n);
  }
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::partiallyImported(3 * kGroups, kGroups));

  std::string uncuttable;
  for (int g = 0; g < 40000; ++g)
    uncuttable += "msgid \"k." + std::to_string(g) + "\"\nmsgstr \"v\"\n#. note " + std::to_string(g + 1) + "\n\n";
  ASSERT_GT(uncuttable.size(), 1u << 20);
  const auto whole = importPo(uncuttable);
  ASSERT_EQ(whole.convertedKeys.size(), 40000u);
  for (int g = 1; g < 40000; ++g) ASSERT_EQ(whole.convertedKeys[g].description.string, "note " + std::to_string(g)) << g;
}

// Obsolete entries are no live keys: left out, and counted as left out.
TEST(PoFileImporter, ObsoleteEntriesAreSkippedAndCounted) {
  const auto result = importPo(
      "# header note\nmsgid \"\"\nmsgstr \"\"\n\n#. live\nmsgid \"a\"\nmsgstr \"b\"\n\n"
      "#~ msgid \"old\"\n#~ msgstr \"\"\n#~ \"alt\"\n\n#~ msgctxt \"x\"\n#~ msgid \"older\"\n#~ msgstr \"c\"\n"
      "msgid \"bi-\"\"segmented\"\nmsgstr \"zwei\" \"teilig\"\n");
  ASSERT_EQ(result.convertedKeys.size(), 2u);
  EXPECT_EQ(result.convertedKeys[0].id, "a");
  EXPECT_EQ(result.convertedKeys[0].description.string, "live");
  EXPECT_EQ(result.convertedKeys[1].id, "bi-segmented");
  EXPECT_EQ(textOf(result.convertedKeys[1], "de", "one"), "zweiteilig");
  EXPECT_EQ(result.importedFiles[0].status, ImportFileStatus::partiallyImported(2, 2));
  ASSERT_EQ(result.importedFiles[0].status.skippedEntries.size(), 1u);
  EXPECT_NE(result.importedFiles[0].status.skippedEntries[0].find("2 obsolete"), std::string::npos);
}

TEST(PoFileImporter, LineEndingsEncodingsAndBlankFiles) {
  const auto crlf = importPo("msgid \"a\"\r\nmsgstr \"\"\r\n\"one\\n\"\r\n\"two\"\r\n", "de",
                             UnrealTextCollapseMode::notApplicable, NewLine::windowsStyle);
  EXPECT_EQ(textOf(crlf.convertedKeys.at(0), "de", "one"), "one\ntwo");

  auto utf16 = importFile(std::string("\xFF\xFEm\0s\0g\0i\0d\0 \0\"\0a\0\"\0", 20), SupportedImportFile::poFile, "de");
  utf16.fileSpecs.fileEncoding = SupportedFileEncoding::utf16LE;
  EXPECT_EQ(PoFileImporter().importFiles({utf16}, importContext()).convertedKeys.at(0).id, "a");

  // Keywords parted from their strings by tabs and spaces.
  const auto tabs = importPo("msgctxt\t \"Menu\"\nmsgid\t\t \"Open\"\nmsgstr\t\"\xC3\x96" "ffnen\"\n\n"
                             "msgid  \"f\"\nmsgid_plural\t\"fs\"\nmsgstr[0]\t\"a\"\nmsgstr[1]  \"b\"\n");
  EXPECT_EQ(textOf(*findKey(tabs, "Menu::Open"), "de", "one"), "\xC3\x96" "ffnen");
  EXPECT_EQ(textOf(*findKey(tabs, "f"), "de", "other"), "b");

  EXPECT_EQ(importPo("  \n\t").importedFiles[0].status, ImportFileStatus::rejected(ImportFailReason::fileCannotBeRead));
  EXPECT_EQ(importPo("# only a comment").importedFiles[0].status, ImportFileStatus::rejected(ImportFailReason::fileHoldsNoKeys));
}

// Stored texts hold no escapes: gettext's C escapes are decoded, and the
// quoted lines of one keyword are concatenated (wrapped lines stay one line).
TEST(PoFileImporter, DecodesQuotedStrings) {
  const struct {
    const char* file;
    const char* text;
  } rows[] = {
      {R"("" "Welcome\n" "back")", "Welcome\nback"},
      {"\"a wrapped \"\n   \"line\"", "a wrapped line"},
      {R"("say \"hi\"")", "say \"hi\""},
      {R"("C:\\temp\\")", "C:\\temp\\"},
      {R"("tab\there\r\nnext")", "tab\there\r\nnext"},
      {R"("bell\a \f\v\b \' \?")", "bell\a \f\v\b ' ?"},
      {R"("\303\244 \x41")", "\xC3\xA4 A"},
      {R"("\377 not text")", "\\377 not text"},  // a byte that is not UTF-8 stays written out
      {R"("\q unknown")", "\\q unknown"},
      {R"("ends" # note)", "ends"},
      {"   ", ""},
  };
  for (const auto& row : rows) {
    std::string lines = row.file;
    for (std::size_t at; (at = lines.find("\" \"")) != std::string::npos;) lines.replace(at, 3, "\"\n\"");
    EXPECT_EQ(PoFileImporter::unquotePoLines(lines), row.text) << row.file;
  }
}

// A 100 MB line is read as a view of the file: the import fits in a fraction
// of the 1.9 GB it once took. Run in a child process under an address-space
// limit, which sanitizer builds cannot use.
TEST(PoFileImporter, HugeLineImportsWithinBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "sanitizers reserve address space";
#else
  const std::string text = "msgid \"big\"\nmsgstr \"" + std::string(100'000'000, 'x') + "\"\n";
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // What the process already holds, and 1 GB more.
    unsigned long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(statm, "%lu", &pages) != 1) pages = 0;
      std::fclose(statm);
    }
    rlimit limit{};
    getrlimit(RLIMIT_AS, &limit);
    limit.rlim_cur = pages * static_cast<unsigned long>(sysconf(_SC_PAGESIZE)) + (1ULL << 30);
    setrlimit(RLIMIT_AS, &limit);
    try {
      const auto result = importPo(text);
      _exit(result.convertedKeys.size() == 1 && textOf(result.convertedKeys[0], "de", "one").size() == 100'000'000 ? 0 : 2);
    } catch (...) {
      _exit(3);
    }
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
#endif
}

}  // namespace po_file_importer_tests
}  // namespace tavrine
