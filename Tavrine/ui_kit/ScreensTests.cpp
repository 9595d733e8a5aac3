/*
 * Runs the screen base class and its helpers (alerts, cards, tool tips, prompts, containment,
 * first focus) on real widgets with real key and mouse events. A test usually builds a small
 * screen, sets its adapter before the view loads, puts it in a window and then acts as the user or
 * as the adapter. Synthetic clicks and keys are handled before the call returns, while relay
 * values, animations and window activation need the event loop, hence the many waits. The progress
 * display, the link opener and the process terminator are shared by the whole process, so a test
 * that touches them affects the ones after it.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <thread>

#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/ChildContainment.h"
#include "Tavrine/ui_kit/FirstFocus.h"
#include "Tavrine/ui_kit/DoNotWarnMeAgainPreferences.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/MainThreadBindings.h"
#include "Tavrine/ui_kit/PMAlertController.h"
#include "Tavrine/ui_kit/PromptViewController.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/TavrineToolTip.h"
#include "Tavrine/ui_kit/WizardFrame.h"
#include "platform/docdb/DocdbError.h"
#include "platform/prefs/InMemoryUserDefaults.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ProgressHUD.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

using namespace tavrine;
namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

namespace {

// A form adapter that records what the screen asks of it. Its relays are public, so a test plays
// the form's side by accepting values into them. Searches come in on the generic scheduler's
// thread and are guarded by m; the delete count is changed by a click on the GUI thread and needs
// no lock.
struct Form : CreateEntityAdapter {
  ViewWorkflow wf = ViewWorkflow::manageEntity;
  rx::BehaviorRelay<ValidForm> valid{ValidForm{}};
  rx::PublishRelay<bool> deletable;
  std::vector<std::string> searches;  // on the generic scheduler
  std::mutex m;
  int deleteRequests = 0;
  ViewWorkflow workflow() const override { return wf; }
  void setWorkflow(ViewWorkflow w) override { wf = w; }
  const rx::BehaviorRelay<ValidForm>& validFormRelay() const override { return valid; }
  const rx::PublishRelay<bool>& isDeletableEntityRelay() const override { return deletable; }
  std::optional<ui::IndexPath> saveRowIndexPath() const override { return std::nullopt; }
  void applyWithSearchQuery(const std::string& t) override {
    std::lock_guard g(m);
    searches.push_back(t);
  }
  void didRequestToDeleteEntity() override { ++deleteRequests; }
};

// A form with one field and a bottom bar that counts the back and done hooks. The hooks do nothing
// else: the base class does the actual leaving, so a test can check both the count and the
// navigation.
class FormScreen : public BaseViewController {
 public:
  using BaseViewController::BaseViewController;
  int backs = 0;
  int saves = 0;
  // Owned by the root widget; the QPointer turns null when the view is destroyed.
  QPointer<QLineEdit> field;

 protected:
  void loadView() override {
    auto* root = new QWidget;
    field = new QLineEdit(root);
    macStyleBottomBar = new MacStyleBottomBar(root);
    hasBottomBarHeightOutlet = true;
    setView(root);
  }
  void didSelectBack() override { ++backs; }
  void didSelectDone() override { ++saves; }
};

// A form whose primary button is set up enabled with its views.
class SetUpFormScreen : public FormScreen {
 public:
  using FormScreen::FormScreen;

 protected:
  // The last argument asks for an enabled button, so a disabled one after loading can only come
  // from the form's validity.
  void setupViews() override { addPrimaryActionButton(false, PrimaryActionType::save, false, true); }
};

// Relay values bound for the main thread need the Qt main scheduler, which is installed once for
// the suite. GoogleTest makes a new fixture for each test, so every test has a serial queue of its
// own for the adapter's work.
struct Screens : ::testing::Test {
  static void SetUpTestSuite() { installQtMainScheduler(); }
  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
};

}  // namespace

TEST_F(Screens, SearchIsDebouncedAndDistinctAndValidityDrivesTheButtons) {
  auto form = std::make_shared<Form>();
  auto screen = std::make_shared<FormScreen>(generic, "FormScreen");
  screen->createEntityAdapter = form;
  // Loading the view sets up the bindings, so the adapter has to be in place before this call.
  screen->view();
  EXPECT_EQ(screen->macStyleBottomBar->height(), 34);
  screen->addPrimaryActionButton(false, PrimaryActionType::save, false, true);
  screen->addDeleteButton(true, true);
  EXPECT_EQ(screen->macStyleBottomBar->primaryButton->text().toStdString(), localized("common_save"));
  EXPECT_EQ(screen->primaryActionBarButton->systemItem, ui::BarButtonItem::SystemItem::save);

  // No event runs between the three values, so they fall into one debounce interval and only the
  // last, "abc", reaches the adapter.
  for (const char* t : {"a", "ab", "abc"}) screen->searchBarRelay.accept(t);
  ASSERT_TRUE(QTest::qWaitFor([&] {
    std::lock_guard g(form->m);
    return !form->searches.empty();
  }, 5000));
  // The same text again is dropped as not distinct. The wait that follows gives a wrong second
  // search time to arrive before the list is compared.
  screen->searchBarRelay.accept("abc");
  QTest::qWait(400);
  {
    std::lock_guard g(form->m);
    EXPECT_EQ(form->searches, (std::vector<std::string>{"abc"}));
  }
  screen->didChangeSearchQueryInToolBarSearchBar(QVariant(42));  // not a string: ignored

  // A form is savable only when both of its flags are true; {true, false} has to disable the
  // navigation bar's button and the bottom bar's alike.
  form->valid.accept({true, false});
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->primaryActionBarButton->isEnabled(); }, 5000));
  EXPECT_FALSE(screen->primaryActionBarButton->isEnabled());
  EXPECT_FALSE(screen->macStyleBottomBar->primaryButton->isEnabled());
  form->valid.accept({true, true});
  // A publish relay keeps no value for later subscribers, so this has to come after the view has
  // loaded and the screen is listening.
  form->deletable.accept(true);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->macStyleBottomBar->deleteButton->isHidden(); }, 5000));
  EXPECT_TRUE(screen->primaryActionBarButton->isEnabled());
  EXPECT_FALSE(screen->macStyleBottomBar->deleteButton->isHidden());
  // The click is handled before mouseClick returns, so the request can be counted at once.
  QTest::mouseClick(screen->macStyleBottomBar->deleteButton, Qt::LeftButton);
  EXPECT_EQ(form->deleteRequests, 1);
}

// A Return typed right behind the keystroke that changed the form's validity,
// before the buttons have caught up with it, goes by the form.
// The buttons show the form's validity as its view loads, before any event
// runs: a click at once on a form not yet valid saves nothing.
TEST_F(Screens, AFormsButtonsShowItsValidityAsSoonAsItsViewLoads) {
  for (bool valid : {false, true}) {
    auto form = std::make_shared<Form>();
    // The validity is set before the view exists; the behavior relay holds it and hands it over on
    // subscription.
    form->valid.accept({valid, valid});
    auto screen = std::make_shared<SetUpFormScreen>(generic, "FormScreen");
    screen->createEntityAdapter = form;
    screen->view();
    // No event loop runs between view() and this check, so a validity that was merely queued for
    // the GUI thread would fail here.
    EXPECT_EQ(screen->macStyleBottomBar->primaryButton->isEnabled(), valid);
    EXPECT_EQ(screen->primaryActionBarButton->isEnabled(), valid);
    // Qt ignores a click on a disabled button, so the invalid form counts no save.
    QTest::mouseClick(screen->macStyleBottomBar->primaryButton, Qt::LeftButton);
    EXPECT_EQ(screen->saves, valid ? 1 : 0);
  }
}

// Return has to ask the form itself, since the button's state lags behind by one trip through the
// event loop.
TEST_F(Screens, ReturnSavesByTheFormsValidityAtThatMoment) {
  auto form = std::make_shared<Form>();
  auto screen = std::make_shared<FormScreen>(generic, "Return");
  screen->createEntityAdapter = form;
  ui::Window window(screen);
  window.makeKeyAndVisible();
  screen->addPrimaryActionButton(false, PrimaryActionType::save, false, false);
  QPushButton* save = screen->macStyleBottomBar->primaryButton;
  struct Case {
    ValidForm valid;
    int saves;
  };
  // The counts add up over the cases: a valid form saves (1), an invalid one does not although its
  // button is still enabled (still 1), and a valid one saves although its button is still disabled
  // (2).
  for (const Case& c : {Case{{true, true}, 1}, Case{{false, true}, 1}, Case{{true, true}, 2}}) {
    // The state left by the case before; the new validity must not have reached the button when
    // Return is typed.
    const bool stale = save->isEnabled();
    form->valid.accept(c.valid);
    ASSERT_EQ(save->isEnabled(), stale) << "the button still shows the validity before";
    // keyClick delivers straight to the field without running the queued update, which keeps the
    // button stale while Return is handled.
    QTest::keyClick(screen->field, Qt::Key_Return);
    EXPECT_EQ(screen->saves, c.saves) << c.valid.isSavable();
    // Lets the button catch up, so that the next case starts out of step with the form in the
    // opposite direction.
    QTest::qWait(20);
  }
}

// A screen whose label follows a stream, bound the way every screen binds.
class StreamScreen : public BaseViewController {
 public:
  // The relay is taken by value, yet the test accepts into its own copy: copies share one stream.
  StreamScreen(rx::SchedulerPtr generic, rx::PublishRelay<int> stream)
      : BaseViewController(std::move(generic), "Stream"), stream_(std::move(stream)) {}
  QPointer<QLabel> label;
  int shown = 0;

 protected:
  void loadView() override {
    auto* root = new QWidget;
    label = new QLabel(root);
    setView(root);
  }
  void configureBindings() override {
    // The base class sets up its own bindings first; the stream is added to the same disposeBag.
    BaseViewController::configureBindings();
    // The binding holds the screen weakly, so a subscription in the screen's own bag does not keep
    // the screen alive.
    std::weak_ptr<StreamScreen> weak = std::static_pointer_cast<StreamScreen>(weakSelf().lock());
    bindOnMain(weak, disposeBag)(stream_, [](StreamScreen& self, int value) {
      self.label->setNum(value);  // crashes once the view is gone
      ++self.shown;
    });
  }
 private:
  rx::PublishRelay<int> stream_;
};

// The sheet is closed by its window (Escape) while the screen lives on in
// another owner and its stream keeps delivering, from another thread too.
TEST_F(Screens, AClosedScreensBindingsEndWithItsView) {
  rx::PublishRelay<int> stream;
  auto screen = std::make_shared<StreamScreen>(generic, stream);
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.makeKeyAndVisible();
  {
    // Past this block the host's presentation is what keeps the navigation controller alive, while
    // the test goes on owning the screen.
    auto nav = std::make_shared<ui::NavigationController>(screen);
    host->present(nav);
  }
  stream.accept(1);
  ASSERT_TRUE(test::waitUntil([&] { return screen->shown == 1; }));
  // The sheet belongs to the navigation controller that was presented, not to the screen inside
  // it, so the screen has no presentation host of its own.
  ASSERT_TRUE(screen->presentationHost() == nullptr && host->presentedViewController());
  QWidget* sheet = host->presentedViewController()->presentationHost();
  ASSERT_TRUE(sheet);

  stream.accept(2);  // queued for the GUI thread, not yet delivered
  // Closing has to drop the 2 that is already queued as well as end the subscription; either one
  // arriving would use the destroyed label.
  QTest::keyClick(sheet, Qt::Key_Escape);
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_FALSE(screen->isViewLoaded()) << "the sheet's navigation let go of the view";
  // An empty bag shows that the subscriptions ended with the view, although the screen object is
  // still alive.
  EXPECT_EQ(screen->disposeBag.count(), 0u);
  // Delivers 3 to 49 from a second thread. It is joined before the wait, so whatever it might have
  // queued gets its chance to run before the count is checked.
  std::thread late([&] {
    for (int i = 3; i < 50; ++i) stream.accept(i);
  });
  late.join();
  QTest::qWait(30);
  EXPECT_EQ(screen->shown, 1) << "nothing reached the destroyed view";
}

TEST_F(Screens, ButtonsAreNotAddedTwiceAndLeavingFollowsThePresentationStyle) {
  auto root = std::make_shared<FormScreen>(generic, "Root");
  auto nav = std::make_shared<ui::NavigationController>(root);
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.makeKeyAndVisible();
  host->present(nav);
  root->addCancelButton(false);
  // The second call differs in its argument but must find the button already there by its tag.
  root->addCancelButton(true);
  EXPECT_EQ(root->navigationItem().leftBarButtonItems().size(), 1u);
  EXPECT_EQ(root->navigationItem().leftBarButtonItem()->tag(), BaseViewController::cancelButtonTag);

  auto deeper = std::make_shared<FormScreen>(generic, "Deeper");
  nav->pushViewController(deeper);
  // The key goes to the pushed screen's view; the screen pops itself and its back hook runs once.
  QTest::keyClick(deeper->view(), Qt::Key_Escape);  // Escape closes as closeView does
  EXPECT_EQ(deeper->backs, 1);
  EXPECT_EQ(nav->topViewController(), root.get());
  root->closeView(nullptr);  // the first screen dismisses its navigation controller
  EXPECT_EQ(host->presentedViewController(), nullptr);

  // In this style there is no navigation bar to carry the button: the item comes back without an
  // action and the bottom bar's cancel button does the work.
  root->presentationStyle = ViewControllerPresentation::asPopoverWithoutNavBar;
  auto item = root->addCloseButton(true, true, true);
  EXPECT_TRUE(item->action().empty());
  EXPECT_EQ(root->macStyleBottomBar->cancelButton->text().toStdString(), localized("common_cancel"));

  int alerts = 0;
  auto plain = std::make_shared<FormScreen>(generic, "Plain");
  host->present(plain);
  plain->presentationStyle = ViewControllerPresentation::asPopoverWithoutNavBar;
  plain->confirmLeavingWithoutSaving();  // no changes: closes at once
  EXPECT_EQ(host->presentedViewController(), nullptr);
  // The flag stays set for the rest of the test, so the Escape further down meets unsaved changes
  // too.
  plain->hasUnsavedChanges = true;
  host->present(plain);
  plain->confirmLeavingWithoutSaving();
  // The confirmation is presented by the screen itself, which therefore still stands while the
  // question is open.
  auto* alert = dynamic_cast<ui::AlertController*>(plain->presentedViewController());
  ASSERT_TRUE(alert);
  alerts = static_cast<int>(alert->actions().size());
  EXPECT_EQ(alerts, 3);
  EXPECT_EQ(alert->actions()[0].style, ui::AlertAction::Style::cancel);
  // Choosing not to save closes both the alert and the screen under it, so the host ends with
  // nothing presented.
  alert->tapAction(localized("do_not_save"));
  EXPECT_EQ(host->presentedViewController(), nullptr);

  // Escape with unsaved changes goes through the same confirmation.
  host->present(plain);
  QTest::keyClick(plain->view(), Qt::Key_Escape);
  ASSERT_TRUE(dynamic_cast<ui::AlertController*>(plain->presentedViewController()));
  // The screen stays up until the question is answered.
  EXPECT_NE(host->presentedViewController(), nullptr);
}

// Escape in a page that another screen holds (a wizard's step, an editor's page)
// closes the screen that holds it, not the page alone.
TEST_F(Screens, EscapeInAPageClosesTheScreenThatHoldsIt) {
  auto root = std::make_shared<FormScreen>(generic, "Root");
  auto nav = std::make_shared<ui::NavigationController>(root);
  ui::Window window(nav);
  window.makeKeyAndVisible();
  auto holder = std::make_shared<FormScreen>(generic, "Holder");
  nav->pushViewController(holder, false);
  auto page = std::make_shared<FormScreen>(generic, "Page");
  // Makes the page a child of holder, so its field lies inside the holder's view and is not on the
  // navigation stack itself.
  embedChildViewController(*holder, page);
  ASSERT_TRUE(page->view()->isVisible());
  // The page has the same Escape handling as its holder. It has to see that it is held and leave
  // the key to the holder, or a wizard would lose one step and remain open.
  QTest::keyClick(page->field, Qt::Key_Escape);
  EXPECT_EQ(page->backs, 0) << "the page does not leave by itself";
  EXPECT_EQ(holder->backs, 1);
  EXPECT_EQ(nav->topViewController(), root.get());
}

// A screen that goes while its progress display stands (its answer never came)
// takes the display with it; a display another screen put up stays.
TEST_F(Screens, AScreenThatGoesTakesItsProgressDisplayWithIt) {
  auto root = std::make_shared<FormScreen>(generic, "Root");
  auto nav = std::make_shared<ui::NavigationController>(root);
  ui::Window window(nav);
  window.makeKeyAndVisible();
  // One display serves the whole process, so a screen has to know whether the display now standing
  // is its own before it takes it down.
  auto& hud = ui::ProgressHUD::shared();
  auto waiting = std::make_shared<FormScreen>(generic, "Waiting");
  nav->pushViewController(waiting, false);
  waiting->showLoadingMessage(LoadingMessage::loading);
  ASSERT_TRUE(hud.isShowing());
  test::saveScreenshot(window, "screen-loading.png");
  // The loading message is never answered; popping the screen has to clear it.
  waiting->closeView(nullptr);
  EXPECT_EQ(nav->topViewController(), root.get());
  EXPECT_FALSE(hud.isShowing()) << "the display went with its screen";

  root->showLoadingMessage(LoadingMessage::loading);
  auto other = std::make_shared<FormScreen>(generic, "Other");
  nav->pushViewController(other, false);
  // This screen put up no display, so its leaving must not touch the root's.
  other->closeView(nullptr);
  EXPECT_TRUE(hud.isShowing()) << "the root's display is the root's";
  // Takes the shared display down explicitly, which also keeps it out of the tests that follow.
  root->showLoadingMessage(LoadingMessage::hideImmediately);
  EXPECT_FALSE(hud.isShowing());
}

TEST_F(Screens, AlertOperationsAddTheirActionsInOrder) {
  auto screen = std::make_shared<ui::ViewController>();
  std::string opened;
  // Replaces the opening of links with a recorder, so no browser starts.
  setLinkOpener([&](const std::string& url) { opened = url; });
  auto info = showInfoAlert(*screen, {"T", "M", std::nullopt});
  EXPECT_EQ(info->actions().size(), 1u);
  info->tapAction(localized("common_ok"));
  auto linked = showInfoAlert(*screen, {"T", "M", std::string("https://example.org/help")});
  // With a link the alert gains a second action, and "learn more" comes before OK.
  ASSERT_EQ(linked->actions().size(), 2u);
  EXPECT_EQ(linked->actions()[0].title, localized("common_learn_more"));
  linked->tapAction(localized("common_learn_more"));
  EXPECT_EQ(opened, "https://example.org/help");
  // Tapping an action has closed both alerts.
  EXPECT_EQ(screen->presentedViewController(), nullptr);

  int retried = 0;
  auto retry = showErrorAlertWithRetry(*screen, std::make_exception_ptr(std::runtime_error("disk full")),
                                       [&](const ui::AlertAction&) { ++retried; });
  // For a plain exception the message is its what() text.
  EXPECT_EQ(*retry->message(), "disk full");
  EXPECT_EQ(retry->actions()[1].title, localized("title_retry"));
  // OK comes before retry and must leave the retry handler alone.
  retry->tapAction(localized("common_ok"));
  EXPECT_EQ(retried, 0);
  auto del = showDeleteConfirmation(*screen, std::string("Gone for good"));
  EXPECT_EQ(*del->alertTitle(), localized("common_confirm_delete"));
  EXPECT_TRUE(del->tapAction(localized("common_delete")));  // closes without handlers
  // Starts at -1, so the 0 checked below proves that the terminator was called and with which
  // status.
  int killed = -1;
  // Has to be set before the tap: the alert's action ends the process through this hook.
  setProcessTerminator([&](int status) { killed = status; });
  showAppKillSwitchAlert(*screen)->tapAction(localized("title_shut_down"));
  EXPECT_EQ(killed, 0);
}

// An error dialog over a refusal of the database speaks plain words: the
// code's meaning, then what the server said; never the code's name.
TEST_F(Screens, ErrorDialogsShowNoDatabaseCodes) {
  using platform::docdb::DocdbError;
  using platform::docdb::ErrorCode;
  auto screen = std::make_shared<ui::ViewController>();
  // An error, the text the dialog has to show for it, and the code's name that must not appear in
  // it.
  struct Case {
    DocdbError error;
    std::string shown;
    const char* code;
  };
  // The three rows cover a code with a server's message (both parts joined), a code with an empty
  // message (its meaning alone), and Internal with a blank message, where " " counts as no detail
  // and the general text is shown.
  const Case cases[] = {
      {DocdbError(ErrorCode::PermissionDenied, "sign in first"),
       platform::strings::localizedFormat("store_error_with_detail",
                                          {localized("store_error_permission_denied"), "sign in first"}),
       "PermissionDenied"},
      {DocdbError(ErrorCode::Unavailable, ""), localized("store_error_unavailable"), "Unavailable"},
      {DocdbError(ErrorCode::Internal, " "), localized("unexpected_error"), "Internal"},
  };
  for (const auto& c : cases) {
    auto alert = showErrorAlert(*screen, std::make_exception_ptr(c.error));
    ASSERT_TRUE(alert->message());
    EXPECT_EQ(*alert->message(), c.shown);
    // Guards the texts themselves: a localized string that names the code would pass the
    // comparison above.
    EXPECT_EQ(alert->message()->find(c.code), std::string::npos) << c.code;
    alert->tapAction(localized("common_ok"));
  }
}

TEST_F(Screens, SuppressedWarningsStayQuietUntilTheDefaultsAreCleared) {
  auto defaults = std::make_shared<platform::prefs::InMemoryUserDefaults>();
  auto prefs = std::make_shared<DoNotWarnMeAgainPreferences>(defaults, rx::DispatchQueue::serial("io.tavrine.queue.user_settings"));
  auto deepl = DoNotWarnMeAgain::aboutDeeplNotSupportingSomeLanguages;
  // The payload doubles as the question whether to warn: empty means the user has silenced this
  // warning.
  auto payload = prefs->payloadIfNotSuppressed(deepl, "t", "m");
  ASSERT_TRUE(payload);
  auto screen = std::make_shared<ui::ViewController>();
  auto alert = showDoNotWarnMeAlert(*screen, *payload);
  EXPECT_EQ(alert->actions().size(), 2u);
  // The tap itself writes the preference through the payload; the test stores nothing here.
  alert->tapAction(localized("common_do_not_warn_me_again"));
  EXPECT_TRUE(prefs->hasDoNotWarnMeAgain(deepl));
  EXPECT_FALSE(prefs->payloadIfNotSuppressed(deepl, "t", "m"));
  // Warnings are silenced one by one; the other one still has its payload.
  EXPECT_TRUE(prefs->payloadIfNotSuppressed(DoNotWarnMeAgain::aboutGoogleNotSupportingSomeLanguages, "t", "m"));
  // Saving what is already stored changes nothing.
  prefs->saveDoNotWarnMeAgain(deepl);
  EXPECT_TRUE(prefs->hasDoNotWarnMeAgain(deepl));
  // A value of the wrong type counts as nothing silenced, so the warnings come back instead of the
  // read failing.
  defaults->set(DoNotWarnMeAgainPreferences::doNotWarnMeAgainKey, platform::plist::Value(std::string("junk")));
  EXPECT_FALSE(prefs->hasDoNotWarnMeAgain(deepl));
  // Saving over the unreadable value starts a new list: this warning is in it, and the one
  // silenced before stays forgotten.
  prefs->saveDoNotWarnMeAgain(DoNotWarnMeAgain::aboutGoogleNotSupportingSomeLanguages);
  EXPECT_TRUE(prefs->hasDoNotWarnMeAgain(DoNotWarnMeAgain::aboutGoogleNotSupportingSomeLanguages));
  EXPECT_FALSE(prefs->hasDoNotWarnMeAgain(deepl));
}

TEST_F(Screens, ToolTipLaysItselfOutByTheRules) {
  QWidget container;
  container.resize(320, 480);
  auto* content = new QWidget;
  content->resize(100, 40);
  QWidget anchor(&container);
  anchor.setGeometry(10, 100, 40, 20);
  TavrineToolTip::Preferences p;
  p.drawing.arrowPosition = TavrineToolTip::ArrowPosition::top;
  auto* tip = TavrineToolTip::withView(content, p);
  // The content of 100 x 40 gets 10 on every side for a bubble of 120 x 60. One more on the left,
  // right and bottom and 6 on top for the arrow make 122 x 67.
  EXPECT_EQ(tip->tipViewSize(), QSizeF(122, 67));
  EXPECT_EQ(tip->bubbleRect(), QRectF(1, 6, 120, 60));
  tip->present(false, &anchor, &container);
  // The anchor's centre is at x = 30, so a centred tip of 122 would start at -31; it is pushed in
  // to 0. Its top is the anchor's lower edge, 100 + 20.
  EXPECT_EQ(tip->frame(), QRectF(0, 120, 122, 67));
  // The arrow is in the tip's own coordinates and still points at the anchor's centre, x = 30,
  // although the tip itself was moved.
  EXPECT_EQ(tip->arrowTip(), QPointF(30, 1));
  // The bubble's corner (1, 6) plus the padding of 10.
  EXPECT_EQ(content->geometry(), QRect(11, 16, 100, 40));
  EXPECT_EQ(tip->alpha(), 1);

  anchor.setGeometry(100, 10, 40, 20);
  TavrineToolTip::Preferences below;
  below.drawing.arrowPosition = TavrineToolTip::ArrowPosition::bottom;
  auto* flipped = TavrineToolTip::withText("Hint", below);
  flipped->present(false, &anchor, &container);
  // An arrow at the bottom puts the tip above the anchor, where there are only 10 pixels. It is
  // turned to stand below instead, at y = 10 + 20.
  EXPECT_EQ(flipped->preferences().drawing.arrowPosition, TavrineToolTip::ArrowPosition::top);
  EXPECT_EQ(flipped->frame().y(), 30);
  EXPECT_EQ(flipped->description(), "<< 'TavrineToolTip' with text : 'Hint' >>");
}

TEST_F(Screens, TheSameToolTipTextShowsOnceUntilDismissed) {
  auto screen = std::make_shared<FormScreen>(generic, "Tips");
  ui::Window window(screen);
  window.resize(400, 300);
  window.makeKeyAndVisible();
  QWidget* anchor = new QWidget(screen->view());
  anchor->setGeometry(20, 20, 40, 20);
  screen->showToolTip(anchor, screen->view(), "Drag keys here", TavrineToolTip::ArrowPosition::top);
  QPointer<TavrineToolTip> first = screen->_tavrineToolTip;
  screen->showToolTip(anchor, screen->view(), "Drag keys here", TavrineToolTip::ArrowPosition::top);
  // Asking again for a text that is still showing keeps the tip that stands.
  EXPECT_EQ(screen->_tavrineToolTip, first);
  first->handleTap();
  // The tip leaves activeToolTips some time after the tap; asked for any earlier, the same text
  // would still count as showing.
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->activeToolTips.empty(); }, 3000));
  screen->showToolTip(anchor, screen->view(), "Drag keys here", TavrineToolTip::ArrowPosition::top);
  EXPECT_NE(screen->_tavrineToolTip, first);

  // A key typed in the window is the keyboard's tap: the tip goes and the key reaches its field.
  QPointer<TavrineToolTip> second = screen->_tavrineToolTip;
  screen->field->setFocus();
  QTest::keyClick(screen->field, Qt::Key_A);
  // The tip watches the key without consuming it.
  EXPECT_EQ(screen->field->text(), "a");
  ASSERT_TRUE(QTest::qWaitFor([&] { return screen->activeToolTips.empty() && !second; }, 3000));
}

TEST_F(Screens, PromptDeliversTheChosenActionWithItsPayload) {
  auto host = std::make_shared<ui::ViewController>();
  auto prompt = std::make_shared<PromptViewController>(generic);
  // The allowed actions become the rows, so item 1 in section 0 is removeTemplate.
  prompt->allowedActions = {PromptAction::editTemplate, PromptAction::removeTemplate, PromptAction::exportKeys};
  std::optional<std::pair<PromptAction, std::string>> got;
  prompt->promptSelectionObserver = [&](PromptAction a, const ui::AnyHashable& p) { got = {a, *p.as<std::string>()}; };
  host->present(prompt);
  ASSERT_EQ(prompt->mainView->numberOfItems(0), 3);
  prompt->mainView->didSelectItem({0, 1});
  // Longer than a delivery should take, so that a late one would be seen before the check.
  QTest::qWait(500);
  EXPECT_FALSE(got);  // no payload: the prompt stays
  EXPECT_EQ(host->presentedViewController(), prompt.get());
  prompt->actionPayload = ui::AnyHashable(std::string("template-7"));
  // The same row once more: the choice made without a payload must not have used up the prompt.
  prompt->mainView->didSelectItem({0, 1});
  ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 2000));
  EXPECT_EQ(got->first, PromptAction::removeTemplate);
  EXPECT_EQ(got->second, "template-7");
  // By the time the observer has been called the prompt is already gone, so an observer is free to
  // present something else.
  EXPECT_EQ(host->presentedViewController(), nullptr);
}

TEST_F(Screens, ContainmentReplacesChildrenAndFindsTheTopScreen) {
  auto parent = std::make_shared<ui::ViewController>();
  auto a = std::make_shared<ui::ViewController>(), b = std::make_shared<ui::ViewController>();
  addChildAndRemoveOthers(*parent, a);
  addChildAndRemoveOthers(*parent, a);  // removed and added again
  // Adding the present child again must not leave it in the list twice.
  ASSERT_EQ(parent->children().size(), 1u);
  auto other = std::make_shared<ui::ViewController>();
  addChildAndRemoveOthers(*other, b);
  addChildAndRemoveOthers(*parent, b);  // b belongs elsewhere: parent ends empty
  EXPECT_TRUE(parent->children().empty());
  addChildAndRemoveOthers(*parent, a);
  crossFadeToChild(b, *parent);  // b has a parent: nothing changes
  EXPECT_EQ(parent->children().size(), 1u);
  // Taken out of its other parent, b may now be faded in.
  removeChildViewController(b.get());
  crossFadeToChild(b, *parent);
  // The old child goes when the fade is over, so the wait asks for b as the one child left and not
  // just for b being there.
  ASSERT_TRUE(QTest::qWaitFor([&] { return parent->children().size() == 1 && parent->children()[0] == b; }, 2000));

  auto root = std::make_shared<ui::ViewController>();
  auto child = std::make_shared<ui::ViewController>();
  embedChildViewController(*root, child);
  ui::Window window(root);
  window.makeKeyAndVisible();
  QApplication::setActiveWindow(&window);
  // The search goes down through embedded children and doesn't stop at the window's root screen.
  EXPECT_EQ(topViewController(), child.get());
}

TEST_F(Screens, AlertCardStacksActionsByCount) {
  PMAlertController two(std::string("Warning"), std::nullopt, std::nullopt);
  // Without a header image or a description those parts take no room.
  EXPECT_EQ(two.headerViewHeight, 0);
  EXPECT_TRUE(two.alertDescription->isHidden());
  two.addAction(new PMAlertAction(std::string("Delete"), PMAlertActionStyle::destructive));
  two.addAction(new PMAlertAction(std::string("Cancel"), PMAlertActionStyle::standard));
  EXPECT_TRUE(two.actionStackIsHorizontal);
  // Two buttons share one row; a third turns the stack vertical, with one row for each button.
  EXPECT_EQ(two.alertActionStackViewHeight, two.ALERT_STACK_VIEW_HEIGHT);
  two.addAction(new PMAlertAction(std::string("Later"), PMAlertActionStyle::standard));
  EXPECT_FALSE(two.actionStackIsHorizontal);
  EXPECT_EQ(two.alertActionStackViewHeight, 3 * two.ALERT_STACK_VIEW_HEIGHT);

  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.makeKeyAndVisible();
  auto card = std::make_shared<PMAlertController>(std::nullopt, std::string("Text"), std::nullopt);
  card->addTextField(nullptr, [](QLineEdit& f) { f.setText("x"); });
  std::atomic<int> ran{0};
  auto* ok = new PMAlertAction(std::string("OK"), PMAlertActionStyle::standard, [&] { ++ran; });
  card->addAction(ok);
  // The text field takes a row as well: one field and one button make two.
  EXPECT_EQ(card->alertActionStackViewHeight, 2 * card->ALERT_STACK_VIEW_HEIGHT);
  host->present(card);
  // The point (2, 2) is on the mask in the corner, outside the card.
  QTest::mouseClick(card->alertMaskBackground, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(host->presentedViewController(), card.get());  // background taps are off by default
  QTest::mouseClick(ok, Qt::LeftButton);
  EXPECT_EQ(host->presentedViewController(), nullptr);
  // The card is dismissed first and the action's handler runs afterwards from the event loop, so a
  // handler can present another screen on the host.
  EXPECT_EQ(ran, 0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return ran == 1; }, 1000));
}

namespace {
// The card with a header, two fields and two buttons, as the base-language warning has.
std::shared_ptr<PMAlertController> cardWithTwoFields() {
  // Gives the card enough height that it cannot fit a short window. Cancel is added first, which
  // makes it the first button the keyboard reaches after the fields.
  QPixmap header(48, 48);
  header.fill(Qt::darkYellow);
  auto card = std::make_shared<PMAlertController>(
      std::string("Warning"), std::string("Type the project's name twice to replace its base language."), header);
  card->addTextField(nullptr, [](QLineEdit& f) { f.setPlaceholderText("Project name"); });
  card->addTextField(nullptr, [](QLineEdit& f) { f.setPlaceholderText("Once more"); });
  card->addAction(new PMAlertAction(std::string("Cancel"), PMAlertActionStyle::destructive));
  card->addAction(new PMAlertAction(std::string("Replace"), PMAlertActionStyle::standard));
  return card;
}

// Counts the Return presses that reach a widget, sent to it or passed up to it.
class ReturnsReaching : public QObject {
 public:
  // Qt passes a key press that nobody accepts on to the parent widget, so a filter on a view also
  // sees the presses its descendants let through.
  explicit ReturnsReaching(QWidget* widget) { widget->installEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return) ++count;
    // Returning false lets the event go on: counting does not change where it ends up.
    return false;
  }
};

// The widget lies wholly inside the mask, that is inside the window.
bool shownInMask(const PMAlertController& card, const QWidget* w) {
  // The widget has to be a descendant of the mask for mapTo; a single edge outside the mask's
  // rectangle makes the answer false.
  const QRect r(w->mapTo(card.alertMaskBackground.data(), QPoint()), w->size());
  return card.alertMaskBackground->rect().contains(r);
}
}  // namespace

// A card that a closing sheet's choice asks for (the base language picked in its picker): the keyboard ends in
// the card's first field, told, and does not stay on the sheet's opener under the card.
TEST_F(Screens, AlertCardAskedAsASheetClosesHasTheKeyboard) {
  auto host = std::make_shared<ui::ViewController>();
  auto* opener = new QPushButton(QStringLiteral("Base language"), host->view());
  new QVBoxLayout(host->view());
  host->view()->layout()->addWidget(opener);
  ui::Window window(host);
  window.resize(800, 600);
  window.makeKeyAndVisible();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  opener->setFocus(Qt::TabFocusReason);
  auto sheet = std::make_shared<ui::ViewController>();
  auto* row = new QPushButton(QStringLiteral("German"), sheet->view());
  host->present(sheet);
  QWidget* sheetWindow = sheet->view()->window();
  // The sheet is a window of its own, so closing it makes Qt activate the main window again and
  // restore the focus there, in competition with the card.
  ASSERT_NE(sheetWindow, &window);
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == sheetWindow; }));
  row->setFocus(Qt::TabFocusReason);

  // Starts listening only now, so the focus events of opening the sheet are not in the log.
  test::AccessibleEventLog told;
  auto card = cardWithTwoFields();
  // The card is presented right behind the animated dismissal, without waiting for the sheet to
  // go, as a picker's choice does.
  sheet->dismiss(true);
  host->present(card);
  QLineEdit* first = card->textFields[0];
  // Both conditions are needed: the field may be its window's focus widget before that window is
  // active.
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::activeWindow() == &window && first->hasFocus(); }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
  // Time for a late restoring of the old focus, which the next check would catch.
  QTest::qWait(100);
  ASSERT_TRUE(first->hasFocus()) << "the opener took it back";
  const auto last = told.lastFocus();
  ASSERT_TRUE(last);
  // The last focus event told to assistive technology has to name the field too, not just Qt's own
  // focus.
  EXPECT_EQ(last->object, first);
  EXPECT_EQ(told.lastFocusSpoken(), test::spokenFocus());
  EXPECT_FALSE(last->name.isEmpty());
  test::saveScreenshot(window, "alert_card_after_a_sheet.png");
}

TEST_F(Screens, AlertCardWithOnlyButtonsTakesTheKeyboardAndKeepsIt) {
  // The language warning: opened by a row's Remove button, with a button of the form beside it.
  auto host = std::make_shared<ui::ViewController>();
  new QVBoxLayout(host->view());
  auto* opener = new QPushButton(QStringLiteral("Remove German"), host->view());
  auto* behind = new QPushButton(QStringLiteral("Add another"), host->view());
  host->view()->layout()->addWidget(opener);
  host->view()->layout()->addWidget(behind);
  ui::Window window(host);
  window.resize(800, 600);
  window.makeKeyAndVisible();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // A real click, so the focus lies on the button that opens the card and has to come back to it
  // at the end.
  QTest::mouseClick(opener, Qt::LeftButton, {}, opener->rect().center());
  ASSERT_TRUE(opener->hasFocus());

  test::AccessibleEventLog told;
  auto card = std::make_shared<PMAlertController>(std::string("Warning"),
                                                  std::string("German and its translations go."), std::nullopt);
  auto* remove = new PMAlertAction(std::string("Delete"), PMAlertActionStyle::destructive);
  auto* cancel = new PMAlertAction(std::string("Cancel"), PMAlertActionStyle::standard);
  card->addAction(remove);
  card->addAction(cancel);
  host->present(card);
  ASSERT_TRUE(test::waitUntil([&] { return remove->hasFocus(); }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
  QTest::qWait(100);
  ASSERT_TRUE(remove->hasFocus());
  // Exactly one event: a screen reader hears no stop on the way to the first button.
  ASSERT_EQ(told.focusEvents().size(), 1u);
  EXPECT_EQ(told.lastFocus()->object, remove);
  EXPECT_EQ(told.lastFocusSpoken(), test::spokenFocus());
  EXPECT_EQ(told.lastFocus()->name, "Delete");
  test::saveScreenshot(window, "alert_card_buttons_only.png");

  // Tab and Backtab come round within the card, never to the form under the mask.
  const std::vector<std::pair<Qt::Key, QWidget*>> steps = {
      {Qt::Key_Tab, cancel}, {Qt::Key_Tab, remove}, {Qt::Key_Backtab, cancel}, {Qt::Key_Backtab, remove}};
  // From the first button the steps go to the second and round to the first, then the same
  // backwards; a form button as the focus widget would mean the loop is open.
  for (const auto& [key, expected] : steps) {
    // Sent to whatever has the focus now, so a wrong step shows up in the following ones as well.
    QTest::keyClick(QApplication::focusWidget(), key);
    EXPECT_EQ(QApplication::focusWidget(), expected) << (key == Qt::Key_Tab ? "Tab" : "Backtab");
  }
  EXPECT_EQ(told.lastFocusSpoken(), test::spokenFocus());

  // Escape cancels the card and the keyboard goes back to the opener.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  // The card goes at once, while the focus returns through the event loop and is waited for.
  ASSERT_EQ(host->presentedViewController(), nullptr);
  ASSERT_TRUE(test::waitUntil([&] { return opener->hasFocus(); }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
  EXPECT_EQ(told.lastFocus()->object, opener);
}

TEST_F(Screens, AlertCardKeepsTheEditedFieldInAShortWindow) {
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.resize(560, 700);
  window.makeKeyAndVisible();
  QApplication::setActiveWindow(&window);

  // Room enough: the card stands whole in the window and editing moves nothing.
  auto roomy = cardWithTwoFields();
  // Called before any editing, this has no saved origin to go back to and must leave the state as
  // it is.
  roomy->keyboardWillHide();  // no editing began: nothing to undo
  EXPECT_FALSE(roomy->keyboardHasBeenShown);
  host->present(roomy);
  ASSERT_TRUE(test::waitUntil([&] { return roomy->textFields[0]->hasFocus(); }));
  EXPECT_TRUE(shownInMask(*roomy, roomy->alertView));
  // Set when a field begins editing: the card's place before it is moved for that field. Here it
  // equals the present place, so nothing was moved.
  ASSERT_TRUE(roomy->tempFrameOrigin);
  EXPECT_EQ(*roomy->tempFrameOrigin, roomy->alertOrigin());
  test::saveScreenshot(window, "alert_card_roomy_window.png");
  // A click beside the card reaches the mask through what lies over it.
  roomy->dismissWithBackgroudTouch = true;
  // What lies at (5, 5) may be another widget over the mask; the click is sent to that one, in its
  // own coordinates, as a real click would be.
  QWidget* beside = roomy->alertMaskBackground->childAt(5, 5);
  ASSERT_TRUE(beside);
  QTest::mouseClick(beside, Qt::LeftButton, {}, beside->mapFrom(roomy->alertMaskBackground.data(), QPoint(5, 5)));
  ASSERT_EQ(host->presentedViewController(), nullptr);

  // A window too short for the card: what has the focus is always in view.
  window.resize(560, 230);
  ASSERT_TRUE(test::waitUntil([&] { return window.height() == 230; }));
  auto card = cardWithTwoFields();
  host->present(card);
  QLineEdit* first = card->textFields[0];
  QLineEdit* second = card->textFields[1];
  ASSERT_TRUE(test::waitUntil([&] { return first->hasFocus(); }));
  // At a height of 230 the whole card cannot be inside the mask; the focused field has to be.
  EXPECT_FALSE(shownInMask(*card, card->alertView));
  EXPECT_TRUE(shownInMask(*card, first));
  QTest::keyClicks(QApplication::focusWidget(), "Atlas");
  EXPECT_EQ(first->text(), "Atlas");
  // Remembers the origin saved for the first field, to show that going on to the second does not
  // overwrite it with the moved position.
  const QPoint before = *card->tempFrameOrigin;

  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_TRUE(second->hasFocus());
  EXPECT_TRUE(shownInMask(*card, second));
  EXPECT_EQ(*card->tempFrameOrigin, before);  // the first origin is kept
  QTest::keyClicks(second, "Atlas");

  // The window shrinks further while the field is edited.
  window.resize(560, 190);
  // The mask follows the window's size later, and the visibility check is measured against the
  // mask.
  ASSERT_TRUE(test::waitUntil([&] { return card->alertMaskBackground->height() == window.height(); }));
  EXPECT_TRUE(test::waitUntil([&] { return shownInMask(*card, second); }));
  test::saveScreenshot(window, "alert_card_short_window.png");

  // Return ends the editing, and the keyboard goes on to the card's first button, told to a screen
  // reader; the card stands where that button is in view. The Return reaches nothing under the card.
  test::AccessibleEventLog told;
  // Watches the view under the card: a Return passed up from the field could press a default
  // button there.
  ReturnsReaching under(host->view());
  QTest::keyClick(second, Qt::Key_Return);
  EXPECT_FALSE(second->hasFocus());
  // The end of editing clears both the flag and the saved origin, so the next field to be edited
  // saves a new one.
  EXPECT_FALSE(card->keyboardHasBeenShown);
  EXPECT_FALSE(card->tempFrameOrigin);
  auto* cancel = qobject_cast<PMAlertAction*>(QApplication::focusWidget());
  ASSERT_TRUE(cancel);
  EXPECT_EQ(cancel->text(), "Cancel");
  EXPECT_TRUE(shownInMask(*card, cancel));
  // Compares the last event that was told, as role and name; the next line asks the focused widget
  // the same, so the two cannot drift apart.
  EXPECT_EQ(told.lastFocusSpoken(), QStringLiteral("%1 Cancel").arg(int(QAccessible::Button)));
  EXPECT_EQ(test::spokenFocus(), QStringLiteral("%1 Cancel").arg(int(QAccessible::Button)));
  EXPECT_EQ(under.count, 0);
  EXPECT_EQ(host->presentedViewController(), card.get()) << "Return in a field chooses no button";
  test::saveScreenshot(window, "alert_card_after_return.png");
  // In the first field it goes on to the second, brought into view.
  first->setFocus();
  QTest::keyClick(first, Qt::Key_Return);
  EXPECT_TRUE(second->hasFocus());
  EXPECT_TRUE(shownInMask(*card, second));

  // The buttons are reached with Tab and brought into view too.
  first->setFocus();
  QTest::keyClick(first, Qt::Key_Tab);
  // From the last field Tab leaves the fields for the buttons, which ends the editing just as
  // Return does.
  QTest::keyClick(second, Qt::Key_Tab);
  auto* focused = QApplication::focusWidget();
  ASSERT_TRUE(qobject_cast<PMAlertAction*>(focused));
  EXPECT_TRUE(shownInMask(*card, focused));
  EXPECT_FALSE(card->keyboardHasBeenShown);
  QTest::mouseClick(focused, Qt::LeftButton, {}, focused->rect().center());
  EXPECT_EQ(host->presentedViewController(), nullptr);
}

// A screen placed while it is hidden takes the first focus once it shows,
// however late: a loaded machine may show a screen (its fade in done) seconds
// after it was placed.
TEST_F(Screens, AScreenShownLateStillTakesTheFirstFocus) {
  auto screen = std::make_shared<ui::ViewController>();
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* root = new QWidget(&window);
  layout->addWidget(root);
  auto* first = new QPushButton("First", root);
  new QPushButton("Second", root);
  // Hidden explicitly, so showing the window does not show it along with the rest.
  root->hide();
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Asked while root cannot take the focus; the request has to wait for the show instead of
  // running out of tries.
  focusFirstControlWhenNoneHasIt(root, screen.get());
  QTest::qWait(1200);  // longer than the tries of a shown screen last
  // Nothing else in the window may get the focus in the meantime, "Second" included.
  EXPECT_EQ(QApplication::focusWidget(), nullptr);
  root->show();
  EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == first; }));
}

// A form without a text field (sign in or sign up, say) shown in a window
// where nothing has the focus: its first control takes it.
TEST_F(Screens, AFormWithoutFieldsGivesTheFocusToItsFirstControl) {
  // Two buttons and no field: the search for a first field has to fall back to the first control.
  struct Choices : BaseViewController {
    using BaseViewController::BaseViewController;
    QPointer<QPushButton> first;
    void loadView() override {
      auto* root = new QWidget;
      auto* layout = new QVBoxLayout(root);
      layout->addWidget(first = new QPushButton("Sign in", root));
      layout->addWidget(new QPushButton("Sign up", root));
      setView(root);
    }
  };
  auto screen = std::make_shared<Choices>(generic, "Choices");
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // The precondition: a control that already had the focus would keep it.
  ASSERT_EQ(QApplication::focusWidget(), nullptr);
  // The view joins a window that is already shown and active, so no activation comes that could
  // place the focus.
  layout->addWidget(screen->view());
  screen->focusFirstFieldSoon();
  EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == screen->first.data(); }));
}

// A form opened as a sheet over the window, its field coming a moment after the sheet's window is
// active, tells a screen reader of that field alone: not first the sheet's first Tab stop, and not
// given up for the field under the sheet that opened it. Escape gives that field the keyboard again.
TEST_F(Screens, AFormSheetWhoseFieldComesLateTellsOnlyThatField) {
  // A screen whose field is made after it has appeared. The button is there from the start and
  // must not be taken as the first focus in the meantime.
  struct Late : BaseViewController {
    using BaseViewController::BaseViewController;
    QPointer<QLineEdit> name;
    void loadView() override {
      auto* root = new QWidget;
      auto* layout = new QVBoxLayout(root);
      layout->addWidget(new QPushButton("Rows", root));  // the window's first Tab stop
      setView(root);
    }
    void viewDidAppear(bool) override {
      // The view is the timer's context object, so the call is dropped if the view is destroyed
      // before the 100 ms are over.
      QTimer::singleShot(100, view(), [this] {
        name = new QLineEdit(view());
        name->setAccessibleName("Key");
        view()->layout()->addWidget(name);
        // A widget made under a parent that is already visible starts hidden.
        name->show();
      });
    }
  };
  auto base = std::make_shared<FormScreen>(generic, "Base");
  ui::Window window(base);
  window.resize(600, 400);
  window.makeKeyAndVisible();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  // Puts the focus under the sheet, the place it must neither stay in nor return to before Escape.
  base->field->setFocus(Qt::OtherFocusReason);  // a search field, say
  test::AccessibleEventLog told;
  auto screen = std::make_shared<Late>(generic, "Late");
  screen->createEntityAdapter = std::make_shared<Form>();
  auto nav = std::make_shared<ui::NavigationController>(screen);
  nav->modalPresentationStyle = ui::PresentationStyle::formSheet;
  base->present(nav);
  ASSERT_TRUE(test::waitUntil([&] { return screen->name && QApplication::focusWidget() == screen->name.data(); }))
      << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
  QTest::qWait(100);
  QStringList heard;
  for (const auto& e : told.focusEvents()) heard << QStringLiteral("%1 %2").arg(int(e.role)).arg(e.name);
  // The joined text has to match in full, so one extra event, from the button or the base's field,
  // fails the test.
  EXPECT_EQ(heard.join(", ").toStdString(), std::to_string(int(QAccessible::EditableText)) + " Key");
  QTest::keyClick(screen->name, Qt::Key_Escape);
  EXPECT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == base->field.data(); }));
}

// Once the user has clicked or typed on a form, a field that comes late takes
// no focus: the control the screen gave it in answer keeps it.
TEST_F(Screens, TheFirstFieldTakesNoFocusOnceTheUserHasActed) {
  // The field starts disabled and cannot take the focus, which leaves Verify as the first control
  // that can.
  struct Step : BaseViewController {
    using BaseViewController::BaseViewController;
    QPointer<QLineEdit> name;
    QPointer<QPushButton> verify, connect;
    void loadView() override {
      auto* root = new QWidget;
      auto* layout = new QVBoxLayout(root);
      layout->addWidget(name = new QLineEdit(root));
      layout->addWidget(verify = new QPushButton("Verify", root));
      layout->addWidget(connect = new QPushButton("Connect", root));
      name->setEnabled(false);
      setView(root);
    }
  };
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "Space" : "click");
    auto screen = std::make_shared<Step>(generic, "Step");
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    layout->addWidget(screen->view());
    // Answers the click the way a step does: the field becomes able to take the focus just as the
    // screen gives it to Connect, so a pending try would take it away.
    QObject::connect(screen->verify, &QPushButton::clicked, screen->view(), [&] {
      screen->name->setEnabled(true);
      screen->connect->setFocus(Qt::OtherFocusReason);
    });
    screen->focusFirstFieldSoon();
    ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == screen->verify.data(); }));
    if (byKey)
      QTest::keyClick(screen->verify, Qt::Key_Space);
    else
      QTest::mouseClick(screen->verify, Qt::LeftButton, {}, screen->verify->rect().center());
    // Click and key are handled before the call returns, so Connect must have the focus already.
    ASSERT_EQ(QApplication::focusWidget(), screen->connect.data());
    QTest::qWait(200);  // ten tries' time
    EXPECT_EQ(QApplication::focusWidget(), screen->connect.data());
  }
}

// A wizard's page that shows late still gets its first stop focused and the
// bar's buttons after its own controls.
TEST_F(Screens, AWizardPageShownLateIsFocusedWithTheBarAfterIt) {
  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  auto* frame = new WizardFrame(nullptr, &window);
  layout->addWidget(frame);
  // The bar's primary button is the wizard's next button, expected last in the Tab order.
  QPushButton* next = frame->useOwnBar()->primaryButton;
  auto* content = new QWidget;
  auto* contentLayout = new QVBoxLayout(content);
  auto* field = new QLineEdit(content);
  contentLayout->addWidget(field);
  // The page is put in while the window is still hidden, so its first stop cannot be focused yet.
  frame->showPage(WizardFrame::titledPage("Step", content));
  // As long as the wait in the late screen test above, so tries that give up after a time would be
  // over.
  QTest::qWait(1200);
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == field; }));
  // The Tab order has to run from the page's last control to Back and on to the primary button,
  // although the bar was made before the page.
  EXPECT_EQ(field->nextInFocusChain(), frame->backButton());
  EXPECT_EQ(frame->backButton()->nextInFocusChain(), next);
}
