#include "Tavrine/projects/TavrineCountry.h"

#include <algorithm>
#include <cctype>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Tavrine/shared/IcuUtf8.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

std::string upper(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::vector<TavrineCountry> buildTable() {
  std::vector<TavrineCountry> out;
  const icu::Locale english("en");
  const icu::Locale& display = icu::Locale::getDefault();
  for (const char* const* code = icu::Locale::getISOCountries(); *code; ++code) {
    icu::Locale region("", *code);
    TavrineCountry c;
    c.alpha2Code = *code;
    c.alpha3Code = region.getISO3Country();
    if (c.alpha3Code.empty()) continue;
    icu::UnicodeString name;
    c.englishName = toUtf8(region.getDisplayCountry(english, name));
    name.remove();
    c.localizedName = toUtf8(region.getDisplayCountry(display, name));
    c.variableName = c.englishName;
    out.push_back(std::move(c));
  }
  return out;
}

}  // namespace

const TavrineCountry& TavrineCountry::worldwide() {
  static const TavrineCountry c{"Worldwide", "_WW", "_W", "worldwide", platform::strings::localized("common_worldwide"),
                                {}, true, false};
  return c;
}

const TavrineCountry& TavrineCountry::unknownCountry() {
  static const TavrineCountry c{"Unknown Country", "_UK", "_U", "unknownCountry",
                                platform::strings::localized("unknown_country"), {}, true, false};
  return c;
}

const LegacyCountryProviderImpl& LegacyCountryProviderImpl::shared() {
  static const LegacyCountryProviderImpl instance;
  return instance;
}

const std::vector<TavrineCountry>& LegacyCountryProviderImpl::allCountries() const {
  static const std::vector<TavrineCountry> table = buildTable();
  return table;
}

const TavrineCountry& LegacyCountryProviderImpl::country(std::string_view alpha3Code) const {
  const std::string code = upper(alpha3Code);
  for (const auto& c : allCountries()) {
    if (upper(c.alpha3Code) == code) return c;
  }
  return alpha3Code == "_WW" ? TavrineCountry::worldwide() : TavrineCountry::unknownCountry();
}

const TavrineCountry& LegacyCountryProviderImpl::countryByAlpha2(std::string_view alpha2Code) const {
  const std::string code = upper(alpha2Code);
  for (const auto& c : allCountries()) {
    if (c.alpha2Code == code) return c;
  }
  return alpha2Code == "_W" ? TavrineCountry::worldwide() : TavrineCountry::unknownCountry();
}

}  // namespace tavrine
