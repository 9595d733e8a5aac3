#pragma once
// Coding keys of a comparison on a date. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class DateBasedFilterCodingKeys {
  method,
  date,
};

template <>
struct CodedEnumTable<DateBasedFilterCodingKeys> {
  static constexpr unsigned traits = kCodingKey;
  static constexpr std::array<CodedCase<DateBasedFilterCodingKeys, std::string_view>, 2> cases{{
      {DateBasedFilterCodingKeys::method, "method"},
      {DateBasedFilterCodingKeys::date, "date"},
  }};
};

}  // namespace tavrine
