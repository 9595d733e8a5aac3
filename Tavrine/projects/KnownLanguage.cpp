/*
 * Builds the two pseudo-languages, shares equal languages through a process-wide pool, and codes a
 * language as JSON. A LanguageRef gets its pointer from pooled(), which relies on the hash and the
 * twelve-field equality defined further down. Display texts are ordinary data here: they are
 * compared, hashed and stored like the codes.
 */
#include "Tavrine/projects/KnownLanguage.h"

#include <nlohmann/json.hpp>
#include <unicode/locid.h>

#include <array>
#include <mutex>
#include <unordered_set>

#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/StrictJson.h"
#include "platform/strings/Strings.h"
#include "platform/json/ParseJson.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

using platform::strings::localized;

namespace {

// Read anew on each call, so the pseudo-languages follow a change of the default locale.
std::string currentLocaleName() { return icu::Locale::getDefault().getName(); }

}  // namespace

// isUnknown() compares all fields with a fresh result of this function, so a value matches only
// while the default locale and the localized texts are the ones it was built with. The country and
// script codes stay unset.
KnownLanguage KnownLanguage::makeUnknown() {
  KnownLanguage l;
  l.id = std::string(unknownLocaleId);
  l.languageCode = localized("not_available");
  l.localeId = std::string(unknownLocaleId);
  l.locale = currentLocaleName();
  l.localizedName = localized("unknown_language");
  l.localizedNameAndCountry = l.localizedName;
  l.localizedCountry = localized("not_available");
  l.localizedNameAndIdentifier = l.localizedName;
  l.baseLanguage = SupportedBaseLanguage::Unsupported;
  l.localizedNameCountryAndIdentifier = l.localizedName + " (" + localized("not_available") + ")";
  return l;
}

KnownLanguage KnownLanguage::makeAllLanguages() {
  KnownLanguage l;
  const std::string all(allLanguagesLocaleId);
  l.id = l.languageCode = l.localeId = all;
  // Unlike in the unknown language, both optional codes are set, so they also appear in the JSON.
  l.countryCode = l.scriptCode = all;
  l.locale = currentLocaleName();
  l.localizedName = localized("common_all");
  l.localizedNameAndCountry = l.localizedCountry = l.localizedNameAndIdentifier = l.localizedName;
  l.baseLanguage = SupportedBaseLanguage::AllLanguages;
  l.localizedNameCountryAndIdentifier = localized("all_languages");
  return l;
}

namespace {

// Returns the one shared entry equal to the language: first from this thread's recent entries,
// then from the pool, which adds it if needed.
const KnownLanguage* pooled(const KnownLanguage& language) {
  // The languages a thread met last: values are made language by language,
  // so most look-ups end here, without hashing twelve texts under the lock.
  thread_local std::array<const KnownLanguage*, 8> recent{};
  // Counts this thread's misses and makes the array a ring: the ninth miss lands in slot 0 again
  // and replaces the oldest entry.
  thread_local std::size_t next = 0;
  for (const auto* entry : recent) {
    if (entry && *entry == language) return entry;
  }
  static platform::Mutex mutex;
  static auto* pool = new std::unordered_set<KnownLanguage>();  // never freed: references outlive statics
  const KnownLanguage* entry;
  {
    platform::MutexLock lock(mutex);
    // insert() hands back the existing element when an equal one is present. Set elements keep
    // their address when the table grows, and nothing is erased, so the pointer stays valid after
    // the lock is released.
    entry = &*pool->insert(language).first;
  }
  // Needs no lock, since the array belongs to this thread.
  recent[next++ % recent.size()] = entry;
  return entry;
}

}  // namespace

LanguageRef::LanguageRef() {
  // Built on first use and then kept, so later default references share this entry even if the
  // locale changes.
  static const KnownLanguage* const unknown = pooled(KnownLanguage::makeUnknown());
  language_ = unknown;
}

LanguageRef::LanguageRef(const KnownLanguage& language) : language_(pooled(language)) {}

std::string KnownLanguage::debugDescription() const {
  return "id: " + id + ", languageCode: " + languageCode + ", countryCode: " + countryCode.value_or("--") +
         ", scriptCode: " + scriptCode.value_or("--") + ", localizedName: " + localizedName +
         ", baseLanguage: " + std::string(toRaw(baseLanguage));
}

std::string encodeKnownLanguage(const KnownLanguage& l) {
  // The ordered type keeps the keys as inserted, so equal languages give identical text.
  nlohmann::ordered_json j;
  j["id"] = l.id;
  j["languageCode"] = l.languageCode;
  // A missing code leaves out its key, while an empty one is written as "", so the two stay
  // distinct.
  if (l.countryCode) j["countryCode"] = *l.countryCode;
  if (l.scriptCode) j["scriptCode"] = *l.scriptCode;
  j["localeId"] = l.localeId;
  j["locale"] = l.locale;
  j["localizedName"] = l.localizedName;
  j["localizedNameAndCountry"] = l.localizedNameAndCountry;
  j["localizedCountry"] = l.localizedCountry;
  j["localizedNameAndIdentifier"] = l.localizedNameAndIdentifier;
  j["baseLanguage"] = std::string(toRaw(l.baseLanguage));
  j["localizedNameCountryAndIdentifier"] = l.localizedNameCountryAndIdentifier;
  return j.dump();
}

KnownLanguage decodeKnownLanguage(const std::string& text) {
  nlohmann::json j;
  // Parser errors are rethrown as DecodingError, so callers need not know the JSON library's
  // exceptions.
  try {
    j = platform::parseJson(text);
  } catch (const nlohmann::json::exception& e) {
    throw DecodingError(DecodingError::Kind::dataCorrupted, e.what());
  }
  // Text such as [] is valid JSON but has no keys to read, so it is turned down before the
  // look-ups.
  if (!j.is_object()) throw DecodingError(DecodingError::Kind::typeMismatch, "expected a keyed container");
  auto required = [&](const char* key) { return strict_json::requiredAs<std::string>(j, key); };
  auto optional = [&](const char* key) { return strict_json::optionalAs<std::string>(j, key); };
  KnownLanguage l;
  l.id = required("id");
  l.languageCode = required("languageCode");
  l.countryCode = optional("countryCode");
  l.scriptCode = optional("scriptCode");
  l.localeId = required("localeId");
  l.locale = required("locale");
  // Display texts are taken as stored and not localized again; a decoded language keeps the
  // wording it was encoded with.
  l.localizedName = required("localizedName");
  l.localizedNameAndCountry = required("localizedNameAndCountry");
  l.localizedCountry = required("localizedCountry");
  l.localizedNameAndIdentifier = required("localizedNameAndIdentifier");
  l.baseLanguage = decodeRaw<SupportedBaseLanguage>(required("baseLanguage"));
  l.localizedNameCountryAndIdentifier = required("localizedNameCountryAndIdentifier");
  return l;
}

}  // namespace tavrine

std::size_t std::hash<tavrine::KnownLanguage>::operator()(const tavrine::KnownLanguage& l) const {
  using tavrine::hashCombine;
  // Covers the same twelve fields as equality, which the pool's set depends on: equal languages
  // must hash alike or they would get separate entries.
  std::size_t h = 0;
  hashCombine(h, l.id);
  hashCombine(h, l.languageCode);
  hashCombine(h, l.countryCode);
  hashCombine(h, l.scriptCode);
  hashCombine(h, l.localeId);
  hashCombine(h, l.locale);
  hashCombine(h, l.localizedName);
  hashCombine(h, l.localizedNameAndCountry);
  hashCombine(h, l.localizedCountry);
  hashCombine(h, l.localizedNameAndIdentifier);
  hashCombine(h, std::string_view(toRaw(l.baseLanguage)));
  hashCombine(h, l.localizedNameCountryAndIdentifier);
  return h;
}

namespace tavrine {

KnownLanguage::KnownLanguage(const KnownLanguage&) = default;
KnownLanguage::KnownLanguage(KnownLanguage&&) noexcept = default;
KnownLanguage& KnownLanguage::operator=(const KnownLanguage&) = default;
KnownLanguage& KnownLanguage::operator=(KnownLanguage&&) noexcept = default;
KnownLanguage::~KnownLanguage() = default;
// Two languages with one localeId but different display names are unequal and get separate pool
// entries, although operator< ranks neither first.
bool operator==(const KnownLanguage&, const KnownLanguage&) = default;

}  // namespace tavrine

template class std::vector<tavrine::KnownLanguage>;
