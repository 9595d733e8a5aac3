/*
 * Ties each indentation to a raw number and id, to the whitespace of one level and to a localized
 * name. indentUnit() is constexpr and needs no string lookup, whereas name() goes through the key
 * from nameKey().
 */
#pragma once
// How a generator indents nested lines. Raw values are not consecutive.

#include <string>
#include <string_view>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

// Each number appears again in the coded table and has to match there.
enum class IndentationOption : int {
  notApplicable = 0,
  indentByTwoSpaces = 22,
  indentByFourSpaces = 37,
  indentByTab = 59,
  minimizeFileSize = 85,
};

template <>
struct CodedEnumTable<IndentationOption> {
  static constexpr unsigned traits = kAllCases | kIdentity | kCoded;
  static constexpr std::array<CodedCase<IndentationOption, int>, 5> cases{{
      {IndentationOption::notApplicable, 0, "D6sgrUOKpkBU8LSmPVR4"},
      {IndentationOption::indentByTwoSpaces, 22, "IS6EgCyy5rQ4TqaG7Dp1"},
      {IndentationOption::indentByFourSpaces, 37, "qJxSsgRUv9zqMs7QEnKp"},
      {IndentationOption::indentByTab, 59, "Pov9Z5mq3mUEEoaREuIq"},
      {IndentationOption::minimizeFileSize, 85, "nu0BIFHkqa1zJsJIAt0Q"},
  }};
};

// One level of indentation; empty when nothing is added for layout.
constexpr std::string_view indentUnit(IndentationOption option) {
  switch (option) {
    case IndentationOption::indentByTwoSpaces:
      return "  ";
    case IndentationOption::indentByFourSpaces:
      return "    ";
    case IndentationOption::indentByTab:
      return "\t";
    // Both give an empty unit, so the unit alone cannot tell minimized output from a format
    // without indentation; compare the option itself for that.
    case IndentationOption::notApplicable:
    case IndentationOption::minimizeFileSize:
      break;
  }
  return {};
}
std::string_view nameKey(IndentationOption option);
std::string name(IndentationOption option);
inline std::string description(IndentationOption) { return {}; }

}  // namespace tavrine
