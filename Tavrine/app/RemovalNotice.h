#pragma once
// Who took the open project away from its member, named in the notice: the
// names of those who may (the owners and super users of its organisation,
// its developers) are read while the member may read them, since once removed
// the member shares no organisation with them and the team server closes
// their records to it.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/app/MainWindow.h"
#include "Tavrine/app/ProjectAccessWatch.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"
#include "platform/sync/Mutex.h"

namespace platform::docdb {
class Database;
}

namespace tavrine {

struct RemoverNames {
  platform::Mutex mutex;
  std::map<std::string, std::string> names GUARDED_BY(mutex);  // by user record id
  std::string project GUARDED_BY(mutex);                         // the project they were read for
  // "" when not known.
  std::string name(const std::string& id);
};

// Reads into `book` the names of those who may remove a member from `project`, once per project
// (again after a failed read); `db`'s threads fill it later.
void learnRemovers(const std::shared_ptr<platform::docdb::Database>& db, const ProjectViewModel& project,
                   const std::shared_ptr<RemoverNames>& book);

// The loss with the name of who took the project away: whoever last changed the membership that
// granted it (the list may no longer hold it; the store does), named from `book` first, else from
// the store; nobody when it is `userId` itself or not known.
platform::rx::Observable<ProjectTakenAway> takenAwayBy(const std::shared_ptr<platform::docdb::Database>& db,
                                                       const ProjectAccessLoss& loss, const std::string& userId,
                                                       std::shared_ptr<RemoverNames> book);

// The record of the project `projectId` in `db`, as each snapshot of it reads (nothing for a
// snapshot that failed); followed until disposed.
platform::rx::Observable<ProjectRecordState> followedProjectRecord(const std::shared_ptr<platform::docdb::Database>& db,
                                                                  const std::string& projectId);

// The open project each time it is taken from the user `userId` (none for ""),
// with who took it: by the memberships the settings publish for the permission
// checks (those of this user only, and a list that holds for a moment on
// `scheduler`) no longer granting it, or by its record marked deleted.
// `memberships` and `selectedProject` give the settings' streams.
platform::rx::Observable<ProjectTakenAway> projectsTakenAway(
    const std::string& userId, const std::shared_ptr<platform::docdb::Database>& db,
    const std::function<platform::rx::Observable<std::vector<MembershipViewModel>>()>& memberships,
    const std::function<platform::rx::Observable<ProjectViewModel>()>& selectedProject,
    platform::rx::SchedulerPtr scheduler);

}  // namespace tavrine
