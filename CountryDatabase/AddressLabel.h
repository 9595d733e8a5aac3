#pragma once
// The vocabulary of postal address fields: 22 labels, each ranked by the size
// of the unit it names and belonging to one of eight coarse components. Raw
// values are the case names, matched exactly. Pure; safe from any thread.

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace tavrine::countries {

enum class AddressComponent {
  street,
  subLocality,
  city,
  subAdministrativeArea,
  stateOrProvince,
  postalOrZipCode,
  country,
  isoCountryCode,
};

enum class AddressLabel {
  street1,
  street2,
  suburb,
  neighborhood,
  area,
  city,
  township,
  town,
  island,
  postalDistrict,
  district,
  county,
  state,
  province,
  department,
  prefecture,
  governorate,
  region,
  subjectOfFederation,
  postalCode,
  zipCode,
  country,
};

// The raw values in the order of the cases.
inline constexpr std::array<std::string_view, 22> kAddressLabelRawValues{
    "street1", "street2", "suburb", "neighborhood", "area", "city", "township", "town",
    "island", "postalDistrict", "district", "county", "state", "province", "department",
    "prefecture", "governorate", "region", "subjectOfFederation", "postalCode", "zipCode", "country"};

std::string_view rawValue(AddressLabel label);
std::optional<AddressLabel> addressLabelFromRaw(std::string_view raw);
// street 1, sub-locality 10, postal code 50, city 100, sub-administrative
// area 200, state level 500, country 1000.
int addressScope(AddressLabel label);
AddressComponent component(AddressLabel label);

std::string_view rawValue(AddressComponent component);
std::optional<AddressComponent> addressComponentFromRaw(std::string_view raw);
std::vector<AddressLabel> labels(AddressComponent component);

// The ready-made lists; each call gives a fresh list.
std::vector<AddressLabel> basicLabels();     // street1, street2, city
std::vector<AddressLabel> postalLabels();    // ... postalCode
std::vector<AddressLabel> defaultLabels();   // street1, street2, city, province, postalCode
std::vector<AddressLabel> stateZipLabels();  // street1, street2, city, state, zipCode

}  // namespace tavrine::countries
