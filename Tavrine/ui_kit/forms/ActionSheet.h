#pragma once
// The action sheet of short choices that screens offer (a template's edit,
// remove and export entries): one action per payload in order, each with its
// icon drawn 20 points wide, then cancel. Picking an action reports the
// first payload with that title; cancel reports nothing. GUI thread only.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/rows/RowModels.h"

namespace tavrine {

using ActionSheetHandler = std::function<void(const std::string& title, const std::optional<std::string>& image)>;

AlertPtr presentActionSheet(platform::ui::ViewController& screen, const std::vector<ActionSheetPayload>& payloads,
                            ActionSheetHandler handler);

}  // namespace tavrine
