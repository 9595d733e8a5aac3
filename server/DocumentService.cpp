#include "server/DocumentService.h"

#include <deque>

#include "platform/docdb/internal/Codec.h"

namespace tavrine::server {

namespace wire = platform::docdb::wire;

namespace {
bool isRefusal(int code) {
  switch (code) {
    case grpc::StatusCode::INVALID_ARGUMENT:
    case grpc::StatusCode::NOT_FOUND:
    case grpc::StatusCode::PERMISSION_DENIED:
    case grpc::StatusCode::FAILED_PRECONDITION:
    case grpc::StatusCode::UNAUTHENTICATED: return true;
    default: return false;
  }
}
grpc::Status statusOf(const Outcome& o) { return grpc::Status(grpc::StatusCode(o.code), o.message); }
}  // namespace

struct DocumentService::Watcher {
  std::string clientId;
  Caller caller;
  std::deque<std::shared_ptr<const wire::WatchEvent>> events;
  bool restart = false;
};

DocumentService::DocumentService(std::shared_ptr<DocumentStorage> storage, Authenticate authenticate)
    : storage_(std::move(storage)), authenticate_(std::move(authenticate)) {
  {
    auto c = storage_->pool().acquire();
    version_ = c->exec("SELECT version FROM docdb_state WHERE id = 1").integer(0, 0);
  }
  feed_ = std::make_unique<ChangeFeed>(
      storage_->pool().conninfo(), version_,
      [this](int64_t v, const std::string& origin, const std::string& e) { deliver(v, origin, e); },
      [this] { lost(); });
}

DocumentService::~DocumentService() { shutdown(); }

void DocumentService::shutdown() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    cv_.notify_all();
  }
  feed_.reset();
}

void DocumentService::deliver(int64_t version, const std::string& origin, const std::string& bytes) {
  auto event = std::make_shared<wire::WatchEvent>();
  if (!event->ParseFromString(bytes)) event = nullptr;
  std::lock_guard lock(mu_);
  version_ = version;
  if (!event) {
    for (auto& w : watchers_) w->restart = true;
  } else {
    for (auto& w : watchers_)
      if (w->clientId != origin) w->events.push_back(event);
  }
  cv_.notify_all();
}

void DocumentService::lost() {
  std::lock_guard lock(mu_);
  for (auto& w : watchers_) w->restart = true;
  cv_.notify_all();
}

grpc::Status DocumentService::Commit(grpc::ServerContext* ctx, const wire::CommitBatches* req,
                                     wire::CommitOutcomes* resp) {
  Caller caller;
  try {
    caller = authenticate_(*ctx);
  } catch (const CallError& e) {
    return e.status();
  }
  bool applied = false;
  Outcome failure;
  for (const auto& batch : req->batches()) {
    auto* out = resp->add_outcomes();
    // After a failure that is no refusal the rest wait for the retry.
    Outcome o = failure.ok() ? storage_->commit(caller, batch) : failure;
    if (!o.ok() && !isRefusal(o.code) && failure.ok()) failure = o;
    applied = applied || o.ok();
    out->set_code(o.code);
    out->set_message(o.message);
    out->set_response(std::move(o.response));
  }
  if (!applied && !failure.ok()) return statusOf(failure);
  return grpc::Status::OK;
}

grpc::Status DocumentService::GetDocument(grpc::ServerContext* ctx, const wire::GetRequest* req,
                                          wire::GetResponse* resp) {
  try {
    return statusOf(storage_->get(authenticate_(*ctx), *req, resp));
  } catch (const CallError& e) {
    return e.status();
  }
}

grpc::Status DocumentService::RunQuery(grpc::ServerContext* ctx, const wire::StructuredQuery* req,
                                       wire::QueryResponse* resp) {
  try {
    return statusOf(storage_->query(authenticate_(*ctx), *req, resp));
  } catch (const CallError& e) {
    return e.status();
  }
}

grpc::Status DocumentService::Watch(grpc::ServerContext* ctx, const wire::WatchRequest* req,
                                    grpc::ServerWriter<wire::WatchEvent>* writer) {
  auto self = std::make_shared<Watcher>();
  try {
    self->caller = authenticate_(*ctx);
  } catch (const CallError& e) {
    return e.status();
  }
  // A stream carries the identity it opened with: one opened before its
  // program signed in would stay nobody's, and hear of nothing ever after.
  // Refused, the client opens it again, signed in.
  if (!self->caller.signedIn() && storage_->rules().readsNeedSignIn()) return grpc::Status(grpc::StatusCode::UNAUTHENTICATED, "sign in to watch for changes");
  self->clientId = req->client_id();
  std::unique_lock lock(mu_);
  if (stopping_) return grpc::Status(grpc::StatusCode::UNAVAILABLE, "the server is stopping");
  watchers_.push_back(self);
  wire::WatchEvent hello;
  hello.set_version(version_);
  lock.unlock();
  bool ok = writer->Write(hello);
  lock.lock();
  while (ok && !stopping_ && !self->restart && !ctx->IsCancelled()) {
    if (self->events.empty()) {
      cv_.wait_for(lock, std::chrono::milliseconds(100));
      continue;
    }
    auto ev = self->events.front();
    self->events.pop_front();
    lock.unlock();
    // Only the changes this caller may read: a document as it is now, a
    // deletion as the document was (sent without it).
    wire::WatchEvent mine;
    mine.set_origin_client(ev->origin_client());
    mine.set_version(ev->version());
    std::vector<const wire::DocumentResult*> candidates;
    std::vector<std::string> bodies;
    std::vector<std::pair<platform::docdb::ResourcePath, std::string_view>> documents;
    for (const auto& ch : ev->changes()) {
      if (!ch.has_document()) continue;  // no document before: nothing to tell
      candidates.push_back(&ch);
      bodies.push_back(ch.document().SerializeAsString());
    }
    for (size_t i = 0; i < candidates.size(); ++i)
      documents.emplace_back(platform::docdb::internal::decodePath(candidates[i]->path()), bodies[i]);
    std::vector<bool> allowed;
    try {
      allowed = storage_->mayRead(self->caller, documents);
    } catch (const PgError& e) {
      // Not dropped unseen: the stream starts over, and the client reads again.
      databaseFailure(e, "watch");
      lock.lock();
      break;
    }
    for (size_t i = 0; i < candidates.size(); ++i) {
      if (!allowed[i]) continue;
      auto* out = mine.add_changes();
      *out = *candidates[i];
      if (!out->exists()) out->clear_document();
    }
    if (mine.changes_size()) ok = writer->Write(mine);
    lock.lock();
  }
  watchers_.remove(self);
  return grpc::Status(grpc::StatusCode::UNAVAILABLE, "the watch stream ended");
}

}  // namespace tavrine::server
