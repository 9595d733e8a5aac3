#pragma once
// An invitation: the map under a membership record's "invitation" key (it is
// no document of its own), its in-memory form, and the invitation state that
// the membership stores as 33, 42, 76 or 80. Plain values; the reader never fails.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Tavrine/shared/coded/CodedEnum.h"
#include "Tavrine/shared/coded/CommunicationLanguage.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"
#include "platform/plist/Coding.h"

namespace tavrine {

enum class InvitationStatus : int { notInvitedYet = 33, notRespondedYet = 42, accepted = 76, declined = 80 };

template <>
struct CodedEnumTable<InvitationStatus> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<InvitationStatus, int>, 4> cases{{
      {InvitationStatus::notInvitedYet, 33},
      {InvitationStatus::notRespondedYet, 42},
      {InvitationStatus::accepted, 76},
      {InvitationStatus::declined, 80},
  }};
};

struct InvitationViewModel;

struct InvitationDbModel {
  std::string firstName;
  std::string lastName;
  std::string email;
  std::string phoneNumber;
  std::string language;
  std::optional<platform::docdb::Timestamp> resendDate;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;

  // All ten keys; no resend date is written as null.
  platform::docdb::Map toDictionary() const;
  static InvitationDbModel initFromDictionary(const platform::docdb::Map& map);
  InvitationViewModel toViewModel() const;
  // The language becomes "en" and the phone's "|~|" one space.
  static InvitationDbModel fromViewModel(const InvitationViewModel& invitation);

  friend bool operator==(const InvitationDbModel&, const InvitationDbModel&) = default;
};

struct InvitationViewModel {
  std::string firstName;
  std::string lastName;
  std::string email;
  std::string phoneNumber;  // dialing code, "|~|", national number (as stored when read back)
  CommunicationLanguage language = CommunicationLanguage::english;
  std::optional<platform::docdb::Timestamp> resendDate;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;

  std::size_t hash() const;
  friend bool operator==(const InvitationViewModel&, const InvitationViewModel&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::InvitationViewModel> {
  std::size_t operator()(const tavrine::InvitationViewModel& invitation) const { return invitation.hash(); }
};

// The coded form: every key required but "resendDate"; a language other than "en" fails.
template <>
struct platform::plist::Coding<tavrine::InvitationViewModel> {
  static Value encode(const tavrine::InvitationViewModel& invitation);
  static tavrine::InvitationViewModel decode(const Value& value);
};
