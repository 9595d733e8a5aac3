#pragma once
// ICU strings from and to UTF-8 text. Include only where ICU strings are
// handled.

#include <cstdint>
#include <string>
#include <string_view>

#include <unicode/unistr.h>

namespace tavrine {

inline icu::UnicodeString fromUtf8(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

inline std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace tavrine
