#pragma once
// The capitalisation preference of a key; the key record stores the integer
// raw value. Coded names in the form of CodedEnum.h.

#include <cstdint>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class CapitalizationOption {
  original,
  lowerCase,
  upperCase,
  capitalizeEachWord,
};

template <>
struct CodedEnumTable<CapitalizationOption> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<CapitalizationOption, std::int64_t>, 4> cases{{
      {CapitalizationOption::original, 37},
      {CapitalizationOption::lowerCase, 10},
      {CapitalizationOption::upperCase, 68},
      {CapitalizationOption::capitalizeEachWord, 52},
  }};
};

}  // namespace tavrine
