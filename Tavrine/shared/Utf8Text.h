#pragma once
// UTF-8 text by code point: the ASCII test and a cut that keeps characters whole.
// Pure; safe from any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrine {

// At most `maxCharacters` code points of `text` (UTF-8), never cutting one in two.
std::string truncatedToCharacters(std::string_view text, std::size_t maxCharacters);
// Every byte below 0x80: the text needs no Unicode handling.
inline bool isAscii(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace tavrine
