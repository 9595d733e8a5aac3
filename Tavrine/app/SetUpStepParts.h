#pragma once
// What the account set-up steps share (the address to verify, the first
// organisation, pending invitations): their bars and their side menu. GUI thread.

#include <functional>
#include <memory>

#include "Tavrine/modules/auth/provider/AuthTypes.h"
#include "platform/rx/DisposeBag.h"

namespace tavrine {

class BaseViewController;
class ExternalLinkOpener;
class SideMenuViewController;

// The side menu of a set-up step: its sign-out (a failure shown over the step;
// `signOut` holds the latest request) and its contact entries; the others do
// nothing here.
void handleSetUpSideMenuAction(BaseViewController& step, int action, const std::shared_ptr<AppAuthenticator>& authenticator,
                               ExternalLinkOpener* linkOpener, platform::rx::DisposeBag& signOut);
// A set-up step shows no navigation bar or bottom bar, and only the side menu's
// button in the window's toolbar.
void showOnlyTheSetUpBars(BaseViewController& step);
// The step's side menu in the navigation panel, or hidden again when it shows.
void toggleSetUpSideMenu(BaseViewController& step,
                         const std::function<std::shared_ptr<SideMenuViewController>()>& sideMenuFactory);

}  // namespace tavrine
