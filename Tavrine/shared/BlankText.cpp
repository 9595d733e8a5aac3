/*
 * Trims white space from UTF-8 text by decoding one character at a time from each end, and calls a
 * text blank when nothing is left.
 */
#include "Tavrine/shared/BlankText.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <cstdint>

namespace tavrine {

namespace {

bool isWhiteOrNewline(UChar32 c) { return u_isUWhiteSpace(c) || c == 0x85 || c == 0x2028 || c == 0x2029; }

}  // namespace

bool isBlank(std::string_view text) { return trimmingWhiteSpaceAndNewlines(text).empty(); }

std::string_view trimmingWhiteSpaceAndNewlines(std::string_view text) {
  const auto length = static_cast<std::int32_t>(text.size());
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  std::int32_t begin = 0;
  while (begin < length) {
    std::int32_t next = begin;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    // A malformed sequence decodes to a negative value; it counts as content and stops the
    // trimming.
    if (c < 0 || !isWhiteOrNewline(c)) break;
    begin = next;
  }
  std::int32_t end = length;
  while (end > begin) {
    // Stepping back is bounded by `begin`, so an all-white text ends with both at `length`.
    std::int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, begin, previous, c);
    if (c < 0 || !isWhiteOrNewline(c)) break;
    end = previous;
  }
  return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

}  // namespace tavrine
