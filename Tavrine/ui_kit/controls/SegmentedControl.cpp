/*
 * Keeps three lists in the same order: the buttons, their optional image names and the layout's
 * items. One index addresses all of them, so insertion and removal change them together and shift
 * the selected index. The buttons are checkable, but their checked state is only a display of that
 * index, rewritten after each change to it.
 */
#include "Tavrine/ui_kit/controls/SegmentedControl.h"

#include <QHBoxLayout>
#include <QToolButton>
#include <algorithm>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/controls/KitImages.h"
#include "platform/ui/KeyboardConventions.h"

namespace tavrine {

SegmentedControl::SegmentedControl(QWidget* parent) : QWidget(parent), row_(new QHBoxLayout(this)) {
  row_->setContentsMargins(0, 0, 0, 0);
  row_->setSpacing(0);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void SegmentedControl::insertSegment(const QString& title, int index) {
  index = std::clamp(index, 0, numberOfSegments());
  auto* b = new QToolButton(this);
  b->setCheckable(true);
  b->setText(title);
  b->setToolButtonStyle(Qt::ToolButtonTextOnly);
  b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  b->setMinimumHeight(scaledPoints(30));
  // Space chooses a segment; Return on it is the form's, as on its other controls.
  b->setProperty(platform::ui::kLeavesReturnToForm, true);
  // The lambda holds the button, not its index, which later insertions and removals may shift.
  connect(b, &QToolButton::clicked, this, [this, b] { segmentClicked(b); });
  segments_.insert(segments_.begin() + index, b);
  images_.insert(images_.begin() + index, std::nullopt);
  row_->insertWidget(index, b);
  // Keeps the same button selected: with 1 selected, an insertion at 1 makes it 2. With no
  // selection, -1 stays as it is.
  if (selected_ >= index) ++selected_;
  restyle();
}

void SegmentedControl::insertImageSegment(const std::string& imageName, int index) {
  insertSegment(QString(), index);
  // Finds the place insertSegment used. With two segments, index 9 was clamped to 2; now that
  // there are three, the upper limit is again 2.
  index = std::clamp(index, 0, numberOfSegments() - 1);
  images_[index] = imageName;
  QToolButton* b = segments_[index];
  b->setToolButtonStyle(Qt::ToolButtonIconOnly);
  b->setIcon(QIcon(kitImage(imageName, scaledPoints(20))));
}

void SegmentedControl::removeSegment(int index) {
  if (index < 0 || index >= numberOfSegments()) return;
  delete segments_[index].data();
  segments_.erase(segments_.begin() + index);
  images_.erase(images_.begin() + index);
  // Removing the selected segment leaves none selected, without a signal.
  if (selected_ == index) selected_ = noSegment;
  else if (selected_ > index) --selected_;
  restyle();
}

void SegmentedControl::removeAllSegments() {
  while (numberOfSegments() > 0) removeSegment(0);
}

void SegmentedControl::setTitle(const QString& title, int index) {
  if (QToolButton* b = segmentButton(index)) b->setText(title);
}

QString SegmentedControl::titleForSegment(int index) const {
  QToolButton* b = segmentButton(index);
  return b ? b->text() : QString();
}

std::optional<std::string> SegmentedControl::imageForSegment(int index) const {
  if (index < 0 || index >= numberOfSegments()) return std::nullopt;
  return images_[index];
}

void SegmentedControl::setWidth(int width, int index) {
  if (QToolButton* b = segmentButton(index)) b->setFixedWidth(width);
}

QToolButton* SegmentedControl::segmentButton(int index) const {
  if (index < 0 || index >= numberOfSegments()) return nullptr;
  return segments_[index];
}

void SegmentedControl::setSelectedSegmentIndex(int index) {
  // An index out of range clears the selection.
  selected_ = (index >= 0 && index < numberOfSegments()) ? index : noSegment;
  restyle();
}

void SegmentedControl::segmentClicked(QToolButton* button) {
  const auto it = std::find(segments_.begin(), segments_.end(), button);
  const int index = static_cast<int>(it - segments_.begin());
  const bool changed = index != selected_;
  selected_ = index;
  // A click toggles a checkable button, so clicking the selected segment would uncheck it; this
  // checks it again.
  restyle();
  if (changed) emit valueChanged();
}

void SegmentedControl::restyle() {
  for (int i = 0; i < numberOfSegments(); ++i) segments_[i]->setChecked(i == selected_);
}

}  // namespace tavrine
