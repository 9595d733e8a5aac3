#pragma once

#include "platform/docdb/DocumentSnapshot.h"

namespace platform::docdb {

// How one document of a query changed since the listener's previous snapshot.
// oldIndex is -1 for added documents, newIndex -1 for removed ones.
struct DocumentChange {
  enum class Type { Added, Modified, Removed };
  Type type;
  DocumentSnapshot document;
  int oldIndex = -1;
  int newIndex = -1;
};

}  // namespace platform::docdb
