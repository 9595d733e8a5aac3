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

#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "platform/docdb/Timestamp.h"
#include "platform/rx/DisposeBag.h"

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
  void showDateText(int section, int item, const std::string& text);

 private:
  platform::rx::DisposeBag& adapterBindings_;
  std::weak_ptr<DateSelectionViewController> datePicker_;
};

}  // namespace tavrine
