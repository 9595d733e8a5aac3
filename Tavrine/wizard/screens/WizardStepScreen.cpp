/*
 * Builds the frame that the wizard's steps share and carries their result out. loadView completes
 * the column made by the base class, so it has to run before a subclass touches the all-or-none
 * button or the bottom bar. Whether there is a way back depends on how the screen is presented, so
 * the title and buttons are rebuilt when the split view collapses or expands. A step builds its
 * payload with stepPayload and passes it to send.
 */
#include "Tavrine/wizard/screens/WizardStepScreen.h"

#include <QVBoxLayout>

#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "Tavrine/ui_kit/rows/ChoiceRows.h"
#include "platform/strings/Strings.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"

namespace tavrine {

namespace ui = platform::ui;

void WizardStepScreen::loadView() {
  GenericCollectionVC::loadView();
  // The cast is unchecked: the base's loadView must have given the view a QVBoxLayout.
  auto* column = static_cast<QVBoxLayout*>(view()->layout());
  auto* selectorLayout = new QVBoxLayout(allOrNoneSelector);
  selectorLayout->setContentsMargins(0, 0, 0, 0);
  allOrNoneButton = new AllOrNoneCompoundButton2(allOrNoneSelector);
  allOrNoneButton->setUpDefaultChoices();
  selectorLayout->addWidget(allOrNoneButton);
  // The list was made before All and None, so Tab would reach it first though it stands below
  // them: taken out and put back, it goes to the end of the window's Tab chain, after them.
  const int listAt = column->indexOf(mainCollectionView);
  // Losing its parent also takes the list out of the column, which is why its index was read
  // beforehand.
  mainCollectionView->setParent(nullptr);
  mainCollectionView->setParent(view());
  column->insertWidget(listAt, mainCollectionView, 1);
  // setParent hides a widget, so the list has to be shown again.
  mainCollectionView->show();
  macStyleBottomBar = new MacStyleBottomBar(view());
  hasBottomBarHeightOutlet = true;
  column->addWidget(macStyleBottomBar);
}

EntityPayload WizardStepScreen::stepPayload(NavigationIntent intent, std::vector<ui::AnyHashable> data,
                                            EntityType type) const {
  EntityPayload payload;
  // Going back drops the data even if the caller passed some.
  if (intent == NavigationIntent::goForward) payload.data = std::move(data);
  payload.entityType = type;
  payload.filteringMethod = FilteringMethod::none;
  payload.wizardStep = wizardStep();
  payload.navigationIntent = intent;
  payload.transactionMode = TransactionMode::createOrUpdate;
  payload.isEphemeralEntity = false;
  return payload;
}

void WizardStepScreen::send(const EntityPayload& payload) const {
  // An unset observer tests false, and the payload is then dropped.
  if (const auto& observer = stepObserver()) observer(payload);
}

void WizardStepScreen::setupTitleAndButtons(const char* titleKey) {
  setTitle(platform::strings::localized(titleKey));
  addPrimaryActionButton(false, PrimaryActionType::next, false, false);
  const bool back = presentationStyle == ViewControllerPresentation::viaNavigationStack ||
                    presentationStyle == ViewControllerPresentation::asSplitViewDetail;
  if (back) {
    addCloseButton(false, true, true);
  } else {
    // Otherwise both ways back go: the navigation bar's and the bottom bar's.
    navigationItem().setLeftBarButtonItem(nullptr);
    navigationItem().setHidesBackButton(true);
    if (macStyleBottomBar) macStyleBottomBar->cancelButton->hide();
  }
}

void WizardStepScreen::reflectSelection(ui::IndexPath path, bool selected) {
  ui::CollectionView* list = mainCollectionView;
  if (!list) return;
  auto* cell = dynamic_cast<SelectableCell*>(list->cellForItem(path));
  if (selected) {
    // The list's selection changes even when there is no cell at the path to mark.
    list->selectItem(path);
    if (cell) cell->selectCell();
  } else {
    list->deselectItem(path);
    if (cell) cell->deselectCell();
  }
}

void WizardStepScreen::setForwardEnabled(bool enabled) {
  // Next can stand in the navigation bar and in the bottom bar; whichever exists is kept in step.
  if (primaryActionBarButton) primaryActionBarButton->setEnabled(enabled);
  if (macStyleBottomBar && macStyleBottomBar->primaryButton) macStyleBottomBar->primaryButton->setEnabled(enabled);
}

void WizardStepScreen::didCollapseSplitView() {
  rebuildTitleAndButtons();
  if (mainCollectionView) mainCollectionView->invalidateLayout();
}

void WizardStepScreen::didExpandSplitView() { didCollapseSplitView(); }

}  // namespace tavrine
