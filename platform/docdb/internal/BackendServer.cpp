#include "platform/docdb/internal/BackendServer.h"

#include <grpcpp/grpcpp.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <iterator>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <queue>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/internal/CacheIndex.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/DocumentStore.h"
#include "platform/docdb/internal/SanitizerSync.h"
#include "platform/docdb/internal/SerialQueue.h"
#include "platform/docdb/internal/WireFormat.h"
#include "platform/sync/Mutex.h"
#include "docdb.grpc.pb.h"

namespace platform::docdb::internal {

static const char* const kVersionKey = "!version";

// Per client: the highest batch id applied or refused, written with it; and
// each refusal, so a batch sent again gets the answer it got the first time.
static std::string appliedKey(std::string_view clientId) { return "s" + std::string(clientId); }
static std::string refusalKey(std::string_view clientId, int64_t batchId) {
  std::string k = "x" + std::string(clientId) + '\0';
  for (int i = 7; i >= 0; --i) k += char((uint64_t(batchId) >> (i * 8)) & 0xff);
  return k;
}

// The document in a stored record (a point read, which leveldb checked);
// false when it fails its own checksum.
static bool storedDocument(std::string_view record, std::string_view* document) {
  return unsealStoredDocument(record, document) != StoredRecord::Damaged;
}
static grpc::Status damaged() {
  return grpc::Status(grpc::StatusCode::DATA_LOSS, "damaged document: its checksum does not match");
}

namespace {
// A batch's changes for the clients that watch, written as the message's
// bytes by the commit thread and read into the message by the first watcher
// that sends it: reading every document into messages took a third of the
// commit thread's time in an import, work no commit waits for.
class WatchEventBytes {
 public:
  explicit WatchEventBytes(std::string bytes) : bytes_(std::move(bytes)) {}
  const wire::WatchEvent& message() const {
    std::call_once(read_, [this] {
      if (!message_.ParseFromString(bytes_)) message_.Clear();
      std::string().swap(bytes_);
    });
    return message_;
  }

 private:
  mutable std::once_flag read_;
  mutable std::string bytes_;
  mutable wire::WatchEvent message_;
};
struct Watcher {
  std::string clientId;
  std::deque<std::shared_ptr<const WatchEventBytes>> events;
};
}  // namespace

class BackendServer::Service final
    : public wire::DocumentService::WithRawCallbackMethod_RunQuery<
          wire::DocumentService::WithRawCallbackMethod_Commit<wire::DocumentService::Service>> {
 public:
  explicit Service(const std::filesystem::path& folder)
      : store_(DocumentStore::open(folder, "backend")), committer_("docdb.backend") {
    std::string v;
    if (store_->get(kVersionKey, &v)) version_ = std::stoll(v);
  }

  void shutdown() {
    std::vector<Call> waiting;
    {
      MutexLock lock(mu_);
      stopping_ = true;
      cv_.notifyAll();
      for (auto& [client, t] : turns_)
        for (auto& call : t.waiting) waiting.push_back(std::move(call));
      turns_.clear();
    }
    for (auto& call : waiting) call.reactor->Finish(unavailable());
    // Queued commits finish (as unavailable) before the server waits for them;
    // what they handed on to be stored, then.
    committer_.stop();
    storer_.stop();
    answerer_.stop();
    MutexLock lock(mu_);
    while (queries_ > 0) cv_.wait(mu_);
  }

  void setOffline(bool offline) {
    MutexLock lock(mu_);
    offline_ = offline;
    cv_.notifyAll();
  }
  bool isOffline() {
    MutexLock lock(mu_);
    return offline_;
  }
  void setRejectWrites(bool reject) {
    MutexLock lock(mu_);
    rejectWrites_ = reject;
  }
  void setDelay(bool delay) {
    MutexLock lock(mu_);
    delay_ = delay;
    cv_.notifyAll();
  }
  void setClock(std::function<Timestamp()> clock) {
    MutexLock lock(mu_);
    clock_ = std::move(clock);
  }
  void setHoldWatchEvents(bool hold) {
    MutexLock lock(mu_);
    holdEvents_ = hold;
    cv_.notifyAll();
  }
  void setHoldAnswers(bool hold) {
    MutexLock lock(mu_);
    holdAnswers_ = hold;
    cv_.notifyAll();
  }
  void setQueriesAnswered(int count) {
    MutexLock lock(mu_);
    queriesAnswered_ = count;
  }
  void setWriteRules(std::shared_ptr<const WriteRules> rules) {
    MutexLock lock(mu_);
    rules_ = std::move(rules);
  }
  void setHoldReads(bool hold) {
    MutexLock lock(mu_);
    holdReads_ = hold;
    cv_.notifyAll();
  }
  void setHoldQueryAnswers(bool hold) {
    MutexLock lock(mu_);
    holdQueryAnswers_ = hold;
    cv_.notifyAll();
  }
  int queryAnswersHeld() {
    MutexLock lock(mu_);
    return queryAnswersHeld_;
  }
  int readsHeld() {
    MutexLock lock(mu_);
    return readsHeld_;
  }
  int callsWaiting() {
    MutexLock lock(mu_);
    int n = 0;
    for (const auto& [client, t] : turns_) n += int(t.waiting.size());
    return n;
  }
  // A read waits here, unanswered, while the switch is on.
  void holdRead() EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    if (!holdReads_) return;
    ++readsHeld_;
    while (holdReads_ && !stopping_) cv_.waitFor(mu_, std::chrono::milliseconds(20));
    --readsHeld_;
  }

  // Commits arrive as raw bytes and are read in place (no parse into
  // messages, no copy on the in-process channel). Each batch is read and
  // checked here, then applied in order on the backend's own commit thread,
  // which applies one while the next is checked, and stored in order on the
  // storing thread, which stores one while the next is applied; a delayed
  // one holds no gRPC thread.
  grpc::ServerUnaryReactor* Commit(grpc::CallbackServerContext* ctx, const grpc::ByteBuffer* req,
                                   grpc::ByteBuffer* resp) override {
    auto* reactor = ctx->DefaultReactor();
    Call call;
    call.ctx = ctx;
    call.resp = resp;
    call.reactor = reactor;
    call.turn = turnOf(*ctx);
    call.request = std::make_shared<Request>();
    Request& request = *call.request;
    call.readable =
        splitSliced(*req, request, &call.batches) ||
        ((req->TrySingleSlice(&request.whole).ok() || req->DumpToSingleSlice(&request.whole).ok()) &&
         splitCommitBatches(std::string_view(reinterpret_cast<const char*>(request.whole.begin()), request.whole.size()),
                            &call.batches));
    {
      MutexLock lock(mu_);
      request.rules = rules_;
      // A client's later call that comes first waits for the one before it.
      if (!takeTurn(call)) {
        turns_[call.turn.client].waiting.push_back(std::move(call));
        return reactor;
      }
    }
    takeCalls(std::move(call));
    return reactor;
  }

  // A document's state while a request's batches are applied.
  struct DocState {
    bool exists = false;
    std::optional<std::string_view> written;  // plain set: these encoded fields
    std::optional<Map> fields;                // otherwise: decoded
  };
  // What a call's batches came to, for its client's call after it (under mu_).
  struct Link {
    grpc::Status failure;
  };
  // A client names the call before this one while it is still on its way:
  // its id, that call's last batch and this one's.
  struct Turn {
    bool named = false;
    std::string client;
    int64_t after = 0;  // 0: no call before it is on its way
    int64_t through = 0;
  };
  // One batch of a request as read and checked before it is applied.
  struct Batch {
    grpc::Status unreadable;  // not ok: refused with this, nothing else is set
    std::string_view clientId;
    int64_t batchId = 0;  // with the client id, names the batch across resends; 0: unnamed
    std::vector<RawWrite> writes;
    std::vector<std::string> keys;  // of each write's document
    std::vector<char> plain;        // each set or merge: no sentinel, no empty name
    // Merges whose document was missing when looked up ahead, after the
    // first `lookedUpAfter` document writes; empty when not looked up.
    std::vector<char> absent;
    uint64_t lookedUpAfter = 0;
    std::vector<uint64_t> keyHashes;     // of each write's key
    std::vector<uint64_t> sortedHashes;  // the same, sorted
    // Whether it writes a document of a top-level collection (where the
    // rules read), and whether the rules read below one when it was applied.
    bool writesTopLevel = false;
    bool rulesReadBelowTop = false;
  };
  struct Request {
    // The rules the batches are checked against (none: all taken), and who sent them.
    std::shared_ptr<const WriteRules> rules;
    WriteRules::Caller caller;
    std::vector<grpc::Slice> slices;  // the batches as they came, when each is a slice of its own
    grpc::Slice whole;                // otherwise the whole request, joined
    std::vector<Batch> batches;
    std::vector<std::string> outcomes;  // serialised wire::CommitOutcome of each batch
    // Under mu_ while batches are stored; read by the answer after them.
    bool applied = false;
    bool wrote = false;  // a batch or a refusal was stored
    grpc::Status failure;  // the first failure that is not a refusal; the rest wait for a retry
    // The same failure, for the client's next call, and that of the call
    // before this one while it was on its way (none when it was answered).
    std::shared_ptr<Link> link = std::make_shared<Link>();
    std::shared_ptr<const Link> before;
    Request() = default;
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    // The records are read; their slices' references go next.
    ~Request() {
      for (auto& s : slices) sanitizerRelease(s.begin());
    }
  };

  // A commit call as it came, until its batches are queued.
  struct Call {
    Turn turn;
    std::shared_ptr<Request> request;
    bool readable = false;
    std::vector<std::string_view> batches;  // in the request's slices
    grpc::CallbackServerContext* ctx = nullptr;
    grpc::ByteBuffer* resp = nullptr;
    grpc::ServerUnaryReactor* reactor = nullptr;
  };
  // Per client that names its calls' order: the last call queued, whether
  // its batches are being queued still, and the calls that came before
  // their turn.
  struct ClientTurns {
    int64_t through = 0;
    std::shared_ptr<const Link> link;
    bool queueing = false;
    std::vector<Call> waiting;
  };

  static Turn turnOf(const grpc::CallbackServerContext& ctx) {
    Turn turn;
    const auto& metadata = ctx.client_metadata();
    auto it = metadata.find(BackendServer::kOrderHeader);
    if (it == metadata.end()) return turn;
    const std::string value(it->second.data(), it->second.size());
    const size_t a = value.find(' ');
    const size_t b = a == std::string::npos ? a : value.find(' ', a + 1);
    if (b == std::string::npos || a == 0) return turn;
    char* end = nullptr;
    turn.after = std::strtoll(value.c_str() + a + 1, &end, 10);
    if (end != value.c_str() + b) return turn;
    turn.through = std::strtoll(value.c_str() + b + 1, &end, 10);
    if (end != value.c_str() + value.size() || turn.after < 0 || turn.through <= turn.after) return turn;
    turn.client = value.substr(0, a);
    turn.named = true;
    return turn;
  }

  // Whether the call's batches may be queued now: its client's call before
  // it is queued; it is then the client's last one.
  bool takeTurn(Call& call) EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    if (!call.turn.named || stopping_) return true;
    ClientTurns& t = turns_[call.turn.client];
    if (call.turn.after != 0 && (t.queueing || t.through != call.turn.after)) return false;
    call.request->before = call.turn.after != 0 ? t.link : nullptr;
    t.through = call.turn.through;
    t.link = call.request->link;
    t.queueing = true;
    return true;
  }

  // After a call's batches are queued: the call of its client that waited
  // for it, which takes its turn; those the client gave up are dropped.
  std::optional<Call> endTurn(const Call& call, std::vector<Call>& dropped) EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    if (!call.turn.named) return std::nullopt;
    auto found = turns_.find(call.turn.client);
    if (found == turns_.end()) return std::nullopt;
    ClientTurns& t = found->second;
    // A call that began the client's order again since has the turn.
    if (t.link != call.request->link) return std::nullopt;
    t.queueing = false;
    std::optional<Call> next;
    for (auto it = t.waiting.begin(); it != t.waiting.end();) {
      if (it->ctx->IsCancelled()) {
        dropped.push_back(std::move(*it));
        it = t.waiting.erase(it);
      } else if (!next && it->turn.after == t.through) {
        next = std::move(*it);
        it = t.waiting.erase(it);
      } else {
        ++it;
      }
    }
    if (next) takeTurn(*next);
    return next;
  }

  // The request's first failure, or one of the client's call before it: no
  // batch is applied after an earlier one of its client that was not.
  static void takeFailureBefore(Request& request) {
    if (request.failure.ok() && request.before && !request.before->failure.ok()) fail(request, request.before->failure);
  }
  static void fail(Request& request, const grpc::Status& status) {
    if (!request.failure.ok()) return;
    request.failure = status;
    request.link->failure = status;
  }

  // Queues the call's batches, then those of the calls of its client that
  // waited for it, in the client's order.
  void takeCalls(Call call) {
    while (true) {
      queueBatches(call);
      std::vector<Call> dropped;
      std::optional<Call> next;
      {
        MutexLock lock(mu_);
        next = endTurn(call, dropped);
      }
      for (auto& d : dropped) d.reactor->Finish(grpc::Status(grpc::StatusCode::CANCELLED, "cancelled"));
      if (!next) return;
      call = std::move(*next);
    }
  }

  void queueBatches(Call& call) {
    auto* reactor = call.reactor;
    if (!call.readable) {
      reactor->Finish(grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unreadable commit"));
      return;
    }
    auto* ctx = call.ctx;
    auto* resp = call.resp;
    const auto& request = call.request;
    const auto& batches = call.batches;
    request->batches.resize(batches.size());
    request->outcomes.resize(batches.size());
    if (request->rules) request->caller = callerOf(*ctx);
    for (size_t i = 0; i < batches.size(); ++i) {
      prepare(batches[i], request->batches[i]);
      // The first batch goes at once; the next ones' look-ups run here while
      // the commit thread applies the one before.
      if (i > 0) lookUpAhead(request->batches[i]);
      if (!committer_.post([this, ctx, request, i] { commitBatch(ctx, request, i); })) break;
    }
    bool posted = committer_.post([this, request, resp, reactor] {
      // After the batches the storing thread still stores; synced and
      // answered on a thread of its own, while the next call's are stored.
      if (!storer_.post([this, request, resp, reactor] {
            if (!answerer_.post([this, request, resp, reactor] { answer(*request, resp, reactor); }))
              reactor->Finish(unavailable());
          }))
        reactor->Finish(unavailable());
    });
    if (!posted) reactor->Finish(unavailable());
  }

  // On the answering thread, once the storing thread stored the request's
  // batches: one sync may cover the calls stored meanwhile too.
  void answer(Request& request, grpc::ByteBuffer* resp, grpc::ServerUnaryReactor* reactor) {
    // What the request stored is on the disk before it is acknowledged
    // (the client then lets its own copy go): one sync for all its batches.
    try {
      if (request.wrote) store_->sync();
    } catch (const DocdbError& e) {
      return reactor->Finish(toGrpc(e.status()));
    }
    {
      MutexLock lock(mu_);
      while (holdAnswers_ && !stopping_) cv_.waitFor(mu_, std::chrono::milliseconds(20));
    }
    // Nothing applied and the backend unreachable: the call fails as a whole.
    if (!request.applied && !request.failure.ok()) return reactor->Finish(request.failure);
    std::string answer;
    for (auto& outcome : request.outcomes) appendLengthField(answer, 1, outcome);
    grpc::Slice slice(answer);
    *resp = grpc::ByteBuffer(&slice, 1);
    reactor->Finish(grpc::Status::OK);
  }

  // A request as the client sends it, each batch's record in a slice of its
  // own after a slice with its field head: read without joining them.
  static bool splitSliced(const grpc::ByteBuffer& raw, Request& request, std::vector<std::string_view>* batches) {
    std::vector<grpc::Slice> slices;
    if (!raw.Dump(&slices).ok() || slices.size() % 2 != 0) return false;
    auto view = [](const grpc::Slice& s) { return std::string_view(reinterpret_cast<const char*>(s.begin()), s.size()); };
    for (size_t i = 0; i < slices.size(); i += 2) {
      std::string_view head = view(slices[i]);
      if (head.size() < 2 || head[0] != char((1 << 3) | 2)) return false;
      uint64_t length = 0;
      size_t at = 1;
      bool ended = false;
      for (int shift = 0; at < head.size() && shift < 64 && !ended; shift += 7) {
        uint8_t c = uint8_t(head[at++]);
        length |= uint64_t(c & 0x7f) << shift;
        ended = !(c & 0x80);
      }
      if (!ended || at != head.size() || length != slices[i + 1].size()) return false;
      batches->push_back(view(slices[i + 1]));
    }
    request.slices = std::move(slices);
    return true;
  }

  // The in-process client names its account (and whether it is the backend's service) in the call's metadata.
  static WriteRules::Caller callerOf(const grpc::CallbackServerContext& ctx) {
    WriteRules::Caller caller;
    const auto& metadata = ctx.client_metadata();
    if (auto it = metadata.find(BackendServer::kAccountHeader); it != metadata.end())
      caller.account.assign(it->second.data(), it->second.size());
    caller.service = metadata.find(BackendServer::kServiceHeader) != metadata.end();
    return caller;
  }

  // A stored document's fields; none when missing.
  std::optional<Map> storedFields(const std::string& key) const {
    std::string raw;
    if (!store_->get(key, &raw)) return std::nullopt;
    std::string_view document;
    if (!storedDocument(raw, &document)) throw DocdbError(ErrorCode::DataLoss, "damaged document");
    wire::Document d;
    Map fields;
    if (!d.ParseFromArray(document.data(), int(document.size())) || !decodeFields(d.fields(), fields))
      throw DocdbError(ErrorCode::DataLoss, "unreadable document");
    return fields;
  }

  static std::string textField(const Map& fields, const std::string& name) {
    auto it = fields.find(name);
    return it != fields.end() && it->second.type() == Value::Type::String ? it->second.stringValue() : std::string();
  }

  // Asks the rules of each document the batch writes; empty when all are allowed.
  template <class TouchedList, class Index>
  std::string checkRules(const Request& request, Batch& prepared, const TouchedList& touched, const Index& index) const {
    prepared.rulesReadBelowTop = false;
    // Each document as the batch leaves it, decoded once the rules read it:
    // writes the rules judge by their kind alone are never decoded.
    std::vector<std::optional<Map>> after(touched.size());
    std::vector<char> decoded(touched.size(), 0);
    const auto afterOf = [&](size_t i) -> const std::optional<Map>& {
      if (decoded[i]) return after[i];
      decoded[i] = 1;
      const auto& e = touched[i];
      if (!e.state.exists) return after[i];
      if (e.state.written) {
        after[i].emplace();
        decodeFields(*e.state.written, *after[i]);
      } else {
        after[i] = e.state.fields;
      }
      return after[i];
    };
    std::map<std::string, std::vector<Map>> found;  // of where, by collection, field and value
    WriteRules::Lookup lookup;
    // A document the batch does not write stays as stored while the batch is
    // checked: read once for all its writes (the project of every key).
    std::unordered_map<std::string, std::optional<Map>> read;
    lookup.get = [&](const ResourcePath& path) -> std::optional<Map> {
      std::string key = DocumentStore::documentKey(path);
      if (auto it = index.find(key); it != index.end()) return afterOf(it->second);
      auto it = read.find(key);
      if (it == read.end()) {
        if (path.size() != 2) prepared.rulesReadBelowTop = true;
        auto fields = storedFields(key);
        it = read.emplace(std::move(key), std::move(fields)).first;
      }
      return it->second;
    };
    lookup.where = [&](const std::string& collection, const std::string& field, const std::string& value) {
      const std::string name = collection + '\0' + field + '\0' + value;
      if (collection.find('/') != std::string::npos) prepared.rulesReadBelowTop = true;
      auto it = found.find(name);
      if (it != found.end()) return it->second;
      std::vector<Map> matching;
      store_->scan(DocumentStore::collectionPrefix(ResourcePath::parse(collection)),
                   [&](std::string_view, std::string_view raw) {
                     std::string_view document;
                     wire::Document d;
                     Map fields;
                     if (!storedDocument(raw, &document) || !d.ParseFromArray(document.data(), int(document.size())) ||
                         !decodeFields(d.fields(), fields))
                       return;
                     if (textField(fields, field) == value) matching.push_back(std::move(fields));
                   });
      return found.emplace(name, std::move(matching)).first->second;
    };
    const WriteRules::WriteCheck check = request.rules->writeChecks(request.caller, lookup);
    const WriteRules::WriteKind kindOf = request.rules->writeKinds(request.caller, lookup);
    std::unordered_map<std::string, std::string> answers;  // by kind
    wire::Path wirePath;  // reused: its strings keep their room from write to write
    for (size_t i = 0; i < touched.size(); ++i) {
      const auto& e = touched[i];
      const std::optional<Map> before = e.storedMissing ? std::nullopt : storedFields(*e.key);
      if (!before && !e.state.exists) continue;
      wirePath.ParseFromArray(e.path.data(), int(e.path.size()));
      const ResourcePath path = decodePath(wirePath);
      std::string kind = kindOf ? kindOf(path, before.has_value(), e.state.exists) : std::string();
      if (!kind.empty())
        if (auto it = answers.find(kind); it != answers.end()) {
          if (!it->second.empty()) return it->second;
          continue;
        }
      std::string why = check(path, before, afterOf(i));
      if (!kind.empty()) answers.emplace(std::move(kind), why);
      if (!why.empty()) return why;
    }
    return {};
  }

  static void prepare(std::string_view bytes, Batch& b) {
    int64_t batchId = 0;
    if (!parseCommitRecord(bytes, &b.clientId, &batchId, &b.writes)) {
      b = Batch{};
      b.unreadable = grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unreadable commit");
      return;
    }
    b.batchId = batchId;
    b.keys.reserve(b.writes.size());
    b.plain.resize(b.writes.size(), 0);
    std::vector<std::string_view> segments;
    try {
      for (size_t n = 0; n < b.writes.size(); ++n) {
        const RawWrite& w = b.writes[n];
        splitRawPath(w.path, &segments);
        if (segments.empty() || segments.size() % 2 != 0)
          throw DocdbError(ErrorCode::InvalidArgument, "not a document path");
        if (w.kind < wire::Write::SET || w.kind > wire::Write::DELETE)
          throw DocdbError(ErrorCode::InvalidArgument, "unknown write");
        if (segments.size() == 2) b.writesTopLevel = true;
        b.keys.push_back(DocumentStore::documentKey(segments));
        b.keyHashes.push_back(keyHash(b.keys.back()));
        if (w.kind == wire::Write::SET || w.kind == wire::Write::MERGE) {
          // Checked without decoding: a plain set is stored as it came.
          bool plain = false;
          if (!checkEncodedMap(w.fields, &plain)) throw DocdbError(ErrorCode::InvalidArgument, "unreadable write");
          b.plain[n] = plain;
        }
      }
      b.sortedHashes = b.keyHashes;
      std::sort(b.sortedHashes.begin(), b.sortedHashes.end());
    } catch (const DocdbError& e) {
      b = Batch{};
      b.unreadable = toGrpc(e.status());
    }
  }

  // Which merges of a batch have no document yet, looked up on the calling
  // thread before the batch is applied. A key written after the look-up is
  // looked up again when the batch is applied (writtenSince).
  void lookUpAhead(Batch& b) {
    if (!b.unreadable.ok()) return;
    b.lookedUpAfter = documentWrites_.load(std::memory_order_acquire);
    b.absent.assign(b.writes.size(), 0);
    thread_local std::string found;
    for (size_t n = 0; n < b.writes.size(); ++n) {
      if (b.writes[n].kind != wire::Write::MERGE) continue;
      try {
        b.absent[n] = !store_->get(b.keys[n], &found);
      } catch (const DocdbError&) {
        // Read again when applied, which answers the error.
      }
    }
    if (found.capacity() > (1 << 20)) std::string().swap(found);
  }
  static uint64_t keyHash(std::string_view key) { return std::hash<std::string_view>()(key); }
  // Whether a document write after the first `after` may have touched any
  // of the keys, by their sorted hashes (on the commit thread, which alone
  // begins writes): one walk along each write's sorted hashes.
  bool writtenSince(uint64_t after, const std::vector<uint64_t>& sortedHashes) const {
    return writtenSince(after, [&](const std::vector<uint64_t>& written) {
      for (size_t a = 0, b = 0; a < sortedHashes.size() && b < written.size();) {
        if (sortedHashes[a] == written[b]) return true;
        sortedHashes[a] < written[b] ? ++a : ++b;
      }
      return false;
    });
  }
  bool writtenSince(uint64_t after, uint64_t hash) const {
    return writtenSince(after, [&](const std::vector<uint64_t>& written) {
      return std::binary_search(written.begin(), written.end(), hash);
    });
  }
  template <class Meets>
  bool writtenSince(uint64_t after, const Meets& meets) const {
    if (after == documentWritesStarted_) return false;
    if (recentWrites_.empty() || recentWrites_.front().first > after + 1) return true;  // no longer known
    for (auto it = recentWrites_.rbegin(); it != recentWrites_.rend() && it->first > after; ++it)
      if (meets(it->second)) return true;
    return false;
  }
  // Notes a batch of documents about to be stored, for the look-ups made
  // ahead (on the commit thread, under mu_); its number.
  uint64_t beginDocumentWrite(const std::vector<uint64_t>& sortedHashes) EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    const uint64_t seq = ++documentWritesStarted_;
    if (recentWrites_.size() == kRecentWrites) recentWrites_.pop_front();
    recentWrites_.emplace_back(seq, sortedHashes);
    return seq;
  }
  // Stores a batch of documents noted as `seq`.
  void writeDocuments(leveldb::WriteBatch& batch, uint64_t seq) {
    // Published whether or not it fails: after a failure the store takes no more.
    struct Publish {
      std::atomic<uint64_t>& done;
      uint64_t seq;
      ~Publish() { done.store(seq, std::memory_order_release); }
    } publish{documentWrites_, seq};
    store_->write(batch);
  }
  // Until the batches handed to the storing thread are stored (under mu_).
  void waitForStores() EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    while (storing_ > 0) cv_.wait(mu_);
  }
  // Readers see no batch half stored, nor one stored before the version says so (under mu_).
  void waitForStoreWrite() EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    while (writing_) cv_.wait(mu_);
  }
  // A write batch kept from an earlier commit: a fresh one of a batch's size
  // costs more in page faults than the copying itself (under mu_).
  std::shared_ptr<leveldb::WriteBatch> takeBatch() EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    if (spareBatches_.empty()) return std::make_shared<leveldb::WriteBatch>();
    auto b = std::move(spareBatches_.back());
    spareBatches_.pop_back();
    b->Clear();
    return b;
  }
  void giveBack(std::shared_ptr<leveldb::WriteBatch> b) EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    if (b->ApproximateSize() > (16 << 20) || spareBatches_.size() >= 4) return;
    spareBatches_.push_back(std::move(b));
  }

  // A document a batch touched, and what the batch left of it.
  struct Touched {
    std::string_view path;  // a serialised wire::Path, in the request
    const std::string* key = nullptr;
    DocState state;
    bool sameAsWritten = false;
    bool storedMissing = false;  // known to be missing from the store
    int lastWrite = 0;
    std::string encoded;  // the fields of a decoded state
  };
  // Applies batch `i` of the request, or refuses it, and stores it with one
  // write before the next; its outcome is kept for the answer.
  void commitBatch(grpc::CallbackServerContext* ctx, const std::shared_ptr<Request>& shared, size_t i) {
    Request& request = *shared;
    Batch& prepared = request.batches[i];
    std::string& outcome = request.outcomes[i];
    MutexLock lock(mu_);
    while (delay_ && !offline_ && !stopping_ && !ctx->IsCancelled()) cv_.waitFor(mu_, std::chrono::milliseconds(20));
    takeFailureBefore(request);
    // The usual batch is applied here and stored on the storing thread.
    if (request.failure.ok() && !offline_ && !stopping_ && !ctx->IsCancelled() && !rejectWrites_ &&
        prepared.unreadable.ok() && !(prepared.batchId > 0 && prepared.batchId <= applied(prepared.clientId)) &&
        applyAhead(shared, i))
      return;
    // Any other once every batch before it is stored, all under the lock.
    waitForStores();
    takeFailureBefore(request);
    grpc::Status status;
    std::string response;
    if (!request.failure.ok() || offline_ || stopping_) {
      status = request.failure.ok() ? unavailable() : request.failure;
    } else if (ctx->IsCancelled()) {
      status = grpc::Status(grpc::StatusCode::CANCELLED, "cancelled");
    } else if (rejectWrites_) {
      status = grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "writes are refused by the backend");
    } else if (!prepared.unreadable.ok()) {
      status = prepared.unreadable;
    } else if (prepared.batchId > 0 && prepared.batchId <= applied(prepared.clientId)) {
      // Sent again (the answer was lost, or the client stopped before it
      // stored it): answered, not applied twice.
      status = answerAgain(prepared, &response);
    } else {
      auto batch = takeBatch();
      std::shared_ptr<const WatchEventBytes> event;
      status = applyBatch(request, prepared, version_ + 1, clock_ ? clock_() : Timestamp::now(), othersWatch(prepared),
                          *batch, &response, &event);
      if (status.ok()) {
        try {
          batch->Put(kVersionKey, std::to_string(version_ + 1));
          if (prepared.batchId > 0) batch->Put(appliedKey(prepared.clientId), std::to_string(prepared.batchId));
          writeDocuments(*batch, beginDocumentWrite(prepared.sortedHashes));
          if (prepared.batchId > 0) applied_[std::string(prepared.clientId)] = prepared.batchId;
        } catch (const DocdbError& e) {
          status = toGrpc(e.status());
        }
      } else if (isRefusal(status) && prepared.batchId > 0 && !isConflict(status, response)) {
        // A conflict is not kept: sent again, it is weighed again against the documents then.
        status = storeRefusal(prepared, status);
      }
      if (!status.ok() && !isConflict(status, response)) response.clear();
      giveBack(std::move(batch));
      if (stored_.capacity() > (1 << 20)) std::string().swap(stored_);
      if (status.ok()) {
        ++version_;
        request.applied = true;
        if (event)
          for (auto& w : watchers_)
            if (w.clientId != prepared.clientId) w.events.push_back(event);
        cv_.notifyAll();
      }
    }
    if (status.ok() || isRefusal(status)) request.wrote = true;
    if (!status.ok() && !isRefusal(status)) fail(request, status);
    if (!status.ok()) {
      appendVarintField(outcome, 1, uint64_t(int64_t(status.error_code())));
      appendLengthField(outcome, 2, status.error_message());
      if (!response.empty()) appendLengthField(outcome, 3, response);
    } else {
      appendLengthField(outcome, 3, response);
    }
  }

  static bool isConflict(const grpc::Status& s, const std::string& answer) {
    return s.error_code() == grpc::StatusCode::FAILED_PRECONDITION && !answer.empty();
  }

  // Whether another client watches: it is sent the batch's changes.
  bool othersWatch(const Batch& prepared) const EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    return std::any_of(watchers_.begin(), watchers_.end(),
                       [&](const Watcher& w) { return w.clientId != prepared.clientId; });
  }

  // Applies batch `i` without the lock and hands it to the storing thread,
  // which stores it once those before it are stored; false when the batch is
  // not applied so (refused, or a batch before it failed to store), and
  // nothing is changed then.
  bool applyAhead(const std::shared_ptr<Request>& request, size_t i) EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    Batch& prepared = request->batches[i];
    // A document a batch still storing writes is read once it is stored; so
    // is every one of the top-level collections the rules read, where a
    // batch still storing writes one of them.
    if (storing_ > 0 && ((request->rules && storingTopLevel_ > 0) ||
                         writtenSince(documentWrites_.load(std::memory_order_acquire), prepared.sortedHashes)))
      waitForStores();
    const bool storingMeanwhile = storing_ > 0;
    const int64_t version = version_ + storing_ + 1;
    const Timestamp commitTime = clock_ ? clock_() : Timestamp::now();
    const bool watched = othersWatch(prepared);
    auto batch = takeBatch();
    mu_.unlock();
    // Only this thread begins writes, so the store holds every document
    // the batch reads that no batch still storing writes.
    std::string response;
    std::shared_ptr<const WatchEventBytes> event;
    grpc::Status status = applyBatch(*request, prepared, version, commitTime, watched, *batch, &response, &event);
    if (status.ok()) {
      batch->Put(kVersionKey, std::to_string(version));
      if (prepared.batchId > 0) batch->Put(appliedKey(prepared.clientId), std::to_string(prepared.batchId));
    }
    mu_.lock();
    // A watcher that came meanwhile is sent the batch's changes too. Rules
    // that read below the top level may have read what a batch still
    // storing writes: applied again once it is stored.
    if (!status.ok() || version != version_ + storing_ + 1 || (!watched && othersWatch(prepared)) ||
        (storingMeanwhile && prepared.rulesReadBelowTop)) {
      giveBack(std::move(batch));
      return false;
    }
    const uint64_t seq = beginDocumentWrite(prepared.sortedHashes);
    ++storing_;
    if (prepared.writesTopLevel) ++storingTopLevel_;
    if (prepared.batchId > 0) applied_[std::string(prepared.clientId)] = prepared.batchId;
    auto store = [this, request, i, batch = std::move(batch), response = std::move(response),
                  event = std::move(event), version, seq]() mutable {
      storeApplied(*request, i, *batch, response, std::move(event), version, seq);
      MutexLock l(mu_);
      giveBack(std::move(batch));
    };
    if (!storer_.post(std::move(store))) {
      // Stopped: nothing of it stays noted as applied.
      --storing_;
      documentWrites_.store(seq, std::memory_order_release);
      applied_.erase(std::string(prepared.clientId));
      return false;
    }
    return true;
  }

  // On the storing thread: stores a batch applied ahead, in order, and
  // notes its outcome.
  void storeApplied(Request& request, size_t i, leveldb::WriteBatch& batch, const std::string& response,
                    std::shared_ptr<const WatchEventBytes> event, int64_t version, uint64_t seq) {
    const Batch& prepared = request.batches[i];
    grpc::Status status;
    {
      MutexLock lock(mu_);
      // A batch before it of the request failed to store: neither is this one.
      takeFailureBefore(request);
      if (!request.failure.ok())
        status = request.failure;
      else if (version != version_ + 1)
        status = grpc::Status(grpc::StatusCode::UNAVAILABLE, "a batch before it could not be stored");
      writing_ = status.ok();
    }
    if (status.ok()) {
      try {
        writeDocuments(batch, seq);
      } catch (const DocdbError& e) {
        status = toGrpc(e.status());
      }
    } else {
      documentWrites_.store(seq, std::memory_order_release);
    }
    {
      MutexLock lock(mu_);
      writing_ = false;
      --storing_;
      if (prepared.writesTopLevel) --storingTopLevel_;
      if (status.ok()) {
        version_ = version;
        request.applied = true;
        request.wrote = true;
        if (event)
          for (auto& w : watchers_)
            if (w.clientId != prepared.clientId) w.events.push_back(event);
      } else {
        // Read again from the store: what it holds is what was applied.
        applied_.erase(std::string(prepared.clientId));
        if (isRefusal(status)) request.wrote = true;
        if (!isRefusal(status)) fail(request, status);
      }
      cv_.notifyAll();
    }
    std::string& outcome = request.outcomes[i];
    if (!status.ok()) {
      appendVarintField(outcome, 1, uint64_t(int64_t(status.error_code())));
      appendLengthField(outcome, 2, status.error_message());
    } else {
      appendLengthField(outcome, 3, response);
    }
  }

  // The highest batch of the client applied or refused.
  int64_t applied(std::string_view clientId) EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    auto it = applied_.find(std::string(clientId));
    if (it != applied_.end()) return it->second;
    std::string v;
    int64_t id = 0;
    if (store_->get(appliedKey(clientId), &v)) id = std::stoll(v);
    applied_.emplace(std::string(clientId), id);
    return id;
  }

  grpc::Status storeRefusal(const Batch& prepared, const grpc::Status& refusal) EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    std::string record;
    appendVarintField(record, 1, uint64_t(int64_t(refusal.error_code())));
    appendLengthField(record, 2, refusal.error_message());
    leveldb::WriteBatch b;
    b.Put(appliedKey(prepared.clientId), std::to_string(prepared.batchId));
    b.Put(refusalKey(prepared.clientId, prepared.batchId), record);
    try {
      store_->write(b);
    } catch (const DocdbError& e) {
      return toGrpc(e.status());
    }
    applied_[std::string(prepared.clientId)] = prepared.batchId;
    return refusal;
  }

  // The answer to a batch applied before: its refusal again, or the
  // documents it wrote as they are now.
  grpc::Status answerAgain(const Batch& prepared, std::string* answer) EXCLUSIVE_LOCKS_REQUIRED(mu_) {
    try {
      std::string refusal;
      if (store_->get(refusalKey(prepared.clientId, prepared.batchId), &refusal)) {
        wire::CommitOutcome o;
        if (!o.ParseFromString(refusal)) return grpc::Status(grpc::StatusCode::DATA_LOSS, "unreadable refusal");
        return grpc::Status(grpc::StatusCode(o.code()), o.message());
      }
      std::string& out = *answer;
      appendCommitResponseHead(out, clock_ ? clock_() : Timestamp::now(), version_);
      std::unordered_map<std::string_view, size_t> last;  // each document's last write
      for (size_t n = 0; n < prepared.writes.size(); ++n) last[prepared.keys[n]] = n;
      std::string result, stored;
      for (size_t n = 0; n < prepared.writes.size(); ++n) {
        if (last[prepared.keys[n]] != n) continue;
        std::optional<std::string_view> document;
        if (store_->get(prepared.keys[n], &stored)) {
          std::string_view found;
          if (!storedDocument(stored, &found)) return damaged();
          document = found;
        }
        appendDocumentResult(out, 3, prepared.writes[n].path, document.has_value(), document, false, int64_t(n), result);
      }
      return grpc::Status::OK;
    } catch (const DocdbError& e) {
      return toGrpc(e.status());
    }
  }

  // Applies one batch at `version` and adds its records to `batch`; `answer`
  // gets a serialised wire::CommitResponse.
  // Changes nothing else: a batch applied ahead and not stored then is
  // applied again.
  grpc::Status applyBatch(const Request& request, Batch& prepared, int64_t version, Timestamp commitTime, bool othersWatch,
                          leveldb::WriteBatch& batch, std::string* answer, std::shared_ptr<const WatchEventBytes>* eventOut) {
    const std::vector<RawWrite>& writes = prepared.writes;
    const std::string_view* clientId = &prepared.clientId;
    try {
      // The state of each touched document; later writes of the batch see
      // the earlier ones. A plain set keeps its fields encoded as written.
      std::unordered_map<std::string_view, size_t> index;  // by document key
      std::vector<Touched> touched;
      touched.reserve(writes.size());
      // Whether documents of the batch were written since they were looked
      // up ahead; then each such key is asked about on its own.
      if (prepared.absent.empty()) prepared.absent.assign(writes.size(), 0);
      const bool written = std::any_of(prepared.absent.begin(), prepared.absent.end(), [](char a) { return a; }) &&
                           writtenSince(prepared.lookedUpAfter, prepared.sortedHashes);
      index.reserve(writes.size());
      std::vector<size_t> conflicts;  // the documents made over values changed since
      std::optional<std::string> conflictPath;
      for (size_t n = 0; n < writes.size(); ++n) {
        const RawWrite& ww = writes[n];
        auto [it, added] = index.emplace(prepared.keys[n], touched.size());
        if (added) {
          Touched& fresh = touched.emplace_back();
          fresh.path = ww.path;
          fresh.key = &prepared.keys[n];
          // A merge onto a document that was missing when looked up ahead,
          // and not written since, is not looked up again.
          const bool knownMissing =
              ww.kind == wire::Write::MERGE && prepared.absent[n] &&
              (!written || !writtenSince(prepared.lookedUpAfter, prepared.keyHashes[n]));
          fresh.storedMissing = knownMissing;
          if (ww.kind != wire::Write::SET && ww.kind != wire::Write::DELETE && !knownMissing) {
            std::string raw;
            fresh.storedMissing = true;
            if (store_->get(prepared.keys[n], &raw)) {
              fresh.storedMissing = false;
              std::string_view document;
              if (!storedDocument(raw, &document)) return damaged();
              wire::Document d;
              if (!d.ParseFromArray(document.data(), int(document.size())))
                return grpc::Status(grpc::StatusCode::DATA_LOSS, "unreadable document");
              Map fields;
              if (!decodeFields(d.fields(), fields))
                return grpc::Status(grpc::StatusCode::DATA_LOSS, "unreadable document");
              fresh.state.exists = true;
              fresh.state.fields = std::move(fields);
            }
          }
        }
        Touched& e = touched[it->second];
        e.lastWrite = int(n);
        // A plain merge onto no document leaves exactly what it wrote, as a
        // plain set does (an import's writes): stored as it came, not
        // decoded, merged and encoded again.
        const bool writtenWhole =
            ww.kind == wire::Write::SET || (ww.kind == wire::Write::MERGE && !e.state.exists);
        // A merge made over fields seen absent, onto no document, meets no
        // change since (an import's new keys): it too leaves what it wrote.
        const bool overNothingSeen = ww.kind == wire::Write::MERGE && !e.state.exists && ww.seenAbsentOnly;
        if (prepared.plain[n] && writtenWhole && (!ww.hasUpdates || overNothingSeen)) {
          e.state = DocState{true, ww.fields, std::nullopt};
          e.sameAsWritten = true;
          continue;
        }
        if (ww.kind == wire::Write::DELETE) {
          e.state = DocState{};
          e.sameAsWritten = true;
          continue;
        }
        Write w = decodeRawWrite(ww);
        validateWrite(w);
        std::optional<Map> base;
        if (e.state.exists && e.state.written) {
          base.emplace();
          decodeFields(*e.state.written, *base);
        } else if (e.state.exists) {
          base = std::move(e.state.fields);
        }
        if (w.kind == Write::Kind::Update && !base)
          return grpc::Status(grpc::StatusCode::NOT_FOUND, "no document to update: " + w.path.canonical());
        // Every write of the batch is weighed, so that the refusal brings all the newer documents at once;
        // applied all the same, so that the rules see the batch whole, as the team server's do.
        if (!changedSinceSeen(base, w).empty()) {
          if (std::find(conflicts.begin(), conflicts.end(), it->second) == conflicts.end()) conflicts.push_back(it->second);
          if (!conflictPath) conflictPath = w.path.canonical();
        }
        auto next = applyWrite(base, w, commitTime);
        e.state = DocState{next.has_value(), std::nullopt, std::move(next)};
        e.sameAsWritten = false;
      }
      if (request.rules) {
        std::string why = checkRules(request, prepared, touched, index);
        if (!why.empty()) return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, why);
      }
      if (conflictPath) {
        // Refused with the documents as they are, for the writer to show beside its own.
        std::string& out = *answer;
        out.clear();
        appendCommitResponseHead(out, commitTime, 0);
        std::string raw, result;
        for (size_t at : conflicts) {
          const Touched& t = touched[at];
          std::optional<std::string_view> document;
          if (store_->get(*t.key, &raw)) {
            std::string_view found;
            if (!storedDocument(raw, &found)) return damaged();
            document = found;
          }
          appendDocumentResult(out, 3, t.path, document.has_value(), document, false, int64_t(t.lastWrite), result);
        }
        return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, std::string(kChangedSinceSeen) + ": " + *conflictPath);
      }
      // The only step left that can fail; after it the records go straight
      // into the request's batch.
      for (auto& e : touched)
        if (e.state.exists && !e.state.written) e.encoded = encodeFields(*e.state.fields);
      std::string event;  // the watchers' message, when others watch
      if (othersWatch) {
        // Its size at once: grown by doubling, it took fresh pages several times over.
        size_t bytes = 32 + clientId->size();
        for (const auto& e : touched)
          bytes += 64 + e.path.size() + (e.state.written ? e.state.written->size() : e.encoded.size());
        event.reserve(bytes);
        appendLengthField(event, 1, *clientId);
        if (version != 0) appendVarintField(event, 2, uint64_t(version));
      }
      // The answer, written as protobuf would: commit time, version, then a
      // result per document in the order first written.
      std::string& out = *answer;
      out.reserve(32 + touched.size() * 64);
      appendCommitResponseHead(out, commitTime, version);
      std::string& stored = stored_;
      std::string result;
      for (auto& e : touched) {
        std::optional<std::string_view> sent;  // the document, unless the writer holds it
        if (e.state.exists) {
          std::string_view document = encodeSealedDocument(
              e.path, e.state.written ? *e.state.written : std::string_view(e.encoded), commitTime, version, stored);
          if (!e.sameAsWritten) sent = document;
          if (othersWatch) appendDocumentResult(event, 3, e.path, true, document, false, 0, result);
          batch.Put(*e.key, stored);
        } else {
          batch.Delete(*e.key);
          if (othersWatch) appendDocumentResult(event, 3, e.path, false, std::nullopt, false, 0, result);
        }
        appendDocumentResult(out, 3, e.path, e.state.exists, sent, e.sameAsWritten, int64_t(e.lastWrite), result);
      }
      if (othersWatch) *eventOut = std::make_shared<const WatchEventBytes>(std::move(event));
      return grpc::Status::OK;
    } catch (const DocdbError& e) {
      return toGrpc(e.status());
    }
  }

  grpc::Status GetDocument(grpc::ServerContext*, const wire::GetRequest* req, wire::GetResponse* resp) override {
    MutexLock lock(mu_);
    if (offline_ || stopping_) return unavailable();
    holdRead();
    waitForStoreWrite();
    try {
      ResourcePath path = decodePath(req->path());
      std::string raw;
      auto* r = resp->mutable_result();
      *r->mutable_path() = req->path();
      if (store_->get(DocumentStore::documentKey(path), &raw)) {
        std::string_view document;
        if (!storedDocument(raw, &document)) return damaged();
        if (!r->mutable_document()->ParseFromArray(document.data(), int(document.size())))
          return grpc::Status(grpc::StatusCode::DATA_LOSS, "unreadable document");
        r->set_exists(true);
      }
      resp->set_read_version(version_);
      return grpc::Status::OK;
    } catch (const DocdbError& e) {
      return toGrpc(e.status());
    }
  }

  // The answer is written as the documents come, its fields as the store
  // holds them, rather than built as a message and serialised after: that
  // held every answered document twice more, a large collection's hundreds
  // of megabytes. Each query runs on a thread of its own, as the others'
  // calls go on meanwhile.
  grpc::ServerUnaryReactor* RunQuery(grpc::CallbackServerContext* ctx, const grpc::ByteBuffer* req,
                                     grpc::ByteBuffer* resp) override {
    auto* reactor = ctx->DefaultReactor();
    auto query = std::make_shared<wire::StructuredQuery>();
    grpc::Slice whole;
    if ((!req->TrySingleSlice(&whole).ok() && !req->DumpToSingleSlice(&whole).ok()) ||
        !query->ParseFromArray(whole.begin(), int(whole.size()))) {
      reactor->Finish(grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unreadable query"));
      return reactor;
    }
    {
      MutexLock lock(mu_);
      if (stopping_) {
        reactor->Finish(unavailable());
        return reactor;
      }
      ++queries_;
    }
    auto run = [this, query, resp, reactor] {
      auto* answer = new std::string;
      grpc::Status status;
      try {
        status = runQuery(query.get(), *answer);
      } catch (const std::bad_alloc&) {
        status = grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "the backend has too little memory for this answer");
      } catch (const std::exception& e) {
        status = grpc::Status(grpc::StatusCode::INTERNAL, e.what());
      }
      {
        MutexLock lock(mu_);
        if (holdQueryAnswers_) {
          ++queryAnswersHeld_;
          while (holdQueryAnswers_ && !stopping_) cv_.waitFor(mu_, std::chrono::milliseconds(20));
          --queryAnswersHeld_;
        }
      }
      if (status.ok()) {
        sanitizerRelease(answer->data());
        grpc::Slice slice(
            answer->data(), answer->size(),
            [](void* p) {
              auto* bytes = static_cast<std::string*>(p);
              sanitizerAcquire(bytes->data());
              delete bytes;
            },
            answer);
        *resp = grpc::ByteBuffer(&slice, 1);
      } else {
        delete answer;
      }
      reactor->Finish(status);
      MutexLock lock(mu_);
      if (--queries_ == 0) cv_.notifyAll();
    };
    try {
      std::thread(run).detach();
    } catch (const std::system_error&) {
      {
        MutexLock lock(mu_);
        --queries_;
      }
      cv_.notifyAll();
      reactor->Finish(grpc::Status(grpc::StatusCode::UNAVAILABLE, "the backend cannot start a query"));
    }
    return reactor;
  }
  grpc::Status runQuery(const wire::StructuredQuery* req, std::string& answer) {
    MutexLock lock(mu_);
    if (offline_ || stopping_ || queriesAnswered_ == 0) return unavailable();
    if (queriesAnswered_ > 0) --queriesAnswered_;
    holdRead();
    waitForStoreWrite();
    try {
      QueryPlan plan = decodeQuery(*req);
      plan.validate();
      // Fields stay encoded: the filters are tested on the bytes, so only the
      // documents that may match are kept, and only those returned decoded.
      // The collection is read in key ranges at once, each into its own part.
      // A filter an index answers (the changes since a date a load asks
      // for): the first such query builds the index in its scan, the next
      // ones read only the documents it may match, until the collection is
      // written to again.
      struct Part {
        std::vector<Document> docs;
        std::vector<std::string> again;
        std::string scratch;
        bool bad = false;
        std::optional<CacheIndex::Builder> building;
        DocumentStore::MappedKeeper mapped;
      };
      const std::string prefix = DocumentStore::collectionPrefix(plan.collection);
      IdPage page;
      const bool paged = plan.pagesById(&page);
      const FilterTerm* indexed = paged ? nullptr : CacheIndex::indexableFilter(plan);
      const uint64_t generation = store_->generation(prefix);
      std::vector<CacheIndex::Entry*> hits;
      const bool fromIndex = indexed && index_.candidates(prefix, *indexed, generation, &hits);
      std::vector<Part> parts(fromIndex || paged ? 1 : DocumentStore::scanThreads());
      if (indexed && !fromIndex)
        for (auto& part : parts) part.building.emplace(prefix, indexed->field, generation);
      bool failedChecksum = false;
      // `checkKey` when leveldb did not check the record: its path must name `key`.
      auto consider = [this, &plan](Part& part, std::string_view document, std::string_view key, bool checkKey) {
        RawDocument d;
        if (!readRawDocument(document, &d) || (checkKey && !keyNamesPath(key, d.path, part.scratch))) {
          part.bad = true;
          return;
        }
        if (part.building) part.building->add(key, d.fields, 0, 0);
        // What arrived after a version: the others are not copied out at all.
        if (!plan.mayMatchVersion(d.version) || !plan.mayMatchEncoded(d.fields)) return;
        wire::Path path;
        wire::Timestamp time;
        if (!path.ParseFromArray(d.path.data(), int(d.path.size())) ||
            !time.ParseFromArray(d.updateTime.data(), int(d.updateTime.size()))) {
          part.bad = true;
          return;
        }
        // Fields in a mapped table file stay where it holds them.
        auto file = part.mapped.keep(*store_, d.fields);
        auto data = file ? DocumentData::fromShared(std::move(file), d.fields)
                         : DocumentData::fromEncoded(std::string(d.fields));
        part.docs.push_back(Document{decodePath(path), std::move(data), decodeTimestamp(time), d.version});
      };
      // A checked read (leveldb's block checksums and the record's own).
      auto considerChecked = [&](Part& part, std::string_view key, std::string_view v) {
        std::string_view document;
        if (part.bad) return;
        if (!storedDocument(v, &document)) {
          part.bad = failedChecksum = true;
          return;
        }
        consider(part, document, key, false);
      };
      if (paged) {
        // As the scan below: a record's own checksum stands in for leveldb's
        // (in software, about a fifth of a large page's read); one without
        // it is read again, checked.
        readPage(plan, prefix, page, [&](std::string_view key, std::string_view v) {
          Part& part = parts[0];
          const size_t before = part.docs.size();
          std::string_view document;
          if (part.bad) return false;
          if (unsealStoredDocument(v, &document) == StoredRecord::Sealed)
            consider(part, document, key, true);
          else
            store_->getSorted({std::string(key)}, [&](std::string_view k, std::string_view checked) {
              considerChecked(part, k, checked);
            });
          return part.docs.size() > before;
        }, [&] { return parts[0].bad; }, parts[0].docs);
      } else if (fromIndex) {
        // In key order, as a scan finds them; each is tested whole below.
        std::vector<std::string> keys;
        for (CacheIndex::Entry* h : hits)
          if (!h->known || filterMatchesValue(*indexed, &h->value)) keys.push_back(h->id);
        std::sort(keys.begin(), keys.end());
        store_->getSorted(keys, [&](std::string_view key, std::string_view v) { considerChecked(parts[0], key, v); });
      } else {
        // Each record's own checksum stands in for leveldb's block checksums,
        // which cost several times as much. Records without one (written
        // before records had it) or that fail it are read again, checked.
        store_->scanInParts(
            prefix, parts.size(),
            [&](size_t at, std::string_view key, std::string_view v) {
              Part& part = parts[at];
              std::string_view document;
              if (part.bad) return;
              // Tables are mapped into memory, and the next entry follows this
              // value: fetched now, its wait overlaps this record's checksum (a
              // prefetch of memory that is not there does nothing).
              for (size_t ahead = 0; ahead < 4096; ahead += 64) __builtin_prefetch(v.data() + v.size() + ahead);
              if (unsealStoredDocument(v, &document) == StoredRecord::Sealed)
                consider(part, document, key, true);
              else
                part.again.emplace_back(key);
            },
            false);
      }
      std::vector<Document> docs;
      bool bad = false;
      for (auto& part : parts) {
        if (!part.bad && !part.again.empty())
          store_->getSorted(part.again, [&](std::string_view key, std::string_view v) { considerChecked(part, key, v); });
        bad = part.bad;
        if (bad) break;
        std::move(part.docs.begin(), part.docs.end(), std::back_inserter(docs));
      }
      // Every document of the scan went into the index (no write since: the
      // lock is held), in key order part after part.
      if (!bad && !failedChecksum && indexed && !fromIndex && store_->generation(prefix) == generation) {
        CacheIndex::Builder built(prefix, indexed->field, generation);
        for (auto& part : parts) built.take(std::move(*part.building));
        index_.store(std::move(built));
      }
      if (failedChecksum) return damaged();
      if (bad) return grpc::Status(grpc::StatusCode::DATA_LOSS, "unreadable document");
      const int64_t readVersion = version_;
      lock.unlock();
      // Each document goes once it is in the answer: the answer alone grows.
      auto found = plan.run(std::move(docs));
      std::vector<std::string> paths(found.size());
      size_t bytes = 16;
      for (size_t i = 0; i < found.size(); ++i) {
        wire::Path path;
        encodePath(found[i].path, &path);
        path.SerializeToString(&paths[i]);
        bytes += paths[i].size() + found[i].data->encoded().size() + 48;
      }
      answer.reserve(bytes);
      for (size_t i = 0; i < found.size(); ++i) {
        appendAnswerDocument(answer, paths[i], found[i].data->encoded(), found[i].updateTime, found[i].version);
        found[i] = Document();
        std::string().swap(paths[i]);
      }
      appendAnswerReadVersion(answer, readVersion);
      return grpc::Status::OK;
    } catch (const DocdbError& e) {
      return toGrpc(e.status());
    }
  }

  // A page by document id read from its first id on, rather than the whole
  // collection. Keys hold ids escaped, which keeps the ids' order but for
  // "/": its "%2F" sorts before the characters '&' to '.', which sort before
  // "/" in an id. So ids after the cursor are the keys from its own on (less
  // those of smaller ids) and, where the cursor has one of those characters,
  // the keys of its first part followed by an escaped "/"; these ranges are
  // read in key order. The read ends once `limit` documents match and no key
  // still to come can hold a smaller id than the largest of them: any such
  // key shares that id's part before its first "/" and goes on with one of
  // '&' to '.', so it comes before that part followed by "/". `take` tests a
  // document into `docs` (the candidates, a superset of the page): false
  // when it is not one; `failed` ends the read. A page with a last id ends
  // at the first key that cannot hold an id up to it, found the same way.
  void readPage(const QueryPlan& plan, const std::string& prefix, const IdPage& page,
                const std::function<bool(std::string_view, std::string_view)>& take,
                const std::function<bool()>& failed, std::vector<Document>& docs) {
    struct Range {
      std::string start, within;
    };
    const auto& from = page.from;
    const bool inclusive = page.fromInclusive;
    const auto& to = page.to;
    std::string stop;  // with a last id: keys from here on hold none up to it
    if (to) {
      const size_t slash = to->find('/');
      stop = prefix;
      if (slash != std::string::npos) {
        ResourcePath::appendEscaped(stop, std::string_view(*to).substr(0, slash));
        stop += '/';
      } else {
        ResourcePath::appendEscaped(stop, *to);
        if (page.toInclusive) stop += '\0';
      }
    }
    std::vector<Range> ranges;
    std::string escaped = prefix;
    if (from) {
      for (char c : *from) {
        if (c >= '&' && c <= '.') ranges.push_back({escaped + "%2F", escaped + "%2F"});
        ResourcePath::appendEscaped(escaped, std::string_view(&c, 1));
      }
    }
    ranges.push_back({escaped, prefix});
    // The matching ids so far, the largest on top, `limit` at most.
    std::priority_queue<std::string> largest;
    const auto limit = static_cast<size_t>(plan.limit);
    std::string bound;  // the first key that cannot hold a smaller id than the top's; empty: none left
    bool done = false;
    for (const auto& range : ranges) {
      if (done) break;
      store_->scanFrom(range.within, range.start, [&](std::string_view key, std::string_view v) {
        if ((largest.size() >= limit && (bound.empty() || key >= bound)) || (to && key >= stop)) {
          done = true;
          return false;
        }
        if (!take(key, v)) {
          done = failed();
          return !done;
        }
        const Document& d = docs.back();
        const std::string& id = d.path.lastSegment();
        if ((from && (id < *from || (id == *from && !inclusive))) ||
            (to && (id > *to || (id == *to && !page.toInclusive)))) {
          docs.pop_back();
          return true;
        }
        if (!plan.matches(d)) return true;
        largest.push(id);
        if (largest.size() > limit) largest.pop();
        if (largest.size() >= limit) {
          const std::string& top = largest.top();
          const size_t slash = top.find('/');
          bound.clear();
          if (slash != std::string::npos) {
            bound = prefix;
            ResourcePath::appendEscaped(bound, std::string_view(top).substr(0, slash));
            bound += '/';
          }
        }
        return true;
      }, false);
    }
  }

  grpc::Status Watch(grpc::ServerContext* ctx, const wire::WatchRequest* req,
                     grpc::ServerWriter<wire::WatchEvent>* writer) override {
    MutexLock lock(mu_);
    if (offline_ || stopping_) return unavailable();
    // Its first version covers every batch applied before it watched: those
    // after it send it their changes.
    waitForStores();
    watchers_.push_back(Watcher{req->client_id(), {}});
    auto self = std::prev(watchers_.end());
    wire::WatchEvent hello;
    hello.set_version(version_);
    lock.unlock();
    bool ok = writer->Write(hello);
    lock.lock();
    while (ok && !offline_ && !stopping_ && !ctx->IsCancelled()) {
      if (self->events.empty() || holdEvents_) {
        cv_.waitFor(mu_, std::chrono::milliseconds(50));
        continue;
      }
      auto ev = self->events.front();
      self->events.pop_front();
      lock.unlock();
      ok = writer->Write(ev->message());
      lock.lock();
    }
    watchers_.erase(self);
    return unavailable();
  }

 private:
  // A batch refused for what it asks, as opposed to one that failed.
  static bool isRefusal(const grpc::Status& s) {
    switch (s.error_code()) {
      case grpc::StatusCode::INVALID_ARGUMENT:
      case grpc::StatusCode::NOT_FOUND:
      case grpc::StatusCode::PERMISSION_DENIED:
      case grpc::StatusCode::FAILED_PRECONDITION: return true;
      default: return false;
    }
  }
  static grpc::Status unavailable() { return grpc::Status(grpc::StatusCode::UNAVAILABLE, "the backend is offline"); }
  static grpc::Status toGrpc(const Status& s) {
    grpc::StatusCode c = grpc::StatusCode::INTERNAL;
    if (s.code() == ErrorCode::InvalidArgument) c = grpc::StatusCode::INVALID_ARGUMENT;
    if (s.code() == ErrorCode::DataLoss) c = grpc::StatusCode::DATA_LOSS;
    if (s.code() == ErrorCode::ResourceExhausted)
      return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED, "the backend cannot store writes: " + s.message());
    return grpc::Status(c, s.message());
  }

  Mutex mu_;
  CondVar cv_;
  std::unique_ptr<DocumentStore> store_;
  CacheIndex index_ GUARDED_BY(mu_);  // as the store's writes are
  std::vector<std::shared_ptr<leveldb::WriteBatch>> spareBatches_ GUARDED_BY(mu_);
  std::string stored_;  // one document's record, reused on the commit thread
  int64_t version_ GUARDED_BY(mu_) = 0;
  bool offline_ GUARDED_BY(mu_) = false;
  bool rejectWrites_ GUARDED_BY(mu_) = false;
  std::shared_ptr<const WriteRules> rules_ GUARDED_BY(mu_);
  bool delay_ GUARDED_BY(mu_) = false;
  bool holdEvents_ GUARDED_BY(mu_) = false;
  bool holdAnswers_ GUARDED_BY(mu_) = false;
  int queriesAnswered_ GUARDED_BY(mu_) = -1;  // negative: every one
  bool holdReads_ GUARDED_BY(mu_) = false;
  int readsHeld_ GUARDED_BY(mu_) = 0;
  bool holdQueryAnswers_ GUARDED_BY(mu_) = false;
  int queryAnswersHeld_ GUARDED_BY(mu_) = 0;
  bool stopping_ GUARDED_BY(mu_) = false;
  std::function<Timestamp()> clock_ GUARDED_BY(mu_);
  std::map<std::string, int64_t> applied_ GUARDED_BY(mu_);  // what appliedKey holds, as read
  int queries_ GUARDED_BY(mu_) = 0;       // queries running on threads of their own
  int storing_ GUARDED_BY(mu_) = 0;       // batches handed to the storing thread and not stored yet
  int storingTopLevel_ GUARDED_BY(mu_) = 0;  // of them, those writing a document of a top-level collection
  bool writing_ GUARDED_BY(mu_) = false;  // the storing thread writes one
  // Document writes begun (on the commit thread, under mu_) and ended; the keys of the last ones, by number.
  static constexpr size_t kRecentWrites = 64;
  // Not marked: the commit thread reads them without the lock, as it alone writes them.
  uint64_t documentWritesStarted_ = 0;
  std::atomic<uint64_t> documentWrites_{0};
  std::deque<std::pair<uint64_t, std::vector<uint64_t>>> recentWrites_;
  std::list<Watcher> watchers_ GUARDED_BY(mu_);
  std::map<std::string, ClientTurns> turns_ GUARDED_BY(mu_);  // by client id
  SerialQueue answerer_{"docdb.answering"};  // syncs and answers each call in turn
  SerialQueue storer_{"docdb.storing"};  // its thread uses the members above
  SerialQueue committer_;               // last: its thread posts to the storing thread
};

BackendServer::BackendServer(const std::filesystem::path& folder) : service_(std::make_unique<Service>(folder)) {
  grpc::ServerBuilder builder;
  // Batches have no size limit, so neither have the messages that carry them.
  builder.SetMaxReceiveMessageSize(std::numeric_limits<int>::max());
  builder.SetMaxSendMessageSize(std::numeric_limits<int>::max());
  builder.RegisterService(service_.get());
  server_ = builder.BuildAndStart();
  if (!server_) throw DocdbError(ErrorCode::Internal, "cannot start the embedded backend");
}

BackendServer::~BackendServer() {
  service_->shutdown();
  server_->Shutdown(std::chrono::system_clock::now() + std::chrono::seconds(2));
  server_->Wait();
}

std::shared_ptr<grpc::Channel> BackendServer::channel() {
  grpc::ChannelArguments args;
  args.SetMaxReceiveMessageSize(-1);
  args.SetMaxSendMessageSize(-1);
  return server_->InProcessChannel(args);
}

void BackendServer::setOffline(bool offline) { service_->setOffline(offline); }
bool BackendServer::isOffline() const { return service_->isOffline(); }
void BackendServer::setRejectWrites(bool reject) { service_->setRejectWrites(reject); }
void BackendServer::setDelayAcknowledgements(bool delay) { service_->setDelay(delay); }
void BackendServer::setClock(std::function<Timestamp()> clock) { service_->setClock(std::move(clock)); }
void BackendServer::setHoldWatchEvents(bool hold) { service_->setHoldWatchEvents(hold); }
void BackendServer::setHoldAnswers(bool hold) { service_->setHoldAnswers(hold); }
void BackendServer::setQueriesAnswered(int count) { service_->setQueriesAnswered(count); }
void BackendServer::setHoldReads(bool hold) { service_->setHoldReads(hold); }
int BackendServer::readsHeld() const { return service_->readsHeld(); }
int BackendServer::callsWaiting() const { return service_->callsWaiting(); }
void BackendServer::setHoldQueryAnswers(bool hold) { service_->setHoldQueryAnswers(hold); }
int BackendServer::queryAnswersHeld() const { return service_->queryAnswersHeld(); }
void BackendServer::setWriteRules(std::shared_ptr<const WriteRules> rules) { service_->setWriteRules(std::move(rules)); }

}  // namespace platform::docdb::internal
