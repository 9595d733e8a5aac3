/*
 * Cuts the name into words with ICU, then deals them out by their number. Names of two or more
 * words are rebuilt with single spaces, so runs of spaces and line breaks inside them disappear.
 */
#include "Tavrine/modules/auth/PersonNameParser.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <vector>

#include "Tavrine/shared/BlankText.h"

namespace tavrine {

namespace {

constexpr const char* kMissing = "--";

bool isSpaceOrNewline(UChar32 c) { return u_isUWhiteSpace(c) || c == 0x85 || c == 0x2028 || c == 0x2029; }

std::vector<std::string> words(const std::string& text) {
  const icu::UnicodeString unicode = icu::UnicodeString::fromUTF8(text);
  std::vector<std::string> out;
  // -1 means that no word is open; otherwise this is the index where the current word began.
  std::int32_t start = -1;
  // Runs one step past the last character, so that a word ending with the text is still stored.
  for (std::int32_t i = 0; i <= unicode.length();) {
    const bool end = i == unicode.length();
    const UChar32 c = end ? 0 : unicode.char32At(i);
    if (end || isSpaceOrNewline(c)) {
      if (start >= 0) {
        std::string word;
        unicode.tempSubStringBetween(start, i).toUTF8String(word);
        out.push_back(std::move(word));
        start = -1;
      }
      if (end) break;
    } else if (start < 0) {
      start = i;
    }
    // Moves by one or two UTF-16 units, so a surrogate pair is not cut in half.
    i += U16_LENGTH(c);
  }
  return out;
}

std::string joined(const std::vector<std::string>& parts, std::size_t from, std::size_t to) {
  std::string out;
  for (std::size_t i = from; i < to; ++i) out += (i == from ? "" : " ") + parts[i];
  return out;
}

}  // namespace

std::pair<std::string, std::string> PersonNameParserImpl::parse(const std::optional<std::string>& fullName) const {
  if (!fullName) return {kMissing, kMissing};
  const auto parts = words(*fullName);
  const std::size_t n = parts.size();
  // Also covers no words at all: "   " is trimmed to an empty given name.
  if (n <= 1) return {std::string(trimmingWhiteSpaceAndNewlines(*fullName)), kMissing};
  if (n == 2) return {parts[0], parts[1]};
  if (n == 3) return {parts[0] + " " + parts[1], parts[2]};
  // For "A B C D E" n is 5: words 0 to 2 give "A B C", words 3 and 4 "D E".
  return {joined(parts, 0, n - 2), joined(parts, n - 2, n)};
}

}  // namespace tavrine
