#pragma once
// The home screen in the centre panel: the selected organisation's projects,
// tasks and orders, and the kill-switch alert when the remote configuration
// turns the program off. With a home adapter it shows the adapter's cards
// (a project card opens the project's actions, a task card its translations,
// the new-project card and button open the project form), the adapter's
// spinner and errors, the new-project button by the user's permission, and
// a badge naming a development build; without one, the empty sections. It
// carries out the side menu's entries (organisation switch and actions,
// profile, contact, support conversations, review, debug area, new project)
// and confirms a sign-out.
// GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>

#include <optional>
#include <string>

#include "Tavrine/app/adapters/SideMenuActionsAdapter.h"
#include "Tavrine/tasks/TaskViewModel.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/ViewController.h"

class QLabel;

namespace tavrine {

class ExternalLinkOpener;
class FeatureFlagProvider;
class HomeAdapter;
struct OrganizationViewModel;
struct ProjectViewModel;
struct UserViewModel;

class HomeViewController : public platform::ui::ViewController {
  Q_OBJECT
 public:
  // The shell's part of each appearance (the side menu, the window's toolbar).
  std::function<void()> appearanceObserver;
  HomeViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<FeatureFlagProvider> featureFlagProvider,
                     std::shared_ptr<ExternalLinkOpener> externalLinkOpener);

  const platform::rx::SchedulerPtr genericScheduler;
  const std::shared_ptr<FeatureFlagProvider> featureFlagProvider;
  const std::shared_ptr<ExternalLinkOpener> externalLinkOpener;
  // Set before the view loads.
  std::shared_ptr<HomeAdapter> homeAdapter;
  std::function<std::shared_ptr<platform::ui::ViewController>()> createProjectVCFactory;
  // The actions of a project, going on to the translations of a task when one is given.
  std::function<std::shared_ptr<platform::ui::ViewController>(const ProjectViewModel&, const std::optional<TaskViewModel>&)>
      projectActionVCFactory;
  std::function<void(const ProjectViewModel&)> saveSelectedProject;
  using ScreenRef = std::shared_ptr<platform::ui::ViewController>;
  // The organisation switcher showing the selected organisation (empty: none); it reports the chosen one.
  std::function<ScreenRef(const std::string& selectedOrgId, std::function<void(const OrganizationViewModel&)>)>
      orgSelectionVCFactory;
  std::function<ScreenRef()> orgActionVCFactory;
  // The profile of the user; its account deletion calls the function given.
  std::function<ScreenRef(const UserViewModel&, std::function<void()>)> updateUserVCFactory;
  std::function<ScreenRef()> debugVCFactory;
  // The support conversations: the threads beside the open one.
  std::function<ScreenRef()> supportVCFactory;
  // Hides the window's side menu, if it shows.
  std::function<void()> hideNavigationPanel;
  // The build badge's text; none hides it (the production release builds).
  std::optional<std::string> buildBadge;

  void openCreateProject();
  void openProjectActions(const ProjectViewModel& project, const std::optional<TaskViewModel>& task = std::nullopt);
  // A side-menu entry, carried out 200 ms after it was chosen.
  void didChooseSideMenuAction(SideMenuAction action);
  void handleSideMenuAction(SideMenuAction action);
  // Cancel changes nothing; "sign out" signs out through the adapter.
  void confirmSignOut();
  bool isAddNewProjectEnabled() const;
  void hideSpinner() { showSpinner(false); }
  // The window toolbar's "add new" item and the button above the cards.
  Q_INVOKABLE void didRequestToAddNewEntity(QObject* sender);
  // The window toolbar of this screen: the navigator toggle and "add new".
  void configureToolbar();

  // Shows the kill-switch alert; its one action ends the program through
  // the normal shutdown.
  void presentKillSwitchAlert();

 protected:
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;

 private:
  void loadDashboard();
  void show(std::shared_ptr<platform::ui::ViewController> screen);
  void presentSheet(std::shared_ptr<platform::ui::ViewController> screen, int side);
  void showSpinner(bool shown);
  void setAddNewEnabled(bool enabled);
  platform::rx::DisposeBag disposeBag_;
  QPointer<QWidget> addNewProjectButton_;
  QPointer<QWidget> spinner_;
  bool killSwitchShown_ = false;
  std::optional<bool> addNewAllowed_;
};

}  // namespace tavrine
