/*
 * Derives what the editor's rows show from plain values: a row id from a capitalisation option,
 * and a styled, aligned description from a text. The alignment is decided once, in the
 * constructor, by counting letters per script with ICU.
 */
#include "Tavrine/modules/keyeditor/KeyEditorRows.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>
#include <unicode/utf8.h>

namespace tavrine {
namespace {

// Arabic-script and Hebrew letters outnumber the other letters of the text.
bool dominantlyRightToLeft(const std::string& text) {
  std::size_t rtl = 0, other = 0;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c = 0;
    // U8_NEXT moves i forward itself, so the loop has no increment. Ill-formed bytes give a
    // negative c and are skipped below.
    U8_NEXT(bytes, i, length, c);
    if (c < 0 || !u_isalpha(c)) continue;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(c, &status);
    if (script == USCRIPT_ARABIC || script == USCRIPT_HEBREW) ++rtl;
    else ++other;
  }
  // A tie counts as left to right: "123" has no letters, so 0 > 0 is false.
  return rtl > other;
}

}  // namespace

std::string capitalizationOptionId(CapitalizationOption option) {
  switch (option) {
    case CapitalizationOption::original: return "S1V9jYCiUdA11nw8a36I";
    case CapitalizationOption::lowerCase: return "MvTluXkQRDvnyrWCuI1k";
    case CapitalizationOption::upperCase: return "3A6jJvvDL2AR8GaoqDY2";
    case CapitalizationOption::capitalizeEachWord: return "lAE8OIc1mE2QBmDPIw66";
  }
  return {};
}

// Only text.string is taken over, so runs already in the text are dropped. Both new runs cover its
// full length in bytes.
TranslationDescriptionViewModel::TranslationDescriptionViewModel(const AttributedText& text, UserInteractionStatus status)
    : description(text.string,
                  {{0, text.string.size(), "font", "body"}, {0, text.string.size(), "foregroundColor", "label"}}),
      userInteractionStatus(status),
      alignRight(dominantlyRightToLeft(text.string)) {}

}  // namespace tavrine
