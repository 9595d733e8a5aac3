#pragma once
// The records the backend reads and writes on its callers' behalf: users,
// memberships, projects, API keys. Embedded, over the program's document
// database; on the team server, over its storage. Blocking; safe for
// concurrent use; failures throw std::runtime_error.

#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/docdb/Value.h"

namespace platform::backend {

using docdb::Map;
using docdb::Value;

struct StoredDocument {
  std::string id;
  Map data;
};

class BackendStore {
 public:
  virtual ~BackendStore() = default;
  // "collection/id[/sub/id...]"
  virtual std::optional<Map> get(const std::string& path) = 0;
  // The documents of a top-level collection whose field equals the text.
  virtual std::vector<StoredDocument> where(const std::string& collection, const std::string& field,
                                            const std::string& value) = 0;
  // Writes all of them, or none. A write with `seen` (top-level fields as
  // the writer read them; none: missing) goes in only while each still holds
  // that, or already what the write makes it (a missing field, null and empty
  // text read the same); else nothing is written and StoreConflict is thrown.
  // The check and the writes are one step for every writer of the records.
  struct Write {
    std::string path;
    std::optional<Map> data;  // none: delete
    bool merge = false;
    std::vector<std::pair<std::string, std::optional<Value>>> seen = {};
  };
  virtual void commit(std::vector<Write> writes) = 0;
};

// A field a write was made over changed since it was read; nothing was written.
struct StoreConflict : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Whether `write` may go over `current` as its `seen` asks.
bool stillAsSeen(const std::optional<Map>& current, const BackendStore::Write& write);

}  // namespace platform::backend
