/*
 * Tests CSV and JSON export in three ways: exact output for small keys, round trips through the
 * importer, and comparison with stored files. pluralKey and roundTripKeys supply the keys,
 * importBack reads an exported text again, and expectSameKeys compares the outcome with kRows. The
 * options used for reading have to match those used for writing, or a round trip fails for reasons
 * that have nothing to do with the generators.
 */
#include <gtest/gtest.h>

#include "testsupport/TestSupport.h"

#include "Tavrine/export/generators/CsvFileGenerator.h"
#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/export/generators/JsonFileGenerator.h"
#include "Tavrine/export/generators/PluralEncoding.h"
#include "Tavrine/import/importers/CsvAndJsonFileImporter.h"
#include "Tavrine/import/importers/ImportTestSupport.h"

namespace tavrine::csv_and_json_file_generator_tests {
namespace csv_and_json_file_generator_tests {

using namespace tavrine::test;

// The label n shows what happens to labels on the way: the JSON plural text keeps it, the ICU text
// makes it the argument name, and printf conversion drops it.
TranslationKeyViewModel pluralKey(const std::string& locale) {
  return exportKey("files", {{locale, PluralForm::one, "[%d:n] file"}, {locale, PluralForm::other, "[%d:n] files"}}, true);
}

TEST(PluralEncoding, IcuAndJsonTexts) {
  const BaseFileGeneratorImpl generator;
  const auto de = exportLanguage("de");
  EXPECT_EQ(icuPluralString(pluralTranslations(generator, pluralKey("de"), de)),
            "{n, plural, one {{n} file} other {{n} files}}");
  // Without values the argument is called "count", and the English forms one and other are still
  // written, both empty.
  EXPECT_EQ(icuPluralString(pluralTranslations(generator, exportKey("x", {}, true), exportLanguage("en"))),
            "{count, plural, one {} other {}}");
  // Chinese uses the single form other, so no "one" branch is expected.
  EXPECT_EQ(icuPluralString(pluralTranslations(generator, exportKey("x", {{"zh_Hans", PluralForm::other, "A"}}, true),
                                               exportLanguage("zh_Hans"))),
            "{count, plural, other {A}}");
  // The two forms label the same argument differently, k and n. The message has one argument, so
  // the label of the other form is expected in both branches.
  const auto named = exportKey("x", {{"de", PluralForm::one, "[%1$d:k]"}, {"de", PluralForm::other, "[%1$d:n]"}}, true);
  EXPECT_EQ(icuPluralString(pluralTranslations(generator, named, de)), "{n, plural, one {{n}} other {{n}}}");
  EXPECT_EQ(jsonPluralString(pluralTranslations(generator, pluralKey("de"), de)),
            R"({"other":"[%d:n] files","one":"[%d:n] file"})");
  // A plural without values gives an empty JSON text, whereas the ICU text above keeps its frame.
  EXPECT_EQ(jsonPluralString(pluralTranslations(generator, exportKey("x", {}, true), de)), "");
}

std::vector<SerializedExportFile> csv(const std::vector<TranslationKeyViewModel>& keys, ExportFileSpecsViewModel options,
                                      std::set<std::string> tables = {"i18n"}) {
  return CsvFileGeneratorImpl().generate(keys, {exportLanguage("de")}, tables, options, nullptr);
}

TEST(CsvFileGenerator, QuotingHeaderDelimiterAndTables) {
  const auto quoted = exportKey("k\"1", {{"de", PluralForm::one, "a \"b\", c\nd"}});
  auto options = defaultExportOptions(SupportedExportFile::csv);
  // Quotes are doubled in the key and in the value, while the comma and the line break stay as
  // they are inside the enclosing quotes.
  EXPECT_EQ(*csv({quoted}, options)[0].serializedContent, "\"k\"\"1\",\"a \"\"b\"\", c\nd\"\r\n");
  // A count of 3 still gives a single header line, as the generator just compares it with zero.
  options.headerRowOption = HeaderRowOption::canHaveHeaderRow(3);
  options.optionalEscapeCharacter = OptionalEscapeCharacter::notApplicable();
  // An empty delimiter is expected to come out as a comma.
  options.delimiterOption = DelimiterOption::hasDelimiter("");
  options.newLine = NewLine::unixStyle;
  EXPECT_EQ(*csv({quoted}, options)[0].serializedContent, "key,de\nk\"\"1,a \"\"b\"\", c\nd\n");
  // Each table name yields a file of its own, so two names give two files and an empty set gives
  // none.
  EXPECT_EQ(csv({quoted}, options, {"a", "b"}).size(), 2u);
  EXPECT_TRUE(csv({quoted}, options, {}).empty());
  options.pluralHandling = SupportedPluralHandling::json;
  // The JSON text of a plural cell goes through the same quote doubling as other values. Its
  // placeholders are converted as well, so '[%d:n]' arrives as '%d'.
  EXPECT_EQ(*csv({pluralKey("de")}, options)[0].serializedContent,
            "key,de\nfiles,{\"\"other\"\":\"\"%d files\"\",\"\"one\"\":\"\"%d file\"\"}\n");
}

FileImportResult importBack(const std::string& text, SupportedImportFile format, SupportedPluralHandling plurals,
                            int headerRows = 0) {
  // Printf style is what turns an exported '%d' back into '[%d]'. headerRows must equal the number
  // of header lines in the text, which is zero for JSON.
  auto file = importFile(text, format, "de");
  file.fileSpecs.headerRowOption = HeaderRowOption::canHaveHeaderRow(headerRows);
  file.fileSpecs.newLine = NewLine::windowsStyle;
  file.fileSpecs.pluralHandling = plurals;
  file.fileSpecs.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
  return CsvAndJsonFileImporter().importFiles({file}, importContext("en"));
}

struct RoundTripRow {
  std::string key, text;
};
// The rows cover what the formats have to escape or could lose: quotes with a comma, slashes in
// both directions, a CRLF inside a value, multi-byte characters and an empty text. The
// placeholders carry no label, since one would not survive the printf form.
const RoundTripRow kRows[] = {
    {"plain", "Hallo"},         {"quote", "Say \"hi\", ok"}, {"slash", "a/b\\c"},
    {"multi", "one\r\ntwo"},    {"unicode", "\xC3\xA4\xE2\x82\xAC"}, {"placeholder", "[%1$s] of [%d]"},
    {"empty", ""},
};

std::vector<TranslationKeyViewModel> roundTripKeys() {
  std::vector<TranslationKeyViewModel> keys;
  // The text of a key that is not plural is stored under PluralForm::one, which is also where
  // expectSameKeys looks it up.
  for (const auto& row : kRows) keys.push_back(exportKey(row.key, {{"de", PluralForm::one, row.text}}));
  keys.push_back(pluralKey("de"));
  return keys;
}

// Printf conversion drops the placeholder's label.
void expectSameKeys(const FileImportResult& result, const std::string& pluralPlaceholder = "[%d]") {
  for (const auto& row : kRows) {
    const auto* key = findKey(result, row.key);
    // The key is dereferenced next, so a missing one must stop here. An ASSERT leaves just this
    // helper; the calling test carries on.
    ASSERT_NE(key, nullptr) << row.key;
    EXPECT_EQ(textOf(*key, "de", "one"), row.text) << row.key;
  }
  const auto* plural = findKey(result, "files");
  ASSERT_NE(plural, nullptr);
  EXPECT_TRUE(plural->isPlural);
  EXPECT_EQ(textOf(*plural, "de", "one"), pluralPlaceholder + " file");
  EXPECT_EQ(textOf(*plural, "de", "other"), pluralPlaceholder + " files");
}

TEST(CsvFileGenerator, RoundTripsThroughTheImporter) {
  auto options = defaultExportOptions(SupportedExportFile::csv);
  // One header row is written, and importBack is told to expect one; otherwise the header would be
  // read as a key.
  options.headerRowOption = HeaderRowOption::canHaveHeaderRow(1);
  options.pluralHandling = SupportedPluralHandling::json;
  const auto files = csv(roundTripKeys(), options);
  ASSERT_EQ(files.size(), 1u);
  expectSameKeys(importBack(*files[0].serializedContent, SupportedImportFile::csv, SupportedPluralHandling::json, 1));
}

TEST(JsonFileGenerator, SortedPrettyDocumentWithPluralObjects) {
  auto options = defaultExportOptions(SupportedExportFile::json);
  std::vector<SerializedExportFile> out;
  // This key has English text alone, so the German file is expected to hold an empty string for it
  // instead of leaving it out.
  const auto missing = exportKey("b/missing", {{"en", PluralForm::one, "x"}});
  const auto none = exportKey("c", {}, true);
  ExportProgress progress;
  // The keys go in as files, b/missing, c and are expected back in sorted order, with the slash
  // escaped.
  JsonFileGeneratorImpl().generateTable("i18n", {pluralKey("de"), missing, none}, options, exportLanguage("de"),
                                        &progress, out);
  ASSERT_EQ(out.size(), 1u);
  // The JSON document is delivered in dataContent, while the CSV generator fills
  // serializedContent.
  EXPECT_FALSE(out[0].serializedContent);
  EXPECT_EQ(*out[0].dataContent,
            "{\n  \"b\\/missing\" : \"\",\n  \"c\" : \"\",\n  \"files\" : {\n    \"one\" : \"%d file\",\n"
            "    \"other\" : \"%d files\"\n  }\n}");
  EXPECT_EQ(progress.completedUnitCount, 1);
  // Emptied so that out[0] is the file of the second call.
  out.clear();
  JsonFileGeneratorImpl().generateTable("i18n", {}, options, exportLanguage("de"), nullptr, out);
  EXPECT_EQ(*out[0].dataContent, "{}");
}

TEST(JsonFileGenerator, RoundTripsThroughTheImporter) {
  auto options = defaultExportOptions(SupportedExportFile::json);
  std::vector<SerializedExportFile> out;
  JsonFileGeneratorImpl().generateTable("i18n", roundTripKeys(), options, exportLanguage("de"), nullptr, out);
  ASSERT_EQ(out.size(), 1u);
  SCOPED_TRACE(*out[0].dataContent);
  expectSameKeys(importBack(*out[0].dataContent, SupportedImportFile::json, SupportedPluralHandling::json));
  // ICU plural cells read back as plural values; the count becomes the named argument.
  options.pluralHandling = SupportedPluralHandling::icu;
  out.clear();
  JsonFileGeneratorImpl().generateTable("i18n", roundTripKeys(), options, exportLanguage("de"), nullptr, out);
  const auto icu = importBack(*out[0].dataContent, SupportedImportFile::json, SupportedPluralHandling::icu);
  EXPECT_TRUE(findKey(icu, "files")->isPlural);
  // Here the label survives, unlike in the printf round trip: the argument n is read back as
  // '[%d:n]'.
  EXPECT_EQ(textOf(*findKey(icu, "files"), "de", "one"), "[%d:n] file");
  EXPECT_EQ(textOf(*findKey(icu, "files"), "de", "other"), "[%d:n] files");
}

// Each row's keys as a German file, compared byte for byte with the stored
// file (TAVRINE_UPDATE_EXPECTED=1 rewrites them).
TEST(CsvAndJsonFileGenerator, StoredOutputs) {
  auto header = defaultExportOptions(SupportedExportFile::csv);
  header.headerRowOption = HeaderRowOption::canHaveHeaderRow(1);
  header.pluralHandling = SupportedPluralHandling::json;
  header.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
  auto json = defaultExportOptions(SupportedExportFile::json);
  json.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
  auto nested = json;
  nested.delimiterOption = DelimiterOption::hasDelimiter(".");
  // Plural members with suffixes ("count_one") go back as such.
  auto file = importFile(importFixture("json/i18next-v4.json"), SupportedImportFile::json, "cs");
  // These keys come from importing a fixture, so their row covers an import followed by an export.
  // The fixture is read as Czech, and the row names "cs" to write the same language.
  const auto suffixed = CsvAndJsonFileImporter().importFiles({file}, importContext("en")).convertedKeys;
  const struct {
    std::string name;
    bool isCsv;
    ExportFileSpecsViewModel options;
    std::vector<TranslationKeyViewModel> keys;
    // Rows that leave the locale out are exported as German.
    std::string locale = "de";
  } rows[] = {
      {"csv/keys.csv", true, header, roundTripKeys()},
      {"json/keys.json", false, json, roundTripKeys()},
      {"json/i18next-v4.json", false, nested, suffixed, "cs"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::vector<SerializedExportFile> out;
    // The CSV generator takes sets of languages and tables, the JSON one a single language and
    // table. Passing one of each makes both branches produce one file.
    if (row.isCsv) {
      out = CsvFileGeneratorImpl().generate(row.keys, {exportLanguage(row.locale)}, {"i18n"}, row.options, nullptr);
    } else {
      JsonFileGeneratorImpl().generateTable("i18n", row.keys, row.options, exportLanguage(row.locale), nullptr, out);
    }
    ASSERT_EQ(out.size(), 1u);
    // The name is split at its first slash: 'csv/keys.csv' gives 'csv' and 'keys.csv'.
    expectMatchesStoredFile(storedOutput(row.name.substr(0, row.name.find('/')), row.name.substr(row.name.find('/') + 1)),
                            contentOf(out[0]));
  }
}
}  // namespace csv_and_json_file_generator_tests
}  // namespace tavrine::csv_and_json_file_generator_tests
