/*
 * Builds outlines with selected rounded corners and paints a layer's parts with them. Background
 * and border are separate calls, so that a control can draw its content between them. StyledBorder
 * holds its own copy of the border values; its setters write both copies and then ask the control
 * to repaint.
 */
#include "Tavrine/ui_kit/controls/StyledLayer.h"

#include <QPainter>

#include "Tavrine/ui_kit/controls/KitColors.h"

namespace tavrine {

void StyledBorder::setBorderWidth(double width) {
  borderWidth_ = layer_.borderWidth = width;
  repaintStyled();
}
void StyledBorder::setBorderColor(const QColor& color) {
  borderColor_ = layer_.borderColor = color;
  repaintStyled();
}
void StyledBorder::setCornerRadius(double radius) {
  cornerRadius_ = layer_.cornerRadius = radius;
  repaintStyled();
}
// The constructor sets only the stored values, so the layer has its own defaults until this or the
// setters run.
void StyledBorder::writeBorderToLayer() {
  layer_.cornerRadius = cornerRadius_;
  layer_.borderColor = borderColor_;
  layer_.borderWidth = borderWidth_;
}

QPainterPath roundedPath(const QRectF& r, double radius, unsigned corners) {
  QPainterPath path;
  // A rectangle of 40 by 20 limits a radius of 15 to 10, so opposite arcs never overlap.
  radius = std::min({radius, r.width() / 2, r.height() / 2});
  if (radius <= 0 || corners == 0) {
    path.addRect(r);
    return path;
  }
  const double d = radius * 2;
  auto corner = [&](unsigned c) { return (corners & c) != 0; };
  path.moveTo(r.left() + (corner(topLeftCorner) ? radius : 0), r.top());
  if (corner(topRightCorner)) {
    path.lineTo(r.right() - radius, r.top());
    // Qt measures angles anticlockwise from three o'clock, so a sweep of -90 follows the clockwise
    // outline, here from the top to the right side.
    path.arcTo(QRectF(r.right() - d, r.top(), d, d), 90, -90);
  } else {
    path.lineTo(r.topRight());
  }
  if (corner(bottomRightCorner)) {
    path.lineTo(r.right(), r.bottom() - radius);
    path.arcTo(QRectF(r.right() - d, r.bottom() - d, d, d), 0, -90);
  } else {
    path.lineTo(r.bottomRight());
  }
  if (corner(bottomLeftCorner)) {
    path.lineTo(r.left() + radius, r.bottom());
    path.arcTo(QRectF(r.left(), r.bottom() - d, d, d), 270, -90);
  } else {
    path.lineTo(r.bottomLeft());
  }
  if (corner(topLeftCorner)) {
    path.lineTo(r.left(), r.top() + radius);
    path.arcTo(QRectF(r.left(), r.top(), d, d), 180, -90);
  } else {
    path.lineTo(r.topLeft());
  }
  path.closeSubpath();
  return path;
}

void StyledLayer::paintBackground(QPainter& painter, const QRectF& bounds) const {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  if (shadow) {
    QColor c = shadow->shadowColor;
    c.setAlphaF(shadow->opacity);
    painter.fillPath(shadow->path.translated(shadow->offset), c);
    if (shadow->fill.isValid()) painter.fillPath(shadow->path, shadow->fill);
  }
  if (backgroundColor.alpha() > 0) painter.fillPath(roundedPath(bounds, cornerRadius, maskedCorners), backgroundColor);
  painter.restore();
}

void StyledLayer::paintBorder(QPainter& painter, const QRectF& bounds) const {
  if (borderWidth <= 0 || borderColor.alpha() == 0) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  // The pen straddles its path: an inset of 1 for a border 2 wide puts the outer edge on the
  // bounds.
  const double inset = borderWidth / 2;
  painter.setPen(QPen(borderColor, borderWidth));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(roundedPath(bounds.adjusted(inset, inset, -inset, -inset), cornerRadius, maskedCorners));
  painter.restore();
}

void StyledLayer::rebuildShadow(const QRectF& bounds, double dy) {
  ShadowLayer s;
  // Shortened to leave room for the offset: with a height of 32 and dy 1, the path is 31 high and
  // its shifted copy ends at 32.
  s.path = roundedPath(bounds.adjusted(0, 0, 0, -std::max(1.0, dy)), cornerRadius);
  s.fill = backgroundColor;
  s.shadowColor = systemDarkGrayColor();
  s.offset = QPointF(0, dy);
  s.opacity = 0.5;
  shadow = s;
}

}  // namespace tavrine
