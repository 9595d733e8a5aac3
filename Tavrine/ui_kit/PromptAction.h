#pragma once
// The actions a prompt offers for one item, as the adapters that choose them
// and the prompt that shows them both name them. Qt-free.

#include <string>

namespace tavrine {

enum class PromptAction : int { editTemplate = 0, removeTemplate = 1, exportKeys = 2 };
std::string localizedTitle(PromptAction action);
std::string symbolName(PromptAction action);

}  // namespace tavrine
