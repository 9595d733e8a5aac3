/*
 * Exercises the tap, hover, accessibility and layout helpers on real widgets, without a user or a
 * shown window except where layout needs one. Events go straight to the widget with sendEvent, so
 * their effect can be checked on the next line, through a tap counter, the palette or the
 * accessible interface.
 */
#include "Tavrine/shared/ui/ViewExtensions.h"

#include <gtest/gtest.h>

#include "platform/ui/ColorAssets.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QLabel>
#include <QMouseEvent>

#include "Tavrine/shared/ui/AppColors.h"

namespace {

class Target : public QObject {
  Q_OBJECT
 public:
  int taps = 0;
  Q_INVOKABLE void tapped() { ++taps; }
};

// The last buttons argument is the state after the event: left is down after the press, none after
// the release. The point (2, 2) must lie inside the widget.
void click(QWidget* w) {
  const QPointF at(2, 2);
  QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

}  // namespace

TEST(ViewExtensions, TapHoverAndRemoval) {
  // Registered first, because the result of namedColor is dereferenced below.
  platform::ui::registerColor("color_primary_blue", 0x46A2FF);
  platform::ui::registerColor("color_search_text_background", 0xFFE066);
  platform::ui::registerColor("color_highlighted_cell", 0xD6E9FF);
  QWidget container;
  container.resize(50, 50);
  auto* label = new QLabel("x", &container);
  label->resize(20, 20);
  Target target;
  tavrine::addTapAndHoverGestures(label, &target, "tapped");
  click(label);
  EXPECT_EQ(target.taps, 1);

  QHoverEvent enter(QEvent::HoverEnter, QPointF(1, 1), QPointF(1, 1), QPointF(-1, -1));
  QApplication::sendEvent(label, &enter);
  EXPECT_EQ(label->palette().color(label->backgroundRole()), *tavrine::namedColor("color_highlighted_cell"));
  QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(-1, -1), QPointF(1, 1));
  QApplication::sendEvent(label, &leave);
  EXPECT_EQ(label->palette().color(label->backgroundRole()), label->palette().color(QPalette::Window));

  // The count must stay at 1 after the second click.
  tavrine::removeAllGestureRecognizers(label);
  click(label);
  EXPECT_EQ(target.taps, 1);
}

// A label named before it takes taps is heard as a button by its name, not as the text it was.
TEST(ViewExtensions, ATapTargetNamedFirstIsHeardAsAButton) {
  QWidget container;
  auto* mark = new QLabel(&container);
  mark->setAccessibleName("Remove French");
  ASSERT_EQ(QAccessible::queryAccessibleInterface(mark)->role(), QAccessible::StaticText);
  Target target;
  tavrine::addTapGesture(mark, &target, "tapped");
  // Qt keeps one accessible interface per object and the query above has already made one, so the
  // role has to change in spite of that.
  QAccessibleInterface* told = QAccessible::queryAccessibleInterface(mark);
  EXPECT_EQ(told->role(), QAccessible::Button);
  EXPECT_EQ(told->text(QAccessible::Name).toStdString(), "Remove French");
  // Configured again (its taps taken off and put back), it stays the same object for them.
  tavrine::removeAllGestureRecognizers(mark);
  tavrine::addTapGesture(mark, &target, "tapped");
  EXPECT_EQ(QAccessible::queryAccessibleInterface(mark), told);
}

TEST(ViewExtensions, PinCentreAndRender) {
  QWidget container;
  auto* child = new QWidget(&container);
  tavrine::pinToEdges(child, &container);
  // Resized after pinning, so the child must follow its container; showing it and processing
  // events lets the layout run before the geometry is read.
  container.resize(80, 60);
  container.show();
  QApplication::processEvents();
  EXPECT_EQ(child->geometry(), QRect(0, 0, 80, 60));
  // The image is in device pixels: at a ratio of 2 it is 160 by 120.
  EXPECT_EQ(tavrine::renderedImage(&container).size(), QSize(80, 60) * container.devicePixelRatioF());

  QWidget other;
  QWidget stranger;
  tavrine::centerInContainer(&stranger, &other);  // not inside: nothing happens
  EXPECT_EQ(other.layout(), nullptr);
}

#include "ViewExtensionsTests.moc"
