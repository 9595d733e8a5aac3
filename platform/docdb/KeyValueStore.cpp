/*
 * Keeps string records in a DocumentStore, turning its calls into optionals, batches and key
 * lists. Beside it stands a process-wide table from a store's kind to the function that words its
 * records; the table has its own mutex and needs no open store.
 */
#include "platform/docdb/KeyValueStore.h"

#include <map>

#include "platform/docdb/internal/DocumentStore.h"
#include "platform/sync/Mutex.h"

namespace platform::docdb {

struct KeyValueStore::Impl {
  std::unique_ptr<internal::DocumentStore> store;
};

KeyValueStore::KeyValueStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs Impl complete, which it is not in the
// header.
KeyValueStore::~KeyValueStore() = default;

std::shared_ptr<KeyValueStore> KeyValueStore::open(const std::filesystem::path& folder, const std::string& kind) {
  auto impl = std::make_unique<Impl>();
  impl->store = internal::DocumentStore::open(folder, kind, internal::DocumentStore::Unmarked::adopt);
  // A plain new, since make_shared cannot reach the private constructor.
  return std::shared_ptr<KeyValueStore>(new KeyValueStore(std::move(impl)));
}

std::optional<std::string> KeyValueStore::get(const std::string& key) const {
  std::string value;
  if (!impl_->store->get(key, &value)) return std::nullopt;
  return value;
}

void KeyValueStore::write(const std::vector<std::pair<std::string, std::optional<std::string>>>& changes) {
  // One batch, so the puts and deletes land together or not at all; when a key comes twice, its
  // later entry wins.
  leveldb::WriteBatch batch;
  for (const auto& [key, value] : changes) {
    if (value)
      batch.Put(key, *value);
    else
      batch.Delete(key);
  }
  impl_->store->write(batch, true);
}

std::vector<std::string> KeyValueStore::keysWithPrefix(const std::string& prefix) const {
  std::vector<std::string> keys;
  impl_->store->scan(prefix, [&](std::string_view key, std::string_view) {
    // Keys starting with "!" are left out of the list, though get and write do not filter them.
    if (key.empty() || key[0] != '!') keys.emplace_back(key);
  });
  return keys;
}

const std::filesystem::path& KeyValueStore::folder() const { return impl_->store->folder(); }

void KeyValueStore::readAll() const { impl_->store->countRecords(); }

namespace {
// Made on first use: kinds set their words while the program's statics are made.
struct WordsByKind {
  platform::Mutex mu;
  std::map<std::string, RecordWords> words GUARDED_BY(mu);
};
WordsByKind& wordsByKind() {
  static WordsByKind all;
  return all;
}
}  // namespace

void setRecordWords(const std::string& kind, RecordWords words) {
  auto& all = wordsByKind();
  platform::MutexLock lock(all.mu);
  all.words[kind] = words;
}

RecordWords recordWords(const std::string& kind) {
  auto& all = wordsByKind();
  platform::MutexLock lock(all.mu);
  const auto found = all.words.find(kind);
  // Null for a kind never set, so callers must test the pointer before calling it.
  return found == all.words.end() ? nullptr : found->second;
}

}  // namespace platform::docdb
