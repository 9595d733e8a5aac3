#pragma once
// An ICU string as UTF-8 text. Include only where ICU strings are handled.

#include <string>

#include <unicode/unistr.h>

namespace tavrine {

inline std::string toUtf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace tavrine
