/*
 * Builds a page switch from image segments and turns a change of segment into a page for a
 * delegate. The segment index and the numeric value of UpdateKeyPage are the same number here:
 * configure places segments by it and didChangeSegment casts it back. The delegate is held weakly,
 * so a change after it is gone is dropped. A second, plain screen just wraps a table for its owner
 * to fill.
 */
#include "Tavrine/pickers/PickerControls.h"

#include <QToolButton>

#include <QVBoxLayout>

#include "platform/strings/Strings.h"

namespace tavrine {

// The constructor is private, so outside code creates the switch here; it has no parent, and the
// caller owns it.
TavrineSegmentedControl* TavrineSegmentedControl::loadFromNib() { return new TavrineSegmentedControl; }

TavrineSegmentedControl::TavrineSegmentedControl(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  segmentedControl = new SegmentedControl(this);
  layout->addWidget(segmentedControl);
  segmentedControl->removeAllSegments();
  connect(segmentedControl, &SegmentedControl::valueChanged, this, &TavrineSegmentedControl::didChangeSegment);
}

const char* TavrineSegmentedControl::iconName(UpdateKeyPage page) {
  switch (page) {
    case UpdateKeyPage::basics: return "icon_page_basics";
    case UpdateKeyPage::tags: return "icon_page_tags";
    case UpdateKeyPage::advanced: return "icon_page_advanced";
    case UpdateKeyPage::screenshots: return "icon_page_screenshots";
    case UpdateKeyPage::conversation: return "icon_page_discuss";
  }
  return "";
}

void TavrineSegmentedControl::configure(const std::vector<UpdateKeyPage>& pages) {
  for (UpdateKeyPage page : pages) {
    // An insert position may not lie past the end, so the page's value is capped at the current
    // count. With the five pages in order, the counts 0 to 4 equal the values and each lands at
    // its own index.
    const int index = std::min(static_cast<int>(page), segmentedControl->numberOfSegments());
    segmentedControl->insertImageSegment(iconName(page), index);
  }
  if (segmentedControl->numberOfSegments() > 0) segmentedControl->setSelectedSegmentIndex(0);
}

void TavrineSegmentedControl::configureSegment(const SegmentedControlConfig& config) {
  if (config.segmentIndex < 0 || config.segmentIndex >= segmentedControl->numberOfSegments()) return;
  if (config.image) {
    // Replacing an image means removing and inserting the segment, which can disturb the
    // selection; the index is saved here and put back afterwards.
    const int selected = segmentedControl->selectedSegmentIndex();
    // The new segment keeps what the old one said: its tooltip is its name for a screen reader.
    QToolButton* old = segmentedControl->segmentButton(config.segmentIndex);
    const QString tip = old ? old->toolTip() : QString();
    segmentedControl->removeSegment(config.segmentIndex);
    segmentedControl->insertImageSegment(*config.image, config.segmentIndex);
    if (QToolButton* now = segmentedControl->segmentButton(config.segmentIndex)) now->setToolTip(tip);
    segmentedControl->setSelectedSegmentIndex(selected);
  } else {
    segmentedControl->setTitle(QString::fromStdString(config.title()), config.segmentIndex);
  }
}

void TavrineSegmentedControl::didChangeSegment() {
  const int index = segmentedControl->selectedSegmentIndex();
  // A negative index means that no segment is selected; past the last page the cast would give no
  // valid page.
  if (index < 0 || index > static_cast<int>(UpdateKeyPage::conversation)) return;
  if (auto d = delegate.lock()) d->didSelectPage(static_cast<UpdateKeyPage>(index));
}

void GenericTableVC::loadView() {
  auto* root = new QWidget;
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(0, 0, 0, 0);
  mainView = new PickerTable(root);
  layout->addWidget(mainView);
  setView(root);
}

}  // namespace tavrine
