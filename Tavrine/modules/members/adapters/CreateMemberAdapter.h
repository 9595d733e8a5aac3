#pragma once
// The logic of the member form: adds a member to the current project, shows
// and edits an existing member or invitee, resends a pending invitation and
// removes a member. It never writes itself: saving and removing leave as
// payloads for the members list, which writes the membership and invites.
//
// The roles offered follow the signed-in user's role in the organisation (a
// developer adds no owner and cannot touch an owner's membership; nobody is
// offered the super-user role); full-access roles work on all languages,
// limited ones on the project's languages the form selects. Nobody changes
// their own membership.
//
// Form state is changed on genericScheduler (the screen's calls and the
// subscriptions) and sits behind a lock; the signed-in user's context is read
// on networkScheduler, the resend runs there. Create with std::make_shared.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/members/MemberRows.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/modules/members/adapters/MemberFormRows.h"
#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "Tavrine/ui_kit/HeaderWithTitleViewModel.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "Tavrine/pickers/adapters/LanguageSelectionAdapter.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/docdb/Timestamp.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/sync/Mutex.h"

namespace platform::images {
class ImageCodec;
}

namespace tavrine {

class EmailService;
class SmsService;
class PhoneNumberObfuscator;
class PhoneNumberPresenter;
class TavrineAnalytics;

// What the form holds; the initial values are the defaults.
struct MemberFormState {
  platform::docdb::Timestamp pendingInvitationCreationDate = platform::docdb::Timestamp::now();
  std::string pendingInvitationCreatedBy;
  std::string memberFirstName, memberLastName, memberEmail;
  std::string displayedMemberPhone;  // formatted or masked
  std::string memberPhoneNumber;     // as stored: dialing code, "|~|", number
  std::string userId;
  std::optional<platform::docdb::Timestamp> resendDate;
  std::optional<platform::docdb::Timestamp> invitationAnswerDate;
  bool isMemberRegisteredUser = false;
  UserViewModel associatedUser = UserViewModel::initEmpty();
  bool memberSelected = false;
  bool memberRequiresInvitation = false;
  InvitationStatus memberInvitationStatus = InvitationStatus::notInvitedYet;
  std::optional<InvitationViewModel> memberInvitation;
  MemberInvitationMethod memberInvitationMethod = MemberInvitationMethod::email;
  std::vector<PermissionAwareEntity> customPermissions;
  std::set<KnownLanguage> selectedLanguages;
  std::vector<TavrineRole> availableRoles;
  TavrineRole selectedRole = TavrineRole::viewer;
  bool isDisplayingMembershipForSignedInUser = false;
  bool canSignedInUserAlterMembership = false;
  // A person picked, or a role or language chosen, since the member was loaded or saved.
  bool choiceMade = false;
  // The role rows show a choice made by a click; drawn anew when another member is loaded.
  bool roleRowsMarkedByHand = false;
  bool roleRowsToRedraw = false;
};

class CreateMemberAdapter : public BaseCreateEntityAdapter<ProjectMemberViewModel, CreateMemberSection>,
                            public EntitySelectionDelegate,
                            public SingleLanguageSelectionDelegate,
                            public HeaderInfoDelegate,
                            public InviteMemberDelegate {
 public:
  // The signed-in user's memberships as the permission resolver last loaded them.
  using SignedInMemberships = std::function<std::vector<MembershipViewModel>()>;

  CreateMemberAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                      std::shared_ptr<PermissionResolver> permissionResolver,
                      std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                      std::shared_ptr<EntityIdGenerator> entityIdGenerator, SignedInMemberships signedInMemberships,
                      std::shared_ptr<const AvatarGenerator> avatarGenerator,
                      std::shared_ptr<const platform::images::ImageCodec> imageCodec,
                      std::shared_ptr<const EmailService> emailService, std::shared_ptr<const SmsService> smsService,
                      std::shared_ptr<const PhoneNumberObfuscator> phoneNumberObfuscator,
                      std::shared_ptr<const PhoneNumberPresenter> phoneNumberPresenter,
                      std::shared_ptr<const TavrineAnalytics> tavrineAnalytics);
  ~CreateMemberAdapter() override;

  const SignedInMemberships signedInMemberships;
  const std::shared_ptr<const AvatarGenerator> avatarGenerator;
  const std::shared_ptr<const platform::images::ImageCodec> imageCodec;
  const std::shared_ptr<const EmailService> emailService;
  const std::shared_ptr<const SmsService> smsService;
  const std::shared_ptr<const PhoneNumberObfuscator> phoneNumberObfuscator;
  const std::shared_ptr<const PhoneNumberPresenter> phoneNumberPresenter;
  const std::shared_ptr<const TavrineAnalytics> tavrineAnalytics;

  const platform::rx::PublishRelay<SelectableEntityViewModel> roleSelectionRelay;
  const platform::rx::PublishRelay<KnownLanguage> languageSelectionRelay, languageDeselectionRelay;
  const platform::rx::PublishRelay<std::vector<IndexPath>> deselectRowRelay, selectRowRelay;
  const platform::rx::PublishRelay<bool> displayOrganizationMembers;
  const platform::rx::PublishSubject<MemberSelectionViewModel> didSelectMember;
  const platform::rx::BehaviorRelay<bool> canSignedInUserAlterMembershipRelay{false};
  // Whether a membership of the organisation other than the one named runs it; set by the
  // members list. Unset: yes (nothing to tell).
  std::function<bool(const std::string& membershipId)> othersRunOrganisation;
  // Why the member shown may neither leave nor take a lesser role, in the shared rules' words
  // as a sentence: it is the last to run the organisation. "" otherwise.
  std::string lastToRunNotice() const;

  MemberFormState form() const;
  TavrineRole fixedSignedInUsersRole() const;
  std::vector<KnownLanguage> fixedProjectLanguages() const;

  EntityType entityType() const override { return EntityType::projectMember; }
  bool usesCollectionView() const override { return false; }
  std::optional<IndexPath> saveRowIndexPath() const override {
    return IndexPath{static_cast<int>(CreateMemberSection::saveMember), 0};
  }
  void bindForm() override;
  void willReloadForm() override;
  std::vector<AnyHashable> items(CreateMemberSection section) override;
  std::string reuseIdentifier(IndexPath path) const override;
  void validateForm() override;
  void setDefaultValues() override;
  ProjectMemberViewModel buildEntity(bool markedDeleted) override { return buildProjectMember(markedDeleted); }
  void saveEntity() override { emitMemberPayload(); }
  void deleteEntity() override { deleteMember(); }

  // No member: a new one (create mode, defaults); a member: shown for editing (update mode).
  void loadMember(const std::optional<ProjectMemberViewModel>& member, bool reload);
  // The member as stored now, while it is open for editing: what only the
  // member changes (the answer to the invitation, the account) follows the
  // record, so that a save of the form does not undo it.
  void followStoredMember(const ProjectMemberViewModel& stored);
  ProjectMemberViewModel buildProjectMember(bool isDeleted);
  void emitMemberPayload();
  void deleteMember();
  void resendInvitation();
  // The signed-in user's role in the organisation and the project's languages, sorted.
  void loadSignedInUserContext();
  void selectMember(const MemberSelectionViewModel& member);
  void didSelectRole(const SelectableEntityViewModel& row);
  bool computeCanSignedInUserAlterMembership() const;
  // Whether the form holds a choice not saved yet: for a member shown, a role
  // or languages other than stored; for a new one, a person picked or a role or
  // language chosen. Nothing while a shown membership may not be altered here.
  bool holdsUnsavedChoice() const;

  void didSelectEntity(const SelectableEntityViewModel& entity, EntityType type, BaseCollectionViewCell* cell) override;
  void didSelectLanguage(const KnownLanguage& language) override;
  void didDeselectLanguage(const KnownLanguage& language) override;
  void didTapOnHeaderInfo(const HeaderWithTitleViewModel& header) override;
  void didTapOnSectionButton(int) override {}
  void didTapOnInvite(const InviteMemberButtonViewModel& button) override;

  // 45 points for the three titles (35 on the desktop idiom), 0 (automatic) for the rest.
  static double rowHeight(CreateMemberSection section, bool runningInMac);

 private:
  template <typename F>
  auto withForm(F f) const {
    platform::MutexLock lock(formMutex_);
    return f(form_);
  }
  template <typename F>
  auto changeForm(F f) {
    platform::MutexLock lock(formMutex_);
    return f(form_);
  }
  bool rowAcceptsTaps(const MemberFormState& state) const;
  // Whether the signed-in user may give the role here, by the shared rules the backends ask.
  bool mayGive(TavrineRole role) const;
  std::optional<SelectableEntityViewModel> makeRoleRow(TavrineRole role, const MemberFormState& state) const;
  LanguageSelectionViewModel languageRow(const KnownLanguage& language, const MemberFormState& state) const;
  bool isCreateWorkflow() const;

  // Choices the screen sent that the generic scheduler has not handled yet: an Escape right
  // behind a click must see them as made.
  std::atomic<int> choicesOnTheWay_{0};
  struct ChoiceHandled {
    CreateMemberAdapter& adapter;
    ~ChoiceHandled() { --adapter.choicesOnTheWay_; }
  };
  mutable platform::Mutex formMutex_;
  MemberFormState form_ GUARDED_BY(formMutex_);
  TavrineRole fixedSignedInUsersRole_ GUARDED_BY(formMutex_) = TavrineRole::viewer;
  // The signed-in user's memberships as the shared rules read them.
  std::vector<access::Membership> fixedSignedInMemberships_ GUARDED_BY(formMutex_);
  std::vector<KnownLanguage> fixedProjectLanguages_ GUARDED_BY(formMutex_);
};

}  // namespace tavrine
