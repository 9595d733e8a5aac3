/*
 * Keeps files below an icons folder in the data directory and short-lived ones in a temp folder in
 * the cache directory, and empties the latter on request. Relative paths pass through a shared
 * check that resolves them against the cache root before the disk is touched. The asynchronous
 * operations wrap synchronous helpers in singles subscribed on the io scheduler, so the disk work
 * waits for a subscriber. Failures are logged where they happen, then reach the caller as an
 * error, a failure value, false or an empty optional, depending on the method.
 */
#include "Tavrine/storage/FileCacher.h"

#include <cstdio>

#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/fs/Folders.h"
#include "platform/fs/SafePath.h"
#include "platform/rx/ops/Scheduling.h"

namespace tavrine {

namespace fs = std::filesystem;
using platform::rx::Disposable;
using platform::rx::Single;
using platform::rx::SingleObserver;

namespace {

// Wraps plain text as an exception pointer, the form the logger takes for a cause. Call sites with
// no underlying cause pass nullptr instead.
std::exception_ptr failure(const std::string& why) { return std::make_exception_ptr(std::runtime_error(why)); }

// Splits at "/" as the cache names its places; empty parts are dropped.
std::vector<std::string> components(std::string_view path) {
  // For "a//b/" the loop finds "a", an empty part, "b" and a final empty part, and returns {"a",
  // "b"}. Blank parts made of spaces are kept, since only zero-length ones are dropped.
  std::vector<std::string> parts;
  std::size_t start = 0;
  // A trailing slash makes start equal to path.size(), which substr accepts and answers with an
  // empty view. The next find then returns npos and ends the loop.
  while (start <= path.size()) {
    const auto end = path.find('/', start);
    const auto part = path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    if (!part.empty()) parts.emplace_back(part);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return parts;
}

}  // namespace

FileCacherImpl::FileCacherImpl(std::shared_ptr<FileManager> fileManager, platform::rx::SchedulerPtr ioScheduler,
                               std::shared_ptr<TavrineLogger> tavrineLogger)
    : fileManager(std::move(fileManager)), ioScheduler(std::move(ioScheduler)), tavrineLogger(std::move(tavrineLogger)) {}

fs::path FileCacherImpl::cacheRoot() { return platform::fs::dataDir() / "icons"; }

// Lies under the cache directory, not under cacheRoot(), so emptying the temp folder leaves the
// saved files alone.
fs::path FileCacherImpl::tempFolderPath() { return platform::fs::cacheDir() / "temp_tavrine"; }

// Creates the folder on first use. A creation failure is only logged and the path is returned
// regardless, so a caller that needs the folder has to check for itself.
fs::path FileCacherImpl::tempCacheDirectory() const {
  const fs::path folder = tempFolderPath();
  if (!fileManager->fileExists(folder)) {
    std::string why;
    if (!fileManager->createDirectory(folder, &why)) {
      tavrineLogger->logEvent(LogEvent::failureToCreateDirectory, failure(why), "", __FILE__, "tempCacheDirectory", __LINE__);
    }
  }
  return folder;
}

// Resolves a relative path against cacheRoot(), or returns nullopt. A blank path is turned down
// without a log entry, while a refused one is logged under the name given in function, so the log
// points to the calling operation and not to this helper.
std::optional<fs::path> FileCacherImpl::confined(std::string_view relativePath, const char* function) const {
  if (isBlank(relativePath)) return std::nullopt;
  std::string why;
  auto path = platform::fs::confinePath(cacheRoot(), relativePath, &why);
  if (!path) {
    tavrineLogger->logError("refused a cache path that would leave the cache folder: " + why, failure(why), __FILE__,
                            function, __LINE__);
  }
  return path;
}

// Gives the folder that would hold the file: "a/b.png" yields the "a" folder below the cache root.
// Nothing is created on disk.
std::optional<fs::path> FileCacherImpl::constructFolderUrl(std::string_view relativePath) const {
  auto local = confined(relativePath, "constructFolderUrl(from:)");
  if (!local) return std::nullopt;
  return local->parent_path();
}

// Returns the last non-empty part and does not look for an extension: "a/b.png" gives "b.png", and
// "a/b/" gives "b". Only a path that is empty or made up of slashes, such as "//", gives nullopt.
std::optional<std::string> FileCacherImpl::getFileNameAndExtension(std::string_view from) const {
  auto parts = components(from);
  if (parts.empty()) return std::nullopt;
  return parts.back();
}

// Nullopt covers three cases: a blank path, which is not logged, a path without a file name, and
// one refused by confined; the last two are logged.
std::optional<fs::path> FileCacherImpl::constructLocalUrl(std::string_view from) const {
  if (isBlank(from)) return std::nullopt;
  if (!getFileNameAndExtension(from)) {
    tavrineLogger->logEvent(LogEvent::cachedFileDoesNotContainFileNameAndExtension, nullptr, "", __FILE__,
                            "constructLocalUrl(from:)", __LINE__);
    return std::nullopt;
  }
  return confined(from, "constructLocalUrl(from:)");
}

// False means either that the path could not be resolved or that no file is there.
bool FileCacherImpl::fileExists(std::string_view relativePath) const {
  auto local = constructLocalUrl(relativePath);
  return local && fileManager->fileExists(*local);
}

Single<std::optional<FileBytes>> FileCacherImpl::cachedData(const std::string& relativePath) {
  // Capturing a weak pointer lets the cacher be destroyed while a single is still pending; the
  // lock then holds it for the length of the work. This relies on the object being owned by a
  // shared_ptr, as otherwise the weak pointer is empty and the lock fails.
  std::weak_ptr<FileCacherImpl> weak = weak_from_this();
  return Single<std::optional<FileBytes>>::create([weak, relativePath](SingleObserver<std::optional<FileBytes>> o) {
           auto self = weak.lock();
           if (!self) return Disposable();
           auto local = self->constructLocalUrl(relativePath);
           // An unresolvable path is a success with an empty optional, not an error, so
           // subscribers treat it like a cache miss.
           o.onSuccess(local ? self->fileManager->contents(*local) : std::nullopt);
           return Disposable();
         })
      .subscribeOn(ioScheduler);
}

// Replaces whatever is at localUrl: the old file is removed, the parent folder created, then the
// bytes written. Each step throws a TavrineError on failure, which stops the later ones. It blocks
// on disk work, so the singles run it on the io scheduler.
FileBytes FileCacherImpl::writeNow(const FileBytes& fileData, const fs::path& localUrl) const {
  std::string why;
  if (fileManager->fileExists(localUrl) && !fileManager->removeItem(localUrl, &why)) {
    tavrineLogger->logEvent(LogEvent::failureToRemoveExistingFile, failure(why), "", __FILE__, "save(fileData:localUrl:)",
                            __LINE__);
    throw TavrineError::previousFileCannotBeRemovedFromLocalDisk(localUrl.string(), why);
  }
  // The root path is its own parent, so there is no folder to create for it.
  if (localUrl != "/") {
    const fs::path folder = localUrl.parent_path();
    if (!fileManager->createDirectory(folder, &why)) {
      tavrineLogger->logEvent(LogEvent::failureToCreateDirectory, failure(why), "", __FILE__, "save(fileData:localUrl:)",
                              __LINE__);
      throw TavrineError::folderCannotBeCreatedAtLocalDisk(folder.string(), why);
    }
  }
  if (!fileManager->createFile(localUrl, fileData)) {
    throw TavrineError::fileCannotBeWrittenToLocalDisk(localUrl.string(), "could not write file to the disk");
  }
  return fileData;
}

// Uses localUrl as given, where save first resolves a relative path through resolveTarget.
Single<FileBytes> FileCacherImpl::saveToLocalUrl(const FileBytes& fileData, const fs::path& localUrl) {
  std::weak_ptr<FileCacherImpl> weak = weak_from_this();
  // The bytes and the path are captured by value because the lambda runs after this method has
  // returned.
  return Single<FileBytes>::create([weak, fileData, localUrl](SingleObserver<FileBytes> o) {
           auto self = weak.lock();
           if (!self) return Disposable();
           try {
             o.onSuccess(self->writeNow(fileData, localUrl));
           } catch (...) {
             o.onError(std::current_exception());
           }
           return Disposable();
         })
      .subscribeOn(ioScheduler);
}

// Yields either the full path or the error to report, without throwing, so save and
// saveAndFailSilently can each deliver the error in their own way.
std::variant<fs::path, TavrineError> FileCacherImpl::resolveTarget(const std::string& at, const char* function) const {
  if (isBlank(at)) {
    const auto error = TavrineError::fileCannotBeSavedWithEmptyRelativePath();
    tavrineLogger->logEvent(LogEvent::relativeSaveLocationIsEmpty, std::make_exception_ptr(error),
                            "file cacher cannot save data when relative path is empty", __FILE__, function, __LINE__);
    return error;
  }
  if (!getFileNameAndExtension(at)) {
    tavrineLogger->logEvent(LogEvent::cachedFileDoesNotContainFileNameAndExtension, nullptr,
                            "getFileNameAndExtension(from:) function couldn't determine the filename", __FILE__, function,
                            __LINE__);
    return TavrineError::fileCannotBeSavedWithoutValidFileNameAndExtension(at);
  }
  // The blank case has to be handled above, because confined also returns nullopt for it and it
  // would then be reported as a path leaving the cache folder.
  auto local = confined(at, function);
  if (!local) return TavrineError::fileCannotBeWrittenToLocalDisk(at, "the path leaves the cache folder");
  return *local;
}

Single<FileBytes> FileCacherImpl::save(const FileBytes& fileData, const std::string& at) {
  std::weak_ptr<FileCacherImpl> weak = weak_from_this();
  return Single<FileBytes>::create([weak, fileData, at](SingleObserver<FileBytes> o) {
           auto self = weak.lock();
           if (!self) return Disposable();
           auto target = self->resolveTarget(at, "save(fileData:at:)");
           if (auto* error = std::get_if<TavrineError>(&target)) {
             o.onError(std::make_exception_ptr(*error));
             return Disposable();
           }
           try {
             o.onSuccess(self->writeNow(fileData, std::get<fs::path>(target)));
           } catch (...) {
             o.onError(std::current_exception());
           }
           return Disposable();
         })
      .subscribeOn(ioScheduler)
      .observeOn(ioScheduler);
}

// Does the same work as save but delivers failures as a Result through onSuccess, so a chain of
// singles carries on after a failed write.
Single<Result<FileBytes>> FileCacherImpl::saveAndFailSilently(const FileBytes& fileData, const std::string& at) {
  std::weak_ptr<FileCacherImpl> weak = weak_from_this();
  return Single<Result<FileBytes>>::create([weak, fileData, at](SingleObserver<Result<FileBytes>> o) {
           auto self = weak.lock();
           if (!self) return Disposable();
           auto target = self->resolveTarget(at, "saveAndFailSilently(fileData:at:)");
           if (auto* error = std::get_if<TavrineError>(&target)) {
             o.onSuccess(Result<FileBytes>::failure(*error));
             return Disposable();
           }
           try {
             // Errors thrown by writeNow keep their own TavrineError; other standard exceptions
             // are reduced to their text inside a generic one.
             o.onSuccess(Result<FileBytes>::success(self->writeNow(fileData, std::get<fs::path>(target))));
           } catch (const TavrineError& e) {
             o.onSuccess(Result<FileBytes>::failure(e));
           } catch (const std::exception& e) {
             o.onSuccess(Result<FileBytes>::failure(TavrineError::genericFileCannotBeSavedError(e.what())));
           }
           return Disposable();
         })
      .subscribeOn(ioScheduler)
      .observeOn(ioScheduler);
}

// A file that is already absent counts as removed, so false means only that an existing file could
// not be deleted.
bool FileCacherImpl::removeLocalFile(const fs::path& fileUrl) const {
  std::string why;
  if (fileManager->fileExists(fileUrl) && !fileManager->removeItem(fileUrl, &why)) {
    tavrineLogger->logEvent(LogEvent::failureToRemoveExistingFile, failure(why), "", __FILE__, "delete(fileUrl:)", __LINE__);
    return false;
  }
  return true;
}

Single<bool> FileCacherImpl::deleteFile(const fs::path& fileUrl) {
  std::weak_ptr<FileCacherImpl> weak = weak_from_this();
  return Single<bool>::create([weak, fileUrl](SingleObserver<bool> o) {
           auto self = weak.lock();
           if (!self) return Disposable();
           o.onSuccess(self->removeLocalFile(fileUrl));
           return Disposable();
         })
      .subscribeOn(ioScheduler);
}

Single<bool> FileCacherImpl::deleteCachedFile(const std::string& relativePath) {
  std::weak_ptr<FileCacherImpl> weak = weak_from_this();
  return Single<bool>::create([weak, relativePath](SingleObserver<bool> o) {
           auto self = weak.lock();
           if (!self) return Disposable();
           auto local = self->constructLocalUrl(relativePath);
           // Here false also stands for a path that could not be resolved, unlike a missing file,
           // which gives true.
           if (!local) {
             o.onSuccess(false);
             return Disposable();
           }
           // Deleting in place keeps the io scheduler's order for this single.
           o.onSuccess(self->removeLocalFile(*local));
           return Disposable();
         })
      .subscribeOn(ioScheduler)
      .observeOn(ioScheduler);
}

bool FileCacherImpl::saveToTempFolder(const FileBytes& fileData, const std::string& fileName) {
  const fs::path folder = tempCacheDirectory();
  std::string why;
  // The folder was already requested above, but that call hides a creation failure. Asking again
  // turns it into a false result, and relies on createDirectory succeeding when the folder exists.
  if (!fileManager->createDirectory(folder, &why)) {
    tavrineLogger->logEvent(LogEvent::failureToCreateDirectory, failure(why), "while saving files to temp cache folder",
                            __FILE__, "saveToTempFolder(fileData:using:)", __LINE__);
    return false;
  }
  // The name must be a single component so that the join below stays directly inside the temp
  // folder; joining an absolute path with the / operator would discard the folder altogether.
  if (!platform::fs::isSafeComponent(fileName)) {
    tavrineLogger->logError("refused a temporary file name that is not one path component",
                            failure("unsafe file name"), __FILE__, "saveToTempFolder(fileData:using:)", __LINE__);
    return false;
  }
  const fs::path file = folder / fileName;
  const bool created = fileManager->createFile(file, fileData);
  std::printf("saving asset at this temp path: %s\n", file.c_str());
  // Flushing makes the line appear at once even when stdout is a pipe and therefore buffered.
  std::fflush(stdout);
  return created;
}

ClearTempCacheImpl::ClearTempCacheImpl(std::shared_ptr<FileCacher> fileCacher, std::shared_ptr<FileManager> fileManager,
                                       std::shared_ptr<TavrineLogger> tavrineLogger,
                                       std::optional<fs::file_time_type> keepWrittenSince)
    : fileCacher_(std::move(fileCacher)),
      fileManager_(std::move(fileManager)),
      tavrineLogger_(std::move(tavrineLogger)),
      keepWrittenSince_(keepWrittenSince) {}

// Removes the listed files one by one and ends at the first removal that fails, leaving the rest
// in place.
void ClearTempCacheImpl::emptyCache() {
  const fs::path folder = fileCacher_->tempCacheDirectory();
  std::string why;
  auto files = fileManager_->regularFilesBelow(folder, &why);
  if (!files) return;
  const auto stop = [&](const std::string& reason) {
    tavrineLogger_->logEvent(LogEvent::failureToRemoveExistingFile, failure(reason),
                             "trying to clean files from temp cache directory", __FILE__, "emptyCache()", __LINE__);
  };
  for (const auto& file : *files) {
    if (keepWrittenSince_) {
      std::error_code ec;
      const auto written = fs::last_write_time(file, ec);
      // The cutoff is inclusive: with a cutoff of 12:00:00, a file written at 12:00:00 stays and
      // one from 11:59:59 goes. A file whose time cannot be read is removed as well.
      if (!ec && written >= *keepWrittenSince_) continue;
    }
    if (!fileManager_->removeItem(file, &why)) return stop(why);
  }
  // The listing may fill in a reason and still return files, so that reason is logged after those
  // files have been handled.
  if (!why.empty()) stop(why);
}

}  // namespace tavrine
