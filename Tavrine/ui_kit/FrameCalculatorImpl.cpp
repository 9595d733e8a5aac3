/*
 * Computes a view's frame in a container's coordinates by adding up parent origins; each call
 * overwrites the same result members, so calls on one object must not overlap.
 */
#include "Tavrine/ui_kit/FrameCalculatorImpl.h"

#include <QWidget>

namespace tavrine {

QRectF FrameCalculatorImpl::calculateFrame(const QWidget& view, const QWidget& container) {
  QRect f = view.geometry();
  resultingFrameX = f.x();
  resultingFrameY = f.y();
  resultingWidth = f.width();
  resultingHeight = f.height();
  addSuperviewOrigins(view, container);
  return {resultingFrameX, resultingFrameY, resultingWidth, resultingHeight};
}

QRectF FrameCalculatorImpl::calculateFrameOfRect(const QWidget& view, const QWidget& container, QRectF rect) {
  // The rect is in the view's own coordinates, so the view's origin in its parent is added first.
  resultingFrameX = rect.x() + view.geometry().x();
  resultingFrameY = rect.y() + view.geometry().y();
  resultingWidth = rect.width();
  resultingHeight = rect.height();
  addSuperviewOrigins(view, container);
  return {resultingFrameX, resultingFrameY, resultingWidth, resultingHeight};
}

// The container's own origin is left out: a view at (10, 5) in a panel at (100, 40) inside the
// container ends at (110, 45).
void FrameCalculatorImpl::addSuperviewOrigins(const QWidget& view, const QWidget& container) {
  for (const QWidget* parent = view.parentWidget(); parent && parent != &container; parent = parent->parentWidget()) {
    resultingFrameX += parent->geometry().x();
    resultingFrameY += parent->geometry().y();
  }
}

}  // namespace tavrine
