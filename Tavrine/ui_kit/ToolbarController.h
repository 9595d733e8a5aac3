#pragma once
// What screens need of the window's toolbar and of the scene delegate that owns it.

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/Window.h"

namespace platform::ui {
class ViewController;
}

namespace tavrine {

// The window-toolbar items screens talk about ("io.tavrine.desk.nstoolbaritem.<case>").
enum class MacToolbarItem {
  goBack, dismissSplitView, navigationPane, inspectorPane, search, share, clear, close, done, clone, sort, filter,
  addNew, addNewKey, save, goBackInWizard, goForwardInWizard, centerView, scrollToActiveItem, syncData,
  keyActionsSelector, fixedSpace, flexibleSpace, increaseMagnification, decreaseMagnification,
  dismissPhotoOverlay, restart
};
std::string identifier(MacToolbarItem item);
// Exactly the identifiers of the cases; anything else is none.
std::optional<MacToolbarItem> macToolbarItemFromIdentifier(const std::string& id);
const std::vector<MacToolbarItem>& allMacToolbarItems();

class ToolbarController {
 public:
  virtual ~ToolbarController() = default;
  // Enables or disables the item when the toolbar has it, and records it as the
  // owning screen's state of that item.
  virtual void setItemEnabled(MacToolbarItem item, bool enabled, platform::ui::ViewController& owner) = 0;
  // Places the item unless it is already there (at `index` when that is a valid
  // position), then applies the owner's stored state of it.
  virtual void insertItem(MacToolbarItem item, std::optional<int> index, platform::ui::ViewController& owner) = 0;
  // The position the item had, or none when it was not in the toolbar.
  virtual std::optional<int> removeItem(MacToolbarItem item, platform::ui::ViewController& owner) = 0;
  // False when there was nothing to remove.
  virtual bool removeAllItems() = 0;
  // Empties the toolbar unless every wanted item is in it.
  virtual bool resetIfItemsDiffer(const std::vector<MacToolbarItem>& wanted) = 0;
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
