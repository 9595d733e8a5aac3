#pragma once
// The toolbar controller of a window scene: the only component that adds items to
// the window's toolbar or removes them. It places each item in the leading, centre
// or trailing group and remembers, per kind of screen (class and workflow), which
// items that screen enabled. It drives an abstract ToolbarSurface, so the placement
// rules are tested without widgets. GUI thread only.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/ui_kit/ToolbarController.h"

#include <QPointer>
#include <QWidget>

class QToolBar;
class QAction;

namespace tavrine {

// What the controller needs of a toolbar: a row of identified items.
class ToolbarSurface {
 public:
  virtual ~ToolbarSurface() = default;
  virtual std::vector<std::string> itemIdentifiers() const = 0;
  virtual void insertItem(const std::string& identifier, int index) = 0;
  virtual void removeItemAt(int index) = 0;
  virtual void setItemEnabled(int index, bool enabled) = 0;
  virtual void setCenteredItem(const std::string& identifier) = 0;
  // The screen whose view an item's action starts from when the focus is not
  // inside the window's content (the screen that put the item there last).
  virtual void setItemTarget(const std::string& /*identifier*/, QWidget* /*view*/) {}
};

enum class ToolbarFlavor { sceneDelegate = 0, manageKeysSceneDelegate = 1, createFilterSceneDelegate = 2 };

// The toolbar identifiers of the two spaces; every other item uses its own identifier.
inline constexpr const char* kFlexibleSpaceIdentifier = "NSToolbarFlexibleSpaceItem";
inline constexpr const char* kSpaceIdentifier = "NSToolbarSpaceItem";
std::string toolbarIdentifier(MacToolbarItem item);
// Unknown identifiers count as the fixed space.
MacToolbarItem fromToolbarIdentifier(const std::string& id);

class SceneToolbarController final : public ToolbarController {
 public:
  explicit SceneToolbarController(ToolbarSurface* surface = nullptr) : surface_(surface) {}
  void setSurface(ToolbarSurface* surface) { surface_ = surface; }
  ToolbarFlavor flavor = ToolbarFlavor::sceneDelegate;

  void setItemEnabled(MacToolbarItem item, bool enabled, platform::ui::ViewController& owner) override;
  void insertItem(MacToolbarItem item, std::optional<int> index, platform::ui::ViewController& owner) override;
  std::optional<int> removeItem(MacToolbarItem item, platform::ui::ViewController& owner) override;
  bool removeAllItems() override;
  bool resetIfItemsDiffer(const std::vector<MacToolbarItem>& wanted) override;

  void insertFlexibleSpaceBeforeTrailingItems();
  void restoreItemState(MacToolbarItem item, const platform::ui::ViewController& owner);
  void forgetItemState(MacToolbarItem item, const platform::ui::ViewController& owner);
  std::optional<int> toolbarItemIndex(MacToolbarItem item) const;

  // "<screen class>-<workflow raw value>", "-unspecified" for screens without a workflow.
  static std::string toolbarStateKey(const platform::ui::ViewController& owner);

 private:
  void restoreState(MacToolbarItem item, const std::string& key);
  bool isActive(MacToolbarItem item) const;
  int validIndex(std::optional<int> index, int fallback) const;
  void eraseActive(MacToolbarItem item);

  ToolbarSurface* surface_;
  std::set<MacToolbarItem> activeLeading_, activeTrailing_, activeCenter_;
  std::map<std::string, std::map<MacToolbarItem, bool>> states_;
};

// The window's QToolBar as a surface. Items are made disabled, with their symbol,
// tool tip and action name; a triggered item sends its action along the responder
// chain with the QAction (named by the identifier) as sender. The search item comes
// from the plug-in through `makeSearchItem`; without one the toolbar has no search item.
class QtToolbarSurface final : public ToolbarSurface {
 public:
  QtToolbarSurface(QToolBar* toolbar, std::function<QWidget*()> makeSearchItem);
  std::vector<std::string> itemIdentifiers() const override;
  void insertItem(const std::string& identifier, int index) override;
  void removeItemAt(int index) override;
  void setItemEnabled(int index, bool enabled) override;
  void setCenteredItem(const std::string& identifier) override;
  void setItemTarget(const std::string& identifier, QWidget* view) override;
  QAction* item(const std::string& identifier) const;

 private:
  QToolBar* toolbar_;
  std::shared_ptr<std::map<std::string, QPointer<QWidget>>> targets_ =
      std::make_shared<std::map<std::string, QPointer<QWidget>>>();
  std::function<QWidget*()> makeSearchItem_;
  std::string centered_;
};

}  // namespace tavrine
