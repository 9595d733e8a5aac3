#pragma once
// A collection: a query over all its documents, and the way to its documents.

#include <optional>

#include "platform/docdb/Query.h"

namespace platform::docdb {

class DocumentReference;

class CollectionReference : public Query {
 public:
  const std::string& collectionID() const;
  // The escaped path text (see ResourcePath.h).
  std::string path() const;
  const ResourcePath& resourcePath() const { return collectionPath(); }
  // The document that holds this collection; none for a top-level one.
  std::optional<DocumentReference> parent() const;

  // The document with this id: one segment, "/" included, never split.
  // Throws DocdbError(InvalidArgument) for an empty or too long id.
  DocumentReference document(const std::string& documentID) const;
  // A new document with an automatic 20-character id of [A-Za-z0-9].
  DocumentReference document() const;
  // Writes data into a new auto-id document.
  DocumentReference addDocument(Map data, Completion completion = {}, Executor executor = {}) const;

  bool operator==(const CollectionReference& o) const { return collectionPath() == o.collectionPath(); }

 private:
  friend class Database;
  friend class DocumentReference;
  CollectionReference(std::shared_ptr<internal::Client> client, ResourcePath path);
};

// 20 characters of [A-Za-z0-9] from a secure random source.
std::string autoDocumentID();

}  // namespace platform::docdb
