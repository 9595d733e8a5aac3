#pragma once
// Internal to the detectors: a UTF-8 text in the UTF-16 form the regular
// expression engine searches, with the mapping of UTF-16 offsets back to byte
// offsets and to user-perceived characters. Borrows the UTF-8 text; keep it
// alive. Not thread-safe; one per call.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/unistr.h>

#include "Tavrine/translations/detection/IntRange.h"
#include "Tavrine/shared/IcuUtf8.h"
#include "Tavrine/translations/detection/TextRange.h"

namespace tavrine::detail {

class IcuText {
 public:
  explicit IcuText(std::string_view utf8);

  const icu::UnicodeString& utf16() const { return text_; }
  std::string_view utf8() const { return utf8_; }

  // Byte range of a UTF-16 range; nullopt when an end falls inside a code point.
  std::optional<TextRange> textRange(int32_t start, int32_t end) const;
  // Character offsets of a UTF-16 range; a partly covered character counts as covered.
  IntRange characterRange(int32_t start, int32_t end) const;

 private:
  std::optional<std::size_t> byteOffset(int32_t utf16Index) const;

  std::string_view utf8_;
  icu::UnicodeString text_;
  std::vector<uint32_t> byteOffsets_;  // per UTF-16 index, plus the end; empty when ASCII
  bool charactersAreUnits_ = true;     // ASCII without CR: one unit per character
  mutable std::vector<int32_t> boundaries_;
};

// Whether `c` is in the set of white space and line breaks (tab, U+000A-U+000D,
// U+0085 and the Unicode separators).
bool isWhitespaceOrNewline(UChar32 c);

// Drops the first and the last user-perceived character.
icu::UnicodeString cutFirstAndLastCharacter(const icu::UnicodeString& text);

// Trims white space and line breaks at both ends.
icu::UnicodeString trimmedWhitespace(const icu::UnicodeString& text);

// One line on standard output; detectors report problems this way only.
void printConsoleLine(std::string_view line);

}  // namespace tavrine::detail
