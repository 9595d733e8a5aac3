// The key list's wiring: its adapter over the shared key, milestone,
// mention and task providers, the mention service, and the screen; the
// translation-attributes panel over the statuses, members and selected project.

#include <memory>

#include "Tavrine/data/DbQueryParams.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/TaskWiring.h"
#include "Tavrine/di/KeyEditorWiring.h"
#include "Tavrine/di/KeyRecordStreams.h"
#include "Tavrine/di/MemberWiring.h"
#include "Tavrine/di/SettingsScreenBuilders.h"
#include "Tavrine/di/TaskScreenBuilders.h"
#include "Tavrine/milestones/screens/MilestoneScreens.h"
#include "Tavrine/settings/screens/SettingsScreens.h"
#include "Tavrine/filters/FilterProvider2.h"
#include "Tavrine/di/KeyListWiring.h"
#include "Tavrine/discussions/MentionProvider.h"
#include "Tavrine/discussions/MentionService.h"
#include "Tavrine/discussions/UnreadMentionDetector.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/members/PermissionResolver.h"
#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/members/ProjectPermissions.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/backend/BackendCall.h"
#include "Tavrine/key/metadata/StatusProvider2.h"
#include "Tavrine/modules/keylist/adapters/ManageKeysAdapter.h"
#include "Tavrine/modules/keylist/adapters/TranslationAttributesAdapter.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/modules/keylist/screens/TranslationAttributesViewController.h"
#include "Tavrine/translations/keys/RemoteKeyChanges.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/translations/keytext/KeySearchUtils.h"
#include "Tavrine/tasks/TaskProvider.h"
#include "Tavrine/members/providers/ProjectMemberProviders.h"
#include "Tavrine/tasks/TaskStatusTracker.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Transform.h"
#include "Tavrine/di/ScreenCatalogue.h"
#include "Tavrine/preferences/SortingPreference.h"

namespace tavrine {

// Gathers the factory's providers, schedulers and settings into one set of inputs, and builds the
// key list screen and the attributes panel from them. keyList() hands those inputs to a
// KeyListWiring, whose make methods create new adapters and screens on each call over the shared
// providers. The adapters don't see the providers directly: two private classes, one for the list
// and one for the panel, turn the adapters' questions into provider calls. These classes run the
// inputs' closures in their constructors, so a provider is asked for when a screen or adapter is
// built, not when the inputs are filled.
KeyListInputs DIFactory::keyListInputs() const {
  KeyListInputs in;
  // Weak because the factory holds the wiring that stores these inputs: a strong pointer here
  // would make the two keep each other alive for good. It is empty when no shared_ptr owns the
  // factory.
  in.owner = weak_from_this();
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.computationScheduler = computationScheduler;
  in.networkQueue = networkQueue;
  in.httpClient = httpClient;
  in.idToken = makeBackendCall().idToken;
  in.logger = tavrineLogger;
  in.database = firestoreReference;
  in.userSettingsProvider = userSettingsProvider;
  in.listSettings = account.userSettingsProvider;
  in.listPermissions = account.permissionResolver;
  in.permissionResolver = permissionResolver;
  in.entityIdGenerator = entityIdGenerator;
  // The deleter does nothing, since languageProvider is not this pointer's to destroy. The pointer
  // therefore looks shared but keeps nothing alive, and must not be used after languageProvider is
  // gone.
  in.languages = std::shared_ptr<const LanguageProvider>(&languageProvider, [](const LanguageProvider*) {});
  // The factory outlives its wiring: the lazy members are read through it.
  in.keys = [this] { return translationKeyProvider2(); };
  in.milestones = [this] { return milestoneProvider(); };
  in.mentions = [this] { return mentionProvider(); };
  in.tasks = [this] { return tasks().taskProvider(); };
  in.taskTracker = [this] { return tasks().taskStatusTracker(); };
  in.statuses = [this] { return statusProvider2(); };
  in.filters = [this] { return filterProvider2(); };
  in.projectMembers = [this] { return members().projectMemberProvider(); };
  // Makes a new set of streams on each call, while the six providers inside come from the
  // factory's own accessors.
  in.keyRecords = [this]() -> std::shared_ptr<KeyForeignRecordStreams> {
    return std::make_shared<ProviderKeyRecordStreams>(statusProvider2(), platformProvider2(), tagProvider2(),
                                                      featureProvider2(), termProvider2(), milestoneProvider());
  };
  in.makeFilterApplicator = [this] { return makeFilterApplicator(); };
  in.storeFilter = [this](const FilterViewModel& filter, std::function<void(std::exception_ptr)> done) {
    storeFilter(filter, std::move(done));
  };
  // keyEditor() is called only when a list is attached, so filling these inputs does not ask for
  // the editor's wiring.
  in.attachKeyEditor = [this](ManageKeysViewController& list) { keyEditor().attachKeyEditor(list); };
  // Unlike the closures above, this one does not go through the factory when called:
  // settingsScreenInputs() runs here, while the inputs are filled, and the closure keeps the
  // result. Each list it makes, say for tags and then for features, is built from that same
  // captured value.
  in.criterionLists.settingsList = [settings = settingsScreenInputs()](EntityType type) {
    return makeSettingsListScreen(settings, type);
  };
  // Captured up front in the same way as the settings inputs.
  in.criterionLists.milestonesList = [milestones = milestoneScreenInputs()] {
    return makeManageMilestonesViewController(milestones);
  };
  return in;
}

// Returns a reference into what keyList_ holds, so callers should use it at once or keep the
// factory alive for as long as they use it.
const KeyListWiring& DIFactory::keyList() const {
  return *keyList_.get([this] { return std::make_shared<KeyListWiring>(keyListInputs()); });
}

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens keyListScreensCatalogued{
    {"key-list", &ManageKeysViewController::staticMetaObject},
    {"translation-attributes", &TranslationAttributesViewController::staticMetaObject},
};

}  // namespace

namespace rx = platform::rx;

namespace {

// Sets the project alone and leaves the other parameters at their defaults, so the project is the
// one condition the callers below add.
DbQueryParams projectQuery(const std::string& projectId) {
  DbQueryParams params;
  params.projectId = projectId;
  return params;
}

// What the key list reads and writes, over the providers of its inputs.
class ProviderKeyListRecords final : public ManageKeysRecords {
 public:
  // Calls each provider closure once and keeps the result for the life of these records. The
  // arguments are read only here; no reference to the inputs is stored.
  ProviderKeyListRecords(const KeyListInputs& in, std::shared_ptr<MentionService> mentionService)
      : database_(in.database),
        network_(in.networkScheduler),
        keys_(in.keys()),
        milestones_(in.milestones()),
        mentions_(in.mentions()),
        tasks_(in.tasks()),
        tracker_(in.taskTracker()),
        settings_(in.userSettingsProvider),
        permissions_(in.permissionResolver),
        mentionService_(std::move(mentionService)) {}

  // The provider's keys, loaded again after other members' changes and this program's imports
  // (from any screen or window) into the project.
  rx::Observable<std::vector<TranslationKeyViewModel>> keysWithAttributes(const std::string& projectId,
                                                                          const std::string& organizationId) override {
    // The reload closure below can run long after this call, so it holds the provider weakly and
    // doesn't prolong its life.
    std::weak_ptr<TranslationKeyProvider2> keys = keys_;
    // Imports into other projects are dropped: with P1 open, an import into P2 causes no reload.
    // Both triggers are mapped to true so that merge receives two streams of one type.
    auto imported = keys_->keysImported()
                        .filter([projectId](const std::string& project) { return project == projectId; })
                        .map([](const std::string&) { return true; });
    // A refused save is rolled back in the store: its key is read again as the store has it.
    auto refused = refusedSaves(projectId).map([](const std::string&) { return true; });
    // The load is passed as a function, so a reload asks the provider again rather than replaying
    // an earlier answer. Both ids are captured by value because the parameters are references that
    // may have ended by then.
    return keysReloadedOnRemoteChanges(
        database_, projectId,
        [keys, projectId, organizationId] {
          // The strong pointer lasts for this call. Once the provider is gone, the reload yields
          // an empty stream, which completes without a list, instead of touching a dead object.
          auto provider = keys.lock();
          return provider ? provider->keysWithAttributes(projectId, organizationId)
                          : rx::Observable<std::vector<TranslationKeyViewModel>>::empty();
        },
        remoteKeyChangesQuietTime, network_, rx::merge(std::move(imported), std::move(refused)));
  }
  // Serves two readers: whoever calls it through the interface, and keysWithAttributes(), which
  // turns each id into a reload. Nothing removes duplicates, so two refused saves of one key give
  // its id twice.
  rx::Observable<std::string> refusedSaves(const std::string& projectId) override {
    return keys_->savesRefused()
        .filter([projectId](const RefusedKeySave& refused) { return refused.projectId == projectId; })
        .map([](const RefusedKeySave& refused) { return refused.keyId; });
  }
  // What the provider keeps of the project's first rows, until the whole load is in.
  rx::Observable<std::vector<TranslationKeyViewModel>> firstKeys(const std::string& projectId,
                                                                 const std::string& organizationId,
                                                                 SortAndOrder sorting) override {
    // The sorting matters to the result: with a, b and c kept from the last load, alphabetical
    // descending gives one list in the order c, b, a.
    return keys_->firstKeys(projectId, organizationId, sorting);
  }
  rx::Single<TranslationKeyViewModel> saveKey(const TranslationKeyViewModel& key) override { return keys_->save(key); }
  // The provider's update is the soft delete.
  rx::Single<TranslationKeyViewModel> deleteKey(const TranslationKeyViewModel& key) override {
    return keys_->update(key);
  }
  rx::Observable<std::vector<MilestoneViewModel>> milestones(const std::string& projectId) override {
    // The false is the argument that mentions() fills with forceRefresh. Milestones and tasks
    // don't force a refresh; for mentions the caller decides.
    return milestones_->fetchEntities(projectQuery(projectId), false);
  }
  rx::Observable<std::vector<MentionViewModel>> mentions(const std::string& projectId, bool forceRefresh) override {
    return mentions_->fetchEntities(projectQuery(projectId), forceRefresh);
  }
  rx::Observable<std::vector<TaskViewModel>> tasks(const std::string& projectId) override {
    return tasks_->fetchEntities(projectQuery(projectId), false);
  }
  // The tavrine:: prefix is needed: inside the class, the plain name finds this method and hides
  // the free function.
  rx::Observable<SortAndOrder> sortingPreference() override { return tavrine::sortingPreference(*settings_); }
  // Answers for the moment of the call, not as a stream, so a caller that needs later changes has
  // to ask again.
  std::optional<TaskViewModel> trackedTask(const std::string& taskId) override { return tracker_->trackedTask(taskId); }
  bool canReadValues(const KnownLanguage& language, const ProjectViewModel& project) override {
    // Without a resolver the answer is true, whatever the language or project. Inputs that leave
    // permissionResolver unset, as the tests' own do, thus give a list that reads values in each
    // language.
    return !permissions_ || permissions_->canReadInProject(EntityType::translationValue, language, project);
  }
  rx::Observable<PermissionAwareEntity> keyPermissions(const ProjectViewModel& project) override {
    // The resolver is passed on even when it is null; that case is left to the helper, unlike in
    // canReadValues().
    return projectPermissionsOnEachLoad(permissions_, EntityType::translationKey, project);
  }
  rx::Single<MentionResponse> notifyMentionedUser(const MentionRequest& request) override {
    return mentionService_->notifyMentionedUser(request);
  }

 private:
  const std::shared_ptr<FirestoreReference> database_;
  const rx::SchedulerPtr network_;
  const std::shared_ptr<TranslationKeyProvider2> keys_;
  const std::shared_ptr<MilestoneProvider> milestones_;
  const std::shared_ptr<MentionProvider> mentions_;
  const std::shared_ptr<TaskProvider> tasks_;
  const std::shared_ptr<TaskStatusTrackerImpl> tracker_;
  const std::shared_ptr<AppUserSettingsProvider> settings_;
  // Held as the const interface although the inputs carry the implementation, so the records can
  // ask about permissions but not change the resolver through this pointer.
  const std::shared_ptr<const PermissionResolver> permissions_;
  const std::shared_ptr<MentionService> mentionService_;
};

// What the attributes panel lists: the selected project's statuses and members.
class ProviderAttributeSources final : public TranslationAttributesSources {
 public:
  // Reads the two provider closures once per panel, so two panels mean two reads of each.
  explicit ProviderAttributeSources(const KeyListInputs& in)
      : settings_(in.userSettingsProvider), statuses_(in.statuses()), members_(in.projectMembers()) {}

  // A stream, not a single value, so an open panel can follow a change of the selected project.
  rx::Observable<ProjectViewModel> selectedProject() override {
    return settings_->observableSelectedProject.asObservable();
  }
  rx::Observable<std::vector<StatusViewModel>> statuses(const std::string& projectId) override {
    return statuses_->entityStreamForStatuses(projectId);
  }
  rx::Observable<std::vector<ProjectMemberViewModel>> members(const std::string& projectId,
                                                              const std::string& orgId) override {
    return members_->observeProjectMembers(projectId, orgId);
  }

 private:
  const std::shared_ptr<AppUserSettingsProvider> settings_;
  const std::shared_ptr<StatusProvider2> statuses_;
  const std::shared_ptr<ProjectMemberProvider> members_;
};

}  // namespace

// The base is initialised before in_, so inputs.owner is read while inputs is still whole. The
// move that empties inputs comes after it.
KeyListWiring::KeyListWiring(KeyListInputs inputs) : HeldWiring(inputs.owner), in_(std::move(inputs)) {}

std::shared_ptr<MentionService> KeyListWiring::makeMentionService() const {
  return std::make_shared<MentionServiceImpl>(in_.networkQueue, in_.networkScheduler, in_.httpClient, in_.idToken,
                                              in_.logger);
}

// Each call gives the adapter its own records, mention service, filter applicator, search
// utilities and unread-mention detector, so two lists share no such state. The mentions provider
// is asked for twice per adapter, once by the records and once for the detector.
// makeFilterApplicator is called unchecked and has to be set.
std::shared_ptr<ManageKeysAdapter> KeyListWiring::makeManageKeysAdapter() const {
  ManageKeysAdapter::Dependencies d;
  d.genericScheduler = in_.genericScheduler;
  d.networkScheduler = in_.networkScheduler;
  d.computationScheduler = in_.computationScheduler;
  d.records = std::make_shared<ProviderKeyListRecords>(in_, makeMentionService());
  d.filterApplicator = in_.makeFilterApplicator();
  d.keySearchUtils = std::make_shared<KeySearchUtilsImpl>();
  // The adapter reads and changes the detector's tables on the generic
  // scheduler only, so the detector's work is kept there too.
  d.unreadMentionDetector = std::make_shared<UnreadMentionDetectorImpl>(in_.mentions(), in_.genericScheduler);
  d.logger = in_.logger;
  return std::make_shared<ManageKeysAdapter>(std::move(d));
}

// The screen has to exist first, as both attach steps work on it by reference. The editor is
// optional: with attachKeyEditor unset the list is still built, just without that step.
std::shared_ptr<ManageKeysViewController> KeyListWiring::makeManageKeysViewController() const {
  auto screen = std::make_shared<ManageKeysViewController>(makeManageKeysAdapter(), rx::MainScheduler::instance());
  if (in_.attachKeyEditor) in_.attachKeyEditor(*screen);
  attachFilterScreens(*screen);
  return screen;
}

// Each call a new panel with a new adapter; the panel's form state lives on the main thread.
std::shared_ptr<TranslationAttributesViewController> KeyListWiring::makeTranslationAttributesViewController() const {
  auto adapter = std::make_shared<TranslationAttributesAdapter>(rx::MainScheduler::instance(),
                                                                std::make_shared<ProviderAttributeSources>(in_));
  // Copied to a local so that the closure below captures the scheduler and not this wiring. The
  // panel can then still make date pickers after the wiring is gone.
  auto scheduler = in_.genericScheduler;
  return std::make_shared<TranslationAttributesViewController>(adapter, scheduler, [scheduler] {
    // Each request gets a new picker with an adapter of its own, so a date chosen in one isn't
    // carried into the next through a shared adapter.
    return std::make_shared<DateSelectionViewController>(scheduler, std::make_shared<DateSelectionAdapter>());
  });
}

}  // namespace tavrine
