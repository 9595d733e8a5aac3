/*
 * Serves stored files over gRPC: bytes live in the file store `files_`, while PostgreSQL keeps a
 * row for each file with its type, size and owner. The public entry points hand their work to
 * `calls_`, and the lower-case methods do it in a blocking way, waiting for the store's callbacks.
 * Each of them first passes `allowed`, which authenticates the caller and asks the document rules.
 * A put then runs in three steps that must keep their order: reserve the bytes in one transaction,
 * write the file, and swap the reservation for the file's row in a second.
 */
#include "server/FileServer.h"

#include <future>
#include <optional>

#include "platform/filestore/StorageError.h"

namespace tavrine::server {

using namespace platform::filestore;
namespace rwire = ::platform::remote::wire;

namespace {

// A store error travels as FAILED_PRECONDITION with its kind's number on the message's first line
// and its words after it, so the kind can be read back from the text. Any other exception gets a
// fixed message, and its own words stay on the server.
grpc::Status errorStatus(std::exception_ptr e) {
  if (auto s = asStorageError(e))
    return grpc::Status(grpc::StatusCode::FAILED_PRECONDITION, std::to_string(int(s->kind())) + "\n" + s->what());
  return grpc::Status(grpc::StatusCode::INTERNAL, "the file store failed");
}

// The store's asynchronous calls, waited for.
template <class T, class Start>
std::pair<std::optional<T>, std::exception_ptr> await(Start start) {
  // The callback refers to this local promise, so the function must not return before the callback
  // has run; the `get` below sees to that. The store has to call back exactly once: with no call
  // the thread waits forever, and a second `set_value` throws.
  std::promise<std::pair<std::optional<T>, std::exception_ptr>> done;
  start([&](std::optional<T> v, std::exception_ptr e) { done.set_value({std::move(v), e}); });
  return done.get_future().get();
}

}  // namespace

FileGrpcService::FileGrpcService(std::shared_ptr<PgPool> pool, std::shared_ptr<DocumentStorage> documents,
                                 const std::filesystem::path& folder, Authenticate authenticate,
                                 int64_t maxBytesPerAccount, std::shared_ptr<CallPool> calls)
    : pool_(std::move(pool)), documents_(std::move(documents)), files_(folder, "tavrine-team"),
      authenticate_(std::move(authenticate)), maxBytesPerAccount_(maxBytesPerAccount), calls_(std::move(calls)) {}

// The lambda copies plain pointers: gRPC keeps the context, request and response alive until the
// reactor finishes the call.
grpc::ServerUnaryReactor* FileGrpcService::Put(grpc::CallbackServerContext* ctx, const rwire::PutRequest* req,
                                               rwire::ObjectMetadata* resp) {
  return calls_->run(ctx, [this, ctx, req, resp] { return put(ctx, req, resp); });
}

grpc::ServerUnaryReactor* FileGrpcService::Get(grpc::CallbackServerContext* ctx, const rwire::ObjectRequest* req,
                                               rwire::DataResponse* resp) {
  return calls_->run(ctx, [this, ctx, req, resp] { return get(ctx, req, resp); });
}

grpc::ServerUnaryReactor* FileGrpcService::GetMetadata(grpc::CallbackServerContext* ctx, const rwire::ObjectRequest* req,
                                                       rwire::ObjectMetadata* resp) {
  return calls_->run(ctx, [this, ctx, req, resp] { return getMetadata(ctx, req, resp); });
}

grpc::ServerUnaryReactor* FileGrpcService::Delete(grpc::CallbackServerContext* ctx, const rwire::ObjectRequest* req,
                                                  rwire::Empty*) {
  return calls_->run(ctx, [this, ctx, req] { return remove(ctx, req); });
}

// Turns a failed authentication into the status it carries, and a refusal by the rules into a gRPC
// status by casting the code, so both numberings must agree. `out` is filled before the rules are
// asked, so only an OK answer makes it usable as a permitted caller.
grpc::Status FileGrpcService::allowed(grpc::ServerContextBase& ctx, const std::string& path, bool write, Caller* out) {
  Caller caller;
  try {
    caller = authenticate_(ctx, false).caller;
  } catch (const CallError& e) {
    return e.status();
  }
  if (out) *out = caller;
  Outcome checked = documents_->checkFile(caller, path, write);
  if (!checked.ok()) return grpc::Status(grpc::StatusCode(checked.code), checked.message);
  return grpc::Status::OK;
}

grpc::Status FileGrpcService::put(grpc::ServerContextBase* ctx, const rwire::PutRequest* req, rwire::ObjectMetadata* resp) {
  Caller caller;
  if (auto st = allowed(*ctx, req->path(), true, &caller); !st.ok()) return st;
  // A service caller has no owner: it skips the limit and the reservation, and its row gets a NULL
  // owner, which no account's sum matches.
  const std::string owner = caller.service ? std::string() : caller.uid;
  // The account's lock is held only while its files are counted and this
  // one's bytes are set aside: the file is written with no connection held,
  // so slow writes (one thread writes them all) never keep the database
  // from the replica's other calls.
  std::optional<int64_t> reservation;
  try {
    if (!owner.empty()) {
      auto c = pool_->acquire();
      PgTransaction tx(*c);
      // One account's stores one at a time across replicas, each checked
      // against what the account's other files hold and are being written.
      c->exec("SELECT pg_advisory_xact_lock(hashtext($1), 7443)", {PgParam::text(owner)});
      // A put whose second transaction never committed leaves its reservation behind; without this
      // it would count against the account forever.
      c->exec("DELETE FROM file_reservations WHERE owner = $1 AND created < now() - interval '1 hour'",
              {PgParam::text(owner)});
      // Brings the path to the form the rows are compared by: "/a/b.txt" becomes "a/b.txt", so the
      // file about to be replaced is left out of the sum.
      std::string path = req->path();
      while (!path.empty() && path.front() == '/') path.erase(0, 1);
      // With a limit of 100, rows of 70 bytes of which 30 are at this path, and 20 reserved by
      // another put, `held` is 40 + 20 = 60. A file of 40 bytes still fits, one of 41 is refused.
      // An account with no rows counts as 0.
      const int64_t held =
          c->exec("SELECT ((SELECT coalesce(sum(size), 0) FROM file_objects WHERE owner = $1 AND path <> $2) + "
                  "(SELECT coalesce(sum(size), 0) FROM file_reservations WHERE owner = $1))::bigint",
                  {PgParam::text(owner), PgParam::text(path)})
              .integer(0, 0);
      const int64_t size = int64_t(req->data().size());
      if (held + size > maxBytesPerAccount_)
        return grpc::Status(grpc::StatusCode::RESOURCE_EXHAUSTED,
                            "this file of " + std::to_string(size) + " bytes would take the account's stored files (" +
                                std::to_string(held) + " bytes) over the server's limit of " +
                                std::to_string(maxBytesPerAccount_) +
                                " bytes per account (the setting \"maxFileBytesPerAccount\")");
      reservation = c->exec("INSERT INTO file_reservations (owner, size) VALUES ($1, $2) RETURNING id",
                            {PgParam::text(owner), PgParam::integer(size)})
                        .integer(0, 0);
      // Committing publishes the reservation and releases the advisory lock together, so the next
      // put of this account already counts these bytes.
      tx.commit();
    }
  } catch (const PgError& e) {
    Outcome failed = databaseFailure(e, "file store");
    return grpc::Status(grpc::StatusCode(failed.code), failed.message);
  }
  auto [meta, error] = await<ObjectMetadata>([&](auto done) {
    files_.putData(req->path(), Bytes(req->data().begin(), req->data().end()), req->content_type(), done);
  });
  // Runs even when the store failed, so that a failed write gives its reserved bytes back; the
  // store's error is answered only afterwards. Removing the reservation and writing the row in one
  // transaction means a concurrent sum sees one or the other, never both or neither.
  try {
    auto c = pool_->acquire();
    PgTransaction tx(*c);
    if (reservation) c->exec("DELETE FROM file_reservations WHERE id = $1", {PgParam::integer(*reservation)});
    // Replacing a file passes it to the latest writer, whose account then carries its bytes.
    if (meta)
      c->exec(
          "INSERT INTO file_objects (path, content_type, size, owner) VALUES ($1, $2, $3, $4) ON CONFLICT (path) DO "
          "UPDATE SET content_type = excluded.content_type, size = excluded.size, owner = excluded.owner, updated = now()",
          {PgParam::text(meta->path), PgParam::text(meta->contentType), PgParam::integer(int64_t(meta->size)),
           owner.empty() ? PgParam::none() : PgParam::text(owner)});
    tx.commit();
  } catch (const PgError& e) {
    Outcome failed = databaseFailure(e, "file store");
    return grpc::Status(grpc::StatusCode(failed.code), failed.message);
  }
  if (!meta) return errorStatus(error);
  resp->set_bucket(meta->bucket);
  resp->set_path(meta->path);
  resp->set_content_type(meta->contentType);
  resp->set_size(meta->size);
  return grpc::Status::OK;
}

grpc::Status FileGrpcService::get(grpc::ServerContextBase* ctx, const rwire::ObjectRequest* req, rwire::DataResponse* resp) {
  if (auto st = allowed(*ctx, req->path(), false); !st.ok()) return st;
  // A `max_size` of 0, also what an unset field reads as, means no limit.
  auto [bytes, error] = await<Bytes>([&](auto done) {
    files_.getData(req->path(), req->max_size() ? req->max_size() : std::numeric_limits<uint64_t>::max(), done);
  });
  if (!bytes) return errorStatus(error);
  resp->set_data(std::string(bytes->begin(), bytes->end()));
  return grpc::Status::OK;
}

grpc::Status FileGrpcService::getMetadata(grpc::ServerContextBase* ctx, const rwire::ObjectRequest* req,
                                          rwire::ObjectMetadata* resp) {
  if (auto st = allowed(*ctx, req->path(), false); !st.ok()) return st;
  // The store's own form of the path, as the table keeps it.
  auto [meta, error] = await<ObjectMetadata>([&](auto done) { files_.getMetadata(req->path(), done); });
  if (!meta) return errorStatus(error);
  try {
    auto c = pool_->acquire();
    PgResult r = c->exec("SELECT content_type, size FROM file_objects WHERE path = $1", {PgParam::text(meta->path)});
    // The store has the object but the table has no row: answered in the same form as the store's
    // own errors, so clients parse one format.
    if (!r.rows())
      return errorStatus(std::make_exception_ptr(StorageError(StorageErrorKind::notFound, "no such object")));
    resp->set_bucket(meta->bucket);
    resp->set_path(meta->path);
    resp->set_content_type(std::string(r.bytes(0, 0)));
    resp->set_size(uint64_t(r.integer(0, 1)));
  } catch (const PgError& e) {
    Outcome failed = databaseFailure(e, "file store");
    return grpc::Status(grpc::StatusCode(failed.code), failed.message);
  }
  return grpc::Status::OK;
}

grpc::Status FileGrpcService::remove(grpc::ServerContextBase* ctx, const rwire::ObjectRequest* req) {
  if (auto st = allowed(*ctx, req->path(), true); !st.ok()) return st;
  // Asked first for the stored form of the path, which the deletion's callback does not give and
  // the row's removal needs. A missing object ends the call here.
  auto [meta, metaError] = await<ObjectMetadata>([&](auto done) { files_.getMetadata(req->path(), done); });
  if (!meta) return errorStatus(metaError);
  std::promise<std::exception_ptr> done;
  files_.deleteObject(req->path(), [&](std::exception_ptr e) { done.set_value(e); });
  if (auto e = done.get_future().get()) return errorStatus(e);
  try {
    auto c = pool_->acquire();
    // The row goes only after the file is deleted, so an account's bytes are freed only once the
    // store has let go of them.
    c->exec("DELETE FROM file_objects WHERE path = $1", {PgParam::text(meta->path)});
  } catch (const PgError& e) {
    Outcome failed = databaseFailure(e, "file store");
    return grpc::Status(grpc::StatusCode(failed.code), failed.message);
  }
  return grpc::Status::OK;
}

}  // namespace tavrine::server
