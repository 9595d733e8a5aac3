#pragma once
// Coding keys of a string-catalog key with plural variations. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class SCPluralLocalizationsCodingKeys {
  extractionState,
  localizations,
};

template <>
struct CodedEnumTable<SCPluralLocalizationsCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<SCPluralLocalizationsCodingKeys, std::string_view>, 2> cases{{
      {SCPluralLocalizationsCodingKeys::extractionState, "extractionState"},
      {SCPluralLocalizationsCodingKeys::localizations, "localizations"},
  }};
};

}  // namespace tavrine
