/*
 * Writes organisations and addresses as keyed property-list values and reads them back under the
 * same keys. An organisation nests its address through the address coding, or holds a marker text
 * when it has none. Reading is strict for the plainly decoded keys, while optional address parts
 * may be missing and the two settings fall back to on.
 */
#include "Tavrine/organizations/OrganizationCoding.h"

#include "Tavrine/projects/ProjectCoding.h"

namespace plist = platform::plist;
using plist::KeyedDecoder;
using plist::KeyedEncoder;
using plist::Value;

namespace {

// Property lists have no null: an absent address is written as this text, so the key is always there.
constexpr const char* kNoAddress = "$null";

// A missing or mistyped setting reads as on.
bool settingOrTrue(const Value& organization, const char* key) {
  // Each step gives null when it fails: no dictionary, no such key, or no boolean under it. So a
  // missing key or a text such as "no" reads as true, and only a stored false reads as false.
  const auto* dict = organization.asDictionary();
  const Value* v = dict ? dict->find(key) : nullptr;
  const bool* flag = v ? v->asBool() : nullptr;
  return flag ? *flag : true;
}

}  // namespace

Value plist::Coding<tavrine::AddressViewModel>::encode(const tavrine::AddressViewModel& a) {
  KeyedEncoder e;
  e.encode("label", a.label);
  e.encode("email", a.email);
  e.encode("addressLine1", a.addressLine1);
  e.encodeIfPresent("addressLine2", a.addressLine2);
  e.encodeIfPresent("neighborhood", a.neighborhood);
  e.encodeIfPresent("city", a.city);
  e.encodeIfPresent("district", a.district);
  e.encodeIfPresent("province", a.province);
  e.encodeIfPresent("postalCode", a.postalCode);
  // The country is written through its own coding, so decoding needs no country provider, unlike
  // the document form.
  e.encode("country", a.country);
  return std::move(e).finish();
}

tavrine::AddressViewModel plist::Coding<tavrine::AddressViewModel>::decode(const Value& value) {
  KeyedDecoder d(value);
  tavrine::AddressViewModel a;
  a.label = d.decode<std::string>("label");
  a.email = d.decode<std::string>("email");
  a.addressLine1 = d.decode<std::string>("addressLine1");
  a.addressLine2 = d.decodeIfPresent<std::string>("addressLine2");
  a.neighborhood = d.decodeIfPresent<std::string>("neighborhood");
  a.city = d.decodeIfPresent<std::string>("city");
  a.district = d.decodeIfPresent<std::string>("district");
  a.province = d.decodeIfPresent<std::string>("province");
  a.postalCode = d.decodeIfPresent<std::string>("postalCode");
  a.country = d.decode<tavrine::TavrineCountry>("country");
  return a;
}

Value plist::Coding<tavrine::OrganizationViewModel>::encode(const tavrine::OrganizationViewModel& o) {
  KeyedEncoder e;
  e.encode("id", o.id);
  e.encode("name", o.name);
  e.encode("stripeCustomerId", o.stripeCustomerId);
  if (o.address)
    e.encode("address", *o.address);
  else
    e.encode("address", std::string(kNoAddress));
  e.encode("tagsHaveColors", o.tagsHaveColors);
  e.encode("autoAddCountry", o.automaticallyAddCountries);
  e.encode("modifiedDate", o.modifiedDate);
  e.encode("creationDate", o.creationDate);
  e.encode("createdBy", o.createdBy);
  e.encode("modifiedBy", o.modifiedBy);
  e.encode("isDeleted", o.isDeleted);
  return std::move(e).finish();
}

tavrine::OrganizationViewModel plist::Coding<tavrine::OrganizationViewModel>::decode(const Value& value) {
  KeyedDecoder d(value);
  tavrine::OrganizationViewModel o;
  o.id = d.decode<std::string>("id");
  o.name = d.decode<std::string>("name");
  o.stripeCustomerId = d.decode<std::string>("stripeCustomerId");
  // Taken as a raw value first, because the key holds either the marker text or a nested address.
  // For the marker, asString finds a matching text and the address stays absent; for a dictionary
  // it gives null, and the address is decoded. The key itself is required.
  const auto address = d.decode<Value>("address");
  if (const auto* marker = address.asString(); !marker || *marker != kNoAddress)
    o.address = d.decode<tavrine::AddressViewModel>("address");
  // Read from the raw value rather than the decoder, so that a missing or mistyped setting does
  // not fail the whole organisation.
  o.tagsHaveColors = settingOrTrue(value, "tagsHaveColors");
  o.automaticallyAddCountries = settingOrTrue(value, "autoAddCountry");
  o.modifiedDate = d.decode<platform::docdb::Timestamp>("modifiedDate");
  o.creationDate = d.decode<platform::docdb::Timestamp>("creationDate");
  o.createdBy = d.decode<std::string>("createdBy");
  o.modifiedBy = d.decode<std::string>("modifiedBy");
  o.isDeleted = d.decode<bool>("isDeleted");
  return o;
}
