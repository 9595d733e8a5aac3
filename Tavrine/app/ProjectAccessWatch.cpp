#include "Tavrine/app/ProjectAccessWatch.h"

#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

#include "platform/rx/ops/Combine.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;

bool membershipsGrant(const std::vector<MembershipViewModel>& memberships, const ProjectViewModel& project) {
  for (const auto& m : memberships) {
    if (m.isDeleted || m.invitationStatus != InvitationStatus::accepted) continue;
    if (!project.id.empty() && m.projectId == project.id) return true;
    if (m.role == TavrineRole::owner && !project.organizationId.empty() && m.orgId == project.organizationId) return true;
  }
  return false;
}

rx::Observable<ProjectViewModel> projectAccessLost(rx::Observable<std::vector<MembershipViewModel>> memberships,
                                                   rx::Observable<ProjectViewModel> selectedProject) {
  return rx::Observable<ProjectViewModel>::create([memberships, selectedProject](rx::AnyObserver<ProjectViewModel> observer) {
    // The project last seen granted; a loss is told once.
    struct Seen {
      platform::Mutex mutex;
      std::optional<std::string> grantedProjectId;
    };
    auto seen = std::make_shared<Seen>();
    return rx::combineLatest(memberships, selectedProject)
        .subscribe([observer, seen](const std::tuple<std::vector<MembershipViewModel>, ProjectViewModel>& now) {
          const auto& [current, project] = now;
          const bool granted = !project.id.empty() && membershipsGrant(current, project);
          bool lost = false;
          {
            platform::MutexLock lock(seen->mutex);
            if (granted) {
              seen->grantedProjectId = project.id;
            } else if (seen->grantedProjectId && *seen->grantedProjectId == project.id) {
              seen->grantedProjectId.reset();
              lost = true;
            } else if (seen->grantedProjectId) {
              seen->grantedProjectId.reset();  // another project was chosen, not granted yet
            }
          }
          if (lost) observer.onNext(project);
        });
  });
}

}  // namespace tavrine
