#pragma once
// The windows opened beside the main windows by user activities. Each has its
// own toolbar controller and scene delegate; none keeps the program running
// when the last main window closes. GUI thread only.

#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PanelLayout/Lattiva.h"
#include "Tavrine/app/SceneRouting.h"
#include "Tavrine/app/SceneToolbarController.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/shared/coded/ViewWorkflow.h"
#include "Tavrine/ui_kit/CallToAction.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

class QToolBar;

namespace tavrine {

class AuxiliaryWindow;
class BaseViewController;
class PanelHosting;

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

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::shared_ptr<AuxiliarySceneDelegate> sceneDelegate_;
  QToolBar* toolbar_ = nullptr;
  std::unique_ptr<QtToolbarSurface> surface_;
  SceneToolbarController toolbarController_;
};

// The web page window: "externalLink" is the page, "purpose" the title;
// missing values give an empty page and an empty title.
AuxiliaryWindow* openExternalLinksWindow(const UserActivity& activity, platform::rx::SchedulerPtr genericScheduler);

// "selectedKeys" of a keys-in-scope request; none when it is missing or not a list of texts.
std::optional<std::vector<std::string>> selectedKeysOf(const UserActivity& activity);
// What a keys-in-scope notice sends: the ids of the keys in scope.
UserActivity openInScopeKeysActivity(std::vector<std::string> keyIds);

// What the filter-editor window reads of the activity that asks for it.
struct FilterEditorRequest {
  std::optional<FilterViewModel> filterToEdit;  // none: a new filter
  bool inMemoryFilter = false;
  ViewWorkflow workflow = ViewWorkflow::createEntity;
  // "filterToEdit" was there but was no data or no filter.
  bool unreadableFilter = false;
};

// "inMemoryFilter" is false when missing or no number; "workflow" is createEntity when missing or no case.
FilterEditorRequest filterEditorRequestOf(const UserActivity& activity);
// What a filter list sends for its filter editor: the filter as JSON when there is one.
UserActivity createFilterActivity(const std::optional<FilterViewModel>& filterToEdit, bool inMemoryFilter,
                                  ViewWorkflow workflow);
// A one-time filter made in a filter-editor window, for the filter lists of
// other windows (a stored one reaches them through the filter provider). GUI thread.
const platform::rx::PublishRelay<EntityPayload>& inMemoryFilterCreated();

// The root of the keys-in-scope and filter-editor windows: a multi-panel layout
// whose panels let hidden screens go, the window's list in the navigation panel
// and a placeholder asking for a choice in the centre.
class PanelWindowViewController : public platform::ui::ViewController {
  Q_OBJECT
 public:
  // `navigationFraction`: the navigation panel's preferred share of the window's width.
  PanelWindowViewController(std::shared_ptr<BaseViewController> navigationScreen, CallToAction placeholder,
                            double navigationFraction = 0.3);
  ~PanelWindowViewController() override;
  panels::Lattiva* layout() const { return layout_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  std::shared_ptr<BaseViewController> navigationScreen_;
  CallToAction placeholder_;
  double navigationFraction_;
  QPointer<panels::Lattiva> layout_;
  std::unique_ptr<PanelHosting> panelHost_;
};

// The keys-in-scope window over the key list its opener made: the list in the
// navigation panel, "select a key" in the centre. Closing it empties its toolbar.
AuxiliaryWindow* openKeysInScopeWindow(std::shared_ptr<BaseViewController> keyList);

// The filter-editor window over the editor its opener made: the editor in the
// navigation panel, "select a criterion" in the centre.
AuxiliaryWindow* openFilterEditorWindow(std::shared_ptr<BaseViewController> filterEditor);

}  // namespace tavrine
