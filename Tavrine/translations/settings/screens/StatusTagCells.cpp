/*
 * Fills the status and tag cards, the mini tag chip and the issue card from their view models, and
 * turns taps on the issue card into delegate calls. The constructors build the widgets once;
 * configure() then runs for each record shown, and the cards store the row there. The status and
 * tag cards leave state and delegate to configureCard(), while the issue card wires its own tap
 * gestures according to the workflow. The issue card holds its delegate weakly, so a request made
 * after the delegate is gone does nothing.
 */
#include "Tavrine/translations/settings/screens/StatusTagCells.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Tavrine/key/metadata/TranslationIssueInfo.h"
#include "Tavrine/translations/settings/screens/ColorSelectionRows.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"

namespace tavrine {

StatusCell::StatusCell(QWidget* parent) : EntityCard(EntityType::translationStatus, parent) {}

void StatusCell::configure(const StatusViewModel& status, const UiState& state,
                           std::weak_ptr<EntityInteractionDelegate2> newDelegate) {
  cardTitle->setText(QString::fromStdString(status.name));
  cardImage->setImageName("template_icon_status");
  cardImage->setTintColor(qColorOf(status.statusColor));
  // newDelegate is moved out here, so nothing below may use it.
  configureCard(platform::ui::AnyHashable(status), state, std::move(newDelegate));
  viewModel = status;
}

TagCell::TagCell(QWidget* parent) : EntityCard(EntityType::tag, parent) {}

void TagCell::configure(const TagViewModel& tag, const UiState& state,
                        std::weak_ptr<EntityInteractionDelegate2> newDelegate) {
  cardTitle->setText(QString::fromStdString(tag.name));
  // Both branches set the icon's visibility, because a reused card may come from the other mode:
  // without show() a card once hidden would stay without its icon even when colours are on.
  if (state.displayTagColor) {
    cardImage->setImageName("template_icon_tag");
    cardImage->setTintColor(qColorOf(tag.tagColor));
    cardImage->show();
  } else {
    cardImage->hide();
  }
  configureCard(platform::ui::AnyHashable(tag), state, std::move(newDelegate));
  viewModel = tag;
}

MiniTagCell::MiniTagCell(QWidget* parent) : QWidget(parent) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  tagRoundedBackground = new TavrineView(this);
  tagRoundedBackground->setCornerRadius(5);
  content_ = new QHBoxLayout(tagRoundedBackground);
  content_->setSpacing(scaledPoints(4));
  tagImage = new ImageView(tagRoundedBackground, scaledPoints(14));
  tagTitle = new TavrineLabel(tagRoundedBackground);
  content_->addWidget(tagImage);
  content_->addWidget(tagTitle);
  outer->addWidget(tagRoundedBackground);
  tagRoundedBackground->applyStyle();
}

// Each branch sets the icon's visibility, the background, the radius and the margins, so nothing
// of the previous look survives when a chip is configured again. With colours the side margins and
// the radius are 0; without them they are scaledPoints(10) and 6. The vertical margin is the same
// in both.
void MiniTagCell::configure(const TagViewModel& tag, const UiState& state) {
  tagTitle->setText(QString::fromStdString(tag.name));
  const int vertical = scaledPoints(1);
  if (state.displayTagColor) {
    tagImage->setImageName("template_icon_tag");
    tagImage->setTintColor(qColorOf(tag.tagColor));
    tagImage->show();
    tagRoundedBackground->setBackgroundColor(Qt::transparent);
    tagRoundedBackground->setCornerRadius(0);
    content_->setContentsMargins(0, vertical, 0, vertical);
  } else {
    tagImage->hide();
    tagRoundedBackground->setBackgroundColor(kitColor("color_mini_tag_cell_background"));
    tagRoundedBackground->setCornerRadius(6);
    content_->setContentsMargins(scaledPoints(10), vertical, scaledPoints(10), vertical);
  }
  tagRoundedBackground->applyStyle();
}

// Drops only the icon and the text; background, radius and margins stay until the next
// configure(), which sets them all again.
void MiniTagCell::prepareForReuse() {
  tagImage->clearImage();
  tagTitle->clear();
}

TranslationIssueCell::TranslationIssueCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  cardBackground = new TavrineView(this);
  cardBackground->setCornerRadius(8);
  cardBackground->setBackgroundColor(QApplication::palette().color(QPalette::Base));
  cardBackground->applyStyle();
  auto* line = new QHBoxLayout(cardBackground);
  line->setContentsMargins(scaledPoints(12), scaledPoints(8), scaledPoints(10), scaledPoints(8));
  line->setSpacing(scaledPoints(8));
  translationIssueImage = new ImageView(cardBackground, scaledPoints(22));
  translationIssueTitle = new TavrineLabel(cardBackground);
  multiPurposeButton = new ImageView(cardBackground, scaledPoints(22));
  line->addWidget(translationIssueImage);
  // The stretch of 1 gives the title the spare width, which keeps the button at the far end of the
  // card however short the title is.
  line->addWidget(translationIssueTitle, 1);
  line->addWidget(multiPurposeButton);
  outer->addWidget(cardBackground);
  drawsSelection = false;
}

void TranslationIssueCell::configure(TranslationIssue shown, const UiState& state, const platform::ui::AnyHashable& row,
                                     std::weak_ptr<EntityInteractionDelegate> newDelegate) {
  translationIssueTitle->setText(QString::fromStdString(localizedTitle(shown)));
  translationIssueImage->setImageName(std::string(imageName(shown)));
  // Gestures from an earlier configure() go first. Otherwise they would pile up on a reused card,
  // and one moved from selection to createLinkedEntity would still select when its body is
  // clicked.
  removeAllGestureRecognizers(cardBackground);
  removeAllGestureRecognizers(multiPurposeButton);
  switch (state.workflow) {
    case ViewWorkflow::selectEntity:
    case ViewWorkflow::filterCreation:
    case ViewWorkflow::exportTemplateCreation:
      multiPurposeButton->setImageName(state.selected ? "icon_selected_circle" : "icon_not_selected_circle");
      // The whole card takes the tap here, not just the circle. expired() has to be asked before
      // newDelegate is moved away at the end of this method. A card configured without a live
      // delegate gets no tap at all.
      if (!newDelegate.expired()) addTapGesture(cardBackground, this, "didRequestToSelectTranslationIssue");
      break;
    case ViewWorkflow::createLinkedEntity:
      multiPurposeButton->setImageName("icon_delete_reversed");
      // Only the delete icon takes the tap in this workflow, so a click elsewhere on the card
      // removes nothing. The gesture is added with or without a delegate; the method it calls
      // checks for one itself.
      addTapGesture(multiPurposeButton, this, "didRequestToRemoveTranslationIssue");
      break;
    case ViewWorkflow::manageEntity:
      // Neither part has a gesture left in this workflow, and clearing the image wipes an icon set
      // by an earlier one.
      multiPurposeButton->clearImage();
      break;
    default:
      break;
  }
  issue = shown;
  viewModel = row;
  entityInteractionsDelegate = std::move(newDelegate);
}

void TranslationIssueCell::prepareForReuse() {
  multiPurposeButton->clearImage();
  translationIssueImage->clearImage();
  translationIssueTitle->clear();
}

// Swaps just the circle; neither this nor deselectCell() tells the delegate.
void TranslationIssueCell::selectCell() { multiPurposeButton->setImageName("icon_selected_circle"); }
void TranslationIssueCell::deselectCell() { multiPurposeButton->setImageName("icon_not_selected_circle"); }

void TranslationIssueCell::requestSelection(int modifierCode) {
  // Stored before the checks, so it holds the code of the last attempt even when there is no row
  // or the delegate is gone.
  lastSelectionModifier = modifierCode;
  if (!viewModel) return;
  if (auto d = entityInteractionsDelegate.lock()) d->didRequestToSelectEntity(*viewModel, EntityType::translationIssue);
}

// The tap gesture calls this by name, as it does the removal below, so renaming either means
// changing the string in configure() too.
void TranslationIssueCell::didRequestToSelectTranslationIssue() { requestSelection(selectionModifierCode(true)); }

void TranslationIssueCell::didRequestToRemoveTranslationIssue() {
  if (!viewModel) return;
  if (auto d = entityInteractionsDelegate.lock()) d->didRequestToRemoveEntity(*viewModel, EntityType::translationIssue);
}

}  // namespace tavrine
