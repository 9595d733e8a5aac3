#pragma once
// The currency of a human-translation order. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class SupportedCurrency {
  USD,
  CAD,
  EUR,
};

template <>
struct CodedEnumTable<SupportedCurrency> {
  static constexpr unsigned traits = kAllCases | kCoded;
  static constexpr std::array<CodedCase<SupportedCurrency, std::string_view>, 3> cases{{
      {SupportedCurrency::USD, "USD"},
      {SupportedCurrency::CAD, "CAD"},
      {SupportedCurrency::EUR, "EUR"},
  }};
};

}  // namespace tavrine
