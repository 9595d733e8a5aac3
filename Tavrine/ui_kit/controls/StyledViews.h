#pragma once
// The kit's container view and labels: a border, a corner radius and a choice of rounded
// corners set like a nib's attributes; and a label with adjustable insets on a coloured
// background. GUI thread.

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "Tavrine/ui_kit/controls/StyledLayer.h"

class QHBoxLayout;

namespace tavrine {

struct DirectionalInsets {
  double top = 0, leading = 0, bottom = 0, trailing = 0;
};

class TavrineView : public QWidget, public StyledBorder {
  Q_OBJECT
 public:
  explicit TavrineView(QWidget* parent = nullptr);

  // The corner flags take effect at the next applyStyle.
  bool roundTopRightCorner = true;
  bool roundBottomRightCorner = true;
  bool roundBottomLeftCorner = true;
  bool roundTopLeftCorner = true;

  void applyStyle();
  // As a view woken from its nib: the style applied.
  void awakeFromNib() { applyStyle(); }
  void setBackgroundColor(const QColor& color);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void repaintStyled() override { update(); }
};

class TavrineLabel : public QLabel, public StyledBorder {
  Q_OBJECT
 public:
  explicit TavrineLabel(QWidget* parent = nullptr);
  explicit TavrineLabel(const QString& text, QWidget* parent = nullptr);
  void applyStyle();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void repaintStyled() override { update(); }
};

// A label inside a coloured content view with four insets; its height includes them.
class PaddedTavrineLabel : public QWidget {
  Q_OBJECT
 public:
  explicit PaddedTavrineLabel(QWidget* parent = nullptr);
  QPointer<QWidget> contentView;
  QPointer<TavrineLabel> primaryLabel;
  // The width reported as intrinsic: 10000 until the first layout, then the frame's.
  int preferredMaxLayoutWidth = 10000;

  void configure(const QString& text, const std::optional<QFont>& font = std::nullopt,
                 const std::optional<QColor>& background = std::nullopt,
                 const std::optional<DirectionalInsets>& insets = std::nullopt);
  DirectionalInsets margins() const;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QHBoxLayout* margins_ = nullptr;
};

}  // namespace tavrine
