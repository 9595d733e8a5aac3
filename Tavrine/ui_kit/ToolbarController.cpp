#include "Tavrine/ui_kit/ToolbarController.h"

namespace tavrine {

std::string identifier(MacToolbarItem item) {
  static const char* names[] = {"goBack", "inspectorPane", "goBackInWizard", "goForwardInWizard",
                                "clone",  "syncData",      "keyActionsSelector", "save"};
  return std::string("io.tavrine.desk.nstoolbaritem.") + names[static_cast<int>(item)];
}

}  // namespace tavrine
