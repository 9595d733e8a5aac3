#pragma once
// The create-or-edit filter form: the name and the criteria groups chosen so
// far, the one-line description of each, the count of the project's keys the
// filter in the making selects, and the built filter on save or delete. The
// criteria editors report their selections to `selectedEntitySubject`; the
// screen shows the rows and opens the editors. An in-memory filter is applied
// but never stored: it has no name, no footer and no delete.
//
// Threads: every call and every relay on the serial scheduler given (the main
// one in the program); the key count runs on the computation scheduler and
// comes back there. Create with std::make_shared.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/filters/AttributeFiltering.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/filters/FilterRestorator.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/key/metadata/TagViewModel.h"
#include "Tavrine/projects/Feature.h"
#include "Tavrine/projects/Platform.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/coded/ViewWorkflow.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/IndexPath.h"

namespace tavrine {

class EntityIdGenerator;

// The rows of the form, one at most per section. `keyCreation` holds when keys were
// created and by whom.
inline constexpr int kCreateFilterSectionCount = static_cast<int>(ViewSectionTraits<CreateFilterSection>::count);
std::optional<CreateFilterSection> createFilterSection(int raw);

// One criterion row: its title and what was chosen, in full and shortened.
struct FilterOptionViewModel {
  std::string name;
  std::string description;
  std::string shortDescription;

  // The row for an editor's selection (the data of its payload): platforms, tags,
  // features and milestones as records of those types, the attribute groups as one group.
  static FilterOptionViewModel fromSelections(const std::vector<platform::ui::AnyHashable>& selections,
                                              EntityType entityType, FilteringMethod filteringMethod);
  friend bool operator==(const FilterOptionViewModel&, const FilterOptionViewModel&) = default;
};

// The phrases of a key-creation group, as the attribute groups give theirs.
std::vector<std::string> summaryPhrases(const KeyCreationFiltering& criteria);
// The group from a filter's key-creation criteria: members by user id only.
KeyCreationFiltering keyCreationFilteringOf(const FilterViewModel& filter);
// The filter's keyCreationDate and keyCreatedBy from a group (unset parts clear them).
void writeKeyCreation(const KeyCreationFiltering& criteria, FilterViewModel& filter);

using CreateFilterRow = std::variant<std::monostate, FilterOptionViewModel, FooterViewModel>;

class CreateFilterAdapter : public std::enable_shared_from_this<CreateFilterAdapter> {
 public:
  using KeyStream = std::function<platform::rx::Observable<std::vector<TranslationKeyViewModel>>(const ProjectViewModel&)>;
  struct Dependencies {
    platform::rx::SchedulerPtr serialScheduler;
    platform::rx::SchedulerPtr computationScheduler;
    std::shared_ptr<const FilterApplicator> filterApplicator;
    std::shared_ptr<FilterRestoratorImpl> filterRestorator;  // may be null: nothing to re-link
    KeyStream translationKeys;                               // may be null: nothing counted
    std::shared_ptr<EntityIdGenerator> idGenerator;
  };

  explicit CreateFilterAdapter(Dependencies dependencies);

  // Set by the opener before bind().
  ProjectViewModel currentProject;
  std::string signedInUserId;
  ViewWorkflow workflow = ViewWorkflow::manageEntity;
  void registerFilterToEdit(const std::optional<FilterViewModel>& filter, bool inMemory);

  // Out, to the screen.
  const platform::rx::PublishRelay<std::optional<CreateFilterSection>> displayFilterScreenRelay;
  const platform::rx::PublishRelay<std::pair<CreateFilterSection, FilterOptionViewModel>> reconfigureCell;
  const platform::rx::PublishRelay<std::vector<CreateFilterSection>> reloadSections;
  const platform::rx::PublishRelay<std::string> numberOfKeysInScopeTitle;
  const platform::rx::PublishRelay<bool> validForm;
  const platform::rx::PublishRelay<EntityPayload> didRequestToDeleteFilter;
  const platform::rx::PublishRelay<std::pair<SaveAndClose, EntityPayload>> saveAndCloseView;
  // In, from the criteria editors.
  const platform::rx::PublishSubject<EntityPayload> selectedEntitySubject;
  const platform::rx::PublishSubject<bool> filterSelectionViewDismissed;

  // Form state (serial scheduler).
  TransactionMode transactionMode = TransactionMode::create;
  bool inMemoryFilter = false;
  std::string formFilterName;
  FilterTechnique filterTechnique = FilterTechnique::matchAll;
  FilterRestorationMethod filterRestorationMethod = FilterRestorationMethod::fromDatabase;
  FilterViewModel formRegisteredFilter = FilterViewModel::makeEmpty();
  std::optional<KeyAttributesFiltering> keyAttributesFiltering;
  std::optional<KeyCreationFiltering> keyCreationFiltering;
  std::optional<BaseValueAttributesFiltering> baseValueAttributesFiltering;
  std::optional<TranslationAttributesFiltering> translationAttributesFiltering;
  std::map<CreateFilterSection, FilterOptionViewModel> activeFilterSelections;
  std::vector<PlatformViewModel> filteredPlatforms;
  FilteringMethod platformFilteringMethod = FilteringMethod::none;
  std::vector<TagViewModel> filteredTags;
  FilteringMethod tagFilteringMethod = FilteringMethod::none;
  std::vector<FeatureViewModel> filteredFeatures;
  FilteringMethod featureFilteringMethod = FilteringMethod::none;
  std::vector<MilestoneViewModel> filteredMilestones;
  FilteringMethod milestoneFilteringMethod = FilteringMethod::none;
  // The project's keys as last delivered, shared with the counts running on them: a
  // recount copies no key.
  std::shared_ptr<const std::vector<TranslationKeyViewModel>> allTranslationKeys =
      std::make_shared<const std::vector<TranslationKeyViewModel>>();
  std::vector<std::string> inScopeKeyIds;
  std::vector<MilestoneViewModel> allMilestonesInProject;

  void bind();
  void unbind();

  bool isFormValid() const;
  bool isDeletable() const;
  CreateFilterRow row(CreateFilterSection section) const;
  static std::string reuseIdentifier(platform::ui::IndexPath) { return "FilterOptionCell"; }
  bool canSelect(CreateFilterSection section) const;
  void didSelectRow(CreateFilterSection section);

  void applySelection(const EntityPayload& payload);
  // Whether a choice made here changed the filter that a save would write: leaving drops it.
  bool holdsEdits() const { return edited_; }
  void applyRestoration(const KeyAttributesFiltering& key,
                        const std::pair<BaseValueAttributesFiltering, TranslationAttributesFiltering>& values);
  // A restored list criterion, unless the user has chosen that criterion here already.
  void applyListRestoration(CreateFilterSection section, const EntityPayload& restored);
  FilterViewModel buildFilter(bool isDeleted) const;
  void save();
  void requestDelete();
  void recomputeKeysInScope();

 private:
  FilterOptionViewModel nameRow(const std::string& name) const;
  void applyChoice(const EntityPayload& payload);
  // The filter a save would write, but for its dates.
  FilterViewModel undatedFilter() const;
  EntityPayload payloadOf(const FilterViewModel& filter, TransactionMode mode) const;
  void rebuildActiveSelections();
  FilterOptionViewModel listRow(CreateFilterSection section) const;
  void takeKeys(std::shared_ptr<const std::vector<TranslationKeyViewModel>> keys);

  Dependencies services_;
  platform::rx::DisposeBag disposeBag_;
  bool countsKeys_ = false;
  mutable std::string newFilterId_;
  int countGeneration_ = 0;
  bool edited_ = false;
  std::set<CreateFilterSection> chosenHere_;    // list criteria the user set in this form
  std::set<CreateFilterSection> restoredHere_;  // and those the restorator re-linked
};

}  // namespace tavrine
