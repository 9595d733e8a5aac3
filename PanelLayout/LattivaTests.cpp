#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

#include <vector>

#include "PanelLayout/Lattiva.h"
#include "platform/ui/NavigationController.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine::panels {
namespace {

TEST(LattivaWidget, DraggingADividerResizesThePanel) {
  Lattiva layout;
  layout.model().setWidthFraction(Panel::navigation(), 0.35);
  layout.model().show(std::make_shared<platform::ui::ViewController>(), Panel::navigation());
  layout.model().show(std::make_shared<platform::ui::ViewController>(), Panel::center());
  layout.resize(1000, 600);
  layout.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&layout));
  auto* slot = layout.slotWidget(Panel::navigation());
  ASSERT_TRUE(slot && slot->isVisible());
  EXPECT_EQ(slot->width(), 350);
  auto* divider = layout.dividerWidget(Panel::navigation());
  ASSERT_TRUE(divider);
  QPoint at = divider->rect().center();
  QTest::mousePress(divider, Qt::LeftButton, {}, at);
  QMouseEvent move(QEvent::MouseMove, QPointF(at + QPoint(60, 0)), divider->mapToGlobal(QPointF(at + QPoint(60, 0))),
                   Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(divider, &move);
  // The divider followed the pointer, which is over its middle again.
  QTest::mouseRelease(divider, Qt::LeftButton, {}, at);
  EXPECT_EQ(slot->width(), 410);
  EXPECT_EQ(layout.slotWidget(Panel::center())->x(), 411);
}

// An animated hide folds the panel against its edge before it goes; an animated
// show unfolds it; the dividers are back at the end.
TEST(LattivaWidget, AnimatedPanelsFoldAndUnfoldOverTheTransition) {
  Lattiva layout;
  auto config = layout.model().configuration();
  config.panelTransitionDuration = 0.15;
  layout.model().setConfiguration(config);
  layout.model().setWidthFraction(Panel::navigation(), 0.35);
  layout.model().show(std::make_shared<platform::ui::ViewController>(), Panel::navigation());
  layout.model().show(std::make_shared<platform::ui::ViewController>(), Panel::center());
  layout.resize(1000, 600);
  layout.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&layout));
  auto* slot = layout.slotWidget(Panel::navigation());
  auto* centre = layout.slotWidget(Panel::center());
  ASSERT_EQ(slot->width(), 350);
  layout.model().hidePanel(Panel::navigation(), Trilean::no, {}, true);
  EXPECT_TRUE(slot->isVisible());  // still folding
  ASSERT_TRUE(QTest::qWaitFor([&] { return !slot->isVisible(); }, 3000));
  EXPECT_EQ(centre->geometry(), QRect(0, 0, 1000, 600));
  layout.model().showPanel(Panel::navigation(), {}, true);
  EXPECT_TRUE(slot->isVisible());
  EXPECT_LT(slot->width(), 350);  // starts folded
  ASSERT_TRUE(QTest::qWaitFor([&] { return layout.dividerWidget(Panel::navigation()) != nullptr; }, 3000));
  EXPECT_EQ(slot->width(), 350);
  EXPECT_EQ(centre->x(), 351);
  // Without an animation the same hide is immediate.
  layout.model().hidePanel(Panel::navigation(), Trilean::no);
  EXPECT_FALSE(slot->isVisible());
}

// A screen that keeps the sizes it was laid out at and painted at.
class Sized : public platform::ui::ViewController {
 public:
  std::vector<QSize> laidOut, painted;

 protected:
  void loadView() override {
    auto* root = new QLabel(QStringLiteral("Rows of a long list, laid out once"));
    root->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    root->setAutoFillBackground(true);
    root->installEventFilter(&watch_);
    watch_.screen = this;
    setView(root);
  }

 private:
  struct Watch : QObject {
    Sized* screen = nullptr;
    bool eventFilter(QObject* watched, QEvent* event) override {
      auto* view = static_cast<QWidget*>(watched);
      if (event->type() == QEvent::Resize) screen->laidOut.push_back(view->size());
      if (event->type() == QEvent::Paint) screen->painted.push_back(view->size());
      return false;
    }
  } watch_;
};

// A panel coming or going animated keeps its screen at its full size all along, the slot
// showing the part the fold leaves in view (the leading panel's far end): its first frame is
// its final layout, not a column a few pixels wide that grows, and the screen is laid out once.
TEST(LattivaWidget, AnAnimatedPanelsScreenIsLaidOutAtItsFullSizeFromItsFirstFrame) {
  for (const Panel& panel : {Panel::navigation(), Panel::inspector()}) {
    SCOPED_TRACE(panel.index);
    Lattiva layout;
    auto config = layout.model().configuration();
    config.panelTransitionDuration = 0.2;
    layout.model().setConfiguration(config);
    layout.model().setWidthFraction(panel, 0.35);
    layout.model().show(std::make_shared<platform::ui::ViewController>(), Panel::center());
    layout.resize(1000, 600);
    layout.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&layout));
    auto screen = std::make_shared<Sized>();
    layout.model().show(screen, panel, {}, true);
    auto* slot = layout.slotWidget(panel);
    ASSERT_TRUE(slot);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->painted.empty(); }, 3000));
    EXPECT_LT(slot->width(), 350) << "the first frame is one of the fold's";
    const QSize first = screen->painted.front();
    if (panel == Panel::navigation()) {
      // Its far end shows, next to the centre.
      EXPECT_EQ(screen->view()->mapTo(slot, QPoint(screen->view()->width() - 1, 0)).x(), slot->width() - 1);
      tavrine::test::saveScreenshot(layout, "panel-coming-first-frame.png");
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return layout.dividerWidget(panel) != nullptr; }, 3000));
    EXPECT_EQ(slot->width(), 350);
    const QSize full = screen->view()->size();
    EXPECT_EQ(first, full) << "the first frame at the final size";
    EXPECT_EQ(screen->view()->mapTo(slot, QPoint(0, 0)).x(), 0);
    layout.model().hidePanel(panel, Trilean::no, {}, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !slot->isVisible(); }, 3000));
    for (const QSize& size : screen->laidOut) EXPECT_EQ(size, full) << "laid out once, at its size";
    for (const QSize& size : screen->painted) EXPECT_EQ(size, full);
  }
}

// A panel's screen replaced or let go of while the panel slides: the next state lays out the
// screen it shows, and a screen gone meanwhile is gone from the slot too.
TEST(LattivaWidget, AScreenReplacedOrGoneWhileItsPanelSlidesLeavesTheSlotSound) {
  Lattiva layout;
  auto config = layout.model().configuration();
  config.panelTransitionDuration = 0.2;
  layout.model().setConfiguration(config);
  layout.model().setWidthFraction(Panel::navigation(), 0.35);
  layout.model().show(std::make_shared<platform::ui::ViewController>(), Panel::center());
  layout.resize(1000, 600);
  layout.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&layout));
  auto first = std::make_shared<Sized>();
  layout.model().show(first, Panel::navigation(), {}, true);
  QTest::qWait(40);
  auto second = std::make_shared<Sized>();
  layout.model().show(second, Panel::navigation());  // mid-slide, at once
  first.reset();
  auto* slot = layout.slotWidget(Panel::navigation());
  ASSERT_TRUE(QTest::qWaitFor([&] { return layout.dividerWidget(Panel::navigation()) != nullptr; }, 3000));
  QTest::qWait(20);
  ASSERT_EQ(slot->layout()->count(), 1);
  EXPECT_EQ(slot->width(), 350);
  EXPECT_EQ(second->view()->mapTo(slot, QPoint(0, 0)).x(), 0);
  EXPECT_EQ(second->view()->width(), 350);
  // Let go of mid-slide out.
  layout.model().hidePanel(Panel::navigation(), Trilean::yes, {}, true);
  QTest::qWait(40);
  second.reset();
  layout.model().show(std::make_shared<Sized>(), Panel::navigation());
  QTest::qWait(300);
  ASSERT_EQ(slot->layout()->count(), 1);
  EXPECT_EQ(slot->layout()->itemAt(0)->widget()->width(), 350);
}

// A screen of two fields, the first one named.
class Fields : public platform::ui::ViewController {
 public:
  explicit Fields(QString name) : name_(std::move(name)) {}
  QLineEdit* first = nullptr;
  QLineEdit* second = nullptr;

 protected:
  void loadView() override {
    auto* root = new QWidget;
    auto* column = new QVBoxLayout(root);
    first = new QLineEdit(root);
    first->setObjectName(name_);
    second = new QLineEdit(root);
    column->addWidget(first);
    column->addWidget(second);
    setView(root);
  }

 private:
  QString name_;
};

// A panel that goes while it has the keyboard gives it back to the control that had
// it when the panel came, animated or not; with that control gone, to the centre's first.
TEST(LattivaWidget, APanelThatGoesGivesTheFocusBackToWhatOpenedIt) {
  for (const double duration : {0.0, 0.1}) {
    SCOPED_TRACE(duration);
    Lattiva layout;
    auto config = layout.model().configuration();
    config.panelTransitionDuration = duration;
    layout.model().setConfiguration(config);
    auto list = std::make_shared<Fields>("list");
    layout.model().show(list, Panel::center());
    layout.resize(1000, 600);
    layout.show();
    layout.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&layout));
    list->second->setFocus();
    auto editor = std::make_shared<Fields>("editor");
    layout.model().show(editor, Panel::inspector(), {}, duration > 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->first && editor->first->isVisible(); }, 3000));
    editor->first->setFocus();
    layout.model().hidePanel(Panel::inspector(), Trilean::no, {}, duration > 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !layout.slotWidget(Panel::inspector())->isVisible(); }, 3000));
    QTest::qWait(10);
    EXPECT_EQ(QApplication::focusWidget(), list->second);

    // Its opener hidden meanwhile: the centre's first control.
    layout.model().show(editor, Panel::inspector());
    editor->second->setFocus();
    list->second->hide();
    layout.model().hidePanel(Panel::inspector(), Trilean::no);
    EXPECT_EQ(QApplication::focusWidget(), list->first);

    // The focus left the panel before it went: it stays where the user took it.
    layout.model().show(editor, Panel::inspector());
    editor->second->setFocus();
    list->second->show();
    list->second->setFocus();
    layout.model().hidePanel(Panel::inspector(), Trilean::no);
    EXPECT_EQ(QApplication::focusWidget(), list->second);
  }
}

// The keyboard taken from a panel to a control of the window beside the layout (its toolbar)
// stays there as the panel goes, animated or not, however long ago the panel had it.
TEST(LattivaWidget, APanelThatGoesLeavesTheFocusTheUserTookOutOfTheLayout) {
  for (const double duration : {0.0, 0.1}) {
    SCOPED_TRACE(duration);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* toolbar = new QLineEdit(&window);
    auto* layout = new Lattiva(&window);
    column->addWidget(toolbar);
    column->addWidget(layout, 1);
    auto config = layout->model().configuration();
    config.panelTransitionDuration = duration;
    layout->model().setConfiguration(config);
    auto list = std::make_shared<Fields>("list");
    layout->model().show(list, Panel::center());
    window.resize(1000, 600);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    list->second->setFocus();
    auto menu = std::make_shared<Fields>("menu");
    layout->model().show(menu, Panel::navigation(), {}, duration > 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->first && menu->first->isVisible(); }, 3000));
    menu->first->setFocus();
    toolbar->setFocus(Qt::BacktabFocusReason);
    layout->model().hidePanel(Panel::navigation(), Trilean::no, {}, duration > 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !layout->slotWidget(Panel::navigation())->isVisible(); }, 3000));
    QTest::qWait(10);
    EXPECT_EQ(QApplication::focusWidget(), toolbar);
  }
}

TEST(LattivaWidget, EmptyStateShowsOnlyWithoutPanels) {
  Lattiva layout;
  auto* empty = new QLabel("nothing here");
  layout.setEmptyStateView(empty);
  layout.resize(800, 500);
  layout.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&layout));
  EXPECT_TRUE(empty->isVisible());
  layout.model().show(std::make_shared<platform::ui::ViewController>(), Panel::center());
  EXPECT_FALSE(empty->isVisible());
  layout.model().hidePanel(Panel::center());
  EXPECT_TRUE(empty->isVisible());
}

}  // namespace
}  // namespace tavrine::panels
