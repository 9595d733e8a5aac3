#pragma once
// Where a widget, or a rectangle inside it, lies in the coordinates of an ancestor:
// the origins of the widgets strictly between them are added (scroll offsets are not).
// One call at a time per instance.

#include <QRectF>

class QWidget;

namespace tavrine {

class FrameCalculator {
 public:
  virtual ~FrameCalculator() = default;
  virtual QRectF calculateFrameOfRect(const QWidget& view, const QWidget& container, QRectF rect) = 0;
  virtual QRectF calculateFrame(const QWidget& view, const QWidget& container) = 0;
};

class FrameCalculatorImpl : public FrameCalculator {
 public:
  QRectF calculateFrameOfRect(const QWidget& view, const QWidget& container, QRectF rect) override;
  QRectF calculateFrame(const QWidget& view, const QWidget& container) override;
  void addSuperviewOrigins(const QWidget& view, const QWidget& container);

  double resultingFrameX = 0, resultingFrameY = 0, resultingWidth = 0, resultingHeight = 0;
};

}  // namespace tavrine
