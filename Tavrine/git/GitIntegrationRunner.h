#pragma once
// Delivers a project's translations to a Git repository for one integration:
// settles the export rule (read afresh when the integration refers to the
// stored template), keeps the project's keys that the rule's filter passes,
// has an exporter of the run's own write and zip the rule's files, uploads
// the archive under "git_integration/<run date>/projects/<p>/integration_id/
// <i>.zip" and asks the backend for the pull request of that archive.
// Every run keeps its own keys, exporter and cancellation; its background
// task lasts from building the run to its end, when its uploaded archive and
// local folder are removed. Progress comes in sixths on the progress stream;
// a tracked run ends with done or notApplicable. Writes no database record.
// Threads: steps deliver on the network scheduler; the exporter works on the
// export scheduler; the progress table has its own lock. Live in a
// std::shared_ptr; steps hold the runner weakly and stop once it is gone.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Tavrine/git/ExportRule.h"
#include "Tavrine/git/GithubServices.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/git/GitRunTracking.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class BackgroundTaskRunner;
class FileCacher;
class FilterApplicator;
class MasterFileExporterImpl;
class RemoteFileStorageImpl;

class GitIntegrationRunner : public GitRunTracking, public std::enable_shared_from_this<GitIntegrationRunner> {
 public:
  struct Dependencies {
    // The project's keys with their attributes resolved (project id, organisation id).
    std::function<platform::rx::Observable<std::vector<TranslationKeyViewModel>>(const std::string&, const std::string&)>
        keysWithAttributes;
    std::function<platform::rx::Observable<std::vector<MilestoneViewModel>>(const std::string&)> milestones;
    // The stored template (template id, project id): none when missing or deleted.
    std::function<platform::rx::Single<std::optional<ExportTemplateViewModel>>(const std::string&, const std::string&)>
        readExportTemplate;
    // A new exporter for every run.
    std::function<std::shared_ptr<MasterFileExporterImpl>()> makeExporter;
    std::shared_ptr<const FilterApplicator> filterApplicator;
    std::shared_ptr<FileCacher> fileCacher;
    std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage;
    std::shared_ptr<GithubPRService> githubPRService;
    std::shared_ptr<BackgroundTaskRunner> backgroundTaskRunner;
    platform::rx::SchedulerPtr networkScheduler;
    platform::rx::SchedulerPtr exportScheduler;
    // Seconds since 1970, UTC; the current time when not given.
    std::function<double()> clock;
  };

  explicit GitIntegrationRunner(Dependencies dependencies);

  // Begins the background task and fixes the run date at once; the rest
  // happens when subscribed. Succeeds with the backend's pull request.
  platform::rx::Single<GitubCreatePRResponse> run(const GitIntegrationViewModel& integration,
                                                  const ProjectViewModel& project, const UserViewModel& user);
  // Runs and reports every stage, then done (1.0) or notApplicable (0, the failure).
  void runAndTrack(const GitIntegrationViewModel& integration, const ProjectViewModel& project,
                   const UserViewModel& user) override;
  platform::rx::Observable<ProgressPayload> gitIntegrationProgress() const override;

  // "github integration: <integration id>"
  static std::string runKey(const std::string& integrationId);
  // The rule's languages that the project has (base and additional).
  static std::vector<KnownLanguage> targetLanguages(const ProjectViewModel& project, const ExportRuleSettings& rule);

  const Dependencies dependencies;

 private:
  struct Run;
  platform::rx::Single<GitubCreatePRResponse> makeRun(std::shared_ptr<Run> run);
  void reportProgress(const std::string& key, ProgressMessage stage, const std::string& link = {},
                      const std::string& note = {});
  bool cancelled(const Run& run) const;
  // Removes the run's archive and folder, then ends its task; never fails.
  static platform::rx::Single<bool> finish(std::weak_ptr<GitIntegrationRunner> weak, std::shared_ptr<Run> run);

  platform::rx::PublishRelay<ProgressPayload> progress_;
  platform::Mutex mutex_;
  std::map<std::string, float> progressTracker_ GUARDED_BY(mutex_);
  platform::rx::DisposeBag disposeBag_;
};

}  // namespace tavrine
