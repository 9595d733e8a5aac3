#pragma once
// What an API key may do; API-key records store a list of raw values. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class ApiAccessScope {
  importKeys,
  exportKeys,
};

template <>
struct CodedEnumTable<ApiAccessScope> {
  static constexpr unsigned traits = kAllCases | kIdentity;
  static constexpr std::array<CodedCase<ApiAccessScope, std::string_view>, 2> cases{{
      {ApiAccessScope::importKeys, "xbbEwB2gXEaEi3Pia27C"},
      {ApiAccessScope::exportKeys, "REQe2BXJtwrziGyldxlo"},
  }};
};

}  // namespace tavrine
