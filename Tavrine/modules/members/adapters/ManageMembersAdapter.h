#pragma once
// The logic of the project members list, for its uses (the workflow, set by
// the opener before binding):
// - manageEntity: the organisation's owners and the members of the current
//   project, with a create-new card for users who may edit;
// - viewEntity: every person of the organisation once (the first membership
//   delivered), no card;
// - taskCreation: as manageEntity, accepted invitations only; a member may be
//   picked for the requesting language assignment only with access to its
//   language (or to all languages), else an alert says why;
// - any other: every membership of the organisation, with the selection
//   context's members set aside (selectEntity) or alone (display-only).
// Rows keep the order of the member join. The memberships come from the
// member provider's membership provider, live; the resynchronisation reads
// them again from the server.
//
// Threads: as the list base: streams on networkScheduler, lists on
// genericScheduler. Create with std::make_shared.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/members/providers/ProjectMemberProviders.h"
#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "platform/rx/PublishRelay.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

// A member card of the list; the screen's cell implements it.
class ProjectMemberRowCell {
 public:
  virtual ~ProjectMemberRowCell() = default;
  virtual void configure(const ProjectMemberViewModel& member, const UiState& state,
                         std::weak_ptr<EntityInteractionDelegate2> delegate) = 0;
};

class ManageMembersAdapter : public BaseViewAdapter2<MembershipDbModel, ProjectMemberViewModel, ManageMembersSection> {
 public:
  using Base = BaseViewAdapter2<MembershipDbModel, ProjectMemberViewModel, ManageMembersSection>;

  ManageMembersAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                       std::shared_ptr<BaseProvider2<MembershipDbModel, ProjectMemberViewModel>> projectMemberProvider,
                       std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                       std::shared_ptr<PermissionResolver> permissionResolver,
                       std::shared_ptr<OrgMemberProvider2> orgMemberProvider);
  ~ManageMembersAdapter() override;

  const std::shared_ptr<OrgMemberProvider2> orgMemberProvider;

  EntityType entityType() const override { return EntityType::projectMember; }
  bool editsInInspectorOnMac() const override { return true; }
  void bind() override;
  std::vector<AnyHashable> items(ManageMembersSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  // May raise the language-access alert under taskCreation.
  bool canSelectItem(IndexPath path) const override;
  bool entity(const ProjectMemberViewModel& member, const std::string& word) const override;
  // The organisation's memberships read again from the server, of the current project.
  platform::rx::Observable<ProjectMembers> primaryQuery(bool forceRefresh) override;
  void addNewEntity() { didRequestToCreateNewEntity(); }
  // A removed member is its membership marked deleted, written through the project member provider.
  void deleteEntity(const ProjectMemberViewModel& member) override;
  // A member made (new, or in a membership of its own after a change of scope) beside the list
  // goes to savedMember: the form shows it, unless it has gone on to another member meanwhile.
  void didPerformTransaction(const ProjectMemberViewModel& member, TransactionMode mode,
                             NavigationIntent intent) override;
  const platform::rx::PublishRelay<ProjectMemberViewModel> savedMember;

  // Whether a membership of the organisation other than `membershipId` runs it (an accepted
  // owner or super user of the whole organisation), as the list last read them; true until read.
  bool othersRunOrganisation(const std::string& membershipId) const;
  // Why `member` may not be removed, in the shared rules' words ("" when it may): the last to
  // run the organisation does not leave it. Asked before anything is written.
  std::string removalRefusal(const ProjectMemberViewModel& member) const;

  // The owners and the members of the project, in order.
  static ProjectMembers filterToCurrentProject(const ProjectMembers& members, const std::string& projectId);
  // Each user once, with the first membership.
  static ProjectMembers uniqueOrgMembers(const ProjectMembers& members);
  // Each person once, known by their address or number (else their user record), so that two
  // records of one address make one row: the membership listed in `projectId` where there is one,
  // else the first.
  static ProjectMembers onePerPerson(const ProjectMembers& members, const std::string& projectId);
  // The selection context's members set aside (selectEntity) or alone (display-only workflows).
  ProjectMembers withWorkflowFilter(const ProjectMembers& members) const;
  // The delivered members as the workflow shows them.
  ProjectMembers reshape(const ProjectMembers& members) const;
  // On genericScheduler: both lists become the members and the list reloads.
  void applyMembers(const ProjectMembers& members);

 private:
  platform::rx::Observable<ProjectMembers> observeOrgMembers();
  // The organisation's memberships as the list read them last (all of them, before the workflow's share).
  void noteOrganisation(const ProjectMembers& members);
  mutable platform::Mutex organisationMutex_;
  std::optional<std::vector<std::string>> runners_ GUARDED_BY(organisationMutex_);  // their ids
};

}  // namespace tavrine
