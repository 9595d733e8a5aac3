#pragma once
// Documents of asset projects from remote storage (a cached copy first), up
// to 25 MiB each. The call waits for the download: run it off the network
// queue on which downloads complete.

#include <memory>

#include "Tavrine/export/assets/LocalizedAssetGenerator.h"

namespace tavrine {

class RemoteFileStorageImpl;

class RemoteDocumentSource : public LocalizableDocumentSource {
 public:
  explicit RemoteDocumentSource(std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage);
  std::optional<std::string> download(const LocalizableContentViewModel& document) override;
  const std::shared_ptr<RemoteFileStorageImpl>& remoteFileStorage() const { return remoteFileStorage_; }

 private:
  std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage_;
};

}  // namespace tavrine
