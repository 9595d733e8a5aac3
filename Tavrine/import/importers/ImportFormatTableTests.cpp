// The import format table: one row per importable format, each recognised
// by its own types and read by its own reader.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <tuple>

#include "Tavrine/import/analysis/FileTypeAnalyzer.h"
#include "Tavrine/import/analysis/UtiText.h"
#include "Tavrine/import/importers/ImportFormatTable.h"
#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/AndroidXmlFileImporter.h"
#include "Tavrine/import/importers/CsvAndJsonFileImporter.h"
#include "Tavrine/import/importers/MasterFileImporter.h"
#include "Tavrine/import/importers/PoFileImporter.h"
#include "Tavrine/import/importers/ResourcesFileImporter.h"
#include "Tavrine/import/importers/StringCatalogImporter.h"
#include "Tavrine/import/importers/StringsDictFileImporter.h"
#include "Tavrine/import/importers/StringsFileImporter.h"
#include "Tavrine/import/importers/XliffFileImporter.h"

namespace tavrine::import_format_table_tests {
namespace import_format_table_tests {

using namespace tavrine::test;

// Checks the table against the format enum and then against the master importer, so a format added
// without a row, or a row the importer does not take over in its place, fails here.
TEST(ImportFormatTable, EveryFormatHasOneRowAndTheImporterReadsThemAll) {
  const auto& rows = importFormatRows();
  for (const auto format : allCases<SupportedImportFile>()) {
    SCOPED_TRACE(std::string(identity(format)));
    const auto count = std::count_if(rows.begin(), rows.end(), [&](const auto& row) { return row.format == format; });
    // The unsupported format stands for no format at all, so a row for it would be as wrong as a
    // missing row for another one.
    EXPECT_EQ(count, format == SupportedImportFile::unsupported ? 0 : 1);
  }
  // The set spans all rows, not one: a triple of type, extension and base name that two rows share
  // fails to insert the second time. The same type in two rows is fine as long as the extension or
  // base name differs.
  std::set<std::tuple<SupportedFileUti, std::string_view, std::string_view>> matches;
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_NE(row.makeReader, nullptr);
    EXPECT_FALSE(row.extensions.empty());
    ASSERT_FALSE(row.types.empty());
    // A file of one type and name is one format, never two.
    for (const auto& match : row.types) EXPECT_TRUE(matches.insert({match.type, match.extension, match.baseName}).second);
    if (!row.apiName.empty()) {
      // Compares addresses, so the lookup has to hand out the row of the shared table itself, not
      // a copy of it. Two rows with one backend name would fail too, as a lookup can return just
      // one of them.
      EXPECT_EQ(importFormatRowNamed(row.apiName), &row);
    }
  }
  // Rows without a backend name hold an empty one; the lookup must not take an empty name for
  // theirs.
  EXPECT_EQ(importFormatRowNamed(""), nullptr);
  // Null collaborators are enough here, since the readers are only built and compared and none is
  // asked to read a file.
  const auto standard = MasterFileImporterImpl::withStandardImporters(nullptr, nullptr, nullptr, nullptr, nullptr);
  // Stops the test on a mismatch, because the loop below uses the row index for both lists.
  ASSERT_EQ(standard.readers.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Position matters, not only presence: the importer has to keep the order of the rows.
    EXPECT_EQ(standard.readers[i].format, rows[i].format);
    EXPECT_NE(standard.readers[i].importer, nullptr);
  }
}

template <class Importer>
bool is(const std::shared_ptr<const FormatImporter>& importer) {
  // The cast gives null for a reader of another class and also for a null reader, so both count as
  // false.
  return dynamic_cast<const Importer*>(importer.get()) != nullptr;
}

TEST(ImportFormatTable, TheMasterImporterNamesTheImporterOfEachRole) {
  const auto master = std::make_shared<MasterFileImporterImpl>(
      MasterFileImporterImpl::withStandardImporters(nullptr, nullptr, nullptr, nullptr, nullptr));
  // The class check is worked out while the cases are listed, because each needs its own template
  // argument and the importer is kept here only as its base type.
  struct Case {
    const char* role;
    std::shared_ptr<const FormatImporter> importer;
    bool ofItsClass;
    SupportedImportFile format;
  };
  const Case cases[] = {
      {"strings", master->stringsFileImporter(), is<StringsFileImporter>(master->stringsFileImporter()),
       SupportedImportFile::appleStrings},
      {"stringsdict", master->stringsDictFileImporter(), is<StringsDictFileImporter>(master->stringsDictFileImporter()),
       SupportedImportFile::appleStringsDict},
      {"android", master->androidXmlFileImporter(), is<AndroidXmlFileImporter>(master->androidXmlFileImporter()),
       SupportedImportFile::androidXmlStrings},
      {"csv", master->csvFileImporter(), is<CsvAndJsonFileImporter>(master->csvFileImporter()), SupportedImportFile::csv},
      {"xliff", master->xliffFileImporter(), is<XliffFileImporter>(master->xliffFileImporter()), SupportedImportFile::xliff},
      {"resources", master->resourcesFileImporter(), is<ResourcesFileImporter>(master->resourcesFileImporter()),
       SupportedImportFile::resourcesFile},
      {"po", master->poFileImporter(), is<PoFileImporter>(master->poFileImporter()), SupportedImportFile::poFile},
      {"catalog", master->stringCatalogImporter(), is<StringCatalogImporter>(master->stringCatalogImporter()),
       SupportedImportFile::xcodeStringCatalog}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.role);
    EXPECT_TRUE(c.ofItsClass);
    // Shared pointers compare by address: the getter and the lookup by format must give the very
    // same importer, and a second one of the same class would fail.
    EXPECT_EQ(c.importer, master->importerOf(c.format));
  }
  // One importer reads CSV, Excel workbooks and JSON; the others one format each.
  EXPECT_EQ(master->importerOf(SupportedImportFile::excel), master->csvFileImporter());
  EXPECT_EQ(master->importerOf(SupportedImportFile::json), master->csvFileImporter());
  EXPECT_NE(master->stringsFileImporter(), master->stringsDictFileImporter());
  EXPECT_EQ(master->importerOf(SupportedImportFile::unsupported), nullptr);
}

// Takes each row from recognition to reading: the analyser must name the row's format for a sample
// file, and the row's own reader must then get keys from it.
TEST(ImportFormatTable, EachRowRecognisesAndReadsAFixture) {
  struct Fixture {
    // The path is where the sample lies in the test data, the file name is what the analyser is
    // told. They can differ: i18next-v4.json is analysed as de.json. A version of notApplicable
    // leaves the row's default version in place.
    std::string path, fileName;
    SupportedFileVersion version = SupportedFileVersion::notApplicable;
  };
  const std::map<SupportedImportFile, Fixture> fixtures{
      {SupportedImportFile::appleStrings, {"strings/Localizable.strings", "Localizable.strings"}},
      {SupportedImportFile::appleStringsDict, {"stringsdict/Localizable.stringsdict", "Localizable.stringsdict"}},
      {SupportedImportFile::xliff, {"xliff/v12.xlf", "v12.xlf", SupportedFileVersion::version1_2}},
      {SupportedImportFile::xcodeStringCatalog, {"xcstrings/Localizable.xcstrings", "Localizable.xcstrings"}},
      {SupportedImportFile::androidXmlStrings, {"android/strings.xml", "strings.xml"}},
      {SupportedImportFile::resourcesFile, {"resx/Strings.resx", "Strings.resx", SupportedFileVersion::version2_0}},
      {SupportedImportFile::csv, {"csv/keys.csv", "keys.csv"}},
      {SupportedImportFile::excel, {"csv/keys.xlsx", "keys.xlsx"}},
      {SupportedImportFile::json, {"json/i18next-v4.json", "de.json"}},
      {SupportedImportFile::poFile, {"po/de.po", "de.po"}},
  };
  const FileTypeAnalyzerImpl analyzer;
  for (const auto& row : importFormatRows()) {
    SCOPED_TRACE(std::string(row.name));
    // A new row without a sample stops here with a hint, before `at` would throw.
    ASSERT_TRUE(fixtures.count(row.format)) << "give the row a fixture";
    const auto& fixture = fixtures.at(row.format);
    const auto contents = importFixture(fixture.path);
    // The type comes from the row's first match, so further matches of a row are not tried here.
    EXPECT_EQ(analyzer.analyze({contents, fixture.fileName, std::string(typeIdentifierOf(row.types.front().type))}),
              row.format);
    // A file that names its languages is read without a chosen one.
    auto file = importFile(contents, row.format,
                           row.namesItsLanguages ? std::nullopt : std::optional<std::string>("de"));
    // The row's defaults replace all specs of the file, so the sample's own version has to be set
    // after them.
    file.fileSpecs = row.defaultSpecs;
    if (fixture.version != SupportedFileVersion::notApplicable) file.fileSpecs.fileVersion = fixture.version;
    auto context = importContext("en");
    // The samples are read as German beside an English base language, so German has to be among
    // the languages of the context.
    context.additionalLanguages = {language("de")};
    const auto result = row.makeReader()->importFiles({file}, context);
    ASSERT_EQ(result.importedFiles.size(), 1u);
    EXPECT_FALSE(result.convertedKeys.empty());
    if (!row.namesItsLanguages) {
      // Its reader refuses a file without a chosen language, so the import screen must ask for one.
      auto unnamed = file;
      // Only the chosen language differs from the file that was just read, so an empty result can
      // come from nothing else.
      unnamed.selectedLanguage.reset();
      EXPECT_TRUE(row.makeReader()->importFiles({unnamed}, context).convertedKeys.empty());
    }
  }
}

}  // namespace import_format_table_tests
}  // namespace tavrine::import_format_table_tests
