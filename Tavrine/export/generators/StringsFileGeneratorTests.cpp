/*
 * Checks the .strings output by exact text: escaping, comments, line ends, the split by table, a
 * round trip through the importer and a stored file. The tests share one helper that exports a
 * single table in English, so a key needs an "en" value to show any text.
 */
#include <gtest/gtest.h>

#include "testsupport/TestSupport.h"

#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/export/generators/StringsFileGenerator.h"
#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/StringsFileImporter.h"

namespace tavrine::strings_file_generator_tests {
namespace strings_file_generator_tests {

using namespace tavrine::test;

// The list starts empty on each call, so it holds one file, or none when no key belongs to the
// table.
std::vector<SerializedExportFile> generate(const std::vector<TranslationKeyViewModel>& keys, const std::string& table,
                                           ExportFileSpecsViewModel options = defaultExportOptions(SupportedExportFile::appleStrings),
                                           ExportProgress* progress = nullptr) {
  std::vector<SerializedExportFile> out;
  StringsFileGeneratorImpl().generateTable(table, keys, options, exportLanguage("en"), progress, out);
  return out;
}

TEST(StringsFileGenerator, WritesEscapedEntriesCommentsAndLineEnds) {
  auto described = exportKey("greeting", {{"en", PluralForm::one, "Hi [%1$s:name]"}});
  described.description = AttributedText("Shown */ at start\nof day");
  auto blankComment = exportKey("k\"q", {{"en", PluralForm::one, "a\\b\"c"}});
  // White space alone counts as no description, so this entry gets no comment.
  blankComment.description = AttributedText("   ");
  // Only a German value exists, yet the English table still lists the key, with an empty string.
  const auto missing = exportKey("missing", {{"de", PluralForm::one, "Hallo"}});
  ExportProgress progress;
  const auto files = generate({described, blankComment, missing}, "Localizable",
                              defaultExportOptions(SupportedExportFile::appleStrings), &progress);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(*files[0].serializedContent,
            "/* Shown * / at start\nof day */\n"
            "\"greeting\" = \"Hi %1$@\";\n"
            "\"k\\\"q\" = \"a\\\\b\\\"c\";\n"
            "\"missing\" = \"\";\n");
  EXPECT_EQ(files[0].targetTableName, "Localizable");
  EXPECT_EQ(files[0].targetFileFormat, SupportedExportFile::appleStrings);
  // Progress counts files, not keys: three entries advance it by one.
  EXPECT_EQ(progress.completedUnitCount, 1);

  auto windows = defaultExportOptions(SupportedExportFile::appleStrings);
  // The option sets only the line ends the generator writes itself; the line feed within the
  // description stays a bare "\n".
  windows.newLine = NewLine::windowsStyle;
  EXPECT_EQ(*generate({described}, "Localizable", windows)[0].serializedContent,
            "/* Shown * / at start\nof day */\r\n\"greeting\" = \"Hi %1$@\";\r\n");
}

TEST(StringsFileGenerator, SplitsKeysByTable) {
  auto error = exportKey("e", {{"en", PluralForm::one, "Bad"}});
  // The attribute decides the table; the other key has none and so falls to the default one.
  error.mutableCustomAttributes()["table_name"] = "Errors";
  const auto plain = exportKey("p", {{"en", PluralForm::one, "Fine"}});
  EXPECT_EQ(*generate({error, plain}, "Errors")[0].serializedContent, "\"e\" = \"Bad\";\n");
  EXPECT_EQ(*generate({error, plain}, "Localizable")[0].serializedContent, "\"p\" = \"Fine\";\n");
  // A table without keys yields no file at all rather than an empty one.
  EXPECT_TRUE(generate({error}, "Localizable").empty());
  auto blankTable = defaultExportOptions(SupportedExportFile::appleStrings);
  // A blank default name is not used as it stands; the key then belongs to "Localizable".
  blankTable.defaultTableNameOption = TableNameOption("  ");
  EXPECT_EQ(generate({plain}, "Localizable", blankTable).size(), 1u);
}

TEST(StringsFileGenerator, RoundTripsThroughTheImporter) {
  struct Row {
    std::string key, text;
  } rows[] = {
      {"plain", "Welcome"},
      {"escapes", "Tab\tQuote\" Backslash\\ end"},
      {"unicode", "\xC3\xA9\xE2\x82\xAC"},
      {"placeholders", "[%1$@] of [%d]"},
      {"empty", ""},
      {"key with \"quote\"", "v"},
  };
  std::vector<TranslationKeyViewModel> keys;
  for (const auto& row : rows) keys.push_back(exportKey(row.key, {{"en", PluralForm::one, row.text}}));
  const auto files = generate(keys, "Localizable");
  ASSERT_EQ(files.size(), 1u);
  const auto result = StringsFileImporter().importFiles(
      {importFile(*files[0].serializedContent, SupportedImportFile::appleStrings)}, importContext());
  // Equal counts show that no key was lost, merged or added, the one with the empty value
  // included.
  ASSERT_EQ(result.convertedKeys.size(), std::size(rows));
  for (const auto& row : rows) {
    const auto* key = findKey(result, row.key);
    // Stops here on a missing key, since the next check dereferences the pointer.
    ASSERT_NE(key, nullptr) << row.key;
    // The importer brackets the Apple placeholders again.
    EXPECT_EQ(textOf(*key, "en", "one"), row.text) << row.key;
  }
}

// Each row's keys as a file, compared byte for byte with the stored file
// (TAVRINE_UPDATE_EXPECTED=1 rewrites them).
TEST(StringsFileGenerator, StoredOutputs) {
  auto described = exportKey("save", {{"en", PluralForm::one, "Save [%1$s]"}});
  described.description = AttributedText("Button title");
  const auto escaped = exportKey("say \"hi\"", {{"en", PluralForm::one, "Line one\nSay \"hi\" \\ now"}});
  const struct {
    std::string name;
    std::vector<TranslationKeyViewModel> keys;
  } rows[] = {
      {"Localizable.strings", {described, escaped}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto out = generate(row.keys, "Localizable");
    // Fatal on a mismatch, because the first element is read next.
    ASSERT_EQ(out.size(), 1u);
    expectMatchesStoredFile(storedOutput("strings", row.name), contentOf(out[0]));
  }
}
}  // namespace strings_file_generator_tests
}  // namespace tavrine::strings_file_generator_tests
