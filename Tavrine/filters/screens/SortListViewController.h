#pragma once
// How the key list orders keys: by name, creation or modification date,
// ascending or descending, over the sort list's adapter. GUI thread.

#include <QPointer>
#include <functional>
#include <memory>

#include "Tavrine/filters/adapters/SortListAdapter.h"
#include "Tavrine/translations/keys/SortAndOrder.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/ViewPurpose.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishRelay.h"
#include "platform/sync/Mutex.h"
#include "platform/ui/IndexPath.h"

class QButtonGroup;
class QLabel;

namespace tavrine {

class NavBarView;
class SegmentedControl;

// One option row with a check mark while chosen.
class SortOptionCell : public BaseTableViewCell {
  Q_OBJECT
 public:
  QPointer<QLabel> titleLabel;
  QPointer<QLabel> checkmark;
  void buildLayout();
  void configure(SortOption option);
  void setSelected(bool selected) override;
};

std::string localizedTitle(SortOption option);

class SortListViewController : public BaseViewController {
  Q_OBJECT
 public:
  SortListViewController(std::shared_ptr<SortListAdapter> adapter, platform::rx::SchedulerPtr genericScheduler);
  ~SortListViewController() override;

  const std::shared_ptr<SortListAdapter> statusListAdapter;
  std::function<void(const EntityPayload&)> sortSelectionObserver;
  ViewPurpose viewPurpose = ViewPurpose::inspect;
  QPointer<NavBarView> navBarView;
  QPointer<SegmentedControl> orderControl;

  // The popover's height: three option rows, the gap, the order row, the bottom inset and 2.
  static int preferredHeight();

  void setupViews() override;
  void configureBindings() override;
  void viewDidDisappear(bool animated) override;
  void viewWillDismiss() override;

 protected:
  void loadView() override;

 private:
  bool saved_ = false;
};

}  // namespace tavrine
