#pragma once
// Coding keys of a comparison on a text. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class QueryBasedFilterCodingKeys {
  method,
  query,
};

template <>
struct CodedEnumTable<QueryBasedFilterCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<QueryBasedFilterCodingKeys, std::string_view>, 2> cases{{
      {QueryBasedFilterCodingKeys::method, "method"},
      {QueryBasedFilterCodingKeys::query, "query"},
  }};
};

}  // namespace tavrine
