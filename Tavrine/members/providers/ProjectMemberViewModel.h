#pragma once
// A member of a project or organisation as providers and screens carry it:
// one membership joined with its user record, with whether the user is
// registered and signed in, and a generated avatar. Members are written back
// as their membership (`membership()`), never as a record of their own.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/members/MemberLiteViewModel.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/plist/Coding.h"
#include "platform/rx/ElementInstances.h"

namespace platform::images {
class ImageCodec;
}

namespace tavrine {

class AvatarGenerator;

struct ProjectMemberViewModel {
  using BackingDbModel = MembershipDbModel;

  std::string id;  // the membership's id
  std::string userId;
  std::string projectId;
  std::string orgId;
  bool isRegistered = false;
  std::string firstName;
  std::string lastName;
  std::string email;
  std::string phoneNumber;
  bool isSignedInUser = false;
  TavrineRole role = TavrineRole::viewer;
  std::vector<KnownLanguage> languageAccess;
  std::vector<PermissionAwareEntity> permissions;
  std::vector<std::uint8_t> avatar;  // PNG; empty when none could be made
  std::optional<platform::docdb::Timestamp> invitationAnswerDate;
  InvitationStatus invitationStatus = InvitationStatus::notInvitedYet;
  std::optional<InvitationViewModel> invitation;
  UserViewModel associatedUser;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // The member of `membership`, whose user is `user`; the avatar is drawn for the user id.
  static ProjectMemberViewModel initFromMembership(const UserViewModel& user, const MembershipViewModel& membership,
                                                   const AvatarGenerator& avatarGenerator,
                                                   const std::string& signedInUserId,
                                                   const platform::images::ImageCodec& codec);
  // The blank member of the member form.
  static ProjectMemberViewModel initEmpty();
  static ProjectMemberViewModel makeEmpty() { return initEmpty(); }
  // A member a record names but the project no longer has; every date one reading of the clock.
  static ProjectMemberViewModel makeNotAvailable();

  bool isEmpty() const { return id.empty(); }
  // The localized "title_guest_user" for a guest, else the given and family names.
  std::string displayName() const;
  // As filters and tasks hold it; an avatar that is no readable image is left out.
  MemberLiteViewModel lite() const;
  MembershipViewModel membership() const;
  // The membership's record: members are written as their membership.
  MembershipDbModel toDbModel() const { return membership().toDbModel(); }
  // Role, languages, permissions and invitation from the membership; the rest kept.
  ProjectMemberViewModel withMembership(const MembershipViewModel& membership) const;
  ProjectMemberViewModel markedDeleted(const std::string& userId) const;

  ProjectMemberViewModel() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  ProjectMemberViewModel(const ProjectMemberViewModel&);
  ProjectMemberViewModel(ProjectMemberViewModel&&) noexcept;
  ProjectMemberViewModel& operator=(const ProjectMemberViewModel&);
  ProjectMemberViewModel& operator=(ProjectMemberViewModel&&) noexcept;
  ~ProjectMemberViewModel();

  friend bool operator==(const ProjectMemberViewModel&, const ProjectMemberViewModel&);
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::ProjectMemberViewModel> {
  std::size_t operator()(const tavrine::ProjectMemberViewModel& m) const;
};

// The serialised form (task assignments embed members): keys are the field
// names; every key is required but "invitationAnswerDate" and "invitation".
template <>
struct platform::plist::Coding<tavrine::ProjectMemberViewModel> {
  static Value encode(const tavrine::ProjectMemberViewModel& member);
  static tavrine::ProjectMemberViewModel decode(const Value& value);
};

// The stream classes of these values are compiled once, in ProjectMemberStreams.cpp.
PLATFORM_RX_ELEMENT_INSTANCES(::std::vector<tavrine::ProjectMemberViewModel>, extern)
