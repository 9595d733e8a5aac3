// The small window of a Git integration run over its adapter, with a fake
// run: its stages, a failure, cancelling, the pull request's link, and the
// window opened from a "trackProgress" activity.
#include <gtest/gtest.h>

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include "Tavrine/git/screens/GenericProgressViewController.h"
#include "Tavrine/git/screens/ProgressWindow.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace progress_window_tests {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

// Hosts a screen in a real window and gives the tests one project and one background queue to
// share. Results from that queue arrive some time after the call that caused them, so the tests
// poll with waitUntil instead of checking at once.
class GitRunProgressScreens : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Runs once for the suite, before the first fixture object is built, so that no screen is
    // created ahead of the main scheduler and the colors.
    installQtMainScheduler();
    registerUiKitColors();
  }

  GitRunProgressScreens() { project.id = "P"; }
  ~GitRunProgressScreens() override {
    // The window is built over the navigation controller, so it goes first. Both are gone before
    // the remaining members, the scheduler among them, are destroyed.
    window.reset();
    nav.reset();
  }

  // Wraps the root in a navigation controller and sizes the window before it is shown, so the
  // first layout already has the size asked for.
  void show(std::shared_ptr<ui::ViewController> root, QSize size) {
    nav = std::make_shared<ui::NavigationController>(root);
    window = std::make_unique<ui::Window>(nav);
    window->resize(size);
    window->makeKeyAndVisible();
  }

  ProjectViewModel project;
  // A serial queue: work put on it runs one piece at a time and in order, so payloads cannot
  // overtake each other there.
  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

// Takes the place of a real integration run: a test sends each payload by hand and counts the
// starts. A publish relay keeps nothing for later subscribers, so the first payload is sent only
// once runs has reached 1.
struct FakeRun : GitRunTracking {
  rx::PublishRelay<ProgressPayload> progress;
  int runs = 0;
  rx::Observable<ProgressPayload> gitIntegrationProgress() const override { return progress.asObservable(); }
  void runAndTrack(const GitIntegrationViewModel&, const ProjectViewModel&, const UserViewModel&) override { ++runs; }
};

// Takes one screen through a whole run, so the steps depend on their order: the 500 set by the
// first payload is what the failure after it has to leave alone.
TEST_F(GitRunProgressScreens, GitRunWindowFollowsStagesAndCancels) {
  auto run = std::make_shared<FakeRun>();
  // The run is the only collaborator these steps need; the three before it stay null.
  auto adapter = std::make_shared<GenericProgressAdapter>(generic, generic, nullptr, nullptr, nullptr, run);
  GitIntegrationViewModel integration;
  integration.id = "g";
  UserViewModel user;
  user.id = "u";
  adapter->configure(integration, project, user);
  auto screen = std::make_shared<GenericProgressViewController>(generic, adapter, nullptr);
  show(screen, {420, 260});
  ASSERT_TRUE(test::waitUntil([&] { return run->runs == 1; }));
  // No payload has been sent yet, so this is the text the screen starts with.
  EXPECT_EQ(screen->progressDescription->text().toStdString(), localized("task_starting"));

  // The bar counts in thousandths of the payload's fraction: 0.5 becomes 500 and 1.0 becomes 1000.
  run->progress.accept({0.5f, ProgressMessage::compressingFiles, nullptr, {}, {}});
  ASSERT_TRUE(test::waitUntil([&] { return screen->progressView->value() == 500; }));
  EXPECT_EQ(screen->progressDescription->text().toStdString(), localized("progress_compressing_files"));
  test::saveScreenshot(*window, "git-run-progress.png");

  // Any failure but a cancellation is shown and leaves text and bar as they were.
  run->progress.accept({0.0f, ProgressMessage::notApplicable, std::make_exception_ptr(std::runtime_error("no network")), {}, {}});
  ASSERT_TRUE(test::waitUntil([&] { return screen->presentedViewController() != nullptr; }));
  // The failing payload carried 0.0, so a bar still at 500 shows that its fraction was not taken
  // over.
  EXPECT_EQ(screen->progressView->value(), 500);
  screen->presentedViewController()->dismiss(false);

  // click() calls its slots directly, so the flag can be read without waiting. Cancelling is only
  // a request: the payload sent next still moves the bar and the text.
  screen->macStyleBottomBar->cancelButton->click();
  EXPECT_TRUE(run->didRequestToCancel);
  run->progress.accept({1.0f, ProgressMessage::done, nullptr, {}, {}});
  ASSERT_TRUE(test::waitUntil([&] { return screen->progressView->value() == 1000; }));
  EXPECT_EQ(screen->progressDescription->text().toStdString(), localized("common_done"));
  // Neither the failure nor the request to cancel started the integration again, and a finished
  // run without an address keeps the link hidden.
  EXPECT_EQ(run->runs, 1);
  EXPECT_FALSE(screen->resultLink->isVisible());

  // The pull request's address is shown as a link, and the window waits to be closed.
  std::string opened;
  // Records the address instead of opening it. The lambda refers to a local string, so it is
  // replaced at the end of the test.
  setLinkOpener([&](const std::string& url) { opened = url; });
  run->progress.accept({1.0f, ProgressMessage::done, nullptr, "https://git.example/ada/app/pull/7", {}});
  ASSERT_TRUE(test::waitUntil([&] { return screen->resultLink->isVisible(); }));
  EXPECT_TRUE(screen->resultLink->text().contains("href=\"https://git.example/ada/app/pull/7\""));
  EXPECT_EQ(screen->macStyleBottomBar->cancelButton->text().toStdString(), localized("title_close"));
  test::saveScreenshot(*window, "git-run-pull-request.png");
  // Emits the label's signal directly, which spares the test from finding the link's place inside
  // the rich text.
  emit screen->resultLink->linkActivated("https://git.example/ada/app/pull/7");
  EXPECT_EQ(opened, "https://git.example/ada/app/pull/7");
  setLinkOpener([](const std::string&) {});
}

// Follows the records from the activity through the factory into the adapter, then measures the
// finished window.
TEST_F(GitRunProgressScreens, TheProgressWindowRunsTheIntegrationOfItsActivityAndClosesWithoutOne) {
  auto run = std::make_shared<FakeRun>();
  std::shared_ptr<GenericProgressAdapter> adapter;
  // openProgressWindow calls this factory itself. Storing the adapter in the outer variable lets
  // the test look at what the window's screen was configured with.
  auto makeScreen = [&] {
    adapter = std::make_shared<GenericProgressAdapter>(generic, generic, nullptr, nullptr, nullptr, run);
    return std::make_shared<GenericProgressViewController>(generic, adapter, nullptr);
  };
  GitIntegrationViewModel integration;
  integration.id = "g1";
  UserViewModel user;
  user.id = "u1";
  // A QPointer turns null when its window is destroyed, so the wait below can test it before using
  // it.
  QPointer<AuxiliaryWindow> opened = openProgressWindow(trackProgressActivity(integration, project, user), makeScreen);
  ASSERT_TRUE(test::waitUntil([&] { return run->runs == 1; }));
  // The ids must survive the trip into the activity's data and back out of it.
  ASSERT_TRUE(adapter && adapter->integration && adapter->project && adapter->currentUser);
  EXPECT_EQ(adapter->integration->id, "g1");
  EXPECT_EQ(adapter->project->id, project.id);
  EXPECT_EQ(adapter->currentUser->id, "u1");
  run->progress.accept({0.25f, ProgressMessage::downloadingKeys, nullptr, {}, {}});
  ASSERT_TRUE(test::waitUntil([&] { return adapter && opened && opened->isVisible(); }));
  // The window is as wide as meant and tall enough for its whole column.
  EXPECT_EQ(opened->width(), scaledPoints(420));
  EXPECT_GE(opened->height(), scaledPoints(210));
  auto* shown = dynamic_cast<GenericProgressViewController*>(opened->rootViewController());
  ASSERT_TRUE(shown);
  // The height is compared in layout units, not in pixels: at a device ratio of 2, a pixmap 128
  // pixels high needs 64.
  EXPECT_GE(shown->titleImage->height(), shown->titleImage->pixmap().deviceIndependentSize().height())
      << "the icon is cut off";
  EXPECT_GE(shown->progressDescription->height(), shown->progressDescription->sizeHint().height());
  test::saveScreenshot(*opened, "git-run-window.png");
  // Done with a long address, from a branch of another name than asked for:
  // every text and button shows whole in the window's fixed size.
  const std::string note = "From the new branch tavrine_l10n-2 (tavrine_l10n exists).";
  run->progress.accept({1.0f, ProgressMessage::done, nullptr,
                        "https://git.example/grace-hopper/flow-matic-compiler-translations/pull/1234", note});
  // The note takes the place of the usual text for the done stage, so its arrival marks the
  // payload as shown.
  ASSERT_TRUE(test::waitUntil([&] { return shown->progressDescription->text().toStdString() == note; }));
  // Keeps the event loop running so that the layout settles around the new texts before anything
  // is measured.
  QTest::qWait(50);
  int labels = 0;
  for (auto* label : opened->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(opened)) continue;
    ++labels;
    // Positions are relative to each label's parent, so they are mapped to the window before being
    // compared with its rectangle.
    const QRect placed(label->mapTo(opened, QPoint(0, 0)), label->size());
    EXPECT_TRUE(opened->rect().contains(placed)) << label->text().toStdString();
    // The height of a wrapping label depends on the width it was given; for one that does not
    // wrap, the size hint is enough.
    const int needed = label->wordWrap() ? label->heightForWidth(label->width()) : label->sizeHint().height();
    EXPECT_GE(label->height(), needed) << "cut: " << label->text().toStdString();
    // A wrapping label may be narrower than its text on one line, so its width is held only to 0,
    // which cannot fail.
    EXPECT_GE(label->width(), label->wordWrap() ? 0 : label->sizeHint().width()) << label->text().toStdString();
  }
  // Without this count the loop would also pass if it found no visible label at all.
  EXPECT_GE(labels, 4) << "icon, title, stage and the link";
  for (auto* button : opened->findChildren<QPushButton*>())
    if (button->isVisibleTo(opened)) {
      EXPECT_TRUE(opened->rect().contains(QRect(button->mapTo(opened, QPoint(0, 0)), button->size())));
      EXPECT_GE(button->height(), button->minimumSizeHint().height());
    }
  test::saveScreenshot(*opened, "git-run-window-done.png");
  opened->close();

  // The user's data missing: no window, and nothing runs.
  auto broken = trackProgressActivity(integration, project, user);
  // Only the user's entry goes; the integration and the project stay readable, so the null below
  // comes from this one gap.
  broken.userInfo.erase(std::string(kProgressUserKey));
  EXPECT_EQ(openProgressWindow(broken, makeScreen), nullptr);
  // Still the single run of the first window.
  EXPECT_EQ(run->runs, 1);
}

}  // namespace progress_window_tests
}  // namespace tavrine
