#pragma once
// A "[" of a file's text that the application's placeholder style would read
// as the start of a placeholder ("[%@]" in a file whose placeholders are ICU
// arguments, so that "%@" there is text) is stored followed by U+2060 WORD
// JOINER, which no placeholder holds; every export takes the mark out again.

#include <string>
#include <string_view>

namespace tavrine {

inline constexpr std::string_view kLiteralBracketMark = "\xE2\x81\xA0";

// "[%" becomes "[", the mark, "%".
inline std::string markLiteralBrackets(std::string text) {
  for (auto at = text.find("[%"); at != std::string::npos; at = text.find("[%", at + 1 + kLiteralBracketMark.size())) {
    text.insert(at + 1, kLiteralBracketMark);
  }
  return text;
}

inline std::string unmarkLiteralBrackets(std::string text) {
  const std::string marked = "[" + std::string(kLiteralBracketMark);
  for (auto at = text.find(marked); at != std::string::npos; at = text.find(marked, at + 1)) {
    text.erase(at + 1, kLiteralBracketMark.size());
  }
  return text;
}

}  // namespace tavrine
