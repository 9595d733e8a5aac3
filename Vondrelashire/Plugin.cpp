// Entry point of the plug-in. The window behaviours are filled in with the
// toolbar work; until then they are safe no-ops.
#include "vondrelashire/VondrelashireApi.h"

namespace {

const char* pluginName() { return "Vondrelashire"; }

void* createSearchItem(void*, VondrelashireSearchCallback, void*) { return nullptr; }
void hideFullScreenAndMinimizeButtons(void*) {}
void* displayBlockingOverlay(void*, int) { return nullptr; }
void removeBlockingOverlay(void*, void*) {}

const VondrelashirePluginApi kApi = {
    VONDRELASHIRE_API_VERSION, pluginName, createSearchItem,
    hideFullScreenAndMinimizeButtons, displayBlockingOverlay, removeBlockingOverlay,
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const VondrelashirePluginApi* vondrelashire_plugin_api(void) {
  return &kApi;
}
