/*
 * Opens a client whose backend is the team server, reached over two channels built from the same
 * settings. open() parks the server in a thread-local slot, calls Database::open on the same
 * thread so that openingRemote() can read it there, and empties the slot on the way out.
 */
#include "platform/docdb/RemoteBackend.h"

#include "platform/docdb/Database.h"

namespace platform::docdb {

namespace {
// Database::open takes embedded backends only; the server travels beside it.
thread_local std::shared_ptr<RemoteBackend> tOpening;
}  // namespace

std::shared_ptr<RemoteBackend> RemoteBackend::connect(const remote::ServerSettings& settings,
                                                      remote::IdTokenSupplier idToken) {
  return std::shared_ptr<RemoteBackend>(
      new RemoteBackend(remote::makeChannel(settings, idToken), remote::makeChannel(settings, idToken, "watch")));
}

std::shared_ptr<Database> RemoteBackend::open(const std::filesystem::path& cacheFolder,
                                              std::shared_ptr<RemoteBackend> server) {
  // The destructor also runs when Database::open throws, so a failed open leaves no server behind
  // on this thread.
  struct Opening {
    explicit Opening(std::shared_ptr<RemoteBackend> s) { tOpening = std::move(s); }
    ~Opening() { tOpening.reset(); }
  } opening(std::move(server));
  return Database::open(Database::Options{cacheFolder, nullptr});
}

namespace internal {
std::shared_ptr<RemoteBackend> openingRemote() { return tOpening; }
}  // namespace internal

}  // namespace platform::docdb
