#pragma once
// What the styled controls draw in place of a platform layer: corner radius with a
// choice of rounded corners, border, background, and an optional soft drop shadow
// rebuilt at each layout. GUI thread.

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <optional>

class QPainter;

namespace tavrine {

enum Corner : unsigned {
  topLeftCorner = 1,      // min-X, min-Y
  topRightCorner = 2,     // max-X, min-Y
  bottomLeftCorner = 4,   // min-X, max-Y
  bottomRightCorner = 8,  // max-X, max-Y
  allCorners = 15,
};

QPainterPath roundedPath(const QRectF& rect, double radius, unsigned corners = allCorners);

struct ShadowLayer {
  QPainterPath path;
  QColor fill;
  QColor shadowColor;
  QPointF offset;
  double opacity = 0.5;
};

struct StyledLayer {
  double cornerRadius = 0;
  double borderWidth = 0;
  QColor borderColor = Qt::black;
  QColor backgroundColor = Qt::transparent;
  unsigned maskedCorners = allCorners;
  bool masksToBounds = false;
  std::optional<ShadowLayer> shadow;  // drawn first, behind everything else

  // Background (and shadow) under the content.
  void paintBackground(QPainter& painter, const QRectF& bounds) const;
  // Border over the content.
  void paintBorder(QPainter& painter, const QRectF& bounds) const;
  // A shadow over the bounds in the current fill, offset down by `dy`.
  void rebuildShadow(const QRectF& bounds, double dy);
};

// The border and corner radius a nib sets on a styled control, kept in step with its
// layer: a value set later reaches the layer and repaints the control at once.
class StyledBorder {
 public:
  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  QColor borderColor() const { return borderColor_; }
  void setBorderColor(const QColor& color);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
  const StyledLayer& layer() const { return layer_; }

 protected:
  StyledBorder(QColor borderColor, double cornerRadius) : borderColor_(borderColor), cornerRadius_(cornerRadius) {}
  ~StyledBorder() = default;
  // The three values written to the layer, as waking from the nib does.
  void writeBorderToLayer();
  virtual void repaintStyled() = 0;
  StyledLayer layer_;

 private:
  double borderWidth_ = 0;
  QColor borderColor_;
  double cornerRadius_;
};

}  // namespace tavrine
