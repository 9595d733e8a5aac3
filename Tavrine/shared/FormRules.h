#pragma once
// The checks the account forms share. Safe from any thread.

#include <cstddef>
#include <string>
#include <string_view>

namespace tavrine {

// Contains an e-mail address somewhere: a search (not anchored) for
// "[A-Z0-9a-z._%+-]+@[A-Za-z0-9.-]+\.[A-Za-z]{2,6}".
bool containsEmailAddress(std::string_view text);
// User-perceived characters of a UTF-8 text.
std::size_t characterCount(std::string_view text);
std::string trimmed(std::string_view text);

}  // namespace tavrine
