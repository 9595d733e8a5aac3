/*
 * Decides whether the option's UTF-8 text is exactly one Unicode scalar.
 */
#include "Tavrine/shared/coded/TextOption.h"

#include <unicode/utf8.h>

namespace tavrine {

std::optional<char32_t> OptionalEscapeCharacter::scalar() const {
  const std::string& raw = rawValue();
  if (raw.empty()) return std::nullopt;
  int32_t offset = 0;
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(raw.data()), offset, static_cast<int32_t>(raw.size()), c);
  // ICU sets c negative on malformed bytes; "ab" stops at offset 1 of 2 and gives nullopt.
  if (c < 0 || static_cast<std::size_t>(offset) != raw.size()) return std::nullopt;
  return static_cast<char32_t>(c);
}

}  // namespace tavrine
