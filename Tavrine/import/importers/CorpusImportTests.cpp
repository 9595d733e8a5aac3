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
#include "Tavrine/import/importers/KeyImportingMerger.h"
#include "Tavrine/import/importers/PoFileImporter.h"
#include "Tavrine/import/importers/ResourcesFileImporter.h"
#include "Tavrine/import/importers/StringCatalogImporter.h"
#include "Tavrine/import/importers/StringsDictFileImporter.h"
#include "Tavrine/import/importers/StringsFileImporter.h"
#include "Tavrine/import/importers/XliffFileImporter.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace corpus_import_tests {

using namespace tavrine::test;
namespace fs = std::filesystem;

// What one file gave: keys counts the converted keys themselves, not the number the status
// reports.
struct Outcome {
  std::string name;
  ImportFileStatus status;
  std::size_t keys = 0;
};

// Imports each regular file below the folder on its own and checks the link between status and
// keys: a rejected file gives no keys, and the status of any other counts exactly the keys
// returned. Every file is read as German against an English context, whatever language its name
// says, so this tests that keys come out, not what they say. Without the corpus or the folder the
// result is empty.
std::vector<Outcome> importFolder(const std::string& folder, SupportedImportFile format, const FormatImporter& importer,
                                  const std::string& delimiter = {}) {
  std::vector<Outcome> outcomes;
  const auto corpus = corpusDir();
  if (!corpus || !fs::exists(*corpus / folder)) return outcomes;
  for (const auto& entry : fs::recursive_directory_iterator(*corpus / folder)) {
    if (!entry.is_regular_file()) continue;
    auto file = importFile(tavrine::test::readFile(entry.path()), format, "de");
    // The importer takes these specs as given, so they are worked out from the file's bytes before
    // it runs.
    file.fileSpecs.fileVersion = FileVersionAnalyzerImpl().analyze(format, file.fileContents);
    file.fileSpecs.newLine = LineEndingAnalyzerImpl().analyze(format, file.fileContents);
    if (!delimiter.empty()) file.fileSpecs.delimiterOption = DelimiterOption::hasDelimiter(delimiter);
    file.fileSpecs.unrealTextCollapseMode = UnrealTextCollapseMode::fileIsNotExportedFromUnreal;
    const auto result = importer.importFiles({file}, importContext("en"));
    EXPECT_EQ(result.importedFiles.size(), 1u) << entry.path();
    // at(0) throws on an empty list, so a failed size check above does not lead to reading past
    // the end.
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

// Names are matched without their folder, so one name can stand for several files and each of them
// must pass. Files met in the folder but not listed are not judged here.
void expectImported(const std::vector<Outcome>& outcomes, const std::set<std::string>& names) {
  // GTEST_SKIP returns from this function only; the test that called it goes on with its next
  // statement.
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
  // The skip inside expectImported has not ended this test, so the corpus is checked again before
  // it is dereferenced.
  if (!corpus) return;
  // Catalogs that leave out "extractionState" still give their texts.
  std::ifstream in(*corpus / "xcstrings/NetNewsWire/Localizable.xcstrings", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  // No locale is given, since a string catalog names its languages itself.
  const auto result = StringCatalogImporter().importFiles(
      {importFile(bytes.str(), SupportedImportFile::xcodeStringCatalog, std::nullopt)}, importContext("en"));
  // Values are counted, not keys: a key can come back without any text, and then the key count
  // would prove nothing.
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
  // Here the macro stands in the test's own body, so it ends the test. One file stands for the
  // whole po folder: its presence is taken to mean that the other one is there too.
  if (!corpus || !fs::exists(*corpus / "po/polib/test_utf8.po")) GTEST_SKIP() << "corpus not present";
  auto read = [&](const char* name) {
    std::ifstream in(*corpus / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return PoFileImporter().importFiles({importFile(bytes.str(), SupportedImportFile::poFile, "es")},
                                        importContext("en"));
  };
  const auto escaped = read("po/symfony/escaped-id.po");
  // The id comes from the decoded msgid: the backslashes before the quotes are gone.
  ASSERT_NE(findKey(escaped, "escaped \"foo\""), nullptr);
  EXPECT_EQ(textOf(*findKey(escaped, "escaped \"foo\""), "es", "one"), "escaped \"bar\"");
  const auto wrapped = read("po/polib/test_utf8.po");
  // The id is one unbroken line, so the wrapped pieces must be joined without line breaks or extra
  // spaces.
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

// A read whose keys go on as they are built gives the merge's keys as a whole read does.
using Keys = std::vector<TranslationKeyViewModel>;

// The ids and buckets cleared here and the dates, which depend on the clock, are left out of the
// comparison by resetting them on a copy. Everything else, the order of the keys included, must
// match.
Keys comparable(Keys keys) {
  for (auto& key : keys) {
    key.secondaryId.clear(), key.bucket = 0, key.creationDate = key.modifiedDate = {};
    for (auto& [id, value] : key.translationValues) value.creationDate = value.modifiedDate = {};
  }
  return keys;
}

// The merged keys and the file's status, read whole and merged, then read handing its keys on.
void expectStreamedAsWhole(const ImportFileViewModel& file, const FormatImporter& importer, const std::string& where) {
  const auto context = importContext("en");
  const auto whole = importer.importFiles({file}, context);
  // No existing keys are passed, so this merge only settles names repeated within the file.
  const auto merged = KeyImportingMergerImpl().mergeKeys(whole.convertedKeys, {}, KeyMergingStrategy::mergeWithExistingKeys);
  auto incoming = std::make_shared<IncomingKeys>();
  ArrivingMerge merge(incoming, nullptr, KeyMergingStrategy::mergeWithExistingKeys);
  // The merge is handed in as the third argument and takes keys while the file is still being
  // read; finish then gets the keys the result holds at the end. It has to run before takeAll,
  // whose keys are compared as the complete list.
  auto streamed = importer.importFiles({file}, context, &merge);
  merge.finish(streamed.convertedKeys);
  ASSERT_EQ(streamed.importedFiles.size(), 1u) << where;
  EXPECT_TRUE(streamed.importedFiles[0].status == whole.importedFiles.at(0).status) << where;
  // The count is held against the keys before merging, as a repeated name counts each time it is
  // imported.
  EXPECT_EQ(merge.imported(), whole.convertedKeys.size()) << where;
  const auto got = comparable(incoming->takeAll()), want = comparable(merged.mergedKeys);
  // The loop indexes both lists by one k, so unequal sizes must stop here.
  ASSERT_EQ(got.size(), want.size()) << where;
  for (std::size_t k = 0; k < got.size(); ++k) EXPECT_TRUE(got[k] == want[k]) << where << ": " << want[k].id;
}

TEST(StreamedRead, TheCorpusAndTestFilesGiveTheSameKeysAsAWholeRead) {
  // The fixtures come first and the corpus is added if present, so the test still has files
  // without it, as the last check demands.
  std::vector<fs::path> roots{fixturePath("Tavrine/import/testdata")};
  if (const auto corpus = corpusDir()) roots.push_back(*corpus);
  std::size_t files = 0;
  for (const auto& root : roots) {
    for (const auto& [folder, format] : {std::pair{"android", SupportedImportFile::androidXmlStrings},
                                         std::pair{"xliff", SupportedImportFile::xliff}}) {
      if (!fs::exists(root / folder)) continue;
      for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
        if (!entry.is_regular_file()) continue;
        auto file = importFile(tavrine::test::readFile(entry.path()), format, "de");
        file.fileSpecs.fileVersion = FileVersionAnalyzerImpl().analyze(format, file.fileContents);
        if (format == SupportedImportFile::xliff)
          expectStreamedAsWhole(file, XliffFileImporter(), entry.path().string());
        else
          expectStreamedAsWhole(file, AndroidXmlFileImporter(), entry.path().string());
        ++files;
      }
    }
  }
  EXPECT_GT(files, 0u);
}

// Large enough to be built on several threads, in many runs: names repeated
// far apart and across a run's end, plurals that give no key, a string beside
// plurals of its name.
TEST(StreamedRead, ALargeFileWithRepeatedNamesGivesTheSameKeysAsAWholeRead) {
  std::string xml = "<resources>\n";
  for (int i = 0; i < 12000; ++i) {
    // Three numbers take an earlier name: 512 repeats its direct neighbour key511, 7000 repeats
    // key6000, and 11990 reaches back to the very first key.
    std::string name = "key" + std::to_string(i);
    if (i == 11990) name = "key0";
    if (i == 512) name = "key511";
    if (i == 7000) name = "key6000";
    // Holds for 999, 1999 and so on to 11999: twelve plurals without a key. The continue leaves
    // those names without a string too, so they must be missing from both results.
    if (i % 1000 == 999) {
      xml += "<plurals name=\"" + name + "\"><item quantity=\"lots\">x</item></plurals>\n";  // no form it knows: no key
      continue;
    }
    // The plurals come directly before the string key3000, which has to live beside them under
    // another name.
    if (i == 3000) xml += "<plurals name=\"key3000\"><item quantity=\"one\">eins</item></plurals>\n";
    xml += "<string name=\"" + name + "\">text " + std::to_string(i) + "</string>\n";
  }
  xml += "</resources>\n";
  expectStreamedAsWhole(importFile(xml, SupportedImportFile::androidXmlStrings, "de"), AndroidXmlFileImporter(), "android");
}

}  // namespace corpus_import_tests
}  // namespace tavrine
