// The export of a project of documents through the factory's own exporter on
// the embedded backend: the documents are saved with their keys as the key
// editor saves them, then exported from the run screen into a zip archive and
// into a folder; a Git run of one is refused.

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <zip.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ExportWiring.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/di/GitWiring.h"
#include "Tavrine/export/generators/ExportTestSupport.h"
#include "Tavrine/export/templates/ExportTemplateViewModel.h"
#include "Tavrine/git/GitIntegrationRunner.h"
#include "Tavrine/git/GithubServices.h"
#include "Tavrine/modules/export/adapters/ExportCompleteAdapter.h"
#include "Tavrine/modules/export/screens/ExportCompleteViewController.h"
#include "Tavrine/modules/import/adapters/ImportSettingsStub.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/translations/keys/LocalizableContentViewModel.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/filestore/FileStore.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/AwaitSingle.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace asset_export_road {

namespace fs = std::filesystem;
namespace ui = platform::ui;
using Entries = std::map<std::string, std::string>;

// Runs the asset export end to end on a factory built over a temporary directory. The fixture
// saves two keys with dropped documents, and the tests then drive the run screen or a Git runner
// over the same project. One browse button serves several steps of the screen, so the tests wait
// until its "tag" property names the wanted step, put a lambda in place of the folder picker, and
// only then click. What was written is read back as a map from path to bytes, so a missing, extra
// or altered document fails the comparison.
KnownLanguage language(const std::string& localeId) {
  return LanguageProviderImpl::shared().allKnownLanguages().at(localeId);
}

// A value holding a dropped document, as the key editor leaves it for the save.
TranslationValueViewModel documentValue(const std::string& keyId, const std::string& localeId,
                                        const std::string& fileName, const std::string& bytes) {
  // The document exists only in memory: its bytes travel in the dropped file handle, and no file
  // of that name has to be on disk.
  TranslationValueViewModel value;
  value.localeId = localeId;
  value.language = language(localeId);
  // The plural form is derived from the language, so the language must be set first; reading it
  // while empty would be undefined.
  value.pluralForm = singularForm(*value.language);
  DroppedFileHandle dropped;
  dropped.dataContents = bytes;
  dropped.fullName = fileName;
  dropped.fileUti = SupportedFileUti::pdf;
  // The storage path is put together from the ids, for example
  // "projects/assetRoadProject/keys/manual/en". The project id is spelled out here and matches the
  // one SetUp gives the project, so change both together.
  value.localizableContent = LocalizableContentViewModel{"projects/assetRoadProject/keys/" + keyId + "/" + localeId,
                                                         std::nullopt, fileName, SupportedFileUti::pdf, dropped,
                                                         std::nullopt};
  return value;
}

// Up to 20 seconds: the documents go through the store and the export queues.
template <class Done>
bool eventually(Done done) {
  // 2000 rounds of 10 ms make the 20 seconds. QTest::qWait keeps the Qt event loop running, which
  // a plain sleep would not, so work queued for the main thread can go on meanwhile.
  for (int i = 0; i < 2000 && !done(); ++i) QTest::qWait(10);
  // The condition is asked once more after the loop, so a change during the last wait still
  // counts. It may be called many times and should therefore have no side effects.
  return done();
}

// Opens the archive read-only, so that checking it cannot change it. The entries come back keyed
// by their path, which makes their order inside the archive irrelevant to the tests.
Entries readZip(const fs::path& archive) {
  int error = 0;
  return test::readZipEntries(zip_open(archive.string().c_str(), ZIP_RDONLY, &error));
}

// GoogleTest makes a new fixture object for each test, so every test has its own directory,
// settings, factory and saved keys.
struct AssetExportRoad : ::testing::Test {
  static void SetUpTestSuite() {
    // Binds the main scheduler to Qt's event loop, the loop that eventually() keeps running;
    // results meant for the main thread arrive through it.
    platform::rx::bindMainSchedulerToQt();
    // By default Qt quits the application when its last visible window closes. The windows here go
    // away with their fixture, while later tests still need the event loop.
    QApplication::setQuitOnLastWindowClosed(false);
  }

  void SetUp() override {
    auto options = test::builderTestOptions(dir);
    project.id = "assetRoadProject";
    project.organizationId = "assetRoadOrg";
    project.name = "Game";
    // This key type is what makes it a project of documents, and the refusal of the Git run
    // depends on it.
    project.keyType = ProjectKeyType::localizableAssets;
    project.baseLanguage = language("en");
    project.additionalLanguages = {language("en"), language("de")};
    // The project and the user are put into the settings before the factory is made, so whatever
    // reads them while being built already finds them.
    settings->project.accept(project);
    UserViewModel user;
    user.id = "assetRoadUser";
    settings->user.accept(user);
    options.account.userSettingsProvider = settings;
    factory = DIFactory::make(options);

    // "manual" has both languages, "poster" only English.
    const std::pair<std::string, std::vector<TranslationValueViewModel>> keys[] = {
        {"manual", {documentValue("manual", "en", "manual.pdf", "%PDF-en"),
                    documentValue("manual", "de", "handbuch.pdf", "%PDF-de")}},
        {"poster", {documentValue("poster", "en", "poster.pdf", "%PDF-poster")}},
    };
    // The loop waits for each save to finish before it starts the next, so both keys are stored
    // when a test body begins.
    for (const auto& [id, values] : keys) {
      TranslationKeyViewModel key;
      key.id = id;
      key.key = AttributedText(id);
      key.projectId = project.id;
      // Values are filed under their own id, which keeps the English and the German document of
      // "manual" apart.
      for (const auto& value : values) key.translationValues[value.id()] = value;
      test::await(factory->translationKeyProvider2()->save(key));
    }
  }

  // Describes an export of both languages, with only the delivery and the path left to the caller.
  // The file format is json, yet the expected results hold the documents themselves and no json
  // file. The zip test leaves the path empty.
  ExportTemplateViewModel exportTemplate(ExportFileDelivery delivery, std::string path = "") const {
    auto t = ExportTemplateViewModel::initEmpty();
    t.id = "assetRoadTemplate";
    t.projectId = project.id;
    t.fileFormat = SupportedExportFile::json;
    t.languages = {language("en"), language("de")};
    t.fileDeliveryOptions = {delivery, std::move(path), std::nullopt};
    return t;
  }

  std::shared_ptr<ExportCompleteViewController> show(const ExportTemplateViewModel& t) {
    auto screen = factory->exports().makeExportCompleteViewController();
    // The template is set before the screen goes into a window, so the screen already has it when
    // it is first shown.
    screen->exportCompleteAdapter->setTemplate(t);
    // The controller and the window are kept in the fixture, because the screen has to stay open
    // after this method returns.
    nav = std::make_shared<ui::NavigationController>(screen);
    window = std::make_unique<ui::Window>(nav);
    window->resize(462, 420);
    window->makeKeyAndVisible();
    return screen;
  }

  fs::path dir = test::makeTempDir("asset-export-road");
  std::shared_ptr<test::ImportSettingsStub> settings = std::make_shared<test::ImportSettingsStub>();
  // Members are destroyed in reverse order, so the window and the navigation controller go before
  // the factory their screen came from. Keep the factory declared above them.
  std::shared_ptr<DIFactory> factory;
  ProjectViewModel project;
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

// In the archive a document is named by its key and locale, not by the name it was dropped with:
// "handbuch.pdf" of the key "manual" becomes "manual/de.pdf". "poster" has no German value and so
// has no German entry.
const Entries everyDocument{
    {"manual/en.pdf", "%PDF-en"}, {"manual/de.pdf", "%PDF-de"}, {"poster/en.pdf", "%PDF-poster"}};

TEST_F(AssetExportRoad, TheRunScreenPacksTheDocumentsIntoTheArchiveSavedInAPickedFolder) {
  auto screen = show(exportTemplate(ExportFileDelivery::zipArchive));
  auto& v = screen->views;
  ASSERT_TRUE(eventually([&] {
    return v.browseButtonMac->isVisible() &&
           v.browseButtonMac->property("tag").toInt() == ExportCompleteViewController::kResultTag;
  }))
      << "the documents' archive is ready to be saved";
  test::saveScreenshot(*window, "asset-export-road-zip.png");
  // The lambda answers in place of a folder dialog, which would otherwise wait for a person. It
  // must be set before the click that asks for the folder.
  screen->folderPicker = [this](QWidget*) { return std::optional(dir / "picked"); };
  QTest::mouseClick(v.browseButtonMac, Qt::LeftButton);
  const auto archive = dir / "picked" / "tavrine.zip";
  ASSERT_TRUE(eventually([&] { return fs::exists(archive); }));
  EXPECT_EQ(readZip(archive), everyDocument);
}

TEST_F(AssetExportRoad, TheRunScreenWritesEveryDocumentUnderTheFolderOfItsPath) {
  const auto out = dir / "docs";
  // The placeholders are filled in for each document. The German value of "manual" goes to
  // "de/handbuch.pdf" below the folder, so here, unlike in the archive, the dropped file name is
  // kept.
  auto screen = show(exportTemplate(ExportFileDelivery::fileSystem, (out / "{locale_id}/{file_name}").string()));
  auto& v = screen->views;
  ASSERT_TRUE(eventually([&] {
    return v.browseButtonMac->isVisible() &&
           v.browseButtonMac->property("tag").toInt() == ExportCompleteViewController::kPermissionTag;
  }));
  // The folder granted is the one the template's path begins with, so the permission covers every
  // file of the run.
  screen->folderPicker = [out](QWidget*) { return std::optional(out); };
  QTest::mouseClick(v.browseButtonMac, Qt::LeftButton);
  const auto last = out / "en" / "poster.pdf";
  ASSERT_TRUE(eventually([&] { return fs::exists(last) && fs::exists(out / "de" / "handbuch.pdf"); }));
  // The files existing is not enough to go on: the test also waits for the title to show and the
  // stop button to go, the sign that the run is over, before it reads their contents.
  ASSERT_TRUE(eventually([&] { return v.viewTitleLabel->isVisible() && !v.stopButtonMac->isVisible(); }));
  test::saveScreenshot(*window, "asset-export-road-folder.png");
  const std::map<fs::path, std::string> expected{{out / "en" / "manual.pdf", "%PDF-en"},
                                                 {out / "de" / "handbuch.pdf", "%PDF-de"},
                                                 {out / "en" / "poster.pdf", "%PDF-poster"}};
  std::map<fs::path, std::string> written;
  // Walks the whole tree and not just the expected paths, so a stray file shows up too.
  // Directories are skipped, and binary mode keeps the bytes as they were written.
  for (const auto& entry : fs::recursive_directory_iterator(out)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    written[entry.path()] = std::string(std::istreambuf_iterator<char>(in), {});
  }
  EXPECT_EQ(written, expected);
}

// Notes whether a pull request was asked for.
struct AskedPullRequest : GithubPRService {
  platform::rx::Single<GitubCreatePRResponse> createPullRequest(const std::string&, const GithubIntegrationViewModel&,
                                                                const ProjectViewModel&, const UserViewModel&,
                                                                const std::string&) override {
    // Notes the call and answers at once with a made-up pull request, so a run that got this far
    // could go on to its end and be caught by the checks of the test.
    asked = true;
    return platform::rx::Single<GitubCreatePRResponse>::just(GitubCreatePRResponse{1, "https://x/pr/1", "T", "B", 1, 1, ""});
  }
  // Atomic because the runner may ask from another thread than the one the test reads it on.
  std::atomic<bool> asked{false};
};

// A project of documents is exported to a zip or a folder, never to a
// repository: a Git run of one says so and asks for no pull request.
TEST_F(AssetExportRoad, AGitRunOfAProjectOfDocumentsIsRefusedInPlainWords) {
  auto made = factory->git().makeGitIntegrationRunner();
  // Takes over the dependencies of the factory's own runner and replaces only the pull request
  // service, so the rest of the run uses the real wiring.
  auto d = made->dependencies;
  auto pr = std::make_shared<AskedPullRequest>();
  d.githubPRService = pr;
  auto runner = std::make_shared<GitIntegrationRunner>(d);
  auto integration = GitIntegrationViewModel::initEmpty();
  integration.id = "assetRoadIntegration";
  integration.projectId = project.id;
  integration.orgId = project.organizationId;
  integration.exportRule = exportTemplate(ExportFileDelivery::gitRepository, "/docs/{locale_id}/{file_name}");
  integration.githubIntegration = GithubIntegrationViewModel{
      "Translations", {}, "tavrine", {42, "u", "app", "acme", false, "main"}, {}, std::nullopt,
      GitMergingStrategy::openPullRequests};
  try {
    // A failed run comes out of the await as an exception. Reaching the next line therefore means
    // that the run was not refused.
    test::await(runner->run(integration, project, UserViewModel{}));
    ADD_FAILURE() << "the run of a project of documents succeeded";
  } catch (const TavrineError& error) {
    EXPECT_NE(error.errorDescription().find("not delivered to a Git repository"), std::string::npos)
        << error.errorDescription();
  }
  // The message alone would not show when the run stopped; this shows that it stopped before a
  // pull request was asked for.
  EXPECT_FALSE(pr->asked);
}

}  // namespace asset_export_road
}  // namespace tavrine
