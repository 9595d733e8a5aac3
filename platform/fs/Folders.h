#pragma once
// The program's folders, after the XDG base-directory conventions:
//   data   $XDG_DATA_HOME/tavrine   (~/.local/share/tavrine)
//   cache  $XDG_CACHE_HOME/tavrine  (~/.cache/tavrine)
//   config $XDG_CONFIG_HOME/tavrine (~/.config/tavrine)
// When TAVRINE_DATA_DIR is set (tests always set it) all three live under it:
// $TAVRINE_DATA_DIR itself, $TAVRINE_DATA_DIR/cache and $TAVRINE_DATA_DIR/config.
// The environment is read on every call, so tests may change it. Folders are
// created on demand; safe for concurrent use.

#include <filesystem>

namespace platform::fs {

std::filesystem::path dataDir();
std::filesystem::path cacheDir();
std::filesystem::path configDir();

// Creates `dir` and its parents when missing; returns it.
std::filesystem::path ensureDir(const std::filesystem::path& dir);

}  // namespace platform::fs
