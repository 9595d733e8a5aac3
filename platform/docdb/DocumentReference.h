#pragma once
// A document by path. Writes are applied to the local cache before the call
// returns (so every later cache read sees them), queued persistently and sent
// to the backend; the completion runs once the backend accepted or refused
// the write. A refused write is rolled back in the cache. Safe from any thread.

#include <functional>
#include <memory>

#include "platform/docdb/DocumentSnapshot.h"
#include "platform/docdb/Executor.h"
#include "platform/docdb/FieldPath.h"
#include "platform/docdb/ListenerRegistration.h"
#include "platform/docdb/Source.h"
#include "platform/docdb/Value.h"

namespace platform::docdb {

class CollectionReference;
namespace internal {
class Client;
}

using DocumentCallback = std::function<void(const DocumentSnapshot&, const Status&)>;

// A field as a writer last saw it; none: it was not there.
struct FieldSeen {
  FieldPath field;
  std::optional<Value> value;
};

class DocumentReference {
 public:
  const std::string& documentID() const { return path_.lastSegment(); }
  // The escaped path text (see ResourcePath.h).
  std::string path() const { return path_.canonical(); }
  const ResourcePath& resourcePath() const { return path_; }
  CollectionReference parent() const;
  // The sub-collection with this name: one segment, never split.
  CollectionReference collection(const std::string& name) const;

  // Replaces the document (merge false) or merges into it: nested maps deeply,
  // arrays replaced whole, deleteField() removes.
  void setData(Map data, Completion completion = {}, Executor executor = {}) const;
  void setData(Map data, bool merge, Completion completion = {}, Executor executor = {}) const;
  // Merges `data` only over the fields `seen` as the writer saw them: should
  // one have changed on the backend since (to other than what the merge
  // makes it), nothing is applied, the write is rolled back and the
  // database's conflict handler asks which to keep (Database.h).
  void mergeIfUnchanged(Map data, std::vector<FieldSeen> seen, Completion completion = {}, Executor executor = {}) const;
  // Keys are field paths ("a.b"); the document must exist at the backend.
  void updateData(Map fields, Completion completion = {}, Executor executor = {}) const;
  void deleteDocument(Completion completion = {}, Executor executor = {}) const;

  void getDocument(Source source, DocumentCallback callback, Executor executor = {}) const;
  void getDocument(DocumentCallback callback) const { getDocument(Source::Default, std::move(callback)); }
  ListenerRegistration addSnapshotListener(DocumentCallback callback, Executor executor = {}) const;

  // As a reference value, to store in another document.
  Value toValue() const { return Value::reference(path_); }

  bool operator==(const DocumentReference& o) const { return path_ == o.path_; }

 private:
  friend class Database;
  friend class CollectionReference;
  friend class DocumentSnapshot;
  friend class WriteBatch;
  DocumentReference(std::shared_ptr<internal::Client> client, ResourcePath path);
  std::shared_ptr<internal::Client> client_;
  ResourcePath path_;
};

}  // namespace platform::docdb
