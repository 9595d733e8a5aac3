/*
 * Builds country records, writes them as JSON and reads them back, and supplies their ordering and
 * the hash of their facts. The public constructor fills in a missing localized name and completes
 * the label list, while decode() checks every stored field first and then uses the private
 * constructor, which changes nothing. Reading goes through small typed helpers that all report a
 * problem through fail(), so a bad record ends in a CountryDecodingError and no half-filled
 * country. Locales and facts are copied in and out under the record's mutex.
 */
#include "CountryDatabase/Country.h"

#include <nlohmann/json.hpp>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/uloc.h>
#include <unicode/unistr.h>

#include "CountryDatabase/Terralogue.h"
#include "platform/json/ParseJson.h"
#include "platform/sync/Mutex.h"

namespace tavrine::countries {

namespace {

using json = nlohmann::ordered_json;

// Asks ICU for the region's name in the default locale. "und" is the tag for an undetermined
// language, so for "CH" the identifier is "und_CH" and only its region matters.
std::string regionDisplayName(const std::string& alpha2Code, const std::string& fallback) {
  const std::string id = "und_" + alpha2Code;
  UChar buffer[256];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = uloc_getDisplayCountry(id.c_str(), uloc_getDefault(), buffer, 256, &status);
  // When ICU has no name for a region it hands back the code itself with U_USING_DEFAULT_WARNING,
  // which U_FAILURE does not catch; without that test the code would be shown as the name. A name
  // too long for the buffer counts as a failure and also gives the fallback.
  if (U_FAILURE(status) || status == U_USING_DEFAULT_WARNING || length <= 0) return fallback;
  std::string name;
  icu::UnicodeString(buffer, length).toUTF8String(name);
  return name;
}

[[noreturn]] void fail(const std::string& what) { throw CountryDecodingError(what); }

// The reference points into the given object, which must outlive its use.
const json& member(const json& object, const char* key) {
  if (!object.is_object()) fail("expected an object");
  const auto found = object.find(key);
  if (found == object.end()) fail(std::string("missing key ") + key);
  return *found;
}

std::string text(const json& object, const char* key) {
  const auto& value = member(object, key);
  if (!value.is_string()) fail(std::string("wrong type at ") + key);
  return value.get<std::string>();
}

// A missing key and a JSON null both mean no value; any other non-string is an error. The object
// check is left to the caller, as decodeWiki does at its start.
std::optional<std::string> optionalText(const json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) return std::nullopt;
  if (!found->is_string()) fail(std::string("wrong type at ") + key);
  return found->get<std::string>();
}

bool boolean(const json& object, const char* key) {
  const auto& value = member(object, key);
  if (!value.is_boolean()) fail(std::string("wrong type at ") + key);
  return value.get<bool>();
}

std::vector<std::string> texts(const json& object, const char* key) {
  const auto& value = member(object, key);
  if (!value.is_array()) fail(std::string("wrong type at ") + key);
  std::vector<std::string> out;
  for (const auto& element : value) {
    if (!element.is_string()) fail(std::string("wrong type in ") + key);
    out.push_back(element.get<std::string>());
  }
  return out;
}

// One unreadable offset rejects the whole record.
std::vector<TimeZoneOffset> offsets(const json& object, const char* key) {
  std::vector<TimeZoneOffset> out;
  for (const auto& raw : texts(object, key)) {
    auto offset = TimeZoneOffset::make(raw);
    if (!offset) fail(std::string("not a time-zone offset in ") + key);
    out.push_back(std::move(*offset));
  }
  return out;
}

json encodeOffsets(const std::vector<TimeZoneOffset>& list) {
  json out = json::array();
  for (const auto& offset : list) out.push_back(offset.rawValue());
  return out;
}

// An absent value leaves its key out instead of writing null; optionalText() reads the missing key
// back as no value.
void putOptional(json& object, const char* key, const std::optional<std::string>& value) {
  if (value) object[key] = *value;
}

// The JSON type is ordered, so the order of these assignments is the order of the keys in the
// stored text.
json encodeWiki(const Wiki& w) {
  json out = json::object();
  putOptional(out, "topLevelDomain", w.topLevelDomain);
  putOptional(out, "wikipediaLink", w.wikipediaLink);
  putOptional(out, "capitalCity", w.capitalCity);
  putOptional(out, "capitalCityDeFacto", w.capitalCityDeFacto);
  out["officialLanguages"] = w.officialLanguages;
  out["area"] = w.area;
  out["timeZoneOffsets"] = encodeOffsets(w.timeZoneOffsets);
  out["daylightSavingsTimeZoneOffsets"] = encodeOffsets(w.daylightSavingsTimeZoneOffsets);
  putOptional(out, "internationalCallingCode", w.internationalCallingCode);
  out["dedicatedAreaCodes"] = w.dedicatedAreaCodes;
  out["isMemberOfCommonwealth"] = w.isMemberOfCommonwealth;
  putOptional(out, "alpha2CodeOfItsSovereignState", w.alpha2CodeOfItsSovereignState);
  out["noPermanentPopulation"] = w.noPermanentPopulation;
  out["isDisputedTerritory"] = w.isDisputedTerritory;
  return out;
}

Wiki decodeWiki(const json& object) {
  if (!object.is_object()) fail("wrong type at wiki");
  Wiki w;
  w.topLevelDomain = optionalText(object, "topLevelDomain");
  w.wikipediaLink = optionalText(object, "wikipediaLink");
  w.capitalCity = optionalText(object, "capitalCity");
  w.capitalCityDeFacto = optionalText(object, "capitalCityDeFacto");
  w.officialLanguages = texts(object, "officialLanguages");
  const auto& area = member(object, "area");
  // Accepts whole numbers as well as fractions, so 12 and 12.0 both read as the same area.
  if (!area.is_number()) fail("wrong type at area");
  w.area = area.get<double>();
  w.timeZoneOffsets = offsets(object, "timeZoneOffsets");
  w.daylightSavingsTimeZoneOffsets = offsets(object, "daylightSavingsTimeZoneOffsets");
  w.internationalCallingCode = optionalText(object, "internationalCallingCode");
  w.dedicatedAreaCodes = texts(object, "dedicatedAreaCodes");
  w.isMemberOfCommonwealth = boolean(object, "isMemberOfCommonwealth");
  w.alpha2CodeOfItsSovereignState = optionalText(object, "alpha2CodeOfItsSovereignState");
  w.noPermanentPopulation = boolean(object, "noPermanentPopulation");
  w.isDisputedTerritory = boolean(object, "isDisputedTerritory");
  return w;
}

}  // namespace

// Decomposition comes first because it splits an accented letter into its base and a combining
// mark, which the loop can then drop: "Österreich" becomes "O", a mark and "sterreich", and ends
// as "osterreich". Letters without a decomposition, such as "ø", keep their form.
std::u16string foldedForComparison(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString decomposed =
      nfd->normalize(icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size()))),
                     status);
  icu::UnicodeString stripped;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) stripped.append(c);
    // Steps over both halves of a surrogate pair, so that characters beyond the basic plane are
    // tested whole.
    i += U16_LENGTH(c);
  }
  stripped.foldCase();
  return std::u16string(reinterpret_cast<const char16_t*>(stripped.getBuffer()), stripped.length());
}

Country::Country(std::string alpha3Code, std::string englishName, std::string alpha2Code,
                 std::vector<AddressLabel> addressLabels, bool preferesAscendingAddressScope,
                 std::optional<std::string> localizedName)
    : alpha2Code_(std::move(alpha2Code)),
      alpha3Code_(std::move(alpha3Code)),
      englishName_(std::move(englishName)),
      addressLabels_(std::move(addressLabels)),
      preferesAscendingAddressScope_(preferesAscendingAddressScope) {
  // From here on only the members may be read, since the parameters have been moved from. A given
  // name wins even if it is empty.
  if (localizedName) {
    localizedName_ = std::move(*localizedName);
  } else if (alpha2Code_ == "_W") {
    localizedName_ = moduleBundle().localizedString("country_worldwide");
  } else if (alpha2Code_ == "_U") {
    localizedName_ = moduleBundle().localizedString("country_unknown");
  } else {
    localizedName_ = regionDisplayName(alpha2Code_, englishName_);
  }
  // The test for an empty list has to precede the append, which would otherwise make it never
  // true. An empty list ends as street1, street2, city, province, postalCode, country; a list that
  // already holds country gets it a second time.
  if (addressLabels_.empty()) addressLabels_ = defaultLabels();
  addressLabels_.push_back(AddressLabel::country);
}

// The Stored tag selects this overload for decode(). The alpha-2 code comes first here, while the
// public constructor starts with the alpha-3 code.
Country::Country(Stored, std::string alpha2Code, std::string alpha3Code, std::string englishName,
                 std::string localizedName, std::vector<AddressLabel> addressLabels, bool ascending)
    : alpha2Code_(std::move(alpha2Code)),
      alpha3Code_(std::move(alpha3Code)),
      englishName_(std::move(englishName)),
      localizedName_(std::move(localizedName)),
      addressLabels_(std::move(addressLabels)),
      preferesAscendingAddressScope_(ascending) {}

// locales() and wiki() hand out copies under the lock, so the text is put together without holding
// it. dump() throws nlohmann's own type_error if a string is not valid UTF-8.
std::string Country::encode() const {
  json out = json::object();
  out["alpha2Code"] = alpha2Code_;
  out["alpha3Code"] = alpha3Code_;
  out["englishName"] = englishName_;
  out["localizedName"] = localizedName_;
  json labelList = json::array();
  for (const auto label : addressLabels_) labelList.push_back(std::string(rawValue(label)));
  out["addressLabels"] = std::move(labelList);
  out["preferesAscendingAddressScope"] = preferesAscendingAddressScope_;
  out["locales"] = locales();
  out["wiki"] = encodeWiki(wiki());
  return out.dump();
}

// Reads and checks every field before the country is made, so a failure leaves nothing behind.
// Keys it does not ask for are ignored.
std::shared_ptr<Country> Country::decode(std::string_view stored) {
  const json object = platform::parseJsonOrDiscarded(stored);
  if (object.is_discarded()) fail("the stored country is not JSON");
  auto alpha2 = text(object, "alpha2Code");
  auto alpha3 = text(object, "alpha3Code");
  auto english = text(object, "englishName");
  auto localized = text(object, "localizedName");
  std::vector<AddressLabel> labelList;
  for (const auto& raw : texts(object, "addressLabels")) {
    const auto label = addressLabelFromRaw(raw);
    if (!label) fail("unknown address label " + raw);
    labelList.push_back(*label);
  }
  const bool ascending = boolean(object, "preferesAscendingAddressScope");
  auto localeList = texts(object, "locales");
  auto facts = decodeWiki(member(object, "wiki"));
  // The constructor is private, which std::make_shared could not reach, hence the plain new.
  auto country = std::shared_ptr<Country>(new Country(Stored{}, std::move(alpha2), std::move(alpha3),
                                                      std::move(english), std::move(localized), std::move(labelList),
                                                      ascending));
  {
    // No other thread can know this country yet; the lock is taken because the two fields are
    // marked GUARDED_BY(mutex_).
    platform::MutexLock lock(country->mutex_);
    country->locales_ = std::move(localeList);
    country->wiki_ = std::move(facts);
  }
  return country;
}

// Returns a copy, so the caller can go through it without the lock and sees no later change.
std::vector<std::string> Country::locales() const {
  platform::MutexLock lock(mutex_);
  return locales_;
}

void Country::setLocales(std::vector<std::string> locales) {
  platform::MutexLock lock(mutex_);
  locales_ = std::move(locales);
}

// Adds under a single lock. Reading the list with locales() and storing it with setLocales() could
// lose an entry that another thread adds in between. Duplicates are kept.
void Country::appendLocale(std::string locale) {
  platform::MutexLock lock(mutex_);
  locales_.push_back(std::move(locale));
}

Wiki Country::wiki() const {
  platform::MutexLock lock(mutex_);
  return wiki_;
}

// Replaces all the facts at once; to change one field, take a copy from wiki(), edit it and pass
// it back.
void Country::setWiki(Wiki wiki) {
  platform::MutexLock lock(mutex_);
  wiki_ = std::move(wiki);
}

// Folds both names anew at each comparison, which counts when sorting long lists. Equality goes by
// code instead, so two countries whose names fold alike are unequal although neither is less than
// the other.
bool operator<(const Country& a, const Country& b) {
  return foldedForComparison(a.localizedName()) < foldedForComparison(b.localizedName());
}

}  // namespace tavrine::countries

namespace {

// The shifted seed makes the result depend on the order in which values are mixed in, so swapping
// two fields' contents normally changes the hash.
void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

// Mixes in the presence first, so that no value and an empty string take different paths.
template <class T>
void combine(std::size_t& seed, const std::optional<T>& value) {
  combine(seed, value.has_value());
  if (value) combine(seed, std::hash<T>()(*value));
}

// The length goes in first to mark where a list ends: {"a"} followed by {"b","c"} is mixed
// differently from {"a","b"} followed by {"c"}.
template <class T>
void combine(std::size_t& seed, const std::vector<T>& list) {
  combine(seed, list.size());
  for (const auto& v : list) combine(seed, std::hash<T>()(v));
}

}  // namespace

// Equal facts must give equal hashes, so a field belongs here only if Wiki's equality compares it
// too. The offset lists also need a std::hash for TimeZoneOffset.
std::size_t std::hash<tavrine::countries::Wiki>::operator()(const tavrine::countries::Wiki& w) const {
  std::size_t seed = 0;
  combine(seed, w.topLevelDomain);
  combine(seed, w.wikipediaLink);
  combine(seed, w.capitalCity);
  combine(seed, w.capitalCityDeFacto);
  combine(seed, w.officialLanguages);
  combine(seed, std::hash<double>()(w.area));
  combine(seed, w.timeZoneOffsets);
  combine(seed, w.daylightSavingsTimeZoneOffsets);
  combine(seed, w.internationalCallingCode);
  combine(seed, w.dedicatedAreaCodes);
  combine(seed, std::hash<bool>()(w.isMemberOfCommonwealth));
  combine(seed, w.alpha2CodeOfItsSovereignState);
  combine(seed, std::hash<bool>()(w.noPermanentPopulation));
  combine(seed, std::hash<bool>()(w.isDisputedTerritory));
  return seed;
}
