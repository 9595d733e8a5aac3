#include "platform/fs/Folders.h"

#include <cstdlib>
#include <string>

namespace platform::fs {
namespace {

std::filesystem::path envPath(const char* name) {
  const char* v = std::getenv(name);
  if (v && *v && v[0] == '/') return v;  // XDG: relative values are ignored
  return {};
}

std::filesystem::path home() {
  auto h = envPath("HOME");
  return h.empty() ? std::filesystem::temp_directory_path() : h;
}

std::filesystem::path xdg(const char* var, const char* fallback, const char* underOverride) {
  if (auto root = envPath("TAVRINE_DATA_DIR"); !root.empty()) {
    return ensureDir(underOverride ? root / underOverride : root);
  }
  auto base = envPath(var);
  if (base.empty()) base = home() / fallback;
  return ensureDir(base / "tavrine");
}

}  // namespace

std::filesystem::path ensureDir(const std::filesystem::path& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return dir;
}

std::filesystem::path dataDir() { return xdg("XDG_DATA_HOME", ".local/share", nullptr); }
std::filesystem::path cacheDir() { return xdg("XDG_CACHE_HOME", ".cache", "cache"); }
std::filesystem::path configDir() { return xdg("XDG_CONFIG_HOME", ".config", "config"); }

}  // namespace platform::fs
