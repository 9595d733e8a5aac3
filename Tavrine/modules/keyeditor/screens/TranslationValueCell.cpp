/*
 * Builds and runs two list rows for editing a key's stored values: a full one with caption, text,
 * lock, status dot, notes and a colleague's change, and a plainer one for the base value. In both,
 * configure takes a view model, a UI state and weakly held delegates; typing then goes out to the
 * delegate with a flag saying whether the text's height changed, and highlighted text comes back
 * through updateHighlightedText. The full row also remembers what was typed lately, so that a late
 * reload or highlight does not overwrite newer typing. The layout must be built before
 * awakeFromNib wires it, and handlers pass nothing to a delegate until configure has stored a
 * value.
 */
#include "Tavrine/modules/keyeditor/screens/TranslationValueCell.h"

#include <QAccessible>

#include <algorithm>

#include "Tavrine/modules/keyeditor/screens/KeyEditorCells.h"

#include <QApplication>
#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "Tavrine/modules/keyeditor/screens/KeyEditorText.h"
#include "Tavrine/translations/keytext/TranslationValueHighlighter.h"
#include "Tavrine/translations/keys/ValueVariant.h"
#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/shared/coded/CodedEnum.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/controls/KitImages.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;
using platform::strings::localizedFormat;

// didClickOnLink treats an address containing this text as a link to a term, and hands other
// addresses to the desktop to open.
std::string termLinkPrefix() { return std::string(TranslationValueHighlighterImpl::termsPageAddress); }

namespace {

QString translationValueCellQs(const std::string& s) { return QString::fromStdString(s); }

// Locking is defined by exclusion: a status added to the enum locks the row unless it is listed
// here. The two read-only statuses named here do not lock, so their rows still show the text,
// while configure empties a locked one.
bool isLockingStatus(UserInteractionStatus status) {
  return status != UserInteractionStatus::interactionEnabled &&
         status != UserInteractionStatus::insufficientPermissions && status != UserInteractionStatus::displayOnlyMode;
}

QColor toColor(const RgbaColor& c) { return QColor::fromRgbF(c.red, c.green, c.blue, c.alpha); }


QLabel* wrappingLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setWordWrap(true);
  // Without this, QLabel would guess the format and could render a message containing something
  // like "<b>" as markup instead of showing it as written.
  label->setTextFormat(Qt::PlainText);
  return label;
}

// Takes over only the characters of the attributed text. No text both hides the label and empties
// it, so nothing of an earlier value stays behind.
void setAttributed(QLabel& label, const std::optional<AttributedText>& text) {
  label.setVisible(text.has_value());
  label.setText(text ? translationValueCellQs(text->string) : QString());
}

}  // namespace

// ---- TranslationValueCell

void TranslationValueCell::buildLayout() {
  drawsSelection = false;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 2, 0, 2);
  column->setSpacing(2);

  pluralLanguageLabelContainer = new QWidget(this);
  auto* pluralRow = new QHBoxLayout(pluralLanguageLabelContainer);
  pluralRow->setContentsMargins(4, 4, 4, 0);
  pluralLanguageLabel = new QLabel(pluralLanguageLabelContainer);
  QFont bold = pluralLanguageLabel->font();
  bold.setBold(true);
  pluralLanguageLabel->setFont(bold);
  pluralRow->addWidget(pluralLanguageLabel);
  column->addWidget(pluralLanguageLabelContainer);

  roundedRectView = new RoundedRowView(this);
  // Kept as a member because applyDirection turns this row around for right-to-left languages.
  row_ = new QHBoxLayout(roundedRectView);
  row_->setContentsMargins(8, 4, 4, 4);
  row_->setSpacing(0);
  translationLabelContainer = new QWidget(roundedRectView);
  auto* caption = new QVBoxLayout(translationLabelContainer);
  caption->setContentsMargins(0, 6, 0, 6);
  translationLabel = new QLabel(translationLabelContainer);
  translationLabel->setWordWrap(true);
  translationLabel->setObjectName("translationLabel");
  caption->addWidget(translationLabel);
  caption->addStretch(1);
  translationTextSpacer = new QWidget(roundedRectView);
  translationTextSpacer->setFixedWidth(8);
  lockStatus = new QLabel(roundedRectView);
  lockStatus->setObjectName("lockStatus");
  lockStatus->setFixedSize(20, 20);
  lockStatus->setPixmap(lockIcon(20));
  lockStatus->hide();
  translationText = new GrowingTextView(roundedRectView);
  translationText->setObjectName("translationText");
  translationText->minimumTextHeight = scaledPoints(45);
  translationStatusContainer = new QWidget(roundedRectView);
  // The width is the 20 of the dot plus the margins of 5 on each side set below.
  translationStatusContainer->setFixedWidth(30);
  translationStatusContainer->setCursor(Qt::PointingHandCursor);
  auto* statusColumn = new QVBoxLayout(translationStatusContainer);
  statusColumn->setContentsMargins(5, 8, 5, 0);
  translationStatus = new QLabel(translationStatusContainer);
  translationStatus->setObjectName("translationStatus");
  translationStatus->setFixedSize(20, 20);
  statusColumn->addWidget(translationStatus);
  statusColumn->addStretch(1);
  row_->addWidget(translationLabelContainer, 0);
  row_->addWidget(translationTextSpacer, 0);
  row_->addWidget(lockStatus, 0, Qt::AlignTop);
  // The one stretch factor in this row: the text takes the width that the caption, spacer, lock
  // and dot leave over.
  row_->addWidget(translationText, 1);
  row_->addWidget(translationStatusContainer, 0);
  column->addWidget(roundedRectView);

  notificationContainer = new QWidget(this);
  auto* notes = new QVBoxLayout(notificationContainer);
  notes->setContentsMargins(8, 0, 8, 4);
  notes->setSpacing(2);
  characterCountLabel = wrappingLabel(notificationContainer);
  characterCountLabel->setObjectName("characterCountLabel");
  termErrorLabel = wrappingLabel(notificationContainer);
  termErrorLabel->setObjectName("termErrorLabel");
  taskNotificationContainer = new QWidget(notificationContainer);
  auto* task = new QHBoxLayout(taskNotificationContainer);
  task->setContentsMargins(0, 0, 0, 0);
  taskNotificationsLabel = wrappingLabel(taskNotificationContainer);
  taskCompleteActionButton = new QPushButton(taskNotificationContainer);
  taskCompleteActionButton->setObjectName("taskCompleteActionButton");
  task->addWidget(taskNotificationsLabel, 1);
  task->addWidget(taskCompleteActionButton, 0);
  notes->addWidget(characterCountLabel);
  notes->addWidget(termErrorLabel);
  notes->addWidget(taskNotificationContainer);
  column->addWidget(notificationContainer);

  colleagueChangeContainer = new QWidget(this);
  colleagueChangeContainer->setObjectName("colleagueChangeContainer");
  auto* change = new QHBoxLayout(colleagueChangeContainer);
  change->setContentsMargins(8, 2, 8, 4);
  colleagueChangeLabel = wrappingLabel(colleagueChangeContainer);
  colleagueChangeLabel->setObjectName("colleagueChangeLabel");
  takeColleagueChangeButton = new QPushButton(
      translationValueCellQs(platform::strings::localized("colleague_change_take_theirs")), colleagueChangeContainer);
  takeColleagueChangeButton->setObjectName("takeColleagueChangeButton");
  keepOwnTextButton = new QPushButton(translationValueCellQs(platform::strings::localized("colleague_change_keep_mine")),
                                      colleagueChangeContainer);
  keepOwnTextButton->setObjectName("keepOwnTextButton");
  // A click leaves the caret where the user types; Tab still reaches them.
  takeColleagueChangeButton->setFocusPolicy(Qt::TabFocus);
  keepOwnTextButton->setFocusPolicy(Qt::TabFocus);
  change->addWidget(colleagueChangeLabel, 1);
  change->addWidget(takeColleagueChangeButton, 0);
  change->addWidget(keepOwnTextButton, 0);
  // Stays hidden until configure learns from the delegate that a colleague's change is waiting.
  colleagueChangeContainer->hide();
  column->addWidget(colleagueChangeContainer);

  // Laid over the text while the value is locked; takes the taps.
  translationTextBlocker = new QWidget(translationText);
  // As a child of the text that belongs to no layout, it is sized by hand, in resizeEvent and in
  // configure.
  translationTextBlocker->setObjectName("translationTextBlocker");
  translationTextBlocker->hide();
}

// Connects the widgets made by buildLayout, which must have run before. The handlers read the
// stored key, value and delegates when they fire, so one round of connections serves each value
// the row later shows.
void TranslationValueCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  // A click, or Space or Return once Tab has reached the dot, changes the status.
  addTapGesture(translationStatusContainer, this, "didClickOnTranslationStatus");
  // The label and the blocker are watched for clicks on a locked row, the text for the Return key.
  translationLabel->installEventFilter(this);
  translationTextBlocker->installEventFilter(this);
  translationText->installEventFilter(this);
  connect(translationText, &GrowingTextView::textChanged, this, [this] { textViewDidChange(); });
  connect(translationText, &GrowingTextView::focusEntered, this, [this] { textViewShouldBeginEditing(); });
  connect(translationText, &GrowingTextView::focusLeft, this, [this] { textViewDidEndEditing(); });
  connect(translationText, &GrowingTextView::linkClicked, this,
          [this](const QString& href, const QRect& rect) { didClickOnLink(href, rect); });
  connect(taskCompleteActionButton, &QPushButton::clicked, this, [this] { didClickOnActionButton(); });
  // Shared by both buttons; take is true for the colleague's text and false for keeping one's own.
  // The delegate is looked up at the click, so an expired one, or a row without a value, leaves
  // the click without effect.
  auto resolve = [this](bool take) {
    auto d = delegate.lock();
    if (!d || !_viewModel) return;
    // Hidden before the delegate is called, so that a configure run during that call has the last
    // word on whether the container shows.
    colleagueChangeContainer->hide();
    d->resolveColleagueChange(_key, _viewModel->id(), take);
  };
  connect(takeColleagueChangeButton, &QPushButton::clicked, this, [resolve] { resolve(true); });
  connect(keepOwnTextButton, &QPushButton::clicked, this, [resolve] { resolve(false); });
  characterCountLabel->clear();
  notificationContainer->hide();
  // A starting direction only; configure sets the one that fits the value's locale.
  applyDirection(false);
}

// Returning true ends the event here, so the watched widget never sees it. What is not handled
// falls through to the base class.
bool TranslationValueCell::eventFilter(QObject* watched, QEvent* event) {
  // Return hands the typed text on to be saved, as leaving the value does, and keeps the
  // caret where it is; only Shift+Return breaks the line. A Return typed into the text
  // would be stored with it.
  if (watched == translationText && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !(key->modifiers() & Qt::ShiftModifier)) {
      // A held key repeats, and each repeat would save again; repeats are swallowed below without
      // a report.
      if (!key->isAutoRepeat() && !translationText->isReadOnly() && _viewModel && _uiState)
        if (auto d = delegate.lock()) {
          // Finish followed at once by begin tells the delegate that one edit ended and the next
          // started, although the focus never left the text.
          d->didFinishEditingTranslation(_key, *_viewModel, *_uiState);
          d->didBeginEditingTranslation(_key, *_viewModel, *_uiState);
        }
      // Reached even when nothing was reported, so a plain Return adds no line break whatever the
      // row's state.
      return true;
    }
  }
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      // On an unlocked row a click on the caption is nothing special and goes on to the base
      // class.
      if ((watched == translationLabel || watched == translationTextBlocker) && isLocked()) {
        didClickWhileBlocked();
        return true;
      }
    }
  }
  // The press is swallowed so that it does not travel on from the blocker to the text below; the
  // release is what counts as the click.
  if (event->type() == QEvent::MouseButtonPress && watched == translationTextBlocker) return true;
  return BaseCollectionViewCell::eventFilter(watched, event);
}

void TranslationValueCell::resizeEvent(QResizeEvent* event) {
  BaseCollectionViewCell::resizeEvent(event);
  // A resize may come before buildLayout has made the blocker. The blocker is made last there, so
  // once it exists the text does too.
  if (translationTextBlocker) translationTextBlocker->setGeometry(translationText->rect());
}

// Clears the row between two values. The text and the memory of the typing are spared while the
// caret is in the row, since configure still has to compare them with what comes next.
void TranslationValueCell::prepareForReuse() {
  translationLabel->clear();
  // A row being typed in that comes back for a new version of its value keeps its
  // text and caret; configure decides what stays.
  const bool typing = translationText->hasFocus();
  // Nor is the text of a row back in its place taken out (a status set): configure writes it
  // only where it changed, so that no removal of an untouched text is told.
  if (!typing && !backInItsPlace()) {
    // _viewModel still holds the old value at this point. Unblocked, emptying the text would run
    // textViewDidChange and report the old value as changed to an empty text.
    const QSignalBlocker quiet(translationText);
    translationText->setPlainText(QString());
  }
  translationStatus->clear();
  lockStatus->hide();
  translationTextBlocker->hide();
  translationText->setReadOnly(false);
  characterCountLabel->clear();
  notificationContainer->hide();
  // Leaving here keeps _viewModel, _uiState and typedEchoes, without which configure could not
  // tell that the same value has come back.
  if (typing) return;
  typedEchoes.clear();
  // With no value left, configure treats whatever comes next as a different value, even if it has
  // the same id.
  _viewModel.reset();
  _uiState.reset();
}

// Fills the row with a value. The order matters: the new value is first compared with the one
// still stored, then replaces it, and the colours, lock, text and notes follow from it. The
// delegates are held weakly and looked up at each use.
void TranslationValueCell::configure(const std::string& keyId, const TranslationValueViewModel& value, bool isPlural,
                                     const UiState& state, std::weak_ptr<TranslationValueChangedDelegate> d,
                                     std::weak_ptr<TranslationStatusChangedDelegate> statusReports, bool leadsItsVariant) {
  lockStatus->hide();
  // A substitution is a count of its own, whatever the key is.
  if (isPlural || substitutionOfVariant(value.variant.str())) configureForPlural(value, leadsItsVariant);
  else configureForSingular(value);
  // A reload that brings the text this row was last given has not seen the typing since: the typed text stays.
  const bool sameValue = _viewModel && _key == keyId && _viewModel->id() == value.id();
  // Say the row was given "Hi" and now reads "Hi there". A reload that brings "Hi" again makes
  // this true and the typed text is kept; one that brings "Hey" makes it false and the text is
  // replaced.
  const bool sameStoredText = sameValue && _viewModel->phrase.string == value.phrase.string;
  // Typing never carries over into another value.
  if (!sameValue && translationText->hasFocus()) translationText->clearFocus();
  // Nor does a reload that brings what is typed put the caret back to the start,
  // nor one that brings an earlier text of the typing undo what came after it.
  const bool typing = sameValue && translationText->hasFocus();
  // The remembered texts belong to one stretch of typing in one value. Once the focus is gone or
  // the value is another, they must not be matched against a new text.
  if (!typing) typedEchoes.clear();
  const std::string shown = typing ? translationText->toPlainText().toStdString() : std::string();
  // After typing "a", "ab" and "abc", a reload may bring the saved "ab". It differs from the shown
  // "abc" but is among the remembered texts, so it counts as an echo and is not written over the
  // newer text.
  const bool echo = typing && shown != value.phrase.string &&
                    std::find(typedEchoes.begin(), typedEchoes.end(), value.phrase.string) != typedEchoes.end();
  const bool showsItAlready = (typing && shown == value.phrase.string) || echo;
  // Replaced only after the comparisons above, which need the previous value. It also lets the
  // focus loss above be reported under the old key, value and delegate.
  _viewModel = value;
  // After an echo the row still shows newer text than the value just stored, so
  // updateHighlightedText has to go on refusing texts that differ from the one shown.
  typedSinceConfigure = echo;
  // Must follow configureForSingular or configureForPlural: the task button's accessible name is
  // built from the one they give the text.
  if (state.notification) showNotification(*state.notification);
  notificationContainer->setVisible(state.notification.has_value());

  const auto status = state.userInteractionStatus;
  const bool locked = isLockingStatus(status);
  const QColor label = QApplication::palette().color(QPalette::WindowText);
  const QColor disabledText = editorColor("color_disabled_text", QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
  QColor background = valueRowBackground();
  if (locked) {
    background = editorColor("color_disabled_background", QApplication::palette().color(QPalette::Window).darker(106));
  } else if (status != UserInteractionStatus::interactionEnabled) {
    // Read-only rows are half transparent, while locked ones get an opaque colour of their own.
    // updateStatusIcon allows for this transparency.
    background.setAlphaF(0.5);
  }
  roundedRectView->setColor(background);
  // Reads the row's colour, the stored value and the text's accessible name, so it has to come
  // after all three are set.
  updateStatusIcon();
  QPalette textPalette = translationText->palette();
  textPalette.setColor(QPalette::Text, locked ? disabledText : label);
  translationText->setPalette(textPalette);
  QPalette captionPalette = translationLabel->palette();
  captionPalette.setColor(QPalette::WindowText, locked ? disabledText : label);
  translationLabel->setPalette(captionPalette);

  if (locked) {
    // A locked row shows no text, and emptying it must not be reported as an edit. Because it is
    // left empty, the emptiness test below writes the text again when the same value comes back
    // unlocked.
    const QSignalBlocker quiet(translationText);
    translationText->setPlainText(QString());
  } else if (!showsItAlready && (!sameStoredText || translationText->toPlainText().isEmpty())) {
    // Reached for a new or changed text, or an empty row. Skipping it otherwise spares the caret
    // and any unsaved typing.
    setAttributedText(*translationText, value.phrase);
  }
  translationText->setReadOnly(status != UserInteractionStatus::interactionEnabled);
  // Read-only alone would still let a click or Tab bring the focus in, and with it a report that
  // editing began; NoFocus prevents that.
  translationText->setFocusPolicy(status == UserInteractionStatus::interactionEnabled ? Qt::StrongFocus : Qt::NoFocus);
  translationTextBlocker->setVisible(locked);
  // Showing the blocker does not size it, and no resize need follow, so it is fitted to the text
  // here as well.
  translationTextBlocker->setGeometry(translationText->rect());
  translationLabel->setCursor(locked ? Qt::PointingHandCursor : Qt::ArrowCursor);
  applyLock(status);

  applyDirection(isRightToLeftLocale(value.localeId));
  // Has to be stored before the colleague's change is asked for below, since that question goes to
  // the new delegate.
  delegate = std::move(d);
  statusDelegate = std::move(statusReports);
  _uiState = state;
  _key = keyId;
  using ColleagueChange = TranslationValueChangedDelegate::ColleagueChange;
  // A locked row offers no choice between two texts, so the delegate is not even asked. An expired
  // delegate counts as no change.
  const auto theirs = locked ? std::nullopt : [&]() -> std::optional<ColleagueChange> {
    auto dd = delegate.lock();
    return dd ? dd->colleagueChange(keyId, value.id()) : std::nullopt;
  }();
  if (theirs) {
    using platform::strings::localizedFormat;
    // Who and when, as the window of held changes says them.
    const std::string text = "\u201C" + theirs->text + "\u201D";
    // There is one wording for each combination of known name and known time, so that a missing
    // part leaves no gap in the sentence.
    const std::string said =
        !theirs->by.empty() && !theirs->at.empty() ? localizedFormat("colleague_change_by_at", {theirs->by, theirs->at, text})
        : !theirs->by.empty()                      ? localizedFormat("colleague_change_by", {theirs->by, text})
        : !theirs->at.empty()                      ? localizedFormat("colleague_change_at", {theirs->at, text})
                                                   : localizedFormat("colleague_change", {text});
    colleagueChangeLabel->setText(translationValueCellQs(said));
    colleagueChangeLabel->setToolTip(translationValueCellQs(theirs->text));
  }
  colleagueChangeContainer->setVisible(theirs.has_value());
  // Measured once the text is in place; textViewDidChange compares against this to notice growth
  // or shrinkage.
  textHeight = measuredTextHeight();
  translationText->setProperty("valueId", translationValueCellQs(value.id()));
  // Replaces the name given in buildLayout, which all rows share, with one that singles out this
  // value's text.
  translationText->setObjectName(translationValueCellQs("translationText:" + value.id()));
  translationText->updateGeometry();
}

namespace {

// What a variant's row is captioned with: the device, or the substitution as
// the language's text names it.
std::string translationValueVariantCaption(const TranslationValueViewModel& value) {
  if (const auto device = deviceOfVariant(value.variant.str())) return localizedFormat("value_variant_device", {*device});
  if (const auto name = substitutionOfVariant(value.variant.str())) {
    // A substitution named "count" is shown as "%#@count@".
    return localizedFormat("value_variant_substitution", {"%#@" + *name + "@"});
  }
  // A variant that is neither a device nor a substitution is shown by its raw name.
  return value.variant.str();
}

}  // namespace

// One row stands for the whole value, so the caption is the language, or the variant's caption if
// there is one. In the second case the language is left out on screen but stays in the accessible
// name.
void TranslationValueCell::configureForSingular(const TranslationValueViewModel& value) {
  configuredForSingular = true;
  pluralLanguageLabelContainer->hide();
  translationLabelContainer->setFixedWidth(scaledPoints(120));
  translationLabel->setText(translationValueCellQs(
      value.variant.empty() ? value.language->localizedNameAndCountry : translationValueVariantCaption(value)));
  // A screen reader names the value after its language ("German"), not "text".
  translationText->setAccessibleName(translationValueCellQs(
      value.variant.empty() ? value.language->localizedNameAndCountry
                            : value.language->localizedNameAndCountry + " \u00B7 " + translationValueVariantCaption(value)));
}

// Several rows share a language here, so each is captioned with its plural form, and the language
// appears as a heading above the row that leads the group.
void TranslationValueCell::configureForPlural(const TranslationValueViewModel& value, bool leadsItsVariant) {
  configuredForSingular = false;
  translationLabelContainer->setFixedWidth(scaledPoints(90));
  // The form's raw name completes the string key: "one" looks up "plural_one".
  translationLabel->setText(translationValueCellQs(localized("plural_" + std::string(toRaw(value.pluralForm)))));
  translationText->setAccessibleName(
      translationValueCellQs((value.variant.empty() ? value.language->localizedNameAndCountry
                                                    : value.language->localizedNameAndCountry + " \u00B7 " +
                                                          translationValueVariantCaption(value)) +
                             ", " + localized("plural_" + std::string(toRaw(value.pluralForm)))));
  // For a value without a variant this list picks the leading row: with the forms one and other,
  // the row for one carries the heading and the row for other does not. An empty list gives no
  // heading.
  const auto forms = pluralForms(value.language.get());
  // The caption stands once above a language's forms; a variant's forms may be any
  // of the language's, so its first row is the one that leads them.
  if (value.variant.empty() ? !forms.empty() && forms.front() == value.pluralForm : leadsItsVariant) {
    pluralLanguageLabel->setText(translationValueCellQs(
        value.variant.empty() ? value.language->localizedNameAndCountry
                              : value.language->localizedNameAndCountry + " \u00B7 " + translationValueVariantCaption(value)));
    pluralLanguageLabelContainer->show();
  } else {
    pluralLanguageLabel->clear();
    pluralLanguageLabelContainer->hide();
  }
}

void TranslationValueCell::applyLock(UserInteractionStatus status) { lockStatus->setVisible(isLockingStatus(status)); }

// Follows the language of the value, not that of the application, so one list can hold rows
// running both ways. The caption, text and dot swap sides along with the text itself.
void TranslationValueCell::applyDirection(bool rightToLeft) {
  rightToLeft_ = rightToLeft;
  configuredForLeftToRight = !rightToLeft;
  row_->setDirection(rightToLeft ? QBoxLayout::RightToLeft : QBoxLayout::LeftToRight);
  const Qt::LayoutDirection direction = rightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
  translationText->setLayoutDirection(direction);
  // This is a copy of the document's option; the changes take effect only when it is set again
  // below.
  QTextOption option = translationText->document()->defaultTextOption();
  option.setTextDirection(direction);
  // In a right-to-left setting Qt mirrors left and right alignment, which would turn AlignRight
  // back to the left edge. AlignAbsolute keeps the side that is named.
  option.setAlignment(rightToLeft ? Qt::AlignRight | Qt::AlignAbsolute : Qt::AlignLeft | Qt::AlignAbsolute);
  translationText->document()->setDefaultTextOption(option);
  translationLabel->setAlignment((rightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
  pluralLanguageLabel->setAlignment(rightToLeft ? Qt::AlignRight : Qt::AlignLeft);
  notificationContainer->setLayoutDirection(direction);
}

// Draws the dot and renames it for screen readers from the stored value. A row without a value or
// status gets the "none" colour and text.
void TranslationValueCell::updateStatusIcon() {
  QColor color = editorColor("color_no_translation_status", noStatusColor());
  QString tip = translationValueCellQs(localized("common_none"));
  if (_viewModel && _viewModel->translationStatus) {
    color = toColor(_viewModel->translationStatus->statusColor);
    tip = translationValueCellQs(_viewModel->translationStatus->name);
  }
  // A row that cannot be typed in is see-through: the dot stands over what shows through it.
  QColor behind = roundedRectView->color();
  // The row's colour is mixed with the base colour by its opacity to give the opaque colour the
  // eye sees. With an opacity of 0.5, a red of 0.8 over a base of 1.0 becomes 0.8 * 0.5 + 1.0 *
  // 0.5 = 0.9.
  if (behind.alphaF() < 1) {
    const QColor base = QApplication::palette().color(QPalette::Base);
    const double a = behind.alphaF();
    behind = QColor::fromRgbF(float(behind.redF() * a + base.redF() * (1 - a)), float(behind.greenF() * a + base.greenF() * (1 - a)),
                              float(behind.blueF() * a + base.blueF() * (1 - a)));
  }
  translationStatus->setPixmap(statusDot(color, 20, behind));
  // Its description follows the status chosen, told as it changes: a screen reader keeps
  // the description it last heard (a tooltip's change tells it nothing).
  const bool described = translationStatusContainer->toolTip() != tip;
  translationStatusContainer->setToolTip(tip);
  translationStatusContainer->setAccessibleDescription(tip);
  // Sent only when the wording differs, and after the new description is set, so that a screen
  // reader asking for it gets the new one and hears no repeats.
  if (described) {
    QAccessibleEvent told(translationStatusContainer, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&told);
  }
  // Named with the value it marks ("…: None, German, one"): every value's mark reads alike otherwise.
  const QString value = translationText->accessibleName();
  translationStatusContainer->setAccessibleName(translationValueCellQs(localized("common_translation_status")) +
                                                QStringLiteral(": ") + tip +
                                                (value.isEmpty() ? QString() : QStringLiteral(", ") + value));
}

// Changes only this row's own copy of the value and redraws the dot; no delegate is told. An empty
// status puts the dot back to "none".
void TranslationValueCell::showChosenStatus(const std::optional<StatusViewModel>& status) {
  if (!_viewModel) return;
  _viewModel->translationStatus = status;
  updateStatusIcon();
}

// Fills in the notes and shows their container. It never hides the container, so configure and
// updateState set its visibility afterwards for a state without a notification.
void TranslationValueCell::showNotification(const TranslationNotificationViewModel& n) {
  setAttributed(*characterCountLabel, n.characterCountInfo);
  setAttributed(*termErrorLabel, n.termsErrorInfo);
  if (n.completeTaskInstructions) {
    taskNotificationsLabel->setText(translationValueCellQs(n.completeTaskInstructions->string));
    if (n.taskButtonTitle) {
      taskCompleteActionButton->setText(translationValueCellQs(*n.taskButtonTitle));
      // Each form's "Complete" says which value it completes.
      taskCompleteActionButton->setAccessibleName(taskCompleteActionButton->text() + QStringLiteral(" ") +
                                                  translationText->accessibleName());
    }
    taskNotificationContainer->show();
  } else {
    taskNotificationContainer->hide();
  }
  notificationContainer->show();
}

// Redraws the notes alone and leaves the typed text and caret untouched. Colours, read-only state
// and the lock icon are set by configure.
void TranslationValueCell::updateState(const UiState& state) {
  if (state.notification) showNotification(*state.notification);
  notificationContainer->setVisible(state.notification.has_value());
  _uiState = state;
  updateGeometry();
}

// Once the user typed here, only the marks of the text shown: an older text (the
// highlight of a keystroke before the last one) would undo the typing.
void TranslationValueCell::updateHighlightedText(const AttributedText& text) {
  // The text of a locked row is kept empty, and a highlight arriving late would put it back on
  // display.
  if (isLocked()) return;
  // With "abc" on screen after typing, a highlight made for "ab" is dropped and one for "abc" is
  // applied. In a row not typed in, the text is taken even if it differs from the one shown.
  const bool older = typedSinceConfigure ||
                     std::find(typedEchoes.begin(), typedEchoes.end(), text.string) != typedEchoes.end();
  if (older && translationText->toPlainText() != QString::fromStdString(text.string)) return;
  setAttributedText(*translationText, text);
}

int TranslationValueCell::measuredTextHeight() const { return translationText->fittedHeight(); }

// Takes a fresh height first, so that the first keystroke is compared with the text as it stands
// now and not with an earlier width or content.
void TranslationValueCell::textViewShouldBeginEditing() {
  textHeight = measuredTextHeight();
  if (!_viewModel || !_uiState) return;
  if (auto d = delegate.lock()) d->didBeginEditingTranslation(_key, *_viewModel, *_uiState);
}

void TranslationValueCell::textViewDidChange() {
  // Set before the early return, so a change counts as typing even while the row has no value to
  // report it for.
  typedSinceConfigure = true;
  if (!_viewModel || !_uiState) return;
  const int height = measuredTextHeight();
  // If the height was 45 and a new line makes it 62, this is true once and 62 becomes the new
  // measure; further letters on that line give false.
  const bool changed = height != textHeight;
  if (changed) textHeight = height;
  auto text = translationText->toPlainText().toStdString();
  if (translationText->hasFocus()) {
    // Keeps the last 64 texts, dropping the oldest first. A reload that brings a text from before
    // those is no longer known as an echo.
    if (typedEchoes.size() >= 64) typedEchoes.erase(typedEchoes.begin());
    // Recorded before the delegate is called, so that a reload or highlight set off by that call
    // already finds the text here.
    typedEchoes.push_back(text);
  }
  if (auto d = delegate.lock()) d->didChangeTranslation(_key, *_viewModel, *_uiState, text, changed);
}

// Runs when the focus leaves the text; eventFilter makes the same report for Return without a loss
// of focus.
void TranslationValueCell::textViewDidEndEditing() {
  if (!_viewModel || !_uiState) return;
  if (auto d = delegate.lock()) d->didFinishEditingTranslation(_key, *_viewModel, *_uiState);
}

// Goes to the status delegate, separate from the one for text, and works on a locked row as well,
// since the lock is not checked.
void TranslationValueCell::didClickOnTranslationStatus() {
  if (!_viewModel) return;
  // Set before the delegate is called, so the anchor already points at the dot while the request
  // is handled.
  if (reportAnchor) reportAnchor->set(translationStatus);
  if (auto d = statusDelegate.lock()) d->didRequestToChangeTranslationStatus(_key, *_viewModel);
}

// Called by eventFilter for a click on the caption or the blocker of a locked row. The caption
// serves as anchor because the text is covered.
void TranslationValueCell::didClickWhileBlocked() {
  if (!_viewModel || !_uiState) return;
  if (reportAnchor) reportAnchor->set(translationLabel);
  if (auto d = delegate.lock()) d->didTapLockedTranslation(_key, *_viewModel, *_uiState);
}

void TranslationValueCell::didClickOnActionButton() {
  if (!_viewModel || !_uiState) return;
  // The text is read from the widget because typing does not update the stored value's phrase,
  // which may be behind what is on screen.
  if (auto d = delegate.lock())
    d->didRequestToCompleteTaskJob(_key, *_viewModel, *_uiState, translationText->toPlainText().toStdString());
}

void TranslationValueCell::didClickOnLink(const QString& href, const QRect& rect) {
  const std::string address = href.toStdString();
  if (address.find(termLinkPrefix()) == std::string::npos) {
    QDesktopServices::openUrl(QUrl(href));
    return;
  }
  if (!_viewModel || !_uiState) return;
  auto d = delegate.lock();
  if (!d) return;
  // The id is what stands between the first "=" and the next one.
  const auto first = address.find('=');
  const auto next = address.find('=', first + 1);
  // In an address ending in "term=42" there is no second "=", so the rest, "42", is the id. In
  // "term=42=7" the signs stand at 4 and 7, and 7 - 4 - 1 = 2 characters give "42" again.
  const std::string termId = address.substr(first + 1, next == std::string::npos ? std::string::npos : next - first - 1);
  if (reportAnchor) reportAnchor->set(translationText);
  d->didTapTermLink(_key, *_viewModel, *_uiState, termId,
                    ViewRect{double(rect.x()), double(rect.y()), double(rect.width()), double(rect.height())});
}

// ---- BaseTranslationValueCell

void BaseTranslationValueCell::buildLayout() {
  drawsSelection = false;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 2, 0, 2);
  auto* row = new RoundedRowView(this);
  row->setColor(valueRowBackground());
  auto* inner = new QHBoxLayout(row);
  inner->setContentsMargins(8, 4, 8, 4);
  languageLabel = new QLabel(row);
  // The same scaled width as the caption of a singular row.
  languageLabel->setFixedWidth(scaledPoints(120));
  languageLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  translationText = new GrowingTextView(row);
  translationText->setObjectName("baseTranslationText");
  translationText->minimumTextHeight = scaledPoints(45);
  inner->addWidget(languageLabel, 0);
  inner->addWidget(translationText, 1);
  column->addWidget(row);
}

void BaseTranslationValueCell::awakeFromNib() {
  BaseCollectionViewCell::awakeFromNib();
  languageLabel->setText(translationValueCellQs(localized("base_value")));
  translationText->setAccessibleName(languageLabel->text());
  connect(translationText, &GrowingTextView::textChanged, this, [this] { textViewDidChange(); });
  // Gaining focus only renews the height measure here; the delegate hears from this row through
  // didChangeTranslation alone.
  connect(translationText, &GrowingTextView::focusEntered, this, [this] { textViewShouldBeginEditing(); });
}

void BaseTranslationValueCell::prepareForReuse() {
  if (backInItsPlace()) return;  // configure writes the text only where it changed
  // The old value is still stored and stays so until configure, so an unblocked clearing would be
  // reported as the user emptying it.
  const QSignalBlocker quiet(translationText);
  translationText->setPlainText(QString());
}

void BaseTranslationValueCell::configure(const std::string& keyId, const TranslationValueViewModel& value,
                                         const UiState& state, std::weak_ptr<TranslationValueChangedDelegate> d) {
  setAttributedText(*translationText, value.phrase);
  delegate = std::move(d);
  _viewModel = value;
  _uiState = state;
  _key = keyId;
  // The starting measure for textViewDidChange, taken after the text is in.
  textHeight = translationText->fittedHeight();
}

// Applies marks only when they were made for exactly the text on screen. Unlike in the fuller row,
// this holds even before anything was typed, so it can never change the wording.
void BaseTranslationValueCell::updateHighlightedText(const AttributedText& text) {
  if (translationText->toPlainText() != QString::fromStdString(text.string)) return;
  setAttributedText(*translationText, text);
}

void BaseTranslationValueCell::textViewShouldBeginEditing() { textHeight = translationText->fittedHeight(); }

// Reports each change with the full text and whether the height moved since the last measure;
// before configure there is no value to report.
void BaseTranslationValueCell::textViewDidChange() {
  if (!_viewModel || !_uiState) return;
  const int height = translationText->fittedHeight();
  const bool changed = height != textHeight;
  if (changed) textHeight = height;
  if (auto d = delegate.lock())
    d->didChangeTranslation(_key, *_viewModel, *_uiState, translationText->toPlainText().toStdString(), changed);
}

}  // namespace tavrine

