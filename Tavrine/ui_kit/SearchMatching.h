#pragma once
// Case-insensitive text matching in the user's locale.

#include <string>
#include <string_view>
#include <vector>

namespace tavrine {

bool localizedCaseInsensitiveContains(std::string_view text, std::string_view word);
// Trims spaces and tabs (not line breaks) from both ends.
std::string trimSpacesAndTabs(std::string_view text);
// Splits at white-space and line-break characters; no word is empty.
std::vector<std::string> splitIntoWords(std::string_view text);
// Splits at every single space: two spaces in a row give an empty word.
std::vector<std::string> splitAtSingleSpaces(std::string_view text);

}  // namespace tavrine
