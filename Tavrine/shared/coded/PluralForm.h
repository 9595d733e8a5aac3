#pragma once
// The plural form of a translation value; ordered by weight (the underlying values). Coded names in the form of CodedEnum.h.

#include <cstddef>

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

// The form's place among the six, zero first: an index into a table of them.
constexpr std::size_t pluralFormIndex(PluralForm form) {
  switch (form) {
    case PluralForm::zero: return 0;
    case PluralForm::one: return 1;
    case PluralForm::two: return 2;
    case PluralForm::few: return 3;
    case PluralForm::many: return 4;
    case PluralForm::other: return 5;
  }
  return 5;
}

}  // namespace tavrine
