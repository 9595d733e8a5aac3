#pragma once
// What the account set-up steps (the address to verify, the first
// organisation, pending invitations) ask of the shell: their side menu and
// what its entries do. The shell serves it; a step without one has no side
// menu. GUI thread.

namespace platform::rx {
class DisposeBag;
}

namespace tavrine {

class BaseViewController;

class SetUpStepShell {
 public:
  virtual ~SetUpStepShell() = default;
  // The step's side menu in the navigation panel, or hidden again when it shows.
  virtual void toggleSideMenu(BaseViewController& step) const = 0;
  // A side-menu entry chosen over the step (its raw value): sign-out (a failure
  // shown over the step; `signOut` holds the latest request) and the contact
  // entries; the others do nothing here.
  virtual void handleSideMenuAction(BaseViewController& step, int action, platform::rx::DisposeBag& signOut) const = 0;
};

// A set-up step shows no navigation bar or bottom bar, and only the side menu's
// button in the window's toolbar.
void showOnlyTheSetUpBars(BaseViewController& step);

}  // namespace tavrine
