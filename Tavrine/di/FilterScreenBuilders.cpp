// The filter editor and the key list's sort list, with their panels: each
// call makes new screens with new adapters over the providers of the inputs.
#include <memory>

#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/di/KeyRecordStreams.h"
#include "Tavrine/filters/FilterProvider2.h"
#include "Tavrine/filters/FilterRestorator.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/filters/FilterWords.h"
#include "Tavrine/milestones/screens/MilestoneScreens.h"
#include "Tavrine/settings/screens/SettingsScreens.h"
#include "Tavrine/filters/screens/FilterSummaryViewController.h"
#include "Tavrine/modules/keylist/screens/KeyListFilterPresenter.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/filters/screens/SortListViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyAttributesViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyCreatedOrModifiedViewController.h"
#include "Tavrine/modules/keyeditor/screens/FilterCriteriaPanels.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/modules/keylist/screens/TranslationAttributesViewController.h"
#include "Tavrine/preferences/UserSettingsProvider.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/members/providers/ProjectMemberProviders.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/key/metadata/StatusProvider2.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/scope/UserSettingsProviderAdapter.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Transform.h"
#include "Tavrine/di/ScreenCatalogue.h"
#include "Tavrine/preferences/SortingPreference.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens filterScreensCatalogued{
    {"filter-editor", &CreateFilterViewController::staticMetaObject},
    {"key-attributes-filter", &KeyAttributesViewController::staticMetaObject},
    {"key-created-or-modified-filter", &KeyCreatedOrModifiedViewController::staticMetaObject},
    {"sort-list", &SortListViewController::staticMetaObject},
};

}  // namespace

namespace rx = platform::rx;

namespace {

template <class T>
rx::Observable<std::vector<T>> noRecords() {
  return rx::Observable<std::vector<T>>::just({});
}

ProjectMembersStream projectMembersOf(const KeyListInputs& in) {
  auto members = in.projectMembers();
  return [members](const std::string& projectId, const std::string& orgId) {
    return members->observeProjectMembers(projectId, orgId);
  };
}

}  // namespace

std::shared_ptr<KeyAttributesViewController> KeyListWiring::makeKeyAttributesViewController() const {
  auto settings = std::make_shared<UserSettingsProviderAdapter<AppUserSettingsProvider>>(in_.userSettingsProvider);
  auto adapter = std::make_shared<KeyAttributesAdapter>(in_.genericScheduler, in_.networkScheduler, settings,
                                                        projectMembersOf(in_));
  auto scheduler = in_.genericScheduler;
  return std::make_shared<KeyAttributesViewController>(adapter, scheduler, [scheduler] {
    return std::make_shared<DateSelectionViewController>(scheduler, std::make_shared<DateSelectionAdapter>());
  });
}

std::shared_ptr<KeyCreatedOrModifiedViewController> KeyListWiring::makeKeyCreatedOrModifiedViewController(
    KeyModifiedViewPurpose purpose) const {
  auto settings = std::make_shared<UserSettingsProviderAdapter<AppUserSettingsProvider>>(in_.userSettingsProvider);
  auto adapter = std::make_shared<KeyCreatedOrModifiedAdapter>(purpose, in_.genericScheduler, in_.networkScheduler,
                                                               settings, projectMembersOf(in_));
  auto scheduler = in_.genericScheduler;
  return std::make_shared<KeyCreatedOrModifiedViewController>(adapter, scheduler, [scheduler] {
    return std::make_shared<DateSelectionViewController>(scheduler, std::make_shared<DateSelectionAdapter>());
  });
}

namespace {

// A criterion's records in filter mode: the settings list of the project's
// platforms, tags or features with has and has not over it, or the milestones
// list with its techniques.
std::shared_ptr<BaseViewController> makeFilterCriterionList(const KeyListInputs::CriterionLists& in, EntityType type,
                                                            const std::vector<std::string>& ids, FilteringMethod method,
                                                            std::function<void(const EntityPayload&)> report) {
  if (type == EntityType::milestone) {
    auto list = in.milestonesList ? in.milestonesList() : nullptr;
    if (!list) return nullptr;
    list->workflow = ViewWorkflow::filterCreation;
    list->applyWorkflowToAdapters();
    list->manageMilestonesAdapter->preselectEntities(ids, method);
    list->milestonesSelectionObserver = std::move(report);
    return list;
  }
  const char* subject = type == EntityType::platform ? "common_platform"
                        : type == EntityType::tag    ? "common_tag"
                        : type == EntityType::feature ? "common_feature"
                                                      : nullptr;
  if (!subject) return nullptr;
  auto list = in.settingsList ? in.settingsList(type) : nullptr;
  if (!list) return nullptr;
  const std::string noun = filter_words::loweredLabel(subject);
  FilteringChoice choice{FilteringMethod::doesHave, filter_words::phrase(noun, FilteringMethod::doesHave),
                         FilteringMethod::doesNotHave, filter_words::phrase(noun, FilteringMethod::doesNotHave)};
  list->openForFilterCreation({ids.begin(), ids.end()}, method, std::move(choice), std::move(report));
  return list;
}

}  // namespace

std::shared_ptr<CreateFilterViewController> KeyListWiring::makeCreateFilterViewController() const {
  std::shared_ptr<KeyForeignRecordStreams> streams = in_.keyRecords();
  FilterRestorationSources sources;
  sources.selectedProject = in_.userSettingsProvider->observableSelectedProject.asObservable();
  auto members = in_.projectMembers();
  sources.members = [members](const ProjectViewModel& project) {
    return members->observeProjectMembers(project.id, project.organizationId)
        .map([](const std::vector<ProjectMemberViewModel>& list) {
          std::vector<MemberLiteViewModel> lite;
          for (const auto& member : list) lite.push_back(member.lite());
          return lite;
        });
  };
  sources.statuses = [streams](const std::string& id) { return streams->statuses(id); };
  sources.platforms = [streams](const std::string& id) { return streams->platforms(id); };
  sources.tags = [streams](const std::string& id) { return streams->tags(id); };
  sources.features = [streams](const std::string& id) { return streams->features(id); };
  sources.milestones = [streams](const std::string& id) { return streams->milestones(id); };

  CreateFilterAdapter::Dependencies d;
  d.serialScheduler = rx::MainScheduler::instance();
  d.computationScheduler = in_.computationScheduler;
  d.filterApplicator = in_.makeFilterApplicator();
  d.filterRestorator = std::make_shared<FilterRestoratorImpl>(std::move(sources), in_.networkScheduler, in_.languages);
  auto keys = in_.keys();
  d.translationKeys = [keys](const ProjectViewModel& project) {
    return keys->keysWithAttributes(project.id, project.organizationId);
  };
  d.idGenerator = in_.entityIdGenerator;
  auto adapter = std::make_shared<CreateFilterAdapter>(std::move(d));
  if (auto project = in_.userSettingsProvider->selectedProject()) adapter->currentProject = *project;
  if (auto user = in_.userSettingsProvider->signedInUser()) adapter->signedInUserId = user->id;

  auto self = held();
  CreateFilterViewController::Factories factories;
  factories.keyAttributes = keyAttributesCriteriaPanel([self] { return self->makeKeyAttributesViewController(); });
  factories.keyCreation = keyCreationCriteriaPanel(
      [self] { return self->makeKeyCreatedOrModifiedViewController(KeyModifiedViewPurpose::keyCreated); });
  const auto translationAttributes = [self] { return self->makeTranslationAttributesViewController(); };
  factories.baseValueAttributes =
      translationAttributesCriteriaPanel(translationAttributes, TranslationAttributesViewPurpose::baseValue);
  factories.translationAttributes =
      translationAttributesCriteriaPanel(translationAttributes, TranslationAttributesViewPurpose::translation);
  factories.criterionList = [lists = in_.criterionLists](EntityType type, const std::vector<std::string>& ids,
                                                         FilteringMethod method,
                                                         std::function<void(const EntityPayload&)> report) {
    return makeFilterCriterionList(lists, type, ids, method, std::move(report));
  };
  factories.filterSummary = [self] { return self->makeFilterSummaryViewController(); };
  return std::make_shared<CreateFilterViewController>(adapter, in_.genericScheduler, std::move(factories));
}

std::shared_ptr<SortListViewController> KeyListWiring::makeSortListViewController() const {
  auto settings = in_.userSettingsProvider;
  SortPreferenceStore store;
  store.preference = [settings] { return sortingPreference(*settings); };
  store.save = [settings](const SortAndOrder& choice) { settings->saveSortAndOrder(choice); };
  auto adapter = std::make_shared<SortListAdapter>(in_.genericScheduler, std::move(store));
  return std::make_shared<SortListViewController>(adapter, in_.genericScheduler);
}

void KeyListWiring::attachFilterScreens(ManageKeysViewController& list) const {
  auto self = held();
  auto* presenter = new KeyListFilterPresenter(
      list, [self] { return self->makeCreateFilterViewController(); },
      [self] { return self->makeSortListViewController(); },
      [self](const FilterViewModel& filter, std::function<void(std::exception_ptr)> done) {
        self->in_.storeFilter(filter, std::move(done));
      });
  auto weak = weakly();
  // By hand: the member has an overload that takes a filter.
  presenter->makeFilterList = [weak]() -> std::shared_ptr<ManageFiltersViewController> {
    auto wiring = weak.lock();
    return wiring ? wiring->makeManageFiltersViewController() : nullptr;
  };
}

}  // namespace tavrine
