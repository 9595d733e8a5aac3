/*
 * Lays out the display cells, fills them from view models and passes taps on to weakly held
 * delegates. In each cell buildLayout has to run first, because the other methods use its child
 * widgets without checking them. Where there is a configure, it writes the model to the widgets
 * and then stores model and delegate for the tap handlers. A tap with no stored model, or after
 * the delegate is gone, does nothing. The reset code blanks the widgets but leaves the stored
 * model and delegate for the next configure to replace.
 */
#include "Tavrine/ui_kit/rows/DisplayRows.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/AttributedTextFormatter.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/rows/RowParts.h"
#include "platform/strings/Strings.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

// ---- the read-only row

void ReadOnlyCCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  formKey = new TavrineLabel(this);
  formKey->setForegroundRole(QPalette::PlaceholderText);
  formValue = new InteractableLabel(this);
  formValue->setWordWrap(true);
  chevronIndicator = new TavrineButton(this);
  chevronIndicator->setIcon(platform::ui::symbolIcon("chevron.right"));
  chevronIndicator->setNormalBackgroundColor(Qt::transparent);
  chevronIndicator->setFixedSize(scaledPoints(24), scaledPoints(24));
  copyButton = new TavrineButton(this);
  copyButton->setIcon(platform::ui::symbolIcon("doc.on.clipboard"));
  copyButton->setNormalBackgroundColor(Qt::transparent);
  copyButton->setFixedSize(scaledPoints(28), scaledPoints(28));
  // Icons only: a screen reader hears the copy button by its tip, the chevron by its row (configure).
  copyButton->setToolTip(qs(platform::strings::localized("title_copy")));
  row->addWidget(formKey);
  // The stretch of 1 gives the spare width to the value, which wraps, while the key and the
  // buttons keep to their own sizes.
  row->addWidget(formValue, 1);
  row->addWidget(chevronIndicator);
  row->addWidget(copyButton);
  // A push button consumes its own mouse events, so a click on the chevron does not reach the
  // cell's mouseReleaseEvent. This connection makes it count as a row tap, reported once.
  connect(chevronIndicator, &QPushButton::clicked, this, [this] { didTapOnReadOnlyCell(); });
  connect(copyButton, &QPushButton::clicked, this, [this] { didClickToCopyInfo(); });
  drawsSelection = false;
}

// Brings a new and a recycled cell to the same blank state. Tapping is switched off along with the
// chevron, so a blank row does not react to a click.
void ReadOnlyCCell::clear() {
  formKey->clear();
  formValue->clear();
  formValue->setTextFormat(Qt::PlainText);
  formValue->textHighlighter.reset();
  formValue->menuEnabled = false;
  tappable_ = false;
  chevronIndicator->hide();
  copyButton->hide();
}

void ReadOnlyCCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  clear();
}

void ReadOnlyCCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  clear();
  formValue->didHideContextMenu();
}

// Gives the minimum that configure set, 120 or 145 points scaled, not the width on screen, which
// may be larger for a long key.
int ReadOnlyCCell::labelWidth() const { return formKey->minimumWidth(); }

void ReadOnlyCCell::configure(const ReadOnlyViewModel& model, std::weak_ptr<ReadOnlyInteractionDelegate> d) {
  formKey->setText(qs(model.label));
  const QString value = qs(model.formValue);
  // Dropped before the branches because only one of them sets these again; a recycled row would
  // otherwise keep the previous item's highlighter and menu.
  formValue->textHighlighter.reset();
  formValue->menuEnabled = false;
  // Both parts are needed for a highlighted passage; with just one of them the row takes the plain
  // branch, where the highlighter may apply.
  if (model.richFormattedText && model.textFormatter) {
    // The formatter matches exactly: hand it the first occurrence in any letter case.
    const qsizetype at = value.indexOf(qs(*model.richFormattedText), 0, Qt::CaseInsensitive);
    // The empty check is needed because indexOf finds an empty string at 0, which would count as a
    // match.
    if (at >= 0 && !model.richFormattedText->empty()) {
      // Cuts the passage from the value in the value's own letter case: searching "abc" in "Order
      // ABC-12" gives at = 6 and the passage "ABC". The length is that of the converted QString,
      // so it is in the same units as the position.
      const QString passage = value.mid(at, qs(*model.richFormattedText).size());
      formValue->setTextFormat(Qt::RichText);
      formValue->setText(toHtml(model.textFormatter->format(value, std::nullopt, passage, std::nullopt,
                                                            kitColor("color_primary_blue"), true)));
    } else {
      formValue->setTextFormat(Qt::PlainText);
      formValue->setText(value);
    }
  } else {
    // Plain text is set explicitly so that a value such as "<b>" appears literally, even if the
    // label last showed HTML.
    formValue->setTextFormat(Qt::PlainText);
    formValue->setText(value);
    if (model.textHighlighter) {
      formValue->textHighlighter = model.textHighlighter;
      formValue->menuEnabled = true;
    }
  }
  tappable_ = model.showDetailIndicator;
  // Trimming comes first so that the colon is the last character: "Status: " becomes "Status" for
  // the screen reader.
  QString rowName = formKey->text().trimmed();
  if (rowName.endsWith(QLatin1Char(':'))) rowName.chop(1);
  chevronIndicator->setAccessibleName(rowName);
  chevronIndicator->setVisible(model.showDetailIndicator);
  // The chevron wins: when the model asks for both, the copy button stays hidden.
  copyButton->setVisible(!model.showDetailIndicator && model.showCopyButton);
  // The keys line up in a column of their own, unless one needs more room:
  // the system's fonts are larger than the scaled ones, and a cut key says less.
  formKey->setMinimumWidth(scaledPoints(model.requiresWideLabel ? 145 : 120));
  formKey->setMaximumWidth(QWIDGETSIZE_MAX);
  formKey->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  viewModel = model;
  delegate = std::move(d);
}

// The whole row acts as the target while the chevron shows, for the left button only.
void ReadOnlyCCell::mouseReleaseEvent(QMouseEvent* event) {
  BaseCollectionViewCell::mouseReleaseEvent(event);
  if (tappable_ && event->button() == Qt::LeftButton) didTapOnReadOnlyCell();
}

void ReadOnlyCCell::didTapOnReadOnlyCell() {
  if (!viewModel) return;
  if (auto d = delegate.lock()) d->didTapReadOnlyRow(viewModel->id);
}

// Sends the same call with the same id as a row tap; the cell itself puts nothing on the
// clipboard. The chevron and the copy button never show together, so the row's model tells which
// action was meant.
void ReadOnlyCCell::didClickToCopyInfo() {
  if (!viewModel) return;
  if (auto d = delegate.lock()) d->didTapReadOnlyRow(viewModel->id);
}

// ---- the flexible read-only row

void FlexibleReadOnlyCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  formKey = new TavrineLabel(this);
  // The key column is fixed here, so a long key does not widen it as it does in ReadOnlyCCell.
  formKey->setFixedWidth(scaledPoints(120));
  formValue = new TavrineLabel(this);
  formValue->setWordWrap(true);
  // A picture in a label, not a button: it has no click handler, and didTapOnReadOnlyCell is there
  // to be invoked by a caller.
  chevronIndicator = new QLabel(this);
  chevronIndicator->setPixmap(platform::ui::symbolIcon("chevron.right").pixmap(scaledPoints(16)));
  row->addWidget(formKey);
  row->addWidget(formValue, 1);
  row->addWidget(chevronIndicator);
}

void FlexibleReadOnlyCell::clear() {
  formKey->clear();
  formValue->clear();
}

void FlexibleReadOnlyCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  clear();
}

void FlexibleReadOnlyCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  clear();
}

void FlexibleReadOnlyCell::didTapOnReadOnlyCell() {
  if (!viewModel) return;
  if (auto d = delegate.lock()) d->didTapReadOnlyRow(viewModel->id);
}

// ---- the display-only row

void DisplayOnlyCCell::buildLayout() {
  auto* column = new QVBoxLayout(this);
  // No bottom margin, and the text row takes the stretch, so the separator sits on the cell's
  // lower edge.
  column->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), 0);
  auto* row = new QHBoxLayout;
  textViewTitle = new TavrineLabel(this);
  textViewTitle->setWordWrap(true);
  infoButton = makeInfoButton(this);
  row->addWidget(textViewTitle, 1);
  row->addWidget(infoButton);
  column->addLayout(row, 1);
  cellSeperator = makeSeparatorLine(this);
  column->addWidget(cellSeperator);
  connect(infoButton, &QPushButton::clicked, this, [this] { didTapOnInfoButton(); });
  drawsSelection = false;
}

void DisplayOnlyCCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  // Off the tablet idiom the info image keeps 4 points on every side.
  imageInset = 4;
  // The icon is the button's width less the inset on both sides: a width of 28 would give 28 - 2 *
  // 4 = 20. The button must already have its size at this point.
  const int side = infoButton->width() - 2 * imageInset;
  infoButton->setIconSize(QSize(side, side));
}

void DisplayOnlyCCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  textViewTitle->clear();
  cellSeperator->hide();
  infoButton->hide();
}

void DisplayOnlyCCell::configure(const DisplayOnlyViewModel& model, std::weak_ptr<DisplayInfoDelegate> d) {
  textViewTitle->setText(qs(model.titleText));
  nameInfoButton(infoButton, model.titleText);
  cellSeperator->setVisible(model.shouldShowCellSeparator);
  // Only the presence of the text counts, so an empty string still shows the button.
  infoButton->setVisible(model.infoButtonText.has_value());
  viewModel = model;
  delegate = std::move(d);
}

// Hands over the whole stored model and not just an id, so the delegate has the info text at hand.
void DisplayOnlyCCell::didTapOnInfoButton() {
  if (!viewModel) return;
  if (auto d = delegate.lock()) d->didTapInfoButton(*viewModel);
}

// ---- the one-label table cell

void TavrineTextLabelCell::buildLayout() {
  // This cell has no model, delegate or reset of its own; whoever uses it sets the public label
  // directly.
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  label = new QLabel(this);
  row->addWidget(label);
}

}  // namespace tavrine
