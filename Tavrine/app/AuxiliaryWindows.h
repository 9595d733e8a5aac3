#pragma once
// The windows opened beside the main windows by user activities. Each has its
// own toolbar controller and scene delegate; none keeps the program running
// when the last main window closes. GUI thread only.

#include <memory>
#include <optional>
#include <string>

#include "Tavrine/app/SceneRouting.h"
#include "Tavrine/app/SceneToolbarController.h"
#include "platform/rx/Scheduler.h"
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

 private:
  std::shared_ptr<AuxiliarySceneDelegate> sceneDelegate_;
  QToolBar* toolbar_ = nullptr;
  std::unique_ptr<QtToolbarSurface> surface_;
  SceneToolbarController toolbarController_;
};

// The web page window: "externalLink" is the page, "purpose" the title;
// missing values give an empty page and an empty title.
AuxiliaryWindow* openExternalLinksWindow(const UserActivity& activity, platform::rx::SchedulerPtr genericScheduler);

}  // namespace tavrine
