#pragma once
// Coding keys of a string-catalog key without plural variations. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class SCSingularLocalizationsCodingKeys {
  extractionState,
  localizations,
};

template <>
struct CodedEnumTable<SCSingularLocalizationsCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<SCSingularLocalizationsCodingKeys, std::string_view>, 2> cases{{
      {SCSingularLocalizationsCodingKeys::extractionState, "extractionState"},
      {SCSingularLocalizationsCodingKeys::localizations, "localizations"},
  }};
};

}  // namespace tavrine
