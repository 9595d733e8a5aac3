/*
 * Reads and writes the messages of one translation key. A read runs from queryParams through
 * dbModel, which puts the path's ids into each document, to convert, which sorts the messages and
 * waits for their images. messageStream repeats that read on each change signal, while save chains
 * image upload, cache write and document write. The lambdas that run later hold weak pointers or
 * copies of what they need, not a bare this.
 */
#include "Tavrine/discussions/KeyMessageProvider.h"

#include <algorithm>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/ProviderErrors.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/storage/RemoteFileStorage.h"

namespace tavrine {

// The one place where this base class is instantiated; the header's extern declaration keeps other
// users from doing it again.
template class BaseProvider2<KeyMessageDbModel, KeyMessageViewModel>;

namespace rx = platform::rx;
using platform::docdb::FilterOp;

KeyMessageProvider::KeyMessageProvider(std::shared_ptr<rx::DispatchQueue> networkQueue,
                                       std::shared_ptr<rx::Scheduler> networkScheduler,
                                       std::shared_ptr<const TavrineDataReference> reference,
                                       std::shared_ptr<RemoteSync> remoteSync, std::shared_ptr<FileCacher> fileCacher,
                                       std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage)
    : BaseProvider2(std::move(networkQueue), std::move(networkScheduler), std::move(reference), std::move(remoteSync)),
      fileCacher(std::move(fileCacher)),
      remoteFileStorage(std::move(remoteFileStorage)) {}

DataEntityType KeyMessageProvider::dataEntityType() const { return DataEntityType::message; }

// Both ids are needed to build the path, so without either there is no query. Without a date the
// whole collection is read.
auto KeyMessageProvider::queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const
    -> OptionalQuery {
  if (!params.projectId || !params.keyId) return std::nullopt;
  Query query = reference->nestedCollection(*params.projectId, ProjectSubCollection::translationKeys, *params.keyId,
                                            KeySubCollection::messages);
  // The comparison is strict: a message created exactly at the given time is not read again.
  if (modifiedAfter) query = query.whereField("creationDate", FilterOp::Greater, *modifiedAfter);
  return query;
}

auto KeyMessageProvider::dbModel(const platform::docdb::DocumentSnapshot& document, const DbQueryParams& params) const
    -> std::optional<DbModel> {
  if (!params.projectId || !params.keyId) return std::nullopt;
  // The ids have to be in the map before initFromDictionary runs, or the record would get the
  // fallback ids.
  auto data = documentDataWithIds(document, {{"projectId", params.projectId}, {"keyId", params.keyId}});
  if (!data) return std::nullopt;
  return KeyMessageDbModel::initFromDictionary(*data);
}

// Gives the whole list once, after every image fetch has finished. Messages without an image wait
// along with the others.
auto KeyMessageProvider::convert(const DbModels& dbModels) const -> rx::Observable<ViewModels> {
  ViewModels messages;
  messages.reserve(dbModels.size());
  for (const auto& record : dbModels) {
    std::optional<std::filesystem::path> local;
    // Confined to the cache root; an unsafe path gets no local place.
    if (record.mediaUrl && !isBlank(*record.mediaUrl) && fileCacher) local = fileCacher->constructLocalUrl(*record.mediaUrl);
    messages.push_back(KeyMessageViewModel::make(record.id, record.projectId, record.keyId, record.body,
                                                 chatMessageTypeFromCode(record.type), record.mediaUrl.value_or(""),
                                                 std::move(local), std::nullopt, std::nullopt, record.createdBy,
                                                 record.creationDate));
  }
  // Oldest first; messages with equal dates keep the order in which they were read. Sorting comes
  // before the fetches because the finished list is copied into the last step.
  std::stable_sort(messages.begin(), messages.end(),
                   [](const KeyMessageViewModel& a, const KeyMessageViewModel& b) { return a.creationDate < b.creationDate; });
  std::vector<rx::Single<bool>> fetches;
  for (const auto& message : messages) {
    // Nothing to fetch without an image or without a safe place to keep it.
    if (isBlank(message.iconRelativePath) || !message.iconFullLocalUrl || !remoteFileStorage) continue;
    // Only the end of the download matters here. Its result is replaced by true, which gives zip
    // values of a single type.
    fetches.push_back(remoteFileStorage->downloadAndReturnFileFailingSilently(message.iconRelativePath, message)
                          .map([](const auto&) { return true; }));
  }
  // With nothing to fetch the list goes out directly and does not depend on what zip does with no
  // inputs.
  if (fetches.empty()) return rx::Observable<ViewModels>::from(std::vector<ViewModels>{std::move(messages)});
  return rx::zip(std::move(fetches)).map([messages](const std::vector<bool>&) { return messages; }).asObservable();
}

platform::docdb::CollectionReference KeyMessageProvider::collectionReference(const KeyMessageViewModel& viewModel) const {
  return reference->nestedCollection(viewModel.projectId, ProjectSubCollection::translationKeys, viewModel.keyId,
                                     KeySubCollection::messages);
}

auto KeyMessageProvider::messageStream(const DbQueryParams& params) -> rx::Observable<ViewModels> {
  // Without both ids the stream stays silent; it sends neither an empty list nor an error.
  if (!params.projectId || !params.keyId) return rx::Observable<ViewModels>::never();
  auto changes = didModifyCollectionRelay.asObservable();
  // Read once per call, so othersWrites must be set before the stream is requested.
  if (othersWrites)
    changes = rx::merge(changes, othersWrites(reference->nestedCollection(*params.projectId, ProjectSubCollection::translationKeys,
                                                                          *params.keyId, KeySubCollection::messages)));
  // The weak pointer lets the provider be destroyed while a stream is still subscribed; later
  // signals then yield nothing.
  std::weak_ptr<KeyMessageProvider> weak = std::static_pointer_cast<KeyMessageProvider>(shared_from_this());
  // A new signal drops a read still under way, so an older list cannot arrive after a newer one.
  // Lists equal to the previous one are not sent again.
  return changes.observeOn(networkScheduler)
      .flatMapLatest([weak, params](const bool&) {
        if (auto self = weak.lock()) return self->fetchEntities(params, false);
        return rx::Observable<ViewModels>::never();
      })
      .distinctUntilChanged();
}

// Without a pending image or a path for it, only the document is written. Otherwise the write is
// the last link of the chain, so a failed upload skips both later steps.
rx::Single<KeyMessageViewModel> KeyMessageProvider::save(const KeyMessageViewModel& viewModel) {
  auto write = BaseProvider2::save(viewModel);
  if (!viewModel.temporaryMediaReference || isBlank(viewModel.iconRelativePath) || !remoteFileStorage)
    return write.observeOn(networkScheduler);
  // Copied into locals so that the lambdas below do not need the provider itself.
  auto cacher = fileCacher;
  const std::string path = viewModel.iconRelativePath;
  auto scheduler = networkScheduler;
  return remoteFileStorage->upload(*viewModel.temporaryMediaReference, path, UploadFileKind::messageImage)
      .observeOn(scheduler)
      .flatMap([cacher, path, scheduler](const FileBytes& bytes) {
        // Without a cache the chain goes straight on to the document write.
        if (!cacher) return rx::Single<bool>::just(true);
        return cacher->saveAndFailSilently(bytes, path).map([](const auto&) { return true; }).observeOn(scheduler);
      })
      .flatMap([write](bool) { return write; });
}

}  // namespace tavrine
