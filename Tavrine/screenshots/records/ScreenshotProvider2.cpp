/*
 * Turns the documents of one key's screenshot collection into sorted view models, and writes
 * changes back to three places: the record, the stored image and the cached copy. A read passes
 * from queryParams through dbModel to convert, which delivers its list after the storage's caching
 * pass. Saving uploads the image before writing the record, while deleting marks the record before
 * removing any file, so a failure at the first step leaves the second undone. Both then raise
 * didModifyCollectionRelay. Whenever usablePath gives no path, the file steps are skipped and the
 * record is still handled.
 */
#include "Tavrine/screenshots/records/ScreenshotProvider2.h"

#include <algorithm>
#include <stdexcept>

#include "Tavrine/data/StoreFailureText.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/coded/KeySubCollection.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderErrors.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/RemoteFileStorage.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/fs/SafePath.h"
#include "platform/rx/ops/Errors.h"

namespace tavrine {

// Emits the base's member definitions for the screenshot types here, so that units seeing only its
// declarations can link.
template class BaseProvider2<ScreenshotDbModel, ScreenshotViewModel>;

namespace rx = platform::rx;
namespace docdb = platform::docdb;

// The storage and the file cache may each be null: every use below checks first and skips its file
// step.
ScreenshotProvider2::ScreenshotProvider2(std::shared_ptr<rx::DispatchQueue> networkQueue,
                                         std::shared_ptr<rx::Scheduler> networkScheduler,
                                         std::shared_ptr<const TavrineDataReference> reference,
                                         std::shared_ptr<RemoteSync> remoteSync,
                                         std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage_,
                                         std::shared_ptr<FileCacher> fileCacher_)
    : BaseProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference), std::move(remoteSync)),
      remoteFileStorage(std::move(remoteFileStorage_)),
      fileCacher(std::move(fileCacher_)) {}

DataEntityType ScreenshotProvider2::dataEntityType() const { return DataEntityType::screenshot; }

auto ScreenshotProvider2::queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  // Both ids become parts of the collection's path and are dereferenced below, so a query with
  // project "p1" but no key must stop here.
  if (!params.projectId || !params.keyId) {
    throw std::logic_error("DbQueryParams must include a valid project and key id");
  }
  docdb::Query screenshots = reference->nestedCollection(*params.projectId, ProjectSubCollection::translationKeys,
                                                         *params.keyId, KeySubCollection::screenshots);
  // By the last change, so that deletions reach every installation.
  return withModifiedAfter(screenshots, modifiedAfter);
}

auto ScreenshotProvider2::dbModel(const docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  // The key id is absent from what toDictionary writes, so it has to come from the query. Without
  // it keyId would be empty, and usablePath would refuse "projects/p1/keys/k1/screenshots/s1.jpg"
  // for not matching the folder "projects/p1/keys//screenshots/".
  auto data = documentDataWithIds(document, {{"projectId", params.projectId}, {"keyId", params.keyId}});
  if (!data) return std::nullopt;
  return ScreenshotDbModel::initFromDictionary(*data);
}

std::optional<std::string> ScreenshotProvider2::usablePath(const ScreenshotViewModel& s) {
  // A blank path is an ordinary record without an image, so it gives none without a log line.
  if (isBlank(s.relativePath)) return std::nullopt;
  const std::string folder = "projects/" + s.projectId + "/keys/" + s.keyId + "/screenshots/";
  std::string why;
  // Searching back from position 0 makes rfind a plain prefix test. The prefix alone would admit a
  // path that starts in the right folder and then climbs out through "..", which is why
  // confinePath must agree as well.
  if (s.relativePath.rfind(folder, 0) != 0 || !platform::fs::confinePath("/", s.relativePath, &why)) {
    logMessage("a screenshot's path lies outside its key's folder and is left alone", TAVRINE_HERE);
    return std::nullopt;
  }
  return s.relativePath;
}

// The work is done anew at each subscription, on a copy of the records. The stream sends no
// completion, so a caller must wait for the value and not for the end; once the provider is gone
// it sends nothing at all.
auto ScreenshotProvider2::convert(const DbModels& dbModels) const -> rx::Observable<ViewModels> {
  using Base = BaseProvider2<ScreenshotDbModel, ScreenshotViewModel>;
  std::weak_ptr<const Base> weak = this->weak_from_this();
  return rx::Observable<ViewModels>::create([weak, dbModels](rx::AnyObserver<ViewModels> observer) {
    auto base = weak.lock();
    if (!base) return rx::Disposable();
    // weak_from_this yields the base type, but only a ScreenshotProvider2 creates this lambda, so
    // the cast holds. The reference is valid while `base` is in scope and must not be captured by
    // the later callback.
    const auto& self = static_cast<const ScreenshotProvider2&>(*base);
    ViewModels screenshots;
    screenshots.reserve(dbModels.size());
    for (const auto& r : dbModels) {
      ScreenshotViewModel vm;
      vm.id = r.id;
      vm.projectId = r.projectId;
      vm.keyId = r.keyId;
      vm.relativePath = r.relativePath;
      vm.creationDate = r.creationDate;
      vm.createdBy = r.createdBy;
      vm.modifiedDate = r.modifiedDate;
      vm.modifiedBy = r.modifiedBy;
      vm.isDeleted = r.isDeleted;
      // usablePath compares against the project and key ids, so those are assigned first. The URL
      // is set before the caching pass below, whose result is ignored; a URL therefore does not
      // prove that the file is there.
      if (self.fileCacher && usablePath(vm)) {
        if (auto local = self.fileCacher->constructLocalUrl(r.relativePath)) vm.fullLocalUrl = local->string();
      }
      screenshots.push_back(std::move(vm));
    }
    // Equal dates keep the order of the records: b at 200, a at 100 and c at 200 become a, b, c.
    std::stable_sort(screenshots.begin(), screenshots.end(),
                     [](const ScreenshotViewModel& a, const ScreenshotViewModel& b) { return a.creationDate < b.creationDate; });
    // An empty list is delivered too, so that a subscriber learns the key has no screenshots.
    if (screenshots.empty() || !self.remoteFileStorage) {
      observer.onNext(screenshots);
      return rx::Disposable();
    }
    // A refused path is handed over as an empty string, so the record's own text does not reach
    // the storage. Returning the subscription ties the wait to the observer's.
    return self.remoteFileStorage
        ->cacheFilesFailingSilently(screenshots,
                                    [](const ScreenshotViewModel& s) { return usablePath(s).value_or(std::string()); })
        .subscribe([observer, screenshots](bool) { observer.onNext(screenshots); });
  });
}

docdb::CollectionReference ScreenshotProvider2::collectionReference(const ScreenshotViewModel& viewModel) const {
  return reference->nestedCollection(viewModel.projectId, ProjectSubCollection::translationKeys, viewModel.keyId,
                                     KeySubCollection::screenshots);
}

rx::Single<ScreenshotViewModel> ScreenshotProvider2::save(const ScreenshotViewModel& viewModel) {
  std::optional<docdb::CollectionReference> collection;
  // Building the reference may throw; the caller gets that as a failed Single, the same way as
  // later errors.
  try {
    collection = collectionReference(viewModel);
  } catch (...) {
    return rx::Single<ScreenshotViewModel>::error(std::current_exception());
  }
  return uploadImageAndSave(viewModel, networkScheduler, *collection);
}

rx::Single<ScreenshotViewModel> ScreenshotProvider2::uploadImageAndSave(const ScreenshotViewModel& viewModel,
                                                                        rx::SchedulerPtr scheduler,
                                                                        const docdb::CollectionReference& collection) {
  using Base = BaseProvider2<ScreenshotDbModel, ScreenshotViewModel>;
  std::weak_ptr<Base> weak = this->weak_from_this();
  auto storage = remoteFileStorage;
  auto files = fileCacher;
  const auto path = usablePath(viewModel);

  // Stands unchanged when there is no image or no usable path, and the chain then goes straight to
  // writing the record.
  auto stored = rx::Single<bool>::just(true);
  std::optional<rx::Single<FileBytes>> upload;
  if (storage && path) {
    // The picked image wins; the raw bytes are looked at only without one.
    if (viewModel.screenshotForCurrentSession) {
      upload = storage->upload(*viewModel.screenshotForCurrentSession, *path, UploadFileKind::screenshot);
    } else if (viewModel.screenshotImageData) {
      upload = storage->uploadData(storage->rootReference().child(*path), *viewModel.screenshotImageData, "image/jpg");
    }
  }
  if (upload) {
    // The retry sits before the caching step, so only the upload is repeated. When the last
    // attempt fails, the error passes over both flatMaps and no record is written.
    stored = upload->observeOn(scheduler).retry(5).flatMap([files, path = *path, scheduler](const FileBytes& bytes) {
      if (!files) return rx::Single<bool>::just(true);
      return files->saveAndFailSilently(bytes, path).map([](const auto&) { return true; }).observeOn(scheduler);
    });
  }
  return stored.observeOn(scheduler).flatMap([weak, viewModel, collection](bool) {
    auto self = weak.lock();
    // With the provider gone, the record is not written and the caller gets no answer, even if the
    // image has been uploaded.
    if (!self) return rx::Single<ScreenshotViewModel>::never();
    try {
      // Success is reported without waiting for the database's answer; a refusal goes to
      // logRefusedWrite and not to the caller.
      collection.document(viewModel.id).setData(viewModel.toDbModel().toDictionary(), false, logRefusedWrite);
    } catch (...) {
      return rx::Single<ScreenshotViewModel>::error(std::current_exception());
    }
    self->didModifyCollectionRelay.accept(true);
    return rx::Single<ScreenshotViewModel>::just(viewModel);
  });
}

rx::Single<ScreenshotViewModel> ScreenshotProvider2::deleteScreenshot(const ScreenshotViewModel& viewModel,
                                                                      const std::string& userId) {
  using Base = BaseProvider2<ScreenshotDbModel, ScreenshotViewModel>;
  std::weak_ptr<Base> weak = this->weak_from_this();
  auto storage = remoteFileStorage;
  auto files = fileCacher;
  auto scheduler = networkScheduler;
  auto queue = networkQueue;
  std::optional<docdb::CollectionReference> collection;
  try {
    collection = collectionReference(viewModel);
  } catch (...) {
    return rx::Single<ScreenshotViewModel>::error(std::current_exception());
  }
  // Built when the method is called, so the deletion carries that moment even if the Single is
  // subscribed to later.
  const auto marked = viewModel.markedDeleted(userId).toDbModel().toDictionary();
  auto recordGone = rx::Single<bool>::create([collection = *collection, id = viewModel.id, marked,
                                              queue](rx::SingleObserver<bool> observer) {
    // Merged, unlike the write in uploadImageAndSave, so fields of the document outside
    // toDictionary's eight survive the marking.
    collection.document(id).setData(marked, true, [observer, queue](const docdb::Status& status) {
      // The answer moves to the network queue before the observer hears of it; the status is
      // copied because the callback's reference need not outlive the call.
      queue->async([observer, status] {
        if (status.ok()) {
          observer.onSuccess(true);
        } else {
          observer.onError(std::make_exception_ptr(TavrineError::cannotDeleteScreenshot(storeFailureText(status))));
        }
      });
    });
    return rx::Disposable();
  });
  const auto path = usablePath(viewModel);
  return recordGone.observeOn(scheduler)
      .flatMap([weak, files, path, scheduler](bool) {
        // Only the notification needs the provider. The files are removed even when it is gone,
        // since the cache and storage are held by the chain itself.
        if (auto self = weak.lock()) self->didModifyCollectionRelay.accept(true);
        if (!files || !path) return rx::Single<bool>::just(true);
        return files->deleteCachedFile(*path).observeOn(scheduler);
      })
      .flatMap([storage, path](bool) {
        // A failure that outlasts the retries reaches the caller although the record is already
        // marked and the local copy handled.
        if (!storage || !path) return rx::Single<bool>::just(true);
        return storage->deleteFile(*path).retry(5);
      })
      .map([viewModel](bool) { return viewModel; });
}

}  // namespace tavrine
