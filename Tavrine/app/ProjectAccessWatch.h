#pragma once
// Tells when the signed-in user loses the project they have open: another
// member removed them from it, or from its organisation, or deleted it, while
// the program ran. Only a loss counts: a project the memberships never granted
// (another account's last project, memberships still loading), or one already
// deleted when it was opened, is never reported. No Qt.

#include <functional>
#include <string>
#include <vector>

#include "Tavrine/members/Membership.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "platform/rx/Observable.h"

namespace tavrine {

// Whether `memberships` (accepted ones) let their user into `project`: one of
// the project, or an owner's of its organisation.
bool membershipsGrant(const std::vector<MembershipViewModel>& memberships, const ProjectViewModel& project);

// A loss: the project, and the membership that granted it last, with who
// changed that membership last when the list still holds it (removed).
struct ProjectAccessLoss {
  ProjectViewModel project;
  std::string membershipId;
  std::string changedBy;  // a user id; empty when not known
  bool deleted = false;   // the project itself was deleted (changedBy: who marked it)
};

// The membership of `memberships` that lets their user into `project`, if any.
const MembershipViewModel* grantingMembership(const std::vector<MembershipViewModel>& memberships,
                                              const ProjectViewModel& project);

// The selected project each time the memberships, having granted it, no
// longer do; once for each loss. Start it afresh for each signed-in user.
platform::rx::Observable<ProjectAccessLoss> projectAccessLost(
    platform::rx::Observable<std::vector<MembershipViewModel>> memberships,
    platform::rx::Observable<ProjectViewModel> selectedProject);

// A project's record as the program reads it.
struct ProjectRecordState {
  bool live = false;     // read, and not marked deleted
  bool deleted = false;  // marked deleted
  std::string modifiedBy;
};

// The selected project once its record, read live while it was selected, is
// marked deleted (changedBy: who marked it); once for each deletion.
// `recordOf` follows a project's record.
platform::rx::Observable<ProjectAccessLoss> projectDeleted(
    platform::rx::Observable<ProjectViewModel> selectedProject,
    std::function<platform::rx::Observable<ProjectRecordState>(const ProjectViewModel&)> recordOf);

}  // namespace tavrine
