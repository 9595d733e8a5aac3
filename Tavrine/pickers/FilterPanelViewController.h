#pragma once
// What the filter editor's criteria panels (key attributes, key created or
// modified, translation attributes) share: the list they render into, the
// title and Done in the navigation bar, the date picker they present when
// their adapter asks for a date, and the end of the adapter's work when the
// panel is dismissed. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "platform/docdb/Timestamp.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"

namespace tavrine {

class DateSelectionDelegate;
class DateSelectionViewController;
class NavBarView;

class FilterPanelViewController : public BaseViewController {
  Q_OBJECT
 public:
  using DateSelectionFactory = std::function<std::shared_ptr<DateSelectionViewController>()>;

  DateSelectionFactory dateSelectionVCFactory;
  QPointer<NavBarView> navBarView;

  void viewWillDismiss() override;
  void didCollapseSplitView() override;
  void didExpandSplitView() override;

  // The date picker last presented (none before the first).
  std::shared_ptr<DateSelectionViewController> presentedDatePicker() const { return datePicker_.lock(); }

  // A date the picker chose, as the adapters take it (whole seconds).
  static std::optional<platform::docdb::Timestamp> timestampOf(std::optional<Date> date);

 protected:
  // `adapterBindings`: the adapter's subscriptions, ended when the panel is dismissed.
  FilterPanelViewController(platform::rx::SchedulerPtr genericScheduler, std::string nibName,
                            DateSelectionFactory dateSelectionVCFactory, platform::rx::DisposeBag& adapterBindings);

  void loadView() override;
  // Sets the bar up again; the split view calls it on every change.
  virtual void setupNavigationBar() = 0;
  // The title and, while a filter is made, Done on a navigation stack or no
  // buttons in a split view (`hidesBottomBar`: the bottom bar goes too there).
  void setupPanelNavigationBar(const std::string& title, bool hidesBottomBar);
  void presentDatePicker(std::optional<platform::docdb::Timestamp> date, std::weak_ptr<DateSelectionDelegate> delegate);
  void showCellSelection(int section, int item, bool selected);
  // The panel's chips by keyboard: the arrows frame them as they stand, passing over
  // titles and fields, and Return or Space presses the framed one as a click does.
  // `beforePress` and `afterPress` stand around each press (a toggle, not a choice).
  void chipsByKeyboard(std::function<void()> beforePress = {}, std::function<void()> afterPress = {});
  void showDateText(int section, int item, const std::string& text);

  // The rows of `adapter`'s sections; those of `sections` drawn again (all with none named).
  template <class Adapter, class Section>
  void reloadPanelSections(const Adapter& adapter, const std::vector<Section>& sections);
  // Shows what the relays of a key criteria panel's adapter report: sections
  // cleared, rows reloaded, selections shown and, once the rows are drawn,
  // restored, the date picker asked for (answering `dates`) and the date
  // chosen. Applying the criteria is each panel's own.
  template <class Adapter>
  void bindPanelRelays(const std::shared_ptr<Adapter>& adapter, std::weak_ptr<DateSelectionDelegate> dates);

 private:
  platform::rx::DisposeBag& adapterBindings_;
  std::weak_ptr<DateSelectionViewController> datePicker_;
};

namespace filter_panel_detail {
template <class Relay>
struct Carried;
template <class T>
struct Carried<platform::rx::PublishRelay<T>> {
  using type = T;
};
}  // namespace filter_panel_detail

template <class Adapter, class Section>
void FilterPanelViewController::reloadPanelSections(const Adapter& adapter, const std::vector<Section>& sections) {
  std::vector<int> raw;
  for (Section s : sections) raw.push_back(static_cast<int>(s));
  applyRowCounts(*mainCollectionView, adapter.numberOfSections(),
                 [&](int s) { return adapter.numberOfItems(static_cast<Section>(s)); }, raw);
}

template <class Adapter>
void FilterPanelViewController::bindPanelRelays(const std::shared_ptr<Adapter>& adapter,
                                                std::weak_ptr<DateSelectionDelegate> dates) {
  namespace rx = platform::rx;
  const auto main = rx::MainScheduler::instance();
  auto self = [weak = weakSelf()] { return std::static_pointer_cast<FilterPanelViewController>(weak.lock()); };
  std::weak_ptr<Adapter> weakAdapter = adapter;
  using IndexPath =
      typename filter_panel_detail::Carried<std::remove_cvref_t<decltype(adapter->restoreInitialSelections)>>::type;
  using Section = decltype(IndexPath{}.section);
  auto& a = *adapter;
  a.cellSelectionRelay.asObservable().observeOn(main).subscribe([self](const std::pair<IndexPath, bool>& p) {
    if (auto me = self()) me->showCellSelection(static_cast<int>(p.first.section), p.first.item, p.second);
  }).disposed(disposeBag);
  a.clearSectionsRelay.asObservable().observeOn(main).subscribe([self, weakAdapter](const std::vector<Section>& sections) {
    auto me = self();
    auto panel = weakAdapter.lock();
    if (me && panel) me->reloadPanelSections(*panel, sections);
  }).disposed(disposeBag);
  a.didIndicateToSelectDate.asObservable().observeOn(main).subscribe(
      [self, dates](const std::optional<platform::docdb::Timestamp>& date) {
        if (auto me = self()) me->presentDatePicker(date, dates);
      }).disposed(disposeBag);
  a.updateSelectedDateRelay.asObservable().observeOn(main).subscribe([self](const std::pair<IndexPath, std::string>& p) {
    if (auto me = self()) me->showDateText(static_cast<int>(p.first.section), p.first.item, p.second);
  }).disposed(disposeBag);
  a.reloadMainView.asObservable().observeOn(main).subscribe([self, weakAdapter](bool) {
    auto me = self();
    auto panel = weakAdapter.lock();
    if (me && panel) me->reloadPanelSections(*panel, std::vector<Section>{});
  }).disposed(disposeBag);
  a.restoreInitialSelections.asObservable()
      .delay(std::chrono::milliseconds(200), main)
      .observeOn(main)
      .subscribe([self](const IndexPath& path) {
        if (auto me = self()) me->showCellSelection(static_cast<int>(path.section), path.item, true);
      })
      .disposed(disposeBag);
}

}  // namespace tavrine
