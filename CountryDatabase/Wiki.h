#pragma once
// Facts about one country, filled by the country provider from the module's
// wiki data. A plain value; its empty value has every optional absent, every
// list empty, area 0 and every flag false.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "CountryDatabase/TimeZoneOffset.h"

namespace tavrine::countries {

struct Wiki {
  std::optional<std::string> topLevelDomain;
  std::optional<std::string> wikipediaLink;  // a valid web address
  std::optional<std::string> capitalCity;
  std::optional<std::string> capitalCityDeFacto;
  std::vector<std::string> officialLanguages;
  double area = 0;
  std::vector<TimeZoneOffset> timeZoneOffsets;
  std::vector<TimeZoneOffset> daylightSavingsTimeZoneOffsets;
  std::optional<std::string> internationalCallingCode;
  std::vector<std::string> dedicatedAreaCodes;
  bool isMemberOfCommonwealth = false;
  std::optional<std::string> alpha2CodeOfItsSovereignState;
  bool noPermanentPopulation = false;
  bool isDisputedTerritory = false;

  // The area is kept in square kilometres.
  double areaInSquareMiles() const { return area * 0.38610216; }

  bool operator==(const Wiki&) const = default;
};

}  // namespace tavrine::countries

// All fourteen fields in declaration order; an optional adds whether it is there.
template <>
struct std::hash<tavrine::countries::Wiki> {
  std::size_t operator()(const tavrine::countries::Wiki& w) const;
};
