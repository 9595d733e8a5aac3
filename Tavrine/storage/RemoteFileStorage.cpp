/*
 * Wraps the object store's callback calls in singles: a create block starts one store call, and
 * its callback hops to the network queue before it signals the observer. Image uploads funnel
 * through uploadData, which writes the bytes to the file cache once the store has accepted them;
 * zip uploads stay out of the cache. Downloads ask the cache first and save what they fetch, in a
 * strict form that reports errors and a silent form that turns store failures into an empty
 * result. deleteFile clears the cached copy before the remote object.
 */
#include "Tavrine/storage/RemoteFileStorage.h"

#include <cstdio>

#include "Tavrine/storage/ImageCompressor.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/filestore/StorageError.h"
#include "platform/images/ImageCodecImpl.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"

namespace tavrine {

namespace fs = std::filesystem;
using platform::filestore::ObjectMetadata;
using platform::filestore::StorageReference;
using platform::rx::Disposable;
using platform::rx::Single;
using platform::rx::SingleObserver;

namespace {

// The first try counts too: four failed puts followed by a good one still succeed, while a fifth
// failure reaches the subscriber.
constexpr std::size_t kUploadAttempts = 5;
// 460 * 1024 bytes; a screenshot of exactly this size is already recompressed.
constexpr std::size_t kScreenshotRecompressThreshold = 471'040;

// Unwraps one level: a storage error with an underlying error gives that one, and anything else
// comes back unchanged. Upload subscribers therefore see the cause where there is one.
std::exception_ptr underlyingOrSelf(const std::exception_ptr& error) {
  if (auto storage = platform::filestore::asStorageError(error); storage && storage->underlying()) {
    return storage->underlying();
  }
  return error;
}

// Gives 0 for an error that is not a storage error, so callers can compare with 404 without
// checking the type. The code sits on the storage error itself, so ask for it before unwrapping.
int responseCode(const std::exception_ptr& error) {
  auto storage = platform::filestore::asStorageError(error);
  return storage ? storage->responseCode() : 0;
}

// The failure's details on standard output, one line each.
void printUserInfo(const std::exception_ptr& error) {
  auto storage = platform::filestore::asStorageError(error);
  if (!storage) return;
  if (storage->responseCode() != 0) std::printf("key: ResponseErrorCode, value: %d\n", storage->responseCode());
  std::printf("key: NSLocalizedDescription, value: %s\n", storage->what());
  std::fflush(stdout);
}

}  // namespace

RemoteFileStorageImpl::RemoteFileStorageImpl(std::shared_ptr<platform::filestore::FileStore> storage,
                                             std::shared_ptr<UrlPathEncoder> urlPathEncoder,
                                             std::shared_ptr<ImageCompressor> imageCompressor,
                                             std::shared_ptr<FileCacher> fileCacher,
                                             std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                                             platform::rx::SchedulerPtr networkScheduler,
                                             std::shared_ptr<TavrineLogger> tavrineLogger)
    : storage_(std::move(storage)),
      urlPathEncoder_(std::move(urlPathEncoder)),
      imageCompressor_(std::move(imageCompressor)),
      fileCacher_(std::move(fileCacher)),
      networkQueue_(std::move(networkQueue)),
      networkScheduler_(std::move(networkScheduler)),
      tavrineLogger_(std::move(tavrineLogger)) {}

StorageReference RemoteFileStorageImpl::rootReference() const { return StorageReference::root(storage_); }

std::string RemoteFileStorageImpl::storageLocation(const ObjectMetadata& metadata) const {
  return googleStorageProtocol + metadata.bucket + "/" + metadata.path;
}

// Emits the same bytes it was given, after the remote put and an attempt to cache them. The retry
// closes the whole chain, so a new attempt sends the same data to the same reference again.
Single<FileBytes> RemoteFileStorageImpl::uploadData(const StorageReference& reference, const FileBytes& data,
                                                    const std::string& contentType) {
  std::weak_ptr<RemoteFileStorageImpl> weak = weak_from_this();
  auto scheduler = networkScheduler_;
  return Single<FileBytes>::create([weak, reference, data, contentType](SingleObserver<FileBytes> o) {
           auto self = weak.lock();
           // With the storage gone the observer gets no signal at all, neither a value nor an
           // error.
           if (!self) return Disposable();
           // The callback holds the storage strongly, which keeps it alive until a started
           // transfer has reported back.
           reference.putData(data, contentType, [self, o, data](std::optional<ObjectMetadata> metadata, std::exception_ptr error) {
             self->networkQueue_->async([self, o, data, metadata, error] {
               if (error) return o.onError(underlyingOrSelf(error));
               std::printf("file download path: %s\n", self->storageLocation(*metadata).c_str());
               std::fflush(stdout);
               o.onSuccess(data);
             });
           });
           return Disposable();
         })
      .subscribeOn(scheduler)
      .observeOn(scheduler)
      .flatMap([weak, reference, scheduler](const FileBytes& uploaded) -> Single<FileBytes> {
        // Locked again because the last owner may have let go since the put; the file is then
        // stored remotely, but neither cached nor reported.
        auto self = weak.lock();
        if (!self) return Single<FileBytes>::never();
        // The cache result is ignored, so a failed local save neither fails the upload nor repeats
        // the put. The key is the full path, the same one deleteFile clears.
        return self->fileCacher_->saveAndFailSilently(uploaded, reference.fullPath())
            .observeOn(scheduler)
            .map([uploaded](const Result<FileBytes>&) { return uploaded; });
      })
      .retry(kUploadAttempts);
}

Single<FileBytes> RemoteFileStorageImpl::upload(const platform::images::RgbaImage& image, const std::string& relativePath,
                                                UploadFileKind kind) {
  // Compression runs in the call itself, before anyone subscribes, so retries resend the finished
  // bytes without compressing again. A kind that yields no bytes, such as zipArchive, ends as an
  // error single and nothing is sent.
  auto bytes = imageCompressor_->compress(image, kind, budgetInKb(kind));
  if (!bytes) return Single<FileBytes>::error(std::make_exception_ptr(TavrineError::errorWhileCompressingImage()));
  return uploadData(rootReference().child(relativePath), *bytes, std::string(contentType(kind)));
}

Single<FileBytes> RemoteFileStorageImpl::uploadProjectIcon(const platform::images::RgbaImage& image,
                                                           const std::string& relativePath) {
  // The budget is fixed at 128 KB, and a failed compression is reported as errorUploadingFile,
  // where upload reports errorWhileCompressingImage.
  auto bytes = imageCompressor_->compress(image, UploadFileKind::projectIcon, 128);
  if (!bytes) return Single<FileBytes>::error(std::make_exception_ptr(TavrineError::errorUploadingFile()));
  return uploadData(rootReference().child(relativePath), *bytes, "image/png");
}

Single<FileBytes> RemoteFileStorageImpl::uploadScreenshotData(const std::optional<FileBytes>& data,
                                                              const std::string& screenshotId,
                                                              const std::string& projectId, const std::string& keyId) {
  const auto fail = [] { return Single<FileBytes>::error(std::make_exception_ptr(TavrineError::errorUploadingFile())); };
  if (!data) return fail();
  FileBytes bytes = *data;
  // Smaller data is not checked to be an image: 471,039 arbitrary bytes go up unchanged, while
  // 471,040 must decode and are then compressed to a budget of 384 KB.
  if (bytes.size() >= kScreenshotRecompressThreshold) {
    const platform::images::ImageCodecImpl codec;
    auto image = codec.decode(bytes);
    if (!image) return fail();
    auto compressed = imageCompressor_->compress(*image, UploadFileKind::messageImage, 384);
    if (!compressed) return fail();
    bytes = std::move(*compressed);
  }
  return uploadData(rootReference().child(urlPathEncoder_->screenshotPath(projectId, keyId, screenshotId)), bytes,
                    "image/jpg");
}

Single<fs::path> RemoteFileStorageImpl::uploadZipFile(const fs::path& localFile, const std::string& relativePath) {
  // upload and uploadProjectIcon use their path as given, but here it is percent-encoded first:
  // a;b/c becomes a%3Bb/c.
  std::string encoded = percentEncodePath(relativePath);
  // Falls back to the raw path, so that child is not handed an empty name while a usable one
  // exists.
  if (encoded.empty()) encoded = relativePath;
  const StorageReference reference = rootReference().child(encoded);
  std::weak_ptr<RemoteFileStorageImpl> weak = weak_from_this();
  // Same shape as uploadData without the cache step. Each attempt passes the local path again, so
  // the file must stay in place until the single ends.
  return Single<fs::path>::create([weak, reference, localFile](SingleObserver<fs::path> o) {
           auto self = weak.lock();
           if (!self) return Disposable();
           reference.putFile(localFile, "application/x-zip-compressed",
                             [self, o, localFile](std::optional<ObjectMetadata> metadata, std::exception_ptr error) {
                               self->networkQueue_->async([self, o, localFile, metadata, error] {
                                 if (error) return o.onError(underlyingOrSelf(error));
                                 std::printf("file download path: %s\n", self->storageLocation(*metadata).c_str());
                                 std::fflush(stdout);
                                 o.onSuccess(localFile);
                               });
                             });
           return Disposable();
         })
      .subscribeOn(networkScheduler_)
      .observeOn(networkScheduler_)
      .retry(kUploadAttempts);
}

// Emits what the cache's save emits, so the value arrives only after the save, and an error from
// the save fails the download even though the bytes were fetched.
Single<FileBytes> RemoteFileStorageImpl::downloadBytes(const std::string& relativePath, std::uint64_t maxSize,
                                                       const std::string& description) {
  // Checked when the method is called and not on subscription, so the event is logged once per
  // call, however often the single is subscribed to.
  if (isBlank(relativePath)) {
    const std::string context =
        "relative path for the viewModel was empty, no data was downloaded. viewModel: " + description;
    tavrineLogger_->logEvent(LogEvent::errorWhileDownloadFileFromStorage, nullptr, context, __FILE__,
                             "downloadAndReturnFile(using:for:)", __LINE__);
    return Single<FileBytes>::error(std::make_exception_ptr(TavrineError::errorWhileDownloadingData(context)));
  }
  const StorageReference reference = rootReference().child(relativePath);
  std::weak_ptr<RemoteFileStorageImpl> weak = weak_from_this();
  return fileCacher_->cachedData(relativePath)
      .flatMap([weak, reference, relativePath, maxSize](const std::optional<FileBytes>& cached) -> Single<FileBytes> {
        // A cached copy ends the chain here: the store is not asked, and maxSize is not applied to
        // the copy.
        if (cached) return Single<FileBytes>::just(*cached);
        auto self = weak.lock();
        if (!self) return Single<FileBytes>::never();
        return Single<FileBytes>::create([self, reference, relativePath, maxSize](SingleObserver<FileBytes> o) {
                 reference.getData(maxSize, [self, o, relativePath](std::optional<FileBytes> bytes, std::exception_ptr error) {
                   self->networkQueue_->async([self, o, relativePath, bytes, error] {
                     // Must come before the general error branch: a missing object is an error
                     // too, and would otherwise never be reported as remoteFileDoesNotExist.
                     if (error && responseCode(error) == 404) {
                       self->tavrineLogger_->logEvent(LogEvent::fileDoesNotExistInRemoteStorage, error, "", __FILE__,
                                                      "_downloadFileFromRemoteStorage()", __LINE__);
                       return o.onError(std::make_exception_ptr(TavrineError::remoteFileDoesNotExist()));
                     }
                     if (error) {
                       self->tavrineLogger_->logEvent(LogEvent::errorWhileDownloadFileFromStorage, error, "", __FILE__,
                                                      "_downloadFileFromRemoteStorage()", __LINE__);
                       // Passed on as received, without the unwrapping that upload errors get.
                       return o.onError(error);
                     }
                     if (!bytes) {
                       const std::string context =
                           "while downloading data from " + relativePath + ", no data was returned from remote storage";
                       self->tavrineLogger_->logEvent(LogEvent::errorWhileDownloadFileFromStorage, nullptr, context,
                                                      __FILE__, "_downloadFileFromRemoteStorage()", __LINE__);
                       return o.onError(std::make_exception_ptr(TavrineError::errorWhileDownloadingData(context)));
                     }
                     o.onSuccess(*bytes);
                   });
                 });
                 return Disposable();
               })
            .flatMap([self, relativePath](const FileBytes& bytes) { return self->fileCacher_->save(bytes, relativePath); });
      });
}

// Follows the steps of downloadBytes, but a blank path gives an empty result without a log entry,
// and a 404 is logged like any other store failure.
Single<std::optional<FileBytes>> RemoteFileStorageImpl::downloadBytesSilently(const std::string& relativePath,
                                                                              std::uint64_t maxSize) {
  using Maybe = std::optional<FileBytes>;
  if (isBlank(relativePath)) return Single<Maybe>::just(std::nullopt);
  const StorageReference reference = rootReference().child(relativePath);
  std::weak_ptr<RemoteFileStorageImpl> weak = weak_from_this();
  return fileCacher_->cachedData(relativePath)
      .flatMap([weak, reference, relativePath, maxSize](const Maybe& cached) -> Single<Maybe> {
        if (cached) return Single<Maybe>::just(cached);
        auto self = weak.lock();
        if (!self) return Single<Maybe>::never();
        return Single<Maybe>::create([self, reference, maxSize](SingleObserver<Maybe> o) {
                 reference.getData(maxSize, [self, o](std::optional<FileBytes> bytes, std::exception_ptr error) {
                   self->networkQueue_->async([self, o, bytes, error] {
                     if (error) {
                       self->tavrineLogger_->logEvent(LogEvent::errorWhileDownloadFileFromStorage, error, "", __FILE__,
                                                      "_downloadFileFromStorageAndFailSilently()", __LINE__);
                       // Ends as a success because cacheFilesFailingSilently zips many of these
                       // singles, and an error from one would end the whole zip.
                       return o.onSuccess(std::nullopt);
                     }
                     o.onSuccess(bytes);
                   });
                 });
                 return Disposable();
               })
            .flatMap([self, relativePath](const Maybe& bytes) -> Single<Maybe> {
              if (!bytes) return Single<Maybe>::just(std::nullopt).observeOn(self->networkScheduler_);
              // The value is taken from the save result, so bytes that arrived but could not be
              // saved come out as empty.
              return self->fileCacher_->saveAndFailSilently(*bytes, relativePath).map([](const Result<FileBytes>& saved) {
                return saved.isSuccess() ? Maybe(saved.value()) : Maybe();
              });
            });
      });
}

Single<bool> RemoteFileStorageImpl::deleteFile(const std::string& relativePath) {
  if (isBlank(relativePath)) return Single<bool>::just(true);
  const StorageReference reference = rootReference().child(relativePath);
  // A strong pointer, unlike in the other singles here: the storage lives at least as long as this
  // single.
  auto self = shared_from_this();
  // The remote delete waits for the cache step and runs whatever Boolean that step gives. If it
  // then fails, the local copy is already gone.
  return fileCacher_->deleteCachedFile(reference.fullPath()).flatMap([self, reference](bool) {
    return self->makeDeleteSingle(reference);
  });
}

Single<bool> RemoteFileStorageImpl::makeDeleteSingle(const StorageReference& reference) {
  return deleteSingle(reference, false);
}

Single<bool> RemoteFileStorageImpl::makeDeleteSingleFailingSilently(const StorageReference& reference) {
  return deleteSingle(reference, true);
}

// Shared by both public forms. For a refused path such as ../x the strict form raises the error
// and the silent form emits false; for a 404 both emit true. There is no retry.
Single<bool> RemoteFileStorageImpl::deleteSingle(const StorageReference& reference, bool silently) {
  std::weak_ptr<RemoteFileStorageImpl> weak = weak_from_this();
  return Single<bool>::create([weak, reference, silently](SingleObserver<bool> o) {
           auto self = weak.lock();
           if (!self) return Disposable();
           reference.deleteObject([self, o, silently](std::exception_ptr error) {
             self->networkQueue_->async([o, error, silently] {
               if (!error) return o.onSuccess(true);
               // Printed before the code is judged, so a 404 that counts as success still leaves
               // its details on standard output.
               printUserInfo(error);
               const int code = responseCode(error);
               // Has to precede the lines below, which can raise an error. The silent form tells a
               // missing object (true) from other failures (false) by its value alone.
               if (silently) return o.onSuccess(code == 404);
               if (code == 404) return o.onSuccess(true);
               o.onError(error);
             });
           });
           return Disposable();
         })
      .subscribeOn(networkScheduler_);
}

}  // namespace tavrine
