/*
 * Maps the seven fields read from a quoted job to their names in the JSON, several of which differ
 * from the enumerators, such as price under "credits" and expectedTime under "eta".
 */
#pragma once
// Coding keys of one quoted job. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class GengoQuoteJobResponseCodingKeys {
  price,
  currency,
  expectedTime,
  unitCount,
  detectedLanguageCode,
  type,
  id,
};

template <>
struct CodedEnumTable<GengoQuoteJobResponseCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  // The id uses "custom_data", the same key that GengoQuoteJobCodingKeys gives the id in the
  // request.
  static constexpr std::array<CodedCase<GengoQuoteJobResponseCodingKeys, std::string_view>, 7> cases{{
      {GengoQuoteJobResponseCodingKeys::price, "credits"},
      {GengoQuoteJobResponseCodingKeys::currency, "currency"},
      {GengoQuoteJobResponseCodingKeys::expectedTime, "eta"},
      {GengoQuoteJobResponseCodingKeys::unitCount, "unit_count"},
      {GengoQuoteJobResponseCodingKeys::detectedLanguageCode, "lc_src_detected"},
      {GengoQuoteJobResponseCodingKeys::type, "type"},
      {GengoQuoteJobResponseCodingKeys::id, "custom_data"},
  }};
};

}  // namespace tavrine
