/*
 * Runs the exporter the way its callers do: it is configured with a project, keys, languages, a
 * format and a delivery, then asked for generated files, a zip archive in a folder, files on disk
 * or archive bytes in memory. The tests compare the returned counts and the progress with what
 * really lies in the archive or below a fresh temporary folder. The shared helpers give a small
 * project in English and German with three keys, so expected file counts follow from languages,
 * tables and file kinds. Configuring comes first; the tests also pin down what an unconfigured
 * exporter answers.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <thread>

#include "Tavrine/export/exporter/MasterFileExporter.h"
#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/export/model/ExportError.h"
#include "testsupport/TestSupport.h"

namespace tavrine::master_file_exporter_tests {
namespace master_file_exporter_tests {

using namespace tavrine::test;

// The name is a parameter because it reaches the output: with "Game" the JSON files are
// "Game/de.json" and "Game/en.json", and the XLIFF files are "Gamede.xliff" and "Gameen.xliff".
// Tests pass a blank name or "../.." to check the fallback and the path handling.
ProjectViewModel project(std::string name = "Game") {
  ProjectViewModel p;
  p.id = "p1";
  p.name = std::move(name);
  p.baseLanguage = exportLanguage("en");
  p.additionalLanguages = {exportLanguage("de")};
  return p;
}

// Tests change these keys by position, so keep the order: index 0 is "b", the one key with a
// German value, and index 2 is the plural "days". "A" and "days" have no German text, yet German
// files are still expected for them.
std::vector<TranslationKeyViewModel> sampleKeys() {
  auto b = exportKey("b", {{"en", PluralForm::one, "B"}, {"de", PluralForm::one, "Be"}});
  auto a = exportKey("A", {{"en", PluralForm::one, "A"}});
  auto days = exportKey("days", {{"en", PluralForm::one, "[%d] day"}, {"en", PluralForm::other, "[%d] days"}}, true);
  return {b, a, days};
}

// An exporter of the sample keys into both languages; `home` stands for the user's home folder.
MasterFileExporterImpl exporter(SupportedExportFile format, std::vector<TranslationKeyViewModel> keys = sampleKeys(),
                                ExportFileDeliveryViewModel delivery = {}, std::string home = "/nonexistent",
                                ProjectViewModel p = project()) {
  // The parser gets the folder that "~" in a path template resolves to, so file system tests pass
  // a temporary folder here and stay out of the real home.
  MasterFileExporterImpl e(nullptr, DynamicPathParserImpl(std::move(home)));
  e.configure(std::move(p), std::move(keys), {exportLanguage("en"), exportLanguage("de")}, format,
              defaultExportOptions(format), std::move(delivery));
  return e;
}

// A std::map iterates in key order, so the names come out sorted. Expected lists compared with
// this result must be written in sorted order too.
std::vector<std::string> names(const std::map<std::string, std::string>& entries) {
  std::vector<std::string> out;
  for (const auto& [name, bytes] : entries) out.push_back(name);
  return out;
}

// Every row exports into the same folder, so from the second row on the export also has to replace
// the tavrine.zip of the row before it.
TEST(MasterFileExporter, EveryFormatsZipLayoutCountsAndProgress) {
  const auto dir = makeTempDir();
  // The entry list also supplies the expected file count and progress. The sample keys hold plain
  // and plural texts, so Apple strings give 2 languages times 2 file kinds, which is 4 entries;
  // the last row expects an archive without entries.
  struct Row {
    SupportedExportFile format;
    std::vector<std::string> entries;  // sorted
  } rows[] = {
      {SupportedExportFile::appleStrings,
       {"de.lproj/Localizable.strings", "de.lproj/Localizable.stringsdict", "en.lproj/Localizable.strings",
        "en.lproj/Localizable.stringsdict"}},
      {SupportedExportFile::xcodeStringCatalog, {"i18n/Localizable.xcstrings"}},
      {SupportedExportFile::androidXml, {"res/values-b+de/strings.xml", "res/values-b+en/strings.xml"}},
      {SupportedExportFile::json, {"Game/de.json", "Game/en.json"}},
      {SupportedExportFile::csv, {"Game/i18n/de.csv", "Game/i18n/en.csv"}},
      {SupportedExportFile::unrealEnginePo, {"Game/de.po", "Game/en.po"}},
      {SupportedExportFile::visualStudioResources, {"Strings/de/strings.resw", "Strings/en/strings.resw"}},
      {SupportedExportFile::unityXliff, {"Gamede.xliff", "Gameen.xliff"}},
      {SupportedExportFile::variousLocalizableDocument, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(static_cast<int>(row.format));
    const auto e = exporter(row.format);
    EXPECT_EQ(e.expectedFileCount(), row.entries.size());
    auto progress = e.makeExportProgress();
    // Two units are planned per file: 4 Apple files make 8 units, and the format without files has
    // a total of 0, which must still count as complete below.
    EXPECT_EQ(progress->totalUnitCount, static_cast<std::int64_t>(2 * row.entries.size()));
    // The string catalog is the one format in this table whose export cannot be cancelled.
    EXPECT_EQ(progress->cancellable, row.format != SupportedExportFile::xcodeStringCatalog);
    const auto result = e.exportZipArchivedTextFiles(dir, progress.get());
    EXPECT_EQ(result.fileUrl, (dir / "tavrine.zip").string());
    EXPECT_EQ(result.result.numberOfFilesWithIssues, 0);
    EXPECT_EQ(result.result.numberOfFilesWithoutIssues, static_cast<int>(row.entries.size()));
    EXPECT_EQ(result.result.exportResults.size(), row.entries.size());
    EXPECT_EQ(progress->completedUnitCount, progress->totalUnitCount);
    EXPECT_EQ(names(readArchive(dir / "tavrine.zip")), row.entries);
    // No partial file may be left beside the finished archive after a successful export.
    EXPECT_FALSE(std::filesystem::exists(dir / "tavrine.zip.partial"));
  }
}

// One exporter is configured again and again here, so each configure call must fully replace the
// tables, options and keys of the one before.
TEST(MasterFileExporter, TablesAndTheCountOfEveryFileGenerated) {
  auto menu = exportKey("open", {{"en", PluralForm::one, "Open"}});
  // This custom attribute puts "open" into the table "Menu". "close" has no such attribute and
  // goes to the default table, so there are two tables.
  menu.mutableCustomAttributes()["table_name"] = "Menu";
  const auto plain = exportKey("close", {{"en", PluralForm::one, "Close"}});
  auto e = exporter(SupportedExportFile::appleStrings, {menu, plain});
  auto options = defaultExportOptions(SupportedExportFile::appleStrings);
  // A name made of blanks counts as not set, which is why "Localizable" is expected below and not
  // a table called "   ".
  options.defaultTableNameOption = TableNameOption("   ");
  const auto configure = [&](SupportedExportFile format, const ExportFileSpecsViewModel& o, ProjectViewModel p = project()) {
    e.configure(std::move(p), {menu, plain}, {exportLanguage("en"), exportLanguage("de")}, format, o, {});
  };
  configure(SupportedExportFile::appleStrings, options);
  EXPECT_EQ(e.tableNames(), (std::set<std::string>{"Menu", "Localizable"}));
  // 2 languages times 2 tables give 4 .strings files. Neither key is plural, so no .stringsdict is
  // added, and two units per file make the 8 below.
  EXPECT_EQ(e.expectedFileCount(), 4u);
  EXPECT_EQ(e.makeExportProgress()->totalUnitCount, 8);
  options.defaultTableNameOption = TableNameOption("Main");
  configure(SupportedExportFile::appleStrings, options);
  EXPECT_EQ(e.tableNames(), (std::set<std::string>{"Menu", "Main"}));
  EXPECT_EQ(e.expectedFileCount(), 4u);

  // Formats asked per language and table write a file for each pair.
  for (const auto format : {SupportedExportFile::json, SupportedExportFile::csv, SupportedExportFile::unrealEnginePo,
                            SupportedExportFile::androidXml, SupportedExportFile::visualStudioResources,
                            SupportedExportFile::unityXliff, SupportedExportFile::xcodeStringCatalog,
                            SupportedExportFile::appleStrings}) {
    configure(format, defaultExportOptions(format));
    SCOPED_TRACE(static_cast<int>(format));
    ExportProgress progress;
    // The count is predicted before anything is generated, and the progress total is built on it.
    // If the two drifted apart, progress would stop short of its total or run past it.
    EXPECT_EQ(e.generateExportFiles(&progress).size(), e.expectedFileCount());
    // Generating alone completes one unit per file, half of what makeExportProgress plans for a
    // whole export.
    EXPECT_EQ(progress.completedUnitCount, static_cast<std::int64_t>(e.expectedFileCount()));
  }

  auto po = defaultExportOptions(SupportedExportFile::unrealEnginePo);
  // For this format the default table takes the project's name, and a blank name gives
  // "localizable" instead.
  configure(SupportedExportFile::unrealEnginePo, po, project("Quest"));
  EXPECT_EQ(e.defaultTableName(), "Quest");
  configure(SupportedExportFile::unrealEnginePo, po, project(" "));
  EXPECT_EQ(e.defaultTableName(), "localizable");
  // A blank option falls back to the format's own option default.
  configure(SupportedExportFile::visualStudioResources, po);
  EXPECT_EQ(e.defaultTableName(), "strings");
  configure(SupportedExportFile::csv, po);
  EXPECT_EQ(e.defaultTableName(), "i18n");

  // Only plural keys: no .strings file at all.
  const auto days = exportKey("days", {{"en", PluralForm::other, "[%d] days"}}, true);
  // One language with one plural key leaves a single file, the .stringsdict. An empty .strings
  // file beside it would raise the count to 2.
  e.configure(project(), {days}, {exportLanguage("en")}, SupportedExportFile::appleStrings,
              defaultExportOptions(SupportedExportFile::appleStrings), {});
  const auto files = e.generateExportFiles(nullptr);
  // This has to be an ASSERT, since the next line indexes the list and must not run when it is
  // empty.
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].associatedExportFile, AssociatedExportFile::appleStringsDictFile);

  auto assets = project();
  assets.keyType = ProjectKeyType::localizableAssets;
  // For an assets project these 3 keys and 2 languages plan 6 units. Just the planned total is
  // checked; no file is generated.
  e.configure(assets, {menu, plain, days}, {exportLanguage("en"), exportLanguage("de")}, SupportedExportFile::json,
              defaultExportOptions(SupportedExportFile::json), {});
  EXPECT_EQ(e.makeExportProgress()->totalUnitCount, 6);
}

TEST(MasterFileExporter, KeysAreSortedByIdWithoutRegardToCase) {
  const auto e = exporter(SupportedExportFile::csv);
  const auto files = e.generateExportFiles(nullptr);
  ASSERT_FALSE(files.empty());
  const auto& text = *files[0].serializedContent;
  // These two checks must come before the comparisons: find returns npos, the largest value, for a
  // missing id, and as the right-hand side it would let EXPECT_LT pass.
  ASSERT_NE(text.find("\"b\""), std::string::npos) << text;
  ASSERT_NE(text.find("\"days\""), std::string::npos) << text;
  EXPECT_LT(text.find("\"A\""), text.find("\"b\""));
  EXPECT_LT(text.find("\"b\""), text.find("\"days\""));
}

TEST(MasterFileExporter, FileSystemExportStaysBelowTheTemplatesFolder) {
  const auto home = makeTempDir();
  // A blank template starts in the desktop's documents folder: this home's.
  std::filesystem::create_directories(home / "Documents");
  // getenv returns null for an unset variable, and a std::string must not be built from null,
  // hence the empty fallback.
  const std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  // The environment belongs to the whole process, so the old value is put back on the last line of
  // this test; otherwise later tests would see a temporary home.
  setenv("HOME", home.c_str(), 1);
  auto keys = sampleKeys();
  // Used unchanged as a path part, this table name would climb two folders up. It belongs to key
  // "b" alone, so the export now has two tables.
  keys[0].mutableCustomAttributes()["table_name"] = "../../escape";
  ExportFileDeliveryViewModel delivery{ExportFileDelivery::fileSystem, "  ", "~/Documents/{project_name}/base/{table_name}.xml"};
  // The project name tries the same climb. It is expected to end up as the one folder name "__..",
  // which is an ordinary name and not the parent folder.
  auto p = project("../..");
  auto result = exporter(SupportedExportFile::androidXml, keys, delivery, home.string(), p).exportEditableTextToFileSystem(nullptr);
  EXPECT_EQ(result.numberOfFilesWithIssues, 0);
  // 2 languages times 2 tables, the default one and the one with the climbing name.
  EXPECT_EQ(result.numberOfFilesWithoutIssues, 4);
  for (const auto& [file, outcome] : result.exportResults) {
    // rfind with position 0 tests for a prefix. The slash at its end matters: without it a sibling
    // such as "Documents2" would pass as well.
    EXPECT_EQ(file.fileUrl.rfind((home / "Documents").string() + "/", 0), 0u) << file.fileUrl;
    EXPECT_TRUE(std::filesystem::exists(file.fileUrl)) << file.fileUrl;
  }
  // The blank template falls back to the format's default; the base language has its own.
  EXPECT_TRUE(std::filesystem::exists(home / "Documents/__../src/res/values-b+de/strings.xml"));
  // English is the base language, so it follows the base path with "base" in it and the default
  // table "strings", while German above follows the format's default path.
  EXPECT_TRUE(std::filesystem::exists(home / "Documents/__../base/strings.xml"));
  // The whole home is walked as well, because the result lists just the files the exporter
  // reports; a stray file or folder beside Documents would show up here.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home)) {
    EXPECT_EQ(std::filesystem::relative(entry.path(), home).string().rfind("Documents", 0), 0u) << entry.path();
  }
  // A literal ".." of the template is refused for every file; nothing is written.
  delivery = {ExportFileDelivery::fileSystem, "~/Documents/out/../../{locale_id}.xml", std::nullopt};
  result = exporter(SupportedExportFile::androidXml, sampleKeys(), delivery, home.string()).exportEditableTextToFileSystem(nullptr);
  EXPECT_EQ(result.numberOfFilesWithoutIssues, 0);
  EXPECT_EQ(result.statistics[SingleContentExportResult::couldNotWriteToLocalDisk], 2);
  // The two ".." steps undo "out" and "Documents", so "~/Documents/out/../../en.xml" would land
  // directly in the home.
  EXPECT_FALSE(std::filesystem::exists(home / "en.xml"));
  setenv("HOME", savedHome.c_str(), 1);
}

TEST(MasterFileExporter, AFixedBasePathIsWrittenLikeAnyOther) {
  const auto home = makeTempDir();
  auto p = project();
  p.additionalLanguages = {exportLanguage("de"), exportLanguage("fr")};
  MasterFileExporterImpl e(nullptr, DynamicPathParserImpl(home.string()));
  // The base path has no placeholder at all. English goes to that fixed path, while German and
  // French fill the tag, giving "b+de" and "b+fr".
  const ExportFileDeliveryViewModel delivery{ExportFileDelivery::fileSystem, "~/out/{android_language_tag}/strings.xml",
                                             "~/out/values/strings.xml"};
  e.configure(p, sampleKeys(), {exportLanguage("en"), exportLanguage("de"), exportLanguage("fr")},
              SupportedExportFile::androidXml, defaultExportOptions(SupportedExportFile::androidXml), delivery);
  const auto result = e.exportEditableTextToFileSystem(nullptr);
  EXPECT_EQ(result.numberOfFilesWithIssues, 0);
  EXPECT_EQ(result.numberOfFilesWithoutIssues, 3);
  // Checking the English text shows that the fixed path received the base language and not one of
  // the other two.
  EXPECT_NE(readFile(home / "out/values/strings.xml").find("<string name=\"A\">A</string>"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(home / "out/b+de/strings.xml"));
  EXPECT_TRUE(std::filesystem::exists(home / "out/b+fr/strings.xml"));
  // A fixed path is still confined to its folder, and a folder in the file's place is left alone.
  for (const auto& [base, outcome] : std::vector<std::pair<std::string, SingleContentExportResult>>{
           {"~/out/../strings.xml", SingleContentExportResult::couldNotWriteToLocalDisk},
           {"~/out/taken", SingleContentExportResult::anotherFileWithSameNameCannotBeDeleted}}) {
    // The folder has to exist before the second round exports to "~/out/taken". Creating it again
    // in that round is no error.
    std::filesystem::create_directories(home / "out/taken");
    auto d = delivery;
    d.baseDynamicPath = base;
    // English alone is exported here, so there is exactly one file and its refusal must be the
    // sole outcome counted.
    e.configure(p, sampleKeys(), {exportLanguage("en")}, SupportedExportFile::androidXml,
                defaultExportOptions(SupportedExportFile::androidXml), d);
    const auto refused = e.exportEditableTextToFileSystem(nullptr);
    EXPECT_EQ(refused.numberOfFilesWithoutIssues, 0) << base;
    // at() throws when the outcome was never counted, so a wrong outcome fails the test here.
    EXPECT_EQ(refused.statistics.at(outcome), 1) << base;
  }
  EXPECT_FALSE(std::filesystem::exists(home / "strings.xml"));
}

TEST(MasterFileExporter, ACancelledExportWritesNothing) {
  const auto home = makeTempDir();
  const ExportFileDeliveryViewModel delivery{ExportFileDelivery::fileSystem, "~/out/{locale_id}.json", std::nullopt};
  auto e = exporter(SupportedExportFile::json, sampleKeys(), delivery, home.string());
  auto progress = e.makeExportProgress();
  ASSERT_TRUE(progress->cancellable);
  // Cancelling happens before either export starts, so both must notice it before they create a
  // folder or a file.
  progress->cancel();
  EXPECT_THROW(e.exportEditableTextToFileSystem(progress.get()), TavrineError);
  EXPECT_THROW(e.exportZipArchivedTextFiles(home / "zip", progress.get()), TavrineError);
  // Even empty folders count: neither "out" nor "zip" may have been created.
  EXPECT_TRUE(std::filesystem::is_empty(home));
}

TEST(MasterFileExporter, FileSystemResultsPerFile) {
  const auto home = makeTempDir();
  // The template names just the .strings path; where the .stringsdict goes is derived from it.
  ExportFileDeliveryViewModel delivery{ExportFileDelivery::fileSystem, "~/out/{language_tag}/{table_name}.strings", std::nullopt};
  auto keys = sampleKeys();
  auto e = exporter(SupportedExportFile::appleStrings, keys, delivery, home.string());
  writeFile(home / "out/en/Localizable.strings", "old");
  std::filesystem::create_directories(home / "out/de/Localizable.stringsdict");  // a folder in the way
  auto progress = e.makeExportProgress();
  auto result = e.exportEditableTextToFileSystem(progress.get());
  // The blocked file counts as done too, so progress reaches its total although one file failed.
  EXPECT_EQ(progress->completedUnitCount, progress->totalUnitCount);
  EXPECT_NE(readFile(home / "out/en/Localizable.strings"), "old");
  // The .stringsdict lands at the companion path of the .strings path.
  EXPECT_TRUE(std::filesystem::is_regular_file(home / "out/en/Localizable.stringsdict"));
  EXPECT_EQ(result.statistics[SingleContentExportResult::anotherFileWithSameNameCannotBeDeleted], 1);
  // 2 languages times 2 file kinds are 4 files, less the German .stringsdict whose place is taken
  // by a folder.
  EXPECT_EQ(result.numberOfFilesWithoutIssues, 3);
  EXPECT_EQ(filesWithIssues(result).size(), 1u);

  // Text that cannot be encoded is counted; the export goes on.
  keys[0].translationValues.begin()->second.phrase = AttributedText(std::string("\xFF"));
  // The byte FF can never occur in UTF-8, so the file holding this text cannot be encoded. On disk
  // this becomes a counted outcome; the zip export below throws for it.
  result = exporter(SupportedExportFile::appleStrings, keys, delivery, home.string()).exportEditableTextToFileSystem(nullptr);
  EXPECT_EQ(result.statistics[SingleContentExportResult::fileEncodingFailed], 1);

  MasterFileExporterImpl unconfigured;
  // Without configuration this call returns an empty result, unlike the zip export, which throws.
  EXPECT_EQ(unconfigured.exportEditableTextToFileSystem(nullptr), EditableTextExportResult{});
}

TEST(MasterFileExporter, ZipFailures) {
  const auto dir = makeTempDir();
  // A file that cannot be added fails the export with its error; the archive keeps the others.
  auto keys = sampleKeys();
  // A value's id joins language, "~" and plural form. at() throws if that id does not exist, so
  // the test cannot go on with unchanged keys.
  keys[0].translationValues.at("de|~|one").phrase = AttributedText(std::string("\xFF"));
  // The error's case is inspected and not just its type, hence the try block; ADD_FAILURE catches
  // a call that returns normally.
  try {
    exporter(SupportedExportFile::appleStrings, keys).exportZipArchivedTextFiles(dir, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const TavrineError& e) {
    EXPECT_EQ(e.errorCase(), TavrineError::Case::exportFileCannotBeConvertedToUtf8);
  }
  EXPECT_EQ(names(readArchive(dir / "tavrine.zip")),
            (std::vector<std::string>{"de.lproj/Localizable.stringsdict", "en.lproj/Localizable.strings",
                                      "en.lproj/Localizable.stringsdict"}));

  // A failing generator fails the export and leaves the earlier archive as it was.
  exporter(SupportedExportFile::appleStrings).exportZipArchivedTextFiles(dir, nullptr);
  // The earlier archive is read after a complete export has replaced the damaged one, so it is a
  // full baseline for the comparison.
  const auto before = readArchive(dir / "tavrine.zip");
  keys = sampleKeys();
  // "days" is plural, so the bad text now reaches the .stringsdict generator. That fails with
  // ExportError while generating, before the archive is touched.
  keys[2].translationValues.begin()->second.phrase = AttributedText(std::string("\xFF"));
  EXPECT_THROW(exporter(SupportedExportFile::appleStrings, keys).exportZipArchivedTextFiles(dir, nullptr), ExportError);
  EXPECT_EQ(readArchive(dir / "tavrine.zip"), before);
  // Bytes written as they are (JSON) are checked by their generator.
  keys = sampleKeys();
  keys[0].translationValues.at("de|~|one").phrase = AttributedText(std::string("\xFF"));
  EXPECT_THROW(exporter(SupportedExportFile::json, keys).exportZipArchivedTextFiles(dir, nullptr), ExportError);

  // A folder where the archive goes is not removed.
  const auto blocked = makeTempDir();
  // The folder has something inside it, so the last check shows that its content survived and not
  // merely its name.
  std::filesystem::create_directories(blocked / "tavrine.zip/keep");
  EXPECT_THROW(exporter(SupportedExportFile::json).exportZipArchivedTextFiles(blocked, nullptr), TavrineError);
  EXPECT_TRUE(std::filesystem::exists(blocked / "tavrine.zip/keep"));
  EXPECT_THROW(MasterFileExporterImpl().exportZipArchivedTextFiles(dir, nullptr), TavrineError);
}

TEST(MasterFileExporter, ZipTemplateThatLeavesItsFolder) {
  const auto dir = makeTempDir();
  const ExportFileDeliveryViewModel delivery{ExportFileDelivery::zipArchive, "../../{locale_id}.json", std::nullopt};
  try {
    exporter(SupportedExportFile::json, sampleKeys(), delivery).exportZipArchivedTextFiles(dir, nullptr);
    ADD_FAILURE() << "no error";
  } catch (const TavrineError& e) {
    EXPECT_EQ(e.errorCase(), TavrineError::Case::fileCannotBeAddedToArchive);
    // Several causes could share this error case, so the detail text is checked as well. It is
    // optional, hence the empty fallback.
    EXPECT_NE(e.second().value_or("").find("leaves its folder"), std::string::npos) << e.second().value_or("");
  }
}

// Links planted in the delivery folder never take a file outside it.
TEST(MasterFileExporter, FileSystemNeverWritesThroughPlantedLinks) {
  const auto home = makeTempDir();
  const auto outside = makeTempDir();
  writeFile(outside / "victim", "keep");
  std::filesystem::create_directories(home / "out/en");
  // The English file's partial name is already a link to the victim. Opening that name for writing
  // would follow the link and overwrite "keep".
  std::filesystem::create_symlink(outside / "victim", home / "out/en/i18n.json.partial");
  // Here the German folder itself is a link, so a plain write to "out/de/i18n.json" would create
  // i18n.json in the outside folder.
  std::filesystem::create_directory_symlink(outside, home / "out/de");
  const ExportFileDeliveryViewModel delivery{ExportFileDelivery::fileSystem, "~/out/{language_tag}/{table_name}.json",
                                             std::nullopt};
  auto result = exporter(SupportedExportFile::json, sampleKeys(), delivery, home.string()).exportEditableTextToFileSystem(nullptr);
  EXPECT_EQ(readFile(outside / "victim"), "keep");
  EXPECT_FALSE(std::filesystem::exists(outside / "i18n.json"));
  EXPECT_NE(readFile(home / "out/en/i18n.json").find("\"A\""), std::string::npos);
  // English succeeds in spite of the link at its partial name; German is refused because its
  // folder leads outside.
  EXPECT_EQ(result.numberOfFilesWithoutIssues, 1);
  EXPECT_EQ(result.statistics[SingleContentExportResult::couldNotWriteToLocalDisk], 1);
}

TEST(MasterFileExporter, DragOutArchiveInMemory) {
  const auto e = exporter(SupportedExportFile::json);
  EXPECT_EQ(MasterFileExporterImpl::writableTypeIdentifiersForItemProvider(), std::vector<std::string>{"public.zip-archive"});
  // An unknown type or an unconfigured exporter gives no data here and does not throw, so callers
  // must test the result before they use it.
  EXPECT_FALSE(e.loadData("public.folder", nullptr));
  EXPECT_FALSE(MasterFileExporterImpl().loadData("public.zip-archive", nullptr));
  auto progress = e.makeExportProgress();
  const auto bytes = e.loadData("public.zip-archive", progress.get());
  ASSERT_TRUE(bytes);
  EXPECT_EQ(names(readArchiveBytes(*bytes)), (std::vector<std::string>{"Game/de.json", "Game/en.json"}));
  EXPECT_EQ(progress->completedUnitCount, progress->totalUnitCount);
}

TEST(MasterFileExporter, TwoExportsAtOnceKeepTheirOwnSettings) {
  const auto first = makeTempDir(), second = makeTempDir();
  // Each round builds its own exporter and each thread has its own folder, so settings could mix
  // only through state shared behind the exporters.
  std::thread a([&] {
    for (int i = 0; i < 20; ++i) exporter(SupportedExportFile::json).exportZipArchivedTextFiles(first, nullptr);
  });
  std::thread b([&] {
    for (int i = 0; i < 20; ++i) exporter(SupportedExportFile::unrealEnginePo).exportZipArchivedTextFiles(second, nullptr);
  });
  // Both threads must be finished before the archives are read, and they hold the folders by
  // reference.
  a.join();
  b.join();
  EXPECT_EQ(names(readArchive(first / "tavrine.zip")), (std::vector<std::string>{"Game/de.json", "Game/en.json"}));
  EXPECT_EQ(names(readArchive(second / "tavrine.zip")), (std::vector<std::string>{"Game/de.po", "Game/en.po"}));
}

}  // namespace master_file_exporter_tests
}  // namespace tavrine::master_file_exporter_tests
