#pragma once
// The place of a resizable column view. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class ColumnPosition : int { left = 0, right = 1, center = 2 };

template <>
struct CodedEnumTable<ColumnPosition> {
  static constexpr unsigned traits = kAllCases;
  static constexpr std::array<CodedCase<ColumnPosition, int>, 3> cases{
      {{ColumnPosition::left, 0}, {ColumnPosition::right, 1}, {ColumnPosition::center, 2}}};
};

}  // namespace tavrine
