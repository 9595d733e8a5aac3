#pragma once
// Where the identity service keeps its records: keys and values, written in
// batches that apply whole. The embedded service uses leveldb on this
// machine; the team server a table of its database, shared by its replicas.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::identity {

class IdentityStore {
 public:
  // Puts and deletes, applied together and in order.
  class Batch {
   public:
    void Put(std::string key, std::string value) { ops_.emplace_back(std::move(key), std::move(value)); }
    void Delete(std::string key) { ops_.emplace_back(std::move(key), std::nullopt); }
    const std::vector<std::pair<std::string, std::optional<std::string>>>& ops() const { return ops_; }

   private:
    std::vector<std::pair<std::string, std::optional<std::string>>> ops_;
  };

  virtual ~IdentityStore() = default;
  // Each throws IdentityError(storage) when the store cannot answer.
  virtual std::optional<std::string> get(const std::string& key) = 0;
  virtual void write(const Batch& batch) = 0;
  virtual std::vector<std::string> keysWithPrefix(const std::string& prefix) = 0;
  // Held around each multi-key update, so that services sharing the store
  // (the team server's replicas) make them one at a time. Calls nest not.
  virtual void lock() {}
  virtual void unlock() {}
};

}  // namespace platform::identity
