/*
 * Reads a project's platforms from its subcollection as sorted view models and writes them back
 * together with their icon files. On the way in, the base class gets the query from
 * queryProjectId, turns documents into records with dbModel and passes the records through
 * convert. On the way out, save and deletePlatform chain storage and cache steps around
 * writeDocument, which signals didModifyCollectionRelay once the write is issued. The chains hold
 * the storage and cache by shared pointer but the provider only weakly, so a pending operation
 * does not keep the provider alive.
 */
#include "Tavrine/projects/PlatformProvider2.h"

#include <algorithm>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/RemoteFileStorage.h"
#include "Tavrine/shared/TextCompare.h"
#include "Tavrine/shared/BlankText.h"

namespace tavrine {

// Explicit instantiation emits the base's members in this unit, which needs their bodies from the
// definitions header included above.
template class BaseProvider2<PlatformDbModel, PlatformViewModel>;

namespace rx = platform::rx;

// The storage and the cache may both be null: save and deletePlatform then skip the steps that
// need them, and convert delivers its list without waiting for icons.
PlatformProvider2::PlatformProvider2(std::shared_ptr<rx::DispatchQueue> networkQueue,
                                     std::shared_ptr<rx::Scheduler> networkScheduler,
                                     std::shared_ptr<const TavrineDataReference> reference,
                                     std::shared_ptr<RemoteSync> remoteSync,
                                     std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage_,
                                     std::shared_ptr<FileCacher> fileCacher_)
    : BaseProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference), std::move(remoteSync)),
      remoteFileStorage(std::move(remoteFileStorage_)),
      fileCacher(std::move(fileCacher_)) {}

DataEntityType PlatformProvider2::dataEntityType() const { return DataEntityType::platform; }

auto PlatformProvider2::queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  return withModifiedAfter(reference->subCollection(ProjectSubCollection::platforms, projectId), modifiedAfter);
}

auto PlatformProvider2::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  // The project id comes from the query and not from the document's own field: a document under P1
  // that stores projectId "P2" is read as belonging to P1.
  auto data = documentDataWithIds(document, {{"projectId", params.projectId}});
  if (!data) return std::nullopt;
  return PlatformDbModel::initFromDictionary(*data);
}

auto PlatformProvider2::convert(const DbModels& dbModels) const -> rx::Observable<ViewModels> {
  using Base = BaseProvider2<PlatformDbModel, PlatformViewModel>;
  // weak_from_this yields the base type, hence the cast back below, which holds because this
  // override runs only on a PlatformProvider2.
  std::weak_ptr<const Base> weak = this->weak_from_this();
  return rx::Observable<ViewModels>::create([weak, dbModels](rx::AnyObserver<ViewModels> observer) {
    auto base = weak.lock();
    // With the provider gone the stream ends up silent: it sends neither a list nor an error.
    if (!base) return rx::Disposable();
    const auto& self = static_cast<const PlatformProvider2&>(*base);
    ViewModels platforms;
    platforms.reserve(dbModels.size());
    for (const auto& record : dbModels) platforms.push_back(record.toViewModel(self.fileCacher.get()));
    // Stable, so names that differ only in letter case compare as equal and keep the order of the
    // records.
    std::stable_sort(platforms.begin(), platforms.end(),
                     [](const PlatformViewModel& a, const PlatformViewModel& b) { return a < b; });
    if (platforms.empty() || !self.remoteFileStorage) {
      observer.onNext(platforms);
      return rx::Disposable();
    }
    // The list waits until each icon is in the local cache.
    return self.remoteFileStorage
        ->cacheFilesFailingSilently(platforms, [](const PlatformViewModel& p) { return p.iconRelativePath; })
        .subscribe([observer, platforms](bool) { observer.onNext(platforms); });
  });
}

// The view model must carry its projectId, since that alone picks the collection a write goes to.
platform::docdb::CollectionReference PlatformProvider2::collectionReference(const PlatformViewModel& viewModel) const {
  return reference->subCollection(ProjectSubCollection::platforms, viewModel.projectId);
}

rx::Single<PlatformViewModel> PlatformProvider2::writeDocument(const PlatformViewModel& viewModel) {
  using Base = BaseProvider2<PlatformDbModel, PlatformViewModel>;
  std::weak_ptr<Base> weak = this->weak_from_this();
  return rx::Single<PlatformViewModel>::create([weak, viewModel](rx::SingleObserver<PlatformViewModel> observer) {
           auto self = weak.lock();
           if (!self) return rx::Disposable();
           // Exceptions from building the path or the dictionary, or from issuing the write, reach
           // the subscriber as an error, and the relay is then not signalled.
           try {
             self->collectionReference(viewModel)
                 .document(viewModel.id)
                 .setData(viewModel.toDbModel().toDictionary(), false, logRefusedWrite);
           } catch (...) {
             observer.onError(std::current_exception());
             return rx::Disposable();
           }
           // Success means the write was issued: nothing here waits for the callback passed to
           // setData.
           observer.onSuccess(viewModel);
           self->didModifyCollectionRelay.accept(true);
           return rx::Disposable();
         })
      .subscribeOn(networkScheduler);
}

rx::Single<PlatformViewModel> PlatformProvider2::save(const PlatformViewModel& viewModel) {
  using Base = BaseProvider2<PlatformDbModel, PlatformViewModel>;
  std::weak_ptr<Base> weak = this->weak_from_this();
  auto storage = remoteFileStorage;
  auto files = fileCacher;
  auto scheduler = networkScheduler;
  // Equal dates are the only mark of a new platform, so a caller that changes an existing one must
  // move modifiedDate on, or its previous icon is ignored and stays in storage.
  const bool isNew = viewModel.creationDate == viewModel.modifiedDate;
  // An empty previous path still counts as a replacement, so an existing platform that had no icon
  // can get its first one uploaded.
  const bool replacesIcon = !isNew && viewModel.previousIconRelativePath.has_value();

  // Each optional step is chained onto this value; an error in one skips those after it, the
  // document write included.
  auto start = rx::Single<bool>::just(true);
  // The new icon: a new platform's, or the one that replaces an old icon.
  if ((isNew || replacesIcon) && viewModel.temporaryIconReference && !isBlank(viewModel.iconRelativePath) && storage) {
    const auto image = viewModel.temporaryIconReference;
    const auto path = viewModel.iconRelativePath;
    start = storage->upload(*image, path, UploadFileKind::platformIcon)
                .flatMap([files, path](const FileBytes& bytes) {
                  if (!files) return rx::Single<bool>::just(true);
                  return files->saveAndFailSilently(bytes, path).map([](const auto&) { return true; });
                });
  }
  // The old icon goes only once the new one is stored. A previous path that
  // is the current one names the icon the record keeps: it stays.
  if (replacesIcon && storage && *viewModel.previousIconRelativePath != viewModel.iconRelativePath) {
    const auto previous = *viewModel.previousIconRelativePath;
    start = start.flatMap([storage, files, previous](bool) {
      return storage->deleteFile(previous).flatMap([files, previous](bool) {
        if (previous.empty() || !files) return rx::Single<bool>::just(true);
        return files->deleteCachedFile(previous).map([](bool) { return true; });
      });
    });
  }
  // The provider is looked up again only now, after the file steps; if it is gone, the result
  // never arrives and the document is not written.
  return start.observeOn(scheduler).flatMap([weak, viewModel](bool) {
    auto base = weak.lock();
    if (!base) return rx::Single<PlatformViewModel>::never();
    return static_cast<PlatformProvider2&>(*base).writeDocument(viewModel);
  });
}

// The flag must already be set by the caller, as with markedDeleted; this method writes the view
// model as it stands. The document goes first, so a failed write leaves both the cached copy and
// the stored file in place.
rx::Single<PlatformViewModel> PlatformProvider2::deletePlatform(const PlatformViewModel& viewModel) {
  auto storage = remoteFileStorage;
  auto files = fileCacher;
  const auto path = viewModel.iconRelativePath;
  return writeDocument(viewModel)
      .observeOn(networkScheduler)
      .flatMap([storage, files, path](const PlatformViewModel& written) {
        auto removeCached = rx::Single<bool>::just(true);
        if (!path.empty() && files) removeCached = files->deleteCachedFile(path).map([](bool) { return true; });
        return removeCached.flatMap([storage, path, written](bool) {
          if (!storage) return rx::Single<PlatformViewModel>::just(written);
          return storage->deleteFile(path).map([written](bool) { return written; });
        });
      });
}

}  // namespace tavrine
