#pragma once
// Coding keys of the `response` of a job submission. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class GengoTranslationResponseCodingKeys {
  price,
  jobCount,
  orderId,
  currency,
};

template <>
struct CodedEnumTable<GengoTranslationResponseCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<GengoTranslationResponseCodingKeys, std::string_view>, 4> cases{{
      {GengoTranslationResponseCodingKeys::price, "credits_used"},
      {GengoTranslationResponseCodingKeys::jobCount, "job_count"},
      {GengoTranslationResponseCodingKeys::orderId, "order_id"},
      {GengoTranslationResponseCodingKeys::currency, "currency"},
  }};
};

}  // namespace tavrine
