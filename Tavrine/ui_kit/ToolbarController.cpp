/*
 * Converts toolbar items to prefixed string identifiers and back, with one name table behind both
 * directions and the list of all items.
 */
#include "Tavrine/ui_kit/ToolbarController.h"

namespace tavrine {

namespace {
// Indexed by the enumerator's value, so the order must match MacToolbarItem: search is 4 and picks
// the fifth name. A swapped pair would still compile but exchange two identifiers.
const char* const kItemNames[] = {
    "goBack", "dismissSplitView", "navigationPane", "inspectorPane", "search", "share", "clear", "close", "done",
    "clone", "sort", "filter", "addNew", "addNewKey", "save", "goBackInWizard", "goForwardInWizard", "centerView",
    "scrollToActiveItem", "syncData", "keyActionsSelector", "fixedSpace", "flexibleSpace", "increaseMagnification",
    "decreaseMagnification", "dismissPhotoOverlay", "restart"};
constexpr const char* kItemPrefix = "io.tavrine.desk.nstoolbaritem.";
}  // namespace

std::string identifier(MacToolbarItem item) {
  return std::string(kItemPrefix) + kItemNames[static_cast<int>(item)];
}

const std::vector<MacToolbarItem>& allMacToolbarItems() {
  // Built on the first call and shared afterwards; its length comes from the name table.
  static const std::vector<MacToolbarItem> all = [] {
    std::vector<MacToolbarItem> v;
    for (int i = 0; i < int(std::size(kItemNames)); ++i) v.push_back(static_cast<MacToolbarItem>(i));
    return v;
  }();
  return all;
}

std::optional<MacToolbarItem> macToolbarItemFromIdentifier(const std::string& id) {
  for (MacToolbarItem item : allMacToolbarItems())
    if (identifier(item) == id) return item;
  return std::nullopt;
}

}  // namespace tavrine
