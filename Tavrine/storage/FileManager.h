#pragma once
// The file operations the cache needs, so that failures can be shown in
// tests. FileManagerImpl is std::filesystem; safe from any thread.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tavrine {

using FileBytes = std::vector<std::uint8_t>;

class FileManager {
 public:
  virtual ~FileManager() = default;
  virtual bool fileExists(const std::filesystem::path& path) const = 0;
  virtual std::optional<FileBytes> contents(const std::filesystem::path& path) const = 0;
  // False with the reason in `why` on failure.
  virtual bool removeItem(const std::filesystem::path& path, std::string* why) = 0;
  virtual bool createDirectory(const std::filesystem::path& path, std::string* why) = 0;
  // Creates or replaces the file.
  virtual bool createFile(const std::filesystem::path& path, const FileBytes& data) = 0;
  // Regular files below `folder`, recursively, in enumeration order.
  virtual std::optional<std::vector<std::filesystem::path>> regularFilesBelow(const std::filesystem::path& folder,
                                                                              std::string* why) const = 0;
};

class FileManagerImpl : public FileManager {
 public:
  bool fileExists(const std::filesystem::path& path) const override;
  std::optional<FileBytes> contents(const std::filesystem::path& path) const override;
  bool removeItem(const std::filesystem::path& path, std::string* why) override;
  bool createDirectory(const std::filesystem::path& path, std::string* why) override;
  bool createFile(const std::filesystem::path& path, const FileBytes& data) override;
  std::optional<std::vector<std::filesystem::path>> regularFilesBelow(const std::filesystem::path& folder,
                                                                      std::string* why) const override;
};

}  // namespace tavrine
