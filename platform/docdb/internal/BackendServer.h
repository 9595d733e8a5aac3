#pragma once
// The embedded backend's service over its store, served in process by gRPC.

#include <condition_variable>
#include <filesystem>
#include <functional>
#include <list>
#include <memory>
#include <mutex>

#include "platform/docdb/Timestamp.h"
#include "platform/docdb/WriteRules.h"

namespace grpc {
class Channel;
class Server;
}  // namespace grpc

namespace platform::docdb::internal {

class DocumentStore;

class BackendServer {
 public:
  explicit BackendServer(const std::filesystem::path& folder);  // throws DocdbError
  ~BackendServer();

  std::shared_ptr<grpc::Channel> channel();

  void setOffline(bool offline);
  bool isOffline() const;
  void setRejectWrites(bool reject);
  void setDelayAcknowledgements(bool delay);
  void setClock(std::function<Timestamp()> clock);
  void setHoldWatchEvents(bool hold);
  // Commits are applied, but their answers wait until the switch is off.
  void setHoldAnswers(bool hold);
  // Answers that many more queries, then refuses the others as offline;
  // negative: answers every query again.
  void setQueriesAnswered(int count);
  // Document reads and queries wait, unanswered, until the switch is off;
  // readsHeld() is how many wait now.
  void setHoldReads(bool hold);
  int readsHeld() const;
  // Queries are read, but their answers wait until the switch is off;
  // queryAnswersHeld() is how many wait now.
  void setHoldQueryAnswers(bool hold);
  int queryAnswersHeld() const;
  void setWriteRules(std::shared_ptr<const WriteRules> rules);
  // Commit calls that came before the call their client sent ahead of them,
  // waiting for it.
  int callsWaiting() const;
  // The metadata a commit names its caller by: the client's account, and that it is the backend's service.
  static constexpr const char* kAccountHeader = "docdb-account";
  static constexpr const char* kServiceHeader = "docdb-service";
  // Where an in-process client's commit call stands in its order, while the
  // call before it may still be on its way: "<client id> <that call's last
  // batch, 0 for none> <this call's last batch>". Its batches are applied
  // after that call's, never before, whatever order the calls come in.
  static constexpr const char* kOrderHeader = "docdb-order";

  class Service;

 private:
  friend class Service;
  std::unique_ptr<Service> service_;
  std::unique_ptr<grpc::Server> server_;
};

}  // namespace platform::docdb::internal
