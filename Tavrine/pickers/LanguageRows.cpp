/*
 * Draws a language in two shapes, a list row with a tick and a card whose image depends on the
 * workflow, and turns clicks and keys into delegate calls. The row's configure() stores the model
 * and the delegate; a left click, Space and Return then all end in didTapOnThisLanguage(), which
 * changes the tick first and reports it after. The card's configure() picks the image and attaches
 * tap gestures, and its handlers report to one of two delegates. The delegates are held weakly, so
 * once they are gone a tap reports nothing.
 */
#include "Tavrine/pickers/LanguageRows.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/pickers/CountryRows.h"
#include "Tavrine/ui_kit/rows/RowParts.h"
#include "platform/strings/Strings.h"
#include "platform/ui/SymbolImage.h"

namespace tavrine {

QImage languageFlagImage(const KnownLanguage& language) {
  if (language.isAllLanguages()) return countryFlagImage(TavrineCountry::worldwide().alpha2Code);
  if (language.countryCode && !language.countryCode->empty()) {
    QImage flag = countryFlagImage(*language.countryCode);
    // A null image means that there is no flag for the region, so the search goes on to the base
    // language's country instead of returning an empty image.
    if (!flag.isNull()) return flag;
  }
  return countryFlagImage(std::string(representativeCountry(language.baseLanguage).alpha2));
}

LanguageTCell::LanguageTCell(QWidget* parent) : BaseTableViewCell(parent) {
  // The builder makes the parts and the cell keeps QPointers to them, which turn null if a part is
  // deleted.
  const FlagRowParts parts = buildFlagRow(*this, 0, false);
  contentView = parts.contentView;
  countryFlag = parts.flag;
  languageName = parts.title;
  selectedStatus = parts.checkmark;
  cellSeparator = parts.separator;
}

void LanguageTCell::configure(const LanguageSelectionViewModel& model,
                              std::weak_ptr<SingleLanguageSelectionDelegate> newDelegate) {
  showFlagOrPlaceholder(*countryFlag, languageFlagImage(model.language));
  languageName->setText(toHtml(model.highlightedText));
  // The label's text carries markup for the highlights, so the plain string is set as the name to
  // be heard.
  setAccessibleName(model.highlightedText.string);
  selectedStatus->setVisible(model.isSelected);
  // A row that can be ticked is heard as a check box, ticked or not.
  setTick(model.allowsSelection ? std::optional<bool>(model.isSelected) : std::nullopt);
  cellSeparator->setVisible(model.shouldShowCellSeparator);
  // From here on this copy is the row's own state: showSelected() updates its isSelected, and the
  // next tap reads it to decide between ticking and unticking.
  languageSelectionInfo = model;
  delegate = std::move(newDelegate);
  // The row itself takes the clicks (mousePressEvent): a press nobody accepts
  // sends its release nowhere, and the row's parts would each need a tap.
  removeAllGestureRecognizers(contentView);
}

void LanguageTCell::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) {
    BaseTableViewCell::mousePressEvent(event);
    return;
  }
  event->accept();
}

void LanguageTCell::mouseReleaseEvent(QMouseEvent* event) {
  // The tap happens on release, and only while the pointer is still within the row, so dragging
  // off before letting go cancels it.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
    event->accept();
    didTapOnThisLanguage();
    return;
  }
  BaseTableViewCell::mouseReleaseEvent(event);
}

void LanguageTCell::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  // Enter on the keypad carries KeypadModifier, so that one is masked out. With any other
  // modifier, as in Ctrl+Space, or when pressByKeyboard() returns false, the key goes on to the
  // base class.
  if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) &&
      (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && pressByKeyboard()) {
    event->accept();
    return;
  }
  BaseTableViewCell::keyPressEvent(event);
}

bool LanguageTCell::pressByKeyboard() {
  if (!languageSelectionInfo || !languageSelectionInfo->allowsSelection) return false;
  didTapOnThisLanguage();
  return true;
}

// Changes the stored model, the check mark and the heard tick together, so that they agree. A row
// without a tick state is left without one, or it would begin to be heard as a check box.
void LanguageTCell::showSelected(bool selected) {
  if (languageSelectionInfo) languageSelectionInfo->isSelected = selected;
  selectedStatus->setVisible(selected);
  if (tick()) setTick(selected);
}

void LanguageTCell::markAsNotSelected() { showSelected(false); }

// Clears what is shown but leaves the stored model and delegate, so configure() has to run before
// the row is used again.
void LanguageTCell::prepareForReuse() {
  countryFlag->clearImage();
  languageName->clear();
  selectedStatus->hide();
  cellSeparator->hide();
  setTick(std::nullopt);
  removeAllGestureRecognizers(contentView);
}

void LanguageTCell::didTapOnThisLanguage() {
  if (!languageSelectionInfo || !languageSelectionInfo->allowsSelection) return;
  // A copy, because the delegate may react by configuring this row anew, which would overwrite the
  // model a reference pointed into.
  const KnownLanguage language = languageSelectionInfo->language;
  if (languageSelectionInfo->isSelected) {
    markAsNotSelected();
    if (auto d = delegate.lock()) d->didDeselectLanguage(language);
  } else {
    showSelected(true);
    if (auto d = delegate.lock()) d->didSelectLanguage(language);
  }
}

// The highlight marks the row that has the keyboard focus; focusOutEvent() takes it away again.
void LanguageTCell::focusInEvent(QFocusEvent* event) {
  BaseTableViewCell::focusInEvent(event);
  setHighlighted(true);
}

void LanguageTCell::focusOutEvent(QFocusEvent* event) {
  BaseTableViewCell::focusOutEvent(event);
  setHighlighted(false);
}

LanguageCCell::LanguageCCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* card = new TavrineView(this);
  card->setCornerRadius(8);
  card->setBackgroundColor(QApplication::palette().color(QPalette::Base));
  card->applyStyle();
  cardBackground = card;
  auto* line = new QHBoxLayout(cardBackground);
  line->setContentsMargins(scaledPoints(12), scaledPoints(8), scaledPoints(12), scaledPoints(8));
  languageTitle = new TavrineLabel(cardBackground);
  multiPurposeButton = new ImageView(cardBackground, scaledPoints(22));
  // The stretch of 1 gives the title all spare width and keeps the image at the far edge of the
  // card.
  line->addWidget(languageTitle, 1);
  line->addWidget(multiPurposeButton);
  outer->addWidget(cardBackground);
  drawsSelection = false;
  awakeFromNib();
  multiPurposeButton->clearImage();
}

void LanguageCCell::showCircle(bool selected) {
  multiPurposeButton->setImageName(selected ? "icon_selected_circle" : "icon_not_selected_circle");
}

void LanguageCCell::configure(const KnownLanguage& language, const UiState& state,
                              std::weak_ptr<EntityInteractionDelegate2> newDelegate2) {
  languageTitle->setText(QString::fromStdString(language.localizedNameCountryAndIdentifier));
  const bool enabled = state.userInteractionStatus == UserInteractionStatus::interactionEnabled;
  switch (state.workflow) {
    case ViewWorkflow::selectEntity:
      if (enabled) {
        isLanguageSelected = state.selected;
        showCircle(state.selected);
      } else {
        // Without permission the image goes, but isLanguageSelected keeps its earlier value.
        multiPurposeButton->clearImage();
      }
      break;
    case ViewWorkflow::manageEntity:
      multiPurposeButton->clearImage();
      break;
    case ViewWorkflow::createLinkedEntity:
      // The remove mark is the visible way out; the context menu offers the same.
      multiPurposeButton->setToolTip(QString());
      multiPurposeButton->setAccessibleName(
          enabled ? removeButtonName(language.localizedNameCountryAndIdentifier) : QString());
      if (!enabled) {
        multiPurposeButton->clearImage();
        removeAllGestureRecognizers(multiPurposeButton);
      } else {
        multiPurposeButton->setImageName("icon_delete_reversed");
        multiPurposeButton->setToolTip(QString::fromStdString(platform::strings::localized("title_remove")));
        multiPurposeButton->setCursor(Qt::PointingHandCursor);
        // configure() can run repeatedly on one card. Without removing the old recognizer first, a
        // card configured twice would report one click as two removals.
        removeAllGestureRecognizers(multiPurposeButton);
        // The handler is named by a string, so a rename of the method has to be made here too; the
        // compiler will not notice a mismatch.
        addTapGesture(multiPurposeButton, this, "didRequestToRemoveEntity");
      }
      break;
    case ViewWorkflow::filterCreation:
      if (enabled) {
        // Here the whole card takes the tap, not just the image. The state sets the circle alone,
        // and isLanguageSelected stays the card's own.
        removeAllGestureRecognizers(cardBackground);
        addTapGesture(cardBackground, this, "didRequestToSelectLanguage");
        showCircle(state.selected);
      } else {
        multiPurposeButton->clearImage();
      }
      break;
    case ViewWorkflow::exportTemplateCreation:
    case ViewWorkflow::taskCreation:
    case ViewWorkflow::orderCreation:
      // These three workflows show the circle whatever the interaction status is.
      isLanguageSelected = state.selected;
      showCircle(state.selected);
      break;
    // Any other workflow leaves the image and the gestures as they were.
    default:
      break;
  }
  viewModel2 = language;
  delegate2 = std::move(newDelegate2);
  _uiState = state;
}

void LanguageCCell::markAsSelected() {
  isLanguageSelected = true;
  showCircle(true);
}

void LanguageCCell::markAsNotSelected() {
  isLanguageSelected = false;
  showCircle(false);
}

void LanguageCCell::prepareForReuse() {
  multiPurposeButton->clearImage();
  languageTitle->clear();
}

bool LanguageCCell::offersRemoveCommand() const {
  return _uiState.userInteractionStatus == UserInteractionStatus::interactionEnabled &&
         _uiState.workflow == ViewWorkflow::createLinkedEntity;
}

// Flips the card's value, then makes the same call whether the card is now selected or not. The
// first pair of model and delegate wins if both are there; otherwise the second is tried, so at
// most one delegate hears the tap.
void LanguageCCell::didRequestToSelectLanguage() {
  isLanguageSelected = !isLanguageSelected;
  showCircle(isLanguageSelected);
  if (viewModel1) {
    if (auto d = delegate.lock()) {
      d->didRequestToSelectEntity(platform::ui::AnyHashable(*viewModel1), EntityType::language);
      return;
    }
  }
  if (viewModel2)
    if (auto d = delegate2.lock()) d->didSelectEntity(platform::ui::AnyHashable(*viewModel2), EntityType::language);
}

// Chooses the delegate as didRequestToSelectLanguage() does, but leaves the card's own value and
// image alone.
void LanguageCCell::didRequestToRemoveEntity() {
  if (viewModel1) {
    if (auto d = delegate.lock()) {
      d->didRequestToRemoveEntity(platform::ui::AnyHashable(*viewModel1), EntityType::language);
      return;
    }
  }
  if (viewModel2)
    if (auto d = delegate2.lock())
      d->didRequestToRemoveEntity(platform::ui::AnyHashable(*viewModel2), EntityType::language);
}

void LanguageCCell::contextMenuEvent(QContextMenuEvent* event) {
  if (!offersRemoveCommand()) return;
  QMenu menu(this);
  menu.addAction(QString::fromStdString(platform::strings::localized("title_remove")), this,
                 [this] { didRequestToRemoveEntity(); });
  // exec() returns only when the menu has closed, so the menu can live on the stack.
  menu.exec(event->globalPos());
}

}  // namespace tavrine
