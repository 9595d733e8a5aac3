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
// The handlers hold the state, not the object: a dispose does not wait for a
// handler already running on another thread, so one may still arrive after the
// object is gone.
template <class T>
class Events {
 public:
  explicit Events(const platform::rx::Observable<T>& stream) : state_(std::make_shared<State>()) {
    subscription_ = stream.subscribe(
        [state = state_](const T& v) {
          std::lock_guard lock(state->mutex);
          state->values.push_back(v);
          state->cv.notify_all();
        },
        [state = state_](std::exception_ptr e) {
          std::lock_guard lock(state->mutex);
          state->error = e;
          state->cv.notify_all();
        },
        [state = state_] {
          std::lock_guard lock(state->mutex);
          state->completed = true;
          state->cv.notify_all();
        });
  }
  ~Events() { subscription_.dispose(); }
  Events(const Events&) = delete;
  Events& operator=(const Events&) = delete;

  // Waits for at least `count` values; false on time-out.
  bool waitForValues(size_t count, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(state_->mutex);
    return state_->cv.wait_for(lock, limit, [&] { return state_->values.size() >= count || state_->error; }) &&
           state_->values.size() >= count;
  }
  bool waitForError(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    std::unique_lock lock(state_->mutex);
    return state_->cv.wait_for(lock, limit, [&] { return state_->error != nullptr; });
  }
  // Lets pending work run for a moment, then reports the values so far.
  std::vector<T> settle(std::chrono::milliseconds pause = std::chrono::milliseconds(300)) {
    std::this_thread::sleep_for(pause);
    return values();
  }
  std::vector<T> values() const {
    std::lock_guard lock(state_->mutex);
    return state_->values;
  }
  std::exception_ptr error() const {
    std::lock_guard lock(state_->mutex);
    return state_->error;
  }
  bool completed() const {
    std::lock_guard lock(state_->mutex);
    return state_->completed;
  }
  void dispose() { subscription_.dispose(); }

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<T> values;
    std::exception_ptr error;
    bool completed = false;
  };
  std::shared_ptr<State> state_;
  platform::rx::Disposable subscription_;
};

}  // namespace tavrine::test
