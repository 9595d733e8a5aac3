/*
 * Finds countries by locale or ISO code and fills their locales and facts from two CSV resources.
 * The lookups share one map, made from the built-in table on first use unless another has been
 * set, and fall back to Country::unknown(). The loaders cut each text into lines and fields as
 * views, match rows to countries by alpha-2 code and skip rows that do not fit. They write into
 * the shared Country objects themselves, so the details are visible to every holder of those
 * records.
 */
#include "CountryDatabase/CountryProvider.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <vector>

#include "CountryDatabase/Terralogue.h"

namespace tavrine::countries {

namespace {

// Lines at every line-break character: LF, VT, FF, CR, NEL, LS, PS.
std::vector<std::string_view> splitLines(std::string_view text) {
  // The pieces are views into the text, which must outlive them. CR LF counts as two breaks, so
  // "a\r\nb" gives "a", "" and "b"; the loaders drop such empty lines by their field count. An
  // empty text gives one empty line.
  std::vector<std::string_view> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    // Works on UTF-8 bytes: NEL is C2 85, and LS and PS are E2 80 A8 and E2 80 A9. The length
    // checks keep a sequence cut off at the end of the text from being read past it.
    const auto c = static_cast<unsigned char>(text[i]);
    size_t breakLength = 0;
    if (c == '\n' || c == '\v' || c == '\f' || c == '\r') {
      breakLength = 1;
    } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x85) {
      breakLength = 2;
    } else if (c == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(text[i + 2]) == 0xA8 || static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
      breakLength = 3;
    }
    if (breakLength == 0) {
      ++i;
      continue;
    }
    lines.push_back(text.substr(start, i - start));
    i += breakLength;
    start = i;
  }
  lines.push_back(text.substr(start));
  return lines;
}

// Keeps empty fields so that column numbers hold: "a,,b" gives three parts. Quotes have no special
// meaning, so a field cannot contain the separator.
std::vector<std::string_view> splitFields(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  size_t start = 0;
  while (true) {
    const size_t at = text.find(separator, start);
    if (at == std::string_view::npos) {
      parts.push_back(text.substr(start));
      return parts;
    }
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
}

std::optional<std::string> optionalField(std::string_view field) {
  if (field.empty()) return std::nullopt;
  return std::string(field);
}

// Empty pieces are dropped, so "de||fr" gives two entries and an empty field gives none.
std::vector<std::string> listField(std::string_view field) {
  std::vector<std::string> out;
  for (const auto piece : splitFields(field, '|')) {
    if (!piece.empty()) out.emplace_back(piece);
  }
  return out;
}

// True only for the word "true" in any mix of case; "1", "yes" or a padded "true " count as false.
bool flagField(std::string_view field) {
  if (field.size() != 4) return false;
  std::string lower;
  for (const char c : field) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  return lower == "true";
}

// The whole field as a C-locale decimal number, else 0.
double areaField(std::string_view field) {
  std::string_view digits = field;
  // std::from_chars does not accept a leading plus, so one is removed. "+-5" keeps its plus and
  // therefore ends as 0.
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '+' && digits[1] != '-') digits.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // Requires the number to reach the end of the field: "12.5" is read, "12.5 km" gives 0.
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return value;
}

// An absolute address: a scheme, a colon, something after it, no white space.
std::optional<std::string> webAddress(std::string_view field) {
  const size_t colon = field.find(':');
  if (field.empty() || colon == 0 || colon == std::string_view::npos || colon + 1 == field.size()) return std::nullopt;
  for (size_t i = 0; i < colon; ++i) {
    const char c = field[i];
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // The first character must be a letter; digits, plus, minus and dot are allowed after it. So
    // "a1:x" passes and "1a:x" does not.
    if (!letter && (i == 0 || !((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'))) return std::nullopt;
  }
  for (const char c : field) {
    // The cast keeps bytes of non-ASCII characters above the space; as negative chars they would
    // be refused.
    if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '<' || c == '>' || c == '\\') return std::nullopt;
  }
  return std::string(field);
}

// Skips pieces that are not offsets, where decoding a stored country would fail. Equal offsets
// keep their order in the file.
std::vector<TimeZoneOffset> offsetsField(std::string_view field) {
  std::vector<TimeZoneOffset> out;
  for (const auto& piece : listField(field)) {
    if (auto offset = TimeZoneOffset::make(piece)) out.push_back(std::move(*offset));
  }
  std::stable_sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::string upperCased(std::string_view text) {
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toUpper(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

CountryProviderImpl::CountryProviderImpl() : CountryProviderImpl(std::make_shared<TerralogueBundleLoaderImpl>()) {}

// The loader must not be null, as both load methods call it unchecked.
CountryProviderImpl::CountryProviderImpl(std::shared_ptr<const TerralogueBundleLoader> bundleLoader)
    : bundleLoader_(std::move(bundleLoader)) {}

// Builds the map once and keeps it. The returned reference is to the stored map, so do not hold it
// across setAllKnownCountries().
const CountryMap& CountryProviderImpl::allKnownCountries() {
  if (!allKnownCountries_) {
    CountryMap map;
    for (const auto& country : builtInCountries()) map.emplace(country->alpha2Code(), country);
    allKnownCountries_ = std::move(map);
  }
  return *allKnownCountries_;
}

void CountryProviderImpl::setAllKnownCountries(CountryMap countries) { allKnownCountries_ = std::move(countries); }

// "de_CH" yields the region "CH", which is looked up; "de" has no region and gives the unknown
// country.
std::shared_ptr<Country> CountryProviderImpl::countryForLocale(std::string_view localeIdentifier) {
  const icu::Locale locale(std::string(localeIdentifier).c_str());
  const std::string region = locale.getCountry();
  if (region.empty()) return Country::unknown();
  const auto& all = allKnownCountries();
  const auto found = all.find(upperCased(region));
  return found == all.end() ? Country::unknown() : found->second;
}

std::shared_ptr<Country> CountryProviderImpl::countryWithAlpha2Code(std::string_view code) {
  const std::string upper = upperCased(code);
  // Checked before the map, so the worldwide record wins over an entry with the same code.
  const auto worldwide = Country::worldwide();
  if (upper == worldwide->alpha2Code()) return worldwide;
  const auto& all = allKnownCountries();
  const auto found = all.find(upper);
  return found == all.end() ? Country::unknown() : found->second;
}

// The map is keyed by alpha-2 code, so this walks through the entries and returns the first match.
// Case is ignored for them, but the worldwide code must match exactly.
std::shared_ptr<Country> CountryProviderImpl::countryWithAlpha3Code(std::string_view code) {
  const auto worldwide = Country::worldwide();
  if (code == worldwide->alpha3Code()) return worldwide;
  const std::string upper = upperCased(code);
  for (const auto& [alpha2, country] : allKnownCountries()) {
    if (upperCased(country->alpha3Code()) == upper) return country;
  }
  return Country::unknown();
}

// A second call appends every locale again, while the facts are simply replaced.
void CountryProviderImpl::loadCountryDetails() {
  loadLocales();
  loadWiki();
}

void CountryProviderImpl::loadLocales() {
  const auto text = bundleLoader_->stringContentsOfResource("Locales", "csv");
  if (!text) return;
  const auto lines = splitLines(*text);
  const auto& all = allKnownCountries();
  // Starts at 1 to pass over the heading line. Column 0 is the locale and column 1 the alpha-2
  // code, compared exactly: a row starting "de_CH,CH," adds "de_CH" to the country under "CH".
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto fields = splitFields(lines[i], ',');
    if (fields.size() < 3) continue;
    const auto found = all.find(fields[1]);
    if (found == all.end()) continue;
    found->second->appendLocale(std::string(fields[0]));
  }
}

void CountryProviderImpl::loadWiki() {
  const auto text = bundleLoader_->stringContentsOfResource("Wiki", "csv");
  if (!text) return;
  const auto lines = splitLines(*text);
  const auto& all = allKnownCountries();
  for (size_t i = 1; i < lines.size(); ++i) {
    const auto f = splitFields(lines[i], ',');
    // The columns are read by position, so a row with a stray comma, which makes 20 fields, is
    // skipped rather than read shifted. Columns 0, 2, 7 and 15 are not used.
    if (f.size() != 19) continue;
    Wiki wiki;
    wiki.topLevelDomain = optionalField(f[3]);
    wiki.wikipediaLink = webAddress(f[4]);
    wiki.capitalCity = optionalField(f[5]);
    wiki.capitalCityDeFacto = optionalField(f[6]);
    wiki.officialLanguages = listField(f[8]);
    wiki.area = areaField(f[9]);
    wiki.timeZoneOffsets = offsetsField(f[10]);
    wiki.daylightSavingsTimeZoneOffsets = offsetsField(f[11]);
    wiki.internationalCallingCode = optionalField(f[12]);
    wiki.dedicatedAreaCodes = listField(f[13]);
    wiki.isMemberOfCommonwealth = flagField(f[14]);
    wiki.alpha2CodeOfItsSovereignState = optionalField(f[16]);
    wiki.noPermanentPopulation = flagField(f[17]);
    wiki.isDisputedTerritory = flagField(f[18]);
    const auto found = all.find(f[1]);
    if (found != all.end()) found->second->setWiki(std::move(wiki));
  }
}

}  // namespace tavrine::countries
