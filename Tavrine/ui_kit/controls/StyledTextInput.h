#pragma once
// The kit's text entry: a multi-line text view whose background follows whether the user
// may interact with it, with an optional soft shadow; and a single-line field whose text
// sits inside insets. GUI thread.

#include <QLineEdit>
#include <QTextEdit>

#include "Tavrine/ui_kit/controls/StyledLayer.h"

namespace tavrine {

class TavrineTextView : public QTextEdit {
  Q_OBJECT
 public:
  explicit TavrineTextView(QWidget* parent = nullptr);

  double borderWidth() const { return borderWidth_; }
  void setBorderWidth(double width);
  QColor borderColor() const { return borderColor_; }
  void setBorderColor(const QColor& color);
  double cornerRadius() const { return cornerRadius_; }
  void setCornerRadius(double radius);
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
  const StyledLayer& layer() const { return layer_; }
  QColor backgroundColor() const { return layer_.backgroundColor; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void setBackground(const QColor& color);
  double borderWidth_ = 0;
  QColor borderColor_;
  QColor normalBackground_;
  QColor disabledBackground_;
  double cornerRadius_ = 6;
  bool interactionEnabled_ = true;
  StyledLayer layer_;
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
