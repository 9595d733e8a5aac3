/*
 * Converts an address between its stored map, its database model and its screen model, and hashes
 * both models. The postal parts move as one AddressParts block, so only the label and the country
 * need handling of their own. On the way to a screen the country code is looked up in the given
 * provider; on the way back the code is taken from the resolved country.
 */
#include "Tavrine/organizations/Address.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

namespace docdb = platform::docdb;

docdb::Map AddressDbModel::toDictionary() const {
  docdb::Map map{{"label", label}, {"alpha3CountryCode", alpha3CountryCode}};
  addressParts().writeTo(map);
  return map;
}

AddressDbModel AddressDbModel::initFromDictionary(const docdb::Map& map) {
  AddressDbModel a;
  a.addressParts() = AddressParts::readFrom(map);
  a.label = record::text(map, "label");
  a.alpha3CountryCode = record::text(map, "alpha3CountryCode", TavrineCountry::unknownCountry().alpha3Code);
  return a;
}

AddressViewModel AddressDbModel::toViewModel(const LegacyCountryProvider& countries) const {
  AddressViewModel v;
  v.addressParts() = addressParts();
  v.label = label;
  v.country = countries.country(alpha3CountryCode);
  return v;
}

AddressDbModel AddressViewModel::toDbModel() const {
  AddressDbModel a;
  a.addressParts() = addressParts();
  a.label = label;
  // Keeps only the resolved country's code: if the provider answered a code with another record,
  // that record's code is stored.
  a.alpha3CountryCode = country.alpha3Code;
  return a;
}

}  // namespace tavrine

// Equal addresses must hash alike, so add a field here only if equality compares it too.
std::size_t std::hash<tavrine::AddressDbModel>::operator()(const tavrine::AddressDbModel& a) const {
  return tavrine::hashOf(a.label, a.email, a.addressLine1, a.addressLine2, a.neighborhood, a.city, a.district, a.province,
                         a.postalCode, a.alpha3CountryCode);
}

std::size_t std::hash<tavrine::AddressViewModel>::operator()(const tavrine::AddressViewModel& a) const {
  return tavrine::hashOf(a.label, a.email, a.addressLine1, a.addressLine2, a.neighborhood, a.city, a.district, a.province,
                         a.postalCode, a.country);
}

namespace tavrine {

AddressViewModel::AddressViewModel(const AddressViewModel&) = default;
AddressViewModel::AddressViewModel(AddressViewModel&&) noexcept = default;
AddressViewModel& AddressViewModel::operator=(const AddressViewModel&) = default;
AddressViewModel& AddressViewModel::operator=(AddressViewModel&&) noexcept = default;
AddressViewModel::~AddressViewModel() = default;
bool operator==(const AddressViewModel&, const AddressViewModel&) = default;

}  // namespace tavrine
