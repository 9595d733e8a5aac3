#pragma once
// The filter editor's summary page: a thin renderer of FilterSummaryAdapter.
// The technique the user picks goes to `filterTechniqueObserver`. GUI thread.

#include <functional>
#include <memory>

#include "Tavrine/filters/adapters/FilterSummaryAdapter.h"
#include "Tavrine/ui_kit/ViewPurpose.h"
#include "Tavrine/pickers/FilterPanelViewController.h"

namespace tavrine {

class FilterSummaryViewController : public FilterPanelViewController {
  Q_OBJECT
 public:
  FilterSummaryViewController(std::shared_ptr<FilterSummaryAdapter> adapter, platform::rx::SchedulerPtr genericScheduler);

  ViewPurpose viewPurpose = ViewPurpose::inspect;
  const std::shared_ptr<FilterSummaryAdapter> filterSummaryAdapter;
  std::function<void(const EntityPayload&)> filterTechniqueObserver;

  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;

 private:
  void setupNavigationBar() override;
};

}  // namespace tavrine
