// Real files from public projects (read from the shared corpus, never
// committed). Every file must come back with a status whose count matches
// the keys it gave; the files listed must be imported.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "Tavrine/import/analysis/FileVersionAnalyzer.h"
#include "Tavrine/import/analysis/LineEndingAnalyzer.h"
#include "Tavrine/import/importers/AndroidXmlFileImporter.h"
#include "Tavrine/import/importers/CsvAndJsonFileImporter.h"
#include "Tavrine/import/importers/ImportTestSupport.h"
#include "Tavrine/import/importers/PoFileImporter.h"
#include "Tavrine/import/importers/ResourcesFileImporter.h"
#include "Tavrine/import/importers/StringCatalogImporter.h"
#include "Tavrine/import/importers/StringsDictFileImporter.h"
#include "Tavrine/import/importers/StringsFileImporter.h"
#include "Tavrine/import/importers/XliffFileImporter.h"

namespace tavrine {
namespace corpus_import_tests {

using namespace tavrine::test;
namespace fs = std::filesystem;

struct Outcome {
  std::string name;
  ImportFileStatus status;
  std::size_t keys = 0;
};

std::vector<Outcome> importFolder(const std::string& folder, SupportedImportFile format, const FormatImporter& importer,
                                  const std::string& delimiter = {}) {
  std::vector<Outcome> outcomes;
  const auto corpus = corpusDir();
  if (!corpus || !fs::exists(*corpus / folder)) return outcomes;
  for (const auto& entry : fs::recursive_directory_iterator(*corpus / folder)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    auto file = importFile(bytes.str(), format, "de");
    file.fileSpecs.fileVersion = FileVersionAnalyzerImpl().analyze(format, file.fileContents);
    file.fileSpecs.newLine = LineEndingAnalyzerImpl().analyze(format, file.fileContents);
    if (!delimiter.empty()) file.fileSpecs.delimiterOption = DelimiterOption::hasDelimiter(delimiter);
    file.fileSpecs.unrealTextCollapseMode = UnrealTextCollapseMode::fileIsNotExportedFromUnreal;
    const auto result = importer.importFiles({file}, importContext("en"));
    EXPECT_EQ(result.importedFiles.size(), 1u) << entry.path();
    const auto& status = result.importedFiles.at(0).status;
    if (status.kind == ImportFileStatus::Kind::rejected) {
      EXPECT_TRUE(result.convertedKeys.empty()) << entry.path();
    } else {
      EXPECT_EQ(static_cast<std::size_t>(status.keys), result.convertedKeys.size()) << entry.path();
    }
    outcomes.push_back({entry.path().filename().string(), status, result.convertedKeys.size()});
  }
  return outcomes;
}

void expectImported(const std::vector<Outcome>& outcomes, const std::set<std::string>& names) {
  if (outcomes.empty()) GTEST_SKIP() << "corpus not present";
  for (const auto& outcome : outcomes) {
    if (!names.count(outcome.name)) continue;
    EXPECT_NE(outcome.status.kind, ImportFileStatus::Kind::rejected) << outcome.name;
    EXPECT_GT(outcome.keys, 0u) << outcome.name;
  }
}

TEST(CorpusImport, AppleStrings) {
  expectImported(importFolder("strings", SupportedImportFile::appleStrings, StringsFileImporter()),
                 {"en.lproj-Localizable.strings", "de.lproj-MainToolbar.strings", "ja.lproj-InfoPlist.strings",
                  "en.lproj-MoveApplication.strings", "zh-Hans.lproj-MainToolbar.strings"});
}

TEST(CorpusImport, AppleStringsDict) {
  expectImported(importFolder("stringsdict", SupportedImportFile::appleStringsDict, StringsDictFileImporter()),
                 {"en.lproj-Foundation.stringsdict", "ru.lproj-Foundation.stringsdict", "ko.lproj-Foundation.stringsdict"});
}

TEST(CorpusImport, StringCatalogs) {
  expectImported(importFolder("xcstrings", SupportedImportFile::xcodeStringCatalog, StringCatalogImporter()),
                 {"Localizable.xcstrings", "Simple.xcstrings", "Variations.xcstrings", "Positional.xcstrings"});
  const auto corpus = corpusDir();
  if (!corpus) return;
  // Catalogs that leave out "extractionState" still give their texts.
  std::ifstream in(*corpus / "xcstrings/NetNewsWire/Localizable.xcstrings", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const auto result = StringCatalogImporter().importFiles(
      {importFile(bytes.str(), SupportedImportFile::xcodeStringCatalog, std::nullopt)}, importContext("en"));
  std::size_t values = 0;
  for (const auto& key : result.convertedKeys) values += key.translationValues.size();
  EXPECT_GT(values, 0u);
}

TEST(CorpusImport, Android) {
  expectImported(importFolder("android", SupportedImportFile::androidXmlStrings, AndroidXmlFileImporter()),
                 {"values-strings.xml", "values-ru-strings.xml", "values-ar-strings.xml", "values-zh-rHK-strings.xml"});
}

TEST(CorpusImport, Po) {
  expectImported(importFolder("po", SupportedImportFile::poFile, PoFileImporter()),
                 {"test_utf8.po", "test_msgctxt.po", "plurals.po", "contexts.po", "test_wrap.po", "test_indented.po"});
}

// Real catalogues escape quotes and wrap long texts over several quoted lines.
TEST(CorpusImport, PoTextsAreDecoded) {
  const auto corpus = corpusDir();
  if (!corpus || !fs::exists(*corpus / "po/polib/test_utf8.po")) GTEST_SKIP() << "corpus not present";
  auto read = [&](const char* name) {
    std::ifstream in(*corpus / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return PoFileImporter().importFiles({importFile(bytes.str(), SupportedImportFile::poFile, "es")},
                                        importContext("en"));
  };
  const auto escaped = read("po/symfony/escaped-id.po");
  ASSERT_NE(findKey(escaped, "escaped \"foo\""), nullptr);
  EXPECT_EQ(textOf(*findKey(escaped, "escaped \"foo\""), "es", "one"), "escaped \"bar\"");
  const auto wrapped = read("po/polib/test_utf8.po");
  const auto* key = findKey(wrapped, "Hold down \"Control\", or \"Command\" on a Mac, to select more than one.");
  ASSERT_NE(key, nullptr);
  EXPECT_EQ(textOf(*key, "es", "one"),
            "Mantenga presionado \"Control\", o \"Command\" en un Mac, para seleccionar m\xC3\xA1s de uno.");
}

TEST(CorpusImport, Xliff) {
  expectImported(importFolder("xliff", SupportedImportFile::xliff, XliffFileImporter()),
                 {"Strings.de.xlf", "resources.xlf", "resources-2.0.xlf", "angular_xliff12.xliff", "xcode.xliff"});
}

TEST(CorpusImport, Resx) {
  expectImported(importFolder("resx", SupportedImportFile::resourcesFile, ResourcesFileImporter()),
                 {"Strings.resx", "Messages.resx", "Messages.cs.resx"});
}

TEST(CorpusImport, CsvAndJson) {
  expectImported(importFolder("csv", SupportedImportFile::csv, CsvAndJsonFileImporter(), ";"), {"valid.csv", "resources.csv"});
  expectImported(importFolder("json", SupportedImportFile::json, CsvAndJsonFileImporter()), {"de.json"});
}

}  // namespace corpus_import_tests
}  // namespace tavrine
