#pragma once
// A record of the built-in country table, with the Worldwide and Unknown
// Country pseudo-countries, and look-ups by alpha-3 and alpha-2 code. The
// table is built from ICU's region list once, on first use.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

struct TavrineCountry {
  std::string englishName;
  std::string alpha3Code;
  std::string alpha2Code;
  std::string variableName;
  std::string localizedName;
  std::vector<std::string> addressLabels;
  bool unknownAddressFields = false;
  bool preferesAscendingAddressScope = false;

  static const TavrineCountry& worldwide();
  static const TavrineCountry& unknownCountry();

  friend bool operator==(const TavrineCountry&, const TavrineCountry&) = default;
};

class LegacyCountryProvider {
 public:
  virtual ~LegacyCountryProvider() = default;
  // Upper-cased match; "_WW" gives Worldwide; else Unknown Country. Never none.
  virtual const TavrineCountry& country(std::string_view alpha3Code) const = 0;
  virtual const TavrineCountry& countryByAlpha2(std::string_view alpha2Code) const = 0;
};

class LegacyCountryProviderImpl : public LegacyCountryProvider {
 public:
  static const LegacyCountryProviderImpl& shared();
  const TavrineCountry& country(std::string_view alpha3Code) const override;
  const TavrineCountry& countryByAlpha2(std::string_view alpha2Code) const override;
  const std::vector<TavrineCountry>& allCountries() const;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::TavrineCountry> {
  std::size_t operator()(const tavrine::TavrineCountry& c) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, c.englishName);
    tavrine::hashCombine(h, c.alpha3Code);
    tavrine::hashCombine(h, c.alpha2Code);
    tavrine::hashCombine(h, c.variableName);
    tavrine::hashCombine(h, c.localizedName);
    tavrine::hashCombine(h, c.addressLabels);
    tavrine::hashCombine(h, c.unknownAddressFields);
    tavrine::hashCombine(h, c.preferesAscendingAddressScope);
    return h;
  }
};
