#pragma once
// Quality issues of a translation value; stored by case position (0 to 6),
// named in filters by a fixed identity text.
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
  static constexpr unsigned traits = kAllCases | kIdentity | kCoded;
  static constexpr std::array<CodedCase<TranslationIssue, std::int64_t>, 7> cases{{
      {TranslationIssue::missingPlaceholder, 0, "a7d57133-027d-4ec4-9d48-e15a158aa1df"},
      {TranslationIssue::incorrectPlaceholderFormat, 1, "6c43f384-1ac5-4f35-86ff-514410e0a68c"},
      {TranslationIssue::caseMismatch, 2, "81bafd67-aec4-40a9-81ea-d4801718b495"},
      {TranslationIssue::missingPunctuation, 3, "e4bec2a4-df38-4611-896e-0cea1e4a9dc6"},
      {TranslationIssue::incorrectSpelling, 4, "c0b92cda-f5c9-42b6-b9c3-b40c0e861eab"},
      {TranslationIssue::overCharLimit, 5, "7e69cf3c-f156-4b36-9b69-ad7bba335e8d"},
      {TranslationIssue::translatedByBot, 6, "e5ffac16-f93b-4c59-971b-cdf5f36f8633"},
  }};
};

}  // namespace tavrine
