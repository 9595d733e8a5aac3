#pragma once
// The windows opened beside the main windows by user activities, and what the
// activities that ask for them carry. Each window has its own toolbar controller
// and scene delegate; none keeps the program running when the last main window
// closes. The shell opens its own windows of this kind (the web page, the panel
// windows). GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/ui_kit/SceneToolbarController.h"
#include "Tavrine/shared/coded/ViewWorkflow.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

class QToolBar;

namespace tavrine {

class AuxiliaryWindow;

class AuxiliarySceneDelegate final : public SceneDelegateWithToolbar {
 public:
  AuxiliarySceneDelegate(AuxiliaryWindow* window, std::string name) : window_(window), name_(std::move(name)) {}
  platform::ui::Window* window() const override;
  ToolbarController* toolbarController() const override;
  const std::string& sceneDelegateName() const { return name_; }

 private:
  AuxiliaryWindow* window_;
  std::string name_;
};

class AuxiliaryWindow : public platform::ui::Window {
  Q_OBJECT
 public:
  // No toolbar identifier: the window has no toolbar.
  AuxiliaryWindow(std::string sceneDelegateName, QSize minimumSize, std::optional<std::string> toolbarIdentifier);
  ~AuxiliaryWindow() override;

  SceneToolbarController& toolbarController() { return toolbarController_; }
  QToolBar* toolbar() const { return toolbar_; }
  std::string sceneDelegateName() const { return sceneDelegate_->sceneDelegateName(); }
  // The toolbar item kept in the middle of the toolbar.
  void setCenteredToolbarItem(const std::string& identifier);
  // Whether closing the window takes every item off its toolbar.
  bool clearsToolbarOnClose = false;
  // What the Window menu's "Start Tavrine" does (set by the program at launch): the main
  // window's command, reachable from these windows too.
  static std::function<void()>& startTavrine();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::shared_ptr<AuxiliarySceneDelegate> sceneDelegate_;
  QToolBar* toolbar_ = nullptr;
  std::unique_ptr<QtToolbarSurface> surface_;
  SceneToolbarController toolbarController_;
  // What had the keyboard when the window opened: it has it again when the window closes.
  QPointer<QWidget> opener_;
};

// "selectedKeys" of a keys-in-scope request; none when it is missing or not a list of texts.
std::optional<std::vector<std::string>> selectedKeysOf(const UserActivity& activity);
// What a keys-in-scope notice sends: the ids of the keys in scope.
UserActivity openInScopeKeysActivity(std::vector<std::string> keyIds);

}  // namespace tavrine
