/*
 * Runs a list screen whose records open either in the inspector of a panel layout or on the
 * navigation stack. sitsInPanels makes that choice afresh for each call, both when a record opens
 * and when the list goes away. A record put in the inspector is remembered through a weak pointer,
 * which viewWillDismiss uses to close it along with the list.
 */
#include "Tavrine/ui_kit/ManageListScreen.h"

#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/PanelHosting.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

bool ManageListScreen::sitsInPanels() const {
  // The window's layout is no parent screen of the panels' stacks: it is found
  // through the view, and it knows whether one of its panels holds this list.
  return hostingLayout().panelHosting(*this).has_value();
}

void ManageListScreen::configureBars() {
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(false, false);
    nav->setToolbarHidden(true, false);
  }
}

void ManageListScreen::configureListToolbar(bool addNewEnabled, bool withSearch) {
  auto* toolbar = sceneToolbarController();
  if (!toolbar) return;
  toolbar->removeAllItems();
  toolbar->insertItem(MacToolbarItem::goBack, std::nullopt, *this);
  toolbar->setItemEnabled(MacToolbarItem::goBack, true, *this);
  // The removal comes first because the position it returns is where addNew goes in.
  const auto at = toolbar->removeItem(MacToolbarItem::inspectorPane, *this);
  toolbar->insertItem(MacToolbarItem::addNew, at, *this);
  toolbar->setItemEnabled(MacToolbarItem::addNew, addNewEnabled, *this);
  if (!withSearch) return;
  toolbar->insertItem(MacToolbarItem::search, std::nullopt, *this);
  toolbar->setItemEnabled(MacToolbarItem::search, true, *this);
}

void ManageListScreen::showSelection(const CellSelection& selection) {
  platform::ui::CollectionView* list = mainCollectionView;
  if (!list) return;
  if (selection.selected)
    list->selectItem(selection.indexPath);
  else
    list->deselectItem(selection.indexPath);
  // The cast gives null when there is no cell at that path or it is not a SelectableCell; the
  // list's own selection has changed by then all the same.
  if (auto* cell = dynamic_cast<SelectableCell*>(list->cellForItem(selection.indexPath)))
    selection.selected ? cell->selectCell() : cell->deselectCell();
}

void ManageListScreen::reportDismissal(BaseViewController& screen) {
  // The closure holds a copy of the subject instead of this, so it never reaches back into the
  // list.
  auto dismissed = connectedViewDismissedSubject;
  screen.viewWillDismissObserver = [dismissed](ScreenRef closed) { dismissed.onNext(closed); };
}

bool ManageListScreen::showBesideList(const std::shared_ptr<BaseViewController>& screen, double inspectorWidth) {
  if (sitsInPanels()) {
    screen->presentationStyle = ViewControllerPresentation::asSplitViewInspector;
    // Remembered in this branch only: a pushed screen leaves viewWillDismiss nothing to hide.
    shownBesideList_ = screen;
    showInInspector(screen, inspectorWidth);
    return true;
  }
  pushOverList(screen);
  return false;
}

void ManageListScreen::viewWillDismiss() {
  GenericCollectionVC::viewWillDismiss();
  auto shown = shownBesideList_.lock();
  shownBesideList_.reset();
  if (!shown || !sitsInPanels()) return;
  PanelHosting& host = hostingLayout();
  const auto panel = host.panelHosting(*shown);
  // Asks where the record is now, since a panel other than the inspector, or none, may hold it;
  // the inspector is then left alone.
  if (panel && *panel == Panel::inspector()) host.hidePanel(Panel::inspector(), false);
}

void ManageListScreen::pushOverList(const std::shared_ptr<BaseViewController>& screen) {
  screen->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  // Without a navigation controller the style is set but nothing is shown.
  if (auto* nav = navigationController()) nav->pushViewController(screen, true);
}

}  // namespace tavrine
