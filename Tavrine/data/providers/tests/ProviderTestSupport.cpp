/*
 * Sets up clients on one shared backend, each with its own database folder, and gives tests
 * bounded waits and an in-memory store of sync dates. The store counts reads and saves under one
 * mutex, so tests can check how often it was used from any thread.
 */
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"

#include <future>
#include <stdexcept>

#include "testsupport/TestSupport.h"

namespace tavrine::test {

using platform::docdb::Database;
using platform::docdb::Timestamp;

// `root` is declared before `backend`, so it is set by the time the backend's path is built from
// it.
Backend::Backend()
    : root(makeTempDir("providers")),
      backend(platform::docdb::EmbeddedBackend::open(root / "backend")) {}

Client Backend::client(const std::string& name) {
  Client c;
  c.db = Database::open({root / name, backend});
  c.networkQueue = platform::rx::DispatchQueue::serial("io.tavrine.queue.network");
  c.networkScheduler = platform::rx::SerialDispatchQueueScheduler::make(c.networkQueue);
  c.projects = std::make_shared<const ProjectReference>(*c.db, "projects");
  c.organizations = std::make_shared<const OrganizationReference>(*c.db, "organizations");
  return c;
}

std::shared_ptr<const TavrineDataReference> Client::topLevel(const std::string& name) const {
  auto ref = std::make_shared<const BaseDataReference>(*db, name);
  // The aliasing constructor shares ownership with `ref` while pointing at it as a
  // TavrineDataReference.
  return std::shared_ptr<const TavrineDataReference>(ref, ref.get());
}

void waitForPendingWrites(Database& db) {
  std::promise<void> done;
  db.waitForPendingWrites([&](const platform::docdb::Status&) { done.set_value(); });
  if (done.get_future().wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    throw std::runtime_error("pending writes not acknowledged in time");
  }
}

bool eventually(const std::function<bool()>& condition) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The condition is tested before the deadline, so it runs at least once and a slow check that
  // succeeds late still counts.
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Type and identifier are joined by a dot, so equal identifiers of different types keep separate
// dates.
static std::string entryKey(DataEntityType type, const std::string& identifier) {
  return std::string(toRaw(type)) + "." + identifier;
}

void FakeRemoteSync::saveLastSyncDate(DataEntityType type, Timestamp timestamp, const std::string& identifier) {
  std::lock_guard lock(mutex_);
  dates_[entryKey(type, identifier)] = timestamp;
  ++saves_;
}

std::optional<Timestamp> FakeRemoteSync::lastSyncDate(DataEntityType type, const std::string& identifier) const {
  std::lock_guard lock(mutex_);
  // Counted before the lookup, so a miss is a read too.
  ++reads_;
  auto it = dates_.find(entryKey(type, identifier));
  if (it == dates_.end()) return std::nullopt;
  return it->second;
}

// Takes the whole key as entryKey builds it, and leaves the read count alone so that a test's own
// look does not alter it.
std::optional<Timestamp> FakeRemoteSync::stored(const std::string& key) const {
  std::lock_guard lock(mutex_);
  auto it = dates_.find(key);
  if (it == dates_.end()) return std::nullopt;
  return it->second;
}

size_t FakeRemoteSync::reads() const {
  std::lock_guard lock(mutex_);
  return reads_;
}

size_t FakeRemoteSync::saves() const {
  std::lock_guard lock(mutex_);
  return saves_;
}

}  // namespace tavrine::test
