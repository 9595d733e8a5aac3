#pragma once
// A membership: one user's role in an organisation, or in one project of it,
// with the member's languages, the permissions that differ from the role's
// table and the invitation state. The stored record (one document of the
// top-level "membership" collection, id = document id) and the value the rest
// of the program works with. Plain values; the record reader never fails.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "AccessRules/AccessRules.h"
#include "Tavrine/members/Invitation.h"
#include "Tavrine/members/Permission.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/coded/TavrineRole.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"
#include "platform/plist/Coding.h"

namespace tavrine {

class LanguageProvider;
class PermissionDecoder;
struct MembershipViewModel;

struct MembershipDbModel {
  std::string id;
  std::string userId;
  std::string projectId;  // empty for a membership of the whole organisation
  std::string orgId;
  std::string role;  // the role's id
  std::vector<std::string> languages;
  std::vector<std::string> permissions;  // the deviations from the role's table
  std::optional<platform::docdb::Timestamp> invitationAnswerDate;
  std::int64_t invitationStatus = 0;
  std::optional<InvitationDbModel> invitation;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // All fifteen keys; an absent invitation or answer date is written as null.
  platform::docdb::Map toDictionary() const;
  static MembershipDbModel initFromDictionary(const platform::docdb::Map& map);
  MembershipViewModel toViewModel(const LanguageProvider& languageProvider,
                                  const PermissionDecoder& permissionDecoder) const;

  friend bool operator==(const MembershipDbModel&, const MembershipDbModel&) = default;
};

struct MembershipViewModel {
  using BackingDbModel = MembershipDbModel;

  std::string id;
  std::string userId;
  std::string projectId;
  std::string orgId;
  TavrineRole role = TavrineRole::viewer;
  std::vector<KnownLanguage> languages;
  std::vector<PermissionAwareEntity> permissions;
  std::optional<platform::docdb::Timestamp> invitationAnswerDate;
  InvitationStatus invitationStatus = InvitationStatus::notRespondedYet;
  std::optional<InvitationViewModel> invitation;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  MembershipDbModel toDbModel(const PermissionDecoder& permissionDecoder) const;
  // With the default tables; the decoder holds no state, so both give the same record.
  MembershipDbModel toDbModel() const;
  // Deleted now by the user; an already deleted membership stays as it is.
  MembershipViewModel markedDeleted(const std::string& userId) const;
  MembershipViewModel withInvitation(const std::string& userId, const InvitationViewModel& invitation,
                                     InvitationStatus status,
                                     const std::optional<platform::docdb::Timestamp>& answerDate) const;
  // The invitee's answer: status and answer date, and, so that other members'
  // incremental reads see it, the modification date and author.
  MembershipViewModel withInvitationAnswer(InvitationStatus status, const platform::docdb::Timestamp& answerDate,
                                           const std::string& answeredBy) const;
  bool isEmpty() const { return userId.empty(); }
  std::size_t hash() const;

  MembershipViewModel() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  MembershipViewModel(const MembershipViewModel&);
  MembershipViewModel(MembershipViewModel&&) noexcept;
  MembershipViewModel& operator=(const MembershipViewModel&);
  MembershipViewModel& operator=(MembershipViewModel&&) noexcept;
  ~MembershipViewModel();

  friend bool operator==(const MembershipViewModel&, const MembershipViewModel&);
};

// The memberships as the shared rules read them, in their order.
std::vector<access::Membership> rulesMembershipsOf(const std::vector<MembershipViewModel>& memberships);
// One membership, or a member's, as the shared rules read it, without its languages.
template <class Record>
access::Membership rulesMembershipOf(const Record& m) {
  return {m.orgId, m.projectId, std::string(toRaw(m.role)), {}};
}

}  // namespace tavrine

// Compiled once, in Membership.cpp.
extern template class std::vector<tavrine::MembershipViewModel>;

template <>
struct std::hash<tavrine::MembershipViewModel> {
  std::size_t operator()(const tavrine::MembershipViewModel& membership) const { return membership.hash(); }
};

// A permission of a membership: the entity code, the verbs and the display purpose.
template <>
struct platform::plist::Coding<tavrine::PermissionAwareEntity> {
  static Value encode(const tavrine::PermissionAwareEntity& permission);
  static tavrine::PermissionAwareEntity decode(const Value& value);
};

// The copy kept in the user settings. Every key is required but
// "invitationAnswerDate" and "invitation"; languages are kept as locale ids
// and an unknown role id fails the whole archive.
template <>
struct platform::plist::Coding<tavrine::MembershipViewModel> {
  static Value encode(const tavrine::MembershipViewModel& membership);
  static tavrine::MembershipViewModel decode(const Value& value);
};
