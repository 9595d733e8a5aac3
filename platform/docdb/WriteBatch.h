#pragma once
// Writes committed together: applied locally at once on commit, accepted or
// refused by the backend as a whole. No limit on the number of writes. Fill
// from one thread; commit once.

#include <memory>
#include <vector>

#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/Executor.h"
#include "platform/docdb/FieldsEncoder.h"
#include "platform/docdb/Value.h"

namespace platform::docdb {

namespace internal {
class Client;
struct Write;
struct WriteSet;
}  // namespace internal

class WriteBatch {
 public:
  WriteBatch& setData(const DocumentReference& document, Map data, bool merge = false);
  // The same for a reference made for the call (its path moves into the write).
  WriteBatch& setData(DocumentReference&& document, Map data, bool merge = false);
  // The same for fields encoded without a Map (FieldsEncoder.h).
  WriteBatch& setData(DocumentReference&& document, EncodedFields data, bool merge = false);
  // A merge made over the fields `seen` as the writer saw them: should one
  // have changed on the backend since, the batch is refused and asked about
  // (DocumentReference::mergeIfUnchanged); its writes made over nothing that
  // changed go out again at once, on their own.
  WriteBatch& mergeIfUnchanged(DocumentReference&& document, Map data, std::vector<FieldSeen> seen);
  WriteBatch& mergeIfUnchanged(DocumentReference&& document, EncodedFields data, std::vector<FieldSeen> seen);
  WriteBatch& updateData(const DocumentReference& document, Map fields);
  WriteBatch& deleteDocument(const DocumentReference& document);
  size_t size() const;
  // Throws DocdbError(FailedPrecondition) when committed twice.
  void commit(Completion completion = {}, Executor executor = {});

 private:
  friend class Database;
  explicit WriteBatch(std::shared_ptr<internal::Client> client);
  void add(internal::Write write);
  void addChecked(internal::Write write);
  void makeRoom();
  std::shared_ptr<internal::Client> client_;
  std::shared_ptr<internal::WriteSet> writes_;
  bool committed_ = false;
};

}  // namespace platform::docdb
