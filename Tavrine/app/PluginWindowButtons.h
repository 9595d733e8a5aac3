#pragma once
// The title-bar buttons of windows, through the plug-in the bundle loads.
// GUI thread only.

#include <memory>

#include "Tavrine/ui_kit/WindowButtons.h"

namespace tavrine {

class AppBundleLoader;

class PluginWindowButtons final : public WindowButtons {
 public:
  // Without a loader, the plug-in already loaded (if any) is asked.
  explicit PluginWindowButtons(std::shared_ptr<AppBundleLoader> bundleLoader);
  // Loads the plug-in first; a top-level window only.
  void hideFullScreenAndMinimize(QWidget* window) override;

 private:
  std::shared_ptr<AppBundleLoader> bundleLoader_;
};

}  // namespace tavrine
