#pragma once
// Bracketing the native placeholders of printf, Apple strings-file and
// Android resource texts in one pass over the bytes: the same result as bracketPlaceholders with
// the regular-expression detector's matches, without converting each text.

#include <string>
#include <string_view>

namespace tavrine {

enum class NativePlaceholderStyle { printf, stringsFile, android };

// '%d of %d' gives '[%d] of [%d]'. A text whose placeholders hold digits
// beyond ASCII (which the detector's \d also takes) is left to the detector.
std::string bracketNativePlaceholders(std::string_view text, NativePlaceholderStyle style);

}  // namespace tavrine
