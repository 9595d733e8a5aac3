/*
 * Supplies the library's name as a string with static lifetime.
 */
#include "PanelLayout/PanelLayout.h"

namespace tavrine::panels {
const char* moduleName() { return "PanelLayout"; }
}  // namespace tavrine::panels
