/*
 * Converts an invitation between its stored map, the typed InvitationDbModel and the
 * InvitationViewModel. Reading goes through initFromDictionary and then toViewModel; writing goes
 * through fromViewModel and then toDictionary. Map reading is lenient and fills in defaults, while
 * the plist coding at the end is strict and throws on a language it cannot parse. The stored round
 * trip normalises the language and the phone separator, so it need not give back the value that
 * went in.
 */
#include "Tavrine/members/Invitation.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/data/RecordHashing.h"
#include "Tavrine/members/RecordSupport.h"

namespace tavrine {

namespace docdb = platform::docdb;

docdb::Map InvitationDbModel::toDictionary() const {
  return {{"firstName", firstName},
          {"lastName", lastName},
          {"email", email},
          {"phoneNumber", phoneNumber},
          {"language", language},
          {"resendDate", resendDate ? docdb::Value(*resendDate) : docdb::Value()},
          {"creationDate", creationDate},
          {"modifiedDate", modifiedDate},
          {"createdBy", createdBy},
          {"modifiedBy", modifiedBy}};
}

// Wrongly typed entries count as missing: a firstName of 4 reads as "", and a creationDate holding
// the text "yesterday" reads as referenceDate().
InvitationDbModel InvitationDbModel::initFromDictionary(const docdb::Map& map) {
  InvitationDbModel r;
  r.firstName = record::text(map, "firstName");
  r.lastName = record::text(map, "lastName");
  r.email = record::text(map, "email");
  r.phoneNumber = record::text(map, "phoneNumber");
  r.language = record::text(map, "language");
  r.resendDate = record::optionalTimestamp(map, "resendDate");
  r.creationDate = record::timestamp(map, "creationDate");
  r.modifiedDate = record::timestamp(map, "modifiedDate");
  // A missing author becomes fallbackUserId rather than empty text.
  r.createdBy = record::text(map, "createdBy", fallbackUserId);
  r.modifiedBy = record::text(map, "modifiedBy", fallbackUserId);
  return r;
}

InvitationViewModel InvitationDbModel::toViewModel() const {
  // One language exists: whatever was stored reads as English.
  return {firstName,  lastName,     email,     phoneNumber, CommunicationLanguage::english,
          resendDate, creationDate, modifiedDate, createdBy, modifiedBy};
}

// "+44|~|7700900123" is stored as "+44 7700900123". toViewModel does not restore the separator, so
// a number read back cannot be split at "|~|".
InvitationDbModel InvitationDbModel::fromViewModel(const InvitationViewModel& v) {
  return {v.firstName,
          v.lastName,
          v.email,
          replacingAll(v.phoneNumber, "|~|", " "),
          std::string(toRaw(v.language)),
          v.resendDate,
          v.creationDate,
          v.modifiedDate,
          v.createdBy,
          v.modifiedBy};
}

std::size_t InvitationViewModel::hash() const {
  std::size_t seed = 0;
  hashCombine(seed, firstName);
  hashCombine(seed, lastName);
  hashCombine(seed, email);
  hashCombine(seed, phoneNumber);
  hashCombine(seed, std::string(toRaw(language)));
  // The presence flag goes in before the value, so an absent date and a present one feed different
  // sequences into the seed.
  hashMix(seed, resendDate ? 1 : 0);
  if (resendDate) hashCombine(seed, *resendDate);
  hashCombine(seed, creationDate);
  hashCombine(seed, modifiedDate);
  hashCombine(seed, createdBy);
  hashCombine(seed, modifiedBy);
  return seed;
}

}  // namespace tavrine

using tavrine::InvitationViewModel;
using tavrine::plistDate;
using tavrine::timestampOf;

platform::plist::Value platform::plist::Coding<InvitationViewModel>::encode(const InvitationViewModel& v) {
  KeyedEncoder e;
  e.encode("firstName", v.firstName);
  e.encode("lastName", v.lastName);
  e.encode("email", v.email);
  e.encode("phoneNumber", v.phoneNumber);
  e.encode("language", std::string(tavrine::toRaw(v.language)));
  // An absent date leaves the key out instead of writing null; decode matches this with
  // decodeIfPresent.
  if (v.resendDate) e.encode("resendDate", plistDate(*v.resendDate));
  e.encode("creationDate", plistDate(v.creationDate));
  e.encode("modifiedDate", plistDate(v.modifiedDate));
  e.encode("createdBy", v.createdBy);
  e.encode("modifiedBy", v.modifiedBy);
  return std::move(e).finish();
}

InvitationViewModel platform::plist::Coding<InvitationViewModel>::decode(const Value& value) {
  KeyedDecoder d(value);
  InvitationViewModel v;
  v.firstName = d.decode<std::string>("firstName");
  v.lastName = d.decode<std::string>("lastName");
  v.email = d.decode<std::string>("email");
  v.phoneNumber = d.decode<std::string>("phoneNumber");
  const auto language = d.decode<std::string>("language");
  // Unlike toViewModel, which ignores the stored language, an unknown code such as "de" fails the
  // whole decode.
  auto parsed = tavrine::fromRaw<tavrine::CommunicationLanguage>(language);
  if (!parsed) throw DecodingError(DecodingError::Kind::dataCorrupted, "cannot initialize from invalid raw value " + language);
  v.language = *parsed;
  if (auto resend = d.decodeIfPresent<Date>("resendDate")) v.resendDate = timestampOf(*resend);
  v.creationDate = timestampOf(d.decode<Date>("creationDate"));
  v.modifiedDate = timestampOf(d.decode<Date>("modifiedDate"));
  v.createdBy = d.decode<std::string>("createdBy");
  v.modifiedBy = d.decode<std::string>("modifiedBy");
  return v;
}
