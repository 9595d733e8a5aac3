/*
 * Reads "%...#@name@" references by stepping over the optional parts of each conversion in a fixed
 * order: position, flags, width, precision. The second function looks for "#@" pairs outside the
 * ranges found that way, so it must get the references read from the very same text.
 */
#include "Tavrine/import/support/StringsDictReferences.h"

#include <algorithm>

namespace tavrine {
namespace {

bool isFormatDigit(char c) { return c >= '0' && c <= '9'; }

int positionOf(std::string_view digits) {
  int out = 0;
  for (const char c : digits) {
    // Tested before the multiplication, so `out` never passes 1000009 and cannot overflow. The 0
    // reads as "no position given".
    if (out > 100000) return 0;  // no argument list is that long
    out = out * 10 + (c - '0');
  }
  return out;
}

}  // namespace

std::vector<StringsDictReference> stringsDictReferences(std::string_view format) {
  std::vector<StringsDictReference> out;
  for (std::size_t at = format.find('%'); at != std::string_view::npos; at = format.find('%', at + 1)) {
    if (at + 1 < format.size() && format[at + 1] == '%') {  // "%%" is a literal percent sign
      ++at;
      continue;
    }
    std::size_t i = at + 1;
    // Digits may be a position or a width, and only what follows tells: "$" or "#@" makes them a
    // position, anything else leaves `position` at 0.
    std::size_t digits = i;
    while (digits < format.size() && isFormatDigit(format[digits])) ++digits;
    int position = 0;
    if (digits > i && digits < format.size() && format[digits] == '$') {
      position = positionOf(format.substr(i, digits - i));
      i = digits + 1;
    } else if (digits > i && format.substr(digits, 2) == "#@") {
      // `i` stays before the digits here; the width loop below steps over them.
      position = positionOf(format.substr(i, digits - i));
    }
    while (i < format.size() && std::string_view("-+ 0'").find(format[i]) != std::string_view::npos) ++i;
    while (i < format.size() && isFormatDigit(format[i])) ++i;
    if (i < format.size() && format[i] == '.') {
      ++i;
      while (i < format.size() && isFormatDigit(format[i])) ++i;
    }
    if (format.substr(i, 2) != "#@") continue;
    const auto close = format.find('@', i + 2);
    // An empty name, as in "%#@@", is not a reference.
    if (close == std::string_view::npos || close == i + 2) continue;
    out.push_back({at, close + 1, std::string(format.substr(i + 2, close - i - 2)), position});
    at = close;
  }
  return out;
}

bool hasUnreadStringsDictReference(std::string_view format, const std::vector<StringsDictReference>& references) {
  for (auto at = format.find("#@"); at != std::string_view::npos; at = format.find("#@", at + 2)) {
    const bool read = std::any_of(references.begin(), references.end(), [&](const StringsDictReference& reference) {
      return at > reference.start && at < reference.end;
    });
    if (read) continue;
    // Walks back over everything that may stand between '%' and "#@". In "%2$3.2l#@f8@" the 'l'
    // stopped the reader above, but this walk passes it and reaches the '%'.
    auto back = at;
    while (back > 0 && std::string_view("0123456789$.-+ '*hlqLztj").find(format[back - 1]) != std::string_view::npos) --back;
    if (back > 0 && format[back - 1] == '%') return true;
  }
  return false;
}

}  // namespace tavrine
