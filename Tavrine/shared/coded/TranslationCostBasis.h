#pragma once
// How the translation service prices a language. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class TranslationCostBasis {
  byWord,
  byCharacter,
};

template <>
struct CodedEnumTable<TranslationCostBasis> {
  static constexpr unsigned traits = kCoded;
  static constexpr std::array<CodedCase<TranslationCostBasis, std::string_view>, 2> cases{{
      {TranslationCostBasis::byWord, "byWord"},
      {TranslationCostBasis::byCharacter, "byCharacter"},
  }};
};

}  // namespace tavrine
