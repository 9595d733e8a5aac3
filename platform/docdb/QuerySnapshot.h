#pragma once
// The documents of a query, in query order, with the changes since the
// previous snapshot of the same listener (all added for the first one).

#include <vector>

#include "platform/docdb/DocumentChange.h"
#include "platform/docdb/DocumentSnapshot.h"

namespace platform::docdb {

struct QuerySnapshot {
  std::vector<DocumentSnapshot> documents;
  std::vector<DocumentChange> documentChanges;
  SnapshotMetadata metadata;
  bool empty() const { return documents.empty(); }
  size_t count() const { return documents.size(); }
};

}  // namespace platform::docdb
