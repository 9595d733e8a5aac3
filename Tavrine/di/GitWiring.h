#pragma once
// The Git integrations' wiring, one for the factory (DIFactory::git()): the
// integration records, the backend's Git services, the runner, the wizard, the
// integrations list that opens it and the progress window of a run
// (IntegrationBuilders.cpp, GitScreenBuilders.cpp). The record provider is
// built on first read and kept; every other call builds a new object, over the
// inputs the factory fills once (DIFactory::gitInputs()).

#include <functional>
#include <memory>

#include "Tavrine/di/LazyMember.h"
#include "Tavrine/di/WiringInputs.h"
#include "platform/rx/Scheduler.h"

namespace platform::rx {
class DispatchQueue;
}

namespace tavrine {

class AppBundleLoader;
class BaseViewController;
class EntityIdGenerator;
class ExportTemplateProvider;
class FileCacher;
class FilterApplicator;
class FirestoreReference;
class MasterFileExporterImpl;
class MilestoneProvider;
class PermissionResolver;
class RemoteFileStorageImpl;
class RemoteSync;
class TranslationKeyProvider2;
class UserSettingsProvider;
struct BackendCall;
struct ExportTemplateViewModel;
class GitIntegrationProvider;
class GitIntegrationRunner;
class GithubRepoService;
class GithubBranchService;
class GithubFolderService;
class GithubPRService;
class CreateGitIntegrationAdapter;
class CreateGitIntegrationViewController;
class IntegrationsViewController;
class GenericProgressViewController;

// Everything the Git integrations' records, services and screens are built over.
struct GitInputs {
  // Kept alive by the screens' closures (the factory); none: the wiring keeps itself.
  std::weak_ptr<const void> owner;
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  // Where a run exports its files.
  platform::rx::SchedulerPtr computationScheduler;
  // The integration records.
  std::shared_ptr<platform::rx::DispatchQueue> networkQueue;
  std::shared_ptr<FirestoreReference> database;
  std::shared_ptr<RemoteSync> remoteSync;
  // The screens' scope over the settings, the permissions they check and their record ids.
  std::shared_ptr<UserSettingsProvider> listSettings;
  std::shared_ptr<PermissionResolver> listPermissions;
  std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  std::shared_ptr<FileCacher> fileCacher;
  OnFirstRead<TranslationKeyProvider2> keys;
  OnFirstRead<MilestoneProvider> milestones;
  OnFirstRead<ExportTemplateProvider> exportTemplates;
  // New on every call: the backend's requests as the signed-in user, and the rest.
  std::function<BackendCall()> makeBackendCall;
  std::function<std::shared_ptr<FilterApplicator>()> makeFilterApplicator;
  std::function<std::shared_ptr<RemoteFileStorageImpl>()> makeRemoteFileStorage;
  std::function<std::shared_ptr<AppBundleLoader>()> makeAppBundleLoader;
  // What the export wiring makes: a run's exporter, and the wizard's picker of
  // an export template of the selected project (none without one or a user).
  std::function<std::shared_ptr<MasterFileExporterImpl>()> makeExporter;
  std::function<std::shared_ptr<BaseViewController>(std::function<void(const ExportTemplateViewModel&)> picked)>
      exportTemplatePicker;
};

class GitWiring final : public HeldWiring<GitWiring> {
 public:
  explicit GitWiring(GitInputs inputs);

  const std::shared_ptr<GitIntegrationProvider>& gitIntegrationProvider() const;
  std::shared_ptr<GitIntegrationProvider> makeGitIntegrationProvider() const;
  std::shared_ptr<GithubRepoService> makeGithubRepoService() const;
  std::shared_ptr<GithubBranchService> makeGithubBranchService() const;
  std::shared_ptr<GithubFolderService> makeGithubFolderService() const;
  std::shared_ptr<GithubPRService> makeGithubPRService() const;
  // A new runner for every progress window and for the project actions.
  std::shared_ptr<GitIntegrationRunner> makeGitIntegrationRunner() const;
  // The wizard's adapter, new at every opening.
  std::shared_ptr<CreateGitIntegrationAdapter> makeCreateGitIntegrationAdapter() const;
  std::shared_ptr<CreateGitIntegrationViewController> makeCreateGitIntegrationViewController() const;
  std::shared_ptr<IntegrationsViewController> makeIntegrationsViewController() const;
  // The progress window's screen of a run.
  std::shared_ptr<GenericProgressViewController> makeGenericProgressViewController() const;
  // The run window of a "trackProgress" activity.
  void registerProgressScene() const;

 private:
  const GitInputs in_;
  LazyMember<GitIntegrationProvider> gitIntegrationProvider_;
};

}  // namespace tavrine
