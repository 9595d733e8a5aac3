/*
 * Turns the streams of memberships, of the selected project and of its record into reports that
 * the project was lost. projectAccessLost remembers the project last granted and reports when a
 * later list no longer grants that same one; projectDeleted follows the selected project's record
 * and reports when it is marked deleted after being seen live. The first keeps its memory for each
 * subscription, the second for each selection, in a shared state that the callbacks hold.
 */
#include "Tavrine/app/ProjectAccessWatch.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <tuple>

#include "AccessRules/AccessRules.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Transform.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;

// The result points into `memberships`, so it is good only while that vector lives unchanged. The
// first match in list order wins, and a project without an id is granted by none.
const MembershipViewModel* grantingMembership(const std::vector<MembershipViewModel>& memberships,
                                              const ProjectViewModel& project) {
  for (const auto& m : memberships) {
    if (m.isDeleted || m.invitationStatus != InvitationStatus::accepted) continue;
    const access::Membership held{m.orgId, m.projectId, std::string(toRaw(m.role)), {}};
    if (!project.id.empty() && access::reachesProject(held, project.organizationId, project.id)) return &m;
  }
  return nullptr;
}

bool membershipsGrant(const std::vector<MembershipViewModel>& memberships, const ProjectViewModel& project) {
  return grantingMembership(memberships, project) != nullptr;
}

rx::Observable<ProjectAccessLoss> projectAccessLost(rx::Observable<std::vector<MembershipViewModel>> memberships,
                                                    rx::Observable<ProjectViewModel> selectedProject) {
  return rx::Observable<ProjectAccessLoss>::create([memberships, selectedProject](rx::AnyObserver<ProjectAccessLoss> observer) {
    // The project last seen granted, and by which membership; a loss is told once.
    struct Seen {
      platform::Mutex mutex;
      std::optional<std::string> grantedProjectId GUARDED_BY(mutex);
      std::string membershipId GUARDED_BY(mutex);
    };
    auto seen = std::make_shared<Seen>();
    return rx::combineLatest(memberships, selectedProject)
        .subscribe([observer, seen](const std::tuple<std::vector<MembershipViewModel>, ProjectViewModel>& now) {
          const auto& [current, project] = now;
          const MembershipViewModel* granting = project.id.empty() ? nullptr : grantingMembership(current, project);
          std::optional<ProjectAccessLoss> lost;
          {
            // The lock covers the remembered state only; it is released before the observer is
            // called, so no observer code runs under it.
            platform::MutexLock lock(seen->mutex);
            if (granting) {
              seen->grantedProjectId = project.id;
              // Refreshed with each granting list: if another membership takes over the grant, a
              // later loss names that one.
              seen->membershipId = granting->id;
            } else if (seen->grantedProjectId && *seen->grantedProjectId == project.id) {
              // Forgetting the project is what makes the loss told once. If m1 grants p1 and the
              // next list marks m1 deleted, p1 is reported with m1; the lists after that find
              // nothing remembered and stay silent until p1 is granted again.
              seen->grantedProjectId.reset();
              lost = ProjectAccessLoss{project, seen->membershipId, {}};
            } else if (seen->grantedProjectId) {
              seen->grantedProjectId.reset();  // another project was chosen, not granted yet
            }
          }
          if (!lost) return;
          // The membership that granted it, as the list has it now (removed, or its
          // invitation taken back): whoever changed it last took the project away.
          for (const auto& m : current)
            if (!lost->membershipId.empty() && m.id == lost->membershipId) lost->changedBy = m.modifiedBy;
          observer.onNext(*lost);
        });
  });
}

rx::Observable<ProjectAccessLoss> projectDeleted(
    rx::Observable<ProjectViewModel> selectedProject,
    std::function<rx::Observable<ProjectRecordState>(const ProjectViewModel&)> recordOf) {
  // Choosing another project drops the record followed so far and starts with a fresh Seen, so
  // what one project showed never counts for the next.
  return selectedProject.flatMapLatest([recordOf](const ProjectViewModel& project) {
    if (project.id.empty() || !recordOf) return rx::Observable<ProjectAccessLoss>::never();
    // Events to one observer never overlap; these only keep what the last ones showed.
    struct Seen {
      std::atomic<bool> live{false}, told{false};
    };
    auto seen = std::make_shared<Seen>();
    return recordOf(project)
        .filter([seen](const ProjectRecordState& record) {
          if (record.live) {
            seen->live = true;
            return false;
          }
          // The exchange stands last, so `told` is set only by a deletion that is really reported.
          // Live, deleted, deleted gives one report; deleted with no live record before it gives
          // none.
          return record.deleted && seen->live && !seen->told.exchange(true);
        })
        .map([project](const ProjectRecordState& record) {
          ProjectAccessLoss loss{project, {}, record.modifiedBy};
          loss.deleted = true;
          return loss;
        });
  });
}

}  // namespace tavrine
