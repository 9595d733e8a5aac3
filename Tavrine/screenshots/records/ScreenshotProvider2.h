#pragma once
// The record provider of a key's screenshots (projects/{p}/translationKeys/
// {k}/screenshots/{id}): reads cache first, then those changed since the last
// sync, each image fetched into the local cache; saves the image first and
// then the record; deletes by marking the record (so every installation's
// incremental read sees it), then removes the local copy and the stored
// image. Paths from records are used only when they are confined relative
// paths inside the screenshot's own key folder; any other is left alone and
// logged.
// Threads as BaseProvider2 (its streams run on networkScheduler); what it adds is
// fixed at construction.

#include <memory>
#include <string>

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/screenshots/records/ScreenshotViewModel.h"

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
  // Needs both the project and the key id; a programming error otherwise.
  OptionalQuery queryParams(const DbQueryParams& params, const ModifiedAfter& modifiedAfter) const override;
  // The query's project and key and the document's id replace the stored ones.
  std::optional<ScreenshotDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                           const DbQueryParams& params) const override;
  // Oldest first, stably; delivered once every image is in the local cache.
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
  // Marks the record deleted by the user and waits for the database's
  // answer (cannotDeleteScreenshot when it refuses, and the files stay),
  // then removes the local copy and the stored image (five attempts; a
  // missing image counts as removed). Succeeds with the view model given.
  platform::rx::Single<ScreenshotViewModel> deleteScreenshot(const ScreenshotViewModel& viewModel,
                                                             const std::string& userId);

  // The path when it may be used for this screenshot's files, else none.
  static std::optional<std::string> usablePath(const ScreenshotViewModel& viewModel);

  const std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage;
  const std::shared_ptr<FileCacher> fileCacher;
};

}  // namespace tavrine
