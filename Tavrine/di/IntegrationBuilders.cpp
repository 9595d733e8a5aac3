// The factory's backend call, and the Git wiring's
// services and runner. Every call builds a new object; the shared pieces are
// the HTTP client, the network queue and scheduler and the identity client.

#include "Tavrine/export/templates/ExportTemplateProvider.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ExportWiring.h"
#include "Tavrine/di/GitWiring.h"
#include "Tavrine/git/records/GitIntegrationProvider.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/git/CreateGitIntegrationAdapter.h"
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
  static const auto application = std::make_shared<platform::background::DesktopApplication>();
  return application;
}

}  // namespace

BackendCall DIFactory::makeBackendCall() const {
  BackendCall call;
  call.httpClient = httpClient;
  call.networkingQueue = networkQueue;
  call.networkScheduler = networkScheduler;
  // Read at each request: the session may change while the service lives.
  std::weak_ptr<platform::identity::Auth> auth = firebaseAuth;
  call.idToken = [auth]() -> rx::Single<std::optional<std::string>> {
    UserSession session;
    if (auto a = auth.lock()) session.firebaseUser = a->currentUser();
    return session.fetchIdToken();
  };
  return call;
}

std::weak_ptr<const GitWiring> GitWiring::weakSelf() const {
  return std::shared_ptr<const GitWiring>(factory_.shared_from_this(), this);
}

std::shared_ptr<GitIntegrationProvider> GitWiring::makeGitIntegrationProvider() const {
  const auto& f = factory_;
  return std::make_shared<GitIntegrationProvider>(
      f.networkQueue, f.networkScheduler,
      std::shared_ptr<const TavrineDataReference>(f.firestoreReference, &f.firestoreReference->organizationReference),
      f.remoteSync);
}

const std::shared_ptr<GitIntegrationProvider>& GitWiring::gitIntegrationProvider() const {
  return gitIntegrationProvider_.get([this] { return makeGitIntegrationProvider(); });
}

std::shared_ptr<GithubRepoService> GitWiring::makeGithubRepoService() const {
  return std::make_shared<GithubRepoServiceImpl>(factory_.makeBackendCall());
}
std::shared_ptr<GithubBranchService> GitWiring::makeGithubBranchService() const {
  return std::make_shared<GithubBranchServiceImpl>(factory_.makeBackendCall());
}
std::shared_ptr<GithubPRService> GitWiring::makeGithubPRService() const {
  return std::make_shared<GithubPRServiceImpl>(factory_.makeBackendCall());
}

std::shared_ptr<GitIntegrationRunner> GitWiring::makeGitIntegrationRunner() const {
  const auto& f = factory_;
  GitIntegrationRunner::Dependencies d;
  auto keys = f.translationKeyProvider2();
  d.keysWithAttributes = [keys](const std::string& projectId, const std::string& organizationId) {
    return keys->keysWithAttributes(projectId, organizationId);
  };
  auto milestones = f.milestoneProvider();
  d.milestones = [milestones](const std::string& projectId) { return milestones->entityStreamProjectId(projectId); };
  auto templates = f.exportTemplateProvider();
  d.readExportTemplate = [templates](const std::string& templateId, const std::string& projectId) {
    return templates->fetchExportTemplate(templateId, projectId);
  };
  std::weak_ptr<const DIFactory> weak = f.shared_from_this();
  d.makeExporter = [weak] {
    auto self = weak.lock();
    return self ? self->exports().makeMasterFileExporter() : std::make_shared<MasterFileExporterImpl>();
  };
  d.filterApplicator = f.makeFilterApplicator();
  d.fileCacher = f.fileCacher;
  d.remoteFileStorage = f.makeRemoteFileStorage();
  d.githubPRService = makeGithubPRService();
  d.backgroundTaskRunner = std::make_shared<BackgroundTaskRunnerImpl>(sharedApplication());
  d.networkScheduler = f.networkScheduler;
  d.exportScheduler = f.computationScheduler;
  return std::make_shared<GitIntegrationRunner>(std::move(d));
}

std::shared_ptr<CreateGitIntegrationAdapter> GitWiring::makeCreateGitIntegrationAdapter() const {
  const auto& f = factory_;
  auto templates = f.exportTemplateProvider();
  return std::make_shared<CreateGitIntegrationAdapter>(
      f.genericScheduler, f.networkScheduler, f.account.permissionResolver, f.account.userSettingsProvider,
      f.account.entityIdGenerator, makeGithubRepoService(), makeGithubBranchService(),
      [templates](const std::string& templateId, const std::string& projectId) {
        return templates->fetchExportTemplate(templateId, projectId);
      });
}

}  // namespace tavrine
