#pragma once
// Writes a file below a folder the user chose without ever writing outside it,
// whatever links someone planted there: folders below it are created and
// opened one at a time, a link among them is followed only when it leads to a
// folder inside, and the content goes to a temporary file created exclusively
// (never through a link) that is then renamed over the target, so a failed
// write keeps the earlier file. Safe for concurrent use.

#include <filesystem>
#include <string>
#include <string_view>

namespace platform::fs {

enum class ConfinedWriteResult {
  written,
  folderCannotBeCreated,  // the folder or one below it cannot be created or opened
  leavesFolder,           // the path is unsafe, or a link below the folder leads outside it
  notAFile,               // something other than a file (a folder, a link) has the target's name
  cannotWrite,            // the temporary file cannot be created or written
  cannotReplace,          // the temporary file cannot be moved over the target
};

// `relative` as confinePath takes it ("a/b/c.txt"). The folder itself is
// created when missing; links in its own path are the user's and followed.
ConfinedWriteResult writeFileBelow(const std::filesystem::path& folder, std::string_view relative,
                                   std::string_view content, std::string* why = nullptr);

}  // namespace platform::fs
