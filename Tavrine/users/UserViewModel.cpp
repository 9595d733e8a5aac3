/*
 * Converts a user between its document map, UserDbModel, UserViewModel and the coded property-list
 * form, and derives its display texts, its deleted copy and its hash. A document is read through
 * initFromDictionary and toViewModel, and written through toDbModel and toDictionary. The two
 * readers differ in strictness: a document with missing fields gets defaults, while the coded form
 * throws. The conversions and the hash name each field by hand, so a new field has to be added to
 * all of them.
 */
#include "Tavrine/users/UserViewModel.h"
#include "Tavrine/shared/PersonName.h"

#include <chrono>

#include "Tavrine/data/TimestampCoding.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace docdb = platform::docdb;
namespace plist = platform::plist;

namespace {

// Turns the nanoseconds into a fraction: 5 s and 250000000 ns give 5.25. It serves the debug text
// only; the hash reads the two whole numbers themselves.
Date secondsOf(const docdb::Timestamp& t) {
  return static_cast<Date>(t.seconds()) + static_cast<Date>(t.nanoseconds()) / 1e9;
}

// The two parts of a stored phone number; none without the separator.
std::optional<std::pair<std::string, std::string>> phoneParts(const std::string& phoneNumber) {
  // For "+44|~|7911|~|extra" first is 3, rest is 6 and second is 10, so the parts are "+44" and
  // the four characters "7911". Without a second separator the national part runs to the end of
  // the text.
  const auto first = phoneNumber.find(compositeIdSeparator);
  if (first == std::string::npos) return std::nullopt;
  const auto rest = first + compositeIdSeparator.size();
  const auto second = phoneNumber.find(compositeIdSeparator, rest);
  return std::pair{phoneNumber.substr(0, first),
                   phoneNumber.substr(rest, second == std::string::npos ? std::string::npos : second - rest)};
}

// A template because both models have the same member names. Whatever is hashed here must also
// take part in equality, or equal users could land in different buckets of an unordered container.
template <class User>
void hashUser(std::size_t& seed, const User& u) {
  // Pointers avoid copying eight strings for each hash.
  for (const std::string* text : {&u.id, &u.firstName, &u.lastName, &u.email, &u.phoneNumber, &u.firebaseUserId,
                                  &u.createdBy, &u.modifiedBy}) {
    hashCombine(seed, *text);
  }
  for (bool flag : {u.isKelm, u.isTestUser, u.isAnonymous, u.isDeleted}) hashCombine(seed, flag);
  hashCombine(seed, u.languagePreference);
  // The loop below skips a missing date, so its presence is mixed in separately.
  hashMix(seed, u.tosAcceptDate ? 1 : 0);
  for (const docdb::Timestamp* t : {u.tosAcceptDate ? &*u.tosAcceptDate : nullptr, &u.modifiedDate, &u.creationDate}) {
    if (!t) continue;
    hashCombine(seed, t->seconds());
    hashCombine(seed, t->nanoseconds());
  }
}

}  // namespace

// A missing field or one of the wrong type gets a default instead of failing, so one damaged
// document can't stop a whole list from being read.
UserDbModel UserDbModel::initFromDictionary(const docdb::Map& map) {
  UserDbModel u;
  u.id = record::text(map, "id");
  u.firstName = record::text(map, "firstName");
  u.lastName = record::text(map, "lastName");
  u.email = record::text(map, "email");
  u.phoneNumber = record::text(map, "phoneNumber");
  u.firebaseUserId = record::text(map, "firebaseUserId");
  u.isKelm = record::flag(map, "isKelm");
  u.isTestUser = record::flag(map, "isTestUser");
  u.languagePreference = record::optionalText(map, "languagePreference");
  u.tosAcceptDate = record::optionalTimestamp(map, "tosAcceptDate");
  u.isAnonymous = record::flag(map, "isAnonymous");
  u.modifiedDate = record::timestamp(map, "modifiedDate");
  u.creationDate = record::timestamp(map, "creationDate");
  // Without a recorded author the id falls back to unknownUserId, for which displayName shows no
  // name.
  u.createdBy = record::text(map, "createdBy", unknownUserId);
  u.modifiedBy = record::text(map, "modifiedBy", unknownUserId);
  u.isDeleted = record::flag(map, "isDeleted");
  return u;
}

docdb::Map UserDbModel::toDictionary() const {
  // These twelve keys are written even when empty or false, so clearing an e-mail reaches the
  // document as an empty text.
  docdb::Map map{
      {"id", id},
      {"firstName", firstName},
      {"lastName", lastName},
      {"firebaseUserId", firebaseUserId},
      {"phoneNumber", phoneNumber},
      {"email", email},
      {"isAnonymous", isAnonymous},
      {"modifiedDate", modifiedDate},
      {"creationDate", creationDate},
      {"modifiedBy", modifiedBy},
      {"createdBy", createdBy},
      {"isDeleted", isDeleted},
  };
  // The remaining keys appear only when set. A write that merges this map into a document
  // therefore can't clear an old flag, date or language; that takes replacing the whole document.
  // On reading, an absent flag is false again.
  if (tosAcceptDate) map["tosAcceptDate"] = *tosAcceptDate;
  if (languagePreference) map["languagePreference"] = *languagePreference;
  if (isKelm) map["isKelm"] = true;
  if (isTestUser) map["isTestUser"] = true;
  return map;
}

UserViewModel UserDbModel::toViewModel() const {
  UserViewModel v;
  v.firstName = firstName;
  v.lastName = lastName;
  v.email = email;
  v.phoneNumber = phoneNumber;
  v.id = id;
  v.firebaseUserId = firebaseUserId;
  v.isKelm = isKelm;
  v.isTestUser = isTestUser;
  v.tosAcceptDate = tosAcceptDate;
  v.languagePreference = languagePreference;
  v.isAnonymous = isAnonymous;
  v.modifiedDate = modifiedDate;
  v.creationDate = creationDate;
  v.createdBy = createdBy;
  v.modifiedBy = modifiedBy;
  v.isDeleted = isDeleted;
  return v;
}

// The values are matched to the members of UserDbModel by position. Many neighbours are strings,
// so a swapped pair would still compile and silently store, say, the e-mail as the phone number.
UserDbModel UserViewModel::toDbModel() const {
  return UserDbModel{id,           firstName,    lastName,  email,      phoneNumber, firebaseUserId,
                     isKelm,       isTestUser,   languagePreference, tosAcceptDate, isAnonymous,
                     modifiedDate, creationDate, createdBy, modifiedBy, isDeleted};
}

UserViewModel UserViewModel::initEmpty() {
  UserViewModel u;
  // One reading of the clock serves both dates, so a new user's creation and modified dates are
  // equal.
  const auto now = docdb::Timestamp::now();
  u.modifiedDate = now;
  u.creationDate = now;
  return u;
}

std::string UserViewModel::displayName() const {
  // The anonymous flag and the unknown id win even when names are filled in.
  if (isAnonymous || id == unknownUserId) return platform::strings::localized("not_available");
  return personDisplayName(firstName, lastName);
}

std::string UserViewModel::contactLabel(const PhoneNumberPresenter& presenter) const {
  if (isAnonymous) return platform::strings::localized("title_guest_user");
  // An e-mail of spaces counts as blank too, and the presenter then formats the number:
  // "+44|~|7911123456" becomes "+44 7911 123456".
  if (isBlank(email)) return presenter.presentablePhoneNumber(phoneNumber);
  return email;
}

// Empty for a number without the separator: "+447911123456" isn't split by guessing where the
// country code ends.
std::string UserViewModel::dialingCode() const {
  auto parts = phoneParts(phoneNumber);
  return parts ? parts->first : std::string();
}

std::string UserViewModel::nationalPhoneNumber() const {
  auto parts = phoneParts(phoneNumber);
  return parts ? parts->second : std::string();
}

UserViewModel UserViewModel::markedDeleted(const std::string& userId) const {
  // A second deletion returns the record unchanged, so the date and the user of the first one are
  // kept.
  if (isDeleted) return *this;
  // Changes a copy only; storing it is left to the caller.
  UserViewModel copy = *this;
  copy.isDeleted = true;
  copy.modifiedDate = docdb::Timestamp::now();
  copy.modifiedBy = userId;
  return copy;
}

// Gives the account id only as "set" or "none", so the id itself doesn't reach the text. Names,
// e-mail and phone number do appear in full.
std::string UserViewModel::debugDescription() const {
  auto flag = [](bool b) { return b ? "true" : "false"; };
  std::string out = "id: " + id + ", firstName: " + firstName + ", lastName: " + lastName + ", email: " + email +
                    ", phoneNumber: " + phoneNumber + ", firebaseUserId: " + std::string(firebaseUserId.empty() ? "none" : "set") +
                    ", isKelm: " + flag(isKelm) + ", isTestUser: " + flag(isTestUser) + ", tosAcceptDate: ";
  out += tosAcceptDate ? formattedUtc(secondsOf(*tosAcceptDate), DateFormat::day) : "null";
  // A missing language prints as "null", like a missing terms date.
  out += ", languagePreference: " + languagePreference.value_or("null");
  out += ", modifiedBy: " + modifiedBy;
  out += ", creationDate: " + formattedUtc(secondsOf(creationDate), DateFormat::dateTimeZone);
  out += ", createdBy: " + createdBy;
  // The first literal is made a std::string because two character pointers can't be added.
  out += std::string(", isDeleted: ") + flag(isDeleted);
  return out;
}

}  // namespace tavrine

// Uses the same field order and seed as the hash of UserDbModel below, so the two can't drift
// apart.
std::size_t std::hash<tavrine::UserViewModel>::operator()(const tavrine::UserViewModel& user) const {
  std::size_t seed = 0;
  tavrine::hashUser(seed, user);
  return seed;
}

std::size_t std::hash<tavrine::UserDbModel>::operator()(const tavrine::UserDbModel& user) const {
  std::size_t seed = 0;
  tavrine::hashUser(seed, user);
  return seed;
}

// The key names must match those in decode. Unlike the document map, this form writes both flags
// even when they are false, because decode requires them.
platform::plist::Value platform::plist::Coding<tavrine::UserViewModel>::encode(const tavrine::UserViewModel& u) {
  KeyedEncoder e;
  e.encode("firstName", u.firstName);
  e.encode("lastName", u.lastName);
  e.encode("email", u.email);
  e.encode("phoneNumber", u.phoneNumber);
  e.encode("id", u.id);
  e.encode("firebaseUserId", u.firebaseUserId);
  e.encode("isKelm", u.isKelm);
  e.encode("isTestUser", u.isTestUser);
  // A missing date or language writes no key at all, which decode reads back as missing.
  if (u.tosAcceptDate) e.encode("tosAcceptDate", *u.tosAcceptDate);
  e.encodeIfPresent("languagePreference", u.languagePreference);
  e.encode("isAnonymous", u.isAnonymous);
  e.encode("modifiedDate", u.modifiedDate);
  e.encode("creationDate", u.creationDate);
  e.encode("createdBy", u.createdBy);
  e.encode("modifiedBy", u.modifiedBy);
  e.encode("isDeleted", u.isDeleted);
  // finish is called on the moved encoder, so e must not be used afterwards.
  return std::move(e).finish();
}

// Throws a DecodingError when a required key is missing, so coded data written before a new
// required field existed would no longer decode. Only the terms date and the language may be
// absent.
tavrine::UserViewModel platform::plist::Coding<tavrine::UserViewModel>::decode(const Value& value) {
  KeyedDecoder d(value);
  tavrine::UserViewModel u;
  u.firstName = d.decode<std::string>("firstName");
  u.lastName = d.decode<std::string>("lastName");
  u.email = d.decode<std::string>("email");
  u.phoneNumber = d.decode<std::string>("phoneNumber");
  u.id = d.decode<std::string>("id");
  u.firebaseUserId = d.decode<std::string>("firebaseUserId");
  u.isKelm = d.decode<bool>("isKelm");
  u.isTestUser = d.decode<bool>("isTestUser");
  u.tosAcceptDate = d.decodeIfPresent<platform::docdb::Timestamp>("tosAcceptDate");
  u.languagePreference = d.decodeIfPresent<std::string>("languagePreference");
  u.isAnonymous = d.decode<bool>("isAnonymous");
  u.modifiedDate = d.decode<platform::docdb::Timestamp>("modifiedDate");
  u.creationDate = d.decode<platform::docdb::Timestamp>("creationDate");
  u.createdBy = d.decode<std::string>("createdBy");
  u.modifiedBy = d.decode<std::string>("modifiedBy");
  u.isDeleted = d.decode<bool>("isDeleted");
  return u;
}

namespace tavrine {

// Defaulted here instead of in the class, so other files call these definitions and don't generate
// their own.
UserViewModel::UserViewModel(const UserViewModel&) = default;
// noexcept lets a growing std::vector move its users; otherwise it would copy them with all their
// strings.
UserViewModel::UserViewModel(UserViewModel&&) noexcept = default;
UserViewModel& UserViewModel::operator=(const UserViewModel&) = default;
UserViewModel& UserViewModel::operator=(UserViewModel&&) noexcept = default;
UserViewModel::~UserViewModel() = default;
// Compares member by member, so a new member takes part without a change here, while hashUser has
// to be extended by hand.
bool operator==(const UserViewModel&, const UserViewModel&) = default;

}  // namespace tavrine
