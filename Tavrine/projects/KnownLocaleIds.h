#pragma once
// The table of locale identifiers the language provider builds its languages from.

#include <string_view>
#include <vector>

namespace tavrine {

const std::vector<std::string_view>& knownLocaleIds();

}  // namespace tavrine
