#pragma once
// The drop area of the cells that take dropped files and images: a dashed outline along
// the bounds, rebuilt at every layout pass, optionally with rounded corners. GUI thread.

#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QWidget>
#include <optional>

namespace tavrine {

class DashedBorderTavrineView : public QWidget {
  Q_OBJECT
 public:
  explicit DashedBorderTavrineView(QWidget* parent = nullptr);
  double cornerRadius() const { return cornerRadius_; }
  // Also clips the view to its rounded bounds while the radius is above 0.
  void setCornerRadius(double radius);
  // The drawing settings take effect at the next layout pass.
  double dashWidth = 0;
  QColor dashColor = Qt::transparent;
  double dashLength = 0;
  double betweenDashesSpace = 0;
  bool clipsToBounds() const { return cornerRadius_ > 0; }

  // The outline now installed: a path over the bounds and the pen that strokes it.
  struct DashBorder {
    QPainterPath path;
    QPen pen;
  };
  const std::optional<DashBorder>& dashBorder() const { return dashBorder_; }
  void layoutSubviews();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  double cornerRadius_ = 0;
  std::optional<DashBorder> dashBorder_;
};

}  // namespace tavrine
