#pragma once
// The rows of the built-in ISO 3166-1 table, for code that keeps country
// records of its own over the same table. Pure; safe from any thread.

#include <span>
#include <string_view>

#include "CountryDatabase/AddressLabel.h"

namespace tavrine::countries {

struct CountryTableRow {
  std::string_view alpha2;
  std::string_view alpha3;
  std::string_view englishName;
  // The name as an identifier ("Aland_Islands").
  std::string_view variableName;
  // The address fields in the order the country writes them, without `country`;
  // empty where they are not known.
  std::span<const AddressLabel> addressLabels;
  bool preferesAscendingAddressScope;
};

// The 249 rows, in alpha-2 order.
std::span<const CountryTableRow> countryTableRows();

}  // namespace tavrine::countries
