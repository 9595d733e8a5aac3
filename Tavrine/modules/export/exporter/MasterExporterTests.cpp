/*
 * Runs whole exports into temporary directories and judges them by what lands on disk and by the
 * result counters. Each test starts from the same small project and varies its format, path
 * template or key data. Archives are read back so that their layout can be compared by entry name.
 * The tests rely on key positions in that project: index 0 is "b" and index 2 is the plural key
 * "days".
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <fstream>
#include <sstream>

#include "Tavrine/modules/export/exporter/MasterExporter.h"
#include "Tavrine/modules/export/generators/ExportTestSupport.h"
#include "Tavrine/modules/export/model/ExportError.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace {

using namespace tavrine::test;

// An archive that cannot be opened gives an empty list, which matches no row of the layout test.
// The names are copied into strings before zip_close because libzip owns the memory behind them.
std::vector<std::string> entryNames(const std::filesystem::path& path) {
  std::vector<std::string> names;
  int error = 0;
  zip_t* zip = zip_open(path.c_str(), ZIP_RDONLY, &error);
  if (!zip) return names;
  for (zip_int64_t i = 0; i < zip_get_num_entries(zip, 0); ++i) names.push_back(zip_get_name(zip, static_cast<zip_uint64_t>(i), 0));
  zip_close(zip);
  return names;
}

ExportConfiguration configuration(SupportedExportFile format) {
  ExportConfiguration c;
  c.format = format;
  c.options = defaultExportOptions(format);
  c.targetLanguages = {exportLanguage("en"), exportLanguage("de")};
  c.baseLanguage = exportLanguage("en");
  c.projectName = "Game";
  // The keys are not in sorted order and only "b" has a German value, so the German files are
  // generated with translations absent.
  auto b = exportKey("b", {{"en", PluralForm::one, "B"}, {"de", PluralForm::one, "Be"}});
  auto a = exportKey("A", {{"en", PluralForm::one, "A"}});
  auto days = exportKey("days", {{"en", PluralForm::one, "[%d] day"}, {"en", PluralForm::other, "[%d] days"}}, true);
  c.keys = {b, a, days};
  return c;
}

TEST(MasterExporter, TablesCountsAndZipLayoutPerFormat) {
  const auto dir = makeTempDir();
  struct Row {
    SupportedExportFile format;
    std::vector<std::string> entries;
  } rows[] = {
      {SupportedExportFile::appleStrings,
       {"en.lproj/Localizable.strings", "de.lproj/Localizable.strings", "en.lproj/Localizable.stringsdict",
        "de.lproj/Localizable.stringsdict"}},
      {SupportedExportFile::androidXml, {"res/values-b+en/strings.xml", "res/values-b+de/strings.xml"}},
      {SupportedExportFile::json, {"Game/en.json", "Game/de.json"}},
      {SupportedExportFile::csv, {"Game/i18n/en.csv", "Game/i18n/de.csv"}},
      {SupportedExportFile::unrealEnginePo, {"Game/en.po", "Game/de.po"}},
      {SupportedExportFile::visualStudioResources, {"Strings/en/strings.resw", "Strings/de/strings.resw"}},
      {SupportedExportFile::unityXliff, {"Gameen.xliff", "Gamede.xliff"}},
  };
  // All rows write to the same path, so entries left over from the previous format would break the
  // comparison, which covers entry order too. Apple strings expects 4 files: two languages times a
  // .strings and a .stringsdict.
  for (const auto& row : rows) {
    const MasterExporter exporter(configuration(row.format));
    SCOPED_TRACE(static_cast<int>(row.format));
    EXPECT_EQ(exporter.expectedFileCount(), row.entries.size());
    ExportProgress progress;
    const auto result = exporter.exportZipArchive(dir, &progress);
    EXPECT_EQ(result.numberOfFilesWithIssues, 0);
    EXPECT_EQ(result.numberOfFilesWithoutIssues, static_cast<int>(row.entries.size()));
    EXPECT_EQ(entryNames(dir / "tavrine.zip"), row.entries);
  }
}

TEST(MasterExporter, PathsFromKeyDataStayInsideTheTarget) {
  auto c = configuration(SupportedExportFile::androidXml);
  // A table name of its own takes "b" out of the default table, so two tables times two languages
  // give the 4 files counted below.
  c.keys[0].customAttributes["table_name"] = "../../escape";
  c.dynamicPath = "/{project_name}/{table_name}/../{locale_id}.xml";
  c.projectName = "../..";
  const auto dir = makeTempDir();
  const auto folder = dir / "out";
  const MasterExporter exporter(c);
  const auto result = exporter.exportToFolder(folder, nullptr);
  // The literal ".." of the template is refused; token values never climb.
  EXPECT_EQ(result.numberOfFilesWithoutIssues, 0);
  EXPECT_EQ(result.numberOfFilesWithIssues, 4);

  // The exporter took its configuration by value, so a changed template needs a new exporter.
  c.dynamicPath = "/{project_name}/{table_name}/{locale_id}.xml";
  const auto written = MasterExporter(c).exportToFolder(folder, nullptr);
  EXPECT_EQ(written.numberOfFilesWithoutIssues, 4);
  // The walk starts at the parent of the target folder, so a file that climbed one level is met as
  // well. Its relative path would begin with ".."; the target folder itself gives ".".
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    const auto relative = std::filesystem::relative(entry.path(), folder).string();
    EXPECT_NE(relative.rfind("..", 0), 0u) << entry.path();
  }
  for (const auto& file : written.files) EXPECT_TRUE(std::filesystem::exists(folder / file.path)) << file.path;
}

TEST(MasterExporter, AFailingGeneratorFailsTheExportAndKeepsTheEarlierArchive) {
  const auto dir = makeTempDir();
  MasterExporter(configuration(SupportedExportFile::appleStrings)).exportZipArchive(dir, nullptr);
  const auto before = entryNames(dir / "tavrine.zip");
  auto c = configuration(SupportedExportFile::appleStrings);
  // The byte FF cannot occur in UTF-8, so generation has to throw, and it must do so before the
  // existing archive is replaced.
  c.keys[2].translationValues.begin()->second.phrase = AttributedText(std::string("\xFF"));
  EXPECT_THROW(MasterExporter(c).exportZipArchive(dir, nullptr), ExportError);
  EXPECT_EQ(entryNames(dir / "tavrine.zip"), before);
}

}  // namespace
}  // namespace tavrine
