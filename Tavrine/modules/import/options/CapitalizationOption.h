#pragma once
// Names and ids of the shared capitalization preference for option lists.

#include <string>
#include <string_view>

#include "Tavrine/shared/coded/CapitalizationOption.h"

namespace tavrine {

std::string_view optionId(CapitalizationOption option);
std::string_view nameKey(CapitalizationOption option);
std::string name(CapitalizationOption option);
inline std::string description(CapitalizationOption) { return {}; }
// The debug description is the name.
inline std::string debugDescription(CapitalizationOption option) { return name(option); }

}  // namespace tavrine
