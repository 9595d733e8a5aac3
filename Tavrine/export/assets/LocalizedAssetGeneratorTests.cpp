/*
 * Runs the asset generator against an in-memory document source and checks the results per
 * language, the counts and the bytes written, for zip and folder deliveries. A test fills the
 * source under "key/locale" paths, builds keys whose documents point there and calls the fixture's
 * run. The runs of a test share one progress object, so a cancel stays in force until the test
 * resets it. The last test goes through the master exporter, which has to write the archive before
 * it can move it.
 */
#include <gtest/gtest.h>

#include "Tavrine/export/assets/LocalizedAssetGenerator.h"
#include "Tavrine/export/exporter/MasterFileExporter.h"
#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/translations/keys/LocalizableContentViewModel.h"
#include "testsupport/TestSupport.h"

namespace tavrine::localized_asset_generator_tests {
namespace localized_asset_generator_tests {

using namespace tavrine::test;
using R = SingleContentExportResult;

// Finds bytes by the document's relative path; a path that was not stored gives none, just as a
// failed download would.
struct FakeSource : LocalizableDocumentSource {
  std::map<std::string, std::string> stored;
  ExportProgress* cancelOnDownload = nullptr;
  std::optional<std::string> download(const LocalizableContentViewModel& document) override {
    // The cancel arrives in the middle of a fetch, which itself still ends normally, so it is the
    // generator that has to notice it.
    if (cancelOnDownload) cancelOnDownload->cancel();
    const auto it = stored.find(document.relativePath);
    return it == stored.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
};

// Makes one value per pair of locale and file name. The document's path is built from both ids, so
// "k1" with "pt_BR" is found in the source under "k1/pt_BR".
TranslationKeyViewModel assetKey(const std::string& id, const std::vector<std::pair<std::string, std::string>>& documents) {
  TranslationKeyViewModel key = exportKey(id, {});
  for (const auto& [locale, fileName] : documents) {
    TranslationValueViewModel value;
    value.localeId = locale;
    value.language = exportLanguage(locale);
    const auto forms = pluralForms(value.language->baseLanguage);
    // A language without the category "one", such as Chinese, keeps its document under "other";
    // the generator has to look in the same place.
    value.pluralForm = std::find(forms.begin(), forms.end(), PluralForm::one) != forms.end() ? PluralForm::one : PluralForm::other;
    value.localizableContent = LocalizableContentViewModel{id + "/" + locale, std::nullopt, fileName, SupportedFileUti::pdf,
                                                           std::nullopt, std::nullopt};
    // std::move is a mere cast, so id() still reads an intact value; the contents move in the
    // assignment afterwards.
    key.translationValues[value.id()] = std::move(value);
  }
  return key;
}

class AssetExport : public testing::Test {
 protected:
  std::filesystem::path temp = makeTempDir();
  std::filesystem::path home = makeTempDir();
  std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
  // Members are initialized in the order of their declaration, so the ones used here must stay
  // above. The archive goes to `temp`, and "~" in a template leads to `home`.
  LocalizedAssetGeneratorImpl generator{source, nullptr, temp, DynamicPathParserImpl(home.string())};
  ProjectViewModel project;
  ExportProgress progress;

  LocalizableContentExportResult run(const std::vector<TranslationKeyViewModel>& keys, const std::vector<std::string>& locales,
                                     ExportFileDeliveryViewModel delivery) {
    std::vector<KnownLanguage> languages;
    for (const auto& l : locales) languages.push_back(exportLanguage(l));
    return generator.exportLocalizedAssets(keys, languages, project, delivery, progress);
  }
};

TEST_F(AssetExport, ZipDeliveryResultsAndStatistics) {
  source->stored = {{"k1/pt_BR", "%PDF-1"}, {"k1/zh_Hans", "%PDF-2"}, {"k2/pt_BR", "%PDF-3"}};
  const auto k1 = assetKey("k1", {{"pt_BR", "guide.pdf"}, {"zh_Hans", "README"}});
  const auto k2 = assetKey("k2", {{"pt_BR", "notes."}, {"ja", "other.pdf"}});
  // A template of blanks counts as none, so the default names apply.
  const auto result = run({k1, k2}, {"pt_BR", "zh_Hans"}, {ExportFileDelivery::zipArchive, "  ", std::nullopt});
  EXPECT_EQ(result.fileDelivery, ExportFileDelivery::zipArchive);
  // Two keys by two languages make four results. k2 has no zh_Hans document; its "ja" document was
  // not asked for and is counted nowhere.
  EXPECT_EQ(result.statistics, (std::map<R, int>{{R::success, 3}, {R::noLocalizableContent, 1}}));
  // One language without success is enough to make k2 a key with issues.
  EXPECT_EQ(result.numberOfKeysWithIssues, 1);
  EXPECT_EQ(result.numberOfKeysWithoutIssues, 1);
  ASSERT_EQ(result.keysWithExportResults.size(), 2u);
  EXPECT_EQ(result.keysWithExportResults[1].exportResults, (std::map<std::string, R>{{"pt_BR", R::success}, {"zh_Hans", R::noLocalizableContent}}));
  // The pair without a document counts as a finished unit too.
  EXPECT_EQ(progress.completedUnitCount, 4);
  // A language whose categories lack "one" is looked up under "other"; the
  // default names put each key in a folder of its own.
  EXPECT_EQ(readArchive(generator.temporaryArchivePath()),
            (std::map<std::string, std::string>{{"k1/pt-BR.pdf", "%PDF-1"}, {"k1/zh-Hans", "%PDF-2"}, {"k2/pt-BR.", "%PDF-3"}}));

  // A template is expanded with the document's name; the earlier archive is replaced.
  run({k1}, {"pt_BR"}, {ExportFileDelivery::zipArchive, "docs/{locale_id}/{file_name}", std::nullopt});
  // Unlike the default names, {locale_id} keeps the underscore of "pt_BR".
  EXPECT_EQ(readArchive(generator.temporaryArchivePath()), (std::map<std::string, std::string>{{"docs/pt_BR/guide.pdf", "%PDF-1"}}));
}

TEST_F(AssetExport, EdgeCasesOfKeysLanguagesAndFetches) {
  const ExportFileDeliveryViewModel zip{ExportFileDelivery::zipArchive, "", std::nullopt};
  EXPECT_EQ(run({}, {"de"}, zip), (LocalizableContentExportResult{{}, {}, 0, 0, ExportFileDelivery::zipArchive}));
  const auto k1 = assetKey("k1", {{"de", "a.pdf"}});
  auto result = run({k1}, {}, zip);
  // Without languages the key is still listed, and having no failure it counts as one without
  // issues.
  EXPECT_TRUE(result.keysWithExportResults.at(0).exportResults.empty());
  EXPECT_EQ(result.numberOfKeysWithoutIssues, 1);
  result = run({k1}, {"de"}, zip);  // nothing stored
  EXPECT_EQ(result.keysWithExportResults.at(0).exportResults.at("de"), R::couldNotDownloadFromRemote);

  // Cancelled while fetching: the export fails; cancelled before it began: nothing to report.
  source->cancelOnDownload = &progress;
  // Two keys are passed so that work is left when the first fetch cancels.
  EXPECT_THROW(run({k1, k1}, {"de"}, zip), TavrineError);
  source->cancelOnDownload = nullptr;
  // The progress is still cancelled from the run before; the reset below keeps that from hiding
  // what the next delivery kind does.
  EXPECT_TRUE(run({k1}, {"de"}, zip).keysWithExportResults.empty());
  progress.cancelled = false;
  EXPECT_THROW(run({k1}, {"de"}, {ExportFileDelivery::gitRepository, "", std::nullopt}), std::exception);
}

TEST_F(AssetExport, FileSystemDeliveryStaysBelowTheTemplatesFolder) {
  source->stored = {{"k1/de", "new"}, {"k2/de", "x"}, {"k3/de", "y"}};
  auto k1 = assetKey("k1", {{"de", "a.pdf"}});
  auto k2 = assetKey("k2", {{"de", "b.pdf"}});
  auto k3 = assetKey("../../k3", {{"de", "c.pdf"}});
  auto content = *k3.translationValues.begin()->second.localizableContent;
  // assetKey derived the path from the odd id; pointing it at "k3/de" lets the source find the
  // bytes, so the test is about the target path alone.
  content.relativePath = "k3/de";
  k3.translationValues.begin()->second.localizableContent = content;
  writeFile(home / "Documents/out/k1/a.pdf", "old");
  // A folder stands where k2's file should go. That fails k2 alone; k1 replaces its old file and
  // k3 is still written.
  std::filesystem::create_directories(home / "Documents/out/k2/b.pdf");
  const auto result = run({k1, k2, k3}, {"de"}, {ExportFileDelivery::fileSystem, "~/Documents/out/{key}/{file_name}", std::nullopt});
  EXPECT_EQ(readFile(home / "Documents/out/k1/a.pdf"), "new");
  EXPECT_EQ(result.keysWithExportResults.at(1).exportResults.at("de"), R::anotherFileWithSameNameCannotBeDeleted);
  EXPECT_EQ(result.keysWithExportResults.at(2).exportResults.at("de"), R::success);
  // The id "../../k3" ends as a single folder name without separators, so it cannot climb out of
  // the template's folder.
  EXPECT_TRUE(std::filesystem::exists(home / "Documents/out/__.._k3/c.pdf"));
}

TEST_F(AssetExport, ZipExportOfAnAssetProjectMovesTheArchive) {
  source->stored = {{"k1/de", "%PDF"}};
  project.id = "p";
  project.keyType = ProjectKeyType::localizableAssets;
  auto shared = std::make_shared<LocalizedAssetGeneratorImpl>(source, nullptr, temp, DynamicPathParserImpl(home.string()));
  MasterFileExporterImpl exporter(shared);
  const ExportFileDeliveryViewModel zip{ExportFileDelivery::zipArchive, "", std::nullopt};
  exporter.configure(project, {assetKey("k1", {{"de", "a.pdf"}})}, {exportLanguage("de")},
                     SupportedExportFile::variousLocalizableDocument, defaultExportOptions(SupportedExportFile::json), zip);
  auto progress = exporter.makeExportProgress();
  EXPECT_EQ(progress->totalUnitCount, 1);
  // This call writes the archive into the temp folder; the next export moves it to the target, so
  // the order is fixed.
  EXPECT_EQ(exporter.exportLocalizableContent(*progress).statistics.at(R::success), 1);
  const auto folder = makeTempDir();
  const auto result = exporter.exportZipArchivedTextFiles(folder, nullptr);
  EXPECT_EQ(result.result.numberOfFilesWithoutIssues, 1);
  EXPECT_EQ(result.result.numberOfFilesWithIssues, 0);
  EXPECT_EQ(readArchive(folder / "tavrine.zip"), (std::map<std::string, std::string>{{"k1/de.pdf", "%PDF"}}));
  EXPECT_FALSE(std::filesystem::exists(shared->temporaryArchivePath()));
}

}  // namespace localized_asset_generator_tests
}  // namespace tavrine::localized_asset_generator_tests
