#pragma once
// The shared capitalization preference as an option of option lists: its ids
// and names (declared with the enumeration) and an empty description.

#include <string>

#include "Tavrine/shared/coded/CapitalizationOptionNames.h"

namespace tavrine {

inline std::string description(CapitalizationOption) { return {}; }
// The debug description is the name.
inline std::string debugDescription(CapitalizationOption option) { return name(option); }

}  // namespace tavrine
