/*
 * Drives the main window and its parts through Google Test and Qt Test: the plug-in search field,
 * the store banner, window geometry, the title, the onboarding flow and the questions asked before
 * closing. A typical test builds or opens a window, reaches the panel model through
 * mainViewController()->layout()->model(), acts on it with clicks, keys or pushed screens, then
 * compares the model with the widgets. Several hooks belong to the program rather than to a window
 * (root factory, store status source, retry and repair actions), so the tests set them before use
 * and reset them afterwards. Much of the window's reaction arrives through the event loop, hence
 * the many waits between an action and its check.
 */
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

#include "PanelLayout/Lattiva.h"
#include "Tavrine/shared/FeatureFlags.h"
#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/ui_kit/CallToActionViewController.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/NavigationController.h"
#include "platform/strings/Strings.h"
#include "Tavrine/app/PluginLoader.h"
#include "Tavrine/app/StoreStatusBanner.h"
#include <QLabel>
#include <QPushButton>
#include "platform/rx/PublishSubject.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"
#include "platform/fs/Folders.h"
#include <sys/stat.h>

namespace tavrine {
namespace {

using LayoutPanel = panels::Panel;
using platform::strings::localized;

// Matches on the object name, which has to equal identifier(item); the visible text plays no part.
// Returns null when the toolbar has no such action.
QAction* toolbarAction(MainWindow& w, MacToolbarItem item) {
  for (QAction* a : w.mainToolbar()->actions())
    if (a->objectName().toStdString() == identifier(item)) return a;
  return nullptr;
}

TEST(MainWindowScene, ShowsToolbarPanelsAndThePluginSearchField) {
  // Declared before the window, so it is destroyed after it: the window and the search field go
  // while the plug-in loader still exists.
  PluginLoader plugin;
  ASSERT_TRUE(plugin.load(TAVRINE_PLUGIN_FILE)) << plugin.lastError();
  // This setting is application-wide. With it on, Qt would itself ask the application to quit once
  // the last visible window closes.
  QApplication::setQuitOnLastWindowClosed(false);
  MainWindow window(plugin.api());
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  EXPECT_EQ(window.minimumSize(), QSize(788, 431));
  EXPECT_EQ(window.mainToolbar()->objectName(), "tavrine-main");
  EXPECT_EQ(window.windowTitle(), "Tavrine");

  auto* layout = window.mainViewController()->layout();
  ASSERT_TRUE(layout);
  // The inspector is absent at the start, and the click on its toolbar button further down depends
  // on that: the button toggles, so a panel already open would be hidden.
  EXPECT_EQ(layout->model().visiblePanels(), (std::vector<LayoutPanel>{LayoutPanel::navigation(), LayoutPanel::center()}));
  EXPECT_TRUE(layout->dividerWidget(LayoutPanel::navigation()));

  auto* search = window.findChild<QLineEdit*>("vondrelashire.search");
  ASSERT_TRUE(search);
  EXPECT_TRUE(search->isVisible());
  EXPECT_TRUE(search->isEnabled());
  QSignalSpy spy(&window, &MainWindow::searchQueryChanged);
  QTest::keyClicks(search, "ab");
  // One signal per keystroke, first for "a" and then for "ab". A delay that merged quick
  // keystrokes into a single query would break this count.
  ASSERT_EQ(spy.count(), 2);
  EXPECT_EQ(spy.last().first().toString(), "ab");

  test::saveScreenshot(window, "main-window.png");
  {
    // The menu's rows start at its top, not in its middle.
    QWidget* menu = layout->slotWidget(LayoutPanel::navigation());
    ASSERT_TRUE(menu);
    QLabel* rows = nullptr;
    // The menu draws its rows as the text of one label, recognised by its beginning. If several
    // labels matched, the last one would be taken.
    for (auto* label : menu->findChildren<QLabel*>())
      if (label->text().startsWith("Projects")) rows = label;
    ASSERT_TRUE(rows);
    const QImage drawn = rows->grab().toImage();
    // -1 means that no dark pixel has been found. It also keeps the outer loop running, so the
    // scan ends after the first row holding a pixel darker than mid-grey.
    int firstInk = -1;
    for (int y = 0; y < drawn.height() && firstInk < 0; ++y)
      for (int x = 0; x < drawn.width(); ++x)
        if (drawn.pixelColor(x, y).lightness() < 128) {
          firstInk = y;
          break;
        }
    ASSERT_GE(firstInk, 0) << "the menu shows no rows";
    // The label can be taller than its text, so the position of the label proves nothing. The
    // first drawn row is converted to the menu's coordinates instead: in a menu 400 high it has to
    // lie above 100.
    EXPECT_LT(rows->mapTo(menu, QPoint(0, firstInk)).y(), menu->height() / 4) << "the rows start below the top quarter";
  }

  // The toolbar buttons hide and show the side panels.
  auto* sidebar = toolbarAction(window, MacToolbarItem::navigationPane);
  ASSERT_TRUE(sidebar && sidebar->isEnabled());
  QTest::mouseClick(window.mainToolbar()->widgetForAction(sidebar), Qt::LeftButton);
  // The model changes within the click, so it can be read without a wait. The widgets follow
  // during the transition.
  EXPECT_FALSE(layout->model().isPanelVisible(LayoutPanel::navigation()));
  auto* inspector = toolbarAction(window, MacToolbarItem::inspectorPane);
  QTest::mouseClick(window.mainToolbar()->widgetForAction(inspector), Qt::LeftButton);
  EXPECT_TRUE(layout->model().isPanelVisible(LayoutPanel::inspector()));
  EXPECT_TRUE(layout->slotWidget(LayoutPanel::inspector())->isVisible());
  // The panels move over the transition; the inspector's divider comes at its end.
  ASSERT_TRUE(QTest::qWaitFor([&] { return layout->dividerWidget(LayoutPanel::inspector()) != nullptr; }, 3000));
  // Read after the wait on purpose: the hidden panel's widget may stay visible until the
  // transition is over.
  EXPECT_FALSE(layout->slotWidget(LayoutPanel::navigation())->isVisible());
  test::saveScreenshot(window, "main-window-inspector.png");
}

// Runs the mapping from a store status to the banner's words without a window. A status of kind ok
// gives no banner at all; the other kinds are checked by fragments of the text, so the wording
// around them may change freely.
TEST(StoreStatusBanner, SaysWhatWentWrongAndWhatToDo) {
  using K = StoreStatus::Kind;
  EXPECT_FALSE(storeBannerFor({K::ok, "", 0}));
  // The number in the status is the count of unsaved changes: 3 gives "3 changes were not saved",
  // 1 gives the singular "1 change was not saved". With 0 the rows look for the cause alone.
  const struct {
    StoreStatus status;
    const char* headline;
    const char* advice;
    bool retry;
  } cases[] = {
      {{K::diskFull, "the disk is full: cannot write the document store at /d/cache", 0},
       "The disk is full", "Free some space", true},
      {{K::diskFull, "x", 3}, "3 changes were not saved", "then choose Retry", true},
      {{K::writesLost, "the local cache at /d/cache lost pending writes", 1},
       "were lost. 1 change was not saved", "Check your most recent", false},
      {{K::cannotSave, "cannot write the document store at /d/cache: IO error", 0},
       "cannot be saved", "data folder", true},
      {{K::damaged, "cannot read the document store at /d/backend: Corruption: block checksum mismatch", 0},
       "a file of it is damaged", "Choose Repair", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.headline);
    auto banner = storeBannerFor(c.status);
    ASSERT_TRUE(banner);
    EXPECT_NE(banner->headline.find(c.headline), std::string::npos) << banner->headline;
    EXPECT_NE(banner->advice.find(c.advice), std::string::npos) << banner->advice;
    // The store's own message is passed on unaltered, so the path and the cause in it stay
    // readable to the user.
    EXPECT_EQ(banner->detail, c.status.detail);
    EXPECT_EQ(banner->offersRetry, c.retry);
    // Repair belongs to damage alone. In the table no status offers both, which lets the window
    // serve both actions with a single button.
    EXPECT_EQ(banner->offersRepair, c.status.kind == K::damaged);
  }
}

// The window shows the banner while the store has a problem, and hides it
// once saving works again; Retry runs the program's retry.
TEST(MainWindowScene, TheSavingBannerShowsWhileTheStoreFails) {
  QApplication::setQuitOnLastWindowClosed(false);
  // Captured by reference in the source below, so assigning to it later is all it takes to change
  // what the window reads next.
  StoreStatus status{StoreStatus::Kind::diskFull,
                     "the disk is full: cannot write the document store at /home/user/.local/share/Tavrine/docdb/cache",
                     2};
  setStoreStatusSource([&] { return status; });
  int retries = 0;
  setStoreRetryAction([&] { ++retries; });
  {
    // The inner scope destroys the window before the hooks are reset at the end of the test, so
    // the window never outlives the status source it reads.
    MainWindow window;
    window.makeKeyAndVisible();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(window.storeBanner()->isVisible());
    auto* text = window.findChild<QLabel*>("storeStatusText");
    ASSERT_TRUE(text);
    for (const char* part : {"The disk is full", "2 changes were not saved", "Free some space",
                             "/home/user/.local/share/Tavrine/docdb/cache"})
      EXPECT_NE(text->text().indexOf(QString::fromUtf8(part)), -1) << part << " in " << text->text().toStdString();
    // Nothing of the text is cut off, and it stays below the window's content, which
    // keeps its place under the toolbar.
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    // The banner sits under the central widget, at the bottom of the window, and must not overlap
    // it.
    EXPECT_GE(window.storeBanner()->geometry().top(), window.centralWidget()->geometry().bottom());
    // QRect::bottom() is top + height - 1, the last row inside the rectangle. The one added here
    // allows the content to begin on the row right after the toolbar.
    EXPECT_LE(window.centralWidget()->geometry().top(), window.mainToolbar()->geometry().bottom() + 1);
    test::saveScreenshot(window, "main-window-saving-banner.png");
    auto* retry = window.findChild<QPushButton*>("storeStatusRetry");
    ASSERT_TRUE(retry && retry->isVisible());
    QTest::mouseClick(retry, Qt::LeftButton);
    EXPECT_EQ(retries, 1);
    // Persistent: it stays through the next reads while the problem lasts.
    window.refreshStoreBanner();
    EXPECT_TRUE(window.storeBanner()->isVisible());
    status = {StoreStatus::Kind::writesLost, "the local cache at /d lost pending writes", 0};
    window.refreshStoreBanner();
    EXPECT_TRUE(window.storeBanner()->isVisible());
    // Lost writes cannot be tried again, so the button goes while the banner itself stays.
    EXPECT_FALSE(retry->isVisible());
    // A read found a damaged block: the same button repairs, by keyboard too.
    int repairs = 0;
    // Set while the window is already open, so the action has to be looked up when the button is
    // used and not when the window is built.
    setStoreRepairAction([&] { ++repairs; });
    status = {StoreStatus::Kind::damaged,
              "cannot read the document store at /home/user/.local/share/Tavrine/docdb/backend: Corruption: "
              "/home/user/.local/share/Tavrine/docdb/backend/000005.ldb: block checksum mismatch",
              0};
    window.refreshStoreBanner();
    ASSERT_TRUE(retry->isVisible());
    EXPECT_EQ(retry->text(), "Repair");
    EXPECT_NE(text->text().indexOf("a file of it is damaged"), -1) << text->text().toStdString();
    EXPECT_NE(text->text().indexOf("000005.ldb"), -1) << text->text().toStdString();
    EXPECT_GE(text->height(), text->heightForWidth(text->width()));
    test::saveScreenshot(window, "main-window-damaged-store-banner.png");
    // A focused push button is activated by Space, so this covers the path without a mouse. The
    // focus has to be set first.
    retry->setFocus(Qt::TabFocusReason);
    QTest::keyClick(retry, Qt::Key_Space);
    EXPECT_EQ(repairs, 1);
    // Still 1 from the earlier click: under a damaged store the button runs the repair in place of
    // the retry, not both.
    EXPECT_EQ(retries, 1);
    status = {};
    // The window reads the state by itself.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !window.storeBanner()->isVisible(); }, 3000));
  }
  // The lambdas refer to locals of this test and have to be dropped before those go out of scope.
  setStoreStatusSource(nullptr);
  setStoreRetryAction(nullptr);
  setStoreRepairAction(nullptr);
}

// Opens two windows and closes them from inside a running event loop. Closing the first of them
// must leave the loop running; closing the last must end it with code 0. Because Qt's own quit on
// the last window is switched off, that end has to come from the main window's code. The size file
// is examined afterwards.
TEST(MainWindowScene, SecondWindowOpensAndOnlyTheLastOneEndsTheProgram) {
  QApplication::setQuitOnLastWindowClosed(false);
  // A link put where the window's size is kept is replaced, not written through.
  const auto kept = platform::fs::configDir() / "main-window.ini";
  const auto target = tavrine::test::makeTempDir("window-link-target") / "other.ini";
  tavrine::test::writeFile(target, "untouched");
  platform::fs::ensureDir(platform::fs::configDir());
  // create_symlink throws when the name is taken, so an earlier file has to go first. If the name
  // is itself a link, remove() deletes the link and not what it points to.
  std::filesystem::remove(kept);
  std::filesystem::create_symlink(target, kept);
  auto* first = MainWindow::open(nullptr);
  auto* second = MainWindow::open(nullptr);
  ASSERT_EQ(MainWindow::openMainWindows().size(), 2u);
  EXPECT_EQ(second->mainToolbar()->objectName(), "tavrine-main");
  // Without the plug-in there is no search field.
  EXPECT_FALSE(second->findChild<QLineEdit*>("vondrelashire.search"));

  bool ended = false;
  // Timers of 0 ms fire once exec() below is running. The nested one fires on a later turn of the
  // loop, after the second window's close has been handled, so the count of 1 is taken with the
  // loop still alive.
  QTimer::singleShot(0, [&] {
    second->close();
    QTimer::singleShot(0, [&] {
      ended = MainWindow::openMainWindows().size() == 1;
      first->close();  // the last one: the loop ends
    });
  });
  // Turns a hang into a failure: if the last close does not end the loop, it ends after five
  // seconds with code 1 and the check on exec() fails.
  QTimer::singleShot(5000, [] { QCoreApplication::exit(1); });
  // Under this mask a file created in the ordinary way gets 0644, readable by others. The 0600
  // expected below therefore has to be asked for by the code that writes the file. The previous
  // mask is put back afterwards.
  const mode_t mask = ::umask(022);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  ::umask(mask);
  EXPECT_TRUE(ended);
  // The closed windows are deleted through deferred-delete events, which may still be queued when
  // the loop ends. They are delivered here by hand, so that the list of open windows can be empty.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(MainWindow::openMainWindows().empty());
  // The last one kept its size, in a file of the user's alone whatever the umask.
  struct stat st {};
  // lstat describes the name itself, where stat would follow a link and report on its target. A
  // link left in place would thus fail the regular-file check.
  ASSERT_EQ(::lstat(kept.c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(tavrine::test::readFile(target), "untouched");
}

// A first start opens at the size the screens are drawn for, or the screen's
// room less a margin where that is smaller, centred; a size kept on a larger
// screen comes back inside this one.
TEST(MainWindowScene, OpensCentredAtItsSizeAndKeepsAKeptOneOnTheScreen) {
  // The least size equals the window's minimumSize(), checked in the first test. It wins over the
  // screen's room in the last row below.
  const QSize wanted(788, 605), least(788, 431);
  struct Case {
    const char* what;
    QRect available;
    QRect first;
  } cases[] = {
      {"a large screen", QRect(0, 0, 1280, 800), QRect(246, 97, 788, 605)},
      {"a panel at the top", QRect(0, 30, 1920, 1050), QRect(566, 252, 788, 605)},
      {"a short screen", QRect(0, 0, 1366, 600), QRect(289, 32, 788, 536)},
      {"narrower than the least size", QRect(0, 0, 700, 500), QRect(0, 32, 788, 436)},
  };
  // Centred by halving the spare room: (1280 - 788) / 2 = 246 and (800 - 605) / 2 = 97. On the
  // short screen the height becomes 600 - 64 = 536, with 32 left above. On the narrow one 700 - 64
  // = 636 is under the least width, so 788 stays, and x is held at 0 instead of -44.
  for (const auto& c : cases)
    EXPECT_EQ(MainWindow::firstGeometry(c.available, wanted, least), c.first) << c.what;
  const QRect screen(0, 0, 1280, 800);
  EXPECT_EQ(MainWindow::keptGeometryInside(screen, QRect(100, 50, 900, 650), least), QRect(100, 50, 900, 650))
      << "one that fits stays as it was";
  // Too large both ways, so it shrinks to 1280 - 64 = 1216 by 800 - 64 = 736. It is then moved
  // back until its right and bottom edges meet the screen's, which puts its corner at 64, 64.
  EXPECT_EQ(MainWindow::keptGeometryInside(screen, QRect(600, 300, 1800, 1100), least), QRect(64, 64, 1216, 736))
      << "one kept on a larger screen";
  // The size fits and is kept; only the position changes, to 1280 - 900 = 380 and 800 - 600 = 200,
  // the nearest place wholly on the screen.
  EXPECT_EQ(MainWindow::keptGeometryInside(screen, QRect(2400, 900, 900, 600), least), QRect(380, 200, 900, 600))
      << "one kept on a screen no longer attached";

  // The program's window on this screen: no size kept, then one kept larger than the screen.
  QApplication::setQuitOnLastWindowClosed(false);
  const auto kept = platform::fs::configDir() / "main-window.ini";
  platform::fs::ensureDir(platform::fs::configDir());
  // With no kept size the window has to fall back on firstGeometry(), which is what the next block
  // compares it with.
  std::filesystem::remove(kept);
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  {
    // open() hands back a plain pointer. Owning it here ends the window with the block, before
    // another size is stored.
    std::unique_ptr<MainWindow> first(MainWindow::open(nullptr));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(first.get()));
    EXPECT_EQ(first->geometry(), MainWindow::firstGeometry(available, wanted, least));
    EXPECT_GT(first->height(), first->minimumHeight()) << "not the least size";
    EXPECT_EQ(first->geometry().center().x(), available.center().x());
    test::saveScreenshot(*first, "main-window-first-start.png");
  }
  {
    // Never shown: it exists to produce a geometry record, in Qt's own saved form, that is 600
    // wider and 400 higher than the screen's room.
    MainWindow large;
    large.setGeometry(available.x() + 200, available.y() + 100, available.width() + 600, available.height() + 400);
    // QSettings writes its pending values when it is destroyed, at the latest. The end of this
    // block therefore puts the geometry into the file before the next window opens and reads it.
    QSettings saved(QString::fromStdString(kept.string()), QSettings::IniFormat);
    saved.setValue(QStringLiteral("geometry"), large.saveGeometry());
  }
  std::unique_ptr<MainWindow> again(MainWindow::open(nullptr));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(again.get()));
  // Checks containment and not exact numbers, since the result depends on the screen the tests run
  // on.
  EXPECT_TRUE(available.contains(again->geometry())) << "inside the screen";
  std::filesystem::remove(kept);
}

// The action is found by its object name, which differs from the text it shows. Triggering it does
// nothing while a main window is visible, and opens one when the existing window is hidden.
TEST(MainWindowScene, OpenTavrineOnlyWhenNoMainWindowIsOpen) {
  MainWindow window;
  window.show();
  auto* open = window.findChild<QAction*>("Open Tavrine");
  ASSERT_TRUE(open);
  EXPECT_EQ(open->text(), "Start Tavrine");
  open->trigger();
  EXPECT_EQ(MainWindow::openMainWindows().size(), 1u);
  window.hide();
  open->trigger();
  auto windows = MainWindow::openMainWindows();
  // The hidden window still counts as open, so the list holds both.
  ASSERT_EQ(windows.size(), 2u);
  // The window just opened is expected at the back of the list. It was made on the heap; the other
  // is a local variable, which must not be deleted.
  delete windows.back();
}

// The window is titled by the screen in its centre as it comes, goes and is
// renamed; a screen without a title, and Home, leave the program's name.
TEST(MainWindowScene, TheTitleFollowsTheCentre) {
  platform::rx::bindMainSchedulerToQt();
  QApplication::setQuitOnLastWindowClosed(false);
  auto window = std::make_unique<MainWindow>();
  window->makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  auto& model = window->mainViewController()->layout()->model();
  // Read afresh on each call, because the title follows the screens by way of the event loop. The
  // checks below poll it instead of reading it once.
  auto title = [&] { return window->windowTitle().toStdString(); };
  ASSERT_TRUE(test::waitUntil([&] { return title() == "Tavrine"; })) << title();

  auto members = std::make_shared<platform::ui::ViewController>();
  members->setTitle("Members");
  model.push(members, LayoutPanel::center());
  EXPECT_TRUE(test::waitUntil([&] { return title() == "Members"; })) << title();
  members->setTitle("Project members");
  EXPECT_TRUE(test::waitUntil([&] { return title() == "Project members"; })) << title();
  auto untitled = std::make_shared<platform::ui::ViewController>();
  model.push(untitled, LayoutPanel::center());
  EXPECT_TRUE(test::waitUntil([&] { return title() == "Tavrine"; })) << title();
  model.pop(LayoutPanel::center());
  EXPECT_TRUE(test::waitUntil([&] { return title() == "Project members"; })) << "back, the title is the list's again";
  // A screen in a side panel does not take the window's title, unless the centre only prompts.
  auto side = std::make_shared<platform::ui::ViewController>();
  side->setTitle("Edit milestone");
  model.show(side, LayoutPanel::navigation());
  // A title that should stay the same gives nothing to poll for. The pause gives a wrong change
  // time to show before the check.
  QTest::qWait(50);
  EXPECT_EQ(title(), "Project members");
  model.push(untitled, LayoutPanel::center());
  QTest::qWait(50);
  // An ordinary screen without a title falls back to the program's name even though the side panel
  // has one.
  EXPECT_EQ(title(), "Tavrine");
  model.pop(LayoutPanel::center());
  auto prompt = std::make_shared<CallToActionViewController>();
  model.push(prompt, LayoutPanel::center());
  EXPECT_TRUE(test::waitUntil([&] { return title() == "Edit milestone"; })) << title();
  // The list's untitled detail over the prompt (the key editor beside the key list) keeps the list's title.
  auto editor = std::make_shared<BaseViewController>("KeyParentViewController");
  // This style marks the screen as the detail of a list. Without a title it leaves the window's
  // title alone, unlike the plain untitled screen pushed earlier.
  editor->presentationStyle = ViewControllerPresentation::asSplitViewDetail;
  model.push(editor, LayoutPanel::center());
  QTest::qWait(50);
  EXPECT_EQ(title(), "Edit milestone");
  test::saveScreenshot(*window, "main-window-title-beside-list.png");
  // Two pops, the editor first and then the prompt, bring the members screen back to the top.
  model.pop(LayoutPanel::center());
  model.pop(LayoutPanel::center());
  EXPECT_TRUE(test::waitUntil([&] { return title() == "Project members"; })) << title();
  auto* goHome = window->findChild<QAction*>("goHomeAction");
  ASSERT_TRUE(goHome);
  goHome->trigger();
  EXPECT_TRUE(test::waitUntil([&] { return title() == "Tavrine"; })) << title();
}

// Feeds the flow's decisions in by hand and checks what each does to the centre: home and welcome
// replace what is there, launch changes nothing, and sign-in goes on top.
TEST(MainWindowScene, OnboardingScreensReplaceTheCentreOrArePushed) {
  platform::rx::bindMainSchedulerToQt();
  // A publish subject keeps nothing for later subscribers: a decision sent before the window has
  // subscribed would be lost.
  platform::rx::PublishSubject<OnboardingScreen> screens;
  int homes = 0;
  MainWindow::setRootFactory([&] {
    auto vc = std::make_shared<MainViewController>();
    vc->takeUserToThisScreen = screens.asObservable();
    vc->homeVCFactory = [&homes] {
      ++homes;
      return std::make_shared<platform::ui::ViewController>();
    };
    return vc;
  });
  MainWindow window;
  // The factory has done its work once the window is built. Clearing it keeps later windows from
  // calling a lambda that refers to this test's locals.
  MainWindow::setRootFactory(nullptr);
  window.makeKeyAndVisible();
  auto& model = window.mainViewController()->layout()->model();
  // Runs the event loop briefly, so that a decision just sent can reach the panels.
  auto settle = [] { QTest::qWait(20); };
  settle();
  EXPECT_TRUE(model.visiblePanels().empty());  // the launch view until the flow decides
  auto* launch = window.findChild<QWidget*>("launchView");
  ASSERT_TRUE(launch && launch->isVisible());
  test::saveScreenshot(window, "main-window-launch.png");

  screens.onNext(OnboardingScreen::of(OnboardingScreen::Kind::home));
  settle();
  EXPECT_EQ(homes, 1);
  EXPECT_EQ(model.visiblePanels(), (std::vector<LayoutPanel>{LayoutPanel::navigation(), LayoutPanel::center()}));

  // Welcome after a sign-out empties the side panels the home screen filled.
  screens.onNext(OnboardingScreen::of(OnboardingScreen::Kind::welcome));
  settle();
  EXPECT_EQ(model.visiblePanels(), (std::vector<LayoutPanel>{LayoutPanel::center()}));
  // Kept for comparing identity alone: the same pointer later means that the screen was neither
  // replaced nor covered.
  auto* welcome = model.topViewController(LayoutPanel::center());
  screens.onNext(OnboardingScreen::of(OnboardingScreen::Kind::launch));  // nothing changes
  settle();
  EXPECT_EQ(model.topViewController(LayoutPanel::center()), welcome);
  screens.onNext(OnboardingScreen::signIn(SignUpMethod::google));
  settle();
  auto* signIn = model.topViewController(LayoutPanel::center());
  EXPECT_NE(signIn, welcome);  // pushed over the welcome screen
  // The same request again (a double click) pushes no second screen; another method does.
  screens.onNext(OnboardingScreen::signIn(SignUpMethod::google));
  settle();
  EXPECT_EQ(model.topViewController(LayoutPanel::center()), signIn);
  screens.onNext(OnboardingScreen::signIn(SignUpMethod::email));
  settle();
  EXPECT_NE(model.topViewController(LayoutPanel::center()), signIn);
  EXPECT_EQ(OnboardingScreen::signIn(SignUpMethod::anonymous).logName(), "anonymousSignIn");
  EXPECT_EQ(OnboardingScreen::signUp(SignUpMethod::google).logName(), "signUp");
}

// The flow decides again as the user's lists change; the same decision must not
// take away the form the user opened from the screen already placed.
TEST(MainWindowScene, TheSameDecisionAgainKeepsWhatTheUserOpened) {
  platform::rx::bindMainSchedulerToQt();
  platform::rx::PublishSubject<OnboardingScreen> screens;
  int homes = 0, welcomes = 0;
  MainWindow::setRootFactory([&] {
    auto vc = std::make_shared<MainViewController>();
    vc->takeUserToThisScreen = screens.asObservable();
    vc->homeVCFactory = [&homes] {
      ++homes;
      return std::make_shared<platform::ui::ViewController>();
    };
    vc->welcomeVCFactory = [&welcomes] {
      ++welcomes;
      return std::make_shared<platform::ui::ViewController>();
    };
    return vc;
  });
  MainWindow window;
  MainWindow::setRootFactory(nullptr);
  window.makeKeyAndVisible();
  auto& model = window.mainViewController()->layout()->model();
  // Sends one decision and lets it take effect before the next line looks at the panels.
  auto decide = [&](const OnboardingScreen& screen) {
    screens.onNext(screen);
    QTest::qWait(20);
  };

  decide(OnboardingScreen::of(OnboardingScreen::Kind::home));
  auto form = std::make_shared<platform::ui::ViewController>();
  model.push(form, LayoutPanel::center());
  decide(OnboardingScreen::of(OnboardingScreen::Kind::home));
  // The factory was not called a second time, so the repeated decision was recognised before any
  // new screen was built.
  EXPECT_EQ(homes, 1);
  EXPECT_EQ(model.topViewController(LayoutPanel::center()), form.get());

  // Signed out, welcome replaces it; a sign-up screen opened from it stays through
  // a second welcome, and home after the sign-in is built anew.
  decide(OnboardingScreen::of(OnboardingScreen::Kind::welcome));
  decide(OnboardingScreen::signUp(SignUpMethod::email));
  auto* signUp = model.topViewController(LayoutPanel::center());
  decide(OnboardingScreen::of(OnboardingScreen::Kind::welcome));
  // The sign-up in between was pushed over welcome and did not take its place, so a second welcome
  // still counts as the decision already carried out.
  EXPECT_EQ(welcomes, 1);
  EXPECT_EQ(model.topViewController(LayoutPanel::center()), signUp);
  decide(OnboardingScreen::of(OnboardingScreen::Kind::home));
  // Here home is not a repeat, because welcome was placed since. A new home screen is built, and
  // the sign-up screen goes with the welcome below it.
  EXPECT_EQ(homes, 2);
  EXPECT_NE(model.topViewController(LayoutPanel::center()), signUp);
}

// With no stream of decisions set, the home screen appears by itself. Presenting starts once it is
// found, and each screen presented has to end up above the one before.
TEST(MainWindowScene, DeepLinkedScreensGoOverWhatIsPresentedLast) {
  platform::rx::bindMainSchedulerToQt();
  auto flags = std::make_shared<FeatureFlagProviderImpl>();
  MainWindow::setRootFactory([&] {
    auto vc = std::make_shared<MainViewController>();
    vc->homeVCFactory = [flags] { return std::make_shared<HomeViewController>(nullptr, flags, nullptr); };
    return vc;
  });
  MainWindow window;
  MainWindow::setRootFactory(nullptr);
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  auto* main = window.mainViewController();
  ASSERT_TRUE(test::waitUntil([&] { return main->findHomeScreen() != nullptr; }));

  auto first = std::make_shared<BaseViewController>("First");
  main->presentOnTopMostController(first);
  ASSERT_TRUE(main->presentedViewController());
  EXPECT_EQ(first->presentationStyle, ViewControllerPresentation::viaPageSheet);
  // A second one goes over the first sheet, not over the window.
  auto second = std::make_shared<BaseViewController>("Second");
  main->presentOnTopMostController(second);
  auto* sheet = main->presentedViewController();
  ASSERT_TRUE(sheet && sheet->presentedViewController());
  EXPECT_EQ(main->deeplinkedViewController, second);
  // What is presented is a navigation controller wrapped around the screen, so the screen itself
  // is found as that controller's top one.
  EXPECT_EQ(static_cast<platform::ui::NavigationController*>(sheet->presentedViewController())->topViewController(),
            second.get());
  main->dismiss(false);
}

// A screen of the centre with work that closing the window cuts short, and
// what the toolbar's search field sends it.
class BusyScreen : public BaseViewController {
 public:
  bool busy = true;
  int stopRequests = 0;
  // Holds the window's callback uncalled, so the test decides when the work has ended and can look
  // at the window in between.
  std::function<void()> whenStopped;
  QStringList searches;
  // A text means that work is running and that closing has to ask first; nullopt lets the window
  // close.
  std::optional<std::string> runningWork() const override {
    return busy ? std::optional<std::string>("An import is running.") : std::nullopt;
  }
  void stopRunningWork(std::function<void()> stopped) override {
    ++stopRequests;
    whenStopped = std::move(stopped);
  }
  void didChangeSearchQueryInToolBarSearchBar(const QVariant& text) override { searches << text.toString(); }

 protected:
  void loadView() override { setView(new QLabel("Importing")); }
};

TEST(MainWindowScene, HomeFromAnyScreenSearchToTheCentreAndNoCloseOverRunningWork) {
  platform::rx::bindMainSchedulerToQt();
  platform::rx::PublishSubject<OnboardingScreen> screens;
  int homes = 0;
  MainWindow::setRootFactory([&] {
    auto vc = std::make_shared<MainViewController>();
    vc->takeUserToThisScreen = screens.asObservable();
    vc->homeVCFactory = [&homes] {
      ++homes;
      return std::make_shared<platform::ui::ViewController>();
    };
    return vc;
  });
  // open() makes a window that deletes itself once it has closed. QPointer turns null at that
  // moment, which the end of this test waits for.
  QPointer<MainWindow> window = MainWindow::open(nullptr);
  MainWindow::setRootFactory(nullptr);
  auto& model = window->mainViewController()->layout()->model();
  // Sent without a wait, so it counts on open() having subscribed to the subject by the time it
  // returns.
  screens.onNext(OnboardingScreen::of(OnboardingScreen::Kind::home));
  QTest::qWait(20);
  ASSERT_EQ(homes, 1);

  // Window > Home from a screen over home, even once the centre let its stack go.
  auto busy = std::make_shared<BusyScreen>();
  model.push(busy, LayoutPanel::center());
  model.hidePanel(LayoutPanel::center(), panels::Trilean::yes, {}, false);
  auto* goHome = window->findChild<QAction*>("goHomeAction");
  ASSERT_TRUE(goHome);
  goHome->trigger();
  // Counted right after the trigger: the action builds the new home screen at once. The busy
  // screen is no longer on top, so it can be pushed again below.
  EXPECT_EQ(homes, 2);
  EXPECT_TRUE(model.isPanelVisible(LayoutPanel::center()));
  EXPECT_NE(model.topViewController(LayoutPanel::center()), busy.get());

  // The toolbar's search reaches the screen in the centre.
  model.push(busy, LayoutPanel::center());
  QTest::qWait(20);
  // This window was opened without the plug-in and has no search field, so the signal is raised
  // directly in its place.
  emit window->searchQueryChanged("ali");
  EXPECT_EQ(busy->searches, QStringList{"ali"});

  // Closing over the running work asks; Escape keeps the window and the work.
  auto question = [&] { return window->findChild<QMessageBox*>("closeWithRunningWorkAlert"); };
  window->close();
  ASSERT_TRUE(test::waitUntil([&] { return question() && question()->isVisible(); }));
  test::saveScreenshot(*question(), "main-window-close-over-work.png");
  QTest::keyClick(question(), Qt::Key_Escape);
  // The box is looked up by name on each call, so null here means that it has been deleted and not
  // just hidden. The second close can then find a fresh one.
  ASSERT_TRUE(test::waitUntil([&] { return !question(); }));
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(busy->stopRequests, 0);
  // Agreed: the work is told to stop, and the window stays until it has.
  window->close();
  ASSERT_TRUE(test::waitUntil([&] { return question() && question()->isVisible(); }));
  QPushButton* stop = nullptr;
  for (auto* b : question()->findChildren<QPushButton*>())
    if (b->text() == "Stop and Close") stop = b;
  ASSERT_TRUE(stop);
  QTest::mouseClick(stop, Qt::LeftButton, {}, stop->rect().center());
  ASSERT_EQ(busy->stopRequests, 1);
  // Gives a window that closes too early the time to do so. The next check would otherwise pass
  // before the fault could show.
  QTest::qWait(50);
  ASSERT_TRUE(window && window->isVisible()) << "the window waits for the work";
  // The order matters: by the time the callback runs, runningWork() has to return nullopt already,
  // or a close that asks it again would find work still going on.
  busy->busy = false;
  busy->whenStopped();
  ASSERT_TRUE(test::waitUntil([&] { return !window; }));
}

// A screen of the centre holding a typed name: its Save button stores it and leaves a moment later.
class TypedScreen : public BaseViewController {
 public:
  // The screen starts with unsaved changes, so no typing is needed before the question appears.
  TypedScreen() : BaseViewController("Typed") { hasUnsavedChanges = true; }
  bool saved = false;

 protected:
  void loadView() override {
    auto* root = new QWidget;
    auto* save = new QPushButton("Save", root);
    save->setDefault(true);
    connect(save, &QPushButton::clicked, this, [this] {
      // The delay makes saving finish after the click has returned, so a window that did not wait
      // for it would close with nothing stored. Passing this as the context cancels the timer if
      // the screen is destroyed first.
      QTimer::singleShot(50, this, [this] {
        saved = true;
        // Cleared before closeView(), so the screen no longer counts as unsaved when it leaves.
        hasUnsavedChanges = false;
        closeView(this);
      });
    });
    setView(root);
  }
};

// Ctrl+Q (File > Quit) and the window's close over a screen holding unsaved work ask what its Escape
// asks: Cancel keeps the window and the screen, Do not save ends, and Save ends once the screen has
// stored its work and gone.
TEST(MainWindowScene, QuittingOverUnsavedWorkAsksFirst) {
  platform::rx::bindMainSchedulerToQt();
  QApplication::setQuitOnLastWindowClosed(false);
  struct Way {
    const char* what;
    bool byQuit;
    // The localized text of the button, since tapAction() is given the answer by that text.
    std::string answer;
    bool ends;
  };
  for (const Way& way : {Way{"Quit, Cancel", true, localized("common_cancel"), false},
                         Way{"the close, Do not save", false, localized("do_not_save"), true},
                         Way{"Quit, Save", true, localized("common_save"), true}}) {
    SCOPED_TRACE(way.what);
    QPointer<MainWindow> window = MainWindow::open(nullptr);
    auto& model = window->mainViewController()->layout()->model();
    auto typed = std::make_shared<TypedScreen>();
    // Puts a screen under the typed one, so that something is left in the centre when Save makes
    // the typed one close.
    model.show(std::make_shared<BaseViewController>("Under"), LayoutPanel::center());
    model.push(typed, LayoutPanel::center());
    ASSERT_TRUE(test::waitUntil([&] { return typed->isViewLoaded() && typed->view()->isVisible(); }));
    if (way.byQuit)
      window->findChild<QAction*>("quitAction")->trigger();
    else
      window->close();
    platform::ui::AlertController* question = nullptr;
    // The predicate assigns as it tests: the wait ends when the presented controller is an alert,
    // and question then points to it. The cast gives null for no controller or for another kind,
    // so the wait goes on.
    ASSERT_TRUE(test::waitUntil([&] {
      return (question = dynamic_cast<platform::ui::AlertController*>(typed->presentedViewController())) != nullptr;
    })) << "asked first";
    EXPECT_TRUE(window->isVisible()) << "nothing closes before the answer";
    ASSERT_TRUE(question->tapAction(way.answer));
    if (!way.ends) {
      QTest::qWait(100);
      EXPECT_TRUE(window && window->isVisible()) << "Cancel keeps the window";
      EXPECT_TRUE(typed->view()->isVisible()) << "and the screen";
      // Cancel leaves the window open, so it is deleted by hand before the next way opens its own.
      delete window;
      continue;
    }
    EXPECT_TRUE(test::waitUntil([&] { return !window || !window->isVisible(); })) << "the program ends";
    // True for Save and false for Do not save. Had the window gone before the 50 ms were over,
    // saved would still be false after Save.
    EXPECT_EQ(typed->saved, way.answer == localized("common_save")) << "Save stored the work first";
    if (window) delete window;
  }
}

// A sheet's form (My profile's first name) over the window: Alt+F opens the window's File
// menu, as it does over the window's own screens, and types nothing.
TEST(MainWindowScene, AMenusMnemonicOverASheetOpensTheMenuAndTypesNothing) {
  platform::rx::bindMainSchedulerToQt();
  QPointer<MainWindow> window = MainWindow::open(nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.data()));
  // A minimal sheet with one text field. The QPointer stays null until the view is loaded, so the
  // field may be used after the wait on isViewLoaded().
  struct FieldSheet : BaseViewController {
    FieldSheet() : BaseViewController("Sheet") {}
    QPointer<QLineEdit> field;
    void loadView() override {
      auto* root = new QWidget;
      field = new QLineEdit(root);
      field->setAccessibleName("First name");
      setView(root);
    }
  };
  auto sheet = std::make_shared<FieldSheet>();
  window->mainViewController()->presentOnTopMostController(sheet);
  ASSERT_TRUE(test::waitUntil([&] { return sheet->isViewLoaded() && sheet->view()->isVisible(); }));
  QWidget* host = sheet->view()->window();
  ASSERT_NE(host, window.data()) << "the sheet is a window of its own";
  host->activateWindow();
  sheet->field->setFocus();
  // The key has to arrive while the sheet's field has the focus; with the focus in the main window
  // its menu would open anyway and prove nothing.
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == sheet->field.data(); }));
  auto* menu = window->findChild<QMenu*>("fileMenu");
  ASSERT_TRUE(menu);
  // Sent to the field in the sheet's window, while the menu belongs to the main window. The
  // mnemonic therefore has to be carried from one window to the other.
  QTest::keyClick(sheet->field, Qt::Key_F, Qt::AltModifier);
  EXPECT_TRUE(test::waitUntil([&] { return menu->isVisible(); })) << "Alt+F opens the File menu";
  EXPECT_EQ(sheet->field->text().toStdString(), "") << "and types nothing";
  test::saveScreenshot(*window, "file-menu-over-a-sheet.png");
  // Closes the popup before the sheet and the window are taken down.
  if (menu->isVisible()) QTest::keyClick(menu, Qt::Key_Escape);
  EXPECT_TRUE(test::waitUntil([&] { return !menu->isVisible(); }));
  window->mainViewController()->dismiss(false);
  delete window;
}

}  // namespace
}  // namespace tavrine
