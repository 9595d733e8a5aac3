/*
 * Builds rows that show a chosen value and pass requests to change it to a weakly held delegate.
 * buildLayout makes the widgets and picks valueArea_; awakeFromNib, which needs them, puts an
 * event filter on that area and on the chevron; configure fills the row and sets what responds.
 * Clicks and keys caught by the filter end in didTapOnDropDownMenu, taps on the clear button in
 * didTapOnClear. The titled variant reuses this by overriding showValue and setValueInteraction
 * and pointing valueArea_ at its own label.
 */
#include "Tavrine/ui_kit/rows/DropdownRows.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

void TappableView::mouseReleaseEvent(QMouseEvent* event) {
  TavrineView::mouseReleaseEvent(event);
  // Only a left release inside the view counts, so dragging off before letting go cancels the tap.
  if (tap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit tapped();
}

void DropdownCCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(2), scaledPoints(15), scaledPoints(2));
  dropdownText = new FloatingLabelTextField(this);
  dropdownText->field->setReadOnly(true);
  // Reached by Tab like the form's other fields; Space, Return or Down opens the picker.
  dropdownText->field->setFocusPolicy(Qt::TabFocus);
  const int side = scaledPoints(20);
  clearButton = new TappableView(this);
  clearButton->setFixedSize(side + scaledPoints(8), side + scaledPoints(8));
  auto* clearRow = new QHBoxLayout(clearButton);
  clearRow->setContentsMargins(0, 0, 0, 0);
  clearImage = new QLabel(clearButton);
  clearImage->setPixmap(platform::ui::symbolIcon("xmark.circle.fill").pixmap(side));
  // The icon lets the mouse through, so the release lands on clearButton, which is what emits
  // tapped.
  clearImage->setAttribute(Qt::WA_TransparentForMouseEvents);
  clearRow->addWidget(clearImage, 0, Qt::AlignCenter);
  dropDownImage = new QLabel(this);
  dropDownImage->setPixmap(platform::ui::symbolIcon("chevron.down").pixmap(side));
  row->addWidget(dropdownText, 1);
  row->addWidget(clearButton);
  row->addWidget(dropDownImage);
  valueArea_ = dropdownText->field;
  connect(clearButton, &TappableView::tapped, this, [this] { didTapOnClear(); });
  drawsSelection = false;
}

void DropdownCCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  // The filter goes on whichever widget buildLayout left in valueArea_; changing the pointer later
  // would not move it.
  valueArea_->installEventFilter(this);
  dropDownImage->installEventFilter(this);
  showValue(QString());
  clearButton->hide();
}

void DropdownCCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  showValue(QString());
  clearButton->hide();
  clearButton->setTap(false);
}

bool DropdownCCell::eventFilter(QObject* watched, QEvent* event) {
  if (watched == valueArea_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Down) {
      // The key is consumed even when the field is disabled, so it goes no further than this
      // filter.
      if (static_cast<QWidget*>(watched)->isEnabled()) didTapOnDropDownMenu();
      return true;
    }
  }
  // A press on the value or the chevron opens the picker; the field never edits.
  if ((watched == valueArea_ || watched == dropDownImage) && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (static_cast<QWidget*>(watched)->isEnabled() && !static_cast<QWidget*>(watched)->testAttribute(Qt::WA_TransparentForMouseEvents))
      didTapOnDropDownMenu();
    return true;
  }
  return BaseCollectionViewCell::eventFilter(watched, event);
}

void DropdownCCell::showValue(const QString& text) { dropdownText->setText(text); }

void DropdownCCell::setValueInteraction(bool enabled) {
  dropdownText->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
  dropdownText->field->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

void DropdownCCell::setDropdownText(const QString& text) {
  showValue(text);
  // Clear button and chevron exclude each other here: "French" shows the first, an empty string
  // the second.
  clearButton->setVisible(!text.isEmpty());
  dropDownImage->setVisible(text.isEmpty());
}

void DropdownCCell::configure(const DropdownViewModel& model, std::weak_ptr<DropdownMenuDelegate> d) {
  dropdownText->setPlaceholder(QString::fromStdString(model.placeholder));
  dropdownIntent = model.dropdownIntent;
  // This must come before the branches below: it shows the clear button for a non-empty value, and
  // two of them hide it again. The clearable branch leaves visibility alone, so an empty value has
  // no clear button even though its tap is attached.
  setDropdownText(QString::fromStdString(model.value));
  if (model.userInteractionStatus != UserInteractionStatus::interactionEnabled) {
    clearButton->setTap(false);
    clearButton->hide();
    clearButton->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setValueInteraction(false);
  } else if (model.clearButtonEnabled) {
    clearButton->setTap(true);
    clearButton->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    setValueInteraction(true);
  } else {
    clearButton->hide();
    clearButton->setTap(false);
    clearButton->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setValueInteraction(true);
  }
  delegate = std::move(d);
}

void DropdownCCell::didTapOnDropDownMenu() {
  if (auto d = delegate.lock()) d->didTapOnDropdown(dropdownIntent);
}

void DropdownCCell::didTapOnClear() {
  // The row is already blank when the delegate hears of it, and is cleared even if the delegate
  // has expired.
  setDropdownText(QString());
  if (auto d = delegate.lock()) d->didClearDropdown();
}

// ---- the titled table variant

void DropdownWithTitleCell::buildLayout() {
  // The base builds the whole row first, clear connection included. Its text field is then hidden
  // rather than removed, because configure still sets a placeholder on it.
  DropdownCCell::buildLayout();
  auto* row = static_cast<QHBoxLayout*>(layout());
  dropdownText->hide();
  auto* column = new QVBoxLayout;
  column->setSpacing(0);
  dropdownTitle = new TavrineLabel(this);
  dropdownTitle->setForegroundRole(QPalette::PlaceholderText);
  dropdownLabel = new TavrineLabel(this);
  column->addWidget(dropdownTitle);
  column->addWidget(dropdownLabel);
  row->insertLayout(0, column, 1);
  // Replaces the base's choice before awakeFromNib runs, so presses are filtered on the label.
  valueArea_ = dropdownLabel;
}

void DropdownWithTitleCell::awakeFromNib() {
  // The base call reaches the overridden showValue, so dropdownLabel has to exist by now.
  DropdownCCell::awakeFromNib();
  dropdownTitle->clear();
}

void DropdownWithTitleCell::prepareForReuse() {
  DropdownCCell::prepareForReuse();
  dropdownTitle->clear();
}

void DropdownWithTitleCell::showValue(const QString& text) { dropdownLabel->setText(text); }

void DropdownWithTitleCell::setValueInteraction(bool enabled) {
  dropdownLabel->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}

}  // namespace tavrine
