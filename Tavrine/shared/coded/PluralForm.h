#pragma once
// The plural form of a translation value; ordered by weight (the underlying values). Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class PluralForm : unsigned {
  zero = 0,
  one = 1,
  two = 2,
  few = 5,
  many = 10,
  other = 1000,
};

template <>
struct CodedEnumTable<PluralForm> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<PluralForm, std::string_view>, 6> cases{{
      {PluralForm::zero, "zero"},
      {PluralForm::one, "one"},
      {PluralForm::two, "two"},
      {PluralForm::few, "few"},
      {PluralForm::many, "many"},
      {PluralForm::other, "other"},
  }};
};

}  // namespace tavrine
