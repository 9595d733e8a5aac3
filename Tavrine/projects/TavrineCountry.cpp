/*
 * Turns the rows of the country module's table into TavrineCountry records and answers look-ups on
 * them. Table rows and the two pseudo-countries are all built by make; the row records go into one
 * map keyed by alpha-2 code. Look-ups search that map and fall back to a pseudo-country, so they
 * return references to function-local statics that callers never own. Localized names are fixed
 * when a record is built, in ICU's default locale at that moment, and a later locale change leaves
 * them as they are.
 */
#include "Tavrine/projects/TavrineCountry.h"

#include <algorithm>
#include <cctype>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "CountryDatabase/CountryTable.h"
#include "Tavrine/shared/IcuUtf8.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

// The country module's table names these two territories by their variable names; here they carry their full names.
std::string_view tavrineEnglishName(const countries::CountryTableRow& row) {
  if (row.alpha2 == "GS") return "South Georgia and the South Sandwich Islands";
  if (row.alpha2 == "HM") return "Heard Island and McDonald Islands";
  return row.englishName;
}

// The cast to unsigned char matters: std::toupper is undefined for negative values, which
// non-ASCII bytes give where char is signed. Underscores pass unchanged, so "_w" becomes "_W".
std::string upper(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// The worldwide code is answered before ICU is asked, since it is not an ISO region. The fallback
// adds the variable name in brackets, so that regions without a name can still be told apart.
std::string localizedRegionName(const std::string& alpha2, const std::string& variableName) {
  if (alpha2 == "_W") return platform::strings::localized("common_worldwide");
  icu::UnicodeString name;
  icu::Locale("", alpha2.c_str()).getDisplayCountry(icu::Locale::getDefault(), name);
  std::string text = toUtf8(name);
  // ICU echoes the code back when it has no name for it.
  if (!text.empty() && text != alpha2) return text;
  return platform::strings::localized("unknown_country") + " (" + variableName + ")";
}

}  // namespace

const std::vector<std::string_view>& addressLabelNames() {
  static const std::vector<std::string_view> names{
      "street1",  "street2",  "suburb",   "neighborhood", "area",       "city",       "township", "town",
      "island",   "postalDistrict", "district", "county", "state",    "province",   "department", "prefecture",
      "governorate", "region", "subjectOfFederation", "postalCode", "zipCode", "country"};
  return names;
}

// The match is exact, letter case included: "zipCode" is a label name, "zipcode" is not.
bool isAddressLabelName(std::string_view name) {
  const auto& names = addressLabelNames();
  return std::find(names.begin(), names.end(), name) != names.end();
}

TavrineCountry TavrineCountry::make(std::string alpha3Code, std::string englishName, std::string alpha2Code,
                                    std::string variableName, std::vector<std::string> addressLabels,
                                    bool preferesAscendingAddressScope) {
  TavrineCountry c;
  // Must come before the moves below, which take the contents of alpha2Code and variableName.
  c.localizedName = localizedRegionName(alpha2Code, variableName);
  c.englishName = std::move(englishName);
  c.alpha3Code = std::move(alpha3Code);
  c.alpha2Code = std::move(alpha2Code);
  c.variableName = std::move(variableName);
  // Read before the defaults are filled in, or it would always be false. An empty list thus ends
  // as street1, street2, city, province, postalCode, country, with the flag set.
  c.unknownAddressFields = addressLabels.empty();
  if (c.unknownAddressFields) addressLabels = {"street1", "street2", "city", "province", "postalCode"};
  addressLabels.emplace_back("country");
  c.addressLabels = std::move(addressLabels);
  c.preferesAscendingAddressScope = preferesAscendingAddressScope;
  return c;
}

const TavrineCountry& TavrineCountry::worldwide() {
  static const TavrineCountry c = make("_WW", "Worldwide", "_W", "Worldwide", {}, true);
  return c;
}

const TavrineCountry& TavrineCountry::unknownCountry() {
  static const TavrineCountry c = make("_UK", "Unknown Country", "_U", "Unknown", {}, true);
  return c;
}

const LegacyCountryProviderImpl& LegacyCountryProviderImpl::shared() {
  static const LegacyCountryProviderImpl instance;
  return instance;
}

const std::unordered_map<std::string, TavrineCountry>& LegacyCountryProviderImpl::allKnownCountries() const {
  // Built once, also when several threads read it first together.
  static const std::unordered_map<std::string, TavrineCountry> table = [] {
    std::unordered_map<std::string, TavrineCountry> out;
    const auto rows = countries::countryTableRows();
    out.reserve(rows.size());
    for (const countries::CountryTableRow& r : rows) {
      std::vector<std::string> labels;
      for (countries::AddressLabel label : r.addressLabels) labels.emplace_back(countries::rawValue(label));
      // Should two rows share an alpha-2 code, emplace keeps the first and drops the later one.
      out.emplace(std::string(r.alpha2),
                  TavrineCountry::make(std::string(r.alpha3), std::string(tavrineEnglishName(r)), std::string(r.alpha2),
                                       std::string(r.variableName), std::move(labels), r.preferesAscendingAddressScope));
    }
    return out;
  }();
  return table;
}

// The map's key is the alpha-2 code, so this walks the records one by one. The fallback tests the
// argument as it was given: "_WW" gives Worldwide, while "_ww" gives Unknown Country.
const TavrineCountry& LegacyCountryProviderImpl::country(std::string_view alpha3Code) const {
  const std::string code = upper(alpha3Code);
  for (const auto& [alpha2, c] : allKnownCountries()) {
    if (upper(c.alpha3Code) == code) return c;
  }
  return alpha3Code == "_WW" ? TavrineCountry::worldwide() : TavrineCountry::unknownCountry();
}

// A single hash look-up, which works because the argument is brought to the upper case of the
// keys. The fallback tests the converted code, so "_w" gives Worldwide too.
const TavrineCountry& LegacyCountryProviderImpl::countryByAlpha2(std::string_view alpha2Code) const {
  const std::string code = upper(alpha2Code);
  const auto& all = allKnownCountries();
  if (auto it = all.find(code); it != all.end()) return it->second;
  return code == "_W" ? TavrineCountry::worldwide() : TavrineCountry::unknownCountry();
}

const TavrineCountry& LegacyCountryProviderImpl::countryForLocale(std::string_view localeId) const {
  const std::string region = icu::Locale(std::string(localeId).c_str()).getCountry();
  // A locale id without a region, such as "fr", ends here; "fr_CA" goes on with "CA".
  if (region.empty()) return TavrineCountry::unknownCountry();
  const auto& all = allKnownCountries();
  if (auto it = all.find(upper(region)); it != all.end()) return it->second;
  return TavrineCountry::unknownCountry();
}

}  // namespace tavrine

namespace tavrine {

TavrineCountry::TavrineCountry(const TavrineCountry&) = default;
TavrineCountry::TavrineCountry(TavrineCountry&&) noexcept = default;
TavrineCountry& TavrineCountry::operator=(const TavrineCountry&) = default;
TavrineCountry& TavrineCountry::operator=(TavrineCountry&&) noexcept = default;
TavrineCountry::~TavrineCountry() = default;
bool operator==(const TavrineCountry&, const TavrineCountry&) = default;

}  // namespace tavrine

// Pairs with the extern template declaration in the header; without it, units that rely on that
// declaration could fail to link.
template class std::vector<tavrine::TavrineCountry>;
