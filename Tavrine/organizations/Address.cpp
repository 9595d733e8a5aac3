#include "Tavrine/organizations/Address.h"

#include "Tavrine/data/RecordFields.h"
#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

namespace docdb = platform::docdb;

namespace {

constexpr const char* kOptionalParts[] = {"addressLine2", "neighborhood", "city", "district", "province", "postalCode"};

template <class Address>
auto optionalParts(Address& a) {
  return std::array{&a.addressLine2, &a.neighborhood, &a.city, &a.district, &a.province, &a.postalCode};
}

}  // namespace

docdb::Map AddressDbModel::toDictionary() const {
  docdb::Map map{{"label", label}, {"email", email}, {"addressLine1", addressLine1}, {"alpha3CountryCode", alpha3CountryCode}};
  const auto parts = optionalParts(*this);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (*parts[i]) map.emplace(kOptionalParts[i], **parts[i]);
  }
  return map;
}

AddressDbModel AddressDbModel::initFromDictionary(const docdb::Map& map) {
  AddressDbModel a;
  a.label = record::text(map, "label");
  a.email = record::text(map, "email");
  a.addressLine1 = record::text(map, "addressLine1");
  const auto parts = optionalParts(a);
  for (std::size_t i = 0; i < parts.size(); ++i) *parts[i] = record::optionalText(map, kOptionalParts[i]);
  a.alpha3CountryCode = record::text(map, "alpha3CountryCode", TavrineCountry::unknownCountry().alpha3Code);
  return a;
}

AddressViewModel AddressDbModel::toViewModel(const LegacyCountryProvider& countries) const {
  AddressViewModel v;
  v.label = label;
  v.email = email;
  v.addressLine1 = addressLine1;
  v.addressLine2 = addressLine2;
  v.neighborhood = neighborhood;
  v.city = city;
  v.district = district;
  v.province = province;
  v.postalCode = postalCode;
  v.country = countries.country(alpha3CountryCode);
  return v;
}

AddressDbModel AddressViewModel::toDbModel() const {
  return {label, email, addressLine1, addressLine2, neighborhood, city, district, province, postalCode,
          country.alpha3Code};
}

}  // namespace tavrine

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
