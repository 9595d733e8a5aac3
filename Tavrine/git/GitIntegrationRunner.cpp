/*
 * Takes one Git integration from its export rule to an open pull request, as a chain of steps on
 * the network scheduler: read the rule, collect the keys, write and zip the files, upload the
 * archive, ask the backend for the pull request. A shared Run object carries the results from step
 * to step. Both entry points, run and runAndTrack, begin a background task and build the chain in
 * makeRun. Success and failure both pass through finish, which removes the archive and ends the
 * task. Progress is counted per integration under a mutex and published on one relay, and
 * cancelling affects tracked runs only.
 */
#include "Tavrine/git/GitIntegrationRunner.h"

#include <filesystem>
#include <set>
#include <system_error>

#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/export/exporter/MasterFileExporter.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/RemoteFileStorage.h"
#include "Tavrine/shared/BackgroundTaskRunner.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/RandomIds.h"
#include "platform/fs/SafePath.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;

// One run: what it was given and what its steps hand on. Its steps follow
// one another, so its fields are written and read in turn.
struct GitIntegrationRunner::Run {
  GitIntegrationViewModel integration;
  ProjectViewModel project;
  UserViewModel user;
  std::string key;
  std::string storagePath;
  // Set by runAndTrack only. It makes the run obey didRequestToCancel and clear that flag when it
  // ends.
  bool tracked = false;
  // Called after the cleanup and just before the answer is delivered; empty for a plain run.
  std::function<void(const GitubCreatePRResponse&)> beforeEnd;
  ExportRuleSettings rule;
  std::vector<TranslationKeyViewModel> inScopeKeys;
  std::shared_ptr<MasterFileExporterImpl> exporter;
  // Empty until the compressing step picks a folder, which tells finish whether there is anything
  // local to remove.
  std::filesystem::path localFolder;
  // True only after a successful upload, so finish does not ask storage to delete an archive that
  // never arrived.
  bool uploaded = false;
  // Set once the cleanup has run, so that a later error in the chain does not repeat it.
  bool finished = false;
};

namespace {

// There are six stages, five steps and done, and each adds a sixth: the rule gives about 0.17, the
// zip 0.5, the pull request about 0.83.
constexpr float kOneSixth = 0.16666667f;

template <class T>
rx::Single<T> failWith(TavrineError error) {
  return rx::Single<T>::error(std::make_exception_ptr(std::move(error)));
}

}  // namespace

GitIntegrationRunner::GitIntegrationRunner(Dependencies d) : dependencies(std::move(d)) {}

std::string GitIntegrationRunner::runKey(const std::string& integrationId) { return "github integration: " + integrationId; }

// Walks the project's languages rather than the rule's, so the result has the base language first
// and then the project's own order. With base en, additional de and fr, and a rule asking for fr,
// en and es, the result is en, fr: es is dropped because the project lacks it. A locale listed
// twice in the project is taken once.
std::vector<KnownLanguage> GitIntegrationRunner::targetLanguages(const ProjectViewModel& project,
                                                                 const ExportRuleSettings& rule) {
  const std::set<std::string> wanted(rule.localeIds.begin(), rule.localeIds.end());
  std::vector<KnownLanguage> out;
  std::set<std::string> taken;
  auto consider = [&](const KnownLanguage& language) {
    if (wanted.contains(language.localeId) && taken.insert(language.localeId).second) out.push_back(language);
  };
  consider(project.baseLanguage);
  for (const auto& language : project.additionalLanguages) consider(language);
  return out;
}

rx::Observable<ProgressPayload> GitIntegrationRunner::gitIntegrationProgress() const { return progress_.asObservable(); }

void GitIntegrationRunner::reportProgress(const std::string& key, ProgressMessage stage, const std::string& link,
                                          const std::string& note) {
  float value = 0;
  {
    platform::MutexLock lock(mutex_);
    // Done is the whole, whatever the sixths add up to.
    value = stage == ProgressMessage::done ? 1.0f : progressTracker_[key] + kOneSixth;
    progressTracker_[key] = value;
  }
  // Sent after the lock is released, so a subscriber that calls back into the runner does not meet
  // a mutex its own thread holds.
  progress_.accept({value, stage, nullptr, link, note});
}

// Asked only at the start of a step, so a step under way is not interrupted. A cancel during the
// upload lets the upload complete; the next step then fails with jobCanceled, and finish deletes
// the uploaded archive.
bool GitIntegrationRunner::cancelled(const Run& run) const { return run.tracked && didRequestToCancel; }

rx::Single<bool> GitIntegrationRunner::finish(std::weak_ptr<GitIntegrationRunner> weak, std::shared_ptr<Run> run) {
  auto self = weak.lock();
  if (!self) return rx::Single<bool>::just(true);
  // The background task lasts until the archive is gone.
  auto ended = [weak, run](bool) {
    run->finished = true;
    if (auto self = weak.lock()) {
      if (!run->localFolder.empty()) {
        // The error_code overload reports a failed removal without throwing, so the task below is
        // still ended.
        std::error_code ignored;
        std::filesystem::remove_all(run->localFolder, ignored);
      }
      // A cancel belongs to the run it was asked for.
      if (run->tracked) self->didRequestToCancel = false;
      self->dependencies.backgroundTaskRunner->endTask(run->key);
    }
    return true;
  };
  if (!run->uploaded || !self->dependencies.remoteFileStorage) return rx::Single<bool>::just(true).map(ended);
  // The pull request has taken the archive, or will never take it.
  return self->dependencies.remoteFileStorage->deleteFile(run->storagePath)
      .catchError([](std::exception_ptr e) {
        logError("cannot remove a Git run's archive", e, TAVRINE_HERE);
        return rx::Single<bool>::just(false);
      })
      .map(ended);
}

// The background task begins at the call, while the steps wait for a subscription, and it is
// finish that ends the task. The returned Single therefore has to be subscribed, and only once,
// because its Run state is not rebuilt. Stages are published here too, but not done, since
// beforeEnd stays empty.
rx::Single<GitubCreatePRResponse> GitIntegrationRunner::run(const GitIntegrationViewModel& integration,
                                                            const ProjectViewModel& project, const UserViewModel& user) {
  auto r = std::make_shared<Run>();
  r->integration = integration;
  r->project = project;
  r->user = user;
  r->key = runKey(integration.id);
  dependencies.backgroundTaskRunner->beginTask(r->key);
  const double now = dependencies.clock ? dependencies.clock() : tavrine::now();
  r->storagePath = gitArchivePath(now, project.id, integration.id);
  return makeRun(std::move(r));
}

void GitIntegrationRunner::runAndTrack(const GitIntegrationViewModel& integration, const ProjectViewModel& project,
                                       const UserViewModel& user) {
  // Needs the runner to be owned by a shared_ptr; otherwise this pointer is empty and the steps in
  // makeRun never complete.
  std::weak_ptr<GitIntegrationRunner> weak = weak_from_this();
  auto r = std::make_shared<Run>();
  r->integration = integration;
  r->project = project;
  r->user = user;
  r->key = runKey(integration.id);
  r->tracked = true;
  r->beforeEnd = [weak, key = r->key](const GitubCreatePRResponse& answer) {
    if (auto self = weak.lock()) self->reportProgress(key, ProgressMessage::done, answer.prUrl, answer.note);
  };
  dependencies.backgroundTaskRunner->beginTask(r->key);
  const double now = dependencies.clock ? dependencies.clock() : tavrine::now();
  r->storagePath = gitArchivePath(now, project.id, integration.id);
  // The error handler takes its own copy of the relay and so does not need the runner to be alive.
  auto relay = progress_;
  disposeBag_.insert(makeRun(std::move(r)).subscribe([](const GitubCreatePRResponse&) {},
                                                      [relay](std::exception_ptr error) {
                                                        // Failure is told by the error in the payload, with
                                                        // progress back at 0; a cancelled run arrives the
                                                        // same way, as jobCanceled.
                                                        relay.accept({0, ProgressMessage::notApplicable, error, {}, {}});
                                                      }));
}

rx::Single<GitubCreatePRResponse> GitIntegrationRunner::makeRun(std::shared_ptr<Run> r) {
  std::weak_ptr<GitIntegrationRunner> weak = weak_from_this();
  const auto scheduler = dependencies.networkScheduler;
  {
    // Every run counts its progress afresh.
    platform::MutexLock lock(mutex_);
    progressTracker_.erase(r->key);
  }
  // The guard of a step: nothing once the runner is gone, jobCanceled once
  // cancelled, else its stage reported and its work done.
  auto step = [weak, r](std::optional<ProgressMessage> stage, auto work) {
    using Result = decltype(work(std::declval<GitIntegrationRunner&>()));
    // The runner is held only while work builds its stream. Callbacks that run later must not keep
    // the reference they were given; they capture the run and copies of what they need.
    auto self = weak.lock();
    if (!self) return Result::never();
    if (self->cancelled(*r)) return Result::error(std::make_exception_ptr(TavrineError::jobCanceled()));
    if (stage) self->reportProgress(r->key, *stage);
    return work(*self);
  };

  // The dummy value lets even the first check run on the network scheduler instead of the
  // subscriber's thread.
  return rx::Single<bool>::just(true)
      .observeOn(scheduler)
      // The export rule: the stored template when the integration refers to it.
      .flatMap([step, r, scheduler](bool) {
        // Checked outside the step, so no stage is reported for such an integration. The pull
        // request step relies on this check when it dereferences githubIntegration.
        if (!r->integration.githubIntegration) {
          // Nothing is exported or uploaded for an integration that cannot open a pull request.
          return failWith<ExportTemplateViewModel>(TavrineError::githubConfigurationError());
        }
        return step(ProgressMessage::downloadingExportRule, [r, scheduler](GitIntegrationRunner& self) {
          if (!r->integration.useExportRuleAsReference) {
            // Without a reference, the copy of the rule inside the integration is used as it is,
            // with no read from storage.
            return rx::Single<ExportTemplateViewModel>::just(r->integration.exportRule);
          }
          return self.dependencies.readExportTemplate(r->integration.exportRule.id, r->integration.projectId)
              .observeOn(scheduler)
              .flatMap([](const std::optional<ExportTemplateViewModel>& stored) {
                // A referenced template that is missing or marked deleted stops the run; the
                // integration's own copy is not used in its place.
                if (!stored || stored->isDeleted) {
                  return failWith<ExportTemplateViewModel>(
                      TavrineError::exportTemplateUsedForGitIntegrationHasBeenDeleted());
                }
                return rx::Single<ExportTemplateViewModel>::just(*stored);
              });
        });
      })
      // The keys the rule's filter lets through.
      .flatMap([step, r, scheduler](const ExportTemplateViewModel& rule) {
        r->rule = exportRuleSettings(rule);
        return step(ProgressMessage::downloadingKeys, [r, scheduler](GitIntegrationRunner& self) {
          const auto& p = r->project;
          // Waits until both sources have emitted, then keeps that first pair only, so edits made
          // during the run neither change its keys nor restart it.
          return rx::combineLatest(self.dependencies.keysWithAttributes(p.id, p.organizationId),
                                   self.dependencies.milestones(p.id))
              .take(1)
              .asSingle()
              .observeOn(scheduler)
              .map([r, filters = self.dependencies.filterApplicator](
                       const std::tuple<std::vector<TranslationKeyViewModel>, std::vector<MilestoneViewModel>>& both) {
                const auto& [keys, milestones] = both;
                // With no filter in the rule, or no applicator supplied, every key of the project
                // is in scope.
                if (!r->rule.filter || !filters) {
                  r->inScopeKeys = keys;
                } else {
                  r->inScopeKeys.clear();
                  // The applicator yields pointers, so the matching keys are copied into the run,
                  // which outlives this callback's key list.
                  for (const auto* key : filters->keysMatchingFilter(keys, *r->rule.filter, milestones, r->project)) {
                    r->inScopeKeys.push_back(*key);
                  }
                }
                return true;
              });
        });
      })
      // The run's own exporter writes and zips the rule's files.
      .flatMap([step, r, scheduler](bool) {
        return step(ProgressMessage::compressingFiles, [r, scheduler](GitIntegrationRunner& self) {
          const auto& d = self.dependencies;
          // A project of documents is not delivered to a repository: its
          // documents go to a zip archive or a folder from the export screen.
          if (r->project.keyType == ProjectKeyType::localizableAssets) {
            return failWith<ZipFileExportResult>(TavrineError::errorWhileExportingContentOutOfTavrine(
                "a project of documents is not delivered to a Git repository; export it to a zip archive or a folder"));
          }
          r->exporter = d.makeExporter ? d.makeExporter() : std::make_shared<MasterFileExporterImpl>();
          r->exporter->configure(r->project, r->inScopeKeys, targetLanguages(r->project, r->rule), r->rule.fileFormat,
                                 r->rule.exportOptions, r->rule.fileDeliveryOptions);
          const double now = d.clock ? d.clock() : tavrine::now();
          // A folder of the run's own, so that runs at the same time never share one.
          r->localFolder = d.fileCacher->tempCacheDirectory() / "git_integration" / formattedUtc(now, DateFormat::day) /
                           "projects" / platform::fs::sanitizeComponent(r->project.id) / "integration_id" /
                           platform::fs::sanitizeComponent(r->integration.id) /
                           randomAlphanumericString(12);
          auto exporter = r->exporter;
          auto folder = r->localFolder;
          // The export blocks, so it is wrapped to start on subscription, on the export scheduler
          // if there is one. An exception becomes an error of the stream and takes the same
          // cleanup path as other failures.
          return rx::Single<ZipFileExportResult>::create([exporter, folder](rx::SingleObserver<ZipFileExportResult> o) {
                   try {
                     o.onSuccess(exporter->exportZipArchivedTextFiles(folder, nullptr));
                   } catch (...) {
                     o.onError(std::current_exception());
                   }
                   // Nothing is tied to disposal, so disposing the stream does not stop an export
                   // already running.
                   return rx::Disposable();
                 })
              .subscribeOn(d.exportScheduler ? d.exportScheduler : scheduler)
              .observeOn(scheduler);
        });
      })
      // The archive goes to file storage under the run's path.
      .flatMap([step, r, scheduler](const ZipFileExportResult& zip) {
        return step(ProgressMessage::uploadingFiles, [r, scheduler, zip](GitIntegrationRunner& self) {
          return self.dependencies.remoteFileStorage->uploadZipFile(zip.fileUrl, r->storagePath)
              .observeOn(scheduler)
              .map([r](const std::filesystem::path&) {
                // Set only on success, and before the next step can fail, so that a refused pull
                // request still leads to the archive's deletion.
                r->uploaded = true;
                return true;
              });
        });
      })
      // The backend opens the pull request of that archive.
      .flatMap([step, r, scheduler](bool) {
        return step(ProgressMessage::creatingPullRequest, [r, scheduler](GitIntegrationRunner& self) {
          return self.dependencies.githubPRService
              ->createPullRequest(r->integration.id, *r->integration.githubIntegration, r->project, r->user,
                                  r->storagePath)
              .observeOn(scheduler);
        });
      })
      .flatMap([weak, r, scheduler](const GitubCreatePRResponse& answer) {
        // Cleanup comes before beforeEnd, so when a tracked run reports done, the removal of its
        // archive has already been attempted and its background task ended.
        return finish(weak, r).observeOn(scheduler).map([r, answer](bool) {
          if (r->beforeEnd) r->beforeEnd(answer);
          return answer;
        });
      })
      .catchError([weak, r, scheduler](std::exception_ptr error) {
        // An error raised after the cleanup passes straight through. Any earlier one, a cancel
        // included, is cleaned up first and then delivered unchanged.
        if (r->finished) return rx::Single<GitubCreatePRResponse>::error(error);
        return finish(weak, r).observeOn(scheduler).flatMap(
            [error](bool) { return rx::Single<GitubCreatePRResponse>::error(error); });
      });
}

}  // namespace tavrine
