// The factory's backend call, and the Git wiring's
// services and runner. Every call builds a new object; the shared pieces are
// the HTTP client, the network queue and scheduler and the identity client.

#include "Tavrine/export/templates/ExportTemplateProvider.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ExportWiring.h"
#include "Tavrine/di/GitWiring.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/modules/export/screens/ExportTemplatesViewController.h"
#include "Tavrine/git/records/GitIntegrationProvider.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/git/adapters/CreateGitIntegrationAdapter.h"
#include "Tavrine/git/GitIntegrationRunner.h"
#include "Tavrine/git/GithubServices.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/backend/BackendCall.h"
#include "Tavrine/modules/auth/provider/UserSession.h"
#include "Tavrine/export/exporter/MasterFileExporter.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/RemoteFileStorage.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/shared/BackgroundTaskRunner.h"
#include "platform/background/BackgroundTasks.h"
#include "platform/identity/Auth.h"
#include "platform/rx/Single.h"

namespace tavrine {

namespace rx = platform::rx;

namespace {

// Background tasks of the whole process are tracked in one place.
std::shared_ptr<platform::background::Application> sharedApplication() {
  // A function-local static is built on the first call, safely even if two threads arrive
  // together, and then lives until the process exits. Each runner gets its own
  // BackgroundTaskRunnerImpl, but they all report to this one application object.
  static const auto application = std::make_shared<platform::background::DesktopApplication>();
  return application;
}

}  // namespace

// Returned by value: the copy shares the factory's client, queue and scheduler, while the token is
// a callback, not a stored string, so a call kept for a long time does not go on using an old
// token.
BackendCall DIFactory::makeBackendCall() const {
  BackendCall call;
  call.httpClient = httpClient;
  call.networkingQueue = networkQueue;
  call.networkScheduler = networkScheduler;
  // Read at each request: the session may change while the service lives.
  std::weak_ptr<platform::identity::Auth> auth = firebaseAuth;
  // The weak capture keeps a stored call from prolonging the life of the identity client. Once
  // that client is gone the session is left without a user, and fetchIdToken answers for that
  // state; the optional result leaves room for having no token.
  call.idToken = [auth]() -> rx::Single<std::optional<std::string>> {
    UserSession session;
    if (auto a = auth.lock()) session.firebaseUser = a->currentUser();
    return session.fetchIdToken();
  };
  return call;
}

// Needs a factory already owned by a shared_ptr: before that, weak_from_this() yields an empty
// pointer, and both the owner and the weak closures below would find nothing to lock.
GitInputs DIFactory::gitInputs() const {
  GitInputs in;
  in.owner = weak_from_this();
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.computationScheduler = computationScheduler;
  in.networkQueue = networkQueue;
  in.database = firestoreReference;
  in.remoteSync = remoteSync;
  in.listSettings = account.userSettingsProvider;
  in.listPermissions = account.permissionResolver;
  in.entityIdGenerator = account.entityIdGenerator;
  in.fileCacher = fileCacher;
  // The factory outlives its wiring: the lazy members and builders are read through it.
  in.keys = [this] { return translationKeyProvider2(); };
  in.milestones = [this] { return milestoneProvider(); };
  in.exportTemplates = [this] { return exportTemplateProvider(); };
  in.makeBackendCall = [this] { return makeBackendCall(); };
  in.makeFilterApplicator = [this] { return makeFilterApplicator(); };
  in.makeRemoteFileStorage = [this] { return makeRemoteFileStorage(); };
  in.makeAppBundleLoader = [this] { return makeAppBundleLoader(); };
  // What runs and pickers keep holds the factory weakly.
  std::weak_ptr<const DIFactory> weak = weak_from_this();
  // The runner may call this after the factory is gone. It then gets a default-constructed
  // exporter instead of null, so the caller has an object in either case.
  in.makeExporter = [weak] {
    auto self = weak.lock();
    return self ? self->exports().makeMasterFileExporter() : std::make_shared<MasterFileExporterImpl>();
  };
  // The rules are those of the project the wizard runs in, for the user signed in.
  in.exportTemplatePicker = [weak](std::function<void(const ExportTemplateViewModel&)> picked)
      -> std::shared_ptr<BaseViewController> {
    // Project and user are read when the picker is asked for, not when the inputs are filled, so a
    // project switched in between is the one used. Null comes back when the factory is gone, no
    // project is selected or nobody is signed in.
    auto self = weak.lock();
    if (!self) return nullptr;
    auto project = self->userSettingsProvider->selectedProject();
    auto user = self->userSettingsProvider->signedInUser();
    if (!project || !user) return nullptr;
    auto list = self->exports().makeExportTemplatesViewController(*project, *user);
    list->exportRuleSelectionObserver = std::move(picked);
    return list;
  };
  return in;
}

// The wiring stays owned by git_, so callers get a reference that must not outlive the factory.
// gitInputs() runs inside the builder, not before the lookup.
const GitWiring& DIFactory::git() const {
  return *git_.get([this] { return std::make_shared<GitWiring>(gitInputs()); });
}

// The base class is initialised before the members, so inputs.owner is read while inputs is still
// whole; the move into in_ comes after it.
GitWiring::GitWiring(GitInputs inputs) : HeldWiring(inputs.owner), in_(std::move(inputs)) {}

// The aliasing shared_ptr points at the organizationReference member but shares ownership of the
// whole database object, so the provider keeps the database alive through it. The database must
// not be null here, since its member's address is taken.
std::shared_ptr<GitIntegrationProvider> GitWiring::makeGitIntegrationProvider() const {
  return std::make_shared<GitIntegrationProvider>(
      in_.networkQueue, in_.networkScheduler,
      std::shared_ptr<const TavrineDataReference>(in_.database, &in_.database->organizationReference), in_.remoteSync);
}

// The provider held by the wiring, for callers that should share one; makeGitIntegrationProvider()
// gives a separate object over the same inputs.
const std::shared_ptr<GitIntegrationProvider>& GitWiring::gitIntegrationProvider() const {
  return gitIntegrationProvider_.get([this] { return makeGitIntegrationProvider(); });
}

// This and the three builders below each ask for a fresh BackendCall, so no two services share a
// call object, though they share the HTTP client and queue behind it.
std::shared_ptr<GithubRepoService> GitWiring::makeGithubRepoService() const {
  return std::make_shared<GithubRepoServiceImpl>(in_.makeBackendCall());
}
std::shared_ptr<GithubBranchService> GitWiring::makeGithubBranchService() const {
  return std::make_shared<GithubBranchServiceImpl>(in_.makeBackendCall());
}
std::shared_ptr<GithubFolderService> GitWiring::makeGithubFolderService() const {
  return std::make_shared<GithubFolderServiceImpl>(in_.makeBackendCall());
}
std::shared_ptr<GithubPRService> GitWiring::makeGithubPRService() const {
  return std::make_shared<GithubPRServiceImpl>(in_.makeBackendCall());
}

// Providers are fetched here, once, and captured strongly by the closures, so the runner can go on
// reading keys, milestones and templates without returning to the factory.
std::shared_ptr<GitIntegrationRunner> GitWiring::makeGitIntegrationRunner() const {
  GitIntegrationRunner::Dependencies d;
  auto keys = in_.keys();
  d.keysWithAttributes = [keys](const std::string& projectId, const std::string& organizationId) {
    return keys->keysWithAttributes(projectId, organizationId);
  };
  auto milestones = in_.milestones();
  d.milestones = [milestones](const std::string& projectId) { return milestones->entityStreamProjectId(projectId); };
  auto templates = in_.exportTemplates();
  d.readExportTemplate = [templates](const std::string& templateId, const std::string& projectId) {
    return templates->fetchExportTemplate(templateId, projectId);
  };
  // Handed over uncalled, unlike the filter applicator and file storage, which are built now: the
  // runner makes an exporter when it needs one.
  d.makeExporter = in_.makeExporter;
  d.filterApplicator = in_.makeFilterApplicator();
  d.fileCacher = in_.fileCacher;
  d.remoteFileStorage = in_.makeRemoteFileStorage();
  d.githubPRService = makeGithubPRService();
  d.backgroundTaskRunner = std::make_shared<BackgroundTaskRunnerImpl>(sharedApplication());
  d.networkScheduler = in_.networkScheduler;
  // Exporting goes to the computation scheduler, apart from the network work.
  d.exportScheduler = in_.computationScheduler;
  return std::make_shared<GitIntegrationRunner>(std::move(d));
}

// The adapter gets repository, branch and folder services but no pull request service, which goes
// to the runner. The template lookup holds its provider strongly, so it works for as long as the
// adapter keeps the closure.
std::shared_ptr<CreateGitIntegrationAdapter> GitWiring::makeCreateGitIntegrationAdapter() const {
  auto templates = in_.exportTemplates();
  return std::make_shared<CreateGitIntegrationAdapter>(
      in_.genericScheduler, in_.networkScheduler, in_.listPermissions, in_.listSettings, in_.entityIdGenerator,
      makeGithubRepoService(), makeGithubBranchService(),
      [templates](const std::string& templateId, const std::string& projectId) {
        return templates->fetchExportTemplate(templateId, projectId);
      },
      makeGithubFolderService());
}

}  // namespace tavrine
