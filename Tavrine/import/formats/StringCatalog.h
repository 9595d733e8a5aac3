#pragma once
// The string catalog document (.xcstrings) as the importer reads it: per
// key, localizations that are either one string unit or plural variations.

#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>

namespace tavrine {

struct SCTranslation {
  std::string state;
  std::string value;
  friend bool operator==(const SCTranslation&, const SCTranslation&) = default;
};

struct SCTranslationContainer {
  SCTranslation stringUnit;
  friend bool operator==(const SCTranslationContainer&, const SCTranslationContainer&) = default;
};

struct SCPluralContainer {
  std::map<std::string, SCTranslationContainer> plural;
  // The object of a "variations" member; none without a usable plural form.
  static std::optional<SCPluralContainer> initFromDictionary(const nlohmann::ordered_json& object);
  friend bool operator==(const SCPluralContainer&, const SCPluralContainer&) = default;
};

struct SCPluralVariation {
  SCPluralContainer variations;
  friend bool operator==(const SCPluralVariation&, const SCPluralVariation&) = default;
};

struct SCPluralLocalizations {
  std::string extractionState;
  std::map<std::string, SCPluralVariation> localizations;
  static std::optional<SCPluralLocalizations> initFromDictionary(const nlohmann::ordered_json& entry);
};

struct SCSingularLocalizations {
  std::string extractionState;
  std::map<std::string, SCTranslationContainer> localizations;
  static std::optional<SCSingularLocalizations> initFromDictionary(const nlohmann::ordered_json& entry);
};

}  // namespace tavrine
