#include "platform/docdb/RemoteBackend.h"

namespace platform::docdb {

std::shared_ptr<RemoteBackend> RemoteBackend::connect(const remote::ServerSettings& settings,
                                                      remote::IdTokenSupplier idToken) {
  return std::shared_ptr<RemoteBackend>(new RemoteBackend(remote::makeChannel(settings, std::move(idToken))));
}

}  // namespace platform::docdb
