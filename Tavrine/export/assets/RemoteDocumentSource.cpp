/*
 * Turns the storage's asynchronous download into a blocking call that returns the bytes, or
 * nothing on failure.
 */
#include "Tavrine/export/assets/RemoteDocumentSource.h"

#include <future>

#include "Tavrine/storage/RemoteFileStorage.h"
#include "Tavrine/translations/keys/LocalizableContentViewModel.h"

namespace tavrine {

// Must stand before the first use that would instantiate the general template for this type.
template <>
struct RemoteFileDownloadLimit<LocalizableContentViewModel> {
  static constexpr std::uint64_t maxBytes = largeFileDownloadLimit;
};

RemoteDocumentSource::RemoteDocumentSource(std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage)
    : remoteFileStorage_(std::move(remoteFileStorage)) {}

std::optional<std::string> RemoteDocumentSource::download(const LocalizableContentViewModel& document) {
  // Both callbacks hold the promise, which cannot be copied itself, so they share it by pointer.
  auto done = std::make_shared<std::promise<std::optional<FileBytes>>>();
  auto result = done->get_future();
  remoteFileStorage_->downloadAndReturnFileFailingSilently(document.relativePath, document)
      .subscribe([done](const auto& pair) { done->set_value(pair.second); },
                 [done](std::exception_ptr) { done->set_value(std::nullopt); });
  // Waits until one callback has run; an error arrives here as an empty result.
  const auto bytes = result.get();
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

}  // namespace tavrine
