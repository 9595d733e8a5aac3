#pragma once
// The team server as the backend: the same document service as the embedded
// one, over a TLS channel (see platform/remote). The client keeps its cache
// and its queue of pending writes as with the embedded backend, so writes
// made while the server is unreachable are sent once it is back.

#include <filesystem>
#include <memory>

#include "platform/remote/ServerSettings.h"

namespace platform::docdb {

class Database;

class RemoteBackend {
 public:
  // A client of the server, its cache in `cacheFolder` (Database::instance()
  // makes the process's one when the settings name a server). Throws
  // DocdbError(DataLoss) for a corrupt cache.
  static std::shared_ptr<Database> open(const std::filesystem::path& cacheFolder, std::shared_ptr<RemoteBackend> server);
  // A null supplier: the process's one.
  static std::shared_ptr<RemoteBackend> connect(const remote::ServerSettings& settings,
                                                remote::IdTokenSupplier idToken = {});
  std::shared_ptr<grpc::Channel> channel() const { return channel_; }
  // The watch stream's: a connection of its own, so that a commit's answer
  // never queues behind the changes streamed to the program.
  std::shared_ptr<grpc::Channel> watchChannel() const { return watchChannel_; }

 private:
  RemoteBackend(std::shared_ptr<grpc::Channel> channel, std::shared_ptr<grpc::Channel> watchChannel)
      : channel_(std::move(channel)), watchChannel_(std::move(watchChannel)) {}
  std::shared_ptr<grpc::Channel> channel_, watchChannel_;
};

namespace internal {
// The server of the RemoteBackend::open running on this thread, for the
// Database::open it makes; null otherwise.
std::shared_ptr<RemoteBackend> openingRemote();
}  // namespace internal

}  // namespace platform::docdb
