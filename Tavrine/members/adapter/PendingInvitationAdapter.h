#pragma once
// The logic of the pending-invitations step of onboarding. It works the
// invitations out itself: the signed-in user's memberships that wait for an
// answer (once the permission resolver has loaded the memberships and an
// organisation is selected), each with its organisation record and the
// organisation's projects, one row per invited project (an owner invitation
// gives one row for the whole organisation). Every row starts selected; the
// user may clear any. Saving answers every pending membership, accepted when
// its row is selected and declined otherwise (also those that gave no row),
// all with one answer date, then publishes the step-complete message.
//
// Loading runs on networkScheduler, rows and save outcomes are handled on
// genericScheduler; the selection sits behind the base's lock. Create with
// std::make_shared.

#include <cstddef>
#include <functional>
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

namespace tavrine {

class MembershipProvider2;
class OrganizationProvider2;
class ProjectProvider;

struct PendingInviteViewModel {
  std::string membershipId;
  std::string orgName;
  std::string projectName;  // the localized "common_all" for an owner invitation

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

class PendingInvitationAdapter : public BaseCreateEntityAdapter<PendingInviteViewModel, PendingInvitationSection>,
                                 public EntityInteractionDelegate2 {
 public:
  PendingInvitationAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                           std::shared_ptr<PermissionResolver> permissionResolver,
                           std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                           std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                           std::shared_ptr<OrganizationProvider2> organizationProvider,
                           std::shared_ptr<MembershipProvider2> membershipProvider,
                           std::shared_ptr<ProjectProvider> projectProvider);

  const std::shared_ptr<OrganizationProvider2> organizationProvider;
  const std::shared_ptr<MembershipProvider2> membershipProvider;
  const std::shared_ptr<ProjectProvider> projectProvider;
  const platform::rx::PublishRelay<EntityPayload> pendingInvitationStepCompleteRelay;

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
  void configureCell(platform::ui::CollectionViewCell& cell, const AnyHashable& item) override;
  void validateForm() override;
  void saveEntity() override { answerInvitations(); }

  // Writes every pending membership with its answer; the screen's primary button calls it.
  void answerInvitations();
  // A tapped row (main thread): its check mark flips.
  void toggleInvitation(const AnyHashable& row);
  void didSelectEntity(const AnyHashable& entity, EntityType type) override;
  // Rows in points: 45 for the title and the invitations, 96 for the save row, 0 (automatic) for the help text.
  static double rowHeight(PendingInvitationSection section);

  // The rows of the links, in order; owner links give one row for the whole organisation.
  static std::vector<PendingInviteViewModel> rows(const std::vector<InviteOrgProjectLink>& links);
  static InviteOrgProjectLink withInvitedProjects(const InviteOrgLink& link,
                                                  const std::vector<ProjectViewModel>& organizationProjects);

 private:
  void receiveRows(std::vector<PendingInviteViewModel> rows);

  mutable std::mutex stateMutex_;
  std::vector<PendingInviteViewModel> pendingInvites_;
  // Rows delivered before: a row the user cleared stays cleared when the rows come again.
  std::set<std::string> deliveredRowIds_;
  std::vector<MembershipViewModel> originalInvitations_;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::PendingInviteViewModel> {
  std::size_t operator()(const tavrine::PendingInviteViewModel& row) const;
};
