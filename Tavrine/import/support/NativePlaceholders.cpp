/*
 * Finds each '%' in a text, asks placeholderEnd where the conversion starting there ends, and
 * copies the text with square brackets around the ones it accepts. An end past the '%' means a
 * placeholder, an end equal to the '%' means ordinary text, and no value means the scan cannot
 * decide. In that last case the whole text goes to the detector of the same style, so the two ways
 * never mix within one result.
 */
#include "Tavrine/import/support/NativePlaceholders.h"

#include <optional>

#include "Tavrine/import/formats/AndroidStringsXmlPlaceholderPattern.h"
#include "Tavrine/import/importers/FormatImporter.h"
#include "Tavrine/translations/detection/BasePlaceholderDetector.h"

namespace tavrine {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isIntegerConversion(char c, NativePlaceholderStyle style) {
  if (style == NativePlaceholderStyle::android) return c == 'd' || c == 'D';
  switch (c) {
    case 'i': case 'd': case 'u': case 'D': case 'U': return true;
    case 'I': return style == NativePlaceholderStyle::printf;
    default: return false;
  }
}

// The end of the placeholder that starts with the '%' at `at`, or `at` when
// there is none there; none when a byte beyond ASCII stands where the
// detector would also accept a digit.
std::optional<std::size_t> placeholderEnd(std::string_view text, std::size_t at, NativePlaceholderStyle style) {
  // '@' takes the place of 's' in strings files, so "%s" is plain text there and "%@" is plain
  // text in the other two styles.
  const char textConversion = style == NativePlaceholderStyle::stringsFile ? '@' : 's';
  // Android resources know no length modifier.
  const bool lengths = style != NativePlaceholderStyle::android;
  std::size_t i = at + 1;
  // Past the end this gives a null character, which matches no conversion, so a cut-off "%1$"
  // needs no bounds checks below.
  const auto peek = [&](std::size_t k) -> char { return k < text.size() ? text[k] : '\0'; };
  const auto beyondAscii = [&](std::size_t k) { return k < text.size() && static_cast<unsigned char>(text[k]) >= 0x80; };
  // "%.2f", or after the position "%1$.2f".
  const auto decimals = [&](std::size_t k) -> std::optional<std::size_t> {
    // For "%.2f" at 0, k is 2, d stops at 3 on the 'f' and the end is 4. "%.f" has no digit, so d
    // equals k and it is refused.
    std::size_t d = k;
    while (isDigit(peek(d))) ++d;
    if (beyondAscii(d)) return std::nullopt;
    if (d > k && peek(d) == 'f') return d + 1;
    return at;
  };
  const char c = peek(i);
  if (c == textConversion || c == 'f') return i + 1;
  // Exactly one 'l' is taken: "%ld" ends after three bytes, while in "%lld" the second 'l' is no
  // integer conversion.
  if (c == 'l' && lengths) return isIntegerConversion(peek(i + 1), style) ? i + 2 : at;
  if (isIntegerConversion(c, style)) return i + 1;
  if (c == '.') return decimals(i + 1);
  if (beyondAscii(i)) return std::nullopt;
  if (!isDigit(c)) return at;
  while (isDigit(peek(i))) ++i;
  if (beyondAscii(i)) return std::nullopt;
  if (peek(i) != '$') return at;
  ++i;
  const char after = peek(i);
  if (after == textConversion) return i + 1;
  if (after == 'l' && lengths) return isIntegerConversion(peek(i + 1), style) ? i + 2 : at;
  if (isIntegerConversion(after, style)) return i + 1;
  if (after == '.') return decimals(i + 1);
  // "%1$f" ends up here: after a position, 'f' counts only with decimals, though a bare "%f" is
  // accepted above.
  return at;
}

}  // namespace

std::string bracketNativePlaceholders(std::string_view text, NativePlaceholderStyle style) {
  std::size_t at = text.find('%');
  if (at == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  std::size_t copied = 0;
  for (; at != std::string_view::npos; at = text.find('%', at + 1)) {
    const auto end = placeholderEnd(text, at, style);
    if (!end) {
      // Whatever `out` already holds is dropped, since the detector starts again from the full
      // text.
      const std::string whole(text);
      switch (style) {
        case NativePlaceholderStyle::printf: return bracketPlaceholders(whole, detectPrintfStylePlaceholders(whole));
        case NativePlaceholderStyle::stringsFile:
          return bracketPlaceholders(whole, detectStringsFileStylePlaceholders(whole));
        case NativePlaceholderStyle::android: return bracketPlaceholders(whole, detectAndroidStylePlaceholders(whole));
      }
    }
    if (*end == at) continue;
    out.append(text.substr(copied, at - copied));
    out += '[';
    out.append(text.substr(at, *end - at));
    out += ']';
    copied = *end;
    // The loop searches from at + 1, so this resumes exactly at the end: in "%d%s" the first end
    // is 2 and the next search starts at 2.
    at = *end - 1;
  }
  out.append(text.substr(copied));
  return out;
}

}  // namespace tavrine
