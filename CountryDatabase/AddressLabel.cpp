#include "CountryDatabase/AddressLabel.h"

#include <array>

namespace tavrine::countries {

namespace {

using L = AddressLabel;
using C = AddressComponent;

struct LabelRow {
  std::string_view raw;
  int scope;
  AddressComponent component;
};

constexpr std::array<LabelRow, 22> kLabels{{
    {"street1", 1, C::street},
    {"street2", 1, C::street},
    {"suburb", 10, C::subLocality},
    {"neighborhood", 10, C::subLocality},
    {"area", 10, C::subLocality},
    {"city", 100, C::city},
    {"township", 100, C::city},
    {"town", 100, C::city},
    {"island", 200, C::subAdministrativeArea},
    {"postalDistrict", 200, C::subAdministrativeArea},
    {"district", 200, C::subAdministrativeArea},
    {"county", 200, C::subAdministrativeArea},
    {"state", 500, C::stateOrProvince},
    {"province", 500, C::stateOrProvince},
    {"department", 500, C::stateOrProvince},
    {"prefecture", 500, C::stateOrProvince},
    {"governorate", 500, C::stateOrProvince},
    {"region", 500, C::stateOrProvince},
    {"subjectOfFederation", 500, C::stateOrProvince},
    {"postalCode", 50, C::postalOrZipCode},
    {"zipCode", 50, C::postalOrZipCode},
    {"country", 1000, C::country},
}};

constexpr std::array<std::string_view, 8> kComponents{
    "street", "subLocality", "city", "subAdministrativeArea", "stateOrProvince", "postalOrZipCode", "country",
    "isoCountryCode"};

}  // namespace

std::string_view rawValue(AddressLabel label) { return kLabels[static_cast<size_t>(label)].raw; }

std::optional<AddressLabel> addressLabelFromRaw(std::string_view raw) {
  for (size_t i = 0; i < kLabels.size(); ++i) {
    if (kLabels[i].raw == raw) return static_cast<AddressLabel>(i);
  }
  return std::nullopt;
}

int addressScope(AddressLabel label) { return kLabels[static_cast<size_t>(label)].scope; }
AddressComponent component(AddressLabel label) { return kLabels[static_cast<size_t>(label)].component; }

std::string_view rawValue(AddressComponent component) { return kComponents[static_cast<size_t>(component)]; }

std::optional<AddressComponent> addressComponentFromRaw(std::string_view raw) {
  for (size_t i = 0; i < kComponents.size(); ++i) {
    if (kComponents[i] == raw) return static_cast<AddressComponent>(i);
  }
  return std::nullopt;
}

std::vector<AddressLabel> labels(AddressComponent component) {
  switch (component) {
    case C::street: return {L::street1, L::street2};
    case C::subLocality: return {L::neighborhood, L::suburb, L::area};
    case C::city: return {L::city, L::town, L::township};
    case C::subAdministrativeArea: return {L::county, L::district, L::postalDistrict, L::island};
    case C::stateOrProvince:
      return {L::state, L::province, L::department, L::prefecture, L::governorate, L::region, L::subjectOfFederation};
    case C::postalOrZipCode: return {L::zipCode, L::postalCode};
    case C::country:
    case C::isoCountryCode: return {L::country};
  }
  return {};
}

std::vector<AddressLabel> basicLabels() { return {L::street1, L::street2, L::city}; }
std::vector<AddressLabel> postalLabels() { return {L::street1, L::street2, L::city, L::postalCode}; }
std::vector<AddressLabel> defaultLabels() { return {L::street1, L::street2, L::city, L::province, L::postalCode}; }
std::vector<AddressLabel> stateZipLabels() { return {L::street1, L::street2, L::city, L::state, L::zipCode}; }

}  // namespace tavrine::countries
