#pragma once
// Loads the plug-in from the program's private plug-in folder. No Qt here.
// Not thread-safe: load on the GUI thread at start-up.

#include <filesystem>
#include <string>

#include "vondrelashire/VondrelashireApi.h"

namespace tavrine {

class PluginLoader {
 public:
  static constexpr const char* kPluginFileName = "libVondrelashire.so";

  PluginLoader() = default;
  ~PluginLoader();  // unloads the library
  PluginLoader(const PluginLoader&) = delete;
  PluginLoader& operator=(const PluginLoader&) = delete;

  // The folder beside the running binary that holds the plug-in.
  static std::filesystem::path defaultPluginDir();

  // Loads `file` and resolves its entry point. Returns false, with the reason in
  // lastError(), when the file is missing, fails to load, lacks the entry point
  // or speaks another interface version. Never throws.
  bool load(const std::filesystem::path& file);

  // The plug-in's table, or nullptr when nothing is loaded.
  const VondrelashirePluginApi* api() const { return api_; }
  const std::string& lastError() const { return lastError_; }

 private:
  void* handle_ = nullptr;
  const VondrelashirePluginApi* api_ = nullptr;
  std::string lastError_;
};

}  // namespace tavrine
