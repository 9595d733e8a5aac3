#include "Tavrine/ui_kit/controls/StyledTextInput.h"

#include <QPainter>
#include <cmath>

#include "Tavrine/ui_kit/controls/KitColors.h"

namespace tavrine {

TavrineTextView::TavrineTextView(QWidget* parent)
    : QTextEdit(parent),
      StyledBorder(kitColor("color_transparent"), 6),
      normalBackground_(systemBackgroundColor()),
      disabledBackground_(systemGrayColor()) {
  setFrameShape(QFrame::NoFrame);
  viewport()->setAutoFillBackground(false);
  setAcceptRichText(false);
}

void TavrineTextView::repaintStyled() { viewport()->update(); }
void TavrineTextView::setNormalBackgroundColor(const QColor& color) {
  normalBackground_ = color;
  setBackground(color);
}
void TavrineTextView::setDisabledBackgroundColor(const QColor& color) {
  disabledBackground_ = color;
  if (!interactionEnabled_) setBackground(color);
}
void TavrineTextView::setUserInteractionEnabled(bool enabled) {
  interactionEnabled_ = enabled;
  setReadOnly(!enabled);
  setBackground(enabled ? normalBackground_ : disabledBackground_);
}
void TavrineTextView::setBackground(const QColor& color) {
  layer_.backgroundColor = color;
  viewport()->update();
}

void TavrineTextView::applyStyle() {
  setBackground(normalBackground_);
  layer_.masksToBounds = false;  // the shadow shows outside
  writeBorderToLayer();
}

void TavrineTextView::layoutSubviews() {
  if (hasShadows)
    layer_.rebuildShadow(QRectF(viewport()->rect()), 0.5);
  else
    layer_.shadow.reset();
  viewport()->update();
}

void TavrineTextView::resizeEvent(QResizeEvent* event) {
  QTextEdit::resizeEvent(event);
  layoutSubviews();
}

void TavrineTextView::paintEvent(QPaintEvent* event) {
  {
    QPainter p(viewport());
    layer_.paintBackground(p, viewport()->rect());
  }
  QTextEdit::paintEvent(event);
  QPainter p(viewport());
  layer_.paintBorder(p, viewport()->rect());
}

TavrineTextField::TavrineTextField(QWidget* parent) : QLineEdit(parent) { applyInsets(); }

void TavrineTextField::setInsetLeft(double v) {
  left_ = v;
  applyInsets();
}
void TavrineTextField::setInsetRight(double v) {
  right_ = v;
  applyInsets();
}
void TavrineTextField::setInsetTop(double v) {
  top_ = v;
  applyInsets();
}
void TavrineTextField::setInsetBottom(double v) {
  bottom_ = v;
  applyInsets();
}

QRectF TavrineTextField::textRect(const QRectF& b) const {
  return QRectF(b.x() + left_, b.y() + top_, b.width() - left_ - right_, b.height() - top_ - bottom_);
}

void TavrineTextField::applyInsets() {
  auto px = [](double v) { return static_cast<int>(std::lround(v)); };
  setTextMargins(px(left_), px(top_), px(right_), px(bottom_));
}

}  // namespace tavrine
