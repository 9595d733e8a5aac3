// Real files from public projects (read from the shared corpus, never
// committed): imported, exported again in their format, checked by the
// format's own tools, and read back to the same keys and texts.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "Tavrine/modules/export/exporter/MasterFileExporter.h"
#include "Tavrine/modules/export/generators/BaseFileGenerator.h"
#include "Tavrine/modules/export/generators/ExportTestSupport.h"
#include "Tavrine/modules/export/model/ExportError.h"
#include "Tavrine/modules/import/analysis/FileVersionAnalyzer.h"
#include "Tavrine/modules/import/analysis/LineEndingAnalyzer.h"
#include "Tavrine/modules/import/importers/AndroidXmlFileImporter.h"
#include "Tavrine/modules/import/importers/ImportTestSupport.h"
#include "Tavrine/modules/import/importers/PoFileImporter.h"
#include "Tavrine/modules/import/importers/ResourcesFileImporter.h"
#include "Tavrine/modules/import/importers/StringCatalogImporter.h"
#include "Tavrine/modules/import/importers/StringsDictFileImporter.h"
#include "Tavrine/modules/import/importers/StringsFileImporter.h"

namespace tavrine {
namespace {

using namespace tavrine::test;
namespace fs = std::filesystem;

// Writes the text into a temporary folder, runs the tool on it through the shell and accepts only
// exit status 0. Both output streams of the tool go to a log, and on rejection that log becomes a
// test failure of its own, ahead of the one the caller reports.
bool toolAccepts(const std::string& tool, const std::string& text, const std::string& extension) {
  const auto dir = makeTempDir();
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the tool opens it.
  std::ofstream(dir / ("out" + extension), std::ios::binary) << text;
  const std::string command = tool + " " + (dir / ("out" + extension)).string() + " >" + (dir / "log").string() + " 2>&1";
  const bool ok = std::system(command.c_str()) == 0;
  if (!ok) ADD_FAILURE() << readFile(dir / "log");
  return ok;
}

// Ties a corpus folder to the formats it is read and written in. The importer is held by reference
// and must outlive the row; in the test the importers are locals declared before the rows.
struct Row {
  std::string folder;
  SupportedImportFile importFormat;
  SupportedExportFile exportFormat;
  const FormatImporter& importer;
  std::string checker;  // the format's own tool, or empty
  std::string extension;
};

// Builds an import file whose specs are set up front. A string catalog carries its languages
// inside, so it gets no language, while every other format is read as German. The analyzers read
// file.fileContents because bytes has already been moved from. Placeholder and plural settings
// come from the caller, which passes the export options for both the first and the second import,
// so both readings follow the same conventions.
ImportFileViewModel fileOf(std::string bytes, SupportedImportFile format, SupportedPlaceholderPattern placeholders,
                           SupportedPluralHandling plurals) {
  auto file = importFile(std::move(bytes), format, format == SupportedImportFile::xcodeStringCatalog
                                                       ? std::nullopt
                                                       : std::optional<std::string>("de"));
  file.fileSpecs.fileVersion = FileVersionAnalyzerImpl().analyze(format, file.fileContents);
  file.fileSpecs.newLine = LineEndingAnalyzerImpl().analyze(format, file.fileContents);
  file.fileSpecs.unrealTextCollapseMode = UnrealTextCollapseMode::fileIsNotExportedFromUnreal;
  file.fileSpecs.placeHolderPattern = placeholders;
  file.fileSpecs.pluralHandling = plurals;
  return file;
}

TEST(CorpusRoundTrip, RealFilesComeBackFromTheirExport) {
  const auto corpus = corpusDir();
  if (!corpus) GTEST_SKIP() << "corpus not present";
  const StringsFileImporter strings;
  const StringsDictFileImporter stringsDict;
  const StringCatalogImporter catalog;
  const AndroidXmlFileImporter android;
  const PoFileImporter po;
  const ResourcesFileImporter resources;
  // Probes for the optional tools. When one is missing, its rows get an empty checker and skip the
  // tool check, but are still exported and read back.
  const bool haveXmllint = std::system("command -v xmllint >/dev/null 2>&1") == 0;
  const bool haveMsgfmt = std::system("command -v msgfmt >/dev/null 2>&1") == 0;
  // Apple strings and stringsdict differ on import but share one export format, since that export
  // writes plural keys to separate companion files. The python3 check is not probed for, so the
  // catalog row needs python3 wherever its samples exist.
  const std::vector<Row> rows{
      {"strings", SupportedImportFile::appleStrings, SupportedExportFile::appleStrings, strings, "", ".strings"},
      {"stringsdict", SupportedImportFile::appleStringsDict, SupportedExportFile::appleStrings, stringsDict,
       haveXmllint ? "xmllint --noout --nonet" : "", ".stringsdict"},
      {"xcstrings", SupportedImportFile::xcodeStringCatalog, SupportedExportFile::xcodeStringCatalog, catalog,
       "python3 -m json.tool", ".json"},
      {"android", SupportedImportFile::androidXmlStrings, SupportedExportFile::androidXml, android,
       haveXmllint ? "xmllint --noout --nonet" : "", ".xml"},
      {"po", SupportedImportFile::poFile, SupportedExportFile::unrealEnginePo, po,
       haveMsgfmt ? "msgfmt --check -o /dev/null" : "", ".po"},
      {"resx", SupportedImportFile::resourcesFile, SupportedExportFile::visualStudioResources, resources,
       haveXmllint ? "xmllint --noout --nonet" : "", ".resw"},
  };
  auto context = importContext("en");
  // The samples are read as German, so German has to be a project language beside the English
  // base.
  context.additionalLanguages = {language("de")};
  std::size_t compared = 0;
  for (const auto& row : rows) {
    if (!fs::exists(*corpus / row.folder)) continue;
    auto options = defaultExportOptions(row.exportFormat);
    options.newLine = NewLine::unixStyle;
    for (const auto& entry : fs::recursive_directory_iterator(*corpus / row.folder)) {
      if (!entry.is_regular_file()) continue;
      SCOPED_TRACE(entry.path().string());
      std::ifstream in(entry.path(), std::ios::binary);
      std::stringstream bytes;
      // An empty file makes this insertion set the fail bit on bytes, yet bytes.str() still
      // returns an empty string, so such a file simply goes on to the importer.
      bytes << in.rdbuf();
      const auto first = row.importer.importFiles(
          {fileOf(bytes.str(), row.importFormat, options.placeHolderPattern, options.pluralHandling)}, context);
      if (first.convertedKeys.empty()) continue;  // rejected or empty: the importer's tests cover it
      // A project holds one key per name; the import's duplicates are merged before they are saved.
      std::map<std::string, TranslationKeyViewModel> unique;
      // The last duplicate wins: if "title" occurs twice, the second key replaces the first. The
      // map also leaves the keys ordered by id.
      for (const auto& key : first.convertedKeys) unique.insert_or_assign(key.id, key);
      std::vector<TranslationKeyViewModel> keys;
      for (auto& [id, key] : unique) keys.push_back(std::move(key));

      ProjectViewModel project;
      project.id = "p";
      project.name = "Corpus";
      project.baseLanguage = language("en");
      project.additionalLanguages = {language("de")};
      MasterFileExporterImpl exporter;
      exporter.configure(project, keys, {language("de")}, row.exportFormat, options, {});
      std::vector<SerializedExportFile> files;
      try {
        files = exporter.generateExportFiles(nullptr);
      } catch (const ExportError& e) {
        // Only values PO cannot hold may stop an export.
        EXPECT_EQ(row.exportFormat, SupportedExportFile::unrealEnginePo) << e.what();
        // The EXPECT above records a failure for other formats, and the loop then goes on with the
        // next sample.
        continue;
      }
      EXPECT_EQ(files.size(), exporter.expectedFileCount());
      // Gathers the keys of all generated files, because singular and plural keys of one sample
      // can come back from different files.
      FileImportResult second;
      for (const auto& generated : files) {
        const auto text = generated.dataContent.value_or(generated.serializedContent.value_or(""));
        const bool companion = generated.associatedExportFile.has_value();
        // A plain .strings file is not XML, so in the Apple export only the companions go to the
        // tool. An empty checker turns the check off for companions as well.
        if (!row.checker.empty() && (companion || row.exportFormat != SupportedExportFile::appleStrings)) {
          EXPECT_TRUE(toolAccepts(companion ? "xmllint --noout --nonet" : row.checker, text,
                                  companion ? ".stringsdict" : row.extension))
              << text.substr(0, 2000);
        }
        // A companion is read back as a stringsdict whatever the row's own format is, so the
        // strings row also covers plural keys.
        const auto format = companion ? SupportedImportFile::appleStringsDict : row.importFormat;
        const auto& importer = companion ? static_cast<const FormatImporter&>(stringsDict) : row.importer;
        auto part = importer.importFiles({fileOf(text, format, options.placeHolderPattern, options.pluralHandling)}, context);
        for (auto& key : part.convertedKeys) second.convertedKeys.push_back(std::move(key));
      }
      // Texts compare as the file writes them: the export normalises
      // placeholders to its style ("%lu" is written "%d").
      const BaseFileGeneratorImpl base;
      const auto germanForms = pluralForms(language("de").baseLanguage);
      for (const auto& key : keys) {
        const auto* again = findKey(second, key.id);
        // ASSERT rather than EXPECT, because again is dereferenced next. It ends the whole test,
        // so later samples are not looked at after a missing key.
        ASSERT_NE(again, nullptr) << key.id;
        EXPECT_EQ(again->isPlural, key.isPlural) << key.id;
        for (const auto& [id, value] : key.translationValues) {
          // Only German values, and only in the categories German has.
          if (value.localeId != "de" ||
              std::find(germanForms.begin(), germanForms.end(), value.pluralForm) == germanForms.end()) {
            continue;
          }
          // Values are matched by their id, so the second import has to produce the same value ids
          // as the first, not just the same texts.
          const auto it = again->translationValues.find(id);
          ASSERT_NE(it, again->translationValues.end()) << key.id << " " << id;
          EXPECT_EQ(base.convertPlaceholders(it->second.phrase.string, options),
                    base.convertPlaceholders(value.phrase.string, options))
              << key.id << " " << id;
          ++compared;
        }
      }
    }
  }
  // Keeps the test from passing without work, for example when the corpus exists but none of the
  // row folders do, or when each import comes back empty.
  EXPECT_GT(compared, 0u);
}

}  // namespace
}  // namespace tavrine
