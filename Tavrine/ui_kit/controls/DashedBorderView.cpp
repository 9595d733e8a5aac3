/*
 * Keeps a dashed outline as a path and a pen, and strokes it when the widget paints.
 * layoutSubviews builds both from the public settings and the current bounds, and painting uses
 * only what was built last, so a changed setting shows after the next pass, which a resize also
 * runs. The corner radius acts at once on the widget's mask, but on the outline only at that pass.
 */
#include "Tavrine/ui_kit/controls/DashedBorderView.h"

#include <QPainter>
#include <QRegion>

namespace tavrine {

DashedBorderTavrineView::DashedBorderTavrineView(QWidget* parent) : QWidget(parent) {}

void DashedBorderTavrineView::setCornerRadius(double radius) {
  cornerRadius_ = radius;
  if (radius > 0) {
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius, radius);
    setMask(QRegion(clip.toFillPolygon().toPolygon()));
  } else {
    clearMask();
  }
  update();
}

void DashedBorderTavrineView::layoutSubviews() {
  DashBorder border;
  border.pen = QPen(dashColor, dashWidth);
  // A dash pattern is counted in line widths; a zero width or pattern draws a solid line.
  if (dashWidth > 0 && (dashLength > 0 || betweenDashesSpace > 0))
    border.pen.setDashPattern({std::max(dashLength, 0.01) / dashWidth, std::max(betweenDashesSpace, 0.01) / dashWidth});
  const QRectF bounds(rect());
  if (cornerRadius_ > 0)
    border.path.addRoundedRect(bounds, cornerRadius_, cornerRadius_);
  else
    border.path.addRect(bounds);
  dashBorder_ = std::move(border);  // replaces the previous outline
  update();
}

void DashedBorderTavrineView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (cornerRadius_ > 0) setCornerRadius(cornerRadius_);  // the clip follows the bounds
  layoutSubviews();
}

void DashedBorderTavrineView::paintEvent(QPaintEvent*) {
  // Qt strokes a pen of width 0 as a one-pixel line, so a zero width has to stop here for nothing
  // to be drawn.
  if (!dashBorder_ || dashBorder_->pen.widthF() <= 0 || dashBorder_->pen.color().alpha() == 0) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(dashBorder_->pen);
  p.setBrush(Qt::NoBrush);
  p.drawPath(dashBorder_->path);
}

}  // namespace tavrine
