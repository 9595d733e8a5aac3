#pragma once
// A person known to the system: the stored record of a "users" document
// (UserDbModel) and the value every other area handles (UserViewModel).
// Reading a document never fails: a missing, null or mistyped field takes
// its default (empty texts, false, the 2001 reference date, the unknown-user
// id as author). Plain values, safe to copy across threads.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/data/RecordFields.h"
#include "platform/docdb/Timestamp.h"
#include "platform/docdb/Value.h"
#include "platform/plist/Coding.h"
#include "platform/rx/ElementInstances.h"

namespace tavrine {

class PhoneNumberPresenter;

// The author of records whose "createdBy" or "modifiedBy" is missing.
inline constexpr std::string_view unknownUserId = fallbackUserId;

struct UserViewModel;

struct UserDbModel {
  std::string id;
  std::string firstName;
  std::string lastName;
  std::string email;
  std::string phoneNumber;
  std::string firebaseUserId;
  bool isKelm = false;
  bool isTestUser = false;
  std::optional<std::string> languagePreference;
  std::optional<platform::docdb::Timestamp> tosAcceptDate;
  bool isAnonymous = false;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  static UserDbModel initFromDictionary(const platform::docdb::Map& map);
  // The twelve fields always written, then the optional dates and texts when
  // present and the two flags only when true.
  platform::docdb::Map toDictionary() const;
  UserViewModel toViewModel() const;

  friend bool operator==(const UserDbModel&, const UserDbModel&) = default;
};

struct UserViewModel {
  using BackingDbModel = UserDbModel;

  std::string firstName;
  std::string lastName;
  std::string email;
  std::string phoneNumber;  // dialing code, "|~|", national number; empty when none
  std::string id;
  std::string firebaseUserId;
  bool isKelm = false;
  bool isTestUser = false;
  std::optional<platform::docdb::Timestamp> tosAcceptDate;
  std::optional<std::string> languagePreference;
  bool isAnonymous = false;
  platform::docdb::Timestamp modifiedDate;
  platform::docdb::Timestamp creationDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // Empty texts and flags, both dates one reading of the clock.
  static UserViewModel initEmpty();
  static UserViewModel makeEmpty() { return initEmpty(); }
  bool isEmpty() const { return id.empty(); }

  UserDbModel toDbModel() const;
  // "given family" for a named person; the localized "not_available" for a
  // guest and for the unknown user.
  std::string displayName() const;
  // The localized "title_guest_user" for a guest, the e-mail address, or
  // the presentable phone number when the address is blank.
  std::string contactLabel(const PhoneNumberPresenter& presenter) const;
  std::string dialingCode() const;
  std::string nationalPhoneNumber() const;
  // Deleted now by `userId`; an already deleted user is returned as it is.
  UserViewModel markedDeleted(const std::string& userId) const;
  std::string debugDescription() const;

  UserViewModel() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  UserViewModel(const UserViewModel&);
  UserViewModel(UserViewModel&&) noexcept;
  UserViewModel& operator=(const UserViewModel&);
  UserViewModel& operator=(UserViewModel&&) noexcept;
  ~UserViewModel();

  friend bool operator==(const UserViewModel&, const UserViewModel&);
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::UserViewModel> {
  std::size_t operator()(const tavrine::UserViewModel& user) const;
};
template <>
struct std::hash<tavrine::UserDbModel> {
  std::size_t operator()(const tavrine::UserDbModel& user) const;
};

// The keyed form kept in the user preferences: the field names as keys,
// dates as property-list dates; "tosAcceptDate" and "languagePreference"
// only when present. A missing or mistyped other key fails the decode.
template <>
struct platform::plist::Coding<tavrine::UserViewModel> {
  static Value encode(const tavrine::UserViewModel& user);
  static tavrine::UserViewModel decode(const Value& value);
};

// The stream classes of these values are compiled once, in UserStreams.cpp.
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::UserViewModel, extern)
PLATFORM_RX_ELEMENT_INSTANCES(::std::optional<tavrine::UserViewModel>, extern)
PLATFORM_RX_ELEMENT_INSTANCES(::std::vector<tavrine::UserViewModel>, extern)
