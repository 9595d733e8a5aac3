#pragma once
// The stored mapping of project languages to the human-translation service's
// languages, kept inside an order record: locale id -> service code "|~|"
// grade. A value; readers never fail.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "Tavrine/projects/KnownLanguage.h"
#include "platform/docdb/Value.h"

namespace tavrine {

class LanguageProvider;

// How closely a project language matches its service language; stored by position.
enum class LanguageMappingGrade { perfectMatch = 0, matchedByBaseLanguage = 1, matchedByRegionalDialect = 2 };

struct GengoLangAndGrade {
  std::string gengoCode;  // a raw value of the service's language list
  LanguageMappingGrade grade = LanguageMappingGrade::perfectMatch;
  friend bool operator==(const GengoLangAndGrade&, const GengoLangAndGrade&) = default;
};

struct LangMappingsDbModel {
  std::map<std::string, std::string> gengoMappings;
  std::string version = "v1";

  platform::docdb::Map toDictionary() const;
  static LangMappingsDbModel initFromDictionary(const platform::docdb::Map& map);

  // One stored entry as a language and its service language, or none when the
  // key names no real language or the value does not parse. The service's
  // language codes belong to the order service; `isServiceLanguageCode` tells them.
  static std::optional<std::pair<KnownLanguage, GengoLangAndGrade>> readEntry(
      const std::string& key, const std::string& value, const LanguageProvider& languages,
      const std::function<bool(std::string_view)>& isServiceLanguageCode);

  friend bool operator==(const LangMappingsDbModel&, const LangMappingsDbModel&) = default;
};

}  // namespace tavrine
