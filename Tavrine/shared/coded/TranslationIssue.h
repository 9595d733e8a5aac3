#pragma once
// Quality issues of a translation value; stored by case position (0 to 6).
// Coded names in the form of CodedEnum.h.

#include <cstdint>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class TranslationIssue {
  missingPlaceholder = 0,
  incorrectPlaceholderFormat = 1,
  caseMismatch = 2,
  missingPunctuation = 3,
  incorrectSpelling = 4,
  overCharLimit = 5,
  translatedByBot = 6,
};

template <>
struct CodedEnumTable<TranslationIssue> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<TranslationIssue, std::int64_t>, 7> cases{{
      {TranslationIssue::missingPlaceholder, 0},
      {TranslationIssue::incorrectPlaceholderFormat, 1},
      {TranslationIssue::caseMismatch, 2},
      {TranslationIssue::missingPunctuation, 3},
      {TranslationIssue::incorrectSpelling, 4},
      {TranslationIssue::overCharLimit, 5},
      {TranslationIssue::translatedByBot, 6},
  }};
};

}  // namespace tavrine
