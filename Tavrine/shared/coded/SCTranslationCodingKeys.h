#pragma once
// Coding keys of one string-catalog string unit. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class SCTranslationCodingKeys {
  translationState,
  translationValue,
};

template <>
struct CodedEnumTable<SCTranslationCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<SCTranslationCodingKeys, std::string_view>, 2> cases{{
      {SCTranslationCodingKeys::translationState, "state"},
      {SCTranslationCodingKeys::translationValue, "value"},
  }};
};

}  // namespace tavrine
