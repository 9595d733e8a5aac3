#pragma once
// The logic of the pending-invitations step of onboarding. It works the
// invitations out itself: the signed-in user's memberships that wait for an
// answer (once the permission resolver has loaded the memberships; a newly
// signed-up invitee belongs to no organisation yet, so none need be
// selected), each with its organisation record, the organisation's projects
// and the inviter's name: one row per invited project (an owner invitation
// gives one row for the whole organisation) with the role and languages
// offered. Every row starts selected; the user may clear any. Saving answers
// every pending membership, accepted when its row is selected and declined
// otherwise (also those that gave no row), all with one answer date, selects
// the organisation of the first accepted invitation, then publishes the
// step-complete message.
//
// Loading runs on networkScheduler, rows and save outcomes are handled on
// genericScheduler; the selection sits behind the base's lock. Create with
// std::make_shared.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/members/Membership.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate2.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class MembershipProvider2;
class OrganizationProvider2;
class ProjectProvider;

struct PendingInviteViewModel {
  std::string membershipId;
  std::string orgName;
  std::string projectName;  // the localized "common_all" for an owner invitation
  std::string inviterName;  // empty when the inviter's record cannot be read
  std::string roleName;     // the role's localized title
  std::string languageNames;  // the languages offered, by name, comma-separated

  static PendingInviteViewModel makeEmpty() { return {}; }
  bool isEmpty() const { return membershipId.empty() && orgName.empty() && projectName.empty(); }
  friend bool operator==(const PendingInviteViewModel&, const PendingInviteViewModel&) = default;
};

struct InviteOrgLink {
  MembershipViewModel invite;
  OrganizationViewModel org;
  friend bool operator==(const InviteOrgLink&, const InviteOrgLink&) = default;
};

struct InviteOrgProjectLink {
  MembershipViewModel invite;
  OrganizationViewModel org;
  std::vector<ProjectViewModel> projects;
  friend bool operator==(const InviteOrgProjectLink&, const InviteOrgProjectLink&) = default;
};

// A row of the invitation list; the screen's cell implements it.
class PendingInviteRowCell {
 public:
  virtual ~PendingInviteRowCell() = default;
  virtual void configure(const PendingInviteViewModel& row, bool selected,
                         std::weak_ptr<EntityInteractionDelegate2> delegate) = 0;
};

// The user records of these ids, again when they change.
using InviterLookup =
    std::function<platform::rx::Observable<std::vector<UserViewModel>>(const std::vector<std::string>&)>;

class PendingInvitationAdapter : public BaseCreateEntityAdapter<PendingInviteViewModel, PendingInvitationSection>,
                                 public EntityInteractionDelegate2 {
 public:
  PendingInvitationAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                           std::shared_ptr<PermissionResolver> permissionResolver,
                           std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                           std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                           std::shared_ptr<OrganizationProvider2> organizationProvider,
                           std::shared_ptr<MembershipProvider2> membershipProvider,
                           std::shared_ptr<ProjectProvider> projectProvider, InviterLookup inviters = nullptr);
  ~PendingInvitationAdapter() override;

  const std::shared_ptr<OrganizationProvider2> organizationProvider;
  const std::shared_ptr<MembershipProvider2> membershipProvider;
  const std::shared_ptr<ProjectProvider> projectProvider;
  const InviterLookup inviters;
  const platform::rx::PublishRelay<EntityPayload> pendingInvitationStepCompleteRelay;
  // Given the organisation of the first accepted invitation after a save, so
  // that the user lands in it; set before bindForm().
  std::function<void(const OrganizationViewModel&)> selectOrganization;

  std::vector<PendingInviteViewModel> pendingInvites() const;
  std::vector<MembershipViewModel> originalInvitations() const;

  EntityType entityType() const override { return EntityType::invitation; }
  bool usesCollectionView() const override { return false; }
  std::optional<IndexPath> saveRowIndexPath() const override {
    return IndexPath{static_cast<int>(PendingInvitationSection::saveInvites), 0};
  }
  void bindForm() override;
  std::vector<AnyHashable> items(PendingInvitationSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  void validateForm() override;
  void saveEntity() override { answerInvitations(); }

  // Writes every pending membership with its answer; the screen's primary button calls it.
  void answerInvitations();
  // A tapped row (main thread): its check mark flips.
  void toggleInvitation(const AnyHashable& row);
  void didSelectEntity(const AnyHashable& entity, EntityType type) override;
  // Rows in points: 45 for the title and the invitations, 96 for the save row, 0 (automatic) for the help text.
  static double rowHeight(PendingInvitationSection section);

  // The rows of the links, in order; owner links give one row for the whole
  // organisation. Inviters are named from `users` (by id) when found there.
  static std::vector<PendingInviteViewModel> rows(const std::vector<InviteOrgProjectLink>& links,
                                                  const std::vector<UserViewModel>& users = {});
  // Who sent the invitation: its creator, else the membership's.
  static std::string inviterId(const MembershipViewModel& membership);
  static InviteOrgProjectLink withInvitedProjects(const InviteOrgLink& link,
                                                  const std::vector<ProjectViewModel>& organizationProjects);

 private:
  void receiveRows(std::vector<MembershipViewModel> invitations, std::vector<PendingInviteViewModel> rows,
                   std::map<std::string, OrganizationViewModel> organizations);

  mutable platform::Mutex stateMutex_;
  std::vector<PendingInviteViewModel> pendingInvites_ GUARDED_BY(stateMutex_);
  // Rows delivered before: a row the user cleared stays cleared when the rows come again.
  std::set<std::string> deliveredRowIds_ GUARDED_BY(stateMutex_);
  std::vector<MembershipViewModel> originalInvitations_ GUARDED_BY(stateMutex_);
  std::map<std::string, OrganizationViewModel> organizationOfMembership_ GUARDED_BY(stateMutex_);  // of the rows
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::PendingInviteViewModel> {
  std::size_t operator()(const tavrine::PendingInviteViewModel& row) const;
};
