// The key list's reload on other members' writes, between two clients over one backend.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/translations/keys/RemoteKeyChanges.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace remote_key_changes_tests {

namespace docdb = platform::docdb;
namespace rx = platform::rx;
using Keys = std::vector<TranslationKeyViewModel>;

// Polls every 10 ms and returns as soon as the condition holds, so the 20 second limit is only
// spent by a failing run. A timeout is reported as false and not as a test failure, which is why
// callers wrap the call in ASSERT_TRUE or EXPECT_TRUE.
bool waitForRemoteKeyLoads(const std::function<bool()>& done) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

// Each write of another client reloads the keys; this client's own writes do not, and a write
// in another project does not either.
TEST(RemoteKeyChanges, OtherClientsWritesReloadTheKeysAndOwnWritesDoNot) {
  const auto dir = test::makeTempDir("remote-key-changes");
  auto backend = docdb::EmbeddedBackend::open(dir / "backend");
  // Two databases with their own directories over one backend stand for two clients.
  auto mine = std::make_shared<FirestoreReference>(docdb::Database::open({dir / "mine", backend}));
  auto theirs = std::make_shared<FirestoreReference>(docdb::Database::open({dir / "theirs", backend}));
  auto scheduler = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("remote-key-changes"));

  // Atomic because loads and emissions can happen on the scheduler's thread while the test reads
  // the counts. Shared, so that the callbacks own the counters too.
  auto loads = std::make_shared<std::atomic<int>>(0);
  auto emitted = std::make_shared<std::atomic<int>>(0);
  // Load number n delivers a list of n default keys at once. Only the counts matter here, and the
  // quiet time of 50 ms keeps the test short.
  auto subscription =
      keysReloadedOnRemoteChanges(
          mine, "P1", [loads] { return rx::Observable<Keys>::just(Keys(static_cast<std::size_t>(++*loads))); },
          std::chrono::milliseconds(50), scheduler)
          .subscribe([emitted](const Keys&) { ++*emitted; });
  // The first load has to be out before any write, because the totals below count from 1.
  ASSERT_TRUE(waitForRemoteKeyLoads([&] { return *emitted == 1; })) << "the first keys come at once";

  mine->projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", "own")
      .setData(docdb::Map{{"basePhrase", "Mine"}, {"modifiedDate", docdb::Timestamp::now()}});
  // There is no event to wait for when nothing should happen, so the test sleeps for eight quiet
  // times and then looks at the count.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(*loads, 1) << "an own write, pending and then acknowledged, is in the list already";

  struct Write {
    const char* what;
    const char* project;
    const char* id;
    // The running total of loads once this write has settled, not the loads it causes by itself.
    int loadsAfter;
  };
  // The order matters, as the totals build on each other. "own" was created by this client, yet a
  // change to it by the other one counts. The last write shows that reloads go on after the
  // ignored one in P2.
  for (const Write& write : {Write{"a new key", "P1", "theirs", 2}, Write{"a changed key", "P1", "own", 3},
                             Write{"a key of another project", "P2", "elsewhere", 3},
                             Write{"a key changed again", "P1", "theirs", 4}}) {
    theirs->projectReference.subDocument(ProjectSubCollection::translationKeys, write.project, write.id)
        .setData(docdb::Map{{"basePhrase", std::string(write.what)}, {"modifiedDate", docdb::Timestamp::now()}});
    // If the reload has already happened by the time of this check, the other path still compares
    // the same total.
    if (write.loadsAfter > *loads) {
      EXPECT_TRUE(waitForRemoteKeyLoads([&] { return *loads == write.loadsAfter; })) << write.what;
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(400));
      EXPECT_EQ(*loads, write.loadsAfter) << write.what;
    }
  }
  subscription.dispose();
}

// Both offline: a colleague edits a key, stamped before this list opens; the
// edit reaches the store once both are back, and the open list loads again.
TEST(RemoteKeyChanges, AnEditMadeOfflineBeforeTheListOpenedAndDeliveredAfterReloadsTheKeys) {
  const auto dir = test::makeTempDir("remote-key-changes-offline");
  auto backend = docdb::EmbeddedBackend::open(dir / "backend");
  auto mine = std::make_shared<FirestoreReference>(docdb::Database::open({dir / "mine", backend}));
  auto theirs = std::make_shared<FirestoreReference>(docdb::Database::open({dir / "theirs", backend}));
  auto scheduler = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("remote-key-changes-offline"));
  auto key = [](const std::shared_ptr<FirestoreReference>& db, const char* id) {
    return db->projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", id);
  };
  key(theirs, "app_name").setData(docdb::Map{{"basePhrase", "Tavrine"}, {"modifiedDate", docdb::Timestamp::now()}});
  // The first write must have left the queue before the backend goes offline, so that the edit
  // below is the only one delivered later.
  ASSERT_TRUE(waitForRemoteKeyLoads([&] { return theirs->firestoreDb->pendingWriteCount() == 0; }));

  backend->setOffline(true);
  const auto before = docdb::Timestamp::now();
  key(theirs, "app_name").setData(docdb::Map{{"basePhrase", "Tavrine offline"}, {"modifiedDate", before}});
  // Leaves a clear gap between the edit's date and the moment the list subscribes.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  auto loads = std::make_shared<std::atomic<int>>(0);
  auto subscription =
      keysReloadedOnRemoteChanges(
          mine, "P1", [loads] { return rx::Observable<Keys>::just(Keys(static_cast<std::size_t>(++*loads))); },
          std::chrono::milliseconds(50), scheduler)
          .subscribe([](const Keys&) {});
  // The first load finishes while the backend is still offline, so the second can only come from
  // the delivery.
  ASSERT_TRUE(waitForRemoteKeyLoads([&] { return *loads == 1; }));
  backend->setOffline(false);
  // The edit's date is older than the subscription, so a listener that filtered by modifiedDate
  // would time out here.
  EXPECT_TRUE(waitForRemoteKeyLoads([&] { return *loads == 2; })) << "the open list never saw the edit";
  // Leaves time for a surplus reload to show, since the wait above ends at the second load.
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  EXPECT_EQ(*loads, 2) << "one arrival, one reload";
  subscription.dispose();
}

}  // namespace remote_key_changes_tests
}  // namespace tavrine
