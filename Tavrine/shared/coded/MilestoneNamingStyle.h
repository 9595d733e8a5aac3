#pragma once
// How a milestone is named. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class MilestoneNamingStyle {
  freeFormText,
  majorMinorPatch,
};

template <>
struct CodedEnumTable<MilestoneNamingStyle> {
  static constexpr unsigned traits = kAllCases;
  static constexpr std::array<CodedCase<MilestoneNamingStyle, std::string_view>, 2> cases{{
      {MilestoneNamingStyle::freeFormText, "freeFormText"},
      {MilestoneNamingStyle::majorMinorPatch, "majorMinorPatch"},
  }};
};

}  // namespace tavrine
