#pragma once
// The base of the screens that manage a project's records as cards (orders, tasks,
// members): a record opens beside the list, in the inspector when the list sits in a
// panel layout and pushed otherwise; the screens the list opens report their
// dismissal on connectedViewDismissedSubject; the list's own navigation bar carries
// its buttons, and the scene toolbar offers going back and adding a record where the
// inspector item was. GUI thread only.

#include <memory>

#include "Tavrine/ui_kit/CellSelection.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "Tavrine/ui_kit/MainThreadBindings.h"

namespace tavrine {

class ManageListScreen : public GenericCollectionVC {
  Q_OBJECT
 public:
  using GenericCollectionVC::GenericCollectionVC;

  // The navigation sits in a panel layout, rather than in a plain window.
  bool sitsInPanels() const;
  // The record this list opened beside it leaves the inspector with the list:
  // left there it would edit a record of a screen no longer shown.
  void viewWillDismiss() override;

 protected:
  // The navigation bar shown, its toolbar hidden.
  void configureBars() override;
  // goBack, and addNew (enabled as given) in place of the inspector item; the
  // window's search field too for a list that searches what it shows.
  void configureListToolbar(bool addNewEnabled, bool withSearch = false);
  // The adapter's selection shown on the list and on the cell.
  void showSelection(const CellSelection& selection);
  void reportDismissal(BaseViewController& screen);
  // In the inspector at `inspectorWidth` when the list sits in panels (true), else pushed.
  bool showBesideList(const std::shared_ptr<BaseViewController>& screen, double inspectorWidth);
  void pushOverList(const std::shared_ptr<BaseViewController>& screen);

  // on(relay, handler): handler(screen, value) on the GUI thread while the screen lives.
  template <class Screen>
  MainThreadBinder<Screen> bindOnMainThread() {
    return bindOnMain(std::weak_ptr<Screen>(std::static_pointer_cast<Screen>(weakSelf().lock())), disposeBag);
  }

  // The list adapter lets go of the list's data sources and of its subscriptions.
  template <class Adapter>
  static void releaseListAdapter(Adapter& adapter) {
    adapter.dataSource = nullptr;
    adapter.tableDataSource = nullptr;
    adapter.disposeBag = platform::rx::DisposeBag();
  }

 private:
  std::weak_ptr<BaseViewController> shownBesideList_;
};

}  // namespace tavrine
