#pragma once
// The listener-based project provider. Live lists of the projects a user may
// see in an organisation (an owner every project, any other member those of
// their project memberships) and of every project of an organisation; one
// project live or read once; saving a project with its icon; the soft
// delete; merge writes of the counters, the brief and the milestone summary.
// Lists wait until each project's icon is in the local cache.
// Threads: database results are handled in arrival order on networkQueue;
// saves deliver their steps on networkScheduler. The caches of the base are
// guarded, so it may be called from any thread. Create with std::make_shared.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/data/BaseProvider.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/docdb/Executor.h"
#include "platform/docdb/Query.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"

namespace tavrine {

class FileCacher;
class MembershipProvider2;
class RemoteFileStorageImpl;
class TavrineDataReference;

class ProjectProvider : public BaseProvider<ProjectViewModel>, public std::enable_shared_from_this<ProjectProvider> {
 public:
  using Projects = std::vector<ProjectViewModel>;

  ProjectProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                  std::shared_ptr<const TavrineDataReference> reference,
                  std::shared_ptr<MembershipProvider2> membershipProvider,
                  std::shared_ptr<const LanguageProvider> languageProvider,
                  std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage, const LegacyCountryProvider& countryProvider,
                  std::size_t batchSize, std::shared_ptr<FileCacher> fileCacher,
                  platform::rx::SchedulerPtr networkScheduler);

  // The projects of the organisation the user may see, by name; not cached.
  platform::rx::Observable<Projects> observeProjects(const std::string& userId, const std::string& orgId);
  // Every project of the organisation, oldest first; cached per organisation.
  platform::rx::Observable<Projects> observeOrganizationProjects(const std::string& orgId);
  // Cached per id; a deleted project is none, a missing document gives nothing.
  platform::rx::Observable<std::optional<ProjectViewModel>> observeProject(const std::string& projectId);
  // One read; a deleted or missing project is none.
  platform::rx::Single<std::optional<ProjectViewModel>> fetchProject(const std::string& projectId);
  // Creates or replaces the document and stores a newly chosen icon first.
  platform::rx::Single<ProjectViewModel> save(const ProjectViewModel& project) override;
  // Merges "isDeleted" with the project's own modifiedDate and modifiedBy.
  platform::rx::Single<ProjectViewModel> deleteRecord(const ProjectViewModel& project) override;
  // The projects whose organisation is one of the ids; cached per list of ids.
  platform::rx::Observable<Projects> observeProjectsOfOrganizations(const std::vector<std::string>& orgIds);
  // Merge writes of the four counters; of the brief with its author and date;
  // of the milestone summary alone.
  platform::rx::Single<ProjectViewModel> updateCounters(const ProjectViewModel& project);
  platform::rx::Single<ProjectViewModel> updateBrief(const ProjectViewModel& project, const std::string& brief);
  platform::rx::Single<bool> updateMilestoneInfo(const std::string& projectId,
                                                 const std::vector<ActiveMilestoneViewModel>& milestones);

  const std::shared_ptr<const TavrineDataReference> reference;
  const std::shared_ptr<MembershipProvider2> membershipProvider;
  const std::shared_ptr<const LanguageProvider> languageProvider;
  const std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage;
  const LegacyCountryProvider& countryProvider;
  const std::size_t batchSize;
  const std::shared_ptr<FileCacher> fileCacher;
  const platform::rx::SchedulerPtr networkScheduler;

 private:
  ProjectViewModel read(platform::docdb::Map data, const std::string& id) const;
  platform::rx::Observable<Projects> listen(const platform::docdb::Query& query, const std::string& key);
  platform::rx::Observable<Projects> withIcons(const platform::rx::Observable<Projects>& lists) const;
  platform::rx::Single<ProjectViewModel> writeRecord(const ProjectViewModel& project);
  platform::rx::Single<ProjectViewModel> mergeFields(const ProjectViewModel& project, platform::docdb::Map fields,
                                                     TavrineError (*failure)(std::string));
  platform::docdb::Executor onNetworkQueue() const;
};

}  // namespace tavrine
