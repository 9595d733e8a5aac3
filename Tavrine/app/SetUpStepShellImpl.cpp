/*
 * Keeps the services behind the side menu of the set-up steps and works on whichever step is
 * passed in. toggleSideMenu opens the menu and routes its choices into the step's subject as ints;
 * handleSideMenuAction accepts ints of that kind and acts on sign-out and the contact entries. The
 * object itself holds no per-step state, so both methods are const and the caller owns the bag
 * that carries a running sign-out.
 */
#include "Tavrine/app/SetUpStepShellImpl.h"

#include "Tavrine/app/adapters/SideMenuActionsAdapter.h"
#include "Tavrine/app/SideMenuViewController.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/ui_kit/PanelHosting.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"

namespace tavrine {

SetUpStepShellImpl::SetUpStepShellImpl(std::shared_ptr<AppAuthenticator> authenticator,
                                       std::shared_ptr<ExternalLinkOpener> linkOpener, SideMenuFactory sideMenuFactory)
    : authenticator_(std::move(authenticator)),
      linkOpener_(std::move(linkOpener)),
      sideMenuFactory_(std::move(sideMenuFactory)) {}

void SetUpStepShellImpl::handleSideMenuAction(BaseViewController& step, int raw,
                                              platform::rx::DisposeBag& signOut) const {
  const auto action = sideMenuActionFromRaw(raw);
  if (!action) return;
  if (*action == SideMenuAction::signOut) {
    // A missing service makes its entry do nothing; the link opener and the menu factory are
    // checked in the same way.
    if (!authenticator_) return;
    // The latest request replaces an earlier one.
    signOut = platform::rx::DisposeBag();
    std::weak_ptr<platform::ui::ViewController> weak = step.weak_from_this();
    authenticator_->signOut()
        .observeOn(platform::rx::MainScheduler::instance())
        .subscribe([](bool) {},
                   [weak](std::exception_ptr error) {
                     // No alert appears once the step is gone, as there is nothing left to show it
                     // over.
                     if (auto self = weak.lock()) showErrorAlert(*self, error);
                   })
        .disposed(signOut);
  } else if (*action == SideMenuAction::contactUs || *action == SideMenuAction::contactUsViaWebsite) {
    if (linkOpener_) linkOpener_->open(contactFormUrl());
  }
}

void SetUpStepShellImpl::toggleSideMenu(BaseViewController& step) const {
  auto& layout = step.hostingLayout();
  // A visible panel is hidden and the factory not called, so each opening gets its menu from a
  // fresh factory call.
  if (layout.isPanelVisible(Panel::navigation())) {
    layout.hidePanel(Panel::navigation(), true);
    return;
  }
  if (!sideMenuFactory_) return;
  auto menu = sideMenuFactory_();
  if (!menu) return;
  menu->adapter->hamburgerMenuPurpose = step.hamburgerMenuPurpose();
  std::weak_ptr<platform::ui::ViewController> weak = step.weak_from_this();
  menu->onAction = [weak](SideMenuAction action) {
    if (auto self = weak.lock()) static_cast<BaseViewController&>(*self).sideMenuActionsSubject.onNext(static_cast<int>(action));
  };
  layout.show(menu, Panel::navigation(), true);
}

}  // namespace tavrine
