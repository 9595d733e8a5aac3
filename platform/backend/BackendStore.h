#pragma once
// The records the backend reads and writes on its callers' behalf: users,
// memberships, projects, API keys. Embedded, over the program's document
// database; on the team server, over its storage. Blocking; safe for
// concurrent use; failures throw std::runtime_error.

#include <optional>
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
  // Writes all of them, or none.
  struct Write {
    std::string path;
    std::optional<Map> data;  // none: delete
    bool merge = false;
  };
  virtual void commit(std::vector<Write> writes) = 0;
};

}  // namespace platform::backend
