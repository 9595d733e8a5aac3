#pragma once
// The record provider of a project's platforms: the generic provider with the
// platforms collection and the query by project and modification date, a
// conversion that sorts by name and holds the list back until every icon is
// in the local cache, and a save and delete that upload, replace and remove
// the icon files around the whole-document write.
// Threads as BaseProvider2 (its streams run on networkScheduler); what it adds is
// fixed at construction.

#include <memory>

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/projects/Platform.h"

namespace tavrine {

class FileCacher;
class RemoteFileStorageImpl;

class PlatformProvider2 : public BaseProvider2<PlatformDbModel, PlatformViewModel> {
 public:
  PlatformProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                    std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                    std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                    std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage, std::shared_ptr<FileCacher> fileCacher);
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  bool mergesOnSave() const override { return false; }
  OptionalQuery queryProjectId(const std::string& projectId, const ModifiedAfter& modifiedAfter) const override;
  std::optional<PlatformDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                         const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const PlatformViewModel& viewModel) const override;

  // A new platform (creation date equal to modification date) uploads its
  // chosen icon first; an existing one with a previous icon path uploads the
  // new icon first and only then deletes the old one, so that a failed
  // upload leaves the record pointing at an icon that still exists. Then the
  // whole document is written. Succeeds with the view model given.
  platform::rx::Single<PlatformViewModel> save(const PlatformViewModel& viewModel) override;
  // Writes the (marked deleted) document, then removes the icon's cached
  // copy and its stored file. Succeeds with the view model given.
  platform::rx::Single<PlatformViewModel> deletePlatform(const PlatformViewModel& viewModel);

  const std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage;
  const std::shared_ptr<FileCacher> fileCacher;

 private:
  platform::rx::Single<PlatformViewModel> writeDocument(const PlatformViewModel& viewModel);
};

}  // namespace tavrine
