/*
 * Draws one filter as a card and turns taps and menu commands into calls on its delegates.
 * configure() comes first: it picks the look and the tap gesture from the workflow, then stores
 * the model, delegate and state that the request methods and the menu read later. A request does
 * nothing when its delegate is gone or no model is set. Duplication has a delegate of its own,
 * which configure() does not set, so the card's owner has to assign it.
 */
#include "Tavrine/filters/screens/FilterCell.h"

#include <QContextMenuEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>

#include "Tavrine/filters/PrebuiltFilters.h"
#include "Tavrine/filters/adapters/ManageFiltersAdapter.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/shared/ui/ViewExtensions.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;

namespace {
// Decides by id alone, against the table of prebuilt filters; contextMenuCommands() uses it to
// hold back duplicate and delete.
bool isPrebuiltFilterId(const std::string& id) {
  for (const auto& c : CodedEnumTable<PrebuiltFilter>::cases)
    if (c.id == id) return true;
  return false;
}
int sidePadding() { return scaledPoints(12); }
int circleSize() { return scaledPoints(20); }
int circleSpacing() { return scaledPoints(8); }
constexpr int kFrame = 2;  // the styled panel's line on either side
}  // namespace

// Adds up the same margins, circle and spacing that the constructor lays out, so the two must
// change together. With a scale of 1 and a name 100 wide: 100 + 24 + 20 + 8 + 4 = 156.
int FilterCell::widthShowing(const QString& name, const QFontMetrics& metrics) {
  return metrics.horizontalAdvance(name) + 2 * sidePadding() + circleSize() + circleSpacing() + 2 * kFrame;
}

FilterCell::FilterCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* outer = new QHBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  cardBackground = new QFrame(this);
  cardBackground->setObjectName("filterCard");
  cardBackground->setFrameShape(QFrame::StyledPanel);
  cardBackground->setAutoFillBackground(true);
  cardBackground->setBackgroundRole(QPalette::AlternateBase);
  auto* line = new QHBoxLayout(cardBackground);
  line->setContentsMargins(sidePadding(), 0, sidePadding(), 0);
  line->setSpacing(circleSpacing());
  multiPurposeButton = new ImageView(cardBackground, circleSize());
  filterTitle = new TavrineLabel(cardBackground);
  // A long name gives way to the card's width and ends in an ellipsis (its tooltip holds it whole).
  filterTitle->setMinimumWidth(scaledPoints(20));
  line->addWidget(multiPurposeButton);
  // The stretch gives the title all the width the circle leaves.
  line->addWidget(filterTitle, 1);
  outer->addWidget(cardBackground);
  drawsSelection = false;
}

void FilterCell::configure(const FilterViewModel& filter, const UiState& state,
                           std::weak_ptr<EntityInteractionDelegate2> newDelegate) {
  filterTitle->setText(QString::fromStdString(filter.name));
  filterTitle->setToolTip(QString::fromStdString(filter.name));
  // Cells are reused, so the gestures of the last configuration go first. Otherwise a card once
  // shown under manageEntity would still open the editor on a tap when it serves as a picker.
  removeAllGestureRecognizers(cardBackground);
  removeAllGestureRecognizers(multiPurposeButton);
  switch (state.workflow) {
    case ViewWorkflow::exportTemplateCreation:
    case ViewWorkflow::taskCreation:
    case ViewWorkflow::orderCreation:
    case ViewWorkflow::filterSelection:
      // In these workflows the card adds no gesture of its own. The circle starts from
      // state.selected, and selectCell() and deselectCell() change it afterwards.
      multiPurposeButton->show();
      multiPurposeButton->setImageName(state.selected ? "icon_selected_circle" : "icon_not_selected_circle");
      break;
    case ViewWorkflow::manageEntity:
      multiPurposeButton->clearImage();
      multiPurposeButton->hide();
      // The whole card takes the tap here. The method is given by name in a string, so renaming it
      // means changing this string by hand, with no help from the compiler.
      addTapGesture(cardBackground, this, "didRequestToEditEntity");
      break;
    case ViewWorkflow::createLinkedEntity:
      multiPurposeButton->show();
      multiPurposeButton->setImageName("icon_delete_reversed");
      // Only the icon takes the tap, so a click elsewhere on the card does not remove the filter.
      addTapGesture(multiPurposeButton, this, "didRequestToRemoveEntity");
      break;
    default: break;
  }
  viewModel = filter;
  delegate2 = std::move(newDelegate);
  uiState = state;
}

// Empties what the card shows; the model, delegate and gestures are replaced by the next
// configure().
void FilterCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  multiPurposeButton->clearImage();
  filterTitle->clear();
}

// Both swap just the icon: uiState.selected keeps the value from the last configure().
void FilterCell::selectCell() { multiPurposeButton->setImageName("icon_selected_circle"); }
void FilterCell::deselectCell() { multiPurposeButton->setImageName("icon_not_selected_circle"); }

// The commands may be kept and run later, so each holds a QPointer and does nothing once the cell
// is destroyed. A stored filter gets edit, duplicate and delete, in that order; a prebuilt one
// gets edit alone.
std::vector<std::pair<std::string, std::function<void()>>> FilterCell::contextMenuCommands() {
  QPointer<FilterCell> self(this);
  auto call = [self](void (FilterCell::*member)()) {
    return [self, member] {
      if (self) (self.data()->*member)();
    };
  };
  // With interaction off, the one command left is titled as inspecting but makes the same request
  // as edit, so the receiver has to tell the two apart.
  if (uiState.userInteractionStatus != UserInteractionStatus::interactionEnabled)
    return {{localized("common_inspect"), call(&FilterCell::didRequestToEditEntity)}};
  std::vector<std::pair<std::string, std::function<void()>>> commands{
      {localized("common_edit"), call(&FilterCell::didRequestToEditEntity)}};
  // Prebuilt filters are not stored: they cannot be copied or deleted.
  if (viewModel && !isPrebuiltFilterId(viewModel->id)) {
    commands.push_back({localized("common_duplicate"), call(&FilterCell::didRequestToDuplicateEntity)});
    commands.push_back({localized("common_delete"), call(&FilterCell::didRequestToDeleteEntity)});
  }
  return commands;
}

// The commands are built anew at each opening, so they follow the model and interaction status of
// that moment.
void FilterCell::contextMenuEvent(QContextMenuEvent* event) {
  auto commands = contextMenuCommands();
  if (commands.empty()) return;
  QMenu menu(this);
  for (auto& [title, action] : commands) menu.addAction(QString::fromStdString(title), this, action);
  menu.exec(event->globalPos());
}

void FilterCell::didRequestToEditEntity() {
  // The locked pointer keeps the delegate alive through the call. The entity type goes along
  // because the model is passed as an untyped value.
  if (auto d = delegate2.lock(); d && viewModel) d->didRequestToEditEntity(platform::ui::AnyHashable(*viewModel), EntityType::filter);
}

void FilterCell::didRequestToDeleteEntity() {
  if (auto d = delegate2.lock(); d && viewModel) d->didRequestToDeleteEntity(platform::ui::AnyHashable(*viewModel), EntityType::filter);
}

// Reached from the icon under createLinkedEntity, whereas the menu's delete command calls
// didRequestToDeleteEntity(); the delegate receives them as separate requests.
void FilterCell::didRequestToRemoveEntity() {
  if (auto d = delegate2.lock(); d && viewModel) d->didRequestToRemoveEntity(platform::ui::AnyHashable(*viewModel), EntityType::filter);
}

void FilterCell::didRequestToDuplicateEntity() {
  // This delegate takes the filter model itself, so no entity type is needed.
  if (auto d = duplicationDelegate.lock(); d && viewModel) d->didRequestToDuplicateFilter(*viewModel);
}

}  // namespace tavrine
