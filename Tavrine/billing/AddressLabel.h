#pragma once
// The kinds of part a postal address has (a suburb, a prefecture, a zip
// code...): the country module's labels, here with the program's coded-enum
// table and their titles. Each country of the built-in table lists its labels
// in the order it writes them, `country` last; the billing-address form shows
// one text row per label. Raw values are the case names, matched exactly.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "CountryDatabase/AddressLabel.h"
#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

using countries::AddressLabel;

// The country module's raw values, for the program's coded enumerations.
template <>
struct CodedEnumTable<AddressLabel> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr auto cases = [] {
    std::array<CodedCase<AddressLabel, std::string_view>, countries::kAddressLabelRawValues.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i)
      out[i] = {static_cast<AddressLabel>(i), countries::kAddressLabelRawValues[i]};
    return out;
  }();
};

// "address_line_1", "address_line_2", else "address_label_" and the case name in snake case.
std::string titleKey(AddressLabel label);
// The title from the main string table, in the user's language.
std::string localizedTitle(AddressLabel label);

}  // namespace tavrine
