#pragma once
// The direction of navigation a change message asks for. Coded names in the form of CodedEnum.h.

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class NavigationIntent {
  goBack,
  goForward,
  notApplicable,
};

template <>
struct CodedEnumTable<NavigationIntent> {
  static constexpr unsigned traits = 0u;
  static constexpr std::array<CodedCase<NavigationIntent, std::string_view>, 3> cases{{
      {NavigationIntent::goBack, "goBack"},
      {NavigationIntent::goForward, "goForward"},
      {NavigationIntent::notApplicable, "notApplicable"},
  }};
};

}  // namespace tavrine
