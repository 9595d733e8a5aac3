#pragma once
// Which files of the tree are test code: *Tests.* and *TestSupport.* files and
// the files of folders named tests, testing or testserver.

#include <filesystem>
#include <string>

namespace tavrine::checks {

inline bool isTestFile(const std::filesystem::path& repoRelativePath) {
  const std::string name = repoRelativePath.filename().string();
  if (name.find("Tests.") != std::string::npos || name.find("TestSupport.") != std::string::npos) return true;
  for (const auto& part : repoRelativePath.parent_path())
    if (part == "tests" || part == "testing" || part == "testserver") return true;
  return false;
}

}  // namespace tavrine::checks
