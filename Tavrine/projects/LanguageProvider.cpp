/*
 * Builds language entries from locale ids with ICU's names for them, and serves them as whole
 * tables, one at a time, or through an index of shared entries. Names are taken in ICU's default
 * locale when an entry is built, so that locale has to be set before the first lookup; changing it
 * later leaves built entries as they are. The tables are statics shared by all instances, while
 * the single entries and the index belong to one provider.
 */
#include "Tavrine/projects/LanguageProvider.h"

#include <algorithm>
#include <array>
#include <unordered_set>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Tavrine/projects/KnownLocaleIds.h"
#include "Tavrine/shared/IcuUtf8.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

using platform::strings::localized;

namespace {

// ICU echoes the code back when it has no name for it.
std::optional<std::string> displayName(const icu::UnicodeString& name, std::string_view code) {
  std::string text = toUtf8(name);
  if (text.empty() || text == code) return std::nullopt;
  return text;
}

// Copies the entries it keeps, so the result does not depend on the life of the argument.
std::map<std::string, KnownLanguage> withoutUnsupported(const std::map<std::string, KnownLanguage>& all) {
  std::map<std::string, KnownLanguage> out;
  for (const auto& [id, language] : all) {
    if (language.baseLanguage != SupportedBaseLanguage::Unsupported) out.emplace(id, language);
  }
  return out;
}

}  // namespace

// Matches the key exactly, without turning "-" into "_". The map has no transparent comparison,
// hence the temporary string.
std::optional<KnownLanguage> LanguageProvider::knownLanguage(std::string_view localeId) const {
  const auto& all = allKnownLanguages();
  const auto it = all.find(std::string(localeId));
  if (it == all.end()) return std::nullopt;
  return it->second;
}

LanguageRef LanguageProvider::languageForStoredLocaleId(std::string_view stored) const {
  // Concurrent first calls wait here until the index is complete; afterwards it is only read, so
  // the lookup below needs no lock.
  std::call_once(indexed_, [this] {
    for (const auto& [id, language] : allKnownLanguages()) index_.emplace(id, language);
    index_.insert_or_assign(std::string(KnownLanguage::allLanguagesLocaleId), KnownLanguage::makeAllLanguages());
  });
  // Ids are short: the "-" to "_" copy stays on the stack.
  std::array<char, 32> buffer;
  // Declared outside the branch, like the buffer, because stored may end up as a view of it and is
  // read after the branch.
  std::string dashless;
  if (stored.find('-') != std::string_view::npos) {
    // "pt-BR" becomes the five characters "pt_BR" in the buffer. The view carries the length, so
    // an id of exactly 32 characters still fits without a terminator.
    if (stored.size() <= buffer.size()) {
      std::replace_copy(stored.begin(), stored.end(), buffer.begin(), '-', '_');
      stored = std::string_view(buffer.data(), stored.size());
    } else {
      dashless = std::string(stored);
      std::replace(dashless.begin(), dashless.end(), '-', '_');
      stored = dashless;
    }
  }
  auto it = index_.find(stored);
  return it != index_.end() ? it->second : LanguageRef();
}

const LanguageProviderImpl& LanguageProviderImpl::shared() {
  static const LanguageProviderImpl instance;
  return instance;
}

KnownLanguage LanguageProviderImpl::makeKnownLanguage(const std::string& localeId, SupportedBaseLanguage baseLanguage) {
  const icu::Locale& display = icu::Locale::getDefault();
  icu::Locale locale(localeId.c_str());
  KnownLanguage l;
  l.id = l.localeId = localeId;
  l.languageCode = locale.getLanguage();
  if (*locale.getCountry()) l.countryCode = std::string(locale.getCountry());
  if (*locale.getScript()) l.scriptCode = std::string(locale.getScript());
  l.locale = locale.getName();

  const std::string unknownLanguage = localized("unknown_language");
  // "zh_Hant_TW" gives "zh"; without "_" find returns npos and the whole id is taken.
  std::string firstPart = localeId.substr(0, localeId.find('_'));
  icu::UnicodeString name;
  l.localizedName = displayName(icu::Locale(firstPart.c_str()).getDisplayName(display, name), firstPart)
                        .value_or(unknownLanguage);
  name.remove();
  l.localizedNameAndCountry = displayName(locale.getDisplayName(display, name), localeId).value_or(unknownLanguage);
  name.remove();
  std::string region = l.countryCode.value_or("XYZ@@");
  l.localizedCountry = l.countryCode ? displayName(locale.getDisplayCountry(display, name), region)
                                           .value_or(localized("unknown_country"))
                                     : localized("unknown_country");
  l.localizedNameAndIdentifier = l.localizedName + " (" + localeId + ")";
  l.baseLanguage = baseLanguage;
  l.localizedNameCountryAndIdentifier = l.localizedNameAndCountry + " (" + localeId + ")";
  return l;
}

namespace {

bool isTableLocaleId(std::string_view id) { return !id.empty() && id != "en_US_POSIX"; }

}  // namespace

// Built once on its first read; the supported table is the other without
// the unsupported base languages.
const std::map<std::string, KnownLanguage>& LanguageProviderImpl::allKnownLanguages() const {
  static const std::map<std::string, KnownLanguage> table = [] {
    std::map<std::string, KnownLanguage> out;
    for (std::string_view id : knownLocaleIds()) {
      if (!isTableLocaleId(id)) continue;
      std::string localeId(id);
      // emplace keeps the first entry if an id is repeated.
      out.emplace(localeId, makeKnownLanguage(localeId, resolveBaseLanguage(id)));
    }
    return out;
  }();
  return table;
}

const std::map<std::string, KnownLanguage>& LanguageProviderImpl::supportedLanguages() const {
  static const std::map<std::string, KnownLanguage> table = withoutUnsupported(allKnownLanguages());
  return table;
}

std::optional<KnownLanguage> LanguageProviderImpl::knownLanguage(std::string_view localeId) const {
  // The set holds views, so the characters of the id table must stay alive as long as the process
  // uses it.
  static const std::unordered_set<std::string_view> ids(knownLocaleIds().begin(), knownLocaleIds().end());
  if (!isTableLocaleId(localeId) || !ids.count(localeId)) return std::nullopt;
  // Held while building, so two threads never build the same entry twice; the returned copy is
  // also made under the lock.
  platform::MutexLock lock(builtMutex_);
  auto it = built_.find(localeId);
  if (it == built_.end()) {
    std::string id(localeId);
    it = built_.emplace(id, makeKnownLanguage(id, resolveBaseLanguage(localeId))).first;
  }
  return it->second;
}

// Filters all_, not the parameter, which has been moved from. This relies on all_ being declared
// before supported_.
FixedLanguageProvider::FixedLanguageProvider(std::map<std::string, KnownLanguage> languages)
    : all_(std::move(languages)), supported_(withoutUnsupported(all_)) {}

}  // namespace tavrine
