/*
 * Strips the shell's bars down to what a set-up step needs, skipping the navigation bars or the
 * toolbar when the step has no controller for them. The toolbar is emptied before its one button
 * goes in, or the button would be removed too.
 */
#include "Tavrine/ui_kit/SetUpStepShell.h"

#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

void showOnlyTheSetUpBars(BaseViewController& step) {
  if (auto* nav = step.navigationController()) {
    nav->setNavigationBarHidden(true, false);
    nav->setToolbarHidden(true, false);
  }
  if (auto* toolbar = step.sceneToolbarController()) {
    toolbar->removeAllItems();
    toolbar->insertItem(MacToolbarItem::navigationPane, std::nullopt, step);
    toolbar->setItemEnabled(MacToolbarItem::navigationPane, true, step);
  }
}

}  // namespace tavrine
