#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/export/generators/PoFileGenerator.h"
#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/PoFileImporter.h"
#include "testsupport/TestSupport.h"

namespace tavrine::po_file_generator_tests {
namespace po_file_generator_tests {

using namespace tavrine::test;

std::string generate(const std::vector<TranslationKeyViewModel>& keys, const std::string& locale,
                     ExportFileSpecsViewModel options = defaultExportOptions(SupportedExportFile::unrealEnginePo),
                     const std::string& table = "Localizable") {
  std::vector<SerializedExportFile> out;
  PoFileGeneratorImpl().generatePoFile(table, "Localizable", options, exportLanguage(locale), keys, nullptr, out);
  EXPECT_EQ(out.size(), 1u);
  return *out.at(0).serializedContent;
}

void expectMsgfmtAccepts(const std::string& text) {
  if (!tavrine::test::haveTool("msgfmt")) return;
  const auto dir = makeTempDir();
  std::ofstream(dir / "out.po") << text;
  const auto command = "msgfmt --check -o " + (dir / "out.mo").string() + " " + (dir / "out.po").string();
  EXPECT_EQ(std::system(command.c_str()), 0) << text;
}

TEST(PoFileGenerator, HeaderEntriesAndPlurals) {
  auto options = defaultExportOptions(SupportedExportFile::unrealEnginePo);
  options.newLine = NewLine::unixStyle;
  auto save = exportKey("Save", {{"de", PluralForm::one, "Speichern"}});
  save.description = AttributedText("Button title");
  save.setCustomAttributes({{"unreal_engine_namespace", " "}, {"unreal_engine_id", "Menu"}});
  const auto files = exportKey("files", {{"de", PluralForm::one, "[%d] Datei"}, {"de", PluralForm::other, "[%d] Dateien"}},
                               true);
  // msgfmt --check refuses a msgstr ending in a line feed when its msgid does not.
  const auto multi = exportKey("multi", {{"de", PluralForm::one, "a \"q\" \\ b\nc\nd"}});
  const auto text = generate({save, files, multi}, "de", options);
  EXPECT_EQ(text,
            "msgid \"\"\nmsgstr \"\"\n\"MIME-Version: 1.0\\n\"\n\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
            "\"Content-Transfer-Encoding: 8bit\\n\"\n\"X-Generator: tavrine\\n\"\n\"Language: de\\n\"\n"
            "\"Plural-Forms: nplurals=2; plural=(n==1 ? 0 : 1);\\n\"\n\n"
            "#. Button title\nmsgctxt \"Menu\"\nmsgid \"Save\"\nmsgstr \"Speichern\"\n\n"
            "msgid \"files\"\nmsgid_plural \"files\"\nmsgstr[0] \"%d Datei\"\nmsgstr[1] \"%d Dateien\"\n\n"
            "msgid \"multi\"\nmsgstr \"a \\\"q\\\" \\\\ b\\n\"\n\"c\\n\"\n\"d\"\n");
  expectMsgfmtAccepts(text);
  EXPECT_NE(generate({}, "pt_BR").find("\"Language: pt-BR\\n\""), std::string::npos) << generate({}, "pt_BR");
  options.newLine = NewLine::windowsStyle;
  EXPECT_EQ(generate({save}, "de", options).find("\n\n"), std::string::npos);
}

// An entry gettext would refuse is left out and named; the rest of the file
// is written. A fuzzy one, which msgfmt does not check, is written as it is.
TEST(PoFileGenerator, EntriesGettextWouldRefuseAreLeftOutAndNamed) {
  auto unix = defaultExportOptions(SupportedExportFile::unrealEnginePo);
  unix.newLine = NewLine::unixStyle;
  for (const char* text : {"Zeile\n", "\nZeile"}) {
    SCOPED_TRACE(text);
    std::vector<SerializedExportFile> out;
    PoFileGeneratorImpl().generatePoFile("Localizable", "Localizable", unix, exportLanguage("de"),
                                         {exportKey("bad", {{"de", PluralForm::one, text}}),
                                          exportKey("good", {{"de", PluralForm::one, "Gut"}})},
                                         nullptr, out);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].serializedContent->find("\"bad\""), std::string::npos);
    EXPECT_NE(out[0].serializedContent->find("msgid \"good\"\nmsgstr \"Gut\""), std::string::npos);
    ASSERT_EQ(out[0].leftOutEntries.size(), 1u);
    EXPECT_EQ(out[0].leftOutEntries[0].rfind("bad: ", 0), 0u) << out[0].leftOutEntries[0];
    expectMsgfmtAccepts(*out[0].serializedContent);
  }
  auto fuzzy = exportKey("Line", {{"de", PluralForm::one, "Zeile\n"}});
  fuzzy.mutableCustomAttributes()["translation_flags"] = "fuzzy";
  std::vector<SerializedExportFile> out;
  PoFileGeneratorImpl().generatePoFile("Localizable", "Localizable", unix, exportLanguage("de"), {fuzzy}, nullptr, out);
  EXPECT_NE(out.at(0).serializedContent->find("#, fuzzy\nmsgid \"Line\"\nmsgstr \"Zeile\\n\"\n"), std::string::npos)
      << *out.at(0).serializedContent;
  EXPECT_TRUE(out[0].leftOutEntries.empty());
  expectMsgfmtAccepts(*out[0].serializedContent);
  // Agreeing edges and untranslated values are fine.
  expectMsgfmtAccepts(generate({exportKey("k\n", {{"de", PluralForm::one, "Zeile\n"}}), exportKey("j\n", {{"de", PluralForm::one, ""}})},
                               "de", unix));
}

// What the entry came with goes back: its flags, its own msgid_plural, its
// context apart from the name, the whole of a long msgid, printf specifiers
// as written and brackets that were text.
TEST(PoFileGenerator, EntriesKeepWhatTheyCameWith) {
  auto unix = defaultExportOptions(SupportedExportFile::unrealEnginePo);
  unix.newLine = NewLine::unixStyle;
  auto files = exportKey("%lu file", {{"de", PluralForm::one, "[%lu] Datei"}, {"de", PluralForm::other, "[%lu] Dateien"}}, true);
  files.setCustomAttributes({{"translation_flags", "c-format"}, {"msgid_plural", "%lu files"}});
  auto verb = exportKey("verb::Open", {{"de", PluralForm::one, "\xC3\x96" "ffnen"}});
  verb.setCustomAttributes({{"message_context", "verb"}});
  const std::string longId(2000, 'h');
  auto help = exportKey("hhh\xE2\x80\xA6" "digest", {{"de", PluralForm::one, "Hilfe"}});
  help.key = AttributedText(longId);
  const auto trap = exportKey("trap", {{"de", PluralForm::one, "trap_list[[%d]] [%i] [%u] [%lld]"}});
  const auto text = generate({files, verb, help, trap}, "de", unix);
  for (const std::string& fragment :
       {std::string("#, c-format\nmsgid \"%lu file\"\nmsgid_plural \"%lu files\"\nmsgstr[0] \"%lu Datei\"\nmsgstr[1] \"%lu Dateien\"\n"),
        std::string("msgctxt \"verb\"\nmsgid \"Open\"\n"), "msgid \"" + longId + "\"\nmsgstr \"Hilfe\"",
        std::string("msgstr \"trap_list[%d] %i %u %lld\"")}) {
    EXPECT_NE(text.find(fragment), std::string::npos) << fragment << "\n" << text;
  }
  expectMsgfmtAccepts(text);
}

TEST(PoFileGenerator, PluralFormsMatchTheMsgstrLinesWritten) {
  for (const std::string locale : {"ru", "ja", "ar", "en", "pl", "cy", "cs", "zh_Hant", "fr"}) {
    const auto key = exportKey("n", {{locale, PluralForm::other, "[%d]"}}, true);
    const auto text = generate({key}, locale);
    SCOPED_TRACE(locale);
    expectMsgfmtAccepts(text);
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '[')) ;
    EXPECT_NE(text.find("nplurals=" + std::to_string(lines)), std::string::npos) << text;
  }
}

TEST(PoFileGenerator, EachTableHoldsItsOwnKeysAndRoundTrips) {
  auto error = exportKey("error", {{"de", PluralForm::one, "Fehler"}});
  error.mutableCustomAttributes()["table_name"] = "Errors";
  const auto plain = exportKey("hello", {{"de", PluralForm::one, "Hallo [%1$s]"}});
  const auto multi = exportKey("multi", {{"de", PluralForm::one, "Zeile eins\nZeile zwei"}});
  const auto plural = exportKey("files", {{"de", PluralForm::one, "[%d] Datei"}, {"de", PluralForm::other, "[%d] Dateien"}}, true);
  EXPECT_EQ(generate({error, plain}, "de", defaultExportOptions(SupportedExportFile::unrealEnginePo), "Errors").find("hello"),
            std::string::npos);
  // The importer reads continuation lines split by line feeds only.
  auto unix = defaultExportOptions(SupportedExportFile::unrealEnginePo);
  unix.newLine = NewLine::unixStyle;
  const auto text = generate({error, plain, multi, plural}, "de", unix);
  expectMsgfmtAccepts(text);
  auto file = importFile(text, SupportedImportFile::poFile, "de");
  file.fileSpecs.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
  file.fileSpecs.pluralHandling = SupportedPluralHandling::po;
  const auto result = PoFileImporter().importFiles({file}, importContext("en"));
  EXPECT_EQ(findKey(result, "error"), nullptr);
  ASSERT_NE(findKey(result, "hello"), nullptr);
  EXPECT_EQ(textOf(*findKey(result, "hello"), "de", "one"), "Hallo [%1$s]");
  ASSERT_NE(findKey(result, "multi"), nullptr);
  EXPECT_EQ(textOf(*findKey(result, "multi"), "de", "one"), "Zeile eins\nZeile zwei");
  const auto* files = findKey(result, "files");
  ASSERT_NE(files, nullptr);
  EXPECT_EQ(textOf(*files, "de", "other"), "[%d] Dateien");
}

// The formula written is the language's own: msgfmt accepts it, and the
// index it gives a number holds the text of the category ICU selects.
TEST(PoFileGenerator, PluralFormulaMatchesTheLanguage) {
  const struct {
    const char* locale;
    std::uint64_t n;
    PluralForm expected;
    std::size_t nplurals;
  } rows[] = {
      {"cs", 21, PluralForm::other, 3},
      {"cs", 3, PluralForm::few, 3},
      {"he", 2, PluralForm::two, 3},
      {"ru", 21, PluralForm::one, 3},
      {"ar", 0, PluralForm::zero, 6},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.locale) + " " + std::to_string(row.n));
    std::vector<ValueRow> values;
    for (const auto form : pluralForms(exportLanguage(row.locale))) values.push_back({row.locale, form, std::string(toRaw(form))});
    const auto text = generate({exportKey("n", values, true)}, row.locale);
    expectMsgfmtAccepts(text);
    const auto rule = poPluralRule(exportLanguage(row.locale));
    EXPECT_NE(text.find("nplurals=" + std::to_string(row.nplurals) + ";"), std::string::npos) << text;
    const auto expression = rule.header.substr(rule.header.find("plural=") + 7);
    const auto index = evaluatePluralExpression(expression.substr(0, expression.size() - 1), row.n);
    ASSERT_TRUE(index);
    EXPECT_NE(text.find("msgstr[" + std::to_string(*index) + "] \"" + std::string(toRaw(row.expected)) + "\""),
              std::string::npos)
        << text;
  }
}

TEST(PoFileGenerator, ContextsAndControlCharactersSurvive) {
  auto unix = defaultExportOptions(SupportedExportFile::unrealEnginePo);
  unix.newLine = NewLine::unixStyle;
  auto menu = exportKey("Menu::Open", {{"de", PluralForm::one, "\xC3\x96" "ffnen"}});
  menu.setCustomAttributes({{"message_context", "Menu"}});
  auto file = exportKey("File::Open", {{"de", PluralForm::one, "Datei \xC3\xB6" "ffnen"}});
  file.setCustomAttributes({{"message_context", "File"}});
  const auto bell = exportKey("bell", {{"de", PluralForm::one, "a\ab\bc\fd\ve\x01" "f\x1B"}});
  const auto text = generate({menu, file, bell}, "de", unix);
  EXPECT_NE(text.find("msgctxt \"Menu\"\nmsgid \"Open\""), std::string::npos) << text;
  EXPECT_NE(text.find("msgstr \"a\\ab\\bc\\fd\\ve\\001f\\033\""), std::string::npos) << text;
  expectMsgfmtAccepts(text);
  auto imported = importFile(text, SupportedImportFile::poFile, "de");
  imported.fileSpecs.unrealTextCollapseMode = UnrealTextCollapseMode::fileIsNotExportedFromUnreal;
  const auto result = PoFileImporter().importFiles({imported}, importContext("en"));
  ASSERT_EQ(result.convertedKeys.size(), 3u);
  EXPECT_EQ(result.convertedKeys[0].customAttributes().at("message_context"), "Menu");
  EXPECT_EQ(result.convertedKeys[1].customAttributes().at("message_context"), "File");
  EXPECT_EQ(textOf(result.convertedKeys[2], "de", "one"), "a\ab\bc\fd\ve\x01" "f\x1B");
}

// The keys of a PO file as the importer reads it, in the file's language.
std::vector<TranslationKeyViewModel> importedPoText(const std::string& text, const std::string& locale) {
  auto file = importFile(text, SupportedImportFile::poFile, locale);
  file.fileSpecs.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
  file.fileSpecs.unrealTextCollapseMode = UnrealTextCollapseMode::fileIsNotExportedFromUnreal;
  return PoFileImporter().importFiles({file}, importContext("en")).convertedKeys;
}

std::vector<TranslationKeyViewModel> importedPo(const std::string& fixture, const std::string& locale) {
  return importedPoText(importFixture(fixture), locale);
}

// Each row's keys in the row's language, compared byte for byte with the
// stored file (TAVRINE_UPDATE_EXPECTED=1 rewrites them); msgfmt accepts every one.
TEST(PoFileGenerator, StoredOutputs) {
  auto unix = defaultExportOptions(SupportedExportFile::unrealEnginePo);
  unix.newLine = NewLine::unixStyle;
  unix.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
  auto save = exportKey("Save", {{"de", PluralForm::one, "Speichern"}});
  save.description = AttributedText("Button title\nsecond line");
  save.setCustomAttributes({{"message_context", "Menu"}});
  auto files = exportKey("%d file", {{"de", PluralForm::one, "[%d] Datei"}, {"de", PluralForm::other, "[%d] Dateien"}}, true);
  files.setCustomAttributes({{"msgid_plural", "%d files"}, {"translation_flags", "c-format"}});
  const auto days = exportKey("%d day", {{"ru", PluralForm::one, "[%d] день"}, {"ru", PluralForm::few, "[%d] дня"},
                                         {"ru", PluralForm::many, "[%d] дней"}, {"ru", PluralForm::other, "[%d] дня"}},
                              true);
  // Russian forms from a file whose msgstr[0] is for 1 alone go back under
  // that file's formula; a key of other origin is written under it too, by
  // the numbers each index serves, and named where an index serves two categories.
  auto minutes = importedPo("po/ru-one-alone.po", "ru");
  auto hours = importedPoText(
      "msgid \"\"\nmsgstr \"Plural-Forms: nplurals=3; plural=(n==1 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2);\\n\"\n\n"
      "msgid \"%d hour\"\nmsgid_plural \"%d hours\"\nmsgstr[0] \"один час\"\nmsgstr[1] \"%d часа\"\nmsgstr[2] \"%d часов\"\n",
      "ru");
  const struct {
    std::string name, locale;
    std::vector<TranslationKeyViewModel> keys;
    std::vector<std::string> named;  // keys the file names as written approximately or left out
  } rows[] = {
      {"header-only", "pt_BR", {}, {}},
      {"entries", "de",
       {save, files, exportKey("multi", {{"de", PluralForm::one, "a \"q\" \\ b\nc"}}), exportKey("untranslated", {})},
       {}},
      {"plural-ru", "ru", {days}, {}},
      {"ru-one-alone", "ru", minutes, {}},
      {"ru-one-alone-and-others", "ru", [&] { auto keys = minutes; keys.push_back(days); return keys; }(), {}},
      {"ru-twenty-one-with-many", "ru", [&] { auto keys = hours; keys.push_back(days); return keys; }(), {"%d day"}},
      // A fuzzy entry's "#|" lines go back with it...
      {"fuzzy-previous", "de", importedPo("po/fuzzy-previous.po", "de"), {}},
      // ...where they hold a previous msgid, without which gettext refuses them.
      {"previous-without-msgid", "de", importedPo("po/previous-without-msgid.po", "de"), {}},
      // Two forms that serve French's three categories go back as the file had them...
      {"fr-two-forms", "fr", importedPo("po/fr-two-forms.po", "fr"), {}},
      // ...until a key holds a value of the category the file had no form of.
      {"fr-two-forms-and-many", "fr",
       [&] {
         auto keys = importedPo("po/fr-two-forms.po", "fr");
         keys.push_back(exportKey("%d million", {{"fr", PluralForm::one, "[%d] million"}, {"fr", PluralForm::many, "[%d] de millions"},
                                                 {"fr", PluralForm::other, "[%d] millions"}},
                                  true));
         return keys;
       }(),
       {}},
      // Portuguese under "n != 1" as French, with no "many" made up for it.
      {"pt-two-forms", "pt_BR", importedPo("po/pt-two-forms.po", "pt_BR"), {}},
      // Malay has `other` alone: under "n != 1" the form for 1 is kept too, and written back.
      {"ms-two-forms", "ms", importedPo("po/ms-two-forms.po", "ms"), {}},
      // A fourth Russian form that no whole number reaches comes back under the file's own header.
      {"ru-four-forms", "ru", importedPo("po/ru-four-forms.po", "ru"), {}},
      // Real headers: those whose forms are the language's categories go back under
      // the language's own formula, the others under theirs.
      {"ar-six-forms", "ar", importedPo("po/ar-six-forms.po", "ar"), {}},
      {"ar-six-forms-without-hundreds", "ar", importedPo("po/ar-six-forms-without-hundreds.po", "ar"), {}},
      {"cy-four-forms", "cy", importedPo("po/cy-four-forms.po", "cy"), {}},
      {"cy-six-forms", "cy", importedPo("po/cy-six-forms.po", "cy"), {}},
      {"ga-three-forms", "ga", importedPo("po/ga-three-forms.po", "ga"), {}},
      {"ga-five-forms", "ga", importedPo("po/ga-five-forms.po", "ga"), {}},
      {"sl-four-forms", "sl", importedPo("po/sl-four-forms.po", "sl"), {}},
      {"sl-other-first", "sl", importedPo("po/sl-other-first.po", "sl"), {}},
      {"lt-three-forms", "lt", importedPo("po/lt-three-forms.po", "lt"), {}},
      {"gd-four-forms", "gd", importedPo("po/gd-four-forms.po", "gd"), {}},
      // Maltese `two` reads msgstr[1], which is still written from `few`;
      // Latvian msgstr[2], for 0 alone, is no category's and kept apart.
      {"mt-four-forms", "mt", importedPo("po/mt-four-forms.po", "mt"), {}},
      {"lv-three-forms", "lv", importedPo("po/lv-three-forms.po", "lv"), {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<SerializedExportFile> out;
    PoFileGeneratorImpl().generatePoFile("Localizable", "Localizable", unix, exportLanguage(row.locale), row.keys, nullptr, out);
    ASSERT_EQ(out.size(), 1u);
    expectMatchesStoredFile("Tavrine/export/testdata/po/" + row.name + ".po", *out[0].serializedContent);
    expectMsgfmtAccepts(*out[0].serializedContent);
    std::vector<std::string> named;
    for (const auto& entry : out[0].leftOutEntries) named.push_back(entry.substr(0, entry.find(": its ")));
    EXPECT_EQ(named, row.named);
  }
  const auto portuguese = importedPo("po/pt-two-forms.po", "pt_BR");
  EXPECT_EQ(textOf(portuguese.at(0), "pt_BR", "many"), "<missing>");
  const auto malay = importedPo("po/ms-two-forms.po", "ms");
  EXPECT_EQ(malay.at(0).translationValues.size(), 2u);
  EXPECT_EQ(textOf(malay.at(0), "ms", "other"), "[%d] fail");
  // Without "%100" msgstr[4] is Arabic's form for 11..99, msgstr[5] the one for 100 and more.
  const auto arabic = importedPo("po/ar-six-forms-without-hundreds.po", "ar");
  EXPECT_EQ(textOf(arabic.at(0), "ar", "many"), "[%d] ملفًا");
  EXPECT_EQ(textOf(arabic.at(0), "ar", "other"), "[%d] ملف");
  const auto fourForms = importedPo("po/ru-four-forms.po", "ru");
  EXPECT_EQ(fourForms.at(0).translationValues.size(), 4u);
  EXPECT_EQ(textOf(fourForms.at(0), "ru", "other"), "[%d] файла (дробь)");
  // Previous texts that could not be written stay on the keys.
  const auto unwritten = importedPo("po/previous-without-msgid.po", "de");
  ASSERT_EQ(unwritten.size(), 3u);
  EXPECT_EQ(unwritten[0].customAttributes().at(std::string(previousContextAttributeKey)), "old menu");
  EXPECT_EQ(unwritten[1].customAttributes().at(std::string(previousPluralIdAttributeKey)), "%d old files");
  // What the file kept reads back as it was imported.
  for (const auto& [fixture, locale] : {std::pair{"po/ru-one-alone.po", "ru"}, std::pair{"po/fuzzy-previous.po", "de"},
                                        std::pair{"po/fr-two-forms.po", "fr"},
                                        std::pair{"po/previous-without-msgid.po", "de"},
                                        std::pair{"po/pt-two-forms.po", "pt_BR"}, std::pair{"po/ms-two-forms.po", "ms"},
                                        std::pair{"po/ru-four-forms.po", "ru"},
                                        std::pair{"po/ar-six-forms.po", "ar"},
                                        std::pair{"po/ar-six-forms-without-hundreds.po", "ar"},
                                        std::pair{"po/cy-four-forms.po", "cy"},
                                        std::pair{"po/cy-six-forms.po", "cy"},
                                        std::pair{"po/ga-three-forms.po", "ga"},
                                        std::pair{"po/ga-five-forms.po", "ga"},
                                        std::pair{"po/sl-four-forms.po", "sl"},
                                        std::pair{"po/sl-other-first.po", "sl"},
                                        std::pair{"po/lt-three-forms.po", "lt"},
                                        std::pair{"po/gd-four-forms.po", "gd"},
                                        std::pair{"po/mt-four-forms.po", "mt"},
                                        std::pair{"po/lv-three-forms.po", "lv"}}) {
    SCOPED_TRACE(fixture);
    const auto keys = importedPo(fixture, locale);
    std::vector<SerializedExportFile> out;
    PoFileGeneratorImpl().generatePoFile("Localizable", "Localizable", unix, exportLanguage(locale), keys, nullptr, out);
    const auto reread = importedPoText(*out.at(0).serializedContent, locale);
    ASSERT_EQ(reread.size(), keys.size());
    for (std::size_t i = 0; i < reread.size(); ++i) {
      auto written = keys[i].customAttributes();
      if (!written.count(std::string(previousIdAttributeKey))) {
        written.erase(std::string(previousContextAttributeKey));
        written.erase(std::string(previousPluralIdAttributeKey));
      }
      EXPECT_EQ(reread[i].customAttributes(), written);
      EXPECT_EQ(reread[i].translationValues.size(), keys[i].translationValues.size());
      for (const auto& [id, value] : keys[i].translationValues) {
        EXPECT_EQ(textOf(reread[i], locale, std::string(toRaw(value.pluralForm))), value.phrase.string) << id.str();
      }
    }
  }
}

// A file's comments come back as the kinds they were; a description edited
// since the import no longer ends with the translator's comment and is all "#.".
TEST(PoFileGenerator, CommentsKeepTheirKindAndReferences) {
  auto unix = defaultExportOptions(SupportedExportFile::unrealEnginePo);
  unix.newLine = NewLine::unixStyle;
  const std::string entry = "msgid \"Save\"\nmsgstr \"Speichern\"\n";
  const struct {
    std::string file;     // the comments above the entry as read
    std::string edited;   // a description the user wrote since, or none
    std::string written;  // the comments above the entry as exported
  } cases[] = {
      {"# Keep it short\n#. Button title\n#: src/menu.cpp:12 src/bar.cpp:3\n#: src/tool.cpp:40\n", "",
       "# Keep it short\n#. Button title\n#: src/menu.cpp:12 src/bar.cpp:3\n#: src/tool.cpp:40\n"},
      {"# first\n# second\n", "", "# first\n# second\n"},
      {"#. only extracted\n", "", "#. only extracted\n"},
      {"#: a.c:1\n#, c-format\n", "", "#: a.c:1\n#, c-format\n"},
      {"# Keep it short\n#. Button title\n", "Button title\nKeep it shorter", "#. Button title\n#. Keep it shorter\n"},
      {"# Keep it short\n#. Button title\n", "Title\nKeep it short", "# Keep it short\n#. Title\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto keys = importedPoText(c.file + entry, "de");
    ASSERT_EQ(keys.size(), 1u);
    if (!c.edited.empty()) keys[0].description = AttributedText(c.edited);
    const auto text = generate(keys, "de", unix);
    const auto at = text.rfind("\n\n");
    ASSERT_NE(at, std::string::npos) << text;
    EXPECT_EQ(text.substr(at + 2), c.written + entry);
    expectMsgfmtAccepts(text);
  }
}

}  // namespace po_file_generator_tests
}  // namespace tavrine::po_file_generator_tests
