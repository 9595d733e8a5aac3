/*
 * Derives a collection's id, parent and documents from the path its Query base keeps; the
 * references it makes share its client.
 */
#include "platform/docdb/CollectionReference.h"

#include <random>

#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/internal/Client.h"

namespace platform::docdb {

CollectionReference::CollectionReference(std::shared_ptr<internal::Client> client, ResourcePath path)
    : Query(std::move(client), std::move(path)) {}

const std::string& CollectionReference::collectionID() const { return collectionPath().lastSegment(); }

std::string CollectionReference::path() const { return collectionPath().canonical(); }

std::optional<DocumentReference> CollectionReference::parent() const {
  // "tasks" has one segment and so no parent; "projects/p1/translationKeys" has three and gives
  // "projects/p1".
  if (collectionPath().size() < 2) return std::nullopt;
  return DocumentReference(client_, collectionPath().parent());
}

DocumentReference CollectionReference::document(const std::string& documentID) const {
  return DocumentReference(client_, collectionPath().appending(documentID));
}

DocumentReference CollectionReference::document() const { return document(autoDocumentID()); }

// Returns the reference without waiting for the completion, so the new id can be used at once.
DocumentReference CollectionReference::addDocument(Map data, Completion completion, Executor executor) const {
  DocumentReference ref = document();
  ref.setData(std::move(data), std::move(completion), std::move(executor));
  return ref;
}

std::string autoDocumentID() {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // One per thread, so ids can be made concurrently without a lock.
  thread_local std::random_device rd;
  // Both bounds are included: 0 to 61 covers the 62 characters and leaves out the array's closing
  // zero.
  std::uniform_int_distribution<int> pick(0, 61);
  std::string id;
  id.reserve(20);
  for (int i = 0; i < 20; ++i) id += kChars[pick(rd)];
  return id;
}

}  // namespace platform::docdb
