#pragma once
// The line endings of an exported or imported file. Stored as the raw value.

#include <string>
#include <string_view>

#include "Tavrine/shared/coded/CodedEnum.h"

namespace tavrine {

enum class NewLine : int { doesntMatter = 0, unixStyle = 1, windowsStyle = 2 };

template <>
struct CodedEnumTable<NewLine> {
  static constexpr unsigned traits = kAllCases | kIdentity | kCoded;
  static constexpr std::array<CodedCase<NewLine, int>, 3> cases{{
      {NewLine::doesntMatter, 0, "YsfE7TnXq9sKHbdRjDA9"},
      {NewLine::unixStyle, 1, "6YHijeCKN1M7DVjNY18M"},
      {NewLine::windowsStyle, 2, "jGdQmiZfvTBHRyqu1hu4"},
  }};
};

// The text that ends a line in a written file.
constexpr std::string_view lineBreak(NewLine newLine) {
  return newLine == NewLine::windowsStyle ? std::string_view("\r\n") : std::string_view("\n");
}
std::string name(NewLine newLine);
inline std::string description(NewLine) { return {}; }

}  // namespace tavrine
