#pragma once
// How a cell selection came about. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class SelectionStyle : int { userInitiated = 0, programmatic = 1, unknown = 2 };

template <>
struct CodedEnumTable<SelectionStyle> {
  static constexpr unsigned traits = kAllCases;
  static constexpr std::array<CodedCase<SelectionStyle, int>, 3> cases{
      {{SelectionStyle::userInitiated, 0}, {SelectionStyle::programmatic, 1}, {SelectionStyle::unknown, 2}}};
};

}  // namespace tavrine
