/*
 * Builds the form rows of a key editor and carries what the user does in them to weakly held
 * delegates, along with the small lock and status pictures. Cells create their widgets in
 * buildLayout, connect them in awakeFromNib and, apart from the header row, take their content and
 * delegate in configure; the order matters, since each step uses what the one before made. Filling
 * a cell from its model must not look like user input, so the signals and blockers are chosen to
 * keep the two apart. Rows that can be locked are covered by a CellBlocker, which swallows clicks
 * and reports them only while work is pending.
 */
#include "Tavrine/modules/keyeditor/screens/KeyEditorCells.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tavrine/batch_translate/providers/MachineTranslationProviders.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorText.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/PaletteColors.h"
#include "platform/strings/Strings.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

using platform::strings::localized;

namespace {

QString keyEditorCellsQs(const std::string& s) { return QString::fromStdString(s); }
QString text(const char* key) { return keyEditorCellsQs(localized(key)); }

// These two statuses show the lock and let a click on the blocked row reach the delegate. Every
// other status except interactionEnabled blocks the row silently.
bool isPendingWork(UserInteractionStatus s) {
  return s == UserInteractionStatus::pendingTranslation || s == UserInteractionStatus::pendingTask;
}

// The label starts hidden; the configure methods show it only for pending work. The parent widget
// owns it.
QLabel* makeLock(QWidget* parent) {
  auto* lock = new QLabel(parent);
  lock->setObjectName("lockStatus");
  lock->setFixedSize(20, 20);
  lock->setPixmap(lockIcon(20));
  lock->hide();
  return lock;
}

}  // namespace

QPixmap lockIcon(int size) {
  // Twice the pixels with a device pixel ratio of 2 keeps the picture sharp on dense screens,
  // while the painter still works in logical units from 0 to size. For size 20 the pixmap is 40 by
  // 40.
  QPixmap pm(size * 2, size * 2);
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  const QColor ink = QApplication::palette().color(QPalette::WindowText);
  p.setPen(QPen(ink, 1.6));
  p.setBrush(Qt::NoBrush);
  // Qt counts arc angles in sixteenths of a degree, so this draws the upper half of the ellipse.
  // For size 20 it ends at y = 2.4 + 5 = 7.4, where the two lines below pick it up and run to 9,
  // the top of the body.
  p.drawArc(QRectF(size * 0.3, size * 0.12, size * 0.4, size * 0.5), 0, 180 * 16);
  p.drawLine(QPointF(size * 0.3, size * 0.37), QPointF(size * 0.3, size * 0.45));
  p.drawLine(QPointF(size * 0.7, size * 0.37), QPointF(size * 0.7, size * 0.45));
  p.setBrush(ink);
  p.drawRoundedRect(QRectF(size * 0.2, size * 0.45, size * 0.6, size * 0.42), 2, 2);
  return pm;
}

// Colour components are expected in the range 0 to 1, as fromRgbF requires; the drawing itself is
// shared with the QColor overload.
QPixmap statusDot(const RgbaColor& c, int size, const QColor& background) {
  return statusDot(QColor::fromRgbF(c.red, c.green, c.blue, c.alpha), size, background);
}

QPixmap statusDot(const QColor& color, int size, const QColor& background) {
  QPixmap pm(size * 2, size * 2);
  pm.setDevicePixelRatio(2);
  pm.fill(Qt::transparent);
  QPainter p(&pm);
  p.setRenderHint(QPainter::Antialiasing);
  // darker(115) divides the HSV value by 1.15, so a value of 230 becomes 200 and the ring stays a
  // shade of the status colour. The background plays a part only in the dark palette branch below.
  QColor ring = color.darker(115);
  double width = 1;
  // A light palette keeps its look; on a dark one a dark status colour would sink into the row.
  if (isDarkPalette() && contrastRatio(color, background) < kMarkContrast) {
    // Past the mark's contrast, since the edges of a ring blend into the row.
    ring = standingOutFrom(color, background, 1.5 * kMarkContrast);
    width = 2;
  }
  p.setPen(QPen(ring, width));
  p.setBrush(color);
  // The inset leaves room for the pen, which is centred on the outline. With size 12 the ellipse
  // runs from 1.5 to 10.5, and even the 2-wide ring ends at 0.5 and 11.5, inside the pixmap.
  p.drawEllipse(QRectF(1.5, 1.5, size - 3, size - 3));
  return pm;
}

QColor noStatusColor() { return markLineColor(); }

// ---- blocker

CellBlocker::CellBlocker(QWidget* cell) : QWidget(cell) {
  setObjectName("translationTextBlocker");
  // Without a background of its own the blocker lets the cell beneath stay visible.
  setAttribute(Qt::WA_NoSystemBackground);
  // The blocker belongs to no layout, so it watches the cell's resize events to keep covering it.
  // raise puts it above the siblings that already exist.
  cell->installEventFilter(this);
  setGeometry(cell->rect());
  raise();
}

// Returning true for mouse buttons stops the event from travelling on to the cell. Other events,
// such as the wheel, keep the default handling, so scrolling over a blocked row still works.
bool CellBlocker::event(QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
      // The press has to be taken too: Qt delivers the release to the widget that accepted the
      // press.
      return true;
    case QEvent::MouseButtonRelease:
      if (tappable && tapped && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) tapped();
      return true;
    default:
      return QWidget::event(event);
  }
}

// The resize is only observed; the base result lets the cell go on to handle its own event.
bool CellBlocker::eventFilter(QObject* watched, QEvent* event) {
  if (watched == parentWidget() && event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
  return QWidget::eventFilter(watched, event);
}

// ---- description

void TranslationDescriptionCell::buildLayout() {
  drawsSelection = false;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 2, 0, 2);
  descriptionContainer = new RoundedRowView(this);
  auto* inner = new QVBoxLayout(descriptionContainer);
  inner->setContentsMargins(8, 4, 8, 4);
  descriptionText = new GrowingTextView(descriptionContainer);
  descriptionText->setObjectName("descriptionText");
  descriptionText->setPlaceholderText(text("title_description"));
  // The 8 makes up for the container's top and bottom margins of 4 each. At a scale of 1 the text
  // gets at least 37 and the rounded box around it at least 45.
  descriptionText->minimumTextHeight = scaledPoints(45) - 8;
  inner->addWidget(descriptionText);
  column->addWidget(descriptionContainer);
}

void TranslationDescriptionCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  connect(descriptionText, &GrowingTextView::focusEntered, this, [this] { textViewShouldBeginEditing(); });
  connect(descriptionText, &GrowingTextView::textChanged, this, [this] { textViewDidChange(); });
  connect(descriptionText, &GrowingTextView::focusLeft, this, [this] { textViewDidEndEditing(); });
}

void TranslationDescriptionCell::configure(const TranslationDescriptionViewModel& model,
                                           std::weak_ptr<TranslationDescriptionChangedDelegate> d) {
  const bool editable = model.userInteractionStatus == UserInteractionStatus::interactionEnabled;
  {
    // setPlainText emits textChanged, which would reach the delegate as if the user had typed. The
    // block ends the silence before the rest of the setup.
    const QSignalBlocker quiet(descriptionText);
    // Equal text is left alone, because setPlainText would reset the caret and the undo history
    // when a model merely echoes what was just typed.
    if (descriptionText->toPlainText() != keyEditorCellsQs(model.description.string)) descriptionText->setPlainText(keyEditorCellsQs(model.description.string));
  }
  QTextOption option = descriptionText->document()->defaultTextOption();
  // Without AlignAbsolute Qt mirrors left and right in a right-to-left layout, and the model's
  // explicit side would be swapped.
  option.setAlignment((model.alignRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignAbsolute);
  option.setTextDirection(model.alignRight ? Qt::RightToLeft : Qt::LeftToRight);
  descriptionText->document()->setDefaultTextOption(option);
  descriptionText->setReadOnly(!editable);
  descriptionText->setFocusPolicy(editable ? Qt::StrongFocus : Qt::NoFocus);
  QColor background = valueRowBackground();
  if (!editable) background.setAlphaF(0.5);
  descriptionContainer->setColor(background);
  delegate = std::move(d);
  viewModel = model;
  descriptionText->updateGeometry();
}

// Records the height before the first edit, so that textViewDidChange can tell whether that edit
// changed it.
void TranslationDescriptionCell::textViewShouldBeginEditing() { textHeight = descriptionText->fittedHeight(); }

// The flag tells the delegate whether the row needs a new height. If a line break takes the text
// from 37 to 54, that one call reports true and the new height is stored; further letters on the
// same line report false. Before the first configure there is no model, and nothing is sent.
void TranslationDescriptionCell::textViewDidChange() {
  if (!viewModel) return;
  const int height = descriptionText->fittedHeight();
  const bool changed = height != textHeight;
  if (changed) textHeight = height;
  if (auto d = delegate.lock()) d->didChangeDescription(*viewModel, descriptionText->toPlainText().toStdString(), changed);
}

void TranslationDescriptionCell::textViewDidEndEditing() {
  if (!viewModel) return;
  // This passes the model from the last configure, not the text in the field; the edited text has
  // already gone out through didChangeDescription.
  if (auto d = delegate.lock()) d->didFinishEditingDescription(*viewModel);
}

// ---- plural switch

void PluralSettingCell::buildLayout() {
  drawsSelection = false;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  checkBox = new QCheckBox(this);
  checkBox->setObjectName("pluralSetting");
  pluralDescription = new QLabel(this);
  // QCheckBox does not wrap its own text, so the sentence sits in a separate label that can.
  pluralDescription->setWordWrap(true);
  pluralDescription->setBuddy(checkBox);
  lockStatus = makeLock(this);
  row->addWidget(checkBox, 0, Qt::AlignTop);
  row->addWidget(pluralDescription, 1);
  row->addWidget(lockStatus, 0, Qt::AlignTop);
}

void PluralSettingCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  lockStatus->hide();
  // clicked fires for user actions only, whereas toggled would also fire for the setChecked call
  // in configure and report the model's own value as a change.
  connect(checkBox, &QCheckBox::clicked, this, [this] { didChangePluralSetting(); });
}

void PluralSettingCell::prepareForReuse() {
  lockStatus->hide();
  // The deletion is deferred because a tap on the blocker can itself lead here, and its event
  // handler has to return before the object goes. Clearing the pointer right away keeps the next
  // configure from touching it.
  if (translationTextBlocker) translationTextBlocker->deleteLater();
  translationTextBlocker = nullptr;
}

void PluralSettingCell::configure(const PluralSettingsViewModel& model, std::weak_ptr<PluralSettingDelegate> d) {
  pluralDescription->setText(keyEditorCellsQs(model.pluralDescription));
  checkBox->setChecked(model.isPlural);
  const auto status = model.userInteractionStatus;
  // Pending work shows the lock and a blocker that answers clicks, any other disabled status gets
  // a silent blocker and no lock, and an enabled row only hides a blocker left from before.
  if (isPendingWork(status)) {
    lockStatus->show();
    installBlocker(true);
  } else if (status != UserInteractionStatus::interactionEnabled) {
    lockStatus->hide();
    installBlocker(false);
  } else {
    lockStatus->hide();
    if (translationTextBlocker) translationTextBlocker->hide();
  }
  // The blocker stops the mouse but not the keyboard, so a blocked check box must also be kept out
  // of the tab order.
  checkBox->setFocusPolicy(status == UserInteractionStatus::interactionEnabled ? Qt::StrongFocus : Qt::NoFocus);
  delegate = std::move(d);
  viewModel = model;
}

// Each call replaces the blocker with a new one, which its constructor sizes to the cell and
// raises to the top.
void PluralSettingCell::installBlocker(bool tappable) {
  if (translationTextBlocker) translationTextBlocker->deleteLater();
  translationTextBlocker = new CellBlocker(this);
  translationTextBlocker->tappable = tappable;
  translationTextBlocker->tapped = [this] { didClickWhileBlocked(); };
  // Needed because a child added to a parent that is already visible stays hidden until it is
  // shown.
  translationTextBlocker->show();
}

void PluralSettingCell::didChangePluralSetting() {
  if (auto d = delegate.lock()) d->didChangePluralSetting(checkBox->isChecked());
}

// Reached only for pending statuses, since a blocker that is not tappable never calls tapped. The
// status goes along so that the delegate can tell a pending translation from a pending task.
void PluralSettingCell::didClickWhileBlocked() {
  if (!viewModel) return;
  if (auto d = delegate.lock()) d->didClickWhileBlocked(viewModel->userInteractionStatus);
}

// ---- character limit

void CharacterLimitCell::buildLayout() {
  drawsSelection = false;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 4, 2);
  charLimitText = new QLineEdit(this);
  charLimitText->setObjectName("charLimitText");
  charLimitText->setPlaceholderText(text("title_character_limit"));
  charLimitText->setMaximumWidth(scaledPoints(240));
  lockStatus = makeLock(this);
  row->addWidget(charLimitText, 0);
  row->addWidget(lockStatus, 0);
  row->addStretch(1);
}

// Only the ASCII digits pass; QChar::isDigit would also accept digits of other scripts. "120"
// passes and "12a" does not, while an empty string passes, which is what lets the user clear the
// limit.
bool CharacterLimitCell::mayChange(const QString& replacement) {
  for (QChar c : replacement)
    if (c < u'0' || c > u'9') return false;
  return true;
}

// Whole replacements are checked: a paste that mixes digits and letters is refused as a whole.
class DigitsValidator : public QValidator {
 public:
  using QValidator::QValidator;
  // There is no Intermediate result, so an unfit edit is refused at once and the old text stays.
  // QLineEdit emits editingFinished only for acceptable input, so clearing the field is reported
  // too because empty text counts as Acceptable.
  State validate(QString& input, int&) const override {
    return CharacterLimitCell::mayChange(input) ? Acceptable : Invalid;
  }
};

void CharacterLimitCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  // The line edit is the validator's parent and deletes it.
  charLimitText->setValidator(new DigitsValidator(charLimitText));
  connect(charLimitText, &QLineEdit::editingFinished, this, [this] { textFieldDidEndEditing(); });
  lockStatus->hide();
}

void CharacterLimitCell::configure(const CharacterLimitViewModel& model, std::weak_ptr<CharacterLimitDelegate> d) {
  // Zero stands for no limit and is shown as an empty field, which brings the placeholder into
  // view; 140 is shown as "140".
  charLimitText->setText(model.characterLimit == 0 ? QString() : QString::number(model.characterLimit));
  const auto status = model.userInteractionStatus;
  if (isPendingWork(status)) {
    placeBlocker(true);
    lockStatus->show();
  } else if (status == UserInteractionStatus::interactionEnabled) {
    if (translationTextBlocker) translationTextBlocker->hide();
    lockStatus->hide();
  } else {
    placeBlocker(false);
    lockStatus->hide();
  }
  // Read-only covers the keyboard, which the blocker does not intercept. textFieldDidEndEditing
  // relies on this flag as well.
  charLimitText->setReadOnly(status != UserInteractionStatus::interactionEnabled);
  viewModel = model;
  delegate = std::move(d);
}

// Unlike the plural row, this one creates its blocker once and reuses it. Going from pendingTask
// to another disabled status just turns tappable from true to false on the same widget, and raise
// puts it back on top.
void CharacterLimitCell::placeBlocker(bool tappable) {
  if (!translationTextBlocker) {
    translationTextBlocker = new CellBlocker(this);
    translationTextBlocker->tapped = [this] { didClickWhileBlocked(); };
  }
  translationTextBlocker->tappable = tappable;
  translationTextBlocker->setGeometry(rect());
  translationTextBlocker->show();
  translationTextBlocker->raise();
}

void CharacterLimitCell::textFieldDidEndEditing() {
  // A read-only field can still take focus and finish editing when it loses it; that must not be
  // reported as a change.
  if (charLimitText->isReadOnly()) return;
  // The limit goes out as text, so a cleared field arrives as an empty string and not as 0.
  if (auto d = delegate.lock()) d->didChangeCharacterLimit(charLimitText->text().toStdString());
}

void CharacterLimitCell::didClickWhileBlocked() {
  if (!viewModel) return;
  if (auto d = delegate.lock()) d->didClickWhileBlocked(viewModel->userInteractionStatus);
}

// ---- machine translation

void AutoTranslateCell::buildLayout() {
  drawsSelection = false;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 4, 4, 4);
  machineTranslateButton = new QPushButton(this);
  machineTranslateButton->setObjectName("machineTranslateButton");
  providerSelectorButton = new QPushButton(this);
  providerSelectorButton->setObjectName("providerSelectorButton");
  autoTranslateInfo = new QToolButton(this);
  autoTranslateInfo->setObjectName("autoTranslateInfo");
  autoTranslateInfo->setIcon(platform::ui::symbolIcon("info.circle"));
  autoTranslateInfo->setAutoRaise(true);
  row->addWidget(machineTranslateButton);
  row->addWidget(providerSelectorButton);
  row->addWidget(autoTranslateInfo);
  row->addStretch(1);
}

void AutoTranslateCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  machineTranslateButton->setText(text("title_translate"));
  autoTranslateInfo->setToolTip(text("title_auto_translation"));
  // Heard by what it informs about (its tooltip's title), with the sentence it shows as its description.
  autoTranslateInfo->setAccessibleName(infoButtonName(platform::strings::localized("title_auto_translation")));
  autoTranslateInfo->setAccessibleDescription(text("auto_translate_description"));
  providerMenu = new QMenu(this);
  for (auto provider : {MachineTranslationProvider::google, MachineTranslationProvider::deepl, MachineTranslationProvider::chatgpt}) {
    QAction* action = providerMenu->addAction(keyEditorCellsQs(std::string(shortName(provider))));
    action->setCheckable(true);
    action->setChecked(false);
    const std::string id(identity(provider));
    // The action carries the provider as a string; didChooseProvider turns it back into the enum
    // value.
    action->setData(keyEditorCellsQs(id));
    QPointer<AutoTranslateCell> self(this);
    connect(action, &QAction::triggered, this, [self, id] {
      if (self) self->didChooseProvider(id);
    });
  }
  // A button with a menu opens it on click by itself, so this button needs no clicked handler.
  providerSelectorButton->setMenu(providerMenu);
  connect(machineTranslateButton, &QPushButton::clicked, this, [this] { didClickOnTranslate(); });
  connect(autoTranslateInfo, &QToolButton::clicked, this, [this] { didClickOnAutoTranslateInfo(); });
}

std::vector<QAction*> AutoTranslateCell::providerActions() const {
  auto list = providerMenu->actions();
  return {list.begin(), list.end()};
}

void AutoTranslateCell::configure(MachineTranslationProvider selected, std::weak_ptr<AutoTranslateDelegate> d) {
  const std::string id(identity(selected));
  // The actions belong to no exclusive group, so every one has to be set here to clear the earlier
  // tick. setChecked does not emit triggered, so this is not mistaken for the user's choice.
  for (QAction* action : providerActions()) action->setChecked(action->data().toString().toStdString() == id);
  providerSelectorButton->setText(keyEditorCellsQs(std::string(shortName(selected))));
  delegate = std::move(d);
}

void AutoTranslateCell::didClickOnTranslate() {
  if (auto d = delegate.lock()) d->didClickOnTranslate();
}

void AutoTranslateCell::didClickOnAutoTranslateInfo() {
  if (auto d = delegate.lock()) d->didClickOnAutoTranslateInfo();
}

// Looks the identifier up in the enum table and, on a match, tells the delegate before updating
// the caption and ticks. The row is updated even if the delegate has gone; an identifier without a
// match changes nothing.
void AutoTranslateCell::didChooseProvider(const std::string& identifier) {
  for (const auto& entry : CodedEnumTable<MachineTranslationProvider>::cases) {
    if (std::string(providerId(entry.value)) != identifier) continue;
    if (auto d = delegate.lock()) d->didSelectMachineTranslationProvider(entry.value);
    providerSelectorButton->setText(keyEditorCellsQs(std::string(shortName(entry.value))));
    // Qt toggles a checkable action when it is clicked, so choosing the provider that is already
    // ticked would untick it. Setting all the ticks again restores it.
    for (QAction* action : providerActions()) action->setChecked(action->data().toString().toStdString() == identifier);
    return;
  }
}

// ---- custom attributes

void CustomAttributesCell::buildLayout() {
  drawsSelection = false;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 4, 2);
  keyTextField = new QLineEdit(this);
  keyTextField->setObjectName("customAttributeKey");
  keyTextField->setPlaceholderText(text("title_key"));
  valueTextField = new QLineEdit(this);
  valueTextField->setObjectName("customAttributeValue");
  valueTextField->setPlaceholderText(text("title_value"));
  requiredAttributeButton = new QToolButton(this);
  requiredAttributeButton->setObjectName("requiredAttributeButton");
  requiredAttributeButton->setText(text("title_required"));
  requiredAttributeButton->setAutoRaise(true);
  removeButton = new QToolButton(this);
  removeButton->setObjectName("removeCustomAttribute");
  removeButton->setIcon(platform::ui::symbolIcon("trash"));
  removeButton->setToolTip(text("common_delete"));
  removeButton->setAutoRaise(true);
  // The key and value fields share the free width 1 to 2, and CustomAttributesHeaderCell uses the
  // same ratio for its titles; change both together.
  row->addWidget(keyTextField, 1);
  row->addWidget(valueTextField, 2);
  row->addWidget(requiredAttributeButton);
  row->addWidget(removeButton);
}

void CustomAttributesCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  // textEdited fires only for typing, so neither setText in configure nor clear in prepareForReuse
  // is reported as an edit. Both fields share one handler, which reads the two texts together.
  connect(keyTextField, &QLineEdit::textEdited, this, [this] { didChangeKeyField(); });
  connect(valueTextField, &QLineEdit::textEdited, this, [this] { didChangeKeyField(); });
  connect(removeButton, &QToolButton::clicked, this, [this] { didRequestToRemoveCustomAttribute(); });
  connect(requiredAttributeButton, &QToolButton::clicked, this, [this] { didClickOnRequiredButton(); });
  removeButton->hide();
  requiredAttributeButton->hide();
}

void CustomAttributesCell::prepareForReuse() {
  keyTextField->clear();
  valueTextField->clear();
  // Which button a row shows depends on its model, so both are hidden until configure decides.
  removeButton->hide();
  requiredAttributeButton->hide();
}

void CustomAttributesCell::configure(const CustomAttributesViewModel& model, std::weak_ptr<CustomAttributesDelegate> d) {
  const bool editable = model.userInteractionStatus == UserInteractionStatus::interactionEnabled;
  // A field being typed in keeps its caret: only other texts are replaced.
  if (keyTextField->text() != keyEditorCellsQs(model.key)) keyTextField->setText(keyEditorCellsQs(model.key));
  if (valueTextField->text() != keyEditorCellsQs(model.value)) valueTextField->setText(keyEditorCellsQs(model.value));
  // A required attribute keeps its key fixed and lets only the value change.
  keyTextField->setEnabled(editable && !model.isRequired);
  valueTextField->setEnabled(editable);
  // At most one button is visible: the required marker for a required row, the trash for an
  // optional row that can be edited, and neither for an optional row that cannot.
  if (model.isRequired) {
    removeButton->hide();
    requiredAttributeButton->show();
  } else {
    removeButton->setVisible(editable);
    requiredAttributeButton->hide();
  }
  // Hiding the value field does not empty it; currentViewModel still reads its text.
  valueTextField->setVisible(!model.displayOnlyKeyField);
  delegate = std::move(d);
  viewModel = model;
}

// Lays the texts now in the fields over a copy of the last configured model, so its other members
// go along unchanged. If the model's key is "max" and the user has typed "maxLen", the result
// holds "maxLen" while the stored model keeps "max" until the next configure. Before the first
// configure there is nothing to copy, and callers stop on the empty result.
std::optional<CustomAttributesViewModel> CustomAttributesCell::currentViewModel() const {
  if (!viewModel) return std::nullopt;
  CustomAttributesViewModel row = *viewModel;
  row.key = keyTextField->text().toStdString();
  row.value = valueTextField->text().toStdString();
  return row;
}

void CustomAttributesCell::didChangeKeyField() {
  auto row = currentViewModel();
  if (!row) return;
  if (auto d = delegate.lock()) d->didChangeCustomAttribute(*row);
}

// Sends the row as it reads now, including edits made since the last configure.
void CustomAttributesCell::didRequestToRemoveCustomAttribute() {
  auto row = currentViewModel();
  if (!row) return;
  if (auto d = delegate.lock()) d->didRequestToRemoveCustomAttribute(*row);
}

void CustomAttributesCell::didClickOnRequiredButton() {
  if (!viewModel) return;
  // The anchor is set before the delegate is called, so it already points at this row's button
  // when the tooltip is requested.
  if (reportAnchor) reportAnchor->set(requiredAttributeButton);
  if (auto d = delegate.lock()) d->didRequestRequiredAttributeTooltip();
}

void CustomAttributesHeaderCell::buildLayout() {
  drawsSelection = false;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 0, 8, 0);
  keyTitle = new QLabel(this);
  valueTitle = new QLabel(this);
  row->addWidget(keyTitle, 1);
  row->addWidget(valueTitle, 2);
  // Reserves room at the end for the buttons that the attribute rows have there, so the titles
  // stay roughly above their fields.
  row->addSpacing(scaledPoints(60));
}

void CustomAttributesHeaderCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  keyTitle->setText(text("title_key"));
  valueTitle->setText(text("title_value"));
}

}  // namespace tavrine
