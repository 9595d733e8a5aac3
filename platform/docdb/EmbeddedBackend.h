#pragma once
// The backend in this process: a document store on its own leveldb folder,
// served over gRPC's in-process channel. Several clients may share one (tests
// play two members this way). The switches are for tests:
//   offline                 every call fails as unreachable; clients keep writes queued
//   rejectWrites            commits are refused (PermissionDenied)
//   delayAcknowledgements   commits wait (unapplied) until the switch is off
//   clock                   gives commit times (server timestamps)
//   holdWatchEvents         the streams of other clients' changes hold them until the switch is off
// Every write is taken unless write rules are set (the program sets its
// access rules); then each document a commit writes is asked about, with the
// account its client is signed in as, and a batch with one refused write is
// refused whole (PermissionDenied).
// Safe for concurrent use.

#include <filesystem>
#include <functional>
#include <memory>

#include "platform/docdb/Timestamp.h"
#include "platform/docdb/WriteRules.h"

namespace platform::docdb {

namespace internal {
class BackendServer;
}

class EmbeddedBackend {
 public:
  // Throws DocdbError(DataLoss) when the store is corrupt, Internal otherwise.
  static std::shared_ptr<EmbeddedBackend> open(const std::filesystem::path& folder);
  ~EmbeddedBackend();

  void setOffline(bool offline);
  bool isOffline() const;
  void setRejectWrites(bool reject);
  void setDelayAcknowledgements(bool delay);
  void setClock(std::function<Timestamp()> clock);
  void setHoldWatchEvents(bool hold);
  // Answers that many more queries, then refuses the others as offline;
  // negative: answers every query again.
  void setQueriesAnswered(int count);
  // For the commits from the call on; none: every write is taken.
  void setWriteRules(std::shared_ptr<const WriteRules> rules);

  internal::BackendServer& server() { return *server_; }

 private:
  explicit EmbeddedBackend(std::unique_ptr<internal::BackendServer> server);
  std::unique_ptr<internal::BackendServer> server_;
};

}  // namespace platform::docdb
