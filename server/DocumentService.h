#pragma once
// The document service of platform/docdb's wire, over DocumentStorage, as
// one replica serves it. Calls name their caller by the ID token they carry.
// Watch streams hold no thread each: each commit's change is filtered for
// each stream's caller when it arrives (by a few threads, once per caller)
// and queued, bounded in bytes, for gRPC to send.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "server/CallPool.h"
#include "server/WaitingAnswers.h"
#include "server/ChangeFeed.h"
#include "server/DocumentStorage.h"
#include "platform/sync/Mutex.h"
#include "docdb.grpc.pb.h"
#include <grpcpp/support/byte_buffer.h>

namespace tavrine::server {

// A call answered before it reaches the storage: its gRPC code and a plain message.
class CallError : public std::runtime_error {
 public:
  CallError(grpc::StatusCode code, const std::string& message) : std::runtime_error(message), code_(code) {}
  grpc::Status status() const { return grpc::Status(code_, what()); }
  grpc::StatusCode code() const { return code_; }

 private:
  grpc::StatusCode code_;
};

// Who a token signs in, and (when asked for) until when; throws CallError:
// UNAUTHENTICATED for a token that is not valid, UNAVAILABLE when it cannot
// be checked now (the client tries again).
struct SignedIn {
  Caller caller;
  int64_t expiresAtMs = INT64_MAX;
  bool anonymous = false;  // the account's
};
using CheckToken = std::function<SignedIn(const std::string& token, bool withExpiry)>;

// The caller of a call, from its "authorization" metadata, its connection
// counted for the account (every call that shows a valid token, a watch
// stream's too); throws CallError as CheckToken does, and UNAVAILABLE when
// the account holds as many connections as it may.
using Authenticate = std::function<SignedIn(const grpc::ServerContextBase& context, bool withExpiry)>;

// The bearer token of a call, or none; throws CallError(UNAUTHENTICATED)
// for an authorization that is not one.
std::optional<std::string> bearerToken(const grpc::ServerContextBase& context);

struct WatchLimits {
  int streamsPerAccount = 100;
  // A stream's share of the changes waiting for its client: a change that
  // waits for several streams counts for each in part.
  int64_t queueBytes = 16 << 20;
  int recheckMs = 10'000;
};

// Watch is served raw: each event is encoded once, and its bytes are shared
// by every stream it goes to.
using DocumentServiceBase = platform::docdb::wire::DocumentService::WithCallbackMethod_Commit<
    platform::docdb::wire::DocumentService::WithCallbackMethod_GetDocument<
        platform::docdb::wire::DocumentService::WithCallbackMethod_RunQuery<
            platform::docdb::wire::DocumentService::WithRawCallbackMethod_Watch<
                platform::docdb::wire::DocumentService::Service>>>>;

class DocumentService final : public DocumentServiceBase {
 public:
  // The unary calls run on `calls`, commits on `commitCalls` (none: on `calls`).
  // Queries' answers wait for their clients' windows in `answers` (none: unbounded).
  DocumentService(std::shared_ptr<DocumentStorage> storage, Authenticate authenticate, CheckToken checkToken,
                  std::shared_ptr<CallPool> calls, WatchLimits limits = {},
                  std::shared_ptr<WaitingAnswers> answers = nullptr, std::shared_ptr<CallPool> commitCalls = nullptr);
  ~DocumentService() override;
  void shutdown();
  // Called with the service's own logs' flush, once a second: another
  // part's lines of a period that is over.
  void alsoFlushing(std::function<void()> flush);
  // Told, once a delivery, which commits' changes went out to whom: each
  // change's origin (the committing client) with the account whose stream
  // was sent it. Kept cheap: it runs on the watch path.
  using Reads = std::vector<std::pair<std::string, std::string>>;
  void alsoTellingReads(std::function<void(Reads reads)> told);

  grpc::ServerUnaryReactor* Commit(grpc::CallbackServerContext* ctx, const platform::docdb::wire::CommitBatches* req,
                                   platform::docdb::wire::CommitOutcomes* resp) override;
  grpc::ServerUnaryReactor* GetDocument(grpc::CallbackServerContext* ctx, const platform::docdb::wire::GetRequest* req,
                                        platform::docdb::wire::GetResponse* resp) override;
  grpc::ServerUnaryReactor* RunQuery(grpc::CallbackServerContext* ctx,
                                     const platform::docdb::wire::StructuredQuery* req,
                                     platform::docdb::wire::QueryResponse* resp) override;
  // A platform::docdb::wire::WatchRequest; the stream's messages are WatchEvents.
  grpc::ServerWriteReactor<grpc::ByteBuffer>* Watch(grpc::CallbackServerContext* ctx,
                                                    const grpc::ByteBuffer* req) override;

  // The streams open now (an ended one until its account's count over the
  // replicas is given back too), and the bytes waiting in their queues (a
  // change waiting for several counted once).
  size_t openStreams();
  int64_t queuedBytes();

 private:
  grpc::Status commit(grpc::ServerContextBase& ctx, const platform::docdb::wire::CommitBatches& req,
                      platform::docdb::wire::CommitOutcomes& resp);
  grpc::Status getDocument(grpc::ServerContextBase& ctx, const platform::docdb::wire::GetRequest& req,
                           platform::docdb::wire::GetResponse& resp);
  grpc::Status runQuery(grpc::ServerContextBase& ctx, const platform::docdb::wire::StructuredQuery& req,
                        platform::docdb::wire::QueryResponse& resp, grpc::ServerUnaryReactor* reactor);
  struct Watcher;
  class WatchReactor;
  // An encoded WatchEvent, one for every stream it goes to: each queue it
  // waits in is charged an equal share of its bytes, so that what the
  // server holds once is counted once.
  struct Encoded {
    grpc::ByteBuffer buffer;
    int64_t bytes = 0;
    mutable std::atomic<int> queues{0};  // those it waits in
  };
  using Event = std::shared_ptr<const Encoded>;
  struct Sized {
    Event event;
    int64_t bytes = 0;
  };
  class Queued;
  static Sized encoded(const platform::docdb::wire::WatchEvent& event);
  // Commits' changes in version order, to each stream what its caller may read.
  void deliver(std::vector<ChangeFeed::Change> changes);
  struct Parsed;
  void deliverParsed(std::vector<Parsed>& events);
  void lost();
  // Queues for the client, or ends the stream when its share of what waits
  // for it passes the bound.
  void push(Watcher& w, const Sized& event);
  void end(Watcher& w, grpc::Status status);
  void kick(Watcher& w);
  void written(Watcher& w, bool ok);
  void remove(const std::shared_ptr<Watcher>& w);
  void detach(Watcher& w);
  void sweep();
  // The account's open streams over every replica, in the database: claimed
  // (true), over the limit (false, nothing claimed), or unknown while the
  // database is away (nullopt: this replica's own count alone decides).
  std::optional<bool> claimShared(const std::string& uid);
  void releaseShared(const std::string& uid);
  void heartbeat();
  // Runs f(0) .. f(n - 1) on the filter threads and this one; returns when all ran.
  void parallel(size_t n, const std::function<void(size_t)>& f);

  std::shared_ptr<DocumentStorage> storage_;
  Authenticate authenticate_;
  CheckToken checkToken_;
  std::shared_ptr<CallPool> calls_;
  std::shared_ptr<CallPool> commitCalls_;
  WatchLimits limits_;
  std::shared_ptr<WaitingAnswers> answers_;
  platform::Mutex mu_;
  std::list<std::shared_ptr<Watcher>> watchers_ GUARDED_BY(mu_);
  std::map<std::string, int> streamsOf_ GUARDED_BY(mu_);  // open streams by account
  int releasing_ GUARDED_BY(mu_) = 0;  // ended streams whose shared count is being given back
  std::string replica_;  // this replica's name in watch_replicas
  int64_t version_ = 0;  // the last change handed to the watchers
  bool stopping_ GUARDED_BY(mu_) = false;
  // When each token was last found good: checked again before a change goes
  // out after a second.
  std::map<std::string, int64_t> checkedAt_ GUARDED_BY(mu_);

  platform::Mutex otherLogsMu_;
  std::function<void()> otherLogs_ GUARDED_BY(otherLogsMu_);
  platform::Mutex readsMu_;  // apart: the flush's lock may wait for the database
  std::function<void(Reads)> reads_ GUARDED_BY(readsMu_);
  platform::Mutex poolMu_;
  platform::CondVar poolCv_, sweepCv_;
  std::deque<std::function<void()>> tasks_ GUARDED_BY(poolMu_);
  bool poolStop_ GUARDED_BY(poolMu_) = false;
  std::vector<std::thread> filters_;
  std::thread sweeper_;
  std::unique_ptr<ChangeFeed> feed_;  // last: its thread calls into the members above
};

}  // namespace tavrine::server
