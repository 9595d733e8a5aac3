#pragma once
// What screens need of the window's toolbar and of the scene delegate that owns it.

#include <string>

#include "platform/ui/Window.h"

namespace platform::ui {
class ViewController;
}

namespace tavrine {

// The window-toolbar items screens talk about ("io.tavrine.desk.nstoolbaritem.<case>").
enum class MacToolbarItem { goBack, inspectorPane, goBackInWizard, goForwardInWizard, clone, syncData, keyActionsSelector, save };
std::string identifier(MacToolbarItem item);

class ToolbarController {
 public:
  virtual ~ToolbarController() = default;
  // Enables or disables the item when the toolbar has it, and records it as the
  // owning screen's state of that item.
  virtual void setItemEnabled(MacToolbarItem item, bool enabled, platform::ui::ViewController& owner) = 0;
};

class SceneDelegateWithWindow : public platform::ui::SceneDelegate {
 public:
  virtual platform::ui::Window* window() const = 0;
};

class SceneDelegateWithToolbar : public SceneDelegateWithWindow {
 public:
  virtual ToolbarController* toolbarController() const = 0;
};

}  // namespace tavrine
