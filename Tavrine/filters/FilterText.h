#pragma once
// Text comparison for filters: canonically equivalent texts count as equal,
// and matching folds case without regard to the user's locale.

#include <string>
#include <string_view>

namespace tavrine::filter_text {

// NFC form of a UTF-8 text; invalid UTF-8 is returned unchanged.
std::string canonical(std::string_view text);
// NFC form with a full, locale-independent lower-case mapping.
std::string folded(std::string_view text);
bool canonicallyEqual(std::string_view a, std::string_view b);
// Whether `prefix`/`suffix` ends on a character boundary of `text` (both already folded).
bool hasPrefix(std::string_view text, std::string_view prefix);
bool hasSuffix(std::string_view text, std::string_view suffix);
bool contains(std::string_view text, std::string_view part);

}  // namespace tavrine::filter_text
