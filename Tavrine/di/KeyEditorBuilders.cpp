// The factory's key editor: the update-key adapter with its collaborators,
// the update-key page, the container of the pages, the machine translation
// of one key, the create-key form, and the key list's editor window, over the
// inputs the factory fills.

#include <map>
#include <memory>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/AccountWrites.h"
#include "Tavrine/users/StoredReads.h"
#include "Tavrine/di/AppUserSettings.h"
#include "platform/docdb/Database.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/TaskWiring.h"
#include "Tavrine/di/KeyEditorWiring.h"
#include "Tavrine/di/KeyPageWiring.h"
#include "Tavrine/discussions/screens/KeyDiscussViewController.h"
#include "Tavrine/screenshots/screens/KeyScreenshotsViewController.h"
#include "Tavrine/di/KeyRecordStreams.h"
#include "Tavrine/di/SettingsScreenBuilders.h"
#include "Tavrine/di/TaskScreenBuilders.h"
#include "Tavrine/milestones/screens/MilestoneScreens.h"
#include "Tavrine/settings/screens/SettingsScreens.h"
#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/modules/batch_translate/service/MachineTranslationFactory.h"
#include "Tavrine/modules/batch_translate/service/SingleKeyTranslateServices.h"
#include "Tavrine/modules/keyeditor/adapters/CreateTranslationKeyAdapter.h"
#include "Tavrine/modules/keyeditor/LocalizableContentCreator.h"
#include "Tavrine/modules/keyeditor/TranslationErrorDetectorImpl.h"
#include "Tavrine/modules/keyeditor/adapters/UpdateTranslationKeyAdapter.h"
#include "Tavrine/modules/keyeditor/screens/CreateTranslationKeyViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyEditorPresenter.h"
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/keyeditor/screens/UpdateTranslationKeyViewController.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/storage/RemoteFileStorage.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/translations/detection/TermDetectorImpl.h"
#include "Tavrine/translations/keys/FunctionalComparers.h"
#include "Tavrine/translations/keys/KeyRules.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/translations/keys/TranslationKeyDbProvider.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/translations/keys/TranslationSorter.h"
#include "Tavrine/translations/keys/TranslationStateGenerator.h"
#include "Tavrine/translations/keytext/SingularPluralSwitcher.h"
#include "Tavrine/translations/keytext/TextCapitalizer.h"
#include "Tavrine/translations/keytext/TranslationValueHighlighter.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/screenshots/records/ScreenshotProvider2.h"
#include "Tavrine/tasks/TaskStatusTracker.h"
#include "Tavrine/tasks/TaskValues.h"
#include "Tavrine/scope/UserSettingsProviderAdapter.h"
#include "platform/rx/MainScheduler.h"
#include "Tavrine/di/ScreenCatalogue.h"
#include "Tavrine/modules/keyeditor/screens/StatusListViewController.h"

namespace tavrine {

// Fills the struct that a KeyEditorWiring is built from. Plain members are copied now, so a member
// replaced on the factory later does not reach a wiring already built, while the lambdas go back
// to the factory on every call. firestoreReference is dereferenced here and must be set before the
// first call.
KeyEditorInputs DIFactory::keyEditorInputs() const {
  KeyEditorInputs in;
  // Weak because the factory keeps the wiring in keyEditor_ and the wiring keeps these inputs: a
  // strong pointer would close a cycle and neither would be freed. weak_from_this() gives an empty
  // pointer unless a shared_ptr already owns the factory.
  in.owner = weak_from_this();
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.computationScheduler = computationScheduler;
  in.networkQueue = networkQueue;
  in.httpClient = httpClient;
  in.database = firestoreReference->firestoreDb;
  in.userSettingsProvider = userSettingsProvider;
  in.permissionResolver = permissionResolver;
  in.entityIdGenerator = entityIdGenerator;
  in.fileCacher = fileCacher;
  in.textUtils = textUtils;
  in.logger = tavrineLogger;
  // The factory outlives its wiring: the lazy members and builders are read through it.
  in.makeIdTokenProvider = [this] { return makeIdTokenProvider(); };
  in.keys = [this] { return translationKeyProvider2(); };
  in.keyRecords = [this] { return translationKeyDbProvider(); };
  in.screenshots = [this] { return screenshotProvider2(); };
  in.taskTracker = [this] { return tasks().taskStatusTracker(); };
  // Makes a new ProviderKeyRecordStreams on every call, so two adapters do not share one. The
  // provider getters run at that moment, not while the inputs are being filled.
  in.joinedRecords = [this]() -> std::shared_ptr<KeyForeignRecordStreams> {
    return std::make_shared<ProviderKeyRecordStreams>(statusProvider2(), platformProvider2(), tagProvider2(),
                                                      featureProvider2(), termProvider2(), milestoneProvider());
  };
  in.makeUrlPathEncoder = [this] { return makeUrlPathEncoder(); };
  in.makeMergeEmptyTranslations = [this] { return makeMergeEmptyTranslations(); };
  in.makeTranslatability = [this] { return makeTranslatability(); };
  in.makeRemoteFileStorage = [this] { return makeRemoteFileStorage(); };
  // The init-capture runs settingsScreenInputs() right here, once, and each list opened later is
  // built from that same copy. The milestones entry below works alike, whereas the two page
  // entries after it ask keyPages() only when a page is wanted.
  in.settingsList = [settings = settingsScreenInputs()](EntityType type) { return makeSettingsListScreen(settings, type); };
  in.milestonesList = [milestones = milestoneScreenInputs()] { return makeManageMilestonesViewController(milestones); };
  in.screenshotsPage = [this] { return keyPages().makeKeyScreenshotsViewController(); };
  in.discussionPage = [this] { return keyPages().makeKeyDiscussViewController(); };
  in.relayMentionRequests = [this](ManageKeysViewController& list) { keyPages().relayMentionRequests(list); };
  return in;
}

// The lambda gives keyEditor_ the way to build the wiring, so keyEditorInputs() runs when the
// wiring is built and not when the factory is. Callers get a reference into what keyEditor_ holds.
// Screens that need the wiring for longer capture held() instead, as makeKeyParentViewController
// does.
const KeyEditorWiring& DIFactory::keyEditor() const {
  return *keyEditor_.get([this] { return std::make_shared<KeyEditorWiring>(keyEditorInputs()); });
}

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens keyEditorScreensCatalogued{
    {"key-editor", &UpdateTranslationKeyViewController::staticMetaObject},
    {"key-pages", &KeyParentViewController::staticMetaObject},
    {"create-key", &CreateTranslationKeyViewController::staticMetaObject},
    {"status-picker", &StatusListViewController::staticMetaObject},
};

}  // namespace

namespace rx = platform::rx;

namespace {

// The editor's view of the project's tasks: the program's one tracker, fed
// the tasks of the project the editor loads, completes the user's jobs.
class TrackedKeyEditorTasks final : public KeyEditorTasks {
 public:
  // Takes the tracker that makeUpdateTranslationKeyAdapter also gives to RealtimeNotificationImpl,
  // so a job completed here and the notifications shown beside it rest on the same task state.
  explicit TrackedKeyEditorTasks(std::shared_ptr<TaskStatusTrackerImpl> tracker) : tracker_(std::move(tracker)) {}
  rx::Observable<bool> projectTasksSignal(const std::string& projectId) override {
    return tracker_->trackTasks(projectId);
  }
  rx::Single<std::optional<TaskJobViewModel>> completeJob(const std::string& keyId, const TranslationValueViewModel& value,
                                                         const UserViewModel& user) override {
    return tracker_->completeJob(keyId, value, user);
  }

 private:
  const std::shared_ptr<TaskStatusTrackerImpl> tracker_;
};

// The editor's preferences, kept in the user settings.
class SettingsKeyEditorPreferences final : public KeyEditorPreferences {
 public:
  // Holds the settings object itself and asks it on every call, with no copy of the values. A
  // warning silenced through one adapter is therefore seen by another adapter over the same
  // settings.
  explicit SettingsKeyEditorPreferences(std::shared_ptr<AppUserSettingsProvider> settings) : settings_(std::move(settings)) {}
  std::optional<MachineTranslationProvider> preferredMachineTranslationProvider() const override {
    return settings_->preferredMachineTranslationProvider();
  }
  bool isDoNotWarnMeAgainSet(DoNotWarnMeAgain warning) const override { return settings_->isDoNotWarnMeAgainSet(warning); }
  void saveDoNotWarnMeAgain(DoNotWarnMeAgain warning) override { settings_->saveDoNotWarnMeAgain(warning); }

 private:
  std::shared_ptr<AppUserSettingsProvider> settings_;
};

// A copied key's stored record, screenshots and documents.
class StoredKeyCopySources final : public KeyCopySources {
 public:
  StoredKeyCopySources(std::shared_ptr<TranslationKeyDbProvider> keys, std::shared_ptr<ScreenshotProvider2> screenshots,
                       std::shared_ptr<RemoteFileStorageImpl> storage)
      : keys_(std::move(keys)), screenshots_(std::move(screenshots)), storage_(std::move(storage)) {}
  rx::Single<std::optional<TranslationKeyDbModel>> existingKey(const std::string& projectId, const std::string& keyId) override {
    return keys_->fetchKey(projectId, keyId);
  }
  // Turns a screenshot stream into a one-time answer. The query is narrowed to one key of one
  // project, and take(1) ends the stream at its first list. Without it a stream that stays open
  // would never let the Single finish, and later changes to the screenshots are not wanted in a
  // copy.
  rx::Single<std::vector<ScreenshotViewModel>> screenshots(const std::string& projectId, const std::string& keyId) override {
    DbQueryParams params;
    params.projectId = projectId;
    params.keyId = keyId;
    return screenshots_->fetchEntities(params, false).take(1).asSingle();
  }
  // Fetches a stored document and hands back its content as a string. Failure is reported through
  // the Single, not thrown, so the caller handles an empty path in the same place as a failed
  // download.
  rx::Single<std::string> download(const std::string& relativePath) override {
    if (relativePath.empty())
      return rx::Single<std::string>::error(std::make_exception_ptr(TavrineError::errorWhileDownloadingData()));
    // The storage call pairs the file with a translation value. A copy has no value to pair, so a
    // blank one is passed, and the mapping below drops it and keeps the bytes.
    return storage_->downloadAndReturnFile(relativePath, TranslationValueViewModel::blank())
        .map([](const std::pair<TranslationValueViewModel, FileBytes>& file) {
          // Built from a pair of iterators, so the length comes from the byte count and not from a
          // terminator. The three bytes 'a', 0, 'b' give a string of size 3, and no text encoding
          // is checked or changed.
          return std::string(file.second.begin(), file.second.end());
        });
  }

 private:
  std::shared_ptr<TranslationKeyDbProvider> keys_;
  std::shared_ptr<ScreenshotProvider2> screenshots_;
  std::shared_ptr<RemoteFileStorageImpl> storage_;
};

}  // namespace

// The base is initialised before the members, so inputs.owner is read while inputs is still whole,
// and only then is the struct moved into in_. A base that read it after the move would get an
// empty owner.
KeyEditorWiring::KeyEditorWiring(KeyEditorInputs inputs) : HeldWiring(inputs.owner), in_(std::move(inputs)) {}

// Builds a new creator with a new path encoder on each call, over the shared file cacher and id
// generator. Both the update adapter and the create adapter call it for their own copy.
std::shared_ptr<LocalizableContentCreator> KeyEditorWiring::makeLocalizableContentCreator() const {
  return std::make_shared<LocalizableContentCreatorImpl>(in_.makeUrlPathEncoder(), in_.fileCacher, in_.entityIdGenerator);
}

// Collects what the machine translation services need, as a snapshot. Project and user are read
// once, here, so an adapter built before the user switches project goes on with the earlier one. A
// new adapter has to be made to pick up the change.
MachineTranslationEnvironment KeyEditorWiring::makeMachineTranslationEnvironment() const {
  MachineTranslationEnvironment e;
  e.networkingQueue = in_.networkQueue;
  e.networkScheduler = in_.networkScheduler;
  e.httpClient = in_.httpClient;
  e.idTokenProvider = in_.makeIdTokenProvider();
  // With no project selected, an empty project stands in, so building an adapter does not depend
  // on a selection. Likewise userId keeps its default when nobody is signed in.
  e.project = in_.userSettingsProvider->selectedProject().value_or(ProjectViewModel::makeEmpty());
  if (auto user = in_.userSettingsProvider->signedInUser()) e.userId = user->id;
  return e;
}

// Fills the services struct and moves it into a new adapter. Stateless helpers and translation
// services are made anew per call, while settings, permissions, id generator, file cacher and
// logger are the ones given in the inputs. Two editors opened side by side thus share records and
// rights but not their working objects.
std::shared_ptr<UpdateTranslationKeyAdapter> KeyEditorWiring::makeUpdateTranslationKeyAdapter() const {
  UpdateTranslationKeyAdapter::Services s;
  s.genericScheduler = in_.genericScheduler;
  s.networkScheduler = in_.networkScheduler;
  s.computationScheduler = in_.computationScheduler;
  s.userSettingsProvider = std::make_shared<UserSettingsProviderAdapter<AppUserSettingsProvider>>(in_.userSettingsProvider);
  s.preferences = std::make_shared<SettingsKeyEditorPreferences>(in_.userSettingsProvider);
  s.permissionResolver = in_.permissionResolver;
  s.entityIdGenerator = in_.entityIdGenerator;
  s.recordStreams = in_.joinedRecords();
  s.singularPluralSwitcher = std::make_shared<SingularPluralSwitcherImpl>();
  s.mergeEmptyTranslations = in_.makeMergeEmptyTranslations();
  s.translationValueHighlighter = makeTranslationValueHighlighter();
  s.pendingTaskDetector = std::make_shared<PendingTaskDetectorImpl>(std::make_shared<TranslationSorterImpl>());
  s.keyComparer = std::make_shared<FunctionalKeyComparerImpl>(std::make_shared<FunctionalTranslationComparerImpl>());
  s.translatability = in_.makeTranslatability();
  s.textCapitalizer = std::make_shared<TextCapitalizerImpl>();
  s.textHighlighter = std::make_shared<TextHighlighterImpl>();
  // Asked for once and used twice below, so the notifications and the job completion of one
  // adapter are sure to work on the same tracker.
  const auto tracker = in_.taskTracker();
  s.realtimeNotification = std::make_shared<RealtimeNotificationImpl>(
      std::make_shared<TranslationErrorDetectorImpl>(std::make_shared<TermDetectorImpl>()), tracker);
  s.tasks = std::make_shared<TrackedKeyEditorTasks>(tracker);
  s.translationStateGenerator = std::make_shared<TranslationStateGeneratorImpl>(in_.permissionResolver);
  s.customAttributeConverter = std::make_shared<CustomAttributeConverterImpl>(in_.textUtils);
  s.attributedTextComparer = std::make_shared<AttributedTextComparerImpl>();
  s.localizableContentCreator = makeLocalizableContentCreator();
  s.fileCacher = in_.fileCacher;
  s.tavrineLogger = in_.logger;
  // The lambda below lives as long as the adapter, so it holds the database weakly and an open
  // editor does not prolong the database's life. The pointer is locked afresh for every lookup.
  std::weak_ptr<platform::docdb::Database> database = in_.database;
  s.memberName = [database](std::string userId, std::function<void(std::string)> done) {
    readAccountNames(database.lock(), {userId}, [userId, done](std::map<std::string, std::string> names) {
      // The map arrives by value, so operator[] may be used on it. An id without an entry yields
      // an empty string: for "u1" and an empty map, done receives "" and is still called, which
      // spares the caller a lookup that never answers.
      done(names[userId]);
    });
  };
  s.dateText = shortDateText;
  // One environment serves the three services that follow, so they agree on project, user and ID
  // token provider, and the token provider is made once per adapter.
  const auto translation = makeMachineTranslationEnvironment();
  s.googleTranslateService = makeGoogleTranslateService(translation);
  // The adapter holds DeepL weakly; its own deleter keeps the service as long as the adapter.
  std::shared_ptr<SingleKeyTranslateService> deepl = makeDeeplTranslateService(translation);
  // The assignment stores a weak pointer, so the local deepl is the sole owner until the deleter
  // captures it. Without that capture the service would be gone when this method returns.
  s.deeplTranslateService = deepl;
  s.chatGptTranslateService = makeChatGptTranslateService(translation, BuildConfig::current());
  // Uses new because make_shared takes no deleter. The captured pointer is released no earlier
  // than the deleter has run, so DeepL is still alive during the adapter's destructor.
  std::shared_ptr<UpdateTranslationKeyAdapter> adapter(new UpdateTranslationKeyAdapter(std::move(s)),
                                                       [deepl](UpdateTranslationKeyAdapter* a) { delete a; });
  adapter->setWorkflow(ViewWorkflow::manageEntity);
  return adapter;
}

// Gives the page its own adapter and the four picker factories of the tags page. The factories
// capture copies of the list inputs and not the wiring, so they go on working whatever becomes of
// it.
std::shared_ptr<UpdateTranslationKeyViewController> KeyEditorWiring::makeUpdateTranslationKeyViewController() const {
  auto screen = std::make_shared<UpdateTranslationKeyViewController>(in_.genericScheduler, makeUpdateTranslationKeyAdapter());
  // The pickers of the tags page: the settings lists, opened for selection.
  auto pickerOf = [lists = in_.settingsList](EntityType type) -> UpdateTranslationKeyViewController::PickerFactory {
    // Runs each time a picker is opened and builds a new list, marked with the ids already linked.
    // The result is null when the input is unset or makes no list, so whoever calls the factory
    // has to check it.
    return [lists, type](const std::set<std::string>& linked,
                         std::function<void(const EntityPayload&)> chosen) -> std::shared_ptr<BaseViewController> {
      auto list = lists ? lists(type) : nullptr;
      if (list) list->openForSelection(linked, std::move(chosen));
      return list;
    };
  };
  screen->manageTagsVCFactory = pickerOf(EntityType::tag);
  screen->managePlatformVCFactory = pickerOf(EntityType::platform);
  screen->manageFeaturesVCFactory = pickerOf(EntityType::feature);
  // The milestones list, picking: the key's milestone is left out of it.
  screen->manageMilestonesVCFactory = [milestones = in_.milestonesList](
                                          const std::set<std::string>& linked,
                                          std::function<void(const EntityPayload&)> chosen)
      -> std::shared_ptr<BaseViewController> {
    // The milestones input may be unset or return null. In both cases the picker returns null
    // before the adapter is touched.
    auto list = milestones ? milestones() : nullptr;
    if (!list) return nullptr;
    // Opened first with nothing linked and no callback. The linked ids and the observer are set
    // directly afterwards, so the empty arguments given here cannot replace them. Keep this order.
    list->openForSelection({}, {});
    list->manageMilestonesAdapter->preselectEntities({linked.begin(), linked.end()}, FilteringMethod::none);
    list->milestonesSelectionObserver = std::move(chosen);
    return list;
  };
  return screen;
}

// Builds the container without its pages: each lambda makes its page when the container calls it.
// They capture the strong pointer from held(), so the container may outlive every other holder of
// the wiring and still open pages.
std::shared_ptr<KeyParentViewController> KeyEditorWiring::makeKeyParentViewController() const {
  auto self = held();
  return std::make_shared<KeyParentViewController>(in_.genericScheduler, std::make_shared<KeyParentAdapter>(),
                                                   [self] { return self->makeUpdateTranslationKeyViewController(); },
                                                   [self] { return self->in_.screenshotsPage(); },
                                                   [self] { return self->in_.discussionPage(); });
}

// Fills the services for the form that creates a key, also from a copy of an existing one. The
// path encoder is made twice per call, once inside the content creator and once for the form
// itself. The workflow is not set here, unlike in the update adapter.
std::shared_ptr<CreateTranslationKeyAdapter> KeyEditorWiring::makeCreateTranslationKeyAdapter() const {
  CreateKeyServices s;
  // The record, screenshot and file stores are fetched here, when the form is built, and kept by
  // the copy sources for the life of the form.
  s.copySources = std::make_shared<StoredKeyCopySources>(in_.keyRecords(), in_.screenshots(), in_.makeRemoteFileStorage());
  s.translationValueHighlighter = makeTranslationValueHighlighter();
  s.mergeEmptyTranslations = in_.makeMergeEmptyTranslations();
  s.recordStreams = in_.joinedRecords();
  s.translationKeyVerifier = std::make_shared<TranslationKeyVerifierImpl>();
  s.customAttributeConverter = std::make_shared<CustomAttributeConverterImpl>(in_.textUtils);
  s.localizableContentCreator = makeLocalizableContentCreator();
  s.fileCacher = in_.fileCacher;
  s.urlPathEncoder = in_.makeUrlPathEncoder();
  s.textUtils = in_.textUtils;
  return std::make_shared<CreateTranslationKeyAdapter>(
      in_.genericScheduler, in_.networkScheduler, in_.permissionResolver,
      std::make_shared<UserSettingsProviderAdapter<AppUserSettingsProvider>>(in_.userSettingsProvider),
      in_.entityIdGenerator, std::move(s));
}

std::shared_ptr<CreateTranslationKeyViewController> KeyEditorWiring::makeCreateTranslationKeyViewController() const {
  return std::make_shared<CreateTranslationKeyViewController>(in_.genericScheduler, makeCreateTranslationKeyAdapter());
}

// Returns a new highlighter with its own term detector each time, so the update and create
// adapters do not share one.
std::shared_ptr<TranslationValueHighlighter> KeyEditorWiring::makeTranslationValueHighlighter() const {
  return std::make_shared<TranslationValueHighlighterImpl>(std::make_shared<TermDetectorImpl>());
}

// Connects a key list to the editor: opening a key builds the container of pages, creating one
// builds the form, and both keep the wiring alive through self. The presenter is created with new
// and becomes a child of the list, which deletes it. No pointer to it needs keeping here.
void KeyEditorWiring::attachKeyEditor(ManageKeysViewController& list) const {
  auto self = held();
  auto* presenter = new KeyEditorPresenter(
      list, [self] { return self->makeKeyParentViewController(); },
      [self] { return self->makeCreateTranslationKeyViewController(); });
  // An input that relays nothing may be left unset. Calling an empty std::function would throw,
  // hence the check.
  if (in_.relayMentionRequests) in_.relayMentionRequests(list);
  // The list saves through this provider: an edit writes only the fields it changed.
  std::weak_ptr<TranslationKeyProvider2> keys = in_.keys();
  // Passes the edited key together with the state it started from, so that the provider can tell
  // changed fields from untouched ones. The provider is held weakly, and an edit announced after
  // it has gone is dropped without an error.
  presenter->expectEdit = [keys](const TranslationKeyViewModel& edited, const TranslationKeyViewModel& baseline) {
    if (auto provider = keys.lock()) provider->expectEdit(edited, baseline);
  };
}

}  // namespace tavrine
