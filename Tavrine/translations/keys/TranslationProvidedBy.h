#pragma once
// Who produced a translation value's text; stored as its integer raw value.
// Coded names in the form of CodedEnum.h.

#include <cstdint>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class TranslationProvidedBy {
  human,
  googleBot,
  deeplBot,
  chatgptBot,
};

template <>
struct CodedEnumTable<TranslationProvidedBy> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<TranslationProvidedBy, std::int64_t>, 4> cases{{
      {TranslationProvidedBy::human, 0},
      {TranslationProvidedBy::googleBot, 1},
      {TranslationProvidedBy::deeplBot, 2},
      {TranslationProvidedBy::chatgptBot, 3},
  }};
};

}  // namespace tavrine
