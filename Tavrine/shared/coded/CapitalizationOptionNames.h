#pragma once
// The capitalisation options as option lists show them: the fixed 20-character
// id of each, the key of its title and the localized title.

#include <string>
#include <string_view>

#include "Tavrine/shared/coded/CapitalizationOption.h"

namespace tavrine {

std::string_view optionId(CapitalizationOption option);
std::string_view nameKey(CapitalizationOption option);
std::string name(CapitalizationOption option);

}  // namespace tavrine
