#pragma once
// The record provider of a key's screenshots, with what keys need of it: the
// read of a key's screenshots (cache first, then those created since the
// last sync), each image fetched into the local cache, and the save: image
// first, then the record. Its own screens complete it.
// Threads as BaseProvider2 (its streams run on networkScheduler); what it adds is
// fixed at construction.

#include <memory>

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/modules/translations/keys/ScreenshotViewModel.h"

namespace tavrine {

class FileCacher;
class RemoteFileStorageImpl;

class ScreenshotProvider2 : public BaseProvider2<ScreenshotDbModel, ScreenshotViewModel> {
 public:
  ScreenshotProvider2(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                      std::shared_ptr<platform::rx::Scheduler> networkScheduler,
                      std::shared_ptr<const TavrineDataReference> reference, std::shared_ptr<RemoteSync> remoteSync,
                      std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage, std::shared_ptr<FileCacher> fileCacher);
  using BaseProvider2::convert;

  DataEntityType dataEntityType() const override;
  bool mergesOnSave() const override { return false; }
  // Needs both the project and the key id.
  OptionalQuery queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const override;
  std::optional<ScreenshotDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                           const DbQueryParams& params) const override;
  platform::rx::Observable<ViewModels> convert(const DbModels& dbModels) const override;
  platform::docdb::CollectionReference collectionReference(const ScreenshotViewModel& viewModel) const override;

  platform::rx::Single<ScreenshotViewModel> save(const ScreenshotViewModel& viewModel) override;
  // The image (a picked one compressed, else the bytes as they are) is
  // uploaded at the screenshot's path, five attempts in all, and cached;
  // only then is the record written into `collection`. Succeeds with the
  // view model given.
  platform::rx::Single<ScreenshotViewModel> uploadImageAndSave(const ScreenshotViewModel& viewModel,
                                                               platform::rx::SchedulerPtr scheduler,
                                                               const platform::docdb::CollectionReference& collection);

  const std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage;
  const std::shared_ptr<FileCacher> fileCacher;
};

}  // namespace tavrine
