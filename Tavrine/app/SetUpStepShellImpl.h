#pragma once
// The shell's side of the account set-up steps: their side menu, its
// sign-out and its contact entries. GUI thread.

#include <functional>
#include <memory>

#include "Tavrine/modules/auth/provider/AuthTypes.h"
#include "Tavrine/ui_kit/SetUpStepShell.h"

namespace tavrine {

class ExternalLinkOpener;
class SideMenuViewController;

class SetUpStepShellImpl final : public SetUpStepShell {
 public:
  using SideMenuFactory = std::function<std::shared_ptr<SideMenuViewController>()>;
  SetUpStepShellImpl(std::shared_ptr<AppAuthenticator> authenticator, std::shared_ptr<ExternalLinkOpener> linkOpener,
                     SideMenuFactory sideMenuFactory);

  void toggleSideMenu(BaseViewController& step) const override;
  void handleSideMenuAction(BaseViewController& step, int action, platform::rx::DisposeBag& signOut) const override;

 private:
  const std::shared_ptr<AppAuthenticator> authenticator_;
  const std::shared_ptr<ExternalLinkOpener> linkOpener_;
  const SideMenuFactory sideMenuFactory_;
};

}  // namespace tavrine
