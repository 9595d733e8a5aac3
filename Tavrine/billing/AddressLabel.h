#pragma once
// The kinds of part a postal address has (a suburb, a prefecture, a zip
// code...). Each country of the built-in table lists its labels in the order
// it writes them, `country` last; the billing-address form shows one text row
// per label. Raw values are the case names, matched exactly.

#include <string>
#include <string_view>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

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

template <>
struct CodedEnumTable<AddressLabel> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<AddressLabel, std::string_view>, 22> cases{{
      {AddressLabel::street1, "street1"},
      {AddressLabel::street2, "street2"},
      {AddressLabel::suburb, "suburb"},
      {AddressLabel::neighborhood, "neighborhood"},
      {AddressLabel::area, "area"},
      {AddressLabel::city, "city"},
      {AddressLabel::township, "township"},
      {AddressLabel::town, "town"},
      {AddressLabel::island, "island"},
      {AddressLabel::postalDistrict, "postalDistrict"},
      {AddressLabel::district, "district"},
      {AddressLabel::county, "county"},
      {AddressLabel::state, "state"},
      {AddressLabel::province, "province"},
      {AddressLabel::department, "department"},
      {AddressLabel::prefecture, "prefecture"},
      {AddressLabel::governorate, "governorate"},
      {AddressLabel::region, "region"},
      {AddressLabel::subjectOfFederation, "subjectOfFederation"},
      {AddressLabel::postalCode, "postalCode"},
      {AddressLabel::zipCode, "zipCode"},
      {AddressLabel::country, "country"},
  }};
};

// "address_line_1", "address_line_2", else "address_label_" and the case name in snake case.
std::string titleKey(AddressLabel label);
// The title from the main string table, in the user's language.
std::string localizedTitle(AddressLabel label);

}  // namespace tavrine
