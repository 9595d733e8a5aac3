// The import road through the factory's builders on the embedded backend:
// corpus files dropped on the import screen, imported, and the keys read
// back from the project's key provider.

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ImportWiring.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/members/PermissionResolver.h"
#include "Tavrine/pickers/LanguageSelectionViewController.h"
#include "Tavrine/modules/import/adapters/ImportSettingsStub.h"
#include "Tavrine/modules/import/screens/ImportResultsViewController.h"
#include "Tavrine/modules/import/screens/ImportViewController.h"
#include "Tavrine/translations/keys/TranslationKeyProvider.h"
#include "Tavrine/ui_kit/DragAndDropCell.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "platform/cloud/RemoteConfigSource.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/InMemoryUserDefaults.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace import_road {

namespace rx = platform::rx;
namespace ui = platform::ui;
namespace fs = std::filesystem;

// Polls a condition while the Qt event loop keeps running, so that work posted to the GUI thread
// can make it true. A plain sleep would block the very deliveries it waits for.
template <class Done>
bool eventually(Done done) {
  // Up to 2000 turns of 10 ms give about 20 seconds before giving up; a condition that already
  // holds costs no wait.
  for (int i = 0; i < 2000 && !done(); ++i) QTest::qWait(10);
  // Asks once more, so a change during the last wait still counts. The condition is thus called
  // again after it has succeeded and must stand being repeated.
  return done();
}

using Settings = test::ImportSettingsStub;

// A member who may write the project.
struct WritingMember final : PermissionResolver {
  // Answers at once, so nothing that waits for the membership holds up the import.
  platform::rx::Observable<bool> membershipReady() const override { return platform::rx::Observable<bool>::just(true); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return true; }
};

// Runs the whole road in order: build the screen, show it, drop two files, press the primary
// button, wait for the results, then read the keys back. Each stage waits for a visible sign of
// the one before, since the work between them is asynchronous.
TEST(ImportRoad, DroppedCorpusFilesBecomeTheProjectsKeys) {
  platform::rx::bindMainSchedulerToQt();
  // Keeps the application from quitting by itself when a test window closes.
  QApplication::setQuitOnLastWindowClosed(false);
  const auto dir = test::makeTempDir("import-road");
  auto options = test::builderTestOptions(dir);
  options.identityOutbox = dir / "identity" / "outbox";
  auto settings = std::make_shared<Settings>();
  ProjectViewModel project;
  project.id = "importRoadProject01";
  project.organizationId = "importRoadOrg000001";
  project.baseLanguage = LanguageProviderImpl::shared().allKnownLanguages().at("en");
  // Project and user are in the settings before the factory is made, so whatever it builds finds a
  // selected project from the start. The same ids are used below to read the keys back.
  settings->project.accept(project);
  UserViewModel user;
  user.id = "importRoadUser00001";
  settings->user.accept(user);
  options.account.userSettingsProvider = settings;
  options.account.permissionResolver = std::make_shared<WritingMember>();
  auto factory = DIFactory::make(options);

  // Two screens share no adapter, importer or drop reader.
  auto screen = factory->imports().makeImportViewController();
  auto other = factory->imports().makeImportViewController();
  EXPECT_NE(screen->importAdapter, other->importAdapter);
  EXPECT_TRUE(screen->importAdapter->importFileList().empty());
  EXPECT_EQ(screen->importAdapter->formSelectedMergingStrategy(), KeyMergingStrategy::mergeWithExistingKeys);

  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.resize(900, 700);
  window.makeKeyAndVisible();
  host->present(std::make_shared<ui::NavigationController>(screen), false);
  // The drop area is measured and sent events further down, which needs the view loaded and on
  // screen.
  ASSERT_TRUE(eventually([&] { return screen->isViewLoaded() && screen->view()->isVisible(); }));

  const auto corpusRoot = test::corpusDir();
  // The skip leaves the test here, after the checks of the builders, so those still run on a
  // machine without the corpus.
  if (!corpusRoot) GTEST_SKIP() << "no corpus on this machine";
  const auto corpus = *corpusRoot;
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QString::fromStdString((corpus / "po/symfony/resources.po").string())),
                QUrl::fromLocalFile(QString::fromStdString((corpus / "xcstrings/NetNewsWire/Localizable.xcstrings").string()))});
  auto* area = screen->dropCell->dragAndDropArea.data();
  // A drop is preceded by a drag enter, as Qt delivers them in a real drag. sendEvent handles each
  // event before it returns, so the events and the mime data can live on the stack.
  QDragEnterEvent enter(area->rect().center(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &enter);
  QDropEvent drop(QPointF(area->rect().center()), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(area, &drop);
  // The button's state is the sign that the dropped files are ready; a click on a disabled button
  // would do nothing.
  ASSERT_TRUE(eventually([&] { return screen->macStyleBottomBar->primaryButton->isEnabled(); }));
  QTest::mouseClick(screen->macStyleBottomBar->primaryButton, Qt::LeftButton);

  ImportResultsViewController* results = nullptr;
  // Looks again on each turn, since the results come up inside a navigation controller some time
  // after the click. Until then one of the casts gives null and the wait goes on.
  ASSERT_TRUE(eventually([&] {
    auto* nav = dynamic_cast<ui::NavigationController*>(screen->presentedViewController());
    results = nav ? dynamic_cast<ImportResultsViewController*>(nav->topViewController()) : nullptr;
    return results != nullptr;
  }));
  const auto& files = results->importResultsAdapter->importFileList.files;
  // Both dropped files must be listed, whatever became of them; the loop then accepts full and
  // partial imports alike and adds up their keys.
  ASSERT_EQ(files.size(), 2u);
  int imported = 0;
  for (const auto& f : files) {
    EXPECT_TRUE(f.status.kind == ImportFileStatus::Kind::fullyImported ||
                f.status.kind == ImportFileStatus::Kind::partiallyImported)
        << f.fileName;
    imported += f.status.keys;
  }
  test::saveScreenshot(*results->view()->window(), "import-road-results.png");

  // The keys are in the project, read back through the key provider.
  std::vector<TranslationKeyViewModel> stored;
  // Declared after the vector, so it is destroyed first: the subscription ends before the vector
  // it writes to is gone.
  rx::DisposeBag bag;
  // Deliveries are moved to the main scheduler because the wait below reads the vector on that
  // thread.
  factory->translationKeyProvider()
      ->keysWithAttributes(project.id, project.organizationId)
      .observeOn(rx::MainScheduler::instance())
      .subscribe([&](const std::vector<TranslationKeyViewModel>& keys) { stored = keys; })
      .disposed(bag);
  // The stream may deliver more than once, so the wait goes on until enough keys are there.
  // Without the second condition an import of nothing would pass at once, as 0 >= 0.
  ASSERT_TRUE(eventually([&] { return static_cast<int>(stored.size()) >= imported && imported > 0; }));
  bool found = false;
  for (const auto& key : stored) found = found || key.id == "(No Text)";
  EXPECT_TRUE(found);
}

}  // namespace import_road
}  // namespace tavrine
