#pragma once

namespace platform::docdb {

// fromCache: the data came from the local cache (offline, or not yet
// confirmed by the backend). hasPendingWrites: it includes local writes the
// backend has not yet accepted.
struct SnapshotMetadata {
  bool fromCache = false;
  bool hasPendingWrites = false;
  bool operator==(const SnapshotMetadata&) const = default;
};

}  // namespace platform::docdb
