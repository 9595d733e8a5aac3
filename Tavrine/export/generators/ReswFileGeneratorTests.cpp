/*
 * Checks the German resource document that ReswFileGeneratorImpl writes, both as text and by
 * reading it back. Each test builds its keys in memory and passes them through the local generate
 * helper, which fixes the language, file format and placeholder style. One test pins fragments of
 * the layout, one sends the text through ResourcesFileImporter, and one compares a whole document
 * with a stored file.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/export/generators/ReswFileGenerator.h"
#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/ResourcesFileImporter.h"
#include "testsupport/TestSupport.h"

namespace tavrine::resw_file_generator_tests {
namespace resw_file_generator_tests {

using namespace tavrine::test;

// The result vector starts empty on every call, so its size shows what one table gave: one file,
// or none when no key belongs to the table.
std::vector<SerializedExportFile> generate(const std::vector<TranslationKeyViewModel>& keys, const std::string& table,
                                           IndentationOption indentation = IndentationOption::indentByTab) {
  auto options = defaultExportOptions(SupportedExportFile::visualStudioResources);
  options.indentationOption = indentation;
  options.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
  std::vector<SerializedExportFile> out;
  ReswFileGeneratorImpl().generateTable(table, keys, options, exportLanguage("de"), nullptr, out);
  return out;
}

TEST(ReswFileGenerator, LayoutEscapingAndTables) {
  auto key = exportKey("greeting", {{"de", PluralForm::one, "a & <b>\nc\td"}});
  key.description = AttributedText("note");
  auto other = exportKey("other", {});
  // The attribute moves this key to another table: "strings" must skip it, and "Errors" must list
  // it although it has no value.
  other.mutableCustomAttributes()["table_name"] = "Errors";
  const auto out = generate({key, other}, "strings");
  ASSERT_EQ(out.size(), 1u);
  const auto& text = *out[0].serializedContent;
  // A reverse search from position 0 can match only at the very start, so the document has to
  // begin with these bytes.
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<root>\n\t<xsd:schema id=\"root\" xmlns=\"\"", 0), 0u);
  // The line feed in the value comes out as a character reference while its tab stays raw. The
  // closing root tag in the pattern also proves that no entry follows this one.
  EXPECT_NE(text.find("\n\t<data name=\"greeting\" xml:space=\"preserve\">\n\t\t<value>a &amp; &lt;b&gt;&#10;c\td</value>\n"
                      "\t\t<comment>note</comment>\n\t</data>\n</root>"),
            std::string::npos);
  EXPECT_NE(text.find("\t\t\t\t\t\t\t\t<xsd:element minOccurs=\"0\" msdata:Ordinal=\"2\" name=\"comment\" type=\"xsd:string\" />"),
            std::string::npos);
  EXPECT_EQ(text.find("other"), std::string::npos);
  EXPECT_EQ(text.back(), '>');
  const auto errors = generate({key, other}, "Errors");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].serializedContent->find("<value></value>"), std::string::npos);
  EXPECT_TRUE(generate({other}, "strings").empty());

  const auto minimized = generate({key}, "strings", IndentationOption::minimizeFileSize);
  // This covers the value as well: its line feed is a character reference, so minimizing leaves no
  // raw line break anywhere.
  EXPECT_EQ(minimized[0].serializedContent->find("\n"), std::string::npos);
  EXPECT_NE(minimized[0].serializedContent->find("c\td"), std::string::npos);  // values keep their tabs
}

TEST(ReswFileGenerator, RoundTripsThroughTheImporterAndIsWellFormed) {
  struct Row {
    std::string key, text;
  } rows[] = {
      {"plain", "Hallo"}, {"markup", "a < b & \"c\" 'd'"}, {"multi", "one\ntwo"},
      {"placeholder", "[%1$s] of [%d]"}, {"empty", ""}, {"unicode", "\xC3\xA4\xE2\x82\xAC"},
  };
  std::vector<TranslationKeyViewModel> keys;
  for (const auto& row : rows) keys.push_back(exportKey(row.key, {{"de", PluralForm::one, row.text}}));
  const auto out = generate(keys, "strings");
  ASSERT_EQ(out.size(), 1u);
  const auto& text = *out[0].serializedContent;
  if (tavrine::test::haveTool("xmllint")) {
    const auto path = makeTempDir() / "strings.resw";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before xmllint opens it.
    std::ofstream(path) << text;
    EXPECT_EQ(std::system(("xmllint --noout --nonet " + path.string()).c_str()), 0);
  }
  auto file = importFile(text, SupportedImportFile::resourcesFile, "de");
  file.fileSpecs.fileVersion = SupportedFileVersion::version2_0;
  // The pattern has to match the one used for the export, so that the "placeholder" row comes back
  // with its brackets.
  file.fileSpecs.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
  const auto result = ResourcesFileImporter().importFiles({file}, importContext("en"));
  for (const auto& row : rows) {
    const auto* key = findKey(result, row.key);
    ASSERT_NE(key, nullptr) << row.key;
    // For the "empty" row this demands a value that exists with empty text; a missing value would
    // not compare equal.
    EXPECT_EQ(textOf(*key, "de", "one"), row.text) << row.key;
  }
}

// Each row's keys as a German file, compared byte for byte with the stored
// file (TAVRINE_UPDATE_EXPECTED=1 rewrites them).
TEST(ReswFileGenerator, StoredOutputs) {
  auto described = exportKey("Save.Text", {{"de", PluralForm::one, "Sichern [%1$s]"}});
  described.description = AttributedText("Button title");
  const auto escaped = exportKey("Quoted", {{"de", PluralForm::one, "a < b & \"c\""}});
  const struct {
    std::string name;
    std::vector<TranslationKeyViewModel> keys;
  } rows[] = {
      {"Resources.resw", {described, escaped}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto out = generate(row.keys, "strings");
    ASSERT_EQ(out.size(), 1u);
    expectMatchesStoredFile(storedOutput("resw", row.name), contentOf(out[0]));
  }
}
}  // namespace resw_file_generator_tests
}  // namespace tavrine::resw_file_generator_tests
