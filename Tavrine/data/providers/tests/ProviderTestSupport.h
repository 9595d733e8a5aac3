#pragma once
// Test helpers for record providers: a backend with clients in a fresh
// folder, an in-memory last-sync store, and a recorder of stream events.

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/RemoteSync.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/Observable.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"

namespace tavrine::test {

// One member's machine: a database client with its own cache on the shared
// backend, the network queue and scheduler, and the reference collections.
struct Client {
  std::shared_ptr<platform::docdb::Database> db;
  std::shared_ptr<platform::rx::DispatchQueue> networkQueue;
  std::shared_ptr<platform::rx::SerialDispatchQueueScheduler> networkScheduler;
  std::shared_ptr<const ProjectReference> projects;
  std::shared_ptr<const OrganizationReference> organizations;
  // Shares the database's lifetime with the given top-level collection.
  std::shared_ptr<const TavrineDataReference> topLevel(const std::string& name) const;
};

struct Backend {
  Backend();
  std::filesystem::path root;
  std::shared_ptr<platform::docdb::EmbeddedBackend> backend;
  Client client(const std::string& name);
};

void waitForPendingWrites(platform::docdb::Database& db);
// Polls `condition` until it holds or ten seconds have passed.
bool eventually(const std::function<bool()>& condition);

class FakeRemoteSync : public RemoteSync {
 public:
  void saveLastSyncDate(DataEntityType type, platform::docdb::Timestamp timestamp,
                        const std::string& identifier) override;
  std::optional<platform::docdb::Timestamp> lastSyncDate(DataEntityType type,
                                                         const std::string& identifier) const override;
  std::optional<platform::docdb::Timestamp> lastTranslationKeysSyncDate(const std::string&) const override {
    return std::nullopt;
  }
  void saveTypeSyncDate(const std::string&, platform::docdb::Timestamp, DataEntityType) override {}
  std::optional<platform::docdb::Timestamp> stored(const std::string& key) const;
  size_t reads() const;
  size_t saves() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, platform::docdb::Timestamp> dates_;
  mutable size_t reads_ = 0;
  size_t saves_ = 0;
};

// The events of one subscription, with waits that give up after a while.
template <class T>
class Events {
 public:
  explicit Events(const platform::rx::Observable<T>& stream) {
    subscription_ = stream.subscribe(
        [this](const T& v) {
          std::lock_guard lock(mutex_);
          values_.push_back(v);
          cv_.notify_all();
        },
        [this](std::exception_ptr e) {
          std::lock_guard lock(mutex_);
          error_ = e;
          cv_.notify_all();
        },
        [this] {
          std::lock_guard lock(mutex_);
          completed_ = true;
          cv_.notify_all();
        });
  }
  ~Events() { subscription_.dispose(); }
  Events(const Events&) = delete;
  Events& operator=(const Events&) = delete;

  // Waits for at least `count` values; false on time-out.
  bool waitForValues(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return values_.size() >= count || error_; }) && values_.size() >= count;
  }
  bool waitForError(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(mutex_);
    return cv_.wait_for(lock, limit, [&] { return error_ != nullptr; });
  }
  // Lets pending work run for a moment, then reports the values so far.
  std::vector<T> settle(std::chrono::milliseconds pause = std::chrono::milliseconds(300)) {
    std::this_thread::sleep_for(pause);
    return values();
  }
  std::vector<T> values() const {
    std::lock_guard lock(mutex_);
    return values_;
  }
  std::exception_ptr error() const {
    std::lock_guard lock(mutex_);
    return error_;
  }
  bool completed() const {
    std::lock_guard lock(mutex_);
    return completed_;
  }
  void dispose() { subscription_.dispose(); }

 private:
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<T> values_;
  std::exception_ptr error_;
  bool completed_ = false;
  platform::rx::Disposable subscription_;
};

}  // namespace tavrine::test
