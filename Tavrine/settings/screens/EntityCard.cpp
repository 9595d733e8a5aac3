/*
 * Lays out the card and turns clicks and menu choices into requests to its owner. configureCard
 * stores the record, state and delegate and attaches the taps that suit the workflow. A tap or a
 * menu command then ends in report, which reads those stored values at that moment and calls the
 * matching delegate method. Delegates are held weakly, so a request is dropped once the owner is
 * gone.
 */
#include "Tavrine/settings/screens/EntityCard.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMenu>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/strings/Strings.h"

namespace tavrine {

// Control is tested before Shift, so Ctrl+Shift gives 1, not 2. Meta counts as well because Qt on
// macOS reports Command as ControlModifier and the Control key as MetaModifier. Without a click
// the keyboard is not read at all.
int selectionModifierCode(bool fromClick) {
  if (!fromClick) return 3;
  const auto modifiers = QGuiApplication::keyboardModifiers();
  if (modifiers & (Qt::ControlModifier | Qt::MetaModifier)) return 1;
  if (modifiers & Qt::ShiftModifier) return 2;
  return 0;
}

EntityCard::EntityCard(EntityType kind, QWidget* parent) : BaseCollectionViewCell(parent), kind_(kind) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  cardBackground = new TavrineView(this);
  cardBackground->setCornerRadius(8);
  cardBackground->setBackgroundColor(QApplication::palette().color(QPalette::Base));
  // The card's edge: on a plain window background the card would not show as one.
  cardBackground->setBorderWidth(1);
  cardBackground->setBorderColor(kitColor("color_label_border"));
  cardBackground->applyStyle();
  auto* column = new QVBoxLayout(cardBackground);
  column->setContentsMargins(scaledPoints(12), scaledPoints(8), scaledPoints(10), scaledPoints(8));
  column->setSpacing(scaledPoints(4));
  auto* line = new QHBoxLayout;
  titleRow = line;
  line->setSpacing(scaledPoints(8));
  cardImage = new ImageView(cardBackground, scaledPoints(22));
  cardTitle = new TavrineLabel(cardBackground);
  // Plain text keeps Qt from interpreting markup in a name: "<b>x</b>" is shown with its tags.
  cardTitle->setTextFormat(Qt::PlainText);
  // A long name gives way to the card's width and ends in an ellipsis.
  cardTitle->setMinimumWidth(scaledPoints(20));
  multiPurposeButton = new ImageView(cardBackground, scaledPoints(22));
  line->addWidget(cardImage);
  // The stretch of 1 gives the title all spare width, which keeps the two images at the edges.
  line->addWidget(cardTitle, 1);
  line->addWidget(multiPurposeButton);
  column->addLayout(line);
  cardSubtitle = new TavrineLabel(cardBackground);
  cardSubtitle->setTextFormat(Qt::PlainText);
  cardSubtitle->setWordWrap(true);
  cardSubtitle->setForegroundRole(QPalette::PlaceholderText);
  // Hidden until there is a second line to show, so that an empty label takes no space in the
  // column.
  cardSubtitle->hide();
  column->addWidget(cardSubtitle);
  extraRow = new QHBoxLayout;
  extraRow->setSpacing(scaledPoints(4));
  column->addLayout(extraRow);
  // Takes up spare height, so the content stays at the top of a card that is taller than it needs.
  column->addStretch(1);
  outer->addWidget(cardBackground);
  // The multi-purpose image shows the selection instead.
  drawsSelection = false;
  multiPurposeButton->clearImage();
}

void EntityCard::configureCard(const platform::ui::AnyHashable& entity, const UiState& state,
                               std::weak_ptr<EntityInteractionDelegate2> newDelegate) {
  // One click is one request however often the card is configured.
  removeAllGestureRecognizers(cardBackground);
  // Both widgets are cleared because the workflows attach their tap to different ones: the remove
  // request sits on the button, the others on the whole card.
  removeAllGestureRecognizers(multiPurposeButton);
  const bool enabled = state.userInteractionStatus == UserInteractionStatus::interactionEnabled;
  switch (state.workflow) {
    case ViewWorkflow::selectEntity:
    case ViewWorkflow::filterCreation:
      multiPurposeButton->setImageName(state.selected ? "icon_selected_circle" : "icon_not_selected_circle");
      // The circle is drawn either way, but the card asks for selection itself only when
      // selectsOnClick is set.
      if (selectsOnClick) addTapGesture(cardBackground, this, "didRequestToSelectEntity");
      break;
    case ViewWorkflow::manageEntity:
      multiPurposeButton->clearImage();
      // Attached even when interaction is disabled; the context menu likewise keeps one command
      // then, "common_inspect", which also sends an edit request.
      addTapGesture(cardBackground, this, "didRequestToEditEntity");
      break;
    case ViewWorkflow::createEntity:
    case ViewWorkflow::inlineCreateEntity:
      multiPurposeButton->clearImage();
      addTapGesture(cardBackground, this, "didRequestToSelectEntity");
      break;
    case ViewWorkflow::createLinkedEntity:
      // On the Mac no remove mark is set, and removal is reached through the context menu, which
      // does not depend on runningInMac.
      if (enabled && !runningInMac) {
        multiPurposeButton->setImageName("icon_delete_reversed");
        addTapGesture(multiPurposeButton, this, "didRequestToRemoveEntity");
      }
      break;
    default:
      break;
  }
  shownEntity = entity;
  uiState = state;
  delegate2 = std::move(newDelegate);
}

std::vector<std::pair<std::string, CardRequest>> EntityCard::contextMenuCommands() const {
  // Comes before the workflow checks, so a disabled card offers inspect alone: in
  // createLinkedEntity it shows no remove command. An empty result means that no menu opens.
  if (uiState.userInteractionStatus != UserInteractionStatus::interactionEnabled)
    return {{"common_inspect", CardRequest::edit}};
  if (uiState.workflow == ViewWorkflow::manageEntity)
    return {{"common_edit", CardRequest::edit}, {"common_delete", CardRequest::delete_}};
  if (uiState.workflow == ViewWorkflow::createLinkedEntity) return {{"title_remove", CardRequest::remove}};
  return {};
}

void EntityCard::contextMenuEvent(QContextMenuEvent* event) {
  const auto commands = contextMenuCommands();
  if (commands.empty()) return;
  QMenu menu(this);
  menu.setObjectName("standard edit or delete menu");
  for (const auto& [key, request] : commands) {
    // request refers into the local list, so the lambda captures a copy of the value.
    const CardRequest r = request;
    menu.addAction(QString::fromStdString(platform::strings::localized(key)), this, [this, r] { report(r); });
  }
  menu.exec(event->globalPos());
}

// Sends one request for the record last configured. A card with a statefulViewModel never falls
// back to delegate2, even when its own delegate has gone. The two interfaces differ: a delete
// request becomes didRequestToActOnEntity on the first and didRequestToDeleteEntity on the second.
void EntityCard::report(CardRequest request) {
  // A stateful card answers to its own delegate only.
  if (statefulViewModel) {
    auto d = delegate.lock();
    if (!d) return;
    switch (request) {
      case CardRequest::select: d->didRequestToSelectEntity(*statefulViewModel, kind_); break;
      case CardRequest::edit: d->didRequestToEditEntity(*statefulViewModel); break;
      case CardRequest::remove: d->didRequestToRemoveEntity(*statefulViewModel, kind_); break;
      case CardRequest::delete_: d->didRequestToActOnEntity(*statefulViewModel); break;
    }
    return;
  }
  // Empty until configureCard has run for the first time.
  if (!shownEntity) return;
  auto d = delegate2.lock();
  if (!d) return;
  switch (request) {
    case CardRequest::select: d->didSelectEntity(*shownEntity, kind_); break;
    case CardRequest::edit: d->didRequestToEditEntity(*shownEntity, kind_); break;
    case CardRequest::remove: d->didRequestToRemoveEntity(*shownEntity, kind_); break;
    case CardRequest::delete_: d->didRequestToDeleteEntity(*shownEntity, kind_); break;
  }
}

void EntityCard::didRequestToSelectEntity() {
  // Stored before the report, so the delegate can already read the modifier of this click while it
  // handles the request.
  lastSelectionModifier = selectionModifierCode(true);
  report(CardRequest::select);
}
// The taps in configureCard find these methods by name, so a rename must change the strings there
// too; the compiler does not check them.
void EntityCard::didRequestToEditEntity() { report(CardRequest::edit); }
void EntityCard::didRequestToRemoveEntity() { report(CardRequest::remove); }
void EntityCard::didRequestToDeleteEntity() { report(CardRequest::delete_); }

// Changes the circle alone; uiState.selected keeps the value from the last configureCard.
void EntityCard::selectCell() { multiPurposeButton->setImageName("icon_selected_circle"); }
void EntityCard::deselectCell() { multiPurposeButton->setImageName("icon_not_selected_circle"); }

void EntityCard::prepareForReuse() {
  // Needed because not every branch of configureCard sets an image: without it, a circle from the
  // former record could stay on the next one.
  multiPurposeButton->clearImage();
  cardImage->clearImage();
  cardTitle->clear();
  cardSubtitle->clear();
  cardSubtitle->hide();
  // Until the next configureCard, a tap must not send a request for the former record, which
  // shownEntity still holds.
  removeAllGestureRecognizers(multiPurposeButton);
  removeAllGestureRecognizers(cardBackground);
}

}  // namespace tavrine
