/*
 * Converts a billing address between its stored map, its record and the value shown on screens,
 * and lays it out as mail text. Reading goes from map to record to view model, where the country
 * code is resolved through the country table; saving takes the same path back. For mail, the view
 * model is first flattened into a PostalAddress, whose ISO code then picks one of four line
 * orders. The hashes feed in the same kind of fields that equality compares, so a field added to a
 * model has to be carried through the conversions and the hash as well.
 */
#include "Tavrine/billing/BillingAddress.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

namespace docdb = platform::docdb;

namespace {

enum class Layout { postalCodeBeforeCity, cityStatePostalCode, postalCodeLast, largestFirst };

// Matches upper-case alpha-2 codes exactly. A code in none of the lists, the empty one included,
// gets postalCodeBeforeCity; "DE" is such a case.
Layout layoutOf(std::string_view isoCountryCode) {
  static constexpr std::string_view kCityStatePostal[] = {"US", "CA", "AU", "PR", "AS", "GU", "VI",
                                                          "MP", "FM", "PW", "MH", "UM"};
  static constexpr std::string_view kPostalLast[] = {"GB", "IE", "IM", "JE", "GG", "HK", "MY", "SG", "ZA",
                                                     "IN", "NG", "KE", "NZ", "LK", "PK", "BD", "RU", "UA"};
  static constexpr std::string_view kLargestFirst[] = {"JP", "CN", "KR", "TW"};
  auto in = [&](const auto& list) { return std::find(std::begin(list), std::end(list), isoCountryCode) != std::end(list); };
  if (in(kCityStatePostal)) return Layout::cityStatePostalCode;
  if (in(kPostalLast)) return Layout::postalCodeLast;
  if (in(kLargestFirst)) return Layout::largestFirst;
  return Layout::postalCodeBeforeCity;
}

// Empty parts are skipped together with their separator: "Springfield", "" and "62701" joined by a
// space give "Springfield 62701".
std::string joined(std::initializer_list<std::string_view> parts, std::string_view separator) {
  std::string out;
  for (auto part : parts) {
    if (part.empty()) continue;
    if (!out.empty()) out += separator;
    out += part;
  }
  return out;
}

void hashTimestamp(std::size_t& h, const docdb::Timestamp& t) {
  hashCombine(h, t.seconds());
  hashCombine(h, t.nanoseconds());
}

// A template because the two models are separate types that share these member names; the country
// is left to the callers, which hold it in different forms.
template <class Address>
void hashTexts(std::size_t& h, const Address& a) {
  for (const auto* text : {&a.id, &a.orgId, &a.name, &a.email, &a.addressLine1}) hashCombine(h, *text);
  for (const auto* part : {&a.addressLine2, &a.neighborhood, &a.city, &a.district, &a.province, &a.postalCode}) {
    // Presence goes in before the text, so an absent part and a present but empty one feed
    // different input to the hash, just as equality tells them apart.
    hashCombine(h, part->has_value());
    if (*part) hashCombine(h, **part);
  }
}

}  // namespace

docdb::Map BillingAddressDbModel::toDictionary() const {
  docdb::Map map{{"id", id},
                 {"orgId", orgId},
                 {"name", name},
                 {"alpha3CountryCode", alpha3CountryCode},
                 {"isPrimary", isPrimary},
                 {"modifiedDate", modifiedDate},
                 {"creationDate", creationDate},
                 {"createdBy", createdBy},
                 {"modifiedBy", modifiedBy},
                 {"isDeleted", isDeleted}};
  addressParts().writeTo(map);
  return map;
}

// The ids and the country code pass a fallback of their own to the reader, so a sparse document
// still yields a complete record.
BillingAddressDbModel BillingAddressDbModel::initFromDictionary(const docdb::Map& map) {
  BillingAddressDbModel a;
  // Assigns the shared address parts in one step; the lines below set the fields the record
  // declares itself.
  a.addressParts() = AddressParts::readFrom(map);
  a.id = record::text(map, "id", fallbackEntityId);
  a.orgId = record::text(map, "orgId", fallbackOrgId);
  a.name = record::text(map, "name");
  a.alpha3CountryCode = record::text(map, "alpha3CountryCode", "_UK");
  a.isPrimary = record::flag(map, "isPrimary");
  a.modifiedDate = record::timestamp(map, "modifiedDate");
  a.creationDate = record::timestamp(map, "creationDate");
  a.createdBy = record::text(map, "createdBy", fallbackUserId);
  a.modifiedBy = record::text(map, "modifiedBy", fallbackUserId);
  a.isDeleted = record::flag(map, "isDeleted");
  return a;
}

BillingAddressViewModel BillingAddressDbModel::toViewModel(const LegacyCountryProvider& countries) const {
  BillingAddressViewModel v;
  v.addressParts() = addressParts();
  v.id = id;
  v.orgId = orgId;
  v.name = name;
  v.country = countries.country(alpha3CountryCode);
  v.isPrimary = isPrimary;
  v.modifiedDate = modifiedDate;
  v.creationDate = creationDate;
  v.createdBy = createdBy;
  v.modifiedBy = modifiedBy;
  v.isDeleted = isDeleted;
  return v;
}

// The id stays empty, so isEmpty() holds until one is set. The optional parts are present, so
// toDictionary() writes them as empty texts unless they are reset.
BillingAddressViewModel BillingAddressViewModel::makeEmpty() {
  BillingAddressViewModel a;
  a.presentEmptyOptionalParts();
  a.creationDate = a.modifiedDate = docdb::Timestamp::now();
  return a;
}

BillingAddressDbModel BillingAddressViewModel::toDbModel() const {
  BillingAddressDbModel a;
  a.addressParts() = addressParts();
  a.id = id;
  a.orgId = orgId;
  a.name = name;
  // The stored code is taken from the resolved country, not from the text that was first read.
  a.alpha3CountryCode = country.alpha3Code;
  a.isPrimary = isPrimary;
  a.modifiedDate = modifiedDate;
  a.creationDate = creationDate;
  a.createdBy = createdBy;
  a.modifiedBy = modifiedBy;
  a.isDeleted = isDeleted;
  return a;
}

// Returns a changed copy and saves nothing; the caller has to hand it to a provider. The early
// return keeps the user and date of the first deletion.
BillingAddressViewModel BillingAddressViewModel::markedDeleted(const std::string& userId) const {
  if (isDeleted) return *this;
  BillingAddressViewModel copy = *this;
  copy.isDeleted = true;
  copy.modifiedBy = userId;
  copy.modifiedDate = docdb::Timestamp::now();
  return copy;
}

PostalAddress BillingAddressViewModel::postalAddress() const {
  PostalAddress p;
  p.street = addressLine1;
  // The second line travels inside street after a line break, so "1 High St" and "Flat 2" take two
  // lines in every layout. A blank one adds nothing.
  if (addressLine2 && !isBlank(*addressLine2)) p.street += "\n" + *addressLine2;
  // Absent parts become empty texts, which the layout then drops.
  p.city = city.value_or("");
  p.state = province.value_or("");
  p.subAdministrativeArea = district.value_or("");
  p.subLocality = neighborhood.value_or("");
  p.postalCode = postalCode.value_or("");
  p.country = country.localizedName;
  p.isoCountryCode = country.alpha2Code;
  return p;
}

// For "US" with street "1 Main St", city "Springfield", state "IL" and postal code "62701", the
// lines are "1 Main St", "Springfield IL 62701" and the country name. An address with no parts
// gives an empty text.
std::string formatMailingAddress(const PostalAddress& a) {
  std::vector<std::string> lines;
  // Dropping empty lines here lets each layout name its parts without testing them, and keeps gaps
  // out of the result.
  auto add = [&](std::string line) {
    if (!line.empty()) lines.push_back(std::move(line));
  };
  switch (layoutOf(a.isoCountryCode)) {
    case Layout::cityStatePostalCode:
      add(a.street);
      add(a.subLocality);
      add(a.subAdministrativeArea);
      add(joined({a.city, a.state, a.postalCode}, " "));
      break;
    case Layout::postalCodeLast:
      add(a.street);
      add(a.subLocality);
      add(a.city);
      add(a.subAdministrativeArea);
      add(a.state);
      add(a.postalCode);
      break;
    case Layout::largestFirst:
      add(a.postalCode);
      // Runs from the largest area to the smallest on one line, with the street following on its
      // own.
      add(joined({a.state, a.city, a.subAdministrativeArea, a.subLocality}, " "));
      add(a.street);
      break;
    case Layout::postalCodeBeforeCity:
      add(a.street);
      add(a.subLocality);
      add(joined({a.postalCode, a.city}, " "));
      add(a.subAdministrativeArea);
      add(a.state);
      break;
  }
  // The country closes the address in all four layouts, largestFirst included.
  add(a.country);
  std::string out;
  for (const auto& line : lines) {
    if (!out.empty()) out += '\n';
    out += line;
  }
  return out;
}

std::string BillingAddressViewModel::formattedAddress() const {
  return formatMailingAddress(postalAddress()) + "\n" + email;
}

}  // namespace tavrine

// Equal records must hash equally, so nothing may be added here that operator== ignores.
std::size_t std::hash<tavrine::BillingAddressDbModel>::operator()(const tavrine::BillingAddressDbModel& a) const {
  std::size_t h = 0;
  tavrine::hashTexts(h, a);
  tavrine::hashCombine(h, a.alpha3CountryCode);
  tavrine::hashCombine(h, a.isPrimary);
  tavrine::hashTimestamp(h, a.modifiedDate);
  tavrine::hashTimestamp(h, a.creationDate);
  tavrine::hashCombine(h, a.createdBy);
  tavrine::hashCombine(h, a.modifiedBy);
  tavrine::hashCombine(h, a.isDeleted);
  return h;
}

std::size_t std::hash<tavrine::BillingAddressViewModel>::operator()(const tavrine::BillingAddressViewModel& a) const {
  std::size_t h = 0;
  tavrine::hashTexts(h, a);
  // The whole country is hashed through its own std::hash, which has to agree with the country
  // equality used when two view models are compared.
  tavrine::hashCombine(h, std::hash<tavrine::TavrineCountry>()(a.country));
  tavrine::hashCombine(h, a.isPrimary);
  tavrine::hashTimestamp(h, a.modifiedDate);
  tavrine::hashTimestamp(h, a.creationDate);
  tavrine::hashCombine(h, a.createdBy);
  tavrine::hashCombine(h, a.modifiedBy);
  tavrine::hashCombine(h, a.isDeleted);
  return h;
}

namespace tavrine {

BillingAddressViewModel::BillingAddressViewModel(const BillingAddressViewModel&) = default;
// With noexcept, a std::vector of addresses moves its elements when it grows instead of copying
// all their texts.
BillingAddressViewModel::BillingAddressViewModel(BillingAddressViewModel&&) noexcept = default;
BillingAddressViewModel& BillingAddressViewModel::operator=(const BillingAddressViewModel&) = default;
BillingAddressViewModel& BillingAddressViewModel::operator=(BillingAddressViewModel&&) noexcept = default;
BillingAddressViewModel::~BillingAddressViewModel() = default;
// The defaulted comparison covers the address parts and every member, dates included, so a copy
// with a new modifiedDate is no longer equal.
bool operator==(const BillingAddressViewModel&, const BillingAddressViewModel&) = default;

}  // namespace tavrine
