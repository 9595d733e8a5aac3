/*
 * Turns calls on a document path into requests to the shared client. Each write becomes one
 * internal::Write record, committed as a list of one, while reads and listeners pass the path on
 * directly. Completions and executors are handed through untouched, so queueing, rollback and
 * delivery are the client's concern.
 */
#include "platform/docdb/DocumentReference.h"

#include "platform/docdb/CollectionReference.h"
#include "platform/docdb/internal/Client.h"

namespace platform::docdb {

DocumentReference::DocumentReference(std::shared_ptr<internal::Client> client, ResourcePath path)
    : client_(std::move(client)), path_(std::move(path)) {}

CollectionReference DocumentReference::parent() const { return CollectionReference(client_, path_.parent()); }

CollectionReference DocumentReference::collection(const std::string& name) const {
  return CollectionReference(client_, path_.appending(name));
}

// Fills in only what every kind needs. The caller adds fields, updates or seen values to match the
// kind; a delete needs nothing more.
static internal::Write makeWrite(internal::Write::Kind kind, const ResourcePath& path) {
  internal::Write w;
  w.kind = kind;
  w.path = path;
  return w;
}

void DocumentReference::setData(Map data, Completion completion, Executor executor) const {
  setData(std::move(data), false, std::move(completion), std::move(executor));
}

void DocumentReference::setData(Map data, bool merge, Completion completion, Executor executor) const {
  auto w = makeWrite(merge ? internal::Write::Kind::Merge : internal::Write::Kind::Set, path_);
  w.fields = std::move(data);
  client_->commit({std::move(w)}, std::move(completion), std::move(executor));
}

void DocumentReference::mergeIfUnchanged(Map data, std::vector<FieldSeen> seen, Completion completion,
                                         Executor executor) const {
  auto w = makeWrite(internal::Write::Kind::Merge, path_);
  w.fields = std::move(data);
  // A field the writer saw as absent travels as an empty optional, which differs from a null
  // value. With `seen` empty the record is the same as that of a plain merge.
  for (auto& f : seen) w.seen.emplace_back(std::move(f.field), std::move(f.value));
  client_->commit({std::move(w)}, std::move(completion), std::move(executor));
}

void DocumentReference::updateData(Map fields, Completion completion, Executor executor) const {
  auto w = makeWrite(internal::Write::Kind::Update, path_);
  // Keys become paths here, so "d.e" addresses "e" inside "d". All are converted before commit, so
  // a key that throws leaves nothing written.
  for (auto& [k, v] : fields) w.updates.emplace_back(FieldPath(k), std::move(v));
  client_->commit({std::move(w)}, std::move(completion), std::move(executor));
}

void DocumentReference::deleteDocument(Completion completion, Executor executor) const {
  client_->commit({makeWrite(internal::Write::Kind::Delete, path_)}, std::move(completion), std::move(executor));
}

void DocumentReference::getDocument(Source source, DocumentCallback callback, Executor executor) const {
  client_->getDocument(path_, source, std::move(callback), std::move(executor));
}

ListenerRegistration DocumentReference::addSnapshotListener(DocumentCallback callback, Executor executor) const {
  uint64_t id = client_->listenDocument(path_, std::move(callback), std::move(executor));
  return ListenerRegistration(client_, id);
}

}  // namespace platform::docdb
