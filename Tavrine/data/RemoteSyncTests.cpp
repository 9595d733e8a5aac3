/*
 * Runs the real sync object on a serial queue with user defaults held in memory and a recorder for
 * crash reports. Saves are asynchronous, so a test either reads through lastSyncDate(), which
 * waits its turn on the same queue, or calls drain() before it looks at the defaults directly.
 * Unreadable stores are observed in two places: reads print to standard output, saves log to the
 * recorder.
 */
#include "Tavrine/data/RemoteSync.h"

#include <gtest/gtest.h>

#include "Tavrine/shared/TavrineLogger.h"
#include "platform/cloud/CrashReporterRecorder.h"
#include "platform/plist/Coding.h"
#include "platform/prefs/InMemoryUserDefaults.h"
#include "platform/rx/DispatchQueue.h"

using namespace tavrine;
using platform::docdb::Timestamp;

namespace remote_sync_tests {

class RemoteSyncTest : public testing::Test {
 protected:
  std::shared_ptr<platform::rx::DispatchQueue> queue = platform::rx::DispatchQueue::serial("io.tavrine.queue.user_settings");
  std::shared_ptr<platform::prefs::InMemoryUserDefaults> defaults = std::make_shared<platform::prefs::InMemoryUserDefaults>();
  std::shared_ptr<platform::cloud::CrashReporterRecorder> crash = std::make_shared<platform::cloud::CrashReporterRecorder>();
  std::shared_ptr<RemoteSyncImpl> sync =
      std::make_shared<RemoteSyncImpl>(queue, defaults, std::make_shared<TavrineLogger>(crash));
  // The empty block runs after everything queued earlier, so all those saves are finished when
  // this returns.
  void drain() { queue->sync([] {}); }
};


TEST_F(RemoteSyncTest, SavesAndReadsPerQuery) {
  testing::internal::CaptureStdout();
  EXPECT_FALSE(sync->lastSyncDate(DataEntityType::tag, "p1"));
  // Nothing is stored yet, and an absent store gives the same message as a damaged one.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "last sync date for tag.p1 cannot be decoded\n");
  sync->saveLastSyncDate(DataEntityType::tag, Timestamp(200, 500000000), "p1");
  EXPECT_EQ(sync->lastSyncDate(DataEntityType::tag, "p1"), Timestamp(200, 500000000));
  // The store exists by now, but "status.p1" is a different entry from "tag.p1".
  EXPECT_FALSE(sync->lastSyncDate(DataEntityType::status, "p1"));
  const auto store = platform::plist::decode<std::map<std::string, platform::plist::Date>>(*defaults->data(sync->entitySyncDateKey));
  ASSERT_EQ(store.size(), 1u);
  EXPECT_EQ(store.begin()->first, "tag.p1");
  sync->saveLastSyncDate(DataEntityType::tag, Timestamp(100, 0), "p1");  // earlier replaces later
  EXPECT_EQ(sync->lastSyncDate(DataEntityType::tag, "p1"), Timestamp(100, 0));
  EXPECT_EQ(RemoteSyncImpl::entryKey(DataEntityType::tag, ""), "tag.");
}

TEST_F(RemoteSyncTest, UndecodableStoreIsReplaced) {
  // Two bytes that are no property list, so decoding throws.
  defaults->set(sync->entitySyncDateKey, platform::plist::Value(platform::plist::Bytes{'x', 'y'}));
  testing::internal::CaptureStdout();
  EXPECT_FALSE(sync->lastSyncDate(DataEntityType::tag, "p1"));
  // Ends the capture; the printed text does not matter here.
  testing::internal::GetCapturedStdout();
  sync->saveLastSyncDate(DataEntityType::status, Timestamp(5, 0), "q");
  drain();
  EXPECT_EQ(sync->lastSyncDate(DataEntityType::status, "q"), Timestamp(5, 0));
  // The failed read before the save printed its message and logged nothing, so the single line
  // comes from the save.
  ASSERT_EQ(crash->lines().size(), 1u);
  // Searching backwards from position 0 can match just at the start, which makes this a prefix
  // test.
  EXPECT_EQ(crash->lines()[0].rfind("event: failureToDecodeRemoteSyncInfo, fileName: ", 0), 0u);
  EXPECT_EQ(crash->errors().size(), 1u);
}

TEST_F(RemoteSyncTest, TypeStoresKeepTheLaterDate) {
  sync->saveTypeSyncDate("p1", Timestamp(100, 0), DataEntityType::translationKey);
  drain();
  EXPECT_EQ(sync->lastTranslationKeysSyncDate("p1"), Timestamp(100, 0));
  // Neither the earlier date nor the equal one may change the stored 100 seconds.
  sync->saveTypeSyncDate("p1", Timestamp(50, 0), DataEntityType::translationKey);
  sync->saveTypeSyncDate("p1", Timestamp(100, 0), DataEntityType::translationKey);
  drain();
  EXPECT_EQ(sync->lastTranslationKeysSyncDate("p1"), Timestamp(100, 0));
  sync->saveTypeSyncDate("p1", Timestamp(150, 0), DataEntityType::translationKey);
  sync->saveTypeSyncDate("p2", Timestamp(1, 0), DataEntityType::membership);
  sync->saveTypeSyncDate("p3", Timestamp(1, 0), DataEntityType::tag);
  drain();
  EXPECT_EQ(sync->lastTranslationKeysSyncDate("p1"), Timestamp(150, 0));
  EXPECT_TRUE(defaults->dictionary(sync->membershipDictionaryKey));
  // One key for translation keys and one for memberships.
  EXPECT_EQ(defaults->keys().size(), 2u);  // nothing for tag
  EXPECT_FALSE(sync->lastTranslationKeysSyncDate("nope"));
}

TEST_F(RemoteSyncTest, PendingWorkDoesNotKeepTheObject) {
  std::weak_ptr<RemoteSyncImpl> weak = sync;
  // Keeps the queue busy so that the object is released before the save gets its turn.
  queue->async([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
  sync->saveLastSyncDate(DataEntityType::tag, Timestamp(1, 0), "p");
  sync.reset();
  drain();
  EXPECT_TRUE(weak.expired());
  // The key is written out because sync is null after the reset.
  EXPECT_FALSE(defaults->data("io.tavrine.desk.remote_sync.entitySyncDate"));
}
}  // namespace remote_sync_tests
