#pragma once
// The listener-based provider of key screenshots, over the "projects"
// collection with a remote file storage of its own and the shared file cache.
// Nothing reads, saves or deletes screenshots through it (ScreenshotProvider2
// does); the factory builds it so that a sign-out clears it with the other
// listener-based providers. Threads as BaseProvider; what it holds is fixed
// at construction.

#include <memory>

#include "Tavrine/data/BaseProvider.h"
#include "Tavrine/screenshots/records/ScreenshotViewModel.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

class FileCacher;
class RemoteFileStorageImpl;
class TavrineDataReference;

class ScreenshotProvider : public BaseProvider<ScreenshotViewModel> {
 public:
  ScreenshotProvider(std::shared_ptr<platform::rx::DispatchQueue> networkQueue,
                     std::shared_ptr<const TavrineDataReference> reference,
                     std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage, std::shared_ptr<FileCacher> fileCacher,
                     platform::rx::SchedulerPtr networkScheduler)
      : BaseProvider(std::move(networkQueue)),
        reference(std::move(reference)),
        remoteFileStorage(std::move(remoteFileStorage)),
        fileCacher(std::move(fileCacher)),
        networkScheduler(std::move(networkScheduler)) {}

  const std::shared_ptr<const TavrineDataReference> reference;
  const std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage;
  const std::shared_ptr<FileCacher> fileCacher;
  const platform::rx::SchedulerPtr networkScheduler;
};

}  // namespace tavrine
