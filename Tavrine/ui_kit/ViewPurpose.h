#pragma once
// What an editor screen is open for. Coded names in the form of CodedEnum.h.

#include <string>

#include "Tavrine/shared/coded/CodedEnum.h"
#include "platform/strings/Strings.h"

namespace tavrine {

enum class ViewPurpose : int { create = 0, inspect = 1, update = 2 };

template <>
struct CodedEnumTable<ViewPurpose> {
  static constexpr unsigned traits = kAllCases | kCoded;
  // The id column holds the title's localization key.
  static constexpr std::array<CodedCase<ViewPurpose, int>, 3> cases{{
      {ViewPurpose::create, 0, "common_add_new"},
      {ViewPurpose::inspect, 1, "common_inspect"},
      {ViewPurpose::update, 2, "common_edit"},
  }};
};

inline std::string title(ViewPurpose purpose) {
  return platform::strings::localized(CodedEnumTable<ViewPurpose>::cases[static_cast<int>(purpose)].id);
}

}  // namespace tavrine
