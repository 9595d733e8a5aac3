#pragma once
// A yes-or-no answer that may not be known yet. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class UnknownBoolean : int { yes = 0, no = 1, unknown = 2 };

template <>
struct CodedEnumTable<UnknownBoolean> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<UnknownBoolean, int>, 3> cases{
      {{UnknownBoolean::yes, 0}, {UnknownBoolean::no, 1}, {UnknownBoolean::unknown, 2}}};
};

}  // namespace tavrine
