#pragma once
// Replaces a file so that a crash at any moment leaves either the old or the
// new content, never a mix: the bytes go to a temporary file beside it, are
// flushed to disk, and the temporary file is renamed over the target (the
// folder is flushed too, so the rename itself survives a power cut).

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::prefs {

// Creates the parent folder when missing. On failure returns false, sets
// `error` and leaves the target as it was.
bool writeFileAtomically(const std::filesystem::path& target, std::string_view content, std::string& error);

}  // namespace platform::prefs
