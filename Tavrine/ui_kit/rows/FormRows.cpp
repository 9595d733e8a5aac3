/*
 * Builds the cells of a form and carries the user's input out of them. For a typical cell,
 * buildLayout creates and connects the widgets, awakeFromNib finishes them, configure fills them
 * from a view model and keeps a weak delegate, and prepareForReuse clears them for the next model.
 * Input goes the other way: a widget's signal reaches a method that locks the delegate and
 * reports, or does nothing once the delegate has gone. Filling a field must not pass for typing,
 * so cells listen to textEdited, block signals or hold the delegate back while they write.
 */
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/RowParts.h"
#include "Tavrine/ui_kit/BaseCells.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolButton>
#include <QVBoxLayout>
#include <limits>

#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "platform/strings/Strings.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

namespace {

// The value a limited field keeps: its limit, read back by maxLength.
const char* const kMaxLengthProperty = "tavrineMaxLength";

}  // namespace

QWidget* makeSeparatorLine(QWidget* parent) {
  auto* line = new QWidget(parent);
  line->setFixedHeight(1);
  // A plain child widget doesn't paint its Window colour by itself; without this the line would be
  // invisible.
  line->setAutoFillBackground(true);
  QPalette p = line->palette();
  p.setColor(QPalette::Window, kitColor("color_cell_seperator"));
  line->setPalette(p);
  return line;
}

TavrineButton* makeInfoButton(QWidget* parent) {
  auto* b = new TavrineButton(parent);
  b->setIcon(platform::ui::symbolIcon("info.circle", systemBlueColor()));
  // A general name to start with. Once the row knows its title, nameInfoButton replaces it, so
  // that a screen reader can tell several info buttons apart.
  b->setAccessibleName(QString::fromStdString(platform::strings::localized("more_info")));
  b->setNormalBackgroundColor(Qt::transparent);
  b->setHighlightedBackgroundColor(kitColor("color_highlighted_cell"));
  b->setFixedSize(scaledPoints(28), scaledPoints(28));
  b->setToolTip(QString::fromStdString(platform::strings::localized("common_learn_more")));
  return b;
}

void nameInfoButton(QWidget* button, const std::string& subject) { button->setAccessibleName(infoButtonName(subject)); }

// ---- InteractableLabel

void InteractableLabel::showContextMenu() {
  setFocus();
  if (textHighlighter && !text().isEmpty()) {
    // Set only when the text is swapped for HTML, so that didHideContextMenu knows whether there
    // is anything to restore.
    highlighted_ = true;
    const auto styled = textHighlighter->highlightWholeText(text(), std::nullopt);
    setTextFormat(Qt::RichText);
    setText(toHtml(styled));
  }
  QMenu menu(this);
  menu.addAction(qs(platform::strings::localized("title_copy")), this, [this] { copy(); });
  // exec blocks until the menu closes. The offscreen platform skips it, as nobody there could
  // close the menu.
  if (QApplication::platformName() != "offscreen") menu.exec(mapToGlobal(rect().bottomLeft()));
  didHideContextMenu();
}

// Copying ends the highlight too, so after "Copy" this runs a second time when the menu closes;
// the flag makes that second call do nothing.
void InteractableLabel::didHideContextMenu() {
  if (!highlighted_) return;
  highlighted_ = false;
  // The plain text isn't kept anywhere while highlighted; it is read back out of the HTML.
  const QString plain = QTextDocumentFragment::fromHtml(text()).toPlainText();
  setTextFormat(Qt::PlainText);
  setText(plain);
}

void InteractableLabel::copy() {
  // While highlighted, text() returns markup, which must not reach the pasteboard.
  const QString plain = textFormat() == Qt::RichText ? QTextDocumentFragment::fromHtml(text()).toPlainText() : text();
  platform::ui::Pasteboard::setString(str(plain));
  didHideContextMenu();
}

void InteractableLabel::mouseReleaseEvent(QMouseEvent* event) {
  TavrineLabel::mouseReleaseEvent(event);
  if (menuEnabled && event->button() == Qt::LeftButton) showContextMenu();
}

// ---- FloatingLabelTextField

FloatingLabelTextField::FloatingLabelTextField(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  floatingLabel = new QLabel(this);
  QFont small = floatingLabel->font();
  small.setPointSizeF(small.pointSizeF() * 0.8);
  floatingLabel->setFont(small);
  floatingLabel->setForegroundRole(QPalette::PlaceholderText);
  field = new QLineEdit(this);
  column->addWidget(floatingLabel);
  column->addWidget(field);
  // textChanged fires for typed and for set text alike, so the floating label follows both.
  connect(field, &QLineEdit::textChanged, this, [this] { updateFloatingLabel(); });
  // Focus given to this widget goes to the line edit, so callers needn't know about the inner
  // field.
  setFocusProxy(field);
  updateFloatingLabel();
}

void FloatingLabelTextField::setPlaceholder(const QString& text) {
  field->setPlaceholderText(text);
  floatingLabel->setText(text);
}
QString FloatingLabelTextField::text() const { return field->text(); }
void FloatingLabelTextField::setText(const QString& text) {
  // Setting a field's text clears its undo history: the same text is left alone.
  if (field->text() != text) field->setText(text);
}
// Read-only instead of disabled, so the text keeps its normal look; taking away focus and mouse as
// well leaves nothing to click or tab into.
void FloatingLabelTextField::setInteractionEnabled(bool enabled) {
  field->setReadOnly(!enabled);
  field->setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
  field->setAttribute(Qt::WA_TransparentForMouseEvents, !enabled);
}
void FloatingLabelTextField::updateFloatingLabel() {
  // The placeholder floats above once there is a text; the row keeps its height.
  QPalette p = floatingLabel->palette();
  QColor c = p.color(QPalette::PlaceholderText);
  // The label is made transparent rather than hidden, since a hidden label would give up its
  // height and the row would jump at the first letter.
  c.setAlpha(field->text().isEmpty() ? 0 : 255);
  // The faded colour goes into WindowText while PlaceholderText stays untouched, so the next call
  // again starts from the original colour.
  p.setColor(QPalette::WindowText, c);
  floatingLabel->setPalette(p);
  floatingLabel->setForegroundRole(QPalette::WindowText);
}

// ---- max length

void setMaxLength(QLineEdit* field, std::int64_t limit) {
  // Zero or a negative number means no limit, and is stored as the largest 64-bit value.
  if (limit < 1) limit = std::numeric_limits<std::int64_t>::max();
  // The property doubles as the mark that the field is already connected. A later call changes the
  // number alone, which the connected code reads afresh at each edit; connecting again would cut
  // twice.
  const bool subscribed = field->property(kMaxLengthProperty).isValid();
  field->setProperty(kMaxLengthProperty, QVariant::fromValue<qlonglong>(limit));
  if (subscribed) return;
  // Cut after each edit, restoring the selection the edit had replaced.
  struct Before {
    int cursor = 0, selStart = -1, selLength = 0;
  };
  // Shared by the two connections below and freed with them when the field goes.
  auto before = std::make_shared<Before>();
  // Remembers cursor and selection at each cursor move. When textEdited arrives, the record still
  // describes the field before that edit.
  QObject::connect(field, &QLineEdit::cursorPositionChanged, field, [field, before](int, int) {
    before->cursor = field->cursorPosition();
    before->selStart = field->selectionStart();
    before->selLength = field->selectedText().size();
  });
  QObject::connect(field, &QLineEdit::textEdited, field, [field, before](const QString& text) {
    const auto max = field->property(kMaxLengthProperty).toLongLong();
    if (text.size() <= max) return;
    // A copy, because setText moves the cursor and the connection above would then overwrite the
    // record.
    const Before was = *before;
    // The cast can't overflow: the limit is below the text's size here.
    field->setText(text.left(static_cast<int>(max)));
    // With a limit of 5, typing "x" at the end of "hello" gives "hellox", which is cut back to
    // "hello" with the cursor at min(5, 5) = 5. If a selection was being replaced, that selection
    // is set again instead.
    if (was.selStart >= 0 && was.selLength > 0)
      field->setSelection(was.selStart, was.selLength);
    else
      field->setCursorPosition(std::min<int>(was.cursor, static_cast<int>(max)));
  });
}

// A field that never went through setMaxLength reports the largest 64-bit value, the same as one
// with no limit.
std::int64_t maxLength(const QLineEdit* field) {
  const QVariant v = field->property(kMaxLengthProperty);
  return v.isValid() ? v.toLongLong() : std::numeric_limits<std::int64_t>::max();
}

// ---- separators

void SeparatorCCell::buildLayout() {
  // The line sits in no layout; placeLine positions it. A line that already exists is kept.
  if (!separatorLine) separatorLine = makeSeparatorLine(this);
  drawsSelection = false;
  passedByArrows = true;
}

void SeparatorCCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  // No alignment yet, so the line stays hidden and resizing places nothing until
  // setSeparatorAlignment is called.
  verticalConstraint.reset();
  separatorLine->hide();
}

void SeparatorCCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  verticalConstraint.reset();
  separatorLine->hide();
}

void SeparatorCCell::setSeparatorAlignment(SeparatorAlignment alignment) {
  verticalConstraint = alignment;
  separatorLine->setVisible(alignment != SeparatorAlignment::none);
  placeLine();
}

void SeparatorCCell::resizeEvent(QResizeEvent* event) {
  BaseCollectionViewCell::resizeEvent(event);
  placeLine();
}

// Puts the line where the alignment asks, at the top unless it says centre or bottom. In a row 11
// high, a line of 1 goes to y = 5 when centred and y = 10 at the bottom.
void SeparatorCCell::placeLine() {
  if (!verticalConstraint) return;
  const int h = separatorLine->height();
  int y = 0;
  if (*verticalConstraint == SeparatorAlignment::verticalCenter) y = (height() - h) / 2;
  if (*verticalConstraint == SeparatorAlignment::bottom) y = height() - h;
  // A row narrower than its two side insets gets a width of 0, not a negative one.
  separatorLine->setGeometry(scaledPoints(15), y, std::max(0, width() - 2 * scaledPoints(15)), h);
}

// ---- label, description and settings cells

void LabelCCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  labelContainer = new TavrineView(this);
  labelContainer->setCornerRadius(scaledPoints(8));
  labelContainer->setBorderWidth(1);
  labelContainer->setBorderColor(kitColor("color_label_border"));
  labelContainer->setBackgroundColor(kitColor("color_mini_tag_cell_background"));
  auto* inner = new QHBoxLayout(labelContainer);
  label = new TavrineLabel(labelContainer);
  dismissLabelButton = new QToolButton(labelContainer);
  dismissLabelButton->setAutoRaise(true);
  dismissLabelButton->setIcon(platform::ui::symbolIcon("xmark"));
  inner->addWidget(label, 1);
  inner->addWidget(dismissLabelButton);
  row->addWidget(labelContainer);
  setLabelMargins(scaledPoints(4), scaledPoints(4), scaledPoints(4), scaledPoints(8));
  connect(dismissLabelButton, &QToolButton::clicked, this, [this] { didTapDismissLabel(); });
}

// Takes the margins as top, right, bottom, left and hands them to Qt as left, top, right, bottom.
// The 4, 4, 4, 8 from buildLayout therefore puts the 8 on the left, before the text.
void LabelCCell::setLabelMargins(int top, int right, int bottom, int left) {
  labelContainer->layout()->setContentsMargins(left, top, right, bottom);
}

void LabelCCell::didTapDismissLabel() {
  if (auto d = delegate.lock()) d->didDismissLabel();
}

void DescriptionCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  descriptionLabel = new TavrineLabel(this);
  descriptionLabel->setWordWrap(true);
  descriptionLabel->setForegroundRole(QPalette::PlaceholderText);
  row->addWidget(descriptionLabel);
}

void DescriptionCell::prepareForReuse() {
  BaseTableViewCell::prepareForReuse();
  descriptionLabel->clear();
}

// ---- section headers

void HeaderCCell::buildLayout() {
  auto* column = new QVBoxLayout(this);
  // Margins that are all zero count as not set and give way to the default ones.
  column->setContentsMargins(padding.isNull() ? QMargins(scaledPoints(15), scaledPoints(6), scaledPoints(15), 0) : padding);
  column->setSpacing(scaledPoints(4));
  auto* row = new QHBoxLayout;
  headerTitle = new TavrineLabel(this);
  QFont f = headerTitle->font();
  f.setBold(true);
  if (titlePointSize > 0) f.setPointSize(titlePointSize);
  headerTitle->setFont(f);
  row->addWidget(headerTitle);
  infoButton = makeInfoButton(this);
  row->addWidget(infoButton);
  row->addStretch(1);
  headerButton = new TavrineButton2(this);
  headerButton->setFlat(true);
  row->addWidget(headerButton);
  column->addLayout(row, 1);
  cellSeperator = makeSeparatorLine(this);
  column->addWidget(cellSeperator);
  connect(infoButton, &QPushButton::clicked, this, [this] { didTapOnInfoButton(); });
  connect(headerButton, &QPushButton::clicked, this, [this] { didTapOnHeaderButton(); });
  // Everything optional starts hidden, and configure reveals what the model asks for.
  infoButton->setVisible(false);
  headerButton->setVisible(false);
  cellSeperator->setVisible(false);
  drawsSelection = false;
}

void HeaderCCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  if (!hasInfoButton) return;
  // Off the tablet idiom the info image has 4 points of inset on every side.
  imageInset = 4;
  // The icon shrinks by the inset on both sides: a button 28 wide leaves an icon of 28 - 2 * 4 =
  // 20.
  const int side = infoButton->width() - 2 * imageInset;
  infoButton->setIconSize(QSize(side, side));
}

void HeaderCCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  headerTitle->clear();
  cellSeperator->hide();
  infoButton->hide();
  headerButton->hide();
}

// Title, spoken name and separator are set for every header. A header that doesn't keep state
// stops there: its buttons stay hidden, and no model or delegate is stored.
void HeaderCCell::configure(const HeaderWithTitleViewModel& model, std::weak_ptr<HeaderInfoDelegate> d) {
  headerTitle->setText(qs(model.titleText));
  nameInfoButton(infoButton, model.titleText);
  cellSeperator->setVisible(model.shouldShowCellSeparator);
  if (!keepsState) return;
  // Two conditions: the kind of header must have the button, and the model must bring a text for
  // it. The info button shows an icon, so its text serves here only as a switch.
  if (hasInfoButton) infoButton->setVisible(model.infoButtonText.has_value());
  if (hasSectionButton) {
    if (model.sectionButtonText) headerButton->setText(qs(*model.sectionButtonText));
    headerButton->setVisible(model.sectionButtonText.has_value());
  }
  viewModel = model;
  delegate = std::move(d);
}

// The info button reports the whole model, the section button just the section it refers to. Both
// need a stored model.
void HeaderCCell::didTapOnInfoButton() {
  if (!viewModel) return;
  if (auto d = delegate.lock()) d->didTapOnHeaderInfo(*viewModel);
}

void HeaderCCell::didTapOnHeaderButton() {
  if (!viewModel) return;
  if (auto d = delegate.lock()) d->didTapOnSectionButton(viewModel->referencingSection);
}

PaddedHeaderCCell::PaddedHeaderCCell() { padding = QMargins(scaledPoints(20), scaledPoints(12), scaledPoints(20), scaledPoints(4)); }

JumboHeaderCCell::JumboHeaderCCell() {
  hasInfoButton = false;
  hasSectionButton = false;
  keepsState = false;
  // A 10 point application font gives an 18 point title. A font sized in pixels reports -1, which
  // stays negative here, and buildLayout then leaves the title's size alone.
  titlePointSize = static_cast<int>(QApplication::font().pointSize() * 1.8);
}

// Passes an empty delegate, as this header has no button to report.
void JumboHeaderCCell::configure(const HeaderWithTitleViewModel& model) { HeaderCCell::configure(model, {}); }

LearnMoreHeaderView::LearnMoreHeaderView() { hasSectionButton = false; }

MiniLearnMoreHeaderView::MiniLearnMoreHeaderView() {
  padding = QMargins(scaledPoints(10), scaledPoints(2), scaledPoints(10), 0);
  // One point below the application's font, but not under 7: 9 becomes 8, while 7 stays 7.
  titlePointSize = std::max(7, QApplication::font().pointSize() - 1);
}

// ---- footers

void FooterCCell::buildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  topPadding = new QWidget(this);
  topPadding->setFixedHeight(scaledPoints(10));
  bottomPadding = new QWidget(this);
  bottomPadding->setFixedHeight(scaledPoints(10));
  footerTextContainer = new QWidget(this);
  // Holds text and copy button side by side inside the container, so the two padding strips above
  // and below can be shown or hidden without touching it.
  textRow_ = new QHBoxLayout(footerTextContainer);
  textRow_->setContentsMargins(scaledPoints(15), 0, scaledPoints(15), 0);
  calloutLabel = new InteractableLabel(footerTextContainer);
  calloutLabel->setWordWrap(true);
  calloutLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  calloutLabel->setForegroundRole(QPalette::PlaceholderText);
  copyButton = new TavrineButton2(footerTextContainer);
  copyButton->setIcon(platform::ui::symbolIcon("doc.on.clipboard"));
  copyButton->setFlat(true);
  copyButton->setToolTip(qs(platform::strings::localized("title_copy")));
  textRow_->addWidget(calloutLabel, 1);
  textRow_->addWidget(copyButton);
  column->addWidget(topPadding);
  column->addWidget(footerTextContainer, 1);
  column->addWidget(bottomPadding);
  connect(copyButton, &QPushButton::clicked, this, [this] { didClickOnCopyButton(); });
  calloutLabel->installEventFilter(this);
  drawsSelection = false;
  // A hint to the rows above, read with them; its copy button is a Tab stop of its own.
  passedByArrows = true;
}

void FooterCCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  calloutLabel->clear();
  // Reuse takes off what made the callout interactive: the tap, the menu and the hand cursor. The
  // next configure turns on what its model needs.
  calloutTap_ = false;
  calloutLabel->menuEnabled = false;
  calloutLabel->setCursor(Qt::ArrowCursor);
}

void FooterCCell::configure(const FooterViewModel& model, std::weak_ptr<FooterInteractionDelegate> d,
                            std::weak_ptr<CopyToClipboardDelegate> copyDelegate) {
  if (model.clickableCallout) {
    // Set before the text, so that angle brackets in a callout are shown as written and not read
    // as markup.
    calloutLabel->setTextFormat(Qt::PlainText);
    calloutLabel->setText(qs(model.clickableCallout->string));
    calloutTap_ = true;
    calloutLabel->setCursor(Qt::PointingHandCursor);
  } else {
    calloutLabel->setTextFormat(Qt::PlainText);
    calloutLabel->setText(qs(model.callout));
    calloutTap_ = false;
  }
  calloutLabel->textHighlighter = model.textHighlighter;
  // The menu exists for texts that can be highlighted; without a highlighter a click on the label
  // opens nothing.
  calloutLabel->menuEnabled = model.textHighlighter != nullptr;
  copyButton->setVisible(model.shouldShowCopyButton);
  topPadding->setVisible(model.shouldIncludeTopAndBottomPadding);
  bottomPadding->setVisible(model.shouldIncludeTopAndBottomPadding);
  widthConstraintActive = !model.ignoreWidthToTakeAllAvailableSpace;
  alignment = stackAlignment(model.viewAlignment);
  // Comes after the width flag and the alignment, since applyLayout reads both.
  applyLayout();
  viewModel = model;
  delegate = std::move(d);
  copyToClipboardDelegate = std::move(copyDelegate);
}

// The alignment may come from a horizontal or a vertical stack, so top counts as leading and
// bottom as trailing; anything else is centred.
void FooterCCell::applyLayout() {
  Qt::Alignment a = Qt::AlignHCenter;
  if (alignment == StackAlignment::leading || alignment == StackAlignment::top) a = Qt::AlignLeft;
  if (alignment == StackAlignment::trailing || alignment == StackAlignment::bottom) a = Qt::AlignRight;
  calloutLabel->setAlignment(a | Qt::AlignVCenter);
  // The fixed text width keeps long callouts readable; released, the text fills the row.
  calloutLabel->setMaximumWidth(widthConstraintActive ? scaledPoints(480) : QWIDGETSIZE_MAX);
}

void FooterCCell::didClickOnCallOutLabel() {
  // A plain callout ignores the tap even though a delegate may be set.
  if (!calloutTap_ || !viewModel) return;
  if (auto d = delegate.lock()) d->didTapOnCallout(*viewModel);
}

// The cell writes the pasteboard itself, so copying works without a delegate, who is told the same
// text afterwards.
void FooterCCell::didClickOnCopyButton() {
  const std::string text = str(calloutLabel->text());
  platform::ui::Pasteboard::setString(text);
  if (auto d = copyToClipboardDelegate.lock()) d->copyToClipboard(text);
}

void HeaderWithCalloutTableCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  containerView = new QWidget(this);
  auto* inner = new QHBoxLayout(containerView);
  inner->setContentsMargins(0, 0, 0, 0);
  headerTitle = new TavrineLabel(containerView);
  inner->addWidget(headerTitle);
  row->addWidget(containerView);
}

void HeaderWithCalloutTableCell::prepareForReuse() {
  BaseTableViewCell::prepareForReuse();
  headerTitle->clear();
}

// ---- save and delete rows

namespace {

// A row is built with the button of each idiom; the one this idiom never shows goes, or a
// screen reader would meet it beside the shown one (two "Delete" buttons, one off screen).
template <typename Tablet, typename Desktop>
void dropOtherIdiomsButton(bool desktop, QPointer<Tablet>& tablet, QPointer<Desktop>& onDesktop) {
  // Deleting a button empties its QPointer and takes it out of the layout. Code that runs later
  // must therefore expect one of the two pointers to be null.
  if (desktop)
    delete tablet.data();
  else
    delete onDesktop.data();
}

}  // namespace

// Builds the buttons of both idioms and connects both to didTapOnSave; awakeFromNib then removes
// one of them.
void EntitySaveCCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(10), scaledPoints(15), scaledPoints(10));
  saveButton = new TavrineButton(this);
  saveButton->setNormalBackgroundColor(kitColor("color_primary_blue"));
  saveButton->setTextColor(Qt::white);
  saveButtonMac = new TavrineButton2(this);
  saveButtonMac->setDefault(true);
  saveButtonMac->setMinimumWidth(scaledPoints(120));
  row->addStretch(1);
  row->addWidget(saveButton);
  row->addWidget(saveButtonMac);
  row->addStretch(1);
  for (QPushButton* b : {static_cast<QPushButton*>(saveButton.data()), saveButtonMac.data()})
    connect(b, &QPushButton::clicked, this, [this] { didTapOnSave(); });
  drawsSelection = false;
}

void EntitySaveCCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  dropOtherIdiomsButton(runningInMac, saveButton, saveButtonMac);
}

void EntitySaveCCell::configure(const EntitySaveViewModel& model, std::weak_ptr<EntityTransactionDelegate> d) {
  for (QPushButton* b : {static_cast<QPushButton*>(saveButton.data()), saveButtonMac.data()}) {
    // After awakeFromNib one of the pair is null.
    if (!b) continue;
    b->setText(qs(model.saveButtonText));
    b->setEnabled(model.isSaveEnabled);
  }
  savePurpose = model.purpose;
  delegate = std::move(d);
}

void EntitySaveCCell::setSaveButtonsEnabled(bool enabled) {
  for (QPushButton* b : {static_cast<QPushButton*>(saveButton.data()), saveButtonMac.data()})
    if (b) b->setEnabled(enabled);
}

void EntitySaveCCell::didTapOnSave() {
  // The locked pointer keeps the delegate alive until the call returns.
  auto d = delegate.lock();
  if (!d) return;
  switch (savePurpose) {
    case TransactionMode::create:
      return d->didRequestToCreate();
    case TransactionMode::update:
      return d->didRequestToUpdate();
    case TransactionMode::createOrUpdate:
      return d->didRequestToCreateOrUpdate();
    // A save button has nothing to do in delete mode; deleting belongs to EntityDeleteCCell.
    case TransactionMode::delete_:
      return;
  }
}

// Lets the base class build the row, then puts a differently styled desktop button in the place of
// the base's own.
void EntitySaveTCell::buildLayout() {
  EntitySaveCCell::buildLayout();
  auto* mac = new TavrineButtonMac(this);
  mac->hasShadows = true;
  mac->applyStyle();
  // Swapped in the layout before the old button is deleted, so the new one takes over its position
  // between the stretches.
  layout()->replaceWidget(saveButtonMac, mac);
  delete saveButtonMac.data();
  saveButtonMac = mac;
  // The base's connection went with the deleted button, so the new one needs its own.
  connect(mac, &QPushButton::clicked, this, [this] { didTapOnSave(); });
}

void EntitySaveTCell::prepareForReuse() {
  EntitySaveCCell::prepareForReuse();
  for (QPushButton* b : {static_cast<QPushButton*>(saveButton.data()), saveButtonMac.data()})
    if (b) b->setText(QString());
}

void EntityDeleteCCell::buildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(scaledPoints(15), scaledPoints(6), scaledPoints(15), scaledPoints(10));
  cellSeparator = makeSeparatorLine(this);
  column->addWidget(cellSeparator);
  deleteWarning = new TavrineLabel(this);
  deleteWarning->setWordWrap(true);
  column->addWidget(deleteWarning);
  auto* row = new QHBoxLayout;
  deleteButton = new TavrineButton(this);
  deleteButton->setTextColor(kitColor("color_error"));
  // Decides which desktop button is built, so tableVariant must be set before buildLayout runs.
  if (tableVariant) {
    auto* mac = new TavrineButtonMac(this);
    mac->setTextColor(kitColor("color_error"));
    mac->applyStyle();
    deleteButtonMac = mac;
  } else {
    deleteButtonMac = new TavrineButton2(this);
  }
  deleteButtonMac->setMinimumWidth(scaledPoints(120));
  row->addStretch(1);
  row->addWidget(deleteButton);
  row->addWidget(deleteButtonMac);
  row->addStretch(1);
  column->addLayout(row);
  for (QPushButton* b : {static_cast<QPushButton*>(deleteButton.data()), deleteButtonMac.data()})
    connect(b, &QPushButton::clicked, this, [this] { didTapOnDelete(); });
  drawsSelection = false;
}

void EntityDeleteCCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  dropOtherIdiomsButton(runningInMac, deleteButton, deleteButtonMac);
}

void EntityDeleteCCell::configure(const EntityDeleteViewModel& model, std::weak_ptr<EntityTransactionDelegate> d) {
  for (QPushButton* b : {static_cast<QPushButton*>(deleteButton.data()), deleteButtonMac.data()}) {
    if (!b) continue;
    b->setText(qs(model.deleteButtonText));
    b->setEnabled(model.isDeleteEnabled);
  }
  cellSeparator->setVisible(model.shouldShowCellSeparator);
  deleteWarning->setText(qs(model.deleteWarningText));
  deleteWarning->hide();  // the warning is never shown
  transactionDelegate = std::move(d);
}

// The same cell also serves as a wizard's cancel button: it fills the same widgets but sets
// cancelDelegate in place of transactionDelegate. Cancelling has no enabled state in its model, so
// the button is always enabled here.
void EntityDeleteCCell::configureForCancel(const WizardCancelViewModel& model,
                                           std::weak_ptr<WizardInteractionDelegate> d) {
  for (QPushButton* b : {static_cast<QPushButton*>(deleteButton.data()), deleteButtonMac.data()}) {
    if (!b) continue;
    b->setText(qs(model.cancelButtonText));
    b->setEnabled(true);
  }
  deleteWarning->setText(qs(model.cancelWarningText));
  deleteWarning->hide();
  cellSeparator->setVisible(model.shouldShowCellSeparator);
  cancelDelegate = std::move(d);
}

// One click handler for both uses: whichever delegate is alive is told, the transaction one first.
// The table variant stops after that and never reports a cancel.
void EntityDeleteCCell::didTapOnDelete() {
  if (auto d = transactionDelegate.lock()) d->didRequestToDelete();
  if (tableVariant) return;
  if (auto c = cancelDelegate.lock()) c->didRequestToCancelFlow();
}

// ---- text entry

void FreeFormCCell::buildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  column->setSpacing(scaledPoints(2));
  container = new QWidget(this);
  auto* stack = new QVBoxLayout(container);
  stack->setContentsMargins(0, 0, 0, 0);
  stack->setSpacing(scaledPoints(2));
  freeFormText = new QLineEdit(container);
  descriptionLabel = new TavrineLabel(container);
  descriptionLabel->setWordWrap(true);
  descriptionLabel->setForegroundRole(QPalette::PlaceholderText);
  errorLabel = new TavrineLabel(container);
  errorLabel->setWordWrap(true);
  QPalette p = errorLabel->palette();
  p.setColor(QPalette::WindowText, kitColor("color_error"));
  errorLabel->setPalette(p);
  stack->addWidget(freeFormText);
  stack->addWidget(descriptionLabel);
  stack->addWidget(errorLabel);
  column->addWidget(container);
  // Both labels start hidden, so an unfilled row is no taller than its field; configure shows the
  // ones with text.
  descriptionLabel->hide();
  errorLabel->hide();
  drawsSelection = false;
}

void FreeFormCCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  // textChanged also fires when the program sets the text, which is why this cell blocks signals
  // or withholds the delegate whenever it writes the field itself.
  connect(freeFormText, &QLineEdit::textChanged, this, [this] { didFormChange(); });
  freeFormText->installEventFilter(this);
}

// Reports focus gained and lost as the beginning and end of editing, with the text at that moment.
// The event is passed on, so the field still handles its focus.
bool FreeFormCCell::eventFilter(QObject* watched, QEvent* event) {
  if (watched == freeFormText && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
    if (auto d = delegate.lock()) {
      const std::string text = str(freeFormText->text());
      if (event->type() == QEvent::FocusIn)
        d->didBeginEditingText(text, textFieldIdentifier);
      else
        d->didEndEditingText(text, textFieldIdentifier);
    }
  }
  return BaseCollectionViewCell::eventFilter(watched, event);
}

void FreeFormCCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  // Clearing would otherwise be reported to the previous delegate as the user emptying the field.
  const QSignalBlocker quiet(freeFormText);
  // A cell returning to its own row keeps its text, so configure finds it equal and the undo
  // history survives.
  if (!backInItsPlace()) freeFormText->clear();
  errorLabel->clear();
  descriptionLabel->clear();
}

// Fills the field with the delegate detached and attaches the new one at the very end. The order
// matters for whatever happens in between, such as a change of focus.
void FreeFormCCell::configure(const TextEntryViewModel& model, std::weak_ptr<FormTextEntryDelegate> d) {
  delegate.reset();  // filling the field is no edit of the user's
  freeFormText->setPlaceholderText(qs(model.placeholder));
  {
    const QSignalBlocker quiet(freeFormText);
    if (freeFormText->text() != qs(model.text)) freeFormText->setText(qs(model.text));  // keeps the undo history
  }
  errorLabel->setText(isBlank(model.errorText) ? QString() : qs(model.errorText));
  // A blank text hides the label, so no empty line is left under the field. The context line
  // follows the same rule.
  errorLabel->setVisible(!isBlank(model.errorText));
  const bool context = model.textEntryContext && !isBlank(*model.textEntryContext);
  descriptionLabel->setText(context ? qs(*model.textEntryContext) : QString());
  descriptionLabel->setVisible(context);
  textFieldIdentifier = model.identifier;
  freeFormText->setEchoMode(model.isSecureText ? QLineEdit::Password : QLineEdit::Normal);
  Qt::InputMethodHints hints;
  if (model.keyboardType == KeyboardType::emailAddress) hints |= Qt::ImhEmailCharactersOnly;
  if (model.keyboardType == KeyboardType::numberPad) hints |= Qt::ImhDigitsOnly;
  if (model.keyboardType == KeyboardType::decimalPad) hints |= Qt::ImhFormattedNumbersOnly;
  if (model.keyboardType == KeyboardType::url) hints |= Qt::ImhUrlCharactersOnly;
  if (model.keyboardType == KeyboardType::phonePad) hints |= Qt::ImhDialableCharactersOnly;
  if (model.autocapitalizationType == AutocapitalizationType::none) hints |= Qt::ImhNoAutoUppercase;
  if (model.autocorrectionType == TriState::no) hints |= Qt::ImhNoPredictiveText;
  // setInputMethodHints replaces the hints that setEchoMode put on the field, so the hidden-text
  // hint has to be added again for a password.
  if (model.isSecureText) hints |= Qt::ImhSensitiveData | Qt::ImhHiddenText;
  freeFormText->setInputMethodHints(hints);
  maxNumberOfChars = model.maxNumberOfChars;
  // Applied after the text, which is not cut here; the limit starts to count with the user's next
  // edit.
  setMaxLength(freeFormText, model.maxNumberOfChars);
  freeFormText->setEnabled(model.userInteractionEnabled);
  // Disabling a field that has the keyboard takes the focus away. Attached any earlier, the
  // delegate would hear that as the end of an edit.
  delegate = std::move(d);
}

void FreeFormCCell::didFormChange() {
  if (auto d = delegate.lock()) d->didChangeText(str(freeFormText->text()), textFieldIdentifier);
}

void DoubleFreeFormCCell::buildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  auto* row = new QHBoxLayout;
  freeFormText1 = new QLineEdit(this);
  freeFormText2 = new QLineEdit(this);
  row->addWidget(freeFormText1);
  row->addWidget(freeFormText2);
  errorLabel = new TavrineLabel(this);
  column->addLayout(row);
  column->addWidget(errorLabel);
  // Takes the identifier by address because the connection is made once, before configure has set
  // any. The value is read at each edit, so a reused cell reports under its current identifier.
  auto report = [this](QLineEdit* field, const std::int64_t* identifier) {
    connect(field, &QLineEdit::textEdited, this, [this, field, identifier] {
      if (auto d = delegate.lock()) d->didChangeText(str(field->text()), *identifier);
    });
  };
  report(freeFormText1, &textFieldIdentifier1);
  report(freeFormText2, &textFieldIdentifier2);
  drawsSelection = false;
}

void DoubleFreeFormCCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  if (!backInItsPlace()) {
    freeFormText1->clear();
    freeFormText2->clear();
  }
  errorLabel->clear();
}

void DoubleFreeFormCCell::configure(const TextEntryViewModel& first, const TextEntryViewModel& second,
                                    std::weak_ptr<FormTextEntryDelegate> d) {
  freeFormText1->setPlaceholderText(qs(first.placeholder));
  if (freeFormText1->text() != qs(first.text)) freeFormText1->setText(qs(first.text));
  freeFormText2->setPlaceholderText(qs(second.placeholder));
  if (freeFormText2->text() != qs(second.text)) freeFormText2->setText(qs(second.text));
  textFieldIdentifier1 = first.identifier;
  textFieldIdentifier2 = second.identifier;
  // Two fields share one error line: the first field's error wins, and the second's is shown only
  // when the first is blank.
  const std::string error = isBlank(first.errorText) ? second.errorText : first.errorText;
  errorLabel->setText(qs(error));
  errorLabel->setVisible(!isBlank(error));
  delegate = std::move(d);
}

void EditableTextAreaCell::buildLayout() {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(scaledPoints(15), scaledPoints(4), scaledPoints(15), scaledPoints(4));
  textArea = new TavrineTextView(this);
  // A form's text: Tab goes on to the next field, as from the one-line fields.
  textArea->setTabChangesFocus(true);
  textArea->setBorderWidth(1);
  textArea->setBorderColor(kitColor("color_label_border"));
  textArea->applyStyle();
  column->addWidget(textArea);
  drawsSelection = false;
}

void EditableTextAreaCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  textArea->installEventFilter(this);
  // In a scrolling text view the mouse events go to the viewport, so that is watched as well as
  // the view. The focus handling below looks at the view alone.
  textArea->viewport()->installEventFilter(this);
  connect(textArea, &QTextEdit::textChanged, this, [this] {
    // Text written by the cell itself is marked by changing_ and not reported.
    if (!changing_) textViewDidChange();
  });
}

bool EditableTextAreaCell::eventFilter(QObject* watched, QEvent* event) {
  if (watched == textArea && event->type() == QEvent::FocusIn) textViewShouldBeginEditing();
  if (watched == textArea && event->type() == QEvent::FocusOut) textViewDidEndEditing();
  return BaseCollectionViewCell::eventFilter(watched, event);
}

// The placeholder is put in as real text in a paler colour, so anything that reads the view must
// be ready to find it there.
void EditableTextAreaCell::showPlaceholder() {
  const QSignalBlocker quiet(textArea);
  changing_ = true;
  // Set before the text, which takes on the current character format.
  textArea->setTextColor(kitColor("color_footnote_text"));
  textArea->setPlainText(qs(placeholderText));
  changing_ = false;
}

// Text alone can't tell a placeholder from the same words typed by the user, so the colour is
// compared too.
bool EditableTextAreaCell::showsPlaceholder() const {
  return !placeholderText.empty() && str(textArea->toPlainText()) == placeholderText &&
         textArea->textColor() == kitColor("color_footnote_text");
}

void EditableTextAreaCell::configure(const TextEntryViewModel& model, std::weak_ptr<TextAreaDelegate> d) {
  placeholderText = model.placeholder;
  // An empty text shows the placeholder if there is one; otherwise the view is filled in the
  // normal label colour.
  if (model.text.empty() && !model.placeholder.empty()) {
    showPlaceholder();
  } else {
    const QSignalBlocker quiet(textArea);
    changing_ = true;
    textArea->setTextColor(systemLabelColor());
    textArea->setPlainText(qs(model.text));
    changing_ = false;
  }
  textArea->setUserInteractionEnabled(model.userInteractionEnabled);
  delegate = std::move(d);
}

// Runs as the view gains focus: the normal colour comes back and the placeholder goes. Signals
// aren't blocked here, so changing_ is what keeps the clearing from being reported.
void EditableTextAreaCell::textViewShouldBeginEditing() {
  changing_ = true;
  textArea->setTextColor(systemLabelColor());
  if (str(textArea->toPlainText()) == placeholderText) textArea->clear();
  changing_ = false;
  // Measured after the placeholder has gone, as the height the first edit is compared with.
  textHeight = fittedHeight();
}

void EditableTextAreaCell::textViewDidChange() {
  const double height = fittedHeight();
  const bool changed = height != textHeight;
  if (changed) textHeight = height;
  // The second value tells the form whether the row must be laid out anew. A letter that stays on
  // its line gives false; one that wraps onto a new line raises the height and gives true.
  if (auto d = delegate.lock()) d->didChangeText(str(textArea->toPlainText()), changed);
}

void EditableTextAreaCell::textViewDidEndEditing() {
  // Leaving the view empty brings the placeholder back, under signal blocking, so the delegate
  // isn't told of it as text.
  if (textArea->toPlainText().isEmpty()) showPlaceholder();
}

double EditableTextAreaCell::fittedHeight() const {
  QTextDocument* doc = textArea->document();
  // The document wraps at the width it is given, so it has to match the viewport's before its
  // height means anything.
  doc->setTextWidth(textArea->viewport()->width());
  return doc->size().height();
}

// ---- names and ids

void EntityNameCCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(2), scaledPoints(15), scaledPoints(2));
  entityName = new FloatingLabelTextField(this);
  row->addWidget(entityName);
  // textEdited fires for the user's typing and not for setText, so configure and reuse need no
  // guard.
  connect(entityName->field, &QLineEdit::textEdited, this, [this] { didChangeKeyName(); });
  drawsSelection = false;
}

void EntityNameCCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  // Back in its row, the name is written again only where it changed.
  if (!backInItsPlace()) entityName->setText(QString());
}

void EntityNameCCell::configure(const EntityNameViewModel& model, std::weak_ptr<EntityNameDelegate> d) {
  // Before the text: Qt writes the text again on each setMaxLength, which a screen reader hears
  // as all of it removed and typed anew.
  if (model.purpose == TextFieldPurpose::name && entityName->field->maxLength() != kMaxEntityNameLength)
    entityName->field->setMaxLength(kMaxEntityNameLength);
  entityName->setPlaceholder(qs(model.namePlaceholder));
  entityName->setText(qs(model.name));
  // Any status other than interactionEnabled leaves the name readable but closed to typing, focus
  // and mouse.
  entityName->setInteractionEnabled(model.userInteractionStatus == UserInteractionStatus::interactionEnabled);
  delegate = std::move(d);
  viewModel = model;
}

void EntityNameCCell::didChangeKeyName() {
  // The purpose reported with the name comes from the model, so an unfilled cell has nothing to
  // report.
  if (!viewModel) return;
  if (auto d = delegate.lock()) d->didChangeName(str(entityName->text()), viewModel->purpose);
}

void EntityNameCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(2), scaledPoints(15), scaledPoints(2));
  entityName = new FloatingLabelTextField(this);
  row->addWidget(entityName);
  connect(entityName->field, &QLineEdit::textEdited, this, [this] { textDidChange(); });
}

void EntityNameCell::prepareForReuse() {
  BaseTableViewCell::prepareForReuse();
  // This table row empties its name on every reuse, without asking whether it is back in its
  // place.
  entityName->setText(QString());
}

void EntityNameCell::textDidChange() {
  if (auto d = delegate.lock()) d->didChangeName(str(entityName->text()), purpose);
}

void SemanticNameCCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(2), scaledPoints(15), scaledPoints(2));
  // The loop runs over the addresses of the three members, so it can assign them as well as lay
  // them out and connect them.
  for (auto* slot : {&majorTextField, &minorTextField, &patchTextField}) {
    *slot = new FloatingLabelTextField(this);
    row->addWidget(*slot);
    connect((*slot)->field, &QLineEdit::textEdited, this, [this] { didProvideVersionInfo(); });
  }
  drawsSelection = false;
}

void SemanticNameCCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  if (backInItsPlace()) return;
  for (auto* f : {majorTextField.data(), minorTextField.data(), patchTextField.data()}) f->setText(QString());
}

void SemanticNameCCell::configure(const SemanticNameViewModel& model, std::weak_ptr<SemanticNameDelegate> d) {
  const bool enabled = model.userInteractionStatus == UserInteractionStatus::interactionEnabled;
  // Pairs each field with its placeholder and value. The strings are held by pointer into the
  // model, which outlives the loop, so none is copied.
  const std::pair<FloatingLabelTextField*, std::pair<const std::string*, const std::string*>> parts[] = {
      {majorTextField, {&model.majorPlaceholder, &model.majorValue}},
      {minorTextField, {&model.minorPlaceholder, &model.minorValue}},
      {patchTextField, {&model.patchPlaceholder, &model.patchValue}}};
  for (const auto& [field, texts] : parts) {
    field->setPlaceholder(qs(*texts.first));
    field->setText(qs(*texts.second));
    field->setInteractionEnabled(enabled);
  }
  delegate = std::move(d);
}

// An edit in any one field reports all three, so the delegate gets a complete version each time
// and needs to keep no parts.
void SemanticNameCCell::didProvideVersionInfo() {
  if (auto d = delegate.lock())
    d->didProvideVersion(str(majorTextField->text()), str(minorTextField->text()), str(patchTextField->text()));
}

void EntityIdCCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(scaledPoints(15), scaledPoints(2), scaledPoints(15), scaledPoints(2));
  entityId = new FloatingLabelTextField(this);
  copyButton = new TavrineButton2(this);
  copyButton->setIcon(platform::ui::symbolIcon("doc.on.clipboard"));
  copyButton->setToolTip(qs(platform::strings::localized("title_copy")));
  row->addWidget(entityId, 1);
  row->addWidget(copyButton);
  connect(copyButton, &QPushButton::clicked, this, [this] { didClickToCopy(); });
  drawsSelection = false;
}

void EntityIdCCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  // Selectable, never typed into.
  entityId->field->setReadOnly(true);
  copyButton->setText(QString());
}

void EntityIdCCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  if (!backInItsPlace()) entityId->setText(QString());
}

void EntityIdCCell::configure(const EntityIdViewModel& model, std::weak_ptr<CopyToClipboardDelegate> d) {
  entityId->setPlaceholder(qs(model.placeholder));
  entityId->setText(qs(model.id));
  delegate = std::move(d);
  viewModel = model;
}

// The copying is left to the delegate, unlike in the footer. It is given the model's id, not the
// field's text.
void EntityIdCCell::didClickToCopy() {
  if (!viewModel) return;
  if (auto d = delegate.lock()) d->copyToClipboard(viewModel->id);
}

}  // namespace tavrine
