#pragma once
// The known languages of the process: every locale identifier of the pinned
// table (KnownLocaleIds.h), each built once on first use and kept. A lookup
// of one language builds that entry alone; the whole tables are built when
// they are first listed. Thread-safe; nothing built ever changes.

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Tavrine/projects/KnownLanguage.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class LanguageProvider {
 public:
  virtual ~LanguageProvider() = default;
  virtual const std::map<std::string, KnownLanguage>& allKnownLanguages() const = 0;
  // allKnownLanguages without the languages whose base language is Unsupported.
  virtual const std::map<std::string, KnownLanguage>& supportedLanguages() const = 0;
  // The language of a table id ("_" form, as allKnownLanguages keys it), or none.
  virtual std::optional<KnownLanguage> knownLanguage(std::string_view localeId) const;

  // The language of a stored locale id: "-" read as "_", "_all_" the
  // all-languages entry, an id not in the table the unknown language.
  // Looked up in an index of shared entries, built at the first call.
  LanguageRef languageForStoredLocaleId(std::string_view localeId) const;

 private:
  mutable std::once_flag indexed_;
  struct IdHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view id) const { return std::hash<std::string_view>()(id); }
  };
  // Hashed: a project load looks up hundreds of thousands of values' ids.
  mutable std::unordered_map<std::string, LanguageRef, IdHash, std::equal_to<>> index_;
};

class LanguageProviderImpl : public LanguageProvider {
 public:
  // The process-wide instance.
  static const LanguageProviderImpl& shared();

  const std::map<std::string, KnownLanguage>& allKnownLanguages() const override;
  const std::map<std::string, KnownLanguage>& supportedLanguages() const override;
  // Builds only the language asked for (a start reads a few, the table has hundreds).
  std::optional<KnownLanguage> knownLanguage(std::string_view localeId) const override;

  // Display names in the current default locale, fixed now.
  static KnownLanguage makeKnownLanguage(const std::string& localeId, SupportedBaseLanguage baseLanguage);
  static SupportedBaseLanguage resolveBaseLanguage(std::string_view localeId) {
    return tavrine::resolveBaseLanguage(localeId);
  }

 private:
  mutable platform::Mutex builtMutex_;
  mutable std::map<std::string, KnownLanguage, std::less<>> built_ GUARDED_BY(builtMutex_);
};

// A fixed table, for tests and tools.
class FixedLanguageProvider : public LanguageProvider {
 public:
  explicit FixedLanguageProvider(std::map<std::string, KnownLanguage> languages);
  const std::map<std::string, KnownLanguage>& allKnownLanguages() const override { return all_; }
  const std::map<std::string, KnownLanguage>& supportedLanguages() const override { return supported_; }

 private:
  std::map<std::string, KnownLanguage> all_;
  std::map<std::string, KnownLanguage> supported_;
};

}  // namespace tavrine
