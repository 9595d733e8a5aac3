#include "platform/docdb/internal/BackendServer.h"

#include <grpcpp/grpcpp.h>

#include <deque>
#include <map>
#include <unordered_map>

#include "platform/docdb/DocdbError.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/DocumentStore.h"
#include "platform/docdb/internal/SerialQueue.h"
#include "platform/docdb/internal/WireFormat.h"
#include "docdb.grpc.pb.h"

namespace platform::docdb::internal {

static const char* const kVersionKey = "!version";

namespace {
struct Watcher {
  std::string clientId;
  std::deque<std::shared_ptr<const wire::WatchEvent>> events;
};
}  // namespace

class BackendServer::Service final
    : public wire::DocumentService::WithRawCallbackMethod_Commit<wire::DocumentService::Service> {
 public:
  explicit Service(const std::filesystem::path& folder)
      : store_(DocumentStore::open(folder, "backend")), committer_("docdb.backend") {
    std::string v;
    if (store_->get(kVersionKey, &v)) version_ = std::stoll(v);
  }

  void shutdown() {
    {
      std::lock_guard lock(mu_);
      stopping_ = true;
      cv_.notify_all();
    }
    // Queued commits finish (as unavailable) before the server waits for them.
    committer_.stop();
  }

  void setOffline(bool offline) {
    std::lock_guard lock(mu_);
    offline_ = offline;
    cv_.notify_all();
  }
  bool isOffline() {
    std::lock_guard lock(mu_);
    return offline_;
  }
  void setRejectWrites(bool reject) {
    std::lock_guard lock(mu_);
    rejectWrites_ = reject;
  }
  void setDelay(bool delay) {
    std::lock_guard lock(mu_);
    delay_ = delay;
    cv_.notify_all();
  }
  void setClock(std::function<Timestamp()> clock) {
    std::lock_guard lock(mu_);
    clock_ = std::move(clock);
  }

  // Commits arrive as raw bytes and are read in place (no parse into
  // messages, no copy on the in-process channel); they run in order on the
  // backend's own commit thread, so a delayed one holds no gRPC thread.
  grpc::ServerUnaryReactor* Commit(grpc::CallbackServerContext* ctx, const grpc::ByteBuffer* req,
                                   grpc::ByteBuffer* resp) override {
    auto* reactor = ctx->DefaultReactor();
    bool posted = committer_.post([this, ctx, req, resp, reactor] {
      wire::CommitResponse response;
      grpc::Status status = commit(ctx, *req, &response);
      if (status.ok()) {
        std::string bytes = response.SerializeAsString();
        grpc::Slice slice(bytes);
        *resp = grpc::ByteBuffer(&slice, 1);
      }
      reactor->Finish(status);
    });
    if (!posted) reactor->Finish(unavailable());
    return reactor;
  }

  grpc::Status commit(grpc::CallbackServerContext* ctx, const grpc::ByteBuffer& request, wire::CommitResponse* resp) {
    grpc::Slice whole;
    if (!request.DumpToSingleSlice(&whole).ok())
      return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unreadable commit");
    std::string_view bytes(reinterpret_cast<const char*>(whole.begin()), whole.size());
    std::string_view clientId;
    int64_t batchId = 0;
    std::vector<RawWrite> writes;
    if (!parseCommitRecord(bytes, &clientId, &batchId, &writes))
      return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unreadable commit");
    std::unique_lock lock(mu_);
    while (delay_ && !offline_ && !stopping_ && !ctx->IsCancelled()) cv_.wait_for(lock, std::chrono::milliseconds(20));
    if (offline_ || stopping_) return unavailable();
    if (ctx->IsCancelled()) return grpc::Status(grpc::StatusCode::CANCELLED, "cancelled");
    if (rejectWrites_) return grpc::Status(grpc::StatusCode::PERMISSION_DENIED, "writes are refused by the backend");
    try {
      Timestamp commitTime = clock_ ? clock_() : Timestamp::now();
      int64_t version = version_ + 1;
      // The state of each touched document; later writes of the batch see
      // the earlier ones. A plain set keeps its fields encoded as written.
      struct Entry {
        bool exists = false;
        std::optional<std::string_view> written;  // plain set: these encoded fields
        std::optional<Map> fields;                // otherwise: decoded
        bool sameAsWritten = false;
      };
      std::unordered_map<std::string, size_t> index;  // by document key
      std::vector<std::pair<ResourcePath, Entry>> touched;
      touched.reserve(writes.size());
      index.reserve(writes.size());
      for (auto& ww : writes) {
        ResourcePath path = decodeRawPath(ww.path);
        if (!path.isDocument()) return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "not a document path");
        if (ww.kind < wire::Write::SET || ww.kind > wire::Write::DELETE)
          return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unknown write");
        std::string key = DocumentStore::documentKey(path);
        auto [it, added] = index.emplace(std::move(key), touched.size());
        if (added) {
          touched.emplace_back(std::move(path), Entry{});
          if (ww.kind != wire::Write::SET && ww.kind != wire::Write::DELETE) {
            std::string raw;
            if (store_->get(it->first, &raw)) {
              wire::Document d;
              if (!d.ParseFromString(raw)) return grpc::Status(grpc::StatusCode::DATA_LOSS, "unreadable document");
              touched.back().second.exists = true;
              touched.back().second.fields = decodeMap(d.fields());
            }
          }
        }
        Entry& e = touched[it->second].second;
        if (ww.kind == wire::Write::SET || ww.kind == wire::Write::MERGE) {
          // Checked without decoding: a plain set is stored as it came.
          bool plain = false;
          if (!checkEncodedMap(ww.fields, &plain))
            return grpc::Status(grpc::StatusCode::INVALID_ARGUMENT, "unreadable write");
          if (plain && ww.kind == wire::Write::SET && !ww.hasUpdates) {
            e = Entry{true, ww.fields, std::nullopt, true};
            continue;
          }
        }
        if (ww.kind == wire::Write::DELETE) {
          e = Entry{false, std::nullopt, std::nullopt, true};
          continue;
        }
        Write w = decodeRawWrite(ww);
        validateWrite(w);
        std::optional<Map> base;
        if (e.exists && e.written) {
          base.emplace();
          decodeFields(*e.written, *base);
        } else if (e.exists) {
          base = *e.fields;
        }
        if (w.kind == Write::Kind::Update && !base)
          return grpc::Status(grpc::StatusCode::NOT_FOUND, "no document to update: " + touched[it->second].first.canonical());
        auto next = applyWrite(base, w, commitTime);
        e = Entry{next.has_value(), std::nullopt, std::move(next), false};
      }
      // Kept between commits (under mu_): a fresh one of a batch's size costs
      // more in page faults than the copying itself.
      leveldb::WriteBatch& batch = batch_;
      batch.Clear();
      bool othersWatch = false;
      for (auto& w : watchers_) othersWatch = othersWatch || w.clientId != clientId;
      std::shared_ptr<wire::WatchEvent> event;
      if (othersWatch) {
        event = std::make_shared<wire::WatchEvent>();
        event->set_origin_client(std::string(clientId));
        event->set_version(version);
      }
      encodeTimestamp(commitTime, resp->mutable_commit_time());
      resp->set_version(version);
      resp->mutable_results()->Reserve(int(touched.size()));
      std::string& stored = stored_;
      for (size_t i = 0; i < touched.size(); ++i) {
        auto& [path, e] = touched[i];
        wire::DocumentResult* r = resp->add_results();
        encodePath(path, r->mutable_path());
        r->set_exists(e.exists);
        r->set_same_as_written(e.sameAsWritten);
        std::string key = DocumentStore::documentKey(path);
        if (e.exists) {
          std::string encoded;
          if (!e.written) encoded = encodeFields(*e.fields);
          encodeStoredDocument(r->path(), e.written ? *e.written : std::string_view(encoded), commitTime, version,
                               stored);
          if (!e.sameAsWritten) r->mutable_document()->ParseFromString(stored);
          if (event) {
            auto* ch = event->add_changes();
            *ch->mutable_path() = r->path();
            ch->set_exists(true);
            ch->mutable_document()->ParseFromString(stored);
          }
          batch.Put(key, stored);
        } else {
          batch.Delete(key);
          if (event) *event->add_changes() = *r;
        }
      }
      batch.Put(kVersionKey, std::to_string(version));
      store_->write(batch);
      if (batch.ApproximateSize() > (16 << 20)) batch = leveldb::WriteBatch();
      if (stored.capacity() > (1 << 20)) std::string().swap(stored);
      version_ = version;
      if (event)
        for (auto& w : watchers_)
          if (w.clientId != clientId) w.events.push_back(event);
      cv_.notify_all();
      return grpc::Status::OK;
    } catch (const DocdbError& e) {
      return toGrpc(e.status());
    }
  }

  grpc::Status GetDocument(grpc::ServerContext*, const wire::GetRequest* req, wire::GetResponse* resp) override {
    std::unique_lock lock(mu_);
    if (offline_ || stopping_) return unavailable();
    try {
      ResourcePath path = decodePath(req->path());
      std::string raw;
      auto* r = resp->mutable_result();
      *r->mutable_path() = req->path();
      if (store_->get(DocumentStore::documentKey(path), &raw)) {
        if (!r->mutable_document()->ParseFromString(raw))
          return grpc::Status(grpc::StatusCode::DATA_LOSS, "unreadable document");
        r->set_exists(true);
      }
      resp->set_read_version(version_);
      return grpc::Status::OK;
    } catch (const DocdbError& e) {
      return toGrpc(e.status());
    }
  }

  grpc::Status RunQuery(grpc::ServerContext*, const wire::StructuredQuery* req, wire::QueryResponse* resp) override {
    std::unique_lock lock(mu_);
    if (offline_ || stopping_) return unavailable();
    try {
      QueryPlan plan = decodeQuery(*req);
      plan.validate();
      std::vector<Document> docs;
      bool bad = false;
      store_->scan(DocumentStore::collectionPrefix(plan.collection), [&](std::string_view, std::string_view v) {
        wire::Document d;
        if (!d.ParseFromArray(v.data(), int(v.size()))) {
          bad = true;
          return;
        }
        docs.push_back(decodeDocument(d));
      });
      if (bad) return grpc::Status(grpc::StatusCode::DATA_LOSS, "unreadable document");
      resp->set_read_version(version_);
      lock.unlock();
      for (auto& d : plan.run(std::move(docs))) encodeDocument(d, resp->add_documents());
      return grpc::Status::OK;
    } catch (const DocdbError& e) {
      return toGrpc(e.status());
    }
  }

  grpc::Status Watch(grpc::ServerContext* ctx, const wire::WatchRequest* req,
                     grpc::ServerWriter<wire::WatchEvent>* writer) override {
    std::unique_lock lock(mu_);
    if (offline_ || stopping_) return unavailable();
    watchers_.push_back(Watcher{req->client_id(), {}});
    auto self = std::prev(watchers_.end());
    wire::WatchEvent hello;
    hello.set_version(version_);
    lock.unlock();
    bool ok = writer->Write(hello);
    lock.lock();
    while (ok && !offline_ && !stopping_ && !ctx->IsCancelled()) {
      if (self->events.empty()) {
        cv_.wait_for(lock, std::chrono::milliseconds(50));
        continue;
      }
      auto ev = self->events.front();
      self->events.pop_front();
      lock.unlock();
      ok = writer->Write(*ev);
      lock.lock();
    }
    watchers_.erase(self);
    return unavailable();
  }

 private:
  static grpc::Status unavailable() { return grpc::Status(grpc::StatusCode::UNAVAILABLE, "the backend is offline"); }
  static grpc::Status toGrpc(const Status& s) {
    grpc::StatusCode c = grpc::StatusCode::INTERNAL;
    if (s.code() == ErrorCode::InvalidArgument) c = grpc::StatusCode::INVALID_ARGUMENT;
    if (s.code() == ErrorCode::DataLoss) c = grpc::StatusCode::DATA_LOSS;
    return grpc::Status(c, s.message());
  }

  std::mutex mu_;
  std::condition_variable cv_;
  std::unique_ptr<DocumentStore> store_;
  leveldb::WriteBatch batch_;
  std::string stored_;  // one document's record, reused
  int64_t version_ = 0;
  bool offline_ = false;
  bool rejectWrites_ = false;
  bool delay_ = false;
  bool stopping_ = false;
  std::function<Timestamp()> clock_;
  std::list<Watcher> watchers_;
  SerialQueue committer_;  // last: its thread uses the members above
};

BackendServer::BackendServer(const std::filesystem::path& folder) : service_(std::make_unique<Service>(folder)) {
  grpc::ServerBuilder builder;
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

}  // namespace platform::docdb::internal
