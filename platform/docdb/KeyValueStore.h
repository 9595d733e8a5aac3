#pragma once
// A store of keys and values for records that are not documents (the
// accounts), opened, checked and repaired as the document stores are: a
// damaged or missing file throws DamagedStoreError, which repairStore mends
// with a copy of the folder kept beside it, and a folder holding data files
// but no CURRENT is refused, never started afresh over them.
// Safe for concurrent use.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::docdb {

// How a repair's words name a record of the stores of a kind by its key
// (their own scheme, which this layer does not know), never by a secret
// the key holds; empty, and for kinds without words, by the key itself.
using RecordWords = std::string (*)(std::string_view key);
void setRecordWords(const std::string& kind, RecordWords words);
RecordWords recordWords(const std::string& kind);

class KeyValueStore {
 public:
  // The store in `folder`, created when missing, of the given kind. A store
  // written before it was given a kind is taken as one of `kind`.
  // Throws DocdbError: DamagedStoreError for damage, FailedPrecondition while
  // another process holds it, ResourceExhausted when the disk is full.
  static std::shared_ptr<KeyValueStore> open(const std::filesystem::path& folder, const std::string& kind);
  ~KeyValueStore();

  // Throws DocdbError (DataLoss) when the value cannot be read.
  std::optional<std::string> get(const std::string& key) const;
  // Puts (a value) and deletes (none), applied together, in order, and on the
  // disk when it returns; throws DocdbError.
  void write(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes);
  // The keys starting with `prefix`, in order (not the store's own records).
  std::vector<std::string> keysWithPrefix(const std::string& prefix) const;
  const std::filesystem::path& folder() const;
  // Reads every record, each block checked: throws DocdbError (DataLoss) at
  // a damaged one, which damageFoundByReads then names.
  void readAll() const;

 private:
  struct Impl;
  explicit KeyValueStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::docdb
