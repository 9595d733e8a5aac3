#pragma once
// The side menu in the navigation panel: the signed-in user's name, one row
// per entry its adapter shows, and the version footer. A tapped row goes to
// the adapter's action relay and on to `onAction`, set by the screen that
// opened the menu. Snapshots arrive on the generic scheduler and are drawn on
// the GUI thread.

#include <QPointer>
#include <functional>
#include <memory>

#include "Tavrine/app/AppVersionStatus.h"
#include "Tavrine/app/AppVersionView.h"
#include "Tavrine/app/adapters/SideMenuActionsAdapter.h"
#include "platform/rx/DisposeBag.h"
#include "platform/ui/ViewController.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tavrine {

class ExternalLinkOpener;

class SideMenuViewController : public platform::ui::ViewController, public AppVersionDelegate {
  Q_OBJECT
 public:
  SideMenuViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<SideMenuActionsAdapter> adapter,
                         std::shared_ptr<AppVersionStatus> appVersionStatus,
                         std::shared_ptr<ExternalLinkOpener> externalLinkOpener);
  ~SideMenuViewController() override;

  const platform::rx::SchedulerPtr genericScheduler;
  const std::shared_ptr<SideMenuActionsAdapter> adapter;
  const std::shared_ptr<AppVersionStatus> appVersionStatus;
  const std::shared_ptr<ExternalLinkOpener> externalLinkOpener_;
  std::function<void(SideMenuAction)> onAction;
  std::optional<std::string> installedVersion;

  // The rows drawn now, in order (for tests).
  std::vector<SideMenuItem> shownItems() const { return shown_; }
  // The footer with the installed version and the upgrade button.
  QPointer<AppVersionView> appVersionView;
  std::shared_ptr<ExternalLinkOpener> externalLinkOpener() const override { return externalLinkOpener_; }

 protected:
  void loadView() override;
  void viewDidLoad() override;
  // Escape closes the menu where the sidebar button brings it back; elsewhere it
  // gives the keyboard to the screen beside it.
  bool pressesBegan(const platform::ui::KeyPress& press) override;

 private:
  void apply(const SideMenuSnapshot& snapshot);
  void showVersion(const AppVersionViewModel& vm);

  QPointer<QLabel> userName_;
  QPointer<QVBoxLayout> rows_;
  std::vector<SideMenuItem> shown_;
  platform::rx::DisposeBag disposeBag_;
};

}  // namespace tavrine
