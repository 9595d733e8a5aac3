#pragma once
// The document service of platform/docdb's wire, over DocumentStorage, as
// one replica serves it. Calls name their caller by the ID token they carry.

#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <stdexcept>

#include "server/ChangeFeed.h"
#include "server/DocumentStorage.h"
#include "docdb.grpc.pb.h"

namespace tavrine::server {

// A call answered before it reaches the storage: its gRPC code and a plain message.
class CallError : public std::runtime_error {
 public:
  CallError(grpc::StatusCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  grpc::Status status() const { return grpc::Status(code_, what()); }

 private:
  grpc::StatusCode code_;
};

// The caller of a call, from its "authorization" metadata; throws CallError:
// UNAUTHENTICATED for a token that is not valid, UNAVAILABLE when it cannot
// be checked now (the client tries again).
using Authenticate = std::function<Caller(const grpc::ServerContext& context)>;

class DocumentService final : public platform::docdb::wire::DocumentService::Service {
 public:
  DocumentService(std::shared_ptr<DocumentStorage> storage, Authenticate authenticate);
  ~DocumentService() override;
  void shutdown();

  grpc::Status Commit(grpc::ServerContext* ctx, const platform::docdb::wire::CommitBatches* req,
                      platform::docdb::wire::CommitOutcomes* resp) override;
  grpc::Status GetDocument(grpc::ServerContext* ctx, const platform::docdb::wire::GetRequest* req,
                           platform::docdb::wire::GetResponse* resp) override;
  grpc::Status RunQuery(grpc::ServerContext* ctx, const platform::docdb::wire::StructuredQuery* req,
                        platform::docdb::wire::QueryResponse* resp) override;
  grpc::Status Watch(grpc::ServerContext* ctx, const platform::docdb::wire::WatchRequest* req,
                     grpc::ServerWriter<platform::docdb::wire::WatchEvent>* writer) override;

 private:
  struct Watcher;
  void deliver(int64_t version, const std::string& origin, const std::string& event);
  void lost();

  std::shared_ptr<DocumentStorage> storage_;
  Authenticate authenticate_;
  std::mutex mu_;
  std::condition_variable cv_;
  std::list<std::shared_ptr<Watcher>> watchers_;
  int64_t version_ = 0;  // the last change handed to the watchers
  bool stopping_ = false;
  std::unique_ptr<ChangeFeed> feed_;  // last: its thread calls into the members above
};

}  // namespace tavrine::server
