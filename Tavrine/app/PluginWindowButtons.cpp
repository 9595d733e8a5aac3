/*
 * Hides the full-screen and minimise buttons of a window by asking the loaded plug-in to do it;
 * with no plug-in, or one that lacks this function, the window stays as it is.
 */
#include "Tavrine/app/PluginWindowButtons.h"

#include <QWidget>

#include "Tavrine/app/AppBundleLoader.h"
#include "vondrelashire/VondrelashireApi.h"

namespace tavrine {

PluginWindowButtons::PluginWindowButtons(std::shared_ptr<AppBundleLoader> bundleLoader)
    : bundleLoader_(std::move(bundleLoader)) {}

void PluginWindowButtons::hideFullScreenAndMinimize(QWidget* window) {
  if (bundleLoader_) bundleLoader_->loadVondrelashireBundle();
  const auto* plugin = AppBundleLoaderImpl::loadedPlugin();
  // isWindow() turns away child widgets, which have no title bar of their own.
  if (plugin && plugin->hideFullScreenAndMinimizeButtons && window && window->isWindow())
    plugin->hideFullScreenAndMinimizeButtons(window);
}

}  // namespace tavrine
