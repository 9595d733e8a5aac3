#pragma once
// The local file cache: a copy on disk of what remote storage holds, each file
// at its relative storage path below the cache root ("icons" in the data
// folder), plus a temporary folder ("temp_tavrine" in the cache folder) for
// files handed on. Relative paths come from records and other members, so
// each is confined to the cache root: an absolute path or an empty, "." or
// ".." component is refused with a logged error, never followed.
// The singles run on the serial io scheduler and hold the cacher weakly (gone:
// they deliver nothing). Create with std::make_shared.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Tavrine/storage/FileManager.h"
#include "Tavrine/shared/Result.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"

namespace tavrine {

class TavrineLogger;

class FileCacher {
 public:
  virtual ~FileCacher() = default;
  // Created when missing (a failure is logged, the path returned anyway).
  virtual std::filesystem::path tempCacheDirectory() const = 0;
  virtual std::optional<std::filesystem::path> constructFolderUrl(std::string_view relativePath) const = 0;
  virtual std::optional<std::string> getFileNameAndExtension(std::string_view from) const = 0;
  virtual std::optional<std::filesystem::path> constructLocalUrl(std::string_view from) const = 0;
  virtual bool fileExists(std::string_view relativePath) const = 0;
  virtual platform::rx::Single<std::optional<FileBytes>> cachedData(const std::string& relativePath) = 0;
  virtual platform::rx::Single<FileBytes> saveToLocalUrl(const FileBytes& fileData, const std::filesystem::path& localUrl) = 0;
  virtual platform::rx::Single<FileBytes> save(const FileBytes& fileData, const std::string& at) = 0;
  virtual platform::rx::Single<Result<FileBytes>> saveAndFailSilently(const FileBytes& fileData, const std::string& at) = 0;
  virtual platform::rx::Single<bool> deleteFile(const std::filesystem::path& fileUrl) = 0;
  virtual platform::rx::Single<bool> deleteCachedFile(const std::string& relativePath) = 0;
  // `fileName` is one path component; anything else is refused.
  virtual bool saveToTempFolder(const FileBytes& fileData, const std::string& fileName) = 0;
};

class FileCacherImpl : public FileCacher, public std::enable_shared_from_this<FileCacherImpl> {
 public:
  FileCacherImpl(std::shared_ptr<FileManager> fileManager, platform::rx::SchedulerPtr ioScheduler,
                 std::shared_ptr<TavrineLogger> tavrineLogger);

  static std::filesystem::path cacheRoot();     // <data>/icons
  static std::filesystem::path tempFolderPath(); // <cache>/temp_tavrine

  std::filesystem::path tempCacheDirectory() const override;
  std::optional<std::filesystem::path> constructFolderUrl(std::string_view relativePath) const override;
  std::optional<std::string> getFileNameAndExtension(std::string_view from) const override;
  std::optional<std::filesystem::path> constructLocalUrl(std::string_view from) const override;
  bool fileExists(std::string_view relativePath) const override;
  platform::rx::Single<std::optional<FileBytes>> cachedData(const std::string& relativePath) override;
  platform::rx::Single<FileBytes> saveToLocalUrl(const FileBytes& fileData, const std::filesystem::path& localUrl) override;
  platform::rx::Single<FileBytes> save(const FileBytes& fileData, const std::string& at) override;
  platform::rx::Single<Result<FileBytes>> saveAndFailSilently(const FileBytes& fileData, const std::string& at) override;
  platform::rx::Single<bool> deleteFile(const std::filesystem::path& fileUrl) override;
  platform::rx::Single<bool> deleteCachedFile(const std::string& relativePath) override;
  bool saveToTempFolder(const FileBytes& fileData, const std::string& fileName) override;

  const std::shared_ptr<FileManager> fileManager;
  const platform::rx::SchedulerPtr ioScheduler;
  const std::shared_ptr<TavrineLogger> tavrineLogger;

 private:
  // The confined local place, or nothing (blank: silently; unsafe: logged).
  std::optional<std::filesystem::path> confined(std::string_view relativePath, const char* function) const;
  // The checks of a save at a relative path: the local file or the error to fail with.
  std::variant<std::filesystem::path, TavrineError> resolveTarget(const std::string& at, const char* function) const;
  // Removes the file when there is one; false (logged) when that fails.
  bool removeLocalFile(const std::filesystem::path& fileUrl) const;
  // The write to a local path, done now (on the io scheduler).
  FileBytes writeNow(const FileBytes& fileData, const std::filesystem::path& localUrl) const;
};

// Empties the temporary folder: removes its regular files, keeps its folders.
class ClearTempCache {
 public:
  virtual ~ClearTempCache() = default;
  virtual void emptyCache() = 0;
};

class ClearTempCacheImpl : public ClearTempCache {
 public:
  // With `keepWrittenSince`, files written from then on stay: the program's
  // start, so that what this run still shows or hands on (a document the key
  // editor shows, an export's archive, a Git run's files) is never taken from
  // under it, and what earlier runs left goes.
  ClearTempCacheImpl(std::shared_ptr<FileCacher> fileCacher, std::shared_ptr<FileManager> fileManager,
                     std::shared_ptr<TavrineLogger> tavrineLogger,
                     std::optional<std::filesystem::file_time_type> keepWrittenSince = std::nullopt);
  void emptyCache() override;

  const std::shared_ptr<FileCacher>& fileCacher() const { return fileCacher_; }
  const std::shared_ptr<FileManager>& fileManager() const { return fileManager_; }
  const std::shared_ptr<TavrineLogger>& tavrineLogger() const { return tavrineLogger_; }

 private:
  std::shared_ptr<FileCacher> fileCacher_;
  std::shared_ptr<FileManager> fileManager_;
  std::shared_ptr<TavrineLogger> tavrineLogger_;
  std::optional<std::filesystem::file_time_type> keepWrittenSince_;
};

}  // namespace tavrine
