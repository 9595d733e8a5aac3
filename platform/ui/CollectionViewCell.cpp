/*
 * Holds the state of one row and shows it in two ways: selection, highlight and alternation
 * schedule a repaint that picks the background, while a tick is only announced to assistive
 * programs.
 */
#include "platform/ui/CollectionViewCell.h"

#include <QAccessible>
#include <QPainter>

namespace platform::ui {

CollectionViewCell::CollectionViewCell(QWidget* parent) : QWidget(parent) {}

void CollectionViewCell::setSelected(bool selected) {
  if (selected_ == selected) return;
  selected_ = selected;
  update();
}

void CollectionViewCell::setHighlighted(bool highlighted) {
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  update();
}

void CollectionViewCell::setTick(std::optional<bool> ticked) {
  if (tick_ == ticked) return;
  // Only a tick that changes is told: a row made (or remade) with its tick is heard as it reads.
  const bool changed_ = tick_.has_value() && ticked.has_value();
  tick_ = ticked;
  if (!changed_ || !QAccessible::isActive()) return;
  QAccessible::State changed;
  // Names the state that changed, not its new value, so going from true to false sets it too.
  changed.checked = true;
  QAccessibleStateChangeEvent event(this, changed);
  QAccessible::updateAccessibility(&event);
}

void CollectionViewCell::setAlternate(bool alternate) {
  if (alternate_ == alternate) return;
  alternate_ = alternate;
  update();
}

void CollectionViewCell::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  // One background at most: a selected cell with drawsSelection off falls through to the highlight
  // or alternate color.
  if (drawsSelection && selected_) {
    // The Active group keeps this color the same when the window is inactive.
    p.fillRect(rect(), pal.color(QPalette::Active, QPalette::Highlight));
  } else if (highlighted_) {
    QColor c = pal.color(QPalette::Highlight);
    // 60 of 255 is about 24% opaque, so what lies beneath shows through.
    c.setAlpha(60);
    p.fillRect(rect(), c);
  } else if (alternate_) {
    p.fillRect(rect(), pal.color(QPalette::AlternateBase));
  }
}

}  // namespace platform::ui
