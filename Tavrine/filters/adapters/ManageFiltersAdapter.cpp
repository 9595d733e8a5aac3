/*
 * Shows the filters of the current project in sections that appear or stay empty according to
 * workflow_. Once formReadySubject fires, bind pairs the saved filters with the prebuilt ones and
 * passes them to takeLists, which notes the rows to select again, stores the lists and asks for a
 * reload. A second stream follows ephemeralEntityRelay: a change there redraws the one-time card,
 * and a filter that is set also clears the other choices and is applied. Duplicates leave as
 * payloads through entityModificationSubject.
 */
#include "Tavrine/filters/adapters/ManageFiltersAdapter.h"

#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using MS = ManageFiltersSection;
using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {

// True for an empty string as well as for whitespace alone: "" and " \t" are blank, " a" is not.
bool isBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

bool isWizard(ViewWorkflow w) {
  return w == ViewWorkflow::exportTemplateCreation || w == ViewWorkflow::taskCreation || w == ViewWorkflow::orderCreation;
}

// Decides three things together: the separator, the one-time card, and whether saved filters can
// be selected. It is false for manageEntity, where the saved rows are therefore not selectable.
bool showsOneTimeFilter(ViewWorkflow w) {
  return isWizard(w) || w == ViewWorkflow::filterCreation || w == ViewWorkflow::filterSelection;
}

}  // namespace

ManageFiltersAdapter::ManageFiltersAdapter(rx::SchedulerPtr genericScheduler, rx::SchedulerPtr networkScheduler,
                                           std::shared_ptr<FilterProvider2> filterProvider,
                                           std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                                           std::shared_ptr<PermissionResolver> permissionResolver,
                                           std::shared_ptr<PrebuiltFilterBuilder> builder,
                                           std::shared_ptr<EntityIdGenerator> ids)
    : Base(std::move(genericScheduler), std::move(networkScheduler), std::move(filterProvider),
           std::move(userSettingsProvider), std::move(permissionResolver),
           // One filter at a time is applied.
           std::make_shared<ActiveItemContainer>(std::set<std::string>{}, false)),
      prebuiltFilterBuilder(std::move(builder)),
      entityIdGenerator(std::move(ids)) {}

CreateNewViewModel ManageFiltersAdapter::oneTimeFilterCard() const {
  // Read afresh on each call, so a card built earlier goes stale when the relay changes;
  // oneTimeFilterChanged builds a new one for that reason.
  const bool active = ephemeralEntityRelay.value().has_value();
  return CreateNewViewModel{localized(active ? "active_one_time_filter" : "use_one_time_filter"),
                            active ? "icon_active_one_time_filter" : "icon_one_time_filter", "", EntityType::filter,
                            std::nullopt, true};
}

std::vector<ui::AnyHashable> ManageFiltersAdapter::items(MS section) {
  std::vector<ui::AnyHashable> rows;
  const ViewWorkflow w = workflow_;
  switch (section) {
    case MS::currentFiltersTitle:
      if (w == ViewWorkflow::filterSelection)
        rows.emplace_back(HeaderWithTitleViewModel{localized("title_your_filters"), std::nullopt, true, std::nullopt, 0,
                                                   std::nullopt});
      break;
    case MS::currentFilters:
      // Row i here is entry i of filteredEntityList. takeLists fills that list with the saved
      // filters in unchanged order, so the row numbers it recorded for them still fit.
      for (const auto& f : filteredEntityList) rows.emplace_back(f);
      break;
    case MS::filterScopeFooterView:
      if (isWizard(w)) {
        FooterViewModel footer;
        // Inside isWizard only three workflows are possible, so the last branch can only be
        // exportTemplateCreation. A workflow added to isWizard would get the export text unless it
        // has its own case here.
        footer.callout = localized(w == ViewWorkflow::orderCreation  ? "filter_selection_translation_scope"
                                   : w == ViewWorkflow::taskCreation ? "filter_selection_task_scope"
                                                                     : "filter_selection_export_scope");
        footer.viewAlignment = ViewAlignment(ViewAlignment::leading);
        rows.emplace_back(footer);
      }
      break;
    case MS::createNewFilter:
      if (w == ViewWorkflow::manageEntity)
        rows.emplace_back(CreateNewViewModel{localized("create_a_new_filter_title"), "icon_create_new",
                                             localized("create_a_new_filter_body"), EntityType::filter, std::nullopt,
                                             false});
      break;
    case MS::prebuiltFiltersTitle:
      if (w == ViewWorkflow::filterSelection)
        rows.emplace_back(HeaderWithTitleViewModel{localized("title_quality_control_filters"),
                                                   localized("builtin_filters_description"), true, std::nullopt, 0,
                                                   std::nullopt});
      break;
    case MS::prebuiltFilters:
      if (w == ViewWorkflow::filterSelection)
        for (const auto& f : secondaryEntities()) rows.emplace_back(f);
      break;
    case MS::separator1:
      if (showsOneTimeFilter(w)) rows.emplace_back(SeparatorAlignment::verticalCenter);
      break;
    case MS::createOneTimeFilter:
      if (showsOneTimeFilter(w)) rows.emplace_back(oneTimeFilterCard());
      break;
  }
  return rows;
}

std::string ManageFiltersAdapter::reuseIdentifier(IndexPath path) const {
  switch (static_cast<MS>(path.section)) {
    case MS::currentFilters:
    case MS::prebuiltFilters: return "FilterCell";
    case MS::filterScopeFooterView: return "FooterCCell";
    case MS::createNewFilter:
    case MS::createOneTimeFilter: return "CreateNewCCell";
    case MS::separator1: return "SeparatorCCell";
    case MS::currentFiltersTitle:
    case MS::prebuiltFiltersTitle: return "PaddedHeaderCCell";
  }
  // Reached only when path.section matches none of the cases above.
  return "FilterCell";
}

// Titles, footer, separator and both cards fall through to false. Saved filters can be picked in
// the wizards, filterCreation and filterSelection, prebuilt ones in filterSelection alone.
bool ManageFiltersAdapter::canSelectItem(IndexPath path) const {
  const ViewWorkflow w = workflow_;
  if (path.section == static_cast<int>(MS::currentFilters)) return showsOneTimeFilter(w);
  if (path.section == static_cast<int>(MS::prebuiltFilters)) return w == ViewWorkflow::filterSelection;
  return false;
}

rx::Observable<std::vector<FilterViewModel>> ManageFiltersAdapter::primaryQuery(bool forceRefresh) {
  // Without a project id there is nothing to query, so the result is one empty list. bind guards
  // its stream in the same way.
  if (isBlank(currentProject.id)) return rx::Observable<std::vector<FilterViewModel>>::just({});
  DbQueryParams params;
  params.projectId = currentProject.id;
  return primaryDataProvider->fetchEntities(params, forceRefresh);
}

// Marks as active each listed filter that was selected before or is active now, and records its
// position. If only the second of three saved filters qualifies, the path recorded is row 1 of
// currentFilters. The positions hold only while the section shows the list in this order.
void ManageFiltersAdapter::recordSelectionsToRestore(const std::vector<FilterViewModel>& list, MS section) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    const auto& id = list[i].id;
    if (previouslySelectedEntityIds.count(id) || activeItemIds->contains(id)) {
      activeItemIds->add(id);
      indexPathsToRestoreSelections.insert(IndexPath{static_cast<int>(section), static_cast<int>(i)});
    }
  }
}

void ManageFiltersAdapter::takeLists(const std::vector<FilterViewModel>& saved, const std::vector<FilterViewModel>& prebuilt) {
  // Paths recorded for the former lists could point at other filters in the new ones, so they go
  // first.
  indexPathsToRestoreSelections.clear();
  areSelectionsRestored = false;
  recordSelectionsToRestore(saved, MS::currentFilters);
  recordSelectionsToRestore(prebuilt, MS::prebuiltFilters);
  setEntityLists(saved, prebuilt);
  filteredEntityList = saved;
  // Read before the flag is cleared: the first lists appear without animation, later ones with it.
  const bool animated = !isInitialLoad;
  isInitialLoad = false;
  reloadDataRelay.accept(animated);
}

void ManageFiltersAdapter::bind() {
  Base::bind();
  // shared_from_this needs an owning shared_ptr, so bind cannot be called from the constructor.
  // The cast brings the result back to this class.
  auto weak = std::weak_ptr<ManageFiltersAdapter>(std::static_pointer_cast<ManageFiltersAdapter>(shared_from_this()));
  using List = std::vector<FilterViewModel>;
  // Each ready signal replaces the pair of streams started by the previous one, so lists of a
  // project that was left behind stop arriving. The project and workflow are read when the signal
  // is handled, not when bind runs.
  formReadySubject.asObservable()
      .observeOn(networkScheduler)
      .flatMapLatest([weak](const rx::Unit&) {
        auto self = weak.lock();
        // never emits nothing, so takeLists is not called with empty lists when the adapter is
        // already gone.
        if (!self) return rx::Observable<std::tuple<List, List>>::never();
        if (self->workflow_ == ViewWorkflow::exportTemplateCreation)
          self->shouldShowGoBackButtonRelay.accept(self->currentProject.keyType == ProjectKeyType::editableText);
        auto saved = isBlank(self->currentProject.id)
                         ? rx::Observable<List>::just({})
                         : self->primaryDataProvider->entityStreamProjectId(self->currentProject.id);
        // combineLatest waits for a value from both sides. Where no prebuilt filters are wanted,
        // or there is no builder, the single empty list lets the saved filters through.
        auto prebuilt = self->workflow_ == ViewWorkflow::filterSelection && self->prebuiltFilterBuilder
                            ? self->prebuiltFilterBuilder->buildPrebuiltFilters(self->currentProject)
                            : rx::Observable<List>::just({});
        return rx::combineLatest(saved.observeOn(self->networkScheduler), prebuilt.observeOn(self->networkScheduler));
      })
      .observeOn(genericScheduler)
      .subscribe([weak](const std::tuple<List, List>& lists) {
        if (auto self = weak.lock()) self->takeLists(std::get<0>(lists), std::get<1>(lists));
      })
      .disposed(disposeBag);
  // skip(1) drops the value the relay already holds at subscription. Without it, a filter set
  // through displayActiveInMemoryFilter before bind would count as a new choice and be applied at
  // once. Setting an equal filter twice in a row has no second effect.
  ephemeralEntityRelay.asObservable()
      .skip(1)
      .distinctUntilChanged()
      .observeOn(genericScheduler)
      .subscribe([weak](const std::optional<FilterViewModel>& filter) {
        if (auto self = weak.lock()) self->oneTimeFilterChanged(filter);
      })
      .disposed(disposeBag);
}

void ManageFiltersAdapter::oneTimeFilterChanged(const std::optional<FilterViewModel>& filter) {
  const auto card = oneTimeFilterCard();
  // The section has a single row, so the card is at 0. It is replaced in place, without a full
  // reload request.
  setMappedItem(IndexPath{static_cast<int>(MS::createOneTimeFilter), 0}, AnyHashable(card));
  displayActiveInMemoryFilterRelay.accept(card);
  // Clearing the one-time filter only updates the card; the other choices stay as they are and
  // nothing is applied.
  if (!filter) return;
  // The one-time filter replaces every other choice, and is handed on at once.
  previouslySelectedEntityIds.clear();
  // recordSelectionsToRestore looks in both id sets, so an id left in either would be selected
  // again when the next lists arrive.
  activeItemIds->removeAll();
  // One event goes out per row, chosen or not, here and for the prebuilt section below. Two saved
  // and three prebuilt filters give five events.
  for (int i = 0; i < static_cast<int>(filteredEntityList.size()); ++i)
    selectionSubject.accept({IndexPath{static_cast<int>(MS::currentFilters), i}, false, SelectionStyle::programmatic, false, {}});
  const int prebuiltCount = static_cast<int>(secondaryEntities().size());
  for (int i = 0; i < prebuiltCount; ++i)
    selectionSubject.accept({IndexPath{static_cast<int>(MS::prebuiltFilters), i}, false, SelectionStyle::programmatic, false, {}});
  // Comes last, after the id sets are emptied and the row events sent.
  autoApplyFilter.accept(true);
}

void ManageFiltersAdapter::displayActiveInMemoryFilter(const std::optional<FilterViewModel>& filter) {
  if (filter) ephemeralEntityRelay.accept(filter);
}

FilterViewModel ManageFiltersAdapter::duplicateOf(const FilterViewModel& filter) const {
  // Starts from a full copy, so a field not overwritten below, the criteria among them, carries
  // over from the source.
  FilterViewModel copy = filter;
  // Taken once so that the creation and modification dates of the copy are identical.
  const auto now = platform::docdb::Timestamp::now();
  // With no generator the id is empty. duplicateFilter stops before that can happen, but a direct
  // caller has to check.
  copy.id = entityIdGenerator ? entityIdGenerator->newDocumentId() : std::string();
  copy.name = localizedFormat("copy_of_another_item", {filter.name});
  copy.creationDate = now;
  copy.modifiedDate = now;
  copy.createdBy = signedInUser.id;
  copy.modifiedBy = signedInUser.id;
  copy.isDeleted = false;
  return copy;
}

void ManageFiltersAdapter::didRequestToDuplicateFilter(const FilterViewModel& filter) { duplicateFilter(filter); }

void ManageFiltersAdapter::duplicateFilter(const FilterViewModel& filter) {
  if (!entityIdGenerator) return;
  EntityPayload payload;
  payload.data = {AnyHashable(duplicateOf(filter))};
  payload.entityType = EntityType::filter;
  payload.transactionMode = TransactionMode::createOrUpdate;
  entityModificationSubject.onNext(payload);
}

void ManageFiltersAdapter::didTapOnHeaderInfo(const HeaderWithTitleViewModel& header) {
  // A header without info text still raises the alert, with an empty string in its place.
  infoAlert.accept({header.titleText, header.infoButtonText.value_or(""), std::nullopt});
}

ManageFiltersAdapter::~ManageFiltersAdapter() = default;

}  // namespace tavrine
