#pragma once
// The kit's text entry: a multi-line text view whose background follows whether the user
// may interact with it, with an optional soft shadow; and a single-line field whose text
// sits inside insets. GUI thread.

#include <QLineEdit>
#include <QTextEdit>

#include "Tavrine/ui_kit/controls/StyledLayer.h"

namespace tavrine {

class TavrineTextView : public QTextEdit, public StyledBorder {
  Q_OBJECT
 public:
  explicit TavrineTextView(QWidget* parent = nullptr);

  QColor normalBackgroundColor() const { return normalBackground_; }
  void setNormalBackgroundColor(const QColor& color);
  QColor disabledBackgroundColor() const { return disabledBackground_; }
  void setDisabledBackgroundColor(const QColor& color);
  // Takes effect at the next layout.
  bool hasShadows = false;

  bool isUserInteractionEnabled() const { return interactionEnabled_; }
  void setUserInteractionEnabled(bool enabled);
  void applyStyle();
  void awakeFromNib() { applyStyle(); }
  // The layout pass: rebuilds or removes the shadow.
  void layoutSubviews();
  QColor backgroundColor() const { return layer_.backgroundColor; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void repaintStyled() override;

 private:
  void setBackground(const QColor& color);
  QColor normalBackground_;
  QColor disabledBackground_;
  bool interactionEnabled_ = true;
};

class TavrineTextField : public QLineEdit {
  Q_OBJECT
 public:
  explicit TavrineTextField(QWidget* parent = nullptr);
  double insetLeft() const { return left_; }
  double insetRight() const { return right_; }
  double insetTop() const { return top_; }
  double insetBottom() const { return bottom_; }
  void setInsetLeft(double v);
  void setInsetRight(double v);
  void setInsetTop(double v);
  void setInsetBottom(double v);
  // The bounds made smaller by the insets: where the text is laid out and edited.
  QRectF textRect(const QRectF& bounds) const;

 private:
  void applyInsets();
  double left_ = 15, right_ = 15, top_ = 0, bottom_ = 0;
};

}  // namespace tavrine
