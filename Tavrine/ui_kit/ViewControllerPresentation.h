#pragma once
// How a screen is shown; whoever presents it sets it first, and leaving reads it.

namespace tavrine {

enum class ViewControllerPresentation {
  viaNavigationStack,
  viaPageSheet,
  viaSideMenu,
  viaModal,
  asSplitViewMaster,
  asSplitViewDetail,
  asSplitViewInspector,
  asPopoverWithoutNavBar,
};

}  // namespace tavrine
