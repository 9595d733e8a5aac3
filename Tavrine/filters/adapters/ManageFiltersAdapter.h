#pragma once
// The list of a project's filters, by why it was opened: to manage the saved
// filters (edit, duplicate, delete, create), to pick the filter the key list
// applies (saved, prebuilt or one-time), or as the filter step of the export,
// task and order wizards. The list base stores what the editor hands back and
// builds the payload of the choice (makeEntityPayload).
//
// Threads as BaseViewAdapter2: loads on the network scheduler, the lists on the
// generic scheduler. Create with std::make_shared.

#include <memory>
#include <optional>
#include <vector>

#include "Tavrine/filters/FilterDbModel.h"
#include "Tavrine/filters/FilterProvider2.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/filters/PrebuiltFilters.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "platform/rx/PublishRelay.h"


namespace tavrine {

class EntityIdGenerator;

// What a filter card asks of its list besides the shared requests.
class FilterDuplicationDelegate {
 public:
  virtual ~FilterDuplicationDelegate() = default;
  virtual void didRequestToDuplicateFilter(const FilterViewModel& filter) = 0;
};

class ManageFiltersAdapter : public BaseViewAdapter2<FilterDbModel, FilterViewModel, ManageFiltersSection>,
                             public HeaderInfoDelegate,
                             public FilterDuplicationDelegate {
 public:
  using Base = BaseViewAdapter2<FilterDbModel, FilterViewModel, ManageFiltersSection>;
  using Section = ManageFiltersSection;

  ManageFiltersAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                       std::shared_ptr<FilterProvider2> filterProvider,
                       std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                       std::shared_ptr<PermissionResolver> permissionResolver,
                       std::shared_ptr<PrebuiltFilterBuilder> prebuiltFilterBuilder,
                       std::shared_ptr<EntityIdGenerator> entityIdGenerator);
  ~ManageFiltersAdapter() override;

  const std::shared_ptr<PrebuiltFilterBuilder> prebuiltFilterBuilder;
  const std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  const platform::rx::PublishRelay<CreateNewViewModel> displayActiveInMemoryFilterRelay;
  const platform::rx::PublishRelay<bool> shouldShowGoBackButtonRelay;

  EntityType entityType() const override { return EntityType::filter; }
  void bind() override;
  std::vector<AnyHashable> items(Section section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  bool canSelectItem(IndexPath path) const override;
  platform::rx::Observable<std::vector<FilterViewModel>> primaryQuery(bool forceRefresh) override;

  // The openers' one-time filter, set before the list loads; none changes nothing.
  void displayActiveInMemoryFilter(const std::optional<FilterViewModel>& filter);
  // A stored copy of a saved filter, named after it, by the signed-in user.
  void duplicateFilter(const FilterViewModel& filter);
  FilterViewModel duplicateOf(const FilterViewModel& filter) const;
  // The card of the one-time filter: active while one is set.
  CreateNewViewModel oneTimeFilterCard() const;

  void didTapOnHeaderInfo(const HeaderWithTitleViewModel& header) override;
  void didTapOnSectionButton(int) override {}
  void didRequestToRemoveEntity(const AnyHashable&, EntityType) override {}
  void didRequestToDuplicateFilter(const FilterViewModel& filter) override;

  // A list arrived: saved filters and, in the picker, the prebuilt ones.
  void takeLists(const std::vector<FilterViewModel>& saved, const std::vector<FilterViewModel>& prebuilt);

 private:
  void recordSelectionsToRestore(const std::vector<FilterViewModel>& list, Section section);
  void oneTimeFilterChanged(const std::optional<FilterViewModel>& filter);
};

}  // namespace tavrine
