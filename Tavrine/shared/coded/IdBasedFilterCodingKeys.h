#pragma once
// Coding keys of a comparison on a set of ids. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class IdBasedFilterCodingKeys {
  method,
  ids,
};

template <>
struct CodedEnumTable<IdBasedFilterCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<IdBasedFilterCodingKeys, std::string_view>, 2> cases{{
      {IdBasedFilterCodingKeys::method, "method"},
      {IdBasedFilterCodingKeys::ids, "ids"},
  }};
};

}  // namespace tavrine
