#pragma once
// The home screen in the centre panel: the selected organisation's projects,
// tasks and orders, and the kill-switch alert when the remote configuration
// turns the program off. With a home adapter it shows the adapter's cards
// (a project card opens the project's actions, the new-project card and button
// open the project form); without one, the empty sections. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>

#include "platform/rx/DisposeBag.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/ViewController.h"

class QLabel;

namespace tavrine {

class ExternalLinkOpener;
class FeatureFlagProvider;
class HomeAdapter;
struct ProjectViewModel;

class HomeViewController : public platform::ui::ViewController {
  Q_OBJECT
 public:
  HomeViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<FeatureFlagProvider> featureFlagProvider,
                     std::shared_ptr<ExternalLinkOpener> externalLinkOpener);

  const platform::rx::SchedulerPtr genericScheduler;
  const std::shared_ptr<FeatureFlagProvider> featureFlagProvider;
  const std::shared_ptr<ExternalLinkOpener> externalLinkOpener;
  // Set before the view loads.
  std::shared_ptr<HomeAdapter> homeAdapter;
  std::function<std::shared_ptr<platform::ui::ViewController>()> createProjectVCFactory;
  std::function<std::shared_ptr<platform::ui::ViewController>(const ProjectViewModel&)> projectActionVCFactory;

  void openCreateProject();
  void openProjectActions(const ProjectViewModel& project);

  // Shows the kill-switch alert; its one action ends the program through
  // the normal shutdown.
  void presentKillSwitchAlert();

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void loadDashboard();
  void show(std::shared_ptr<platform::ui::ViewController> screen);
  platform::rx::DisposeBag disposeBag_;
  bool killSwitchShown_ = false;
};

}  // namespace tavrine
