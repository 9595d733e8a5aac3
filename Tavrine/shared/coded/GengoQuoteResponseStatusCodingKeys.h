#pragma once
// Coding keys of a quote response. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class GengoQuoteResponseStatusCodingKeys {
  status,
  response,
  errorInfo,
};

template <>
struct CodedEnumTable<GengoQuoteResponseStatusCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<GengoQuoteResponseStatusCodingKeys, std::string_view>, 3> cases{{
      {GengoQuoteResponseStatusCodingKeys::status, "opstat"},
      {GengoQuoteResponseStatusCodingKeys::response, "response"},
      {GengoQuoteResponseStatusCodingKeys::errorInfo, "err"},
  }};
};

}  // namespace tavrine
