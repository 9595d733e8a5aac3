#pragma once
// The key list's wiring, one for the factory (DIFactory::keyList()): the
// list with its adapter and mention service, the attributes panel, and the
// filter and sort screens the list's buttons open (KeyListBuilders.cpp,
// FilterScreenBuilders.cpp, FilterListBuilders.cpp). Every call builds new
// screens with new adapters over the providers of its inputs, which the
// factory fills once (DIFactory::keyListInputs()) and a test may fill by hand.

#include <exception>
#include <functional>
#include <memory>

#include "Tavrine/di/WiringInputs.h"
#include "Tavrine/shared/coded/EntityType.h"
#include "Tavrine/users/IdTokenSource.h"
#include "platform/rx/Scheduler.h"

namespace platform::http {
class HttpClient;
}
namespace platform::rx {
class DispatchQueue;
}

namespace tavrine {

class EntityIdGenerator;
class FeatureProvider2;
class FilterApplicator;
class FilterProvider2;
class FirestoreReference;
class KeyForeignRecordStreams;
class LanguageProvider;
class ManageMilestonesViewController;
class MentionProvider;
class MilestoneProvider;
class PermissionResolver;
class PermissionResolverImpl;
class ProjectMemberProvider;
class SettingsListViewController;
class StatusProvider2;
class TaskProvider;
class TaskStatusTrackerImpl;
class TavrineLogger;
class TranslationKeyProvider2;
class UserSettingsProvider;
struct AppSettingsTypes;
struct FilterViewModel;
template <class Types>
class UserSettingsProviderImpl;
using AppUserSettingsProvider = UserSettingsProviderImpl<AppSettingsTypes>;
class MentionService;
class ManageKeysAdapter;
class ManageKeysViewController;
class TranslationAttributesViewController;
class KeyAttributesViewController;
class KeyCreatedOrModifiedViewController;
class CreateFilterViewController;
class SortListViewController;
class FilterSummaryViewController;
class ManageFiltersAdapter;
class ManageFiltersViewController;
enum class KeyModifiedViewPurpose : int;

// Everything the key list's screens are built over.
struct KeyListInputs {
  // Kept alive by the screens' closures (the factory); none: the wiring keeps itself.
  std::weak_ptr<const void> owner;
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  platform::rx::SchedulerPtr computationScheduler;
  // The mention service's requests.
  std::shared_ptr<platform::rx::DispatchQueue> networkQueue;
  std::shared_ptr<platform::http::HttpClient> httpClient;
  IdTokenSource idToken;
  std::shared_ptr<TavrineLogger> logger;
  // The database whose remote changes to a project's keys load the list again.
  std::shared_ptr<FirestoreReference> database;
  std::shared_ptr<AppUserSettingsProvider> userSettingsProvider;
  // The filters list's scope over the settings, and the permissions it checks.
  std::shared_ptr<UserSettingsProvider> listSettings;
  std::shared_ptr<PermissionResolver> listPermissions;
  // The key list's own checks of reading values and writing keys.
  std::shared_ptr<PermissionResolverImpl> permissionResolver;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  std::shared_ptr<const LanguageProvider> languages;
  OnFirstRead<TranslationKeyProvider2> keys;
  OnFirstRead<MilestoneProvider> milestones;
  OnFirstRead<MentionProvider> mentions;
  OnFirstRead<TaskProvider> tasks;
  OnFirstRead<TaskStatusTrackerImpl> taskTracker;
  OnFirstRead<StatusProvider2> statuses;
  OnFirstRead<FilterProvider2> filters;
  OnFirstRead<ProjectMemberProvider> projectMembers;
  // New on every call: the records a key load joins, and the filter test.
  std::function<std::shared_ptr<KeyForeignRecordStreams>()> keyRecords;
  std::function<std::shared_ptr<FilterApplicator>()> makeFilterApplicator;
  // The list's filter editor stores a filter through this.
  std::function<void(const FilterViewModel&, std::function<void(std::exception_ptr)>)> storeFilter;
  // Opens the list's keys in the key editor.
  std::function<void(ManageKeysViewController&)> attachKeyEditor;
  // A criterion's records in the filter editor: a settings list of that type
  // (platforms, tags, features), or the milestones list. The editor keeps
  // these; the factory's hold it weakly and give none once it is gone.
  struct CriterionLists {
    std::function<std::shared_ptr<SettingsListViewController>(EntityType)> settingsList;
    std::function<std::shared_ptr<ManageMilestonesViewController>()> milestonesList;
  } criterionLists;
};

class KeyListWiring final : public HeldWiring<KeyListWiring> {
 public:
  explicit KeyListWiring(KeyListInputs inputs);

  std::shared_ptr<MentionService> makeMentionService() const;
  std::shared_ptr<ManageKeysAdapter> makeManageKeysAdapter() const;
  // The list, whose keys open in the key editor and whose filter and sort buttons open the screens below.
  std::shared_ptr<ManageKeysViewController> makeManageKeysViewController() const;
  std::shared_ptr<TranslationAttributesViewController> makeTranslationAttributesViewController() const;
  std::shared_ptr<KeyAttributesViewController> makeKeyAttributesViewController() const;
  std::shared_ptr<KeyCreatedOrModifiedViewController> makeKeyCreatedOrModifiedViewController(
      KeyModifiedViewPurpose purpose) const;
  std::shared_ptr<CreateFilterViewController> makeCreateFilterViewController() const;
  std::shared_ptr<SortListViewController> makeSortListViewController() const;
  // The filter editor's summary.
  std::shared_ptr<FilterSummaryViewController> makeFilterSummaryViewController() const;
  std::shared_ptr<ManageFiltersAdapter> makeManageFiltersAdapter() const;
  std::shared_ptr<ManageFiltersViewController> makeManageFiltersViewController(
      std::function<std::shared_ptr<CreateFilterViewController>()> createFilter) const;
  // The filters list whose editor is this wiring's.
  std::shared_ptr<ManageFiltersViewController> makeManageFiltersViewController() const;

 private:
  void attachFilterScreens(ManageKeysViewController& list) const;

  const KeyListInputs in_;
};

}  // namespace tavrine
