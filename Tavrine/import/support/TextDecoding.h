#pragma once
// Turning file bytes into UTF-8 text. A UTF-8 byte-order mark is dropped;
// UTF-16 text is read in the order its mark gives, else as asked.

#include <optional>
#include <string>
#include <string_view>

namespace tavrine {

// The bytes as text when they are well-formed UTF-8 (without a leading mark).
std::optional<std::string> decodeUtf8(std::string_view bytes);
// The same check without a copy: the bytes after a leading mark, when UTF-8.
std::optional<std::string_view> utf8View(std::string_view bytes);
// The bytes as UTF-16 of the given order, turned into UTF-8; a byte-order
// mark overrides the order and is dropped. None for an odd length or a
// lone surrogate.
std::optional<std::string> decodeUtf16(std::string_view bytes, bool bigEndian);
// UTF-8, else UTF-16 by its mark or, without one, big-endian.
std::optional<std::string> decodeText(std::string_view bytes);
bool hasUtf16ByteOrderMark(std::string_view bytes);

}  // namespace tavrine

namespace tavrine {

// The value of a hexadecimal digit, or -1 for any other character.
int hexDigit(char c);

// Appends one code point as UTF-8.
void appendUtf8(std::string& out, char32_t c);

// The text without Unicode white space and line breaks at either end.
std::string trimWhitespace(std::string_view text);

}  // namespace tavrine
