#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QTest>
#include <gtest/gtest.h>

#include "PanelLayout/Lattiva.h"
#include "platform/ui/NavigationController.h"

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
