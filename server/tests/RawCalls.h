#pragma once
// The document service's calls as they cross the wire, for what the client
// library keeps from its callers (codes, client ids, deletions).

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <grpcpp/generic/generic_stub.h>
#include <grpcpp/grpcpp.h>

#include "docdb.grpc.pb.h"
#include "platform/docdb/internal/Write.h"

namespace tavrine::server::test {

class RawDocuments {
 public:
  // Calls to the replica on this loopback port, carrying `idToken`.
  RawDocuments(int port, std::string idToken);
  // Calls on this channel (one of the program's own, say), carrying `idToken` when there is one.
  RawDocuments(std::shared_ptr<grpc::Channel> channel, std::string idToken);
  grpc::Status get(const std::string& path, platform::docdb::wire::GetResponse* out = nullptr,
                   std::chrono::milliseconds deadline = std::chrono::seconds(5));
  // One batch; the outcome of it (code 0: applied), or the call's failure.
  grpc::Status commit(const std::string& clientId, int64_t batchId,
                      const std::vector<platform::docdb::internal::Write>& writes,
                      platform::docdb::wire::CommitOutcome* outcome = nullptr);

  // A call of this method ("/package.Service/Method") with these bytes as
  // its request, sent as they are (no message of the client's is built).
  grpc::Status raw(const std::string& method, const std::string& request, std::string* response = nullptr);

  // A watch stream, read on the caller's thread.
  class Watch {
   public:
    // The next event within `within`; false when none came.
    bool next(platform::docdb::wire::WatchEvent* event, std::chrono::milliseconds within);
    // Whether the server ended the stream within `within`, and how.
    bool ended(std::chrono::milliseconds within, grpc::Status* status = nullptr);
    ~Watch();

   private:
    friend class RawDocuments;
    struct State;
    std::shared_ptr<State> state_;
  };
  std::unique_ptr<Watch> watch(const std::string& clientId);

 private:
  void prepare(grpc::ClientContext& ctx, std::chrono::milliseconds deadline) const;
  std::shared_ptr<grpc::Channel> channel_;
  std::unique_ptr<platform::docdb::wire::DocumentService::Stub> stub_;
  std::unique_ptr<grpc::GenericStub> generic_;
  std::string token_;
};

// A set of these fields.
platform::docdb::internal::Write setWrite(const std::string& path, platform::docdb::Map fields);
platform::docdb::internal::Write deleteWrite(const std::string& path);

}  // namespace tavrine::server::test
