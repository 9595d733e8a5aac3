/*
 * Turns the state stored by configure into a four-section list and turns taps into relay events.
 * load subscribes to reloadDataRelay, and each value there leads to reload, which calls items once
 * per section and applies the snapshot. configure should run before load, or the first build shows
 * the default state. A new technique is stored, sent to the form and then followed by an animated
 * reload.
 */
#include "Tavrine/filters/adapters/FilterSummaryAdapter.h"

#include "Tavrine/shared/ui/TextHighlighter.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace ui = platform::ui;
using SumS = FilterSummarySection;
using platform::strings::localized;

namespace {
// filterId is the fourth enumerator of FilterSummarySection, which counts from 0, hence 3.
// Reordering that enum means changing this too.
constexpr const char* kFilterIdRow = "3";  // the raw value of the id section
}

FilterSummaryAdapter::FilterSummaryAdapter(platform::rx::SchedulerPtr scheduler,
                                           std::shared_ptr<const TextHighlighter> highlighter)
    : genericScheduler(std::move(scheduler)), textHighlighter(std::move(highlighter)) {}

void FilterSummaryAdapter::configure(const std::optional<FilterViewModel>& filter,
                                     std::map<CreateFilterSection, FilterOptionViewModel> selections,
                                     TransactionMode mode) {
  // The technique is the form's even before a criterion is chosen: the page must not
  // show match-all over a form set to match-any.
  if (filter) formFilteringTechnique = filter->technique;
  // The title and the id row both test filterSelections, so a filter without criteria is not
  // stored there.
  if (filter && !filter->hasNoCriteria()) filterSelections = filter;
  transactionMode = mode;
  activeFilterSelections = std::move(selections);
}

void FilterSummaryAdapter::load() {
  // The subscription lives in this object's own disposeBag, so a strong capture would form a cycle
  // and keep the adapter alive.
  std::weak_ptr<FilterSummaryAdapter> weak = weak_from_this();
  reloadDataRelay.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](bool animated) {
        if (auto self = weak.lock()) self->reload(animated);
      })
      .disposed(disposeBag);
  // The first build goes through the relay as well. A publish relay does not replay, so this must
  // come after the subscription above.
  genericScheduler->schedule([weak] {
    if (auto self = weak.lock()) self->reloadDataRelay.accept(false);
  });
}

std::vector<ui::AnyHashable> FilterSummaryAdapter::items(SumS section) const {
  std::vector<ui::AnyHashable> rows;
  switch (section) {
    case SumS::filteringTechnique:
      // The last argument is the chosen segment, 0 for match-all and 1 for match-any, the same
      // numbering didSelectChoice reads back.
      rows.emplace_back(TwoChoiceViewModel(localized("title_filtering_method"), localized("title_match_all"),
                                           localized("title_match_any"), std::nullopt, std::nullopt,
                                           formFilteringTechnique == FilterTechnique::matchAll ? 0 : 1));
      break;
    case SumS::filterSummaryTitle:
      if (filterSelections)
        rows.emplace_back(HeaderWithTitleViewModel{localized("title_filter_summary"), std::nullopt, false, std::nullopt, -1,
                                                   std::nullopt});
      break;
    case SumS::selectedFilters:
      // std::map keeps the form's section order.
      for (const auto& [key, option] : activeFilterSelections) {
        if (key == CreateFilterSection::filterName || key == CreateFilterSection::filterSummary) continue;
        // An option with no description gets no row, so this section can be empty.
        if (option.description.empty()) continue;
        rows.emplace_back(ReadOnlyViewModel(std::to_string(static_cast<int>(key)), option.name, option.description));
      }
      break;
    case SumS::filterId:
      if (transactionMode == TransactionMode::update && filterSelections)
        rows.emplace_back(ReadOnlyViewModel(kFilterIdRow, localized("title_id"), filterSelections->id, std::nullopt,
                                            nullptr, textHighlighter, false, false, true));
      break;
  }
  return rows;
}

std::string FilterSummaryAdapter::reuseIdentifier(SumS section) {
  switch (section) {
    case SumS::filteringTechnique: return "SegmentedControlCCell";
    case SumS::filterSummaryTitle: return "HeaderCCell";
    default: return "ReadOnlyCCell";
  }
}

void FilterSummaryAdapter::reload(bool animated) {
  ui::DiffableSnapshot snapshot;
  for (int s = 0; s < kFilterSummarySectionCount; ++s) {
    // Each section is appended even when it has no rows. That keeps a section's position equal to
    // its enum value, which reuseIdentifier relies on when it casts path.section.
    snapshot.appendSections({ui::AnyHashable(s)});
    snapshot.appendItems(items(static_cast<SumS>(s)), ui::AnyHashable(s));
  }
  if (auto source = dataSource.get()) source->apply(std::move(snapshot), animated);
}

void FilterSummaryAdapter::didSelectChoice(int index, const ui::AnyHashable&) {
  const FilterTechnique picked = index == 0 ? FilterTechnique::matchAll : FilterTechnique::matchAny;
  // Picking the current technique again emits nothing.
  if (picked == formFilteringTechnique) return;
  // Stored before the reload is requested, because items reads this field to mark the chosen
  // segment.
  formFilteringTechnique = picked;
  EntityPayload payload;
  payload.data = {ui::AnyHashable(picked)};
  payload.entityType = EntityType::notAnEntity;
  filterTechniqueRelay.accept(payload);
  reloadDataRelay.accept(true);
}

void FilterSummaryAdapter::didTapOnInfo(int index, const ui::AnyHashable&) {
  if (index == 0)
    infoAlert.accept({localized("title_match_all"), localized("match_all_description"), std::nullopt});
  else
    infoAlert.accept({localized("title_match_any"), localized("match_any_description"), std::nullopt});
}

void FilterSummaryAdapter::didTapReadOnlyRow(const std::string& id) {
  // Only the id row copies anything, and only while a filter is held.
  if (id != kFilterIdRow || !filterSelections) return;
  pasteboardText.accept(filterSelections->id);
  snackbarMessage.accept(localized("copied_to_clipboard"));
}

}  // namespace tavrine
