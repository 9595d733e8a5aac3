#pragma once
// The data type that one placeholder stands for. Stored as its raw value.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class PlaceholderDataType : int {
  freeFormText = 0,
  integer = 1,
  floatingPointNumber = 2,
  dateTime = 3,
};

template <>
struct CodedEnumTable<PlaceholderDataType> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<PlaceholderDataType, int>, 4> cases{{
      {PlaceholderDataType::freeFormText, 0},
      {PlaceholderDataType::integer, 1},
      {PlaceholderDataType::floatingPointNumber, 2},
      {PlaceholderDataType::dateTime, 3},
  }};
};

}  // namespace tavrine
