#pragma once
// Remote file storage for the files of records: images compressed by kind
// and uploaded (then cached), raw bytes and zip files uploaded (five attempts
// in all), downloads through the local cache (a cached copy always wins),
// deletions of the remote object and its local copy (a missing object counts
// as deleted). Completions move onto the network queue; uploads and
// deletions start on the network scheduler. The singles hold the storage
// weakly. Create with std::make_shared.

#include <concepts>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/UploadFileKind.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/filestore/StorageReference.h"
#include "platform/images/RgbaImage.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Transform.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"

namespace platform::rx {
class DispatchQueue;
}

namespace tavrine {

class ImageCompressor;
class UrlPathEncoder;

// The largest download for a record type: 10,485,760 bytes unless the record
// type says otherwise (localizable files and translation values: 26,214,400).
template <class Record>
struct RemoteFileDownloadLimit {
  static constexpr std::uint64_t maxBytes = 10'485'760;
};
inline constexpr std::uint64_t largeFileDownloadLimit = 26'214'400;

// A readable rendering of a record for log lines: its id only, so that no
// personal field reaches a log.
template <class Record>
std::string recordDescription(const Record& record) {
  if constexpr (requires { record.id; }) {
    return "id: " + std::string(record.id);
  } else {
    return "a record without id";
  }
}

class RemoteFileStorageImpl : public std::enable_shared_from_this<RemoteFileStorageImpl> {
 public:
  RemoteFileStorageImpl(std::shared_ptr<platform::filestore::FileStore> storage,
                        std::shared_ptr<UrlPathEncoder> urlPathEncoder, std::shared_ptr<ImageCompressor> imageCompressor,
                        std::shared_ptr<FileCacher> fileCacher, std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                        platform::rx::SchedulerPtr networkScheduler, std::shared_ptr<TavrineLogger> tavrineLogger);

  platform::rx::Single<FileBytes> upload(const platform::images::RgbaImage& image, const std::string& relativePath,
                                         UploadFileKind kind);
  platform::rx::Single<FileBytes> uploadProjectIcon(const platform::images::RgbaImage& image,
                                                    const std::string& relativePath);
  platform::rx::Single<FileBytes> uploadScreenshotData(const std::optional<FileBytes>& data,
                                                       const std::string& screenshotId, const std::string& projectId,
                                                       const std::string& keyId);
  platform::rx::Single<FileBytes> uploadData(const platform::filestore::StorageReference& reference,
                                             const FileBytes& data, const std::string& contentType);
  platform::rx::Single<std::filesystem::path> uploadZipFile(const std::filesystem::path& localFile,
                                                            const std::string& relativePath);

  template <class Record>
  platform::rx::Single<std::pair<Record, FileBytes>> downloadAndReturnFile(const std::string& relativePath,
                                                                           const Record& record) {
    return downloadBytes(relativePath, RemoteFileDownloadLimit<Record>::maxBytes, recordDescription(record))
        .map([record](const FileBytes& bytes) { return std::make_pair(record, bytes); });
  }
  template <class Record>
  platform::rx::Single<std::pair<Record, std::optional<FileBytes>>> downloadAndReturnFileFailingSilently(
      const std::string& relativePath, const Record& record) {
    return downloadBytesSilently(relativePath, RemoteFileDownloadLimit<Record>::maxBytes)
        .map([record](const std::optional<FileBytes>& bytes) { return std::make_pair(record, bytes); });
  }
  // Succeeds once each record's file is in the local cache; a download that
  // fails is logged and holds nothing back.
  template <class Record, class PathOf>
  platform::rx::Single<bool> cacheFilesFailingSilently(const std::vector<Record>& records, PathOf pathOf) {
    std::vector<platform::rx::Single<bool>> files;
    files.reserve(records.size());
    for (const auto& record : records) {
      files.push_back(downloadAndReturnFileFailingSilently(pathOf(record), record).map([](const auto&) { return true; }));
    }
    return platform::rx::zip(std::move(files)).map([](const std::vector<bool>&) { return true; });
  }

  platform::rx::Single<bool> deleteFile(const std::string& relativePath);
  platform::rx::Single<bool> makeDeleteSingle(const platform::filestore::StorageReference& reference);
  platform::rx::Single<bool> makeDeleteSingleFailingSilently(const platform::filestore::StorageReference& reference);

  platform::filestore::StorageReference rootReference() const;
  // "gs://" + bucket + "/" + path.
  std::string storageLocation(const platform::filestore::ObjectMetadata& metadata) const;

  const std::string googleStorageProtocol = "gs://";

 private:
  platform::rx::Single<FileBytes> downloadBytes(const std::string& relativePath, std::uint64_t maxSize,
                                                const std::string& description);
  platform::rx::Single<std::optional<FileBytes>> downloadBytesSilently(const std::string& relativePath,
                                                                       std::uint64_t maxSize);
  platform::rx::Single<bool> deleteSingle(const platform::filestore::StorageReference& reference, bool silently);

  std::shared_ptr<platform::filestore::FileStore> storage_;
  std::shared_ptr<UrlPathEncoder> urlPathEncoder_;
  std::shared_ptr<ImageCompressor> imageCompressor_;
  std::shared_ptr<FileCacher> fileCacher_;
  std::shared_ptr<platform::rx::DispatchQueue> networkQueue_;
  platform::rx::SchedulerPtr networkScheduler_;
  std::shared_ptr<TavrineLogger> tavrineLogger_;
};

}  // namespace tavrine
