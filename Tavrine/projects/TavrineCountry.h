#pragma once
// A record of the built-in country table (249 rows), with the Worldwide and
// Unknown Country pseudo-countries, and look-ups by alpha-3 code, alpha-2 code
// and locale. Each record is built once, on first use, and never changes.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Tavrine/shared/HashCombine.h"

namespace tavrine {

struct TavrineCountry {
  std::string englishName;
  std::string alpha3Code;
  std::string alpha2Code;
  std::string variableName;
  std::string localizedName;
  // Names of address labels ("street1" ... "country"), in form order; ends with "country".
  std::vector<std::string> addressLabels;
  bool unknownAddressFields = false;
  bool preferesAscendingAddressScope = false;

  // Works out the localized name and completes the labels: the given ones then
  // "country", or the default layout (unknownAddressFields) when none are given.
  static TavrineCountry make(std::string alpha3Code, std::string englishName, std::string alpha2Code,
                             std::string variableName, std::vector<std::string> addressLabels,
                             bool preferesAscendingAddressScope);

  static const TavrineCountry& worldwide();
  static const TavrineCountry& unknownCountry();

  const std::string& id() const { return alpha3Code; }
  std::string debugDescription() const { return "alpha3Code: " + alpha3Code + ", name: " + englishName; }

  TavrineCountry() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  TavrineCountry(const TavrineCountry&);
  TavrineCountry(TavrineCountry&&) noexcept;
  TavrineCountry& operator=(const TavrineCountry&);
  TavrineCountry& operator=(TavrineCountry&&) noexcept;
  ~TavrineCountry();

  friend bool operator==(const TavrineCountry&, const TavrineCountry&);
};

// The 22 field names of a postal address, in declaration order.
const std::vector<std::string_view>& addressLabelNames();
bool isAddressLabelName(std::string_view name);

class LegacyCountryProvider {
 public:
  virtual ~LegacyCountryProvider() = default;
  // Keyed by upper-case alpha-2 code; the 249 rows, no special record.
  virtual const std::unordered_map<std::string, TavrineCountry>& allKnownCountries() const = 0;
  // Any letter case; exactly "_WW" gives Worldwide; else Unknown Country. Never none.
  virtual const TavrineCountry& country(std::string_view alpha3Code) const = 0;
  // Any letter case; "_W" gives Worldwide; else Unknown Country.
  virtual const TavrineCountry& countryByAlpha2(std::string_view alpha2Code) const = 0;
  // The row of the locale's region (an ICU locale id such as "fr_CA"); Unknown Country otherwise.
  virtual const TavrineCountry& countryForLocale(std::string_view localeId) const = 0;
};

class LegacyCountryProviderImpl : public LegacyCountryProvider {
 public:
  static const LegacyCountryProviderImpl& shared();
  const std::unordered_map<std::string, TavrineCountry>& allKnownCountries() const override;
  const TavrineCountry& country(std::string_view alpha3Code) const override;
  const TavrineCountry& countryByAlpha2(std::string_view alpha2Code) const override;
  const TavrineCountry& countryForLocale(std::string_view localeId) const override;
};

}  // namespace tavrine

// Compiled once, in TavrineCountry.cpp.
extern template class std::vector<tavrine::TavrineCountry>;

template <>
struct std::hash<tavrine::TavrineCountry> {
  std::size_t operator()(const tavrine::TavrineCountry& c) const {
    std::size_t h = 0;
    tavrine::hashCombine(h, c.englishName);
    tavrine::hashCombine(h, c.alpha3Code);
    tavrine::hashCombine(h, c.alpha2Code);
    tavrine::hashCombine(h, c.variableName);
    tavrine::hashCombine(h, c.localizedName);
    tavrine::hashCombine(h, c.addressLabels.size());
    for (const auto& label : c.addressLabels) tavrine::hashCombine(h, label);
    tavrine::hashCombine(h, c.unknownAddressFields);
    tavrine::hashCombine(h, c.preferesAscendingAddressScope);
    return h;
  }
};
