#pragma once
// The plain, not locale-aware, case-insensitive comparison of texts: full
// Unicode case folding, then code point order. -1, 0 or 1.

#include <string_view>

namespace tavrine {

int compareCaseInsensitive(std::string_view a, std::string_view b);

}  // namespace tavrine
