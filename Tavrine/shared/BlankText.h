#pragma once
// The blank test: white space and line separators only. Pure; safe from any thread.

#include <optional>
#include <string>
#include <string_view>

namespace tavrine {

// True when `text` (UTF-8) is empty after trimming Unicode white space and
// line separators at both ends. The one blank test of the program.
bool isBlank(std::string_view text);
// `text` without those characters at either end.
std::string_view trimmingWhiteSpaceAndNewlines(std::string_view text);
// The opposite of isBlank: something besides white space and line breaks.
inline bool isNotBlank(std::string_view text) { return !isBlank(text); }
// An optional text input: true when absent or blank.
inline bool optionalStringIsNilOrBlank(const std::optional<std::string>& text) { return !text || isBlank(*text); }
// Any character at all, white space included.
inline bool isNotEmpty(std::string_view text) { return !text.empty(); }

}  // namespace tavrine
