#pragma once
// The home screen in the centre panel: the selected organisation's projects,
// tasks and orders, and the kill-switch alert when the remote configuration
// turns the program off. GUI thread only.

#include <QPointer>
#include <memory>

#include "platform/rx/DisposeBag.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/ViewController.h"

class QLabel;

namespace tavrine {

class ExternalLinkOpener;
class FeatureFlagProvider;

class HomeViewController : public platform::ui::ViewController {
  Q_OBJECT
 public:
  HomeViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<FeatureFlagProvider> featureFlagProvider,
                     std::shared_ptr<ExternalLinkOpener> externalLinkOpener);

  const platform::rx::SchedulerPtr genericScheduler;
  const std::shared_ptr<FeatureFlagProvider> featureFlagProvider;
  const std::shared_ptr<ExternalLinkOpener> externalLinkOpener;

  // Shows the kill-switch alert; its one action ends the program through
  // the normal shutdown.
  void presentKillSwitchAlert();

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  platform::rx::DisposeBag disposeBag_;
  bool killSwitchShown_ = false;
};

}  // namespace tavrine
