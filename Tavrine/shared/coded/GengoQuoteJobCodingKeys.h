#pragma once
// Coding keys of one job in a quote request. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class GengoQuoteJobCodingKeys {
  id,
  basePhrase,
  sourceLangCode,
  targetLangCode,
  tier,
  commentToTranslator,
};

template <>
struct CodedEnumTable<GengoQuoteJobCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<GengoQuoteJobCodingKeys, std::string_view>, 6> cases{{
      {GengoQuoteJobCodingKeys::id, "custom_data"},
      {GengoQuoteJobCodingKeys::basePhrase, "body_src"},
      {GengoQuoteJobCodingKeys::sourceLangCode, "lc_src"},
      {GengoQuoteJobCodingKeys::targetLangCode, "lc_tgt"},
      {GengoQuoteJobCodingKeys::tier, "tier"},
      {GengoQuoteJobCodingKeys::commentToTranslator, "comment"},
  }};
};

}  // namespace tavrine
