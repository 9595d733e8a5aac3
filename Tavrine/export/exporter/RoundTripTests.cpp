// Every format exported and read back by its importer gives the same keys
// and values: one table of cases, one row per format.

#include <gtest/gtest.h>

#include <regex>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "Tavrine/export/exporter/MasterFileExporter.h"
#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/projects/ExportFormats.h"
#include "Tavrine/import/importers/AndroidXmlFileImporter.h"
#include "Tavrine/import/importers/CsvAndJsonFileImporter.h"
#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/PoFileImporter.h"
#include "Tavrine/import/importers/ResourcesFileImporter.h"
#include "Tavrine/import/importers/StringCatalogImporter.h"
#include "Tavrine/import/importers/StringsDictFileImporter.h"
#include "Tavrine/import/importers/StringsFileImporter.h"
#include "Tavrine/import/importers/XliffFileImporter.h"
#include "Tavrine/import/support/NativePlaceholders.h"
#include "Tavrine/translations/keys/ValueVariant.h"
#include "platform/plist/PropertyList.h"

namespace tavrine::round_trip_tests {
namespace round_trip_tests {

using namespace tavrine::test;

// The id doubles as the English text of the key, so it also tells which case a value belongs to
// when a check fails.
struct Case {
  std::string id;
  bool plural = false;
  std::vector<std::pair<PluralForm, std::string>> texts;  // German; none: the key has no German value
};

// One row of the table. The placeholder style and plural handling are given to the exporter and to
// the importer alike, since the file can be read back correctly only when both sides agree.
struct Format {
  SupportedExportFile exportFormat;
  SupportedImportFile importFormat;
  // A reference and not a copy: the importer must outlive the row, which is why the test keeps the
  // importers as named locals.
  const FormatImporter& importer;
  SupportedPlaceholderPattern placeholders;
  SupportedPluralHandling plurals;
  std::string placeholderText;  // a text with placeholders of the style
  // An ICU plural names its argument, so its placeholder comes back labelled.
  std::string pluralPlaceholder = "[%d]";
};

// Called twice per format, once to build the keys and once to check them, so it must give the same
// list both times.
std::vector<Case> cases(const Format& format) {
  const auto& placeholderText = format.placeholderText;
  const auto& n = format.pluralPlaceholder;
  std::vector<Case> out;
  {
    // The texts aim at what formats treat specially: quotes, backslash, markup, an entity, line
    // break and tab, a leading "@" that Android reads as a resource reference, and characters
    // beyond ASCII. "empty" has a German value without text while "missing" has no German value at
    // all.
    out = {
        {"plain", false, {{PluralForm::one, "Speichern"}}},
        {"placeholders", false, {{PluralForm::one, placeholderText}}},
        {"escapes", false, {{PluralForm::one, "Sag \"hallo\" \\ 'wir' <b>&amp;</b>\nZeile 2\tTab"}}},
        {"reference", false, {{PluralForm::one, "@string/x ?attr"}}},
        {"unicode", false, {{PluralForm::one, "Grüße 日本 🎉"}}},
        {"empty", false, {{PluralForm::one, ""}}},
        {"missing", false, {}},
        {"files", true, {{PluralForm::one, n + " Datei"}, {PluralForm::other, n + " Dateien"}}},
    };
  }
  return out;
}

// The English rows are there in every case, so even "missing" yields a key. "files" becomes four
// rows: English one and other, both with the text "files", and German "[%d] Datei" and "[%d]
// Dateien".
TranslationKeyViewModel keyOf(const Case& c) {
  std::vector<ValueRow> rows{{"en", PluralForm::one, c.id}};
  if (c.plural) rows.push_back({"en", PluralForm::other, c.id});
  for (const auto& [form, text] : c.texts) rows.push_back({"de", form, text});
  return exportKey(c.id, rows, c.plural);
}

TEST(RoundTrip, EveryFormatGivesBackTheSameKeysAndValues) {
  const StringsFileImporter strings;
  const StringsDictFileImporter stringsDict;
  const StringCatalogImporter catalog;
  const AndroidXmlFileImporter android;
  const CsvAndJsonFileImporter csvAndJson;
  const PoFileImporter po;
  const ResourcesFileImporter resources;
  const XliffFileImporter xliff;
  using P = SupportedPlaceholderPattern;
  using H = SupportedPluralHandling;
  // A format appears more than once when another plural handling or placeholder style changes what
  // is written. Square brackets mark a placeholder inside a phrase, and what they hold follows the
  // row's style: "[%1$@]" for iOS, "[%1$s]" for Android and printf.
  const std::vector<Format> formats{
      {SupportedExportFile::appleStrings, SupportedImportFile::appleStrings, strings, P::iosStyle, H::iosStringsDict, "Hi [%1$@], [%2$d] neu"},
      {SupportedExportFile::xcodeStringCatalog, SupportedImportFile::xcodeStringCatalog, catalog, P::iosStyle, H::xcodeStringCatalog, "Hi [%1$@], [%2$d] neu"},
      {SupportedExportFile::androidXml, SupportedImportFile::androidXmlStrings, android, P::androidStyle, H::android, "Hi [%1$s], [%2$d] neu"},
      {SupportedExportFile::json, SupportedImportFile::json, csvAndJson, P::printfStyle, H::json, "Hi [%1$s], [%2$d] neu"},
      {SupportedExportFile::csv, SupportedImportFile::csv, csvAndJson, P::printfStyle, H::json, "Hi [%1$s], [%2$d] neu"},
      {SupportedExportFile::unrealEnginePo, SupportedImportFile::poFile, po, P::printfStyle, H::po, "Hi [%1$s], [%2$d] neu"},
      {SupportedExportFile::visualStudioResources, SupportedImportFile::resourcesFile, resources, P::printfStyle, H::json, "Hi [%1$s], [%2$d] neu"},
      {SupportedExportFile::visualStudioResources, SupportedImportFile::resourcesFile, resources, P::printfStyle, H::icu, "Hi [%1$s], [%2$d] neu", "[%d:count]"},
      {SupportedExportFile::unityXliff, SupportedImportFile::xliff, xliff, P::printfStyle, H::json, "Hi [%1$s], [%2$d] neu"},
      // ICU placeholders read from ICU-style files come back as they were.
      {SupportedExportFile::unityXliff, SupportedImportFile::xliff, xliff, P::icuStyle, H::json, "Hi [{0}], [{name}] neu", "[{count, number}]"},
      {SupportedExportFile::visualStudioResources, SupportedImportFile::resourcesFile, resources, P::icuStyle, H::json, "Hi [{0}], [{name}] neu", "[{count, number}]"},
  };
  for (const auto& format : formats) {
    SCOPED_TRACE(std::to_string(toRaw(format.exportFormat)) + " plurals " + std::to_string(static_cast<int>(format.plurals)));
    std::vector<TranslationKeyViewModel> keys;
    for (const auto& c : cases(format)) keys.push_back(keyOf(c));
    auto options = defaultExportOptions(format.exportFormat);
    // The same three settings are set on the import side below. The fixed Unix line ending lets
    // the "\n" of the "escapes" case come back unchanged on every platform.
    options.placeHolderPattern = format.placeholders;
    options.pluralHandling = format.plurals;
    options.newLine = NewLine::unixStyle;
    ProjectViewModel project;
    project.id = "p";
    project.name = "Game";
    project.baseLanguage = exportLanguage("en");
    project.additionalLanguages = {exportLanguage("de")};
    MasterFileExporterImpl exporter;
    // German is the one language exported, so the checks look at German values and find keys by
    // their id.
    exporter.configure(project, keys, {exportLanguage("de")}, format.exportFormat, options, {});

    std::vector<ImportFileViewModel> files;
    for (const auto& generated : exporter.generateExportFiles(nullptr)) {
      // A string catalog names its languages inside the file, so it is imported without one. The
      // other files do not get that treatment and are declared German here.
      const bool catalogFile = format.importFormat == SupportedImportFile::xcodeStringCatalog;
      // Generated text sits in one of two optional fields, depending on the format. A file with an
      // associated kind is the .stringsdict that accompanies a .strings file and is read as such.
      auto file = importFile(generated.dataContent.value_or(generated.serializedContent.value_or("")),
                             generated.associatedExportFile ? SupportedImportFile::appleStringsDict : format.importFormat,
                             catalogFile ? std::nullopt : std::optional<std::string>("de"));
      file.fileSpecs.placeHolderPattern = format.placeholders;
      file.fileSpecs.pluralHandling = format.plurals;
      file.fileSpecs.newLine = NewLine::unixStyle;
      file.fileSpecs.fileVersion = options.fileVersion;
      files.push_back(std::move(file));
    }
    ASSERT_FALSE(files.empty());
    auto context = importContext("en");
    context.additionalLanguages = {language("de")};
    FileImportResult result;
    // An Apple export is split over two files, plain keys in .strings and "files" in .stringsdict.
    // Each file is imported on its own and the keys are gathered, so the lookup below does not
    // care which file a key came from.
    for (auto& file : files) {
      // The importer is chosen per file and not per row, because an Apple row produces files of
      // both kinds.
      const auto& importer = file.supportedImportFile == SupportedImportFile::appleStringsDict
                                 ? static_cast<const FormatImporter&>(stringsDict)
                                 : format.importer;
      auto part = importer.importFiles({file}, context);
      for (auto& key : part.convertedKeys) result.convertedKeys.push_back(std::move(key));
    }
    for (const auto& c : cases(format)) {
      SCOPED_TRACE(c.id);
      const auto* key = findKey(result, c.id);
      // A missing key ends the whole test here, since the lines below dereference the pointer; the
      // remaining formats are then not run.
      ASSERT_NE(key, nullptr);
      EXPECT_EQ(key->isPlural, c.plural);
      // No value is written as the empty text (XLIFF leaves the target out,
      // which its importer reads as empty).
      // A catalog writes no localization for an empty or missing value.
      const bool catalog = format.exportFormat == SupportedExportFile::xcodeStringCatalog;
      if (c.texts.empty()) {
        // "<missing>" is what textOf gives for an absent value. The "missing" case thus expects ""
        // from JSON but "<missing>" from a catalog.
        EXPECT_EQ(textOf(*key, "de", "one"), catalog ? "<missing>" : "");
      }
      for (const auto& [form, text] : c.texts) {
        // The "empty" case follows the same rule: a catalog loses it, the others return the empty
        // text. All other texts must match exactly, in each plural form.
        EXPECT_EQ(textOf(*key, "de", std::string(toRaw(form))), catalog && text.empty() ? "<missing>" : text);
      }
    }
  }
}

// Whether Java's formatter (Android's getQuantityString) takes every
// conversion of the text.
bool javaFormatterTakes(const std::string& text) {
  // The pattern takes an optional argument number, flags, width and precision, then a conversion
  // letter. "%1$d" passes; "%@", "%ld" and "%#@files@" do not, because "@" and "l" are not among
  // the letters. It is static so that it is compiled once.
  static const std::regex conversion(R"(%(\d+\$)?[-#+ 0,(<]*\d*(\.\d+)?[bBhHsScCdoxXeEfgGaA%n])");
  for (auto at = text.find('%'); at != std::string::npos; at = text.find('%', at + 1)) {
    std::smatch match;
    // The match has to begin at this very percent sign. A free search would skip a bad conversion
    // and accept a later one, so "%@ and %d" would pass.
    if (!std::regex_search(text.begin() + static_cast<std::ptrdiff_t>(at), text.end(), match, conversion,
                           std::regex_constants::match_continuous)) {
      return false;
    }
    // Moves to the last character of the match, and the loop continues one behind it. For "%%"
    // that steps over the second sign, which would otherwise be taken as the start of a new
    // conversion.
    at += static_cast<std::size_t>(match.length()) - 1;
  }
  return true;
}

// A .stringsdict entry with two plural variables. A catalog writes one
// substitution per variable, whose forms read back as the file had them.
// A format of one plural number per string writes the first variable's
// forms with the second's "other" form in place, every placeholder numbered
// by the argument it reads, no variable reference left, and names the key.
TEST(RoundTrip, AStringsDictEntryWithTwoPluralVariables) {
  const auto fixture = importFixture("stringsdict/two-variables.stringsdict");
  auto context = importContext("en");
  context.additionalLanguages = {language("ru")};
  const auto imported =
      StringsDictFileImporter().importFiles({importFile(fixture, SupportedImportFile::appleStringsDict, "ru")}, context);
  ASSERT_EQ(imported.convertedKeys.size(), 2u);
  ProjectViewModel project;
  project.id = "p";
  project.name = "Photos";
  project.baseLanguage = exportLanguage("en");
  project.additionalLanguages = {exportLanguage("ru")};
  // Exports the same imported keys, Russian only, in the format asked for. The exporter is local,
  // so every format starts from a fresh configuration.
  const auto exportAs = [&](SupportedExportFile format) {
    auto options = defaultExportOptions(format);
    options.newLine = NewLine::unixStyle;
    MasterFileExporterImpl exporter;
    exporter.configure(project, imported.convertedKeys, {exportLanguage("ru")}, format, options, {});
    return exporter.generateExportFiles(nullptr);
  };

  const auto catalog = exportAs(SupportedExportFile::xcodeStringCatalog);
  ASSERT_EQ(catalog.size(), 1u);
  const auto catalogText = catalog[0].dataContent.value_or(std::string());
  const auto written = nlohmann::json::parse(catalogText);
  const auto& moved = written["strings"]["moved"]["localizations"]["ru"];
  // The sentence keeps its plain "%@" as the first argument, so the two variables read arguments 2
  // and 3, as their argNum values confirm.
  EXPECT_EQ(moved["stringUnit"]["value"], "%@ переместил %#@files@ в %#@albums@");
  EXPECT_EQ(moved["substitutions"]["files"]["argNum"], 2);
  EXPECT_EQ(moved["substitutions"]["albums"]["argNum"], 3);
  // The number type is kept per variable: "ld" for "albums" here, "d" for "points" below.
  EXPECT_EQ(moved["substitutions"]["albums"]["formatSpecifier"], "ld");
  EXPECT_EQ(written["strings"]["delete"]["localizations"]["ru"]["substitutions"]["points"]["formatSpecifier"], "d");
  const auto reread = StringCatalogImporter().importFiles(
      {importFile(catalogText, SupportedImportFile::xcodeStringCatalog, std::nullopt)}, context);
  // The fixture is also read directly as a property list, so the catalog is compared with the
  // file's own text and not with what the .stringsdict importer made of it.
  const auto original = platform::plist::read(std::string_view(fixture));
  std::size_t forms = 0;
  for (const auto& [name, entry] : *original.asDictionary()) {
    SCOPED_TRACE(name);
    const auto* key = findKey(reread, name);
    ASSERT_NE(key, nullptr);
    const auto& format = *entry.asDictionary()->find("NSStringLocalizedFormatKey")->asString();
    // The entry's format string is stored as the key's "one" value, apart from the variables'
    // forms. The native text is bracketed first, because phrases hold their placeholders in
    // brackets.
    EXPECT_EQ(textOf(*key, "ru", "one"), bracketNativePlaceholders(format, NativePlaceholderStyle::stringsFile));
    for (const auto& [variable, members] : *entry.asDictionary()) {
      // The members of an entry are its format string and its variables; the variables are the
      // dictionaries, so everything else is passed over.
      if (!members.asDictionary()) continue;
      for (const auto form : {PluralForm::one, PluralForm::few, PluralForm::many, PluralForm::other}) {
        // Each variable's forms live in the same key under a variant of their own, which keeps
        // "few" of "files" apart from "few" of "albums".
        const auto it = key->translationValues.find(
            translationValueId("ru", toRaw(form), substitutionVariant(variable)));
        ASSERT_NE(it, key->translationValues.end()) << variable << " " << toRaw(form);
        EXPECT_EQ(it->second.phrase.string,
                  bracketNativePlaceholders(*members.asDictionary()->find(toRaw(form))->asString(),
                                            NativePlaceholderStyle::stringsFile));
        ++forms;
      }
    }
  }
  // 2 entries with 2 variables in 4 Russian forms make 16. The count also shows that the loops
  // really compared something.
  EXPECT_EQ(forms, 16u);

  const auto android = exportAs(SupportedExportFile::androidXml);
  ASSERT_EQ(android.size(), 1u);
  pugi::xml_document document;
  // The output is parsed as XML, so the checks below see the texts with entities resolved, and a
  // malformed file fails right here.
  ASSERT_TRUE(document.load_string(contentOf(android[0]).c_str()));
  std::map<std::string, std::string> items;
  for (const auto& plurals : document.child("resources").children("plurals")) {
    for (const auto& item : plurals.children("item")) {
      const std::string text = item.text().get();
      EXPECT_EQ(text.find("#@"), std::string::npos) << text;
      EXPECT_TRUE(javaFormatterTakes(text)) << text;
      // Keyed by name and quantity, for example "moved many", so the 8 expected entries are 2 keys
      // times 4 quantities.
      items[std::string(plurals.attribute("name").value()) + " " + item.attribute("quantity").value()] = text;
    }
  }
  EXPECT_EQ(items.size(), 8u);
  // "папки" is the "few" form of the first variable. "точки" is the "other" form of the second and
  // stays the same in all four items.
  EXPECT_EQ(items["delete few"], "Удалить %1$d папки и %2$d точки?");
  // "файл" reads no number: the albums' is still the third argument.
  EXPECT_EQ(items["moved one"], "%1$s переместил файл в %3$d альбома");
  // The file word changes with the quantity while "альбома" stays as it was in "moved one", since
  // the second variable is fixed to its "other" form.
  EXPECT_EQ(items["moved many"], "%1$s переместил %2$d файлов в %3$d альбома");
  // The strings are written all the same; this list reports what the format could not express, one
  // line per key.
  EXPECT_EQ(android[0].leftOutEntries,
            (std::vector<std::string>{"delete: its ru forms hold the \"other\" form of \"points\" in place of that "
                                      "plural variable: the format has one plural number per string",
                                      "moved: its ru forms hold the \"other\" form of \"albums\" in place of that "
                                      "plural variable: the format has one plural number per string"}));

  for (const auto format : {SupportedExportFile::json, SupportedExportFile::csv, SupportedExportFile::unrealEnginePo,
                            SupportedExportFile::unityXliff, SupportedExportFile::visualStudioResources}) {
    SCOPED_TRACE(std::to_string(toRaw(format)));
    const auto files = exportAs(format);
    ASSERT_FALSE(files.empty());
    // "#@" appears in every reference to a plural variable, so finding none in the whole content
    // covers all keys at once.
    for (const auto& file : files) EXPECT_EQ(contentOf(file).find("#@"), std::string::npos) << contentOf(file);
    EXPECT_EQ(files[0].leftOutEntries.size(), 2u);
  }
}

// Entries whose variables stand at positions, with flags and widths, nested
// in forms and in a circle: Android gets no variable reference and only
// conversions Java's formatter takes.
TEST(RoundTrip, StringsDictEntriesGoToAndroidWithoutVariableReferences) {
  // One entry written inline: "a" is an ordinary variable, while the form of "b" refers to "b"
  // itself and to "a". Expanding it without a stop would never end.
  const std::string circle =
      R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict><key>circle</key><dict>)"
      R"(<key>NSStringLocalizedFormatKey</key><string>%#@a@ and %#@b@</string>)"
      R"(<key>a</key><dict><key>NSStringFormatSpecTypeKey</key><string>NSStringPluralRuleType</string>)"
      R"(<key>NSStringFormatValueTypeKey</key><string>d</string><key>other</key><string>%d a</string></dict>)"
      R"(<key>b</key><dict><key>NSStringFormatSpecTypeKey</key><string>NSStringPluralRuleType</string>)"
      R"(<key>NSStringFormatValueTypeKey</key><string>d</string>)"
      R"(<key>other</key><string>%d b of %#@b@ and %#@a@</string></dict></dict></dict></plist>)";
  // "circle" is no fixture file; the name selects the inline text above when the import file is
  // built.
  for (const std::string fixture : {"nested.stringsdict", "zero-padded.stringsdict", "width-precision.stringsdict",
                                    "positional.stringsdict", "circle"}) {
    SCOPED_TRACE(fixture);
    const auto imported = StringsDictFileImporter().importFiles(
        {importFile(fixture == "circle" ? circle : importFixture("stringsdict/" + fixture),
                    SupportedImportFile::appleStringsDict, "en")},
        importContext("en"));
    ASSERT_FALSE(imported.convertedKeys.empty());
    ProjectViewModel project;
    project.id = "p";
    project.baseLanguage = exportLanguage("en");
    MasterFileExporterImpl exporter;
    exporter.configure(project, imported.convertedKeys, {exportLanguage("en")}, SupportedExportFile::androidXml,
                       defaultExportOptions(SupportedExportFile::androidXml), {});
    const auto files = exporter.generateExportFiles(nullptr);
    ASSERT_EQ(files.size(), 1u);
    pugi::xml_document document;
    // As in the test before, the XML is parsed so that the texts are checked as Android would read
    // them, without entities.
    ASSERT_TRUE(document.load_string(contentOf(files[0]).c_str()));
    std::size_t items = 0;
    for (const auto& plurals : document.child("resources").children("plurals")) {
      for (const auto& item : plurals.children("item")) {
        const std::string text = item.text().get();
        EXPECT_EQ(text.find("#@"), std::string::npos) << text;
        EXPECT_TRUE(javaFormatterTakes(text)) << text;
        ++items;
      }
    }
    // Without this a file lacking any plural item would pass, because the checks in the loops
    // would never run.
    EXPECT_GT(items, 0u);
    if (fixture == "circle") {
      // "a" becomes "%1$d a" and "b" becomes "%2$d b of  and ": both references inside the form of
      // "b" are dropped, which leaves two spaces after "of" and one after "and".
      EXPECT_EQ(std::string(document.child("resources").child("plurals").child("item").text().get()),
                "\"%1$d a and %2$d b of  and \"");  // quoted: Android collapses the double space otherwise
    }
  }
}

}  // namespace round_trip_tests
}  // namespace tavrine::round_trip_tests
