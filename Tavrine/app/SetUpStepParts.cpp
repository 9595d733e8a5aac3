/*
 * Serves the account set-up steps with free functions that keep no state: the step, the services
 * and the sign-out's bag all come from the caller. A choice in the menu leaves as a raw int on the
 * step's sideMenuActionsSubject, and the handler takes such an int and maps it back to an action.
 */
#include "Tavrine/app/SetUpStepParts.h"

#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/app/SideMenuActions.h"
#include "Tavrine/app/SideMenuViewController.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/PanelHosting.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

void handleSetUpSideMenuAction(BaseViewController& step, int raw, const std::shared_ptr<AppAuthenticator>& authenticator,
                               ExternalLinkOpener* linkOpener, platform::rx::DisposeBag& signOut) {
  const auto action = sideMenuActionFromRaw(raw);
  if (!action) return;
  if (*action == SideMenuAction::signOut) {
    if (!authenticator) return;
    // The latest request replaces an earlier one.
    signOut = platform::rx::DisposeBag();
    // The answer may come after the step has closed; the weak pointer keeps the request from
    // holding the step, and the error is then dropped.
    std::weak_ptr<platform::ui::ViewController> weak = step.weak_from_this();
    authenticator->signOut()
        .observeOn(platform::rx::MainScheduler::instance())
        .subscribe([](bool) {},
                   [weak](std::exception_ptr error) {
                     if (auto self = weak.lock()) showErrorAlert(*self, error);
                   })
        .disposed(signOut);
  } else if (*action == SideMenuAction::contactUs || *action == SideMenuAction::contactUsViaWebsite) {
    if (linkOpener) linkOpener->open(contactFormUrl());
  }
}

void toggleSetUpSideMenu(BaseViewController& step,
                         const std::function<std::shared_ptr<SideMenuViewController>()>& sideMenuFactory) {
  auto& layout = step.hostingLayout();
  if (layout.isPanelVisible(Panel::navigation())) {
    layout.hidePanel(Panel::navigation(), true);
    return;
  }
  if (!sideMenuFactory) return;
  auto menu = sideMenuFactory();
  if (!menu) return;
  // Set before the menu is shown, so that its rows can follow the step's purpose from the start.
  menu->adapter->hamburgerMenuPurpose = step.hamburgerMenuPurpose();
  std::weak_ptr<platform::ui::ViewController> weak = step.weak_from_this();
  menu->onAction = [weak](SideMenuAction action) {
    // The cast holds because the weak pointer was taken from a BaseViewController.
    if (auto self = weak.lock()) static_cast<BaseViewController&>(*self).sideMenuActionsSubject.onNext(static_cast<int>(action));
  };
  layout.show(menu, Panel::navigation(), true);
}

void showOnlyTheSetUpBars(BaseViewController& step) {
  if (auto* nav = step.navigationController()) {
    nav->setNavigationBarHidden(true, false);
    nav->setToolbarHidden(true, false);
  }
  if (auto* toolbar = step.sceneToolbarController()) {
    // Clear, insert, enable, in that order: a new item is disabled unless a flag is stored for
    // this class of screen.
    toolbar->removeAllItems();
    toolbar->insertItem(MacToolbarItem::navigationPane, std::nullopt, step);
    toolbar->setItemEnabled(MacToolbarItem::navigationPane, true, step);
  }
}

}  // namespace tavrine
