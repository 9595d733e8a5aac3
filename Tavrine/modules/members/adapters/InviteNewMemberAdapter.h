#pragma once
// The logic of the invite-new-member form: a name and either an e-mail address
// or a phone number with its dialing code describe a person who is not yet a
// member. It writes nothing: the invite action builds the person, marked as
// needing an invitation, for the member form, which saves the membership and
// sends the message later.
//
// The inputs sit in relays the screen feeds; every change of any of them
// validates the form on genericScheduler and publishes the answer on
// isValidFormSubject. buildInvitedMember reads the relays' current values on
// the caller's thread. Create with std::make_shared.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "Tavrine/members/MemberRows.h"
#include "Tavrine/shared/coded/MemberInvitationMethod.h"
#include "Tavrine/ui_kit/ViewSection.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/pickers/adapters/DialingCodeSelectionAdapter.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/PublishRelay.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class AvatarGenerator;
class PhoneNumberObfuscator;

class InviteNewMemberAdapter : public BaseCreateEntityAdapter<DummyViewModel, DummySection> {
 public:
  InviteNewMemberAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                         std::shared_ptr<PermissionResolver> permissionResolver,
                         std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                         std::shared_ptr<EntityIdGenerator> entityIdGenerator,
                         std::shared_ptr<const AvatarGenerator> avatarGenerator,
                         std::shared_ptr<const PhoneNumberObfuscator> phoneNumberObfuscator);
  ~InviteNewMemberAdapter() override;

  const std::shared_ptr<const AvatarGenerator> avatarGenerator;
  const std::shared_ptr<const PhoneNumberObfuscator> phoneNumberObfuscator;

  // The inputs, as the screen hands them over (trimmed).
  const platform::rx::BehaviorSubject<DialingCodeSelectionViewModel> selectedDialingCodeSubject{emptyDialingCode()};
  const platform::rx::BehaviorRelay<std::string> providedPhoneNumberRelay{""};
  const platform::rx::BehaviorRelay<MemberInvitationMethod> selectedInvitationMethodRelay{MemberInvitationMethod::email};
  const platform::rx::BehaviorRelay<std::string> providedEmailRelay{""};
  const platform::rx::BehaviorRelay<std::string> providedNameRelay{""};
  // Whether the invite button may be pressed.
  const platform::rx::BehaviorSubject<bool> isValidFormSubject{false};
  const platform::rx::PublishRelay<UserActionResult> actionResultRelay;

  std::string formUserId() const;
  AvatarImage formUserAvatar() const;

  EntityType entityType() const override { return EntityType::projectMember; }
  bool usesCollectionView() const override { return false; }
  void bindForm() override;
  std::vector<AnyHashable> items(DummySection) override { return {}; }
  std::string reuseIdentifier(IndexPath) const override { return {}; }
  void validateForm() override;

  // A new record id for the person, with its avatar.
  void prepareFormUser();
  MemberSelectionViewModel buildInvitedMember() const;

  // The rule the invite button follows. With no dialing code known the code
  // check is skipped; the phone must be six digits or more.
  static bool isValidInput(const std::string& name, MemberInvitationMethod method, const std::string& email,
                           const std::optional<std::string>& dialingCode, const std::string& phone);
  static DialingCodeSelectionViewModel emptyDialingCode();
  // The chosen dialing code; none when the subject cannot be read.
  std::optional<DialingCodeSelectionViewModel> currentDialingCode() const;

 private:

  mutable platform::Mutex userMutex_;
  std::string formUserId_ GUARDED_BY(userMutex_);
  AvatarImage formUserAvatar_ GUARDED_BY(userMutex_);
};

}  // namespace tavrine
