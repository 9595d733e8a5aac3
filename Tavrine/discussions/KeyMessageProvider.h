#pragma once
// The messages of one key's discussion, sorted by creation time and handed
// on once their images are in the local file cache; a save uploads the
// message's pending image first (a failed upload writes nothing) and then
// replaces the message document. Threads as BaseProvider2 (streams on
// networkScheduler); no state of its own. Create with std::make_shared.

#include <functional>
#include <memory>

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/discussions/KeyMessage.h"

namespace tavrine {

class FileCacher;
class RemoteFileStorageImpl;

class KeyMessageProvider : public BaseProvider2<KeyMessageDbModel, KeyMessageViewModel> {
 public:
  KeyMessageProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                     std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                     std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                     std::shared_ptr<FileCacher> fileCacher, std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage);
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  const char* datedByField() const override { return "creationDate"; }
  bool tracksLatestModification() const override { return false; }
  bool mergesOnSave() const override { return false; }
  // projects/{p}/translationKeys/{k}/messages, newer than the date by "creationDate".
  OptionalQuery queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const override;
  // The query's project and key ids and the document id replace the stored ones.
  std::optional<KeyMessageDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                           const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const KeyMessageViewModel& viewModel) const override;
  platform::rx::Single<KeyMessageViewModel> save(const KeyMessageViewModel& viewModel) override;

  // One key's messages, read again after each save of this program and, when
  // `othersWrites` is set, each time another member's message to the key arrives.
  platform::rx::Observable<ViewModels> messageStream(const DbQueryParams& params);
  // Sends each time other clients' writes to the collection arrive.
  std::function<platform::rx::Observable<bool>(const platform::docdb::CollectionReference&)> othersWrites;

  const std::shared_ptr<FileCacher> fileCacher;
  const std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage;
};

extern template class BaseProvider2<KeyMessageDbModel, KeyMessageViewModel>;

}  // namespace tavrine
