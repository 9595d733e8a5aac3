/*
 * Converts the language mappings to and from their stored map, and parses single entries on
 * request. Reading the map keeps the values as raw text; readEntry() does the checking.
 */
#include "Tavrine/projects/LangMappingsDbModel.h"

#include <algorithm>

#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/Constants.h"

namespace tavrine {

namespace docdb = platform::docdb;

docdb::Map LangMappingsDbModel::toDictionary() const {
  docdb::Map mappings;
  for (const auto& [k, v] : gengoMappings) mappings.emplace(k, v);
  return {{"gengoMappings", std::move(mappings)}, {"version", version}};
}

LangMappingsDbModel LangMappingsDbModel::initFromDictionary(const docdb::Map& map) {
  LangMappingsDbModel out;
  if (auto it = map.find("gengoMappings"); it != map.end()) {
    if (const auto* m = it->second.ifMap()) {
      for (const auto& [k, v] : *m) {
        // Entries that are not strings are skipped and the rest kept.
        if (const auto* s = v.ifString()) out.gengoMappings.emplace(k, *s);
      }
    }
  }
  if (auto it = map.find("version"); it != map.end()) {
    // Otherwise the default "v1" stands.
    if (const auto* s = it->second.ifString()) out.version = *s;
  }
  return out;
}

std::optional<std::pair<KnownLanguage, GengoLangAndGrade>> LangMappingsDbModel::readEntry(
    const std::string& key, const std::string& value, const LanguageProvider& languages,
    const std::function<bool(std::string_view)>& isServiceLanguageCode) {
  KnownLanguage language = languages.languageForStoredLocaleId(key);
  if (language.isUnknown() || language.isAllLanguages()) return std::nullopt;

  // For example, "en|~|1" splits into code "en" and grade "1", which is matchedByBaseLanguage.
  auto cut = value.find(compositeIdSeparator);
  if (cut == std::string::npos) return std::nullopt;
  std::string code = value.substr(0, cut);
  std::string grade = value.substr(cut + compositeIdSeparator.size());
  // A second separator makes the value ambiguous, so it is refused.
  if (grade.find(compositeIdSeparator) != std::string::npos) return std::nullopt;
  // Keeps the cast below within the enum; a new grade needs this range widened.
  if (grade.size() != 1 || grade[0] < '0' || grade[0] > '2') return std::nullopt;
  // An empty function refuses the entry, as calling it would throw.
  if (!isServiceLanguageCode || !isServiceLanguageCode(code)) return std::nullopt;
  return std::make_pair(std::move(language),
                        GengoLangAndGrade{std::move(code), static_cast<LanguageMappingGrade>(grade[0] - '0')});
}

}  // namespace tavrine
