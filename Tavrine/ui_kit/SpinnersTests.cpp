// The screen's spinner and blocking overlay, offscreen.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QTest>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/Spinners.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"

using namespace tavrine;
namespace rx = platform::rx;

namespace {

// The smallest screen that can be built: an empty widget is view enough for the spinner to be
// placed in.
class SpinnerScreen : public BaseViewController {
 public:
  using BaseViewController::BaseViewController;

 protected:
  void loadView() override { setView(new QWidget); }
};

// Records what reaches the window's overlay host.
struct OverlayLog : BlockingOverlayHost {
  std::vector<std::string> log;
  std::shared_ptr<void> displayBlockingOverlay(QWidget* window, bool dimmed) override {
    log.push_back(dimmed ? "show dimmed" : "show");
    return BlockingOverlayHost::displayBlockingOverlay(window, dimmed);
  }
  void removeBlockingOverlay(QWidget* window, const std::shared_ptr<void>& overlay) override {
    log.push_back(overlay ? "remove" : "remove nothing");
    BlockingOverlayHost::removeBlockingOverlay(window, overlay);
  }
};

struct SpinnerTest : ::testing::Test {
  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.spinner"));
  std::shared_ptr<SpinnerScreen> screen = std::make_shared<SpinnerScreen>(generic, "SpinnerScreen");
  std::shared_ptr<OverlayLog> host = std::make_shared<OverlayLog>();
  void SetUp() override { setBlockingOverlayHost(host); }
  // Null puts a plain host back, so later tests don't write to this log.
  void TearDown() override { setBlockingOverlayHost(nullptr); }
  // A widget counts as visible only when its ancestors are shown too, so the view must be on
  // screen for this to be more than 0.
  int visibleSpinners() {
    int n = 0;
    for (auto* s : screen->view()->findChildren<TavrineSpinner*>()) n += s->isVisible();
    return n;
  }
};

}  // namespace

// The second request replaces the first: one spinner remains, and it has lost the text "Loading
// keys" because the new request brought none.
TEST_F(SpinnerTest, OneSpinnerAtATimeSizedAndPlacedAThirdDown) {
  screen->view()->resize(600, 400);
  screen->view()->show();
  screen->showSpinner(std::string("Loading keys"), false);
  screen->showSpinner(std::nullopt, false);
  EXPECT_EQ(visibleSpinners(), 1);
  auto* spinner = qobject_cast<TavrineSpinner*>(screen->spinnerView.data());
  ASSERT_TRUE(spinner);
  EXPECT_TRUE(spinner->activityText->text().isEmpty());
  EXPECT_TRUE(spinner->activityIndicator->isAnimating());
  EXPECT_EQ(spinner->size(), QSize(scaledPoints(180), scaledPoints(150)));
  EXPECT_NEAR(spinner->geometry().center().x(), 300, 1);
  // A third of the view's height: 400 / 3 is about 133. The tolerance of 1 absorbs whole-pixel
  // rounding.
  EXPECT_NEAR(spinner->geometry().center().y(), 133, 1);
  screen->hideSpinner();
  EXPECT_EQ(visibleSpinners(), 0);
  // Two shows and one hide each ask the host to remove an overlay, though none was ever put up.
  EXPECT_EQ(host->log, (std::vector<std::string>{"remove nothing", "remove nothing", "remove nothing"}));
}

TEST_F(SpinnerTest, BlockingOverlayNeedsAWindowAndSwallowsClicks) {
  screen->showSpinner(std::nullopt, true);  // not in a window yet: nothing
  EXPECT_FALSE(screen->overlayPanel);
  EXPECT_TRUE(host->log.empty());

  QWidget window;
  auto* layout = new QVBoxLayout(&window);
  layout->addWidget(screen->view());
  auto* button = new QPushButton("Behind", &window);
  layout->addWidget(button);
  int clicks = 0;
  QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
  window.resize(400, 300);
  window.show();
  screen->showSpinner(std::nullopt, true);
  EXPECT_TRUE(screen->overlayPanel);
  // A blocking request shows the overlay in place of the in-view spinner.
  EXPECT_EQ(visibleSpinners(), 0);
  const QPoint behind = button->geometry().center();
  // childAt gives the topmost visible child at that point, which must now be the overlay and not
  // the button.
  QWidget* top = window.childAt(behind);
  ASSERT_NE(top, button);
  // mouseClick sends to the widget it is given, so the click goes to the one on top, with the
  // point mapped into its coordinates.
  QTest::mouseClick(top, Qt::LeftButton, {}, top->mapFrom(&window, behind));
  EXPECT_EQ(clicks, 0);
  screen->hideSpinner();
  EXPECT_FALSE(screen->overlayPanel);
  // The overlay is removed with deleteLater, so the pending deletes are sent by hand instead of
  // waiting for an event loop.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QTest::mouseClick(button, Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  // The first request left no entry, as it stopped for want of a window before reaching these
  // calls.
  EXPECT_EQ(host->log, (std::vector<std::string>{"remove nothing", "show dimmed", "remove"}));

  // It has no parent, so the test owns it.
  std::unique_ptr<HUDTavrineSpinner> hud(HUDTavrineSpinner::loadFromNib());
  EXPECT_EQ(hud->activityTextTopConstraint(), 0);
  EXPECT_TRUE(hud->activityText->text().isEmpty());
}

// Checks the bar as built, before any screen has configured its buttons.
TEST(BottomBarTest, FreshBarShowsOnlyTheDisabledPrimaryButton) {
  MacStyleBottomBar bar;
  bar.resize(900, 40);
  bar.show();
  EXPECT_TRUE(bar.primaryButton->isVisible());
  EXPECT_FALSE(bar.primaryButton->isEnabled());
  for (QWidget* hidden : {static_cast<QWidget*>(bar.cancelButton.data()), static_cast<QWidget*>(bar.deleteButton.data()),
                          static_cast<QWidget*>(bar.options1Button.data()),
                          static_cast<QWidget*>(bar.leadingInfoButton.data()),
                          static_cast<QWidget*>(bar.trailingInfoButton.data())})
    EXPECT_FALSE(hidden->isVisible());
  EXPECT_TRUE(bar.separatorLine->isVisible());
  EXPECT_EQ(bar.separatorHeight, 0.5);
  // The width follows the bar's own 900, while the height is a scaled 44 and not the 40 it was
  // resized to.
  EXPECT_EQ(bar.intrinsicContentSize(), QSize(900, scaledPoints(44)));
  // A bar that was never resized or shown answers with a fixed size instead.
  EXPECT_EQ(MacStyleBottomBar().intrinsicContentSize(), QSize(7700, 34));
}
