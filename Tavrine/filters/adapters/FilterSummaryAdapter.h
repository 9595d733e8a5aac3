#pragma once
// The summary page of the filter editor: the matching technique as a two-way
// choice, the criteria chosen so far (read-only, in the form's order) and, for
// a stored filter being edited, its id with a copy button. A change of the
// technique goes to the form through `filterTechniqueRelay`.
//
// Threads: snapshots are built and applied on the generic scheduler; cell
// delegate calls come from the GUI thread and only emit. Create with
// std::make_shared.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/filters/adapters/CreateFilterAdapter.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/IndexPath.h"

namespace tavrine {

class TextHighlighter;

enum class FilterSummarySection : int { filteringTechnique, filterSummaryTitle, selectedFilters, filterId };
inline constexpr int kFilterSummarySectionCount = 4;

class FilterSummaryAdapter : public BaseNonSpecializedAdapter,
                             public HeaderInfoDelegate,
                             public MultiChoiceDelegate,
                             public ReadOnlyInteractionDelegate,
                             public std::enable_shared_from_this<FilterSummaryAdapter> {
 public:
  FilterSummaryAdapter(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<const TextHighlighter> highlighter);

  const platform::rx::SchedulerPtr genericScheduler;
  const std::shared_ptr<const TextHighlighter> textHighlighter;
  const platform::rx::PublishRelay<EntityPayload> filterTechniqueRelay;
  const platform::rx::PublishRelay<std::string> snackbarMessage;
  // Text the screen puts on the clipboard.
  const platform::rx::PublishRelay<std::string> pasteboardText;
  const platform::rx::PublishRelay<bool> reloadDataRelay;

  FilterTechnique formFilteringTechnique = FilterTechnique::matchAll;
  TransactionMode transactionMode = TransactionMode::create;
  std::optional<FilterViewModel> filterSelections;
  std::map<CreateFilterSection, FilterOptionViewModel> activeFilterSelections;
  platform::ui::DataSourceSlot dataSource;

  // A filter without criteria shows no header and no id, only its technique.
  void configure(const std::optional<FilterViewModel>& filter,
                 std::map<CreateFilterSection, FilterOptionViewModel> selections, TransactionMode mode);
  // Subscribes the reloads and builds the list once, without animation.
  void load();
  void reload(bool animated);

  // The rows of a section, as the snapshot holds them.
  std::vector<platform::ui::AnyHashable> items(FilterSummarySection section) const;
  static std::string reuseIdentifier(FilterSummarySection section);
  static std::string reuseIdentifier(platform::ui::IndexPath path) {
    return reuseIdentifier(static_cast<FilterSummarySection>(path.section));
  }

  void didTapOnHeaderInfo(const HeaderWithTitleViewModel&) override {}
  void didTapOnSectionButton(int) override {}
  void didSelectChoice(int index, const platform::ui::AnyHashable& identifier) override;
  void didTapOnInfo(int index, const platform::ui::AnyHashable& identifier) override;
  void didTapReadOnlyRow(const std::string& id) override;
};

}  // namespace tavrine
