/*
 * Reads a key's screenshots from the database, turns them into view models with their images
 * cached locally, and saves new ones. On the read path queryParams picks the documents, dbModel
 * parses each one, and convert sorts them and waits for the image fetch before it emits. On the
 * save path the image upload comes first and the record last, after which didModifyCollectionRelay
 * announces the change. The streams hold the provider weakly, so one that is gone before its step
 * runs leaves them silent.
 */
#include "Tavrine/modules/translations/keys/ScreenshotProvider2.h"

#include <algorithm>
#include <stdexcept>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/coded/KeySubCollection.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderErrors.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/modules/storage/FileCacher.h"
#include "Tavrine/modules/storage/RemoteFileStorage.h"
#include "Tavrine/shared/TextUtils.h"
#include "platform/rx/ops/Errors.h"

namespace tavrine {

// Compiles the base template's members here for this pair of types, which is why their definitions
// are included above.
template class BaseProvider2<ScreenshotDbModel, ScreenshotViewModel>;

namespace rx = platform::rx;
namespace docdb = platform::docdb;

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

// A missing project or key id throws instead of giving an empty query, as the collection's path
// needs both.
auto ScreenshotProvider2::queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  if (!params.projectId || !params.keyId) {
    throw std::logic_error("DbQueryParams must include a valid project and key id");
  }
  docdb::Query screenshots = reference->nestedCollection(*params.projectId, ProjectSubCollection::translationKeys,
                                                         *params.keyId, KeySubCollection::screenshots);
  // The stored record has a creationDate but no modifiedDate, so the delta filters on creation.
  // The comparison is strict: a screenshot created exactly at modifiedAfter is left out.
  if (modifiedAfter) return screenshots.whereField("creationDate", docdb::FilterOp::Greater, *modifiedAfter);
  return screenshots;
}

auto ScreenshotProvider2::dbModel(const docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  // The project and key ids of the request are handed in with the document's data; toDictionary
  // does not write the key id, so the record could not get it from its own fields.
  auto data = documentDataWithIds(document, {{"projectId", params.projectId}, {"keyId", params.keyId}});
  if (!data) return std::nullopt;
  return ScreenshotDbModel::initFromDictionary(*data);
}

auto ScreenshotProvider2::convert(const DbModels& dbModels) const -> rx::Observable<ViewModels> {
  using Base = BaseProvider2<ScreenshotDbModel, ScreenshotViewModel>;
  // A stream kept by a subscriber must not keep the provider alive, so it is locked only when
  // someone subscribes.
  std::weak_ptr<const Base> weak = this->weak_from_this();
  return rx::Observable<ViewModels>::create([weak, dbModels](rx::AnyObserver<ViewModels> observer) {
    auto base = weak.lock();
    if (!base) return rx::Disposable();
    const auto& self = static_cast<const ScreenshotProvider2&>(*base);
    ViewModels screenshots;
    screenshots.reserve(dbModels.size());
    for (const auto& r : dbModels) {
      ScreenshotViewModel vm;
      vm.id = r.id;
      vm.projectId = r.projectId;
      vm.keyId = r.keyId;
      vm.relativePath = r.relativePath;
      // A blank path, or one for which no local URL can be built, leaves fullLocalUrl unset; the
      // screenshot itself is still listed.
      if (self.fileCacher && !isBlank(r.relativePath)) {
        if (auto local = self.fileCacher->constructLocalUrl(r.relativePath)) vm.fullLocalUrl = local->string();
      }
      vm.creationDate = r.creationDate;
      vm.createdBy = r.createdBy;
      screenshots.push_back(std::move(vm));
    }
    // Oldest first; screenshots with equal creation dates keep the order of dbModels.
    std::stable_sort(screenshots.begin(), screenshots.end(),
                     [](const ScreenshotViewModel& a, const ScreenshotViewModel& b) { return a.creationDate < b.creationDate; });
    if (screenshots.empty() || !self.remoteFileStorage) {
      observer.onNext(screenshots);
      return rx::Disposable();
    }
    // The local paths are set above before their files need exist, so the list goes out only when
    // the fetch reports. Disposing the stream disposes the fetch.
    return self.remoteFileStorage
        ->cacheFilesFailingSilently(screenshots, [](const ScreenshotViewModel& s) { return s.relativePath; })
        .subscribe([observer, screenshots](bool) { observer.onNext(screenshots); });
  });
}

docdb::CollectionReference ScreenshotProvider2::collectionReference(const ScreenshotViewModel& viewModel) const {
  return reference->nestedCollection(viewModel.projectId, ProjectSubCollection::translationKeys, viewModel.keyId,
                                     KeySubCollection::screenshots);
}

rx::Single<ScreenshotViewModel> ScreenshotProvider2::save(const ScreenshotViewModel& viewModel) {
  std::optional<docdb::CollectionReference> collection;
  // Building the reference may throw; caught here, the failure reaches the caller through the
  // Single like the others.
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
  // Copied out so that an upload under way does not depend on the provider still being there.
  auto storage = remoteFileStorage;
  auto files = fileCacher;
  const auto path = viewModel.relativePath;

  // Without storage, a path or an image this value stands, and the record is written straight
  // away.
  auto stored = rx::Single<bool>::just(true);
  std::optional<rx::Single<FileBytes>> upload;
  if (storage && !isBlank(path)) {
    // A picked image wins over raw bytes when the view model has both.
    if (viewModel.screenshotForCurrentSession) {
      upload = storage->upload(*viewModel.screenshotForCurrentSession, path, UploadFileKind::screenshot);
    } else if (viewModel.screenshotImageData) {
      upload = storage->uploadData(storage->rootReference().child(path), *viewModel.screenshotImageData, "image/jpg");
    }
  }
  if (upload) {
    // retry sits before the flatMap, so a failure repeats the upload and not the write into the
    // local cache.
    stored = upload->observeOn(scheduler).retry(5).flatMap([files, path, scheduler](const FileBytes& bytes) {
      if (!files) return rx::Single<bool>::just(true);
      return files->saveAndFailSilently(bytes, path).map([](const auto&) { return true; }).observeOn(scheduler);
    });
  }
  return stored.observeOn(scheduler).flatMap([weak, viewModel, collection](bool) {
    auto self = weak.lock();
    if (!self) return rx::Single<ScreenshotViewModel>::never();
    try {
      collection.document(viewModel.id).setData(viewModel.toDbModel().toDictionary(), false, logRefusedWrite);
    } catch (...) {
      return rx::Single<ScreenshotViewModel>::error(std::current_exception());
    }
    // Announced as soon as the write is handed to the database, without waiting for its outcome; a
    // refused write goes to logRefusedWrite and does not fail this Single.
    self->didModifyCollectionRelay.accept(true);
    return rx::Single<ScreenshotViewModel>::just(viewModel);
  });
}

}  // namespace tavrine
