// The factory's backend services: the Git services and runner, the API-key
// service. Every call builds a new object; the shared pieces are the HTTP
// client, the network queue and scheduler and the identity client.

#include "Tavrine/api_keys/ApiKeyService.h"
#include "Tavrine/modules/export/templates/ExportTemplateProvider.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/git/CreateGitIntegrationAdapter.h"
#include "Tavrine/git/GitIntegrationRunner.h"
#include "Tavrine/git/GithubServices.h"
#include "Tavrine/milestones/MilestoneProvider.h"
#include "Tavrine/modules/auth/BackendCall.h"
#include "Tavrine/modules/auth/provider/UserSession.h"
#include "Tavrine/modules/export/exporter/MasterFileExporter.h"
#include "Tavrine/modules/storage/FileCacher.h"
#include "Tavrine/modules/storage/RemoteFileStorage.h"
#include "Tavrine/modules/translations/keys/TranslationKeyProvider2.h"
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

std::shared_ptr<GithubRepoService> DIFactory::makeGithubRepoService() const {
  return std::make_shared<GithubRepoServiceImpl>(makeBackendCall());
}
std::shared_ptr<GithubBranchService> DIFactory::makeGithubBranchService() const {
  return std::make_shared<GithubBranchServiceImpl>(makeBackendCall());
}
std::shared_ptr<GithubFolderService> DIFactory::makeGithubFolderService() const {
  return std::make_shared<GithubFolderServiceImpl>(makeBackendCall());
}
std::shared_ptr<GithubPRService> DIFactory::makeGithubPRService() const {
  return std::make_shared<GithubPRServiceImpl>(makeBackendCall());
}
std::shared_ptr<ApiKeyService> DIFactory::makeApiKeyService() const {
  return std::make_shared<ApiKeyServiceImpl>(makeBackendCall());
}

std::shared_ptr<GitIntegrationRunner> DIFactory::makeGitIntegrationRunner() const {
  GitIntegrationRunner::Dependencies d;
  auto keys = translationKeyProvider2();
  d.keysWithAttributes = [keys](const std::string& projectId, const std::string& organizationId) {
    return keys->keysWithAttributes(projectId, organizationId);
  };
  auto milestones = milestoneProvider();
  d.milestones = [milestones](const std::string& projectId) { return milestones->entityStreamProjectId(projectId); };
  auto templates = exportTemplateProvider();
  d.readExportTemplate = [templates](const std::string& templateId, const std::string& projectId) {
    return templates->fetchExportTemplate(templateId, projectId);
  };
  std::weak_ptr<const DIFactory> weak = shared_from_this();
  d.makeExporter = [weak] {
    auto self = weak.lock();
    return self ? self->makeMasterFileExporter() : std::make_shared<MasterFileExporterImpl>();
  };
  d.filterApplicator = makeFilterApplicator();
  d.fileCacher = fileCacher;
  d.remoteFileStorage = makeRemoteFileStorage();
  d.githubPRService = makeGithubPRService();
  d.backgroundTaskRunner = std::make_shared<BackgroundTaskRunnerImpl>(sharedApplication());
  d.networkScheduler = networkScheduler;
  d.exportScheduler = computationScheduler;
  return std::make_shared<GitIntegrationRunner>(std::move(d));
}

std::shared_ptr<CreateGitIntegrationAdapter> DIFactory::makeCreateGitIntegrationAdapter() const {
  auto templates = exportTemplateProvider();
  return std::make_shared<CreateGitIntegrationAdapter>(
      genericScheduler, networkScheduler, account.permissionResolver, account.userSettingsProvider,
      account.entityIdGenerator, makeGithubRepoService(), makeGithubBranchService(),
      [templates](const std::string& templateId, const std::string& projectId) {
        return templates->fetchExportTemplate(templateId, projectId);
      });
}

}  // namespace tavrine
