#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <filesystem>
#include <fstream>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QMenuBar>
#include <QMenu>
#include <QTest>
#include <QSignalSpy>
#include <QToolBar>
#include <QWebEngineView>
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>

#include "PanelLayout/Lattiva.h"
#include "Tavrine/app/AppDelegate.h"
#include "Tavrine/app/ExternalLinkOpenerImpl.h"
#include "Tavrine/app/AuxiliaryWindows.h"
#include "Tavrine/app/DeeplinkErrorViewController.h"
#include "Tavrine/shared/FeatureFlags.h"
#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/ui_kit/SceneToolbarController.h"
#include "Tavrine/app/SettingsViewController.h"
#include "Tavrine/ui_kit/SupportArticle.h"
#include "Tavrine/app/WebViewController.h"
#include "testsupport/AccessibilityWalk.h"
#include "Tavrine/ui_kit/CallToActionViewController.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/modules/home/adapters/HomeAdapter.h"
#include "Tavrine/modules/notification/NotificationHandler.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/CollectionViewCell.h"
#include "platform/strings/Strings.h"
#include "platform/rx/PublishSubject.h"
#include "platform/ui/AlertController.h"
#include <QPushButton>
#include "platform/cloud/RemoteConfigValue.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

#if defined(__SANITIZE_ADDRESS__)
// The web engine frees its own blocks with sizes of its own: the address
// sanitizer's check of those sizes is left off where web pages are shown.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif

namespace tavrine {
namespace {

namespace rx_alias = platform::rx;
using test::saveScreenshot;
using test::waitUntil;

TEST(SceneRouting, ActivityTypesPickTheirConfiguration) {
  // The match is on the exact text: "trackProgress" has a scene of its own, while "TrackProgress"
  // falls to the default. An unknown type therefore never fails, it opens the default scene.
  const std::pair<std::optional<std::string>, const char*> rows[] = {
      {"trackProgress", "Progress Scene"},          {"openMainApp", "Default Configuration"},
      {"openExternalLinks", "ExternalLinks Scene"}, {"openInScopeKeys", "ManageKeysViewController Scene"},
      {"exportFiles", "Export Files Scene"},        {"TrackProgress", "Default Configuration"},
      {"", "Default Configuration"},                {std::nullopt, "Default Configuration"},
  };
  for (const auto& [type, config] : rows) {
    std::optional<UserActivity> activity;
    // The row with nullopt leaves the whole activity absent, a different input from an activity
    // whose type is the empty string. Both must end at the default.
    if (type) activity = UserActivity{*type, {}};
    EXPECT_EQ(sceneConfiguration(activity), config) << type.value_or("none");
  }
  std::vector<std::string> opened;
  // The handler holds a reference to the local `opened`, so it must be gone from the router before
  // this test returns.
  SceneRouter::registerScene("Progress Scene", [&](const UserActivity& a) { opened.push_back(a.activityType); });
  // The request carries an activity type, and the router finds the handler by the configuration
  // name that type maps to: "trackProgress" leads to "Progress Scene".
  EXPECT_TRUE(SceneRouter::requestSceneSessionActivation(UserActivity{"trackProgress", {}}));
  EXPECT_FALSE(SceneRouter::requestSceneSessionActivation(UserActivity{"createFilter", {}}));  // nobody serves it
  // One entry after two requests: the unserved activity was not handed to the handler that happens
  // to be registered.
  EXPECT_EQ(opened, (std::vector<std::string>{"trackProgress"}));
  SceneRouter::unregisterAll();
}

// Push handler that keeps what it receives. It answers a notification at once and on the same
// call, so a caller's count of answers can be compared with `notifications` without waiting.
class RecordingPushHandler : public NotificationHandler {
 public:
  std::vector<std::vector<std::uint8_t>> tokens;
  int notifications = 0;
  void registerDeviceToken(const std::vector<std::uint8_t>& token) override { tokens.push_back(token); }
  void handleRemoteNotification(const platform::notifications::UserInfo&,
                                std::function<void(bool newData)> completion) override {
    ++notifications;
    completion(false);
  }
};

TEST(AppLaunch, ThePushHandlerServesFromLaunchUntilTermination) {
  int completions = 0;
  // `completions` grows when somebody answers. That separates a notification that was dropped from
  // one that reached a handler.
  auto notify = [&] { AppDelegate::didReceiveRemoteNotification({{"MentionId", std::string("m1")}}, [&](bool) { ++completions; }); };
  notify();  // before launch: ignored, no answer
  // This token comes too early and must not be kept for later: after launch the handler's list
  // holds {3, 4} alone, without {1, 2}.
  AppDelegate::didRegisterForRemoteNotifications({1, 2});
  EXPECT_EQ(completions, 0);

  auto handler = std::make_shared<RecordingPushHandler>();
  // The factory hands over the test's own instance, so the test can compare the pointer and read
  // the counts while the delegate uses the same object.
  AppDelegate::didFinishLaunching([&] { return handler; });
  EXPECT_EQ(AppDelegate::notificationHandler(), handler);
  // The progress display is one shared object, and these two settings are expected to be in place
  // once launch has finished.
  EXPECT_FALSE(platform::ui::ProgressHUD::shared().dimsBackground);
  EXPECT_FALSE(platform::ui::ProgressHUD::shared().allowsInteraction);
  notify();
  AppDelegate::didRegisterForRemoteNotifications({3, 4});
  EXPECT_EQ(handler->notifications, 1);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(handler->tokens, (std::vector<std::vector<std::uint8_t>>{{3, 4}}));

  AppDelegate::willTerminate();  // after it: ignored again
  // The delegate has let go of the handler, but the test's own shared pointer keeps it alive, so
  // its counts can still be read below.
  EXPECT_FALSE(AppDelegate::notificationHandler());
  notify();
  EXPECT_EQ(handler->notifications, 1);
  EXPECT_EQ(completions, 1);
  // The router outlives the test. Clearing it keeps scenes registered up to here from serving
  // requests of the tests that follow.
  SceneRouter::unregisterAll();
}

// Quit answers Ctrl+Q whatever keys the platform theme gives it (some give none).
TEST(MainWindowMenus, QuitAnswersControlQ) {
  MainWindow window;
  auto* quit = window.findChild<QAction*>("quitAction");
  ASSERT_TRUE(quit);
  EXPECT_TRUE(quit->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));
  // Where the platform has no binding for Quit this loop runs zero times, which is why Ctrl+Q is
  // checked separately above.
  for (const auto& key : QKeySequence::keyBindings(QKeySequence::Quit)) EXPECT_TRUE(quit->shortcuts().contains(key));
}

TEST(SceneRouting, StartTavrineOpensAMainWindowOnlyWhenNoneIsOpen) {
  // Application-wide and left in force afterwards. With Qt's default, losing the last window may
  // ask the application to quit, and the tests that follow still need a running event loop.
  QApplication::setQuitOnLastWindowClosed(false);
  int opened = 0;
  // Stands for the default scene: it counts the request and opens a real main window, so the next
  // call finds one open.
  SceneRouter::registerScene(kDefaultSceneConfiguration, [&](const UserActivity&) {
    ++opened;
    MainWindow::open(nullptr);
  });
  AppDelegate::startTavrineIfNecessary();
  EXPECT_EQ(opened, 1);
  AppDelegate::startTavrineIfNecessary();  // one is running now
  EXPECT_EQ(opened, 1);
  // The auxiliary window stays while the main windows are deleted. The count then goes from 1 to
  // 2, which shows that the decision looks at main windows and not at whether some window is left.
  auto* links = openExternalLinksWindow(UserActivity{"openExternalLinks", {}}, nullptr);
  for (auto* w : MainWindow::openMainWindows()) delete w;
  AppDelegate::startTavrineIfNecessary();  // only an auxiliary window is open
  EXPECT_EQ(opened, 2);
  for (auto* w : MainWindow::openMainWindows()) delete w;
  delete links;
  // The registered handler refers to the local `opened` and must not outlast it.
  SceneRouter::unregisterAll();
}

// An auxiliary window's Window menu holds "Start Tavrine" too, by keys (Alt+W, Return) and by
// mouse (the menu's title, then the command, each at its middle): with the main window open it
// comes forward with the keyboard and nothing new opens; with none open, one opens.
TEST(SceneRouting, StartTavrineFromAnAuxiliaryWindowBringsTheMainWindowOrOpensOne) {
  QApplication::setQuitOnLastWindowClosed(false);
  // No scene is registered by hand here: the main window that opens in the last part has to come
  // from what launch set up.
  AppDelegate::didFinishLaunching();
  auto* main = MainWindow::open(nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
  QPointer<AuxiliaryWindow> links = openExternalLinksWindow(UserActivity{"openExternalLinks", {}}, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(links));
  auto* bar = links->findChild<QMenuBar*>();
  auto* menu = links->findChild<QMenu*>("windowMenu");
  // The action is found by its object name, which is fixed, while the text the user reads comes
  // from the localized strings and is checked separately.
  auto* start = links->findChild<QAction*>("Open Tavrine");
  ASSERT_TRUE(bar && menu && start);
  EXPECT_EQ(start->text(), QString::fromStdString(platform::strings::localized("title_start_tavrine")));
  // An ASSERT inside the lambda returns from the lambda alone, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well.
  const auto fromTheLinksWindow = [&](bool byMouse) {
    // The auxiliary window has to be active first. Otherwise the main window might be in front
    // already, and the check that it comes forward would prove nothing.
    links->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(links));
    if (byMouse) {
      // Both click points come from the geometry of the actions, so the test follows the font and
      // style in use. The second click has to wait until the menu is on screen.
      QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(menu->menuAction()).center());
      ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }));
      test::saveScreenshot(*links, "auxiliary-window-start-tavrine.png");
      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(start).center());
    } else {
      // Keys go to the widget with the focus, as from a real keyboard; if nothing has the focus,
      // the window itself receives them.
      QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : links.data(), Qt::Key_W,
                      Qt::AltModifier);
      // Return triggers the menu's active action. Waiting for `start` to be active, and not just
      // for the menu to show, keeps Return from coming while nothing is selected.
      ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible() && menu->activeAction() == start; }));
      QTest::keyClick(menu, Qt::Key_Return);
    }
    ASSERT_TRUE(test::waitUntil([&] { return !menu->isVisible(); }));
  };
  for (const bool byMouse : {false, true}) {
    SCOPED_TRACE(byMouse ? "by mouse" : "by keys");
    ASSERT_NO_FATAL_FAILURE(fromTheLinksWindow(byMouse));
    EXPECT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == main; })) << "the main window comes forward";
    EXPECT_EQ(MainWindow::openMainWindows().size(), 1u) << "nothing new opens";
  }
  // From here no main window exists, so the same command has to take its other path and bring the
  // number of main windows from 0 to 1.
  delete main;
  ASSERT_NO_FATAL_FAILURE(fromTheLinksWindow(false));
  ASSERT_TRUE(test::waitUntil([] { return MainWindow::openMainWindows().size() == 1; })) << "one opens";
  for (auto* w : MainWindow::openMainWindows()) delete w;
  delete links;
  SceneRouter::unregisterAll();
  // `startTavrine()` gives access to a hook kept outside any window. It is emptied so that
  // auxiliary windows of later tests do not run it.
  AuxiliaryWindow::startTavrine() = nullptr;
}

TEST(KeysInScopeWindow, TheRequestsListOfIdsOrNoWindow) {
  using Ids = std::optional<std::vector<std::string>>;
  // Three outcomes have to stay apart: a list of ids, an empty list, and no value for a request
  // that cannot be read. A missing "selectedKeys" is unreadable, and so is a single string where a
  // list is expected.
  const std::pair<UserActivity, Ids> rows[] = {
      {openInScopeKeysActivity({"k1", "k2"}), Ids{{"k1", "k2"}}},
      {openInScopeKeysActivity({}), Ids{std::vector<std::string>{}}},  // valid: an empty scope
      {UserActivity{"openInScopeKeys", {}}, std::nullopt},
      {UserActivity{"openInScopeKeys", {{"selectedKeys", std::string("k1")}}}, std::nullopt},
  };
  for (const auto& [activity, ids] : rows) EXPECT_EQ(selectedKeysOf(activity), ids);
  EXPECT_EQ(sceneConfiguration(openInScopeKeysActivity({})), "ManageKeysViewController Scene");
}

// Stands in for the key list the factory makes.
class KeyListStandIn : public BaseViewController {
 public:
  KeyListStandIn() : BaseViewController(std::string("KeyListStandIn")) {}

 protected:
  // Rows from the top left, as the key list lays its rows out.
  void loadView() override {
    auto* rows = new QListWidget;
    rows->setFrameShape(QFrame::NoFrame);
    rows->setAccessibleName(QStringLiteral("Keys"));
    rows->addItems({QStringLiteral("key-a"), QStringLiteral("key-b")});
    setView(rows);
  }
};

TEST(KeysInScopeWindow, TheListBesideThePromptAndAToolbarEmptiedOnClose) {
  auto list = std::make_shared<KeyListStandIn>();
  // The test keeps its own shared pointer to the list, so it can compare the pointer and read the
  // list's properties after the window has taken it in.
  auto* window = openKeysInScopeWindow(list);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(window->minimumSize(), QSize(788, 591));
  EXPECT_EQ(window->toolbar()->objectName(), "tavrine-manage-keys");
  EXPECT_EQ(window->sceneDelegateName(), "ManageKeysSceneDelegate");
  EXPECT_EQ(window->windowTitle().toStdString(), platform::strings::localized("title_keys_in_scope"));
  auto* root = dynamic_cast<PanelWindowViewController*>(window->rootViewController());
  ASSERT_TRUE(root && root->layout());
  const auto& model = root->layout()->model();
  using P = panels::Panel;
  // The panels are read after the center one is filled; before that the pointer may still be null
  // and the checks below would fail for want of time.
  ASSERT_TRUE(waitUntil([&] { return model.topViewController(P::center()) != nullptr; }));
  // The very object that was passed in sits in the navigation panel, without another controller
  // wrapped around it.
  EXPECT_EQ(model.topViewController(P::navigation()), list.get());
  EXPECT_EQ(list->presentationStyle, ViewControllerPresentation::asSplitViewMaster);
  auto* prompt = dynamic_cast<CallToActionViewController*>(model.topViewController(P::center()));
  ASSERT_TRUE(prompt);
  EXPECT_EQ(prompt->actionType, CallToAction::translationKeySelectionRequired);
  // Widths of the list's panel: 289 to 591, with 30% of the layout as the preferred value. For a
  // layout 1200 wide that is 360, inside the limits; at 788 it is 236.4, less than the minimum.
  // The tolerance of 1 leaves room for rounding.
  EXPECT_EQ(model.minimumConstraint(P::navigation())->constant, 289);
  EXPECT_EQ(model.maximumConstraint(P::navigation())->constant, 591);
  EXPECT_NEAR(model.preferredConstraint(P::navigation())->constant, 0.3 * root->layout()->width(), 1);
  QTest::qWait(400);  // the panels' transition
  saveScreenshot(*window, "keys-in-scope-window.png");

  // An item is put in first and the toolbar is checked to hold something, otherwise finding it
  // empty after closing would say nothing.
  window->toolbarController().insertItem(MacToolbarItem::goBack, std::nullopt, *list);
  ASSERT_FALSE(window->toolbar()->actions().isEmpty());
  QPointer<QToolBar> toolbar = window->toolbar();
  // The window must survive close() so that its toolbar can be examined afterwards. With the
  // attribute on, closing would schedule the deletion that the test does itself below.
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->close();
  EXPECT_TRUE(toolbar->actions().isEmpty());
  delete window;
}

TEST(WebPage, ZoomStepsStopAtBothEnds) {
  // Starting at 1.0, eight steps lead up to 3.0 and four lead down to 0.25. A step returns true
  // when the level moved and false when it stands at the end already.
  PageMagnification m;
  EXPECT_DOUBLE_EQ(m.factor(), 1.0);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(m.increase());
  EXPECT_DOUBLE_EQ(m.factor(), 3.0);
  EXPECT_FALSE(m.increase());
  PageMagnification d;
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(d.decrease());
  EXPECT_DOUBLE_EQ(d.factor(), 0.25);
  EXPECT_FALSE(d.decrease());
  PageMagnification back;
  // A step up undoes a step down, so the page returns to its normal size and not to a value close
  // to it.
  back.decrease();
  back.increase();
  EXPECT_DOUBLE_EQ(back.factor(), 1.0);
  // "/help/api-keys" has 14 characters, so finding its last occurrence at size minus 14 means the
  // address ends with it.
  EXPECT_EQ(SupportArticle::apiKeysHelp().rfind("/help/api-keys"), SupportArticle::apiKeysHelp().size() - 14);
}

TEST(WebPage, ExternalLinksWindowHasTheZoomItemsAndThePurposeAsTitle) {
  // A mail address serves as the link, so the window, its title and its zoom can be checked
  // without loading a page.
  UserActivity activity{"openExternalLinks",
                        {{"externalLink", std::string("mailto:help@example.com")}, {"purpose", std::string("Help")}}};
  auto* window = openExternalLinksWindow(activity, nullptr);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  EXPECT_EQ(window->windowTitle(), "Help");
  EXPECT_EQ(window->minimumSize(), QSize(462, 462));
  EXPECT_EQ(window->toolbar()->objectName(), "tavrine-external-links");
  EXPECT_EQ(window->sceneDelegateName(), "ExternalLinksSceneDelegate");
  // Looks the item up anew on each call, by the object name that `identifier` gives, and returns
  // null if the toolbar does not hold it. No pointer is kept across a possible rebuild of the
  // toolbar.
  auto zoomItem = [&](MacToolbarItem item) -> QAction* {
    for (auto* a : window->toolbar()->actions())
      if (a->objectName().toStdString() == identifier(item)) return a;
    return nullptr;
  };
  // The toolbar can fill after the window is shown, so the first item is waited for; the second is
  // then expected to be there already.
  ASSERT_TRUE(waitUntil([&] { return zoomItem(MacToolbarItem::decreaseMagnification) != nullptr; }));
  ASSERT_TRUE(zoomItem(MacToolbarItem::increaseMagnification));
  EXPECT_TRUE(zoomItem(MacToolbarItem::increaseMagnification)->isEnabled());
  auto* screen = dynamic_cast<WebViewController*>(window->rootViewController());
  ASSERT_TRUE(screen);
  EXPECT_DOUBLE_EQ(screen->webView()->zoomFactor(), 1.0);
  zoomItem(MacToolbarItem::increaseMagnification)->trigger();  // reaches the screen along the responder chain
  // One step above 1.0 is 1.1. It is read straight after the trigger, so the command has to take
  // effect within that call.
  EXPECT_DOUBLE_EQ(screen->webView()->zoomFactor(), 1.1);
  EXPECT_TRUE(screen->webView()->url().isEmpty());  // a mail address is not a page
  saveScreenshot(*window, "external-links-window.png");
  delete window;

  // An activity without a link and purpose still yields a window, with an empty title.
  auto* empty = openExternalLinksWindow(UserActivity{"openExternalLinks", {}}, nullptr);
  EXPECT_EQ(empty->windowTitle(), "");
  delete empty;
}

// Stands in for the desktop's browser: records what the program hands it.
// A launcher of addresses in the desktop's place: each address it is given
// goes on a line of `into`.
std::string recordingLauncher(const std::filesystem::path& into) {
  // A fresh directory for each call, so scripts of different calls do not overwrite one another.
  const auto script = test::makeTempDir("launcher") / "open";
  // In the script, printf takes the address as an argument and not as its format, so a percent
  // sign in it is written unchanged. The >> appends: two launches give two lines. The stream is a
  // temporary and closes at the end of this statement, so the script is complete before anyone
  // runs it.
  std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << into.string() << "'\n";
  // Without the execute permission the script could not be started as a program.
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  return script.string();
}

// A file that does not exist yet reads as an empty string, so a test can poll it until the
// launcher's process has written to it.
std::string contentOf(const std::filesystem::path& file) {
  std::ifstream in(file);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Asks `done` up to 6000 times with waits of 10 ms between, a limit of about a minute. The waits
// run Qt's event loop, so signals and page loads go on meanwhile.
template <class Done>
bool waitForTheEngine(Done done) {
  // The engine's first start takes seconds on a loaded machine.
  for (int i = 0; i < 6000 && !done(); ++i) QTest::qWait(10);
  // Asked once more, so that a condition that came true during the last wait still counts.
  return done();
}

TEST(WebPage, ShowsTheWebPageWithItsScriptsAndHandsItToTheDesktopsBrowser) {
  platform::http::test::FakeServer server;
  // The page's own title is "Help" and its script replaces it, so the title shows whether scripts
  // ran. A shown page alone would not.
  server.on("GET", "/help",
            {200,
             "<html><head><title>Help</title></head><body style='background:#dde8f3'>"
             "<h1>Getting started</h1><p>Import your files, then invite your team.</p>"
             "<script>document.title = 'Help (with scripts)';</script></body></html>",
             "text/html; charset=utf-8"});
  server.on("GET", "/next", {200, "<html><head><title>Next</title></head></html>", "text/html"});
  const auto address = server.url("/help");
  auto* window = openExternalLinksWindow(
      UserActivity{"openExternalLinks", {{"externalLink", address}, {"purpose", std::string("Help")}}}, nullptr);
  auto* screen = dynamic_cast<WebViewController*>(window->rootViewController());
  ASSERT_TRUE(screen);
  auto* view = screen->webView();
  // The spy is attached before the test gives the event loop a chance to run, so the end of the
  // first load is not missed.
  QSignalSpy loads(view, &QWebEngineView::loadFinished);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
  ASSERT_TRUE(waitForTheEngine([&] { return !loads.isEmpty(); }));
  // takeFirst also removes the entry. The spy is empty again, and the next wait for a non-empty
  // one refers to the next load.
  EXPECT_TRUE(loads.takeFirst().at(0).toBool());
  // The title is the script's: the page runs as in a browser.
  ASSERT_TRUE(waitForTheEngine([&] { return view->title() == "Help (with scripts)"; }));
  // The first request is the one that counts; a web engine may ask the server for more by itself,
  // such as an icon.
  EXPECT_EQ(server.requests().front().path, "/help");

  // Zooming keeps its level when the page moves on.
  screen->increaseMagnification();
  EXPECT_DOUBLE_EQ(view->zoomFactor(), 1.1);
  QTest::qWait(300);
  saveScreenshot(*window, "web-page.png");

  // Only web pages load in it.
  for (const char* elsewhere : {"file:///etc/hostname", "data:text/html,<title>Data</title>"}) {
    // A refused address still ends with loadFinished, carrying false, so the wait comes to an end.
    // The view must then show the earlier address and not the refused one.
    view->load(QUrl(QString::fromLatin1(elsewhere)));
    ASSERT_TRUE(waitForTheEngine([&] { return !loads.isEmpty(); })) << elsewhere;
    EXPECT_FALSE(loads.takeFirst().at(0).toBool()) << elsewhere;
    EXPECT_EQ(view->url().toString().toStdString(), address) << elsewhere;
  }
  view->load(QUrl(QString::fromStdString(server.url("/next"))));
  // Waits for the new title, which proves that the second page has arrived, before the zoom is
  // read. Read sooner, the factor could still belong to the first page.
  ASSERT_TRUE(waitForTheEngine([&] { return view->title() == "Next"; }));
  EXPECT_DOUBLE_EQ(view->zoomFactor(), 1.1);

  // The link above the page opens the address in the desktop's browser.
  const auto opened = test::makeTempDir("opened") / "addresses";
  // The launcher is a setting shared by the process, so its value is kept here and put back once
  // both ways of opening the link are tested.
  const std::string desktop = ExternalLinkOpenerImpl::launcher();
  ExternalLinkOpenerImpl::launcher() = recordingLauncher(opened);
  auto* link = screen->addressLink();
  // The label can be wider than its text, and its middle may lie outside the link. Half the width
  // of the text, counted from the left edge of the contents, falls on the address itself.
  const int textWidth = link->fontMetrics().horizontalAdvance(QString::fromStdString(address));
  QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(link->contentsRect().left() + textWidth / 2, link->height() / 2));
  // The launcher runs as a process of its own and writes at its own pace, so the file is polled
  // and not read once.
  EXPECT_TRUE(waitForTheEngine([&] { return !contentOf(opened).empty(); }));
  EXPECT_EQ(contentOf(opened), address + "\n");
  // By keys: the address is a stop of its own, heard as a link by the address, and Return opens it.
  {
    window->activateWindow();
    // The focus goes to the page first. The link then really gains it, and the log, created in
    // between, hears the link's event as the latest.
    view->setFocus(Qt::OtherFocusReason);
    test::AccessibleEventLog told;
    link->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(link->hasFocus());
    // The log gives the role's number, a space and the spoken name, so both are checked in one
    // comparison.
    EXPECT_EQ(told.lastFocusSpoken(), QStringLiteral("%1 %2").arg(int(QAccessible::Link)).arg(QString::fromStdString(address)));
    QTest::keyClick(link, Qt::Key_Return);
    // The script appends, so the second opening shows as a second line with the same address.
    EXPECT_TRUE(waitForTheEngine([&] { return contentOf(opened) == address + "\n" + address + "\n"; }));
  }
  ExternalLinkOpenerImpl::launcher() = desktop;
  delete window;
}

TEST(HomeScreen, KillSwitchShowsTheShutDownAlert) {
  // Ties the main scheduler to Qt's event loop, so that work sent to it runs while the test waits.
  platform::rx::bindMainSchedulerToQt();
  auto flags = std::make_shared<FeatureFlagProviderImpl>();
  // The flags are the one dependency given here, and no home adapter is set: the alert has to come
  // without any project data.
  auto home = std::make_shared<HomeViewController>(nullptr, flags, nullptr);
  platform::ui::Window window(home);
  window.resize(700, 500);
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  saveScreenshot(window, "home-screen.png");
  // No alert before the flag is written, so the one found later is an answer to the change. The
  // screen therefore has to watch the flag while it is open, not just read it once.
  EXPECT_FALSE(window.findChild<QMessageBox*>("killSwitchAlert"));
  flags->write(FeatureFlag::killSwitchOn,
               platform::cloud::RemoteConfigValue("true", platform::cloud::RemoteConfigSourceKind::remoteValue));
  ASSERT_TRUE(waitUntil([&] { return bool(window.findChild<QMessageBox*>("killSwitchAlert")); }));
  auto* alert = window.findChild<QMessageBox*>("killSwitchAlert");
  // A single button leaves the user no choice that goes on with the application.
  ASSERT_EQ(alert->buttons().size(), 1);
  EXPECT_EQ(alert->buttons().front()->text(), "Shut down");
}

// Settings with a signed-in user "u1" and a selected organization "o1". Those two streams give one
// value and complete; the other three stay silent for good, so a screen that waited for one of
// them would not fill.
struct HomeSettings : UserSettingsProvider {
  rx_alias::Observable<UserViewModel> signedInUser() const override {
    auto u = UserViewModel::initEmpty();
    u.id = "u1";
    return rx_alias::Observable<UserViewModel>::just(u);
  }
  rx_alias::Observable<OrganizationViewModel> selectedOrganization() const override {
    auto o = OrganizationViewModel::initEmpty();
    o.id = "o1";
    return rx_alias::Observable<OrganizationViewModel>::just(o);
  }
  rx_alias::Observable<ProjectViewModel> selectedProject() const override {
    return rx_alias::Observable<ProjectViewModel>::never();
  }
  rx_alias::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return rx_alias::Observable<std::map<std::string, OrganizationViewModel>>::never();
  }
  rx_alias::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx_alias::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::never();
  }
};

// Grants every right it is asked about and reports the memberships as ready at once, so cards do
// not stay hidden for lack of permission.
struct HomeResolver : PermissionResolver {
  rx_alias::Observable<bool> membershipReady() const override { return rx_alias::Observable<bool>::just(true); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return true; }
};

TEST(HomeScreen, ProjectCardsOpenTheirActionsAndTheButtonOpensTheForm) {
  platform::rx::bindMainSchedulerToQt();
  auto queue = rx_alias::SerialDispatchQueueScheduler::make(rx_alias::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  // The relay starts with an empty list and passes it to whoever subscribes. The screen first
  // shows its state without projects, and the list accepted later replaces it.
  rx_alias::BehaviorRelay<std::vector<ProjectViewModel>> projects{{}};
  HomeAdapter::Services services;
  services.observeProjects = [&projects](const std::string&, const std::string&) { return projects.asObservable(); };
  auto home = std::make_shared<HomeViewController>(nullptr, nullptr, nullptr);
  // The same serial queue is passed for both schedulers, so work given to either one runs one
  // piece after the other.
  home->homeAdapter = std::make_shared<HomeAdapter>(queue, queue, std::make_shared<HomeSettings>(),
                                                    std::make_shared<HomeResolver>(), services);
  int forms = 0;
  std::vector<std::string> opened;
  // Both factories note the call and return null. What matters is that and with what they were
  // called; no further screen is to open.
  home->createProjectVCFactory = [&forms] {
    ++forms;
    return std::shared_ptr<platform::ui::ViewController>();
  };
  home->projectActionVCFactory = [&opened](const ProjectViewModel& p, const std::optional<TaskViewModel>& task) {
    // Written as the project's id, followed by a space and the task's id if there is a task: "p2"
    // for a project card, "p1 t1" for a task card.
    opened.push_back(p.id + (task ? " " + task->id : std::string()));
    return std::shared_ptr<platform::ui::ViewController>();
  };
  platform::ui::Window window(home);
  window.resize(900, 640);
  window.makeKeyAndVisible();
  auto* list = window.findChild<platform::ui::CollectionView*>("homeList");
  ASSERT_TRUE(list);
  const int none = static_cast<int>(HomeSection::noProjectsAvailable);
  // Waits for the sections and the notice together, because the sections may exist before the
  // empty list has arrived.
  ASSERT_TRUE(waitUntil([&] { return list->numberOfSections() == 8 && list->numberOfItems(none) == 1; }));
  saveScreenshot(window, "home-no-projects.png");
  // The logo stands at the head of the screen, as its navigation item's title view.
  EXPECT_TRUE(qobject_cast<NavBarWithLogoView*>(home->navigationItem().titleView()));
  const auto logos = window.findChildren<NavBarWithLogoView*>();
  // One logo that is visible and has a visible image is enough, as the window may hold more than
  // one such view.
  EXPECT_TRUE(std::any_of(logos.begin(), logos.end(), [](NavBarWithLogoView* logo) {
    return logo->isVisible() && logo->titleImage->hasImage() && logo->titleImage->isVisible();
  }));

  auto atlas = ProjectViewModel::makeEmpty();
  atlas.id = "p1";
  atlas.name = "Atlas";
  atlas.description = "The travel guide";
  atlas.keysCount = 120;
  atlas.blankCount = 7;
  // A copy of the first project, so both share the counts 120 and 7 and differ in id, name and
  // description.
  auto borealis = atlas;
  borealis.id = "p2";
  borealis.name = "Borealis";
  borealis.description = "Weather for the north";
  projects.accept({atlas, borealis});
  const int cards = static_cast<int>(HomeSection::projects);
  ASSERT_TRUE(waitUntil([&] { return list->numberOfItems(cards) == 2; }));
  QTest::qWait(50);
  saveScreenshot(window, "home-projects.png");

  // Index 1 is the second card, and the cards follow the order of the list, so the click must open
  // "p2". The point is computed in the viewport's coordinates, where the click is sent.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rectForItem({cards, 1}).center());
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
  EXPECT_EQ(opened[0], "p2");
  QTest::mouseClick(window.findChild<QPushButton*>("addNewProjectButton"), Qt::LeftButton);
  EXPECT_EQ(forms, 1);
}

// Takes away the right to write in the organization and inherits all the rest, so a difference
// from HomeResolver comes from that one right.
struct ReadOnlyResolver : HomeResolver {
  bool canWriteInOrg(EntityType, const std::string&) const override { return false; }
};

TEST(HomeScreen, TaskAndOrderCardsTheSideMenusEntriesAndTheSignOutConfirmation) {
  platform::rx::bindMainSchedulerToQt();
  auto queue = rx_alias::SerialDispatchQueueScheduler::make(rx_alias::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  auto atlas = ProjectViewModel::makeEmpty();
  atlas.id = "p1";
  atlas.name = "Atlas";
  atlas.description = "The travel guide";
  TaskViewModel task;
  task.id = "t1";
  task.name = "Spring release";
  task.projectId = "p1";
  task.dueDate = platform::docdb::Timestamp(1'800'000'000, 0);
  // Both jobs belong to "u1", the signed-in user, yet the test below expects a single card: a task
  // is shown once, however many of its jobs are the user's.
  for (const char* id : {"j1", "j2"}) {
    TaskJobViewModel job;
    job.id = id;
    job.assigneeId = "u1";
    task.jobs[id] = job;
  }
  OrderViewModel order;
  order.id = "r1";
  // The order and the task both name "p1", the one project the services deliver.
  order.projectId = "p1";
  order.keyCount = 40;
  order.eta = platform::docdb::Timestamp(1'800'500'000, 0);
  std::vector<std::string> done;
  // The services may call `note` on the adapter's queue while the test reads on the main thread,
  // so writing and reading both take the lock.
  std::mutex doneMutex;
  auto note = [&](const std::string& what) {
    std::lock_guard lock(doneMutex);
    done.push_back(what);
  };
  auto noted = [&] {
    std::lock_guard lock(doneMutex);
    // The copy is made while the lock is still held, so the caller compares a list that nobody
    // changes any more.
    return done;
  };
  HomeAdapter::Services services;
  services.observeProjects = [atlas](const std::string&, const std::string&) {
    return rx_alias::Observable<std::vector<ProjectViewModel>>::just({atlas});
  };
  services.tasksOfOrganization = [task](const std::string&) {
    return rx_alias::Observable<std::vector<TaskViewModel>>::just({task});
  };
  services.ordersOfOrganization = [order](const std::string&) {
    return rx_alias::Observable<std::vector<OrderViewModel>>::just({order});
  };
  services.saveSelectedOrganization = [&](const OrganizationViewModel& o) { note("org " + o.id); };
  // Removes the pause before signing out, so the test need not sit through it.
  services.signOutDelayMs = 0;
  services.signOut = [&] {
    note("signed out");
    return rx_alias::Single<bool>::just(true);
  };
  // The services read these two through references at the moment they are asked. Changing a number
  // between two questions is enough to change the next question's text.
  std::size_t unsent = 0, held = 0;
  services.pendingChanges = [&unsent] { return unsent; };
  services.heldChanges = [&held] { return held; };
  auto home = std::make_shared<HomeViewController>(nullptr, nullptr, nullptr);
  home->homeAdapter = std::make_shared<HomeAdapter>(queue, queue, std::make_shared<HomeSettings>(),
                                                    std::make_shared<ReadOnlyResolver>(), services);
  home->buildBadge = "Dev - Debug";
  std::vector<std::string> opened;
  home->projectActionVCFactory = [&opened](const ProjectViewModel& p, const std::optional<TaskViewModel>& t) {
    opened.push_back(p.id + (t ? " " + t->id : std::string()));
    return std::shared_ptr<platform::ui::ViewController>();
  };
  std::string switcherShowing;
  home->orgSelectionVCFactory = [&switcherShowing](const std::string& selected,
                                                   std::function<void(const OrganizationViewModel&)> chosen) {
    switcherShowing = selected;
    auto other = OrganizationViewModel::initEmpty();
    other.id = "o2";
    chosen(other);
    return std::shared_ptr<platform::ui::ViewController>();
  };
  platform::ui::Window window(home);
  window.resize(1000, 760);
  window.makeKeyAndVisible();
  auto* list = window.findChild<platform::ui::CollectionView*>("homeList");
  ASSERT_TRUE(list);
  const int tasks = static_cast<int>(HomeSection::tasks), orders = static_cast<int>(HomeSection::orders);
  ASSERT_TRUE(waitUntil([&] { return list->numberOfItems(tasks) == 1 && list->numberOfItems(orders) == 1; }));
  QTest::qWait(50);
  // The badge of a debug build; a production build shows none (the main road pictures that).
  saveScreenshot(window, "home-dashboard-debug-build.png");
  ASSERT_TRUE(window.findChild<QLabel*>("debugIndicator"));
  EXPECT_EQ(window.findChild<QLabel*>("debugIndicator")->text(), "Dev - Debug");
  // Without the right to write projects, no new project from the button.
  EXPECT_FALSE(home->isAddNewProjectEnabled());

  // By keys: Tab into the cards; every arrow that moves the frame tells the card it frames
  // as the focus, the project's, the task's and the order's in turn (Right along a row,
  // Down where Right moves nothing). Moving opens nothing.
  {
    // The log lives inside this block, so it stops listening before the clicks that follow.
    test::AccessibleEventLog log;
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QStringList passed;
    // At most 20 Tab presses. The stops on the way are collected so that a failure can name them.
    ASSERT_TRUE(test::tabUntil(window, [&] { return QApplication::focusWidget() == list; }, 20, passed))
        << passed.join(", ").toStdString();
    QStringList heard;
    // Ends at the first card of the orders section, or after 12 rounds at the latest. The list may
    // have no current position at first, so its presence is tested before its section is read.
    for (int i = 0; i < 12 && !(list->currentIndexPath() && list->currentIndexPath()->section == orders); ++i) {
      const auto from = list->currentIndexPath();
      // Emptied before each move. A focus event left from the previous card could otherwise pass
      // for this one's.
      log.clear();
      QTest::keyClick(list, Qt::Key_Right);
      if (list->currentIndexPath() == from) QTest::keyClick(list, Qt::Key_Down);
      // Neither Right nor Down moved, so the end is reached. Without this exit the last card would
      // be checked again and again.
      if (list->currentIndexPath() == from) break;
      QAccessibleInterface* framed = QAccessible::queryAccessibleInterface(list->currentCell());
      ASSERT_TRUE(framed);
      EXPECT_EQ(log.lastFocusSpoken(), QStringLiteral("%1 %2").arg(int(QAccessible::ListItem)).arg(framed->text(QAccessible::Name)));
      heard << framed->text(QAccessible::Name);
    }
    // The task's name was heard exactly once: the frame passed over the task card and did not come
    // back to it.
    EXPECT_TRUE(heard.filter("Spring release").size() == 1 && list->currentIndexPath()->section == orders)
        << heard.join(" | ").toStdString();
    EXPECT_TRUE(opened.empty()) << "an arrow only moves";
    saveScreenshot(window, "home-dashboard-by-keys.png");
  }

  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->rectForItem({tasks, 0}).center());
  ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
  EXPECT_EQ(opened[0], "p1 t1");

  home->didChooseSideMenuAction(SideMenuAction::orgSwitcher);
  EXPECT_TRUE(switcherShowing.empty());  // not before 200 ms
  // The choice made in the switcher arrives at the save service. The switcher itself was opened
  // with "o1", the selected organization of HomeSettings.
  ASSERT_TRUE(waitUntil([&] { return noted() == std::vector<std::string>{"org o2"}; }));
  EXPECT_EQ(switcherShowing, "o1");

  home->didChooseSideMenuAction(SideMenuAction::signOut);
  ASSERT_TRUE(waitUntil([&] { return bool(window.findChild<QMessageBox*>("signOutConfirmation")); }));
  auto* confirm = window.findChild<QMessageBox*>("signOutConfirmation");
  EXPECT_EQ(confirm->text(), QStringLiteral("Do you want to sign out?"));
  EXPECT_TRUE(confirm->informativeText().isEmpty());  // no guest warning for a signed-up user
  saveScreenshot(window, "home-sign-out.png");
  // The confirmation is a window of its own: the window's picture does not show it.
  saveScreenshot(*confirm, "home-sign-out-confirmation.png");
  // The button is recognized by its role and not by its text, so a change of wording does not
  // matter here.
  for (auto* button : confirm->buttons())
    if (confirm->buttonRole(button) == QMessageBox::RejectRole) QTest::mouseClick(button, Qt::LeftButton);
  // Leaves time for a wrong sign-out to be noted. The list must still hold just "org o2".
  QTest::qWait(50);
  EXPECT_EQ(noted().size(), 1u);  // cancelled: still signed in
  // Changes not yet sent are counted in the question; they stay for the account.
  unsent = 3;
  home->confirmSignOut();
  ASSERT_TRUE(waitUntil([&] { return bool(window.findChild<QPushButton*>("signOutButton")); }));
  // Looked up again: the earlier pointer belonged to the confirmation that was cancelled.
  confirm = window.findChild<QMessageBox*>("signOutConfirmation");
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->informativeText(), QStringLiteral("3 changes made here are not sent yet. They stay on this computer "
                                                       "and go out when you sign in here again."));
  saveScreenshot(*confirm, "home-sign-out-unsent-changes.png");
  // Changes waiting for an answer are named as well.
  for (auto* button : confirm->buttons())
    if (confirm->buttonRole(button) == QMessageBox::RejectRole) QTest::mouseClick(button, Qt::LeftButton);
  // The next search goes by the same object name, so the old confirmation has to be gone first or
  // it could be found in place of the new one.
  ASSERT_TRUE(waitUntil([&] { return !window.findChild<QMessageBox*>("signOutConfirmation"); }));
  // `unsent` is still 3, so the question must now carry both sentences: first the 3 unsent
  // changes, then the 2 that wait for an answer.
  held = 2;
  home->confirmSignOut();
  ASSERT_TRUE(waitUntil([&] { return bool(window.findChild<QPushButton*>("signOutButton")); }));
  confirm = window.findChild<QMessageBox*>("signOutConfirmation");
  ASSERT_TRUE(confirm);
  EXPECT_EQ(confirm->informativeText(), QStringLiteral("3 changes made here are not sent yet. They stay on this computer "
                                                       "and go out when you sign in here again. 2 of your changes meet "
                                                       "newer ones and wait for your answer: they stay on this computer "
                                                       "and you are asked again when you sign in here."));
  saveScreenshot(*confirm, "home-sign-out-held-changes.png");
  QTest::mouseClick(window.findChild<QPushButton*>("signOutButton"), Qt::LeftButton);
  // "org o2" is the first entry, so the sign-out shows as the second.
  ASSERT_TRUE(waitUntil([&] { return noted().size() == 2; }));
  EXPECT_EQ(noted()[1], "signed out");
}

// In the main window the home screen's toolbar holds the navigator toggle and
// "add new", the latter enabled by the right to write projects.
TEST(HomeScreen, WindowToolbarHasTheNavigatorAndAddNewByPermission) {
  platform::rx::bindMainSchedulerToQt();
  QApplication::setQuitOnLastWindowClosed(false);
  auto queue = rx_alias::SerialDispatchQueueScheduler::make(rx_alias::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  for (bool mayWrite : {true, false}) {
    SCOPED_TRACE(mayWrite ? "may write" : "read only");
    int forms = 0;
    // This subject does not repeat earlier values to later subscribers. The window therefore has
    // to exist, and its controller must listen, before the home screen is announced below.
    rx_alias::PublishSubject<OnboardingScreen> screens;
    // The factory is shared by all main windows and captures locals of this round by reference, so
    // it may not stay set after the round.
    MainWindow::setRootFactory([&] {
      auto vc = std::make_shared<MainViewController>();
      vc->takeUserToThisScreen = screens.asObservable();
      vc->homeVCFactory = [&] {
        HomeAdapter::Services services;
        services.observeProjects = [](const std::string&, const std::string&) {
          return rx_alias::Observable<std::vector<ProjectViewModel>>::just({});
        };
        auto home = std::make_shared<HomeViewController>(nullptr, nullptr, nullptr);
        // Declared with the base type so that either resolver fits; this choice is the one
        // difference between the two rounds besides the expected results.
        std::shared_ptr<PermissionResolver> resolver;
        if (mayWrite)
          resolver = std::make_shared<HomeResolver>();
        else
          resolver = std::make_shared<ReadOnlyResolver>();
        home->homeAdapter = std::make_shared<HomeAdapter>(queue, queue, std::make_shared<HomeSettings>(), resolver, services);
        home->createProjectVCFactory = [&forms] {
          ++forms;
          return std::shared_ptr<platform::ui::ViewController>();
        };
        return home;
      };
      return vc;
    });
    // The window takes its root from the factory while it is being constructed, so the factory can
    // be removed right after. Declared after `forms` and `screens`, the window is also destroyed
    // before them, while its callbacks still refer to them.
    MainWindow window;
    MainWindow::setRootFactory(nullptr);
    window.makeKeyAndVisible();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    screens.onNext(OnboardingScreen::of(OnboardingScreen::Kind::home));  // as the onboarding decides, later
    auto ids = [&] {
      std::vector<std::string> out;
      for (QAction* a : window.mainToolbar()->actions()) out.push_back(a->objectName().toStdString());
      return out;
    };
    auto action = [&](MacToolbarItem item) -> QAction* {
      for (QAction* a : window.mainToolbar()->actions())
        if (a->objectName().toStdString() == identifier(item)) return a;
      return nullptr;
    };
    // The order of the conditions matters. The full list of items, with the flexible space between
    // the two, has to match before `action` is dereferenced, and the button has to exist before
    // its state is read. Button and toolbar item must both follow the permission.
    ASSERT_TRUE(waitUntil([&] {
      return ids() == std::vector<std::string>{identifier(MacToolbarItem::navigationPane), kFlexibleSpaceIdentifier,
                                               identifier(MacToolbarItem::addNew)} &&
             window.findChild<QPushButton*>("addNewProjectButton") &&
             window.findChild<QPushButton*>("addNewProjectButton")->isEnabled() == mayWrite &&
             action(MacToolbarItem::addNew)->isEnabled() == mayWrite;
    }));
    EXPECT_TRUE(action(MacToolbarItem::navigationPane)->isEnabled());
    if (mayWrite) saveScreenshot(window, "home-window-toolbar.png");
    action(MacToolbarItem::addNew)->trigger();  // a disabled action does nothing
    EXPECT_EQ(forms, mayWrite ? 1 : 0);
    auto& layout = window.mainViewController()->layout()->model();
    // The item toggles. One trigger is enough to hide the panel, and the layout is expected to say
    // so at once.
    action(MacToolbarItem::navigationPane)->trigger();
    EXPECT_FALSE(layout.isPanelVisible(panels::Panel::navigation()));
  }
}

// A failed screen stream leaves the home screen with an alert whose OK signs out.
TEST(MainWindowScene, AFailedScreenStreamOffersASignOutThroughTheHomeScreen) {
  platform::rx::bindMainSchedulerToQt();
  QApplication::setQuitOnLastWindowClosed(false);
  auto queue = rx_alias::SerialDispatchQueueScheduler::make(rx_alias::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  // Declared before the window, so it outlives the controller that listens to it.
  rx_alias::PublishSubject<OnboardingScreen> screens;
  // Atomic because the sign-out may run on the adapter's queue while the test polls the number
  // from the main thread.
  std::atomic<int> signOuts{0};
  MainWindow::setRootFactory([&] {
    auto vc = std::make_shared<MainViewController>();
    vc->takeUserToThisScreen = screens.asObservable();
    vc->homeVCFactory = [&] {
      HomeAdapter::Services services;
      services.signOutDelayMs = 0;
      services.signOut = [&signOuts] {
        ++signOuts;
        return rx_alias::Single<bool>::just(true);
      };
      auto home = std::make_shared<HomeViewController>(nullptr, nullptr, nullptr);
      home->homeAdapter = std::make_shared<HomeAdapter>(queue, queue, std::make_shared<HomeSettings>(),
                                                        std::make_shared<HomeResolver>(), services);
      return home;
    };
    return vc;
  });
  MainWindow window;
  MainWindow::setRootFactory(nullptr);
  window.makeKeyAndVisible();
  auto* main = window.mainViewController();
  screens.onNext(OnboardingScreen::of(OnboardingScreen::Kind::home));
  // The home screen has to be there before the stream fails, as it is the one whose services carry
  // out the sign-out.
  ASSERT_TRUE(waitUntil([&] { return main->findHomeScreen() != nullptr; }));
  // An error ends the stream: no further screen can come from it, so the user is left with what is
  // shown now.
  screens.onError(std::make_exception_ptr(std::runtime_error("lost the way")));
  ASSERT_TRUE(waitUntil([&] { return dynamic_cast<platform::ui::AlertController*>(main->presentedViewController()); }));
  auto* alert = dynamic_cast<platform::ui::AlertController*>(main->presentedViewController());
  // Searches for the localized sentence inside the message and does not compare the whole, since
  // the message may say more.
  EXPECT_NE(alert->message().value_or("").find(platform::strings::localized("unexpected_error_while_onboarding")),
            std::string::npos);
  saveScreenshot(window, "onboarding-error.png");
  // Showing the alert must not sign anyone out; the count goes from 0 to 1 after OK is tapped.
  EXPECT_EQ(signOuts, 0);
  ASSERT_TRUE(alert->tapAction(platform::strings::localized("common_ok")));
  ASSERT_TRUE(waitUntil([&] { return signOuts == 1; }));
}

TEST(DeeplinkErrorScreen, ShowsTheErrorOrTheGeneralText) {
  // One case with an error of its own, one without. In the second the screen has to supply title,
  // body and icon by itself.
  const std::optional<DeeplinkError> cases[] = {
      DeeplinkError{"Cannot display chat window", "The discussion of the key k1 cannot be shown.", "icon_engine_error"},
      std::nullopt};
  for (const auto& error : cases) {
    auto screen = std::make_shared<DeeplinkErrorViewController>(nullptr);
    // Set before the window shows the screen, so the texts are there when the view is built.
    screen->deeplinkError = error;
    platform::ui::Window window(screen);
    window.resize(460, 420);
    window.makeKeyAndVisible();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(screen->titleLabel->text(), error ? "Cannot display chat window" : "Problem");
    EXPECT_EQ(screen->bodyLabel->text(),
              error ? "The discussion of the key k1 cannot be shown." : "The notification cannot be processed.");
    EXPECT_EQ(screen->eventImage->property("iconName").toString(), error ? "icon_engine_error" : "icon_sad");
    // The icon's name alone would not prove a picture; a pixmap that is not null shows that the
    // icon was really loaded.
    EXPECT_FALSE(screen->eventImage->pixmap().isNull());
    if (error) saveScreenshot(window, "deeplink-error.png");
  }
}

TEST(SettingsScreen, AnEmptyPageUnderTheNameItsCreatorGives) {
  // The name passed here must come back as the object name of the page's main view.
  auto settings = std::make_shared<SettingsViewController>("PreferencesPage");
  platform::ui::Window window(settings);
  window.resize(500, 400);
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  ASSERT_TRUE(settings->mainView);
  EXPECT_EQ(settings->mainView->objectName(), "PreferencesPage");
  saveScreenshot(window, "settings-screen.png");
}

// A desktop that cannot open web addresses (no launcher, or one that fails):
// the user is told, and the address is there to copy.
TEST(ExternalLinks, AnAddressTheDesktopCannotOpenIsOfferedToCopy) {
  platform::ui::Window window(std::make_shared<platform::ui::ViewController>());
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  const std::string desktop = ExternalLinkOpenerImpl::launcher();
  // Two ways to fail: "false" starts and ends with an error status, while the other path does not
  // exist and cannot start at all. Both must lead to the same message.
  for (const char* launcher : {"false", "/nonexistent/xdg-open"}) {
    ExternalLinkOpenerImpl::launcher() = launcher;
    // The opener is a temporary and gone after this statement, although the message may come
    // later. Reporting the failure must not depend on the object being alive.
    ExternalLinkOpenerImpl().open("https://tavrine.example/support?topic=export");
    QMessageBox* told = nullptr;
    ASSERT_TRUE(waitForTheEngine([&] {
      told = nullptr;
      // The message is a top-level window and so is sought among all of them. It has to be visible
      // too, because a closed one from the round before may still exist. `told` is reset on each
      // try so that no old pointer survives.
      for (auto* top : QApplication::topLevelWidgets())
        if (top->objectName() == "linkNotOpenedAlert" && top->isVisible()) told = static_cast<QMessageBox*>(top);
      return told != nullptr;
    })) << launcher;
    EXPECT_TRUE(told->informativeText().contains("https://tavrine.example/support?topic=export"))
        << told->informativeText().toStdString();
    saveScreenshot(*told, "link-not-opened.png");
    QPushButton* copy = nullptr;
    for (auto* b : told->findChildren<QPushButton*>())
      if (b->text() == "Copy Address") copy = b;
    ASSERT_TRUE(copy);
    QTest::mouseClick(copy, Qt::LeftButton, {}, copy->rect().center());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "https://tavrine.example/support?topic=export");
    EXPECT_TRUE(told->isVisible()) << "copying leaves the message open";
    QTest::keyClick(told, Qt::Key_Escape);
    // Waits until no such message is visible. The next round could otherwise find this one and
    // take it for its own.
    EXPECT_TRUE(waitForTheEngine([&] {
      for (auto* top : QApplication::topLevelWidgets())
        if (top->objectName() == "linkNotOpenedAlert" && top->isVisible()) return false;
      return true;
    }));
  }
  // Puts the desktop's launcher back for whatever opens links later in the process.
  ExternalLinkOpenerImpl::launcher() = desktop;
}

}  // namespace
}  // namespace tavrine

