/*
 * Answers lookups on address labels from two constant tables indexed by enum value, so converting
 * a label or component to its name, scope or component is a plain array access without a bounds
 * check. The opposite direction searches the names one by one and gives an empty optional when
 * none matches. The position of each entry is therefore part of its meaning, and labels() holds
 * the reverse mapping by hand, to be kept in step with the table.
 */
#include "CountryDatabase/AddressLabel.h"

#include <array>

namespace tavrine::countries {

namespace {

using L = AddressLabel;
using C = AddressComponent;

struct LabelRow {
  AddressLabel label;
  int scope;
  AddressComponent component;
};

// Row i describes the label whose enum value is i. For example L::city has the value 5, so it
// reads the sixth row: scope 100, component C::city.
constexpr std::array<LabelRow, 22> kLabels{{
    {L::street1, 1, C::street},
    {L::street2, 1, C::street},
    {L::suburb, 10, C::subLocality},
    {L::neighborhood, 10, C::subLocality},
    {L::area, 10, C::subLocality},
    {L::city, 100, C::city},
    {L::township, 100, C::city},
    {L::town, 100, C::city},
    {L::island, 200, C::subAdministrativeArea},
    {L::postalDistrict, 200, C::subAdministrativeArea},
    {L::district, 200, C::subAdministrativeArea},
    {L::county, 200, C::subAdministrativeArea},
    {L::state, 500, C::stateOrProvince},
    {L::province, 500, C::stateOrProvince},
    {L::department, 500, C::stateOrProvince},
    {L::prefecture, 500, C::stateOrProvince},
    {L::governorate, 500, C::stateOrProvince},
    {L::region, 500, C::stateOrProvince},
    {L::subjectOfFederation, 500, C::stateOrProvince},
    {L::postalCode, 50, C::postalOrZipCode},
    {L::zipCode, 50, C::postalOrZipCode},
    {L::country, 1000, C::country},
}};

// Must follow the order of the AddressComponent cases, because both conversions below use the
// index as the enum value.
constexpr std::array<std::string_view, 8> kComponents{
    "street", "subLocality", "city", "subAdministrativeArea", "stateOrProvince", "postalOrZipCode", "country",
    "isoCountryCode"};

// Run at compile time: a label inserted in the enum or in one table alone, or two swapped rows,
// stops the build instead of giving a label its neighbour's scope.
constexpr bool labelRowsInCaseOrder() {
  for (size_t i = 0; i < kLabels.size(); ++i) {
    if (static_cast<size_t>(kLabels[i].label) != i) return false;
  }
  return kLabels.size() == kAddressLabelRawValues.size();
}
static_assert(labelRowsInCaseOrder());

}  // namespace

std::string_view rawValue(AddressLabel label) { return kAddressLabelRawValues[static_cast<size_t>(label)]; }

std::optional<AddressLabel> addressLabelFromRaw(std::string_view raw) {
  for (size_t i = 0; i < kAddressLabelRawValues.size(); ++i) {
    if (kAddressLabelRawValues[i] == raw) return static_cast<AddressLabel>(i);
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

// The order inside each list is its own and not that of the enum, as with neighborhood before
// suburb. Both country and isoCountryCode give the country label, while component() maps that
// label back to C::country only.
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
  // Reached only by a value outside the enum's cases.
  return {};
}

std::vector<AddressLabel> basicLabels() { return {L::street1, L::street2, L::city}; }
std::vector<AddressLabel> postalLabels() { return {L::street1, L::street2, L::city, L::postalCode}; }
std::vector<AddressLabel> defaultLabels() { return {L::street1, L::street2, L::city, L::province, L::postalCode}; }
std::vector<AddressLabel> stateZipLabels() { return {L::street1, L::street2, L::city, L::state, L::zipCode}; }

}  // namespace tavrine::countries
