/*
 * Checks the record conversions, the path rule and the provider's reading, saving and deleting.
 * The first two tests work on plain values; the others share a fixture that joins a real provider
 * to a test backend and a test storage. They write through the provider, or straight into the
 * collection where a record must be malformed, then compare what the provider reads, what the
 * documents hold and which images are stored.
 */
#include <gtest/gtest.h>

#include <future>

#include "Tavrine/data/coded/KeySubCollection.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/projects/testing/TestRemoteStorage.h"
#include "Tavrine/screenshots/records/ScreenshotProvider2.h"
#include "platform/images/RgbaImage.h"
#include "testsupport/AwaitSingle.h"

namespace tavrine {
namespace screenshot_tests {

namespace docdb = platform::docdb;
using docdb::Map;
using docdb::Timestamp;

// Covers both directions of the conversion, then the rules for emptiness, equality and repeated
// deletion.
TEST(ScreenshotRecords, ReadWithDefaultsAndNeverStoreTheKey) {
  // A number as id and a word as date have the wrong types, and the other fields are missing; both
  // kinds end in the fallbacks.
  const auto empty = ScreenshotDbModel::initFromDictionary({{"id", int64_t(4)}, {"creationDate", "yesterday"}});
  EXPECT_EQ(empty.id, fallbackEntityId);
  EXPECT_EQ(empty.projectId, fallbackProjectId);
  EXPECT_EQ(empty.keyId, "");
  EXPECT_EQ(empty.creationDate, referenceDate());
  EXPECT_EQ(empty.createdBy, fallbackUserId);
  EXPECT_EQ(empty.modifiedDate, empty.creationDate);
  EXPECT_FALSE(empty.isDeleted);

  ScreenshotViewModel v;
  v.id = "s1";
  v.projectId = "p1";
  v.keyId = "k1";
  v.relativePath = "projects/p1/keys/k1/screenshots/s1.jpg";
  v.screenshotImageData = std::vector<std::uint8_t>{1, 2};
  v.creationDate = Timestamp(50, 0);
  v.createdBy = "u1";
  const auto map = v.toDbModel().toDictionary();
  EXPECT_FALSE(map.contains("keyId"));
  // Never changed: its creation is its last change.
  EXPECT_EQ(map.at("modifiedDate"), docdb::Value(Timestamp(50, 0)));

  // Emptiness looks at the three ids alone, so a path and a creator do not count.
  ScreenshotViewModel blank;
  blank.relativePath = "x";
  blank.createdBy = "u";
  EXPECT_TRUE(blank.isEmpty());
  // Equality includes the local URL: the same record with its file located is a different value.
  auto cached = v;
  cached.fullLocalUrl = "/tmp/a.jpg";
  EXPECT_NE(cached, v);
  const auto deleted = v.markedDeleted("u2");
  EXPECT_TRUE(deleted.isDeleted);
  // The second marking changes nothing, so u2 stays as the one who deleted it.
  EXPECT_EQ(deleted.markedDeleted("u3"), deleted);
}

TEST(ScreenshotRecords, OnlyPathsInTheKeysOwnFolderAreUsed) {
  ScreenshotViewModel v;
  v.projectId = "p1";
  v.keyId = "k1";
  // The fourth path passes the prefix test, but its four ".." climb back to "projects", and it
  // ends at projects/p2/keys/k9/screenshots/x.jpg. The last one differs from the first by its
  // leading slash only, and is refused for it.
  for (const auto& [path, usable] : std::vector<std::pair<std::string, bool>>{
           {"projects/p1/keys/k1/screenshots/s1.jpg", true},
           {"   ", false},
           {"projects/p2/keys/k1/screenshots/s1.jpg", false},
           {"projects/p1/keys/k1/screenshots/../../../../p2/keys/k9/screenshots/x.jpg", false},
           {"/projects/p1/keys/k1/screenshots/s1.jpg", false}}) {
    v.relativePath = path;
    EXPECT_EQ(ScreenshotProvider2::usablePath(v).has_value(), usable) << path;
  }
}

// Each test gets its own backend, client, storage and provider, so no record or image carries over
// to the next.
class ScreenshotProviderTest : public ::testing::Test {
 protected:
  ScreenshotProviderTest()
      : client(backend.client("c")),
        provider(std::make_shared<ScreenshotProvider2>(client.networkQueue, client.networkScheduler, client.projects,
                                                       std::make_shared<test::FakeRemoteSync>(), storage.remote,
                                                       storage.cacher)),
        collection(client.projects->nestedCollection("p1", ProjectSubCollection::translationKeys, "k1",
                                                     KeySubCollection::screenshots)) {}
  // A save succeeds before the database has answered, so writes may still be under way when a test
  // ends. They are waited for here, while the members still exist.
  ~ScreenshotProviderTest() override { test::waitForPendingWrites(*client.db); }

  // The path lies in the key's own folder, so usablePath accepts it, and modifiedDate is left
  // unset so that the stored change falls back to the creation.
  static ScreenshotViewModel shot(const std::string& id, int64_t created) {
    ScreenshotViewModel s;
    s.id = id;
    s.projectId = "p1";
    s.keyId = "k1";
    s.relativePath = "projects/p1/keys/k1/screenshots/" + id + ".jpg";
    s.creationDate = Timestamp(created, 0);
    s.createdBy = "u1";
    return s;
  }
  // Takes the last delivery, because one fetch may deliver more than once: the cached records
  // first, then the changes.
  std::vector<ScreenshotViewModel> read() {
    DbQueryParams params;
    params.projectId = "p1";
    params.keyId = "k1";
    test::Events<std::vector<ScreenshotViewModel>> events(provider->fetchEntities(params, false));
    EXPECT_TRUE(events.waitForValues(1));
    auto values = events.settle(std::chrono::milliseconds(100));
    return values.empty() ? std::vector<ScreenshotViewModel>{} : values.back();
  }
  // Goes past the provider to the document in the cache, so marked records show up as well. A
  // missing document gives an empty map. Waiting on the future keeps the captured promise alive
  // until the callback has run.
  Map stored(const std::string& id) {
    std::promise<Map> data;
    collection.document(id).getDocument(docdb::Source::Cache, [&](const docdb::DocumentSnapshot& s, const docdb::Status&) {
      data.set_value(s.exists() ? s.data() : Map{});
    });
    return data.get_future().get();
  }

  // Members are built in this order and destroyed in reverse: the client needs the backend, and
  // the provider needs both the client and the storage.
  test::Backend backend;
  test::Client client;
  tavrine::testing::TestRemoteStorage storage;
  std::shared_ptr<ScreenshotProvider2> provider;
  docdb::CollectionReference collection;
};

// Creation times 200, 100 and 200 are written in the order b, a, c, so the sort has to move a to
// the front and leave the tie as it was.
TEST_F(ScreenshotProviderTest, SavesImageThenRecordAndReadsOldestFirst) {
  auto withImage = shot("b", 200);
  withImage.screenshotForCurrentSession =
      std::make_shared<platform::images::RgbaImage>(platform::images::RgbaImage::filled(64, 32, 200, 10, 10));
  withImage.screenshotImageData = std::vector<std::uint8_t>{9, 9, 9};  // ignored beside the image
  test::await(provider->save(withImage));
  EXPECT_TRUE(storage.stored(withImage.relativePath));
  auto spaces = shot("a", 100);
  spaces.relativePath = "   ";
  spaces.screenshotImageData = std::vector<std::uint8_t>{1};
  test::await(provider->save(spaces));  // no upload, record only
  // Written directly, because save would not store an id and a project that contradict the
  // document's place.
  collection.document("c").setData(
      Map{{"id", "other"}, {"projectId", "elsewhere"}, {"creationDate", Timestamp(200, 0)}, {"relativePath", ""}});

  const auto list = read();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].id, "a");
  EXPECT_FALSE(list[0].fullLocalUrl);
  EXPECT_EQ(list[1].id, "b");
  EXPECT_TRUE(list[1].fullLocalUrl);
  // The picked image is not part of the stored record, so a read cannot bring it back.
  EXPECT_FALSE(list[1].screenshotForCurrentSession);
  EXPECT_EQ(list[2].id, "c");  // the document's id and the query's project and key
  EXPECT_EQ(list[2].projectId, "p1");
  EXPECT_EQ(list[2].keyId, "k1");
}

TEST_F(ScreenshotProviderTest, AnImageThatCannotBeCompressedWritesNoRecord) {
  auto broken = shot("x", 100);
  // A default image has no pixels to compress, so the upload fails and the error ends the chain
  // before the record is written.
  broken.screenshotForCurrentSession = std::make_shared<platform::images::RgbaImage>();
  EXPECT_ANY_THROW(test::await(provider->save(broken)));
  EXPECT_TRUE(stored("x").empty());
}

TEST_F(ScreenshotProviderTest, DeletionMarksTheRecordAndRemovesTheImage) {
  auto s = shot("d", 100);
  s.screenshotImageData = std::vector<std::uint8_t>{1, 2, 3};
  test::await(provider->save(s));
  ASSERT_TRUE(storage.stored(s.relativePath));
  test::await(provider->deleteScreenshot(s, "u2"));
  EXPECT_FALSE(storage.stored(s.relativePath));
  const auto record = stored("d");
  EXPECT_TRUE(record.at("isDeleted").booleanValue());
  EXPECT_EQ(record.at("modifiedBy").stringValue(), "u2");
  // The document still exists, as the lines above show, but reads leave marked records out.
  EXPECT_TRUE(read().empty());
  // Its image already gone from storage, a second deletion still succeeds.
  EXPECT_NO_THROW(test::await(provider->deleteScreenshot(s, "u2")));
}

}  // namespace screenshot_tests
}  // namespace tavrine
