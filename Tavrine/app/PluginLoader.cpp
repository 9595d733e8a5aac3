#include "Tavrine/app/PluginLoader.h"

#include <dlfcn.h>
#include <system_error>
#include <unistd.h>

namespace tavrine {

PluginLoader::~PluginLoader() {
  if (handle_) dlclose(handle_);
}

std::filesystem::path PluginLoader::defaultPluginDir() {
  std::error_code ec;
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "plugins";
  return exe.parent_path() / "plugins";
}

bool PluginLoader::load(const std::filesystem::path& file) {
  if (api_) return true;
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) {
    lastError_ = "plug-in not found at " + file.string();
    return false;
  }
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    lastError_ = std::string("cannot load plug-in: ") + (why ? why : "unknown error");
    return false;
  }
  auto entry = reinterpret_cast<VondrelashireEntryPoint>(dlsym(handle, VONDRELASHIRE_ENTRY_POINT));
  const VondrelashirePluginApi* api = entry ? entry() : nullptr;
  if (!api) {
    lastError_ = "plug-in has no entry point " VONDRELASHIRE_ENTRY_POINT;
    dlclose(handle);
    return false;
  }
  if (api->apiVersion != VONDRELASHIRE_API_VERSION) {
    lastError_ = "plug-in speaks interface version " + std::to_string(api->apiVersion) + ", expected " +
                 std::to_string(VONDRELASHIRE_API_VERSION);
    dlclose(handle);
    return false;
  }
  handle_ = handle;
  api_ = api;
  lastError_.clear();
  return true;
}

}  // namespace tavrine
