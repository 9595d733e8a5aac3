/*
 * Turns the database client's callback interface into blocking calls. Each operation hands the
 * client a callback that fulfils a promise, then waits on its future for at most the configured
 * timeout. Failed statuses come back to the caller as std::runtime_error. Writes that carry `seen`
 * fields are first compared with fresh reads under a process-wide mutex, then go the same way as
 * the others, in one batch.
 */
#include "platform/backend/DocdbBackendStore.h"

#include <algorithm>
#include <future>
#include <stdexcept>

#include "platform/docdb/CollectionReference.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/DocumentSnapshot.h"
#include "platform/docdb/Query.h"
#include "platform/docdb/QuerySnapshot.h"
#include "platform/docdb/WriteBatch.h"
#include "platform/sync/Mutex.h"

namespace platform::backend {

namespace {

// Also works for a future of void, as commitBatch uses it. An exception the callback stored is
// rethrown by get().
template <class T>
T await(std::future<T>& future, std::chrono::milliseconds timeout) {
  // Running out of time ends only the wait; the request itself is not cancelled.
  if (future.wait_for(timeout) != std::future_status::ready)
    throw std::runtime_error("the database did not answer in time");
  return future.get();
}

// The embedded backend serves one process: writes made over what was read
// check and commit one at a time in it.
Mutex seenWrites;

}  // namespace

DocdbBackendStore::DocdbBackendStore(std::shared_ptr<docdb::Database> db, std::chrono::milliseconds timeout)
    : db_(std::move(db)), timeout_(timeout) {}

std::optional<Map> DocdbBackendStore::get(const std::string& path) {
  // Shared with the callback, which may still run after await has timed out and this frame is
  // gone.
  auto promise = std::make_shared<std::promise<std::optional<Map>>>();
  auto future = promise->get_future();
  db_->document(path).getDocument(
      docdb::Source::Server,
      [promise](const docdb::DocumentSnapshot& snapshot, const docdb::Status& status) {
        if (!status.ok()) {
          promise->set_exception(std::make_exception_ptr(std::runtime_error(status.message())));
        } else {
          // A document that does not exist is an empty optional, not an error; stillAsSeen then
          // reads its fields as missing.
          promise->set_value(snapshot.exists() ? std::optional<Map>(snapshot.dataCopy()) : std::nullopt);
        }
      },
      docdb::immediateExecutor());
  return await(future, timeout_);
}

std::vector<StoredDocument> DocdbBackendStore::where(const std::string& collection, const std::string& field,
                                                     const std::string& value) {
  auto promise = std::make_shared<std::promise<std::vector<StoredDocument>>>();
  auto future = promise->get_future();
  db_->collection(collection)
      .whereFieldIsEqualTo(field, Value(value))
      .getDocuments(
          docdb::Source::Server,
          [promise](const docdb::QuerySnapshot& snapshot, const docdb::Status& status) {
            if (!status.ok()) {
              promise->set_exception(std::make_exception_ptr(std::runtime_error(status.message())));
              return;
            }
            std::vector<StoredDocument> out;
            // No match gives an empty vector.
            for (const auto& d : snapshot.documents) out.push_back({d.documentID(), d.dataCopy()});
            promise->set_value(std::move(out));
          },
          docdb::immediateExecutor());
  return await(future, timeout_);
}

void DocdbBackendStore::commit(std::vector<Write> writes) {
  const bool checked = std::any_of(writes.begin(), writes.end(), [](const Write& w) { return !w.seen.empty(); });
  // Writes with nothing to check neither take the mutex nor wait for those that do.
  if (!checked) return commitBatch(std::move(writes));
  // Held until the batch has been answered or timed out. If it were released after the checks, two
  // claims on one absent key could both find it missing and both commit.
  MutexLock lock(seenWrites);
  // Every check runs before the batch is built, so one stale write stops them all. Each compares
  // with the stored document, not with what an earlier write in the same list would make of it.
  for (const auto& w : writes)
    if (!w.seen.empty() && !stillAsSeen(get(w.path), w))
      throw StoreConflict("a field the change to " + w.path + " was made over changed since");
  commitBatch(std::move(writes));
}

void DocdbBackendStore::commitBatch(std::vector<Write> writes) {
  auto batch = db_->batch();
  for (auto& w : writes) {
    auto ref = db_->document(w.path);
    if (w.data) {
      // With merge false the data replaces the whole document; with merge true the fields it does
      // not name stay.
      batch.setData(ref, std::move(*w.data), w.merge);
    } else {
      batch.deleteDocument(ref);
    }
  }
  auto promise = std::make_shared<std::promise<void>>();
  auto future = promise->get_future();
  batch.commit(
      [promise](const docdb::Status& status) {
        if (status.ok()) {
          promise->set_value();
        } else {
          promise->set_exception(std::make_exception_ptr(std::runtime_error(status.message())));
        }
      },
      docdb::immediateExecutor());
  // A timeout here leaves the outcome unknown: the batch may still be applied after the caller has
  // seen the error.
  await(future, timeout_);
}

}  // namespace platform::backend
