// The export format table: one row per format, and each writer's files read
// back by the import row of their format give the keys that were written.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "Tavrine/export/formats/ExportFormatTable.h"
#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/import/importers/ImportFormatTable.h"
#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/projects/ExportFormats.h"

namespace tavrine::export_format_table_tests {
namespace export_format_table_tests {

using namespace tavrine::test;

// Guards the table against a new enum case without a row, a doubled row and a half-filled one.
TEST(ExportFormatTable, EveryFormatHasExactlyOneRow) {
  const auto& rows = exportFormatRows();
  // Together with the count of one per case below, equal sizes leave no room for a row whose
  // format is not among the cases.
  EXPECT_EQ(rows.size(), allCases<SupportedExportFile>().size());
  // Rows without a backend name must not be found by an empty one.
  EXPECT_EQ(exportFormatRowNamed(""), nullptr);
  EXPECT_EQ(exportFormatRowNamed("xlsx"), nullptr);
  for (const auto format : allCases<SupportedExportFile>()) {
    SCOPED_TRACE(toRaw(format));
    EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [&](const auto& row) { return row.format == format; }), 1);
    // Catches a silent fall back to the last row, which would return the unsupported format here.
    EXPECT_EQ(exportFormatRow(format).format, format);
    const auto& row = exportFormatRow(format);
    EXPECT_FALSE(row.nameKey.empty());
    EXPECT_FALSE(row.iconName.empty());
    // What the wizard offers, a text writer must make, somewhere.
    EXPECT_EQ(row.wizardFamily.has_value(), row.makeWriter != nullptr);
    // Rows without a writer may lack paths, so the checks below would not fit them.
    if (row.makeWriter) {
      // Asserted, not merely expected, because the next lines dereference both optionals.
      ASSERT_TRUE(row.path && row.basePath);
      EXPECT_FALSE(row.path->archive.empty() || row.path->folder.empty());
      EXPECT_FALSE(row.basePath->archive.empty() || row.basePath->folder.empty());
      EXPECT_FALSE(row.fallbackTableName.empty());
      // The backend exports every text format, each under a name of its own.
      EXPECT_EQ(exportFormatRowNamed(row.apiName), &row);
    }
  }
}

// The import format that reads each writer's files back.
const std::map<SupportedExportFile, SupportedImportFile> kReadBackAs{
    {SupportedExportFile::appleStrings, SupportedImportFile::appleStrings},
    {SupportedExportFile::xcodeStringCatalog, SupportedImportFile::xcodeStringCatalog},
    {SupportedExportFile::json, SupportedImportFile::json},
    {SupportedExportFile::csv, SupportedImportFile::csv},
    {SupportedExportFile::unrealEnginePo, SupportedImportFile::poFile},
    {SupportedExportFile::androidXml, SupportedImportFile::androidXmlStrings},
    {SupportedExportFile::visualStudioResources, SupportedImportFile::resourcesFile},
    {SupportedExportFile::unityXliff, SupportedImportFile::xliff},
};

// Writes the same two keys with every writer, reads the files back with the matching importer and
// compares the German texts. Rows are taken from the table, so a new format with a writer is
// covered at once, but needs an entry in kReadBackAs.
TEST(ExportFormatTable, EachWriterRoundTripsASmallFixture) {
  // A text each format escapes its own way, and a plural key.
  const std::string tricky = "Sag \"hi\" & <b>'du'</b> \\ ende";
  // Listed in order of id, files before greeting, as ExportWriteJob requires. The plural key also
  // sends Apple strings down its second path, the .stringsdict file.
  const std::vector<TranslationKeyViewModel> keys{
      exportKey("files", {{"en", PluralForm::one, "file"}, {"en", PluralForm::other, "files"},
                          {"de", PluralForm::one, "Datei"}, {"de", PluralForm::other, "Dateien"}},
                true),
      exportKey("greeting", {{"en", PluralForm::one, "Hello"}, {"de", PluralForm::one, tricky}}),
  };
  // Only German is a target; English is the project's base language. With one language and one
  // table, Apple strings makes 1 × (1 + 1) = 2 files and the other writers make one each.
  const std::vector<KnownLanguage> languages{exportLanguage("de")};
  ProjectViewModel project;
  project.id = "p";
  project.name = "Game";
  project.baseLanguage = exportLanguage("en");
  project.additionalLanguages = languages;

  for (const auto& row : exportFormatRows()) {
    if (!row.makeWriter) continue;
    SCOPED_TRACE(std::string(row.nameKey));
    // A failed assertion ends the whole test, so the rows after this one are not tried. It also
    // keeps the kReadBackAs.at call below from throwing.
    ASSERT_TRUE(kReadBackAs.count(row.format)) << "name the import format that reads this writer's files";
    auto options = row.defaultOptions;
    // Writer and reader get the same pattern and line ending for every format; the fixture's texts
    // contain neither placeholders nor line breaks.
    options.placeHolderPattern = SupportedPlaceholderPattern::printfStyle;
    options.newLine = NewLine::unixStyle;
    // Where a text can hold its plural forms, as JSON: an ICU message reads back as one text.
    const auto& plurals = row.availability.pluralHandlingOptions;
    if (std::find(plurals.begin(), plurals.end(), SupportedPluralHandling::json) != plurals.end()) {
      options.pluralHandling = SupportedPluralHandling::json;
    }
    // The job only borrows its parts, so the name needs a string that outlives the write call.
    const std::string fallback(row.fallbackTableName);
    const std::set<std::string> tables{fallback};
    // The two nulls are progress and leftOut. The generators member is not given and stays null,
    // so the writer uses the shared default set.
    const ExportWriteJob job{keys, languages, tables, project, options, fallback, nullptr, nullptr};
    const auto writer = row.makeWriter();
    const auto files = writer->write(job);
    // Holds each writer to its promise that fileCount, asked on its own, matches what write
    // returns.
    ASSERT_EQ(files.size(), writer->fileCount(job));

    auto context = importContext("en");
    context.additionalLanguages = languages;
    std::vector<TranslationKeyViewModel> read;
    for (const auto& generated : files) {
      EXPECT_EQ(generated.targetFileFormat, row.format);
      // A file with an associated export file is read as a .stringsdict, not with the row's usual
      // reader.
      const auto format = generated.associatedExportFile ? SupportedImportFile::appleStringsDict
                                                         : kReadBackAs.at(row.format);
      const auto* reader = importFormatRow(format);
      ASSERT_NE(reader, nullptr);
      // Binary content is preferred to text. A catalog carries its languages inside, so it gets no
      // language; any other file is told that it is German.
      auto file = importFile(generated.dataContent.value_or(generated.serializedContent.value_or("")), format,
                             format == SupportedImportFile::xcodeStringCatalog ? std::nullopt
                                                                                : std::optional<std::string>("de"));
      // Begins with the reader's own defaults and then copies the settings the file was written
      // with, since a reader told another plural style or version could misread it.
      file.fileSpecs = reader->defaultSpecs;
      file.fileSpecs.placeHolderPattern = options.placeHolderPattern;
      file.fileSpecs.pluralHandling = options.pluralHandling;
      file.fileSpecs.fileVersion = options.fileVersion;
      file.fileSpecs.newLine = NewLine::unixStyle;
      auto result = reader->makeReader()->importFiles({file}, context);
      // Gathers the keys of all files of the format, as the singular and the plural key can come
      // from different ones.
      std::move(result.convertedKeys.begin(), result.convertedKeys.end(), std::back_inserter(read));
    }
    const auto find = [&](const std::string& id) -> const TranslationKeyViewModel* {
      const auto it = std::find_if(read.begin(), read.end(), [&](const auto& key) { return key.id == id; });
      return it == read.end() ? nullptr : &*it;
    };
    const auto* greeting = find("greeting");
    ASSERT_NE(greeting, nullptr);
    // The exact text has to return: both kinds of quotes, the ampersand, the tags and the single
    // backslash.
    EXPECT_EQ(textOf(*greeting, "de", "one"), tricky);
    const auto* plural = find("files");
    ASSERT_NE(plural, nullptr);
    // Equal texts are not enough; the key also has to come back as a plural.
    EXPECT_TRUE(plural->isPlural);
    EXPECT_EQ(textOf(*plural, "de", "one"), "Datei");
    EXPECT_EQ(textOf(*plural, "de", "other"), "Dateien");
  }
}

}  // namespace export_format_table_tests
}  // namespace tavrine::export_format_table_tests
