#pragma once
// The backend's records over a document database client, read from the
// server side and written in one batch each.

#include <chrono>
#include <memory>

#include "platform/backend/BackendStore.h"

namespace platform::docdb {
class Database;
}

namespace platform::backend {

class DocdbBackendStore final : public BackendStore {
 public:
  explicit DocdbBackendStore(std::shared_ptr<docdb::Database> db,
                             std::chrono::milliseconds timeout = std::chrono::seconds(20));
  std::optional<Map> get(const std::string& path) override;
  std::vector<StoredDocument> where(const std::string& collection, const std::string& field,
                                    const std::string& value) override;
  // Writes made over what was read are checked and committed one at a time in the process.
  void commit(std::vector<Write> writes) override;

 private:
  void commitBatch(std::vector<Write> writes);
  std::shared_ptr<docdb::Database> db_;
  std::chrono::milliseconds timeout_;
};

}  // namespace platform::backend
