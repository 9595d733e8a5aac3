#include "server/DocumentService.h"

#include <grpcpp/support/slice.h>

#include <chrono>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/docdb/internal/Codec.h"
#include "platform/identity/Secrets.h"
#include "server/Log.h"

namespace tavrine::server {

namespace wire = platform::docdb::wire;

namespace {
bool isRefusal(int code) {
  switch (code) {
    case grpc::StatusCode::INVALID_ARGUMENT:
    case grpc::StatusCode::NOT_FOUND:
    case grpc::StatusCode::PERMISSION_DENIED:
    case grpc::StatusCode::FAILED_PRECONDITION:
    case grpc::StatusCode::RESOURCE_EXHAUSTED:
    case grpc::StatusCode::UNAUTHENTICATED: return true;
    default: return false;
  }
}
grpc::Status statusOf(const Outcome& o) { return grpc::Status(grpc::StatusCode(o.code), o.message); }

int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The filter threads: a change for many callers is checked by a few at once.
constexpr size_t kFilterThreads = 7;
// A token found good is trusted this long before a change goes out.
constexpr int64_t kTokenTrustMs = 1'000;
// What may wait for one stream, in bounds, counting the changes it shares
// with other streams whole.
constexpr int64_t kSharedBound = 4;
}  // namespace

std::optional<std::string> bearerToken(const grpc::ServerContextBase& ctx) {
  auto it = ctx.client_metadata().find("authorization");
  if (it == ctx.client_metadata().end()) return std::nullopt;
  std::string value(it->second.data(), it->second.size());
  if (value.rfind("Bearer ", 0) != 0) throw CallError(grpc::StatusCode::UNAUTHENTICATED, "unreadable authorization");
  return value.substr(7);
}

// An event's place in one stream's queue, counted in its queues while it lasts.
class DocumentService::Queued {
 public:
  explicit Queued(const Sized& s) : sized_(s) { sized_.event->queues.fetch_add(1, std::memory_order_relaxed); }
  Queued(Queued&& other) noexcept : sized_(std::exchange(other.sized_, {})) {}
  Queued& operator=(Queued&& other) noexcept {
    std::swap(sized_, other.sized_);
    return *this;
  }
  ~Queued() {
    if (sized_.event) sized_.event->queues.fetch_sub(1, std::memory_order_relaxed);
  }
  const grpc::ByteBuffer* buffer() const { return &sized_.event->buffer; }
  int64_t bytes() const { return sized_.bytes; }
  // Its bytes over the queues it waits in now.
  int64_t share() const { return sized_.bytes / std::max(1, sized_.event->queues.load(std::memory_order_relaxed)); }

 private:
  Sized sized_;
};

struct DocumentService::Watcher {
  std::string clientId, token;
  Caller caller;
  int64_t expiresAtMs = INT64_MAX;
  WatchReactor* reactor = nullptr;
  platform::Mutex mu;
  // Each event with its size, measured once for every stream it goes to;
  // the front is being written while `writing`.
  std::deque<Queued> queue GUARDED_BY(mu);
  int64_t bytes GUARDED_BY(mu) = 0;
  // The queue's bytes when its share is next counted: while they are
  // within the bound, so is its share.
  int64_t shareCheckedAt GUARDED_BY(mu) = 0;
  bool writing GUARDED_BY(mu) = false;
  bool ending GUARDED_BY(mu) = false;
  bool finished GUARDED_BY(mu) = false;
  bool counted = false;   // in its account's open streams
  bool shared = false;    // in the database's count of them
  bool detached = false;  // under the service's lock
  grpc::Status endStatus GUARDED_BY(mu);

  // What waits for this stream, each event in equal parts with the other
  // streams it waits for: all of what waits for it alone.
  int64_t share() const EXCLUSIVE_LOCKS_REQUIRED(mu) {
    int64_t total = 0;
    for (const auto& q : queue) total += q.share();
    return total;
  }
  // Whether its share passes `limit`: counted again once its queue grew by
  // a quarter (of the bound, or of what waits, the larger) since, or `now`.
  // However shared, what waits for one stream stays within kSharedBound
  // bounds: a client that far behind reads again sooner than it catches up.
  bool overBound(int64_t limit, bool now) EXCLUSIVE_LOCKS_REQUIRED(mu) {
    if (ending || bytes <= limit) return false;
    if (bytes > kSharedBound * limit) return true;
    if (!now && bytes < shareCheckedAt) return false;
    shareCheckedAt = bytes + std::max(limit, bytes) / 4;
    return share() > limit;
  }
  // Its client reads too slowly (or not at all): it starts over from where
  // it was rather than the server holding every change for it.
  void fallBehind(int64_t limit) EXCLUSIVE_LOCKS_REQUIRED(mu) {
    ending = true;
    endStatus = grpc::Status(grpc::StatusCode::ABORTED,
                             "the watch stream fell behind by more than " + std::to_string(limit) +
                                 " bytes (the setting \"watchQueueBytes\"); read again from the last version");
    while (queue.size() > (writing ? 1u : 0u)) {
      bytes -= queue.back().bytes();
      queue.pop_back();
    }
  }
};

class DocumentService::WatchReactor final : public grpc::ServerWriteReactor<grpc::ByteBuffer> {
 public:
  WatchReactor(DocumentService* service, std::shared_ptr<Watcher> w) : service_(service), w_(std::move(w)) {}
  void OnWriteDone(bool ok) override { service_->written(*w_, ok); }
  void OnCancel() override { service_->end(*w_, grpc::Status(grpc::StatusCode::CANCELLED, "the client went away")); }
  void OnDone() override {
    service_->remove(w_);
    delete this;
  }

 private:
  DocumentService* service_;
  std::shared_ptr<Watcher> w_;
};

namespace {
// A stream refused at its start.
class Refused final : public grpc::ServerWriteReactor<grpc::ByteBuffer> {
 public:
  explicit Refused(const grpc::Status& status) { Finish(status); }
  void OnDone() override { delete this; }
};
}  // namespace

DocumentService::DocumentService(std::shared_ptr<DocumentStorage> storage, Authenticate authenticate,
                                 CheckToken checkToken, std::shared_ptr<CallPool> calls, WatchLimits limits,
                                 std::shared_ptr<WaitingAnswers> answers, std::shared_ptr<CallPool> commitCalls)
    : storage_(std::move(storage)), authenticate_(std::move(authenticate)), checkToken_(std::move(checkToken)),
      calls_(std::move(calls)), commitCalls_(commitCalls ? std::move(commitCalls) : calls_), limits_(limits),
      answers_(std::move(answers)) {
  {
    auto c = storage_->pool().acquire();
    version_ = c->exec("SELECT version FROM docdb_state WHERE id = 1").integer(0, 0);
  }
  replica_ = platform::identity::randomToken(12);
  heartbeat();
  for (size_t i = 0; i < kFilterThreads; ++i)
    filters_.emplace_back([this] {
      platform::MutexLock lock(poolMu_);
      while (true) {
        while (!poolStop_ && tasks_.empty()) poolCv_.wait(poolMu_);
        if (tasks_.empty()) return;
        auto task = std::move(tasks_.front());
        tasks_.pop_front();
        lock.unlock();
        task();
        lock.lock();
      }
    });
  sweeper_ = std::thread([this] { sweep(); });
  feed_ = std::make_unique<ChangeFeed>(
      storage_->pool().conninfo(), version_,
      [this](std::vector<ChangeFeed::Change> changes) { deliver(std::move(changes)); },
      [this] { lost(); });
}

DocumentService::~DocumentService() {
  shutdown();
  {
    platform::MutexLock lock(poolMu_);
    poolStop_ = true;
  }
  poolCv_.notifyAll();
  sweepCv_.notifyAll();
  for (auto& t : filters_) t.join();
  if (sweeper_.joinable()) sweeper_.join();
}

void DocumentService::shutdown() {
  std::vector<std::shared_ptr<Watcher>> all;
  {
    platform::MutexLock lock(mu_);
    stopping_ = true;
    all.assign(watchers_.begin(), watchers_.end());
  }
  for (auto& w : all) end(*w, grpc::Status(grpc::StatusCode::UNAVAILABLE, "the server is stopping"));
  feed_.reset();
  {
    platform::MutexLock lock(poolMu_);
    poolStop_ = true;
  }
  poolCv_.notifyAll();
  sweepCv_.notifyAll();
  // Its streams count no longer for their accounts.
  try {
    auto c = storage_->pool().acquire();
    c->exec("DELETE FROM watch_replicas WHERE replica = $1", {PgParam::text(replica_)});
  } catch (const PgError&) {
  }
}

size_t DocumentService::openStreams() {
  platform::MutexLock lock(mu_);
  return watchers_.size() + size_t(releasing_);
}

int64_t DocumentService::queuedBytes() {
  std::vector<std::shared_ptr<Watcher>> all;
  {
    platform::MutexLock lock(mu_);
    all.assign(watchers_.begin(), watchers_.end());
  }
  int64_t total = 0;
  for (auto& w : all) {
    platform::MutexLock lock(w->mu);
    total += w->share();
  }
  return total;
}

void DocumentService::parallel(size_t n, const std::function<void(size_t)>& f) {
  if (n == 0) return;
  platform::Mutex doneMu;
  platform::CondVar doneCv;
  size_t left = n;
  auto run = [&](size_t i) {
    f(i);
    platform::MutexLock lock(doneMu);
    if (--left == 0) doneCv.notifyAll();
  };
  {
    platform::MutexLock lock(poolMu_);
    for (size_t i = 1; i < n; ++i) tasks_.push_back([&run, i] { run(i); });
  }
  poolCv_.notifyAll();
  run(0);
  // Helps with what the pool has not taken yet, then waits for the rest.
  while (true) {
    std::function<void()> task;
    {
      platform::MutexLock lock(poolMu_);
      if (tasks_.empty()) break;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task();
  }
  platform::MutexLock lock(doneMu);
  while (left != 0) doneCv.wait(doneMu);
}

void DocumentService::push(Watcher& w, const Sized& event) {
  {
    platform::MutexLock lock(w.mu);
    if (w.ending) return;
    // Counted in the queue first: an event every stream waits for is a
    // small share of each.
    w.queue.emplace_back(event);
    w.bytes += event.bytes;
    if (w.overBound(limits_.queueBytes, false)) w.fallBehind(limits_.queueBytes);
  }
  kick(w);
}

void DocumentService::end(Watcher& w, grpc::Status status) {
  {
    platform::MutexLock lock(w.mu);
    if (w.ending) return;
    w.ending = true;
    w.endStatus = std::move(status);
    while (w.queue.size() > (w.writing ? 1u : 0u)) {
      w.bytes -= w.queue.back().bytes();
      w.queue.pop_back();
    }
  }
  kick(w);
}

// The next write, or the end once nothing is being written; the reactor is
// called outside the lock (gRPC may answer on this thread).
void DocumentService::kick(Watcher& w) {
  const grpc::ByteBuffer* next = nullptr;
  grpc::WriteOptions options;
  std::optional<grpc::Status> finish;
  bool ending = false;
  {
    platform::MutexLock lock(w.mu);
    ending = w.ending;
  }
  if (ending) detach(w);
  {
    platform::MutexLock lock(w.mu);
    if (w.writing || w.finished) return;
    if (w.ending) {
      w.finished = true;
      w.bytes = 0;
      w.queue.clear();
      finish = w.endStatus;
    } else if (!w.queue.empty()) {
      w.writing = true;
      next = w.queue.front().buffer();
      // More behind it: they go out together, in fewer frames and records,
      // the last of them flushing all.
      if (w.queue.size() > 1) options.set_buffer_hint();
    }
  }
  if (next) w.reactor->StartWrite(next, options);
  if (finish) w.reactor->Finish(*finish);
}

void DocumentService::written(Watcher& w, bool ok) {
  {
    platform::MutexLock lock(w.mu);
    w.writing = false;
    if (!w.queue.empty()) {
      w.bytes -= w.queue.front().bytes();
      w.queue.pop_front();
    }
    if (!ok && !w.ending) {
      w.ending = true;
      w.endStatus = grpc::Status(grpc::StatusCode::CANCELLED, "the client went away");
    }
  }
  kick(w);
}

void DocumentService::remove(const std::shared_ptr<Watcher>& w) { detach(*w); }

// Out of the streams served and counted as soon as it ends: what it still
// has in gRPC's hands (one message a client that reads nothing never takes)
// is all it holds until its client reads or goes away.
void DocumentService::detach(Watcher& w) {
  platform::MutexLock lock(mu_);
  if (w.detached) return;
  w.detached = true;
  watchers_.remove_if([&](const std::shared_ptr<Watcher>& p) { return p.get() == &w; });
  if (w.counted)
    if (auto it = streamsOf_.find(w.caller.uid); it != streamsOf_.end() && --it->second <= 0) streamsOf_.erase(it);
  if (w.shared) {
    // Still counted until the database has its slot back: a stream opened
    // once the count drops finds the room this one left on every replica.
    w.shared = false;
    ++releasing_;
    lock.unlock();
    releaseShared(w.caller.uid);
    lock.lock();
    --releasing_;
  }
}

DocumentService::Sized DocumentService::encoded(const wire::WatchEvent& event) {
  const size_t size = event.ByteSizeLong();
  grpc::Slice bytes(size);
  event.SerializeWithCachedSizesToArray(const_cast<uint8_t*>(bytes.begin()));
  auto e = std::make_shared<Encoded>();
  e->buffer = grpc::ByteBuffer(&bytes, 1);
  e->bytes = int64_t(size);
  return {std::move(e), int64_t(size)};
}

grpc::ServerWriteReactor<grpc::ByteBuffer>* DocumentService::Watch(grpc::CallbackServerContext* ctx,
                                                                   const grpc::ByteBuffer* raw) {
  wire::WatchRequest req;
  {
    grpc::Slice whole;
    if (!raw->DumpToSingleSlice(&whole).ok() || !req.ParseFromArray(whole.begin(), int(whole.size())))
      return new Refused(grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unreadable watch request"));
  }
  auto self = std::make_shared<Watcher>();
  try {
    // Authenticated as every call is: a program's watch connection, which
    // carries nothing else, is counted for its account.
    SignedIn in = authenticate_(*ctx, true);
    if (in.caller.signedIn()) {
      self->token = bearerToken(*ctx).value_or("");
      self->caller = in.caller;
      self->expiresAtMs = in.expiresAtMs;
    }
  } catch (const CallError& e) {
    return new Refused(e.status());
  }
  // A stream carries the identity it opened with: one opened before its
  // program signed in would stay nobody's, and hear of nothing ever after.
  // Refused, the client opens it again, signed in.
  if (!self->caller.signedIn() && storage_->rules().readsNeedSignIn())
    return new Refused(grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "sign in to watch for changes"));
  self->clientId = req.client_id();
  auto* reactor = new WatchReactor(this, self);
  self->reactor = reactor;
  wire::WatchEvent hello;
  std::optional<bool> shared = true;
  if (self->caller.signedIn()) shared = claimShared(self->caller.uid);
  self->shared = shared.value_or(false);
  bool refused;
  {
    platform::MutexLock lock(mu_);
    // Once among the watchers, a sweep or a shutdown may end it: its state
    // under its own lock, taken after the service's (never the other way round).
    platform::MutexLock own(self->mu);
    if (stopping_) {
      self->ending = true;
      self->endStatus = grpc::Status(grpc::StatusCode::UNAVAILABLE, "the server is stopping");
    } else if (self->caller.signedIn() &&
               (shared == false || streamsOf_[self->caller.uid] >= limits_.streamsPerAccount)) {
      self->ending = true;
      self->endStatus = grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                                     "this account has " + std::to_string(limits_.streamsPerAccount) +
                                         " watch streams open, the server's limit (the setting "
                                         "\"maxWatchStreamsPerAccount\")");
    } else {
      if (self->caller.signedIn()) {
        ++streamsOf_[self->caller.uid];
        self->counted = true;
      }
      watchers_.push_back(self);
      hello.set_version(version_);
      // Queued before any change after it, under the same lock as deliver's.
      self->queue.emplace_back(encoded(hello));
      self->bytes = self->queue.back().bytes();
    }
    refused = self->ending;
  }
  if (refused && self->shared) {
    self->shared = false;
    releaseShared(self->caller.uid);
  }
  kick(*self);
  return reactor;
}

std::optional<bool> DocumentService::claimShared(const std::string& uid) {
  try {
    auto c = storage_->pool().acquire();
    // The insert's own row is not in the snapshot the sum reads: this
    // replica's count is the one it returns.
    const int64_t total =
        c->exec("WITH claimed AS (INSERT INTO watch_streams (replica, account, streams) VALUES ($1, $2, 1) "
                "ON CONFLICT (account, replica) DO UPDATE SET streams = watch_streams.streams + 1 RETURNING streams) "
                "SELECT ((SELECT streams FROM claimed) + coalesce((SELECT sum(s.streams) FROM watch_streams s "
                "JOIN watch_replicas r USING (replica) WHERE s.account = $2 AND s.replica <> $1 "
                "AND r.seen_at > now() - interval '60 seconds'), 0))::bigint",
                {PgParam::text(replica_), PgParam::text(uid)})
            .integer(0, 0);
    if (total <= limits_.streamsPerAccount) return true;
    releaseShared(uid);
    return false;
  } catch (const PgError&) {
    return std::nullopt;
  }
}

void DocumentService::releaseShared(const std::string& uid) {
  try {
    auto c = storage_->pool().acquire();
    c->exec("UPDATE watch_streams SET streams = streams - 1 WHERE replica = $1 AND account = $2",
            {PgParam::text(replica_), PgParam::text(uid)});
    c->exec("DELETE FROM watch_streams WHERE replica = $1 AND account = $2 AND streams <= 0",
            {PgParam::text(replica_), PgParam::text(uid)});
  } catch (const PgError&) {
    // Counted a little high until this replica's row is gone.
  }
}

// This replica is alive; those not seen for a minute are forgotten.
void DocumentService::heartbeat() {
  try {
    auto c = storage_->pool().acquire();
    c->exec("INSERT INTO watch_replicas (replica) VALUES ($1) ON CONFLICT (replica) DO UPDATE SET seen_at = now()",
            {PgParam::text(replica_)});
    c->exec("DELETE FROM watch_replicas WHERE seen_at < now() - interval '60 seconds'");
  } catch (const PgError&) {
  }
}

struct DocumentService::Parsed {
  std::shared_ptr<wire::WatchEvent> event;
  std::string origin;
};

void DocumentService::deliver(std::vector<ChangeFeed::Change> changes) {
  std::vector<Parsed> run;
  for (auto& change : changes) {
    auto event = std::make_shared<wire::WatchEvent>();
    if (!event->ParseFromString(change.event)) {
      // What came before goes out first; then every stream starts over.
      deliverParsed(run);
      run.clear();
      std::vector<std::shared_ptr<Watcher>> targets;
      {
        platform::MutexLock lock(mu_);
        version_ = change.version;
        targets.assign(watchers_.begin(), watchers_.end());
      }
      for (auto& w : targets) end(*w, grpc::Status(grpc::StatusCode::UNAVAILABLE, "the server starts the stream over"));
      continue;
    }
    // A commit stores its change before it knows its version: it is the row's.
    event->set_version(change.version);
    for (auto& ch : *event->mutable_changes())
      if (ch.has_document()) ch.mutable_document()->set_version(change.version);
    run.push_back({std::move(event), std::move(change.origin)});
  }
  deliverParsed(run);
}

void DocumentService::deliverParsed(std::vector<Parsed>& events) {
  if (events.empty()) return;
  std::vector<std::shared_ptr<Watcher>> targets;
  {
    platform::MutexLock lock(mu_);
    version_ = events.back().event->version();
    targets.assign(watchers_.begin(), watchers_.end());
  }
  // Only what each caller may read: a document as it is now, a deletion as
  // the document was (sent without it). The changes of all the events are
  // checked together, each caller's once.
  std::vector<const wire::DocumentResult*> candidates;
  std::vector<size_t> eventOf;  // of each candidate
  std::vector<std::string> bodies;
  for (size_t e = 0; e < events.size(); ++e)
    for (const auto& ch : events[e].event->changes()) {
      if (!ch.has_document()) continue;  // no document before: nothing to tell
      candidates.push_back(&ch);
      eventOf.push_back(e);
      bodies.push_back(ch.document().SerializeAsString());
    }
  if (candidates.empty() || targets.empty()) return;
  std::vector<std::pair<platform::docdb::ResourcePath, std::string_view>> documents;
  for (size_t i = 0; i < candidates.size(); ++i)
    documents.emplace_back(platform::docdb::internal::decodePath(candidates[i]->path()), bodies[i]);

  // Once per token (a caller's streams share theirs), on a few threads.
  std::unordered_map<std::string, std::vector<std::shared_ptr<Watcher>>> byToken;
  for (auto& w : targets) byToken[w->token].push_back(w);
  std::vector<const std::vector<std::shared_ptr<Watcher>>*> groups;
  for (auto& [token, ws] : byToken) groups.push_back(&ws);
  const size_t parts = std::min(groups.size(), kFilterThreads + 1);
  const int64_t now = nowMs();
  // The changes decoded once for all the parts.
  const auto decoded = DocumentStorage::ReadChecks::decode(documents);
  std::vector<Reads> readsOf(parts);  // each part's own
  parallel(parts, [&](size_t part) {
    DocumentStorage::ReadChecks checks(*storage_, decoded);
    // First each sign-in: good still (not expired, nor ended by a new
    // password, a sign-out everywhere or the account's deletion), and who
    // it is now.
    std::vector<size_t> mine;
    std::vector<Caller> callers;
    std::vector<std::optional<grpc::Status>> ended;
    for (size_t g = part; g < groups.size(); g += parts) {
      const Watcher& first = *groups[g]->front();
      mine.push_back(g);
      callers.push_back(first.caller);
      ended.emplace_back();
      if (now >= first.expiresAtMs) {
        ended.back() = grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "the ID token expired");
        continue;
      }
      if (first.token.empty()) continue;
      bool trusted = false;
      {
        platform::MutexLock lock(mu_);
        auto it = checkedAt_.find(first.token);
        trusted = it != checkedAt_.end() && now - it->second < kTokenTrustMs;
      }
      if (trusted) continue;
      try {
        callers.back() = checkToken_(first.token, false).caller;
        platform::MutexLock lock(mu_);
        checkedAt_[first.token] = now;
      } catch (const CallError& e) {
        ended.back() = e.status();
      }
    }
    // Then what each may read, the rules' lookups read ahead for all.
    std::optional<grpc::Status> unchecked;
    try {
      checks.readAhead(callers);
    } catch (const PgError& e) {
      databaseFailure(e, "watch");
      unchecked = grpc::Status(grpc::StatusCode::UNAVAILABLE, "the server cannot check this change now");
    }
    // Who was sent each commit's changes: two accounts a part at most, one
    // of any two not the committer's.
    std::vector<std::string> firstReader(events.size());
    std::vector<int> readers(events.size(), 0);
    // Callers that may read the same changes share the events made for them.
    std::map<std::vector<bool>, std::vector<Sized>> made;
    for (size_t n = 0; n < mine.size(); ++n) {
      const auto& ws = *groups[mine[n]];
      if (!ended[n] && unchecked) ended[n] = unchecked;
      const std::vector<Sized>* out = nullptr;
      if (!ended[n]) {
        try {
          std::vector<bool> allowed = checks.mayRead(callers[n]);
          auto [at, added] = made.try_emplace(std::move(allowed));
          if (added) {
            std::vector<std::shared_ptr<wire::WatchEvent>> built(events.size());
            for (size_t i = 0; i < candidates.size(); ++i) {
              if (!at->first[i]) continue;
              auto& e = built[eventOf[i]];
              if (!e) {
                e = std::make_shared<wire::WatchEvent>();
                e->set_origin_client(events[eventOf[i]].event->origin_client());
                e->set_version(events[eventOf[i]].event->version());
              }
              auto* change = e->add_changes();
              *change = *candidates[i];
              if (!change->exists()) change->clear_document();
            }
            for (auto& e : built) at->second.push_back(e ? encoded(*e) : Sized{});
          }
          out = &at->second;
        } catch (const PgError& e) {
          // Not dropped unseen: the stream starts over, and the client reads again.
          databaseFailure(e, "watch");
          ended[n] = grpc::Status(grpc::StatusCode::UNAVAILABLE, "the server cannot check this change now");
        }
      }
      for (auto& w : ws) {
        if (ended[n]) {
          end(*w, *ended[n]);
          continue;
        }
        // Never a client's own change back to it.
        for (size_t e = 0; e < events.size(); ++e)
          if ((*out)[e].event && w->clientId != events[e].origin) push(*w, (*out)[e]);
      }
      if (!out || callers[n].uid.empty()) continue;
      for (size_t e = 0; e < events.size(); ++e)
        if ((*out)[e].event && !events[e].origin.empty() && readers[e] < 2 && firstReader[e] != callers[n].uid) {
          firstReader[e] = callers[n].uid;
          ++readers[e];
          readsOf[part].emplace_back(events[e].origin, callers[n].uid);
        }
    }
  });
  Reads reads;
  for (auto& r : readsOf) reads.insert(reads.end(), std::make_move_iterator(r.begin()), std::make_move_iterator(r.end()));
  if (reads.empty()) return;
  platform::MutexLock lock(readsMu_);
  if (reads_) reads_(std::move(reads));
}

void DocumentService::lost() {
  std::vector<std::shared_ptr<Watcher>> all;
  {
    platform::MutexLock lock(mu_);
    all.assign(watchers_.begin(), watchers_.end());
  }
  for (auto& w : all) end(*w, grpc::Status(grpc::StatusCode::UNAVAILABLE, "the server missed changes; read again"));
}

// Ends the streams whose sign-in has ended: at once when a token expires,
// within the recheck time for a new password, a sign-out everywhere or a
// deleted account (a change is held back sooner, in deliver).
void DocumentService::sweep() {
  auto lastCheck = std::chrono::steady_clock::now();
  platform::MutexLock poolLock(poolMu_);
  while (!poolStop_) {
    sweepCv_.waitFor(poolMu_, std::chrono::milliseconds(std::min(limits_.recheckMs, 1'000)));
    if (poolStop_) return;
    poolLock.unlock();
    const bool recheck =
        std::chrono::steady_clock::now() - lastCheck >= std::chrono::milliseconds(limits_.recheckMs);
    if (recheck) {
      lastCheck = std::chrono::steady_clock::now();
      heartbeat();
    }
    storage_->flushLog();
    {
      platform::MutexLock lock(otherLogsMu_);
      if (otherLogs_) otherLogs_();
    }
    std::unordered_map<std::string, std::vector<std::shared_ptr<Watcher>>> byToken;
    {
      platform::MutexLock lock(mu_);
      for (auto& w : watchers_) byToken[w->token].push_back(w);
      // Tokens of streams that ended are forgotten.
      for (auto it = checkedAt_.begin(); it != checkedAt_.end();)
        it = byToken.count(it->first) ? std::next(it) : checkedAt_.erase(it);
    }
    // A stream left behind by the others it shared its changes with holds
    // them alone now: its share is counted again without waiting for its next change.
    for (auto& [token, ws] : byToken)
      for (auto& w : ws) {
        bool behind;
        {
          platform::MutexLock lock(w->mu);
          behind = w->overBound(limits_.queueBytes, true);
          if (behind) w->fallBehind(limits_.queueBytes);
        }
        if (behind) kick(*w);
      }
    const int64_t now = nowMs();
    for (auto& [token, ws] : byToken) {
      std::optional<grpc::Status> ended;
      if (now >= ws.front()->expiresAtMs) {
        ended = grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "the ID token expired");
      } else if (recheck && !token.empty()) {
        try {
          checkToken_(token, false);
          platform::MutexLock lock(mu_);
          checkedAt_[token] = now;
        } catch (const CallError& e) {
          // The database away ends nothing: the stream's next change checks again.
          if (e.code() == grpc::StatusCode::UNAUTHENTICATED) ended = e.status();
        }
      }
      if (ended)
        for (auto& w : ws) end(*w, *ended);
    }
    poolLock.lock();
  }
}

void DocumentService::alsoFlushing(std::function<void()> flush) {
  platform::MutexLock lock(otherLogsMu_);
  otherLogs_ = std::move(flush);
}

void DocumentService::alsoTellingReads(std::function<void(Reads reads)> told) {
  platform::MutexLock lock(readsMu_);
  reads_ = std::move(told);
}

grpc::ServerUnaryReactor* DocumentService::Commit(grpc::CallbackServerContext* ctx, const wire::CommitBatches* req,
                                                  wire::CommitOutcomes* resp) {
  return commitCalls_->run(ctx, [this, ctx, req, resp] { return commit(*ctx, *req, *resp); });
}

grpc::ServerUnaryReactor* DocumentService::GetDocument(grpc::CallbackServerContext* ctx, const wire::GetRequest* req,
                                                       wire::GetResponse* resp) {
  return calls_->run(ctx, [this, ctx, req, resp] { return getDocument(*ctx, *req, *resp); });
}

grpc::ServerUnaryReactor* DocumentService::RunQuery(grpc::CallbackServerContext* ctx, const wire::StructuredQuery* req,
                                                    wire::QueryResponse* resp) {
  grpc::ServerUnaryReactor* reactor = answers_ ? answers_->reactor(ctx) : ctx->DefaultReactor();
  return calls_->run(ctx, reactor, [this, ctx, req, resp, reactor] { return runQuery(*ctx, *req, *resp, reactor); });
}

grpc::Status DocumentService::commit(grpc::ServerContextBase& ctx, const wire::CommitBatches& req,
                                     wire::CommitOutcomes& resp) {
  Caller caller;
  try {
    caller = authenticate_(ctx, false).caller;
  } catch (const CallError& e) {
    return e.status();
  }
  bool applied = false;
  Outcome failure;
  const std::vector<std::string_view> batches(req.batches().begin(), req.batches().end());
  while (resp.outcomes_size() < int(batches.size())) {
    // After a failure that is no refusal the rest wait for the retry.
    std::vector<Outcome> outcomes{failure};
    if (failure.ok()) outcomes = storage_->commitBatches(caller, batches, size_t(resp.outcomes_size()));
    for (Outcome& o : outcomes) {
      if (!o.ok() && !isRefusal(o.code) && failure.ok()) failure = o;
      // The rules' refusals are logged where they are made.
      if (!o.ok() && isRefusal(o.code) && o.code != grpc::StatusCode::PERMISSION_DENIED)
        logLine("refused a batch of " + (caller.uid.empty() ? std::string("a caller without a sign-in") : caller.uid) +
                ": " + o.message);
      applied = applied || o.ok();
      auto* out = resp.add_outcomes();
      out->set_code(o.code);
      out->set_message(o.message);
      out->set_response(std::move(o.response));
    }
  }
  if (!applied && !failure.ok()) return statusOf(failure);
  return grpc::Status::OK;
}

grpc::Status DocumentService::getDocument(grpc::ServerContextBase& ctx, const wire::GetRequest& req,
                                          wire::GetResponse& resp) {
  try {
    return statusOf(storage_->get(authenticate_(ctx, false).caller, req, &resp));
  } catch (const CallError& e) {
    return e.status();
  }
}

grpc::Status DocumentService::runQuery(grpc::ServerContextBase& ctx, const wire::StructuredQuery& req,
                                       wire::QueryResponse& resp, grpc::ServerUnaryReactor* reactor) {
  Caller caller;
  try {
    caller = authenticate_(ctx, false).caller;
  } catch (const CallError& e) {
    return e.status();
  }
  if (!answers_) return statusOf(storage_->query(caller, req, &resp));
  // The answer counts against its account's and connection's bytes waiting
  // to be read from when its rows are read, before they are decoded.
  const std::string connection = ctx.peer();
  const std::string account = caller.uid.empty() ? connection : caller.uid;
  if (auto full = answers_->full(account, connection)) return *full;
  auto admit = [&](int64_t bytes) -> std::optional<Outcome> {
    auto refused = answers_->hold(reactor, account, connection, bytes);
    if (!refused) return std::nullopt;
    return Outcome{int(refused->error_code()), refused->error_message(), {}};
  };
  const Outcome o = storage_->query(caller, req, &resp, admit);
  if (!o.ok()) {
    // Nothing of it is sent: its memory goes now, not with the call.
    wire::QueryResponse().Swap(&resp);
    answers_->settle(reactor, 0);
    answers_->trimSoon();
    if (o.code == grpc::StatusCode::RESOURCE_EXHAUSTED) logLine("refused a query of " + shortened(account) + ": " + o.message);
    return statusOf(o);
  }
  answers_->settle(reactor, int64_t(resp.ByteSizeLong()));
  return grpc::Status::OK;
}

}  // namespace tavrine::server
