/*
 * Runs the platform provider against an embedded document backend and a test file storage,
 * checking which icon files and documents exist after reads, saves and deletes. Each test gets a
 * new backend, database and provider from SetUp. Reads through the provider go by forcedRead,
 * while stored looks at the raw document so that a test can check the fields written. The view
 * models from existing share one id and project, so repeated saves in a test overwrite the same
 * document.
 */
#include <gtest/gtest.h>

#include <future>
#include <mutex>

#include "testsupport/AwaitSingle.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/projects/PlatformProvider2.h"
#include "Tavrine/projects/testing/TestRemoteStorage.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;
namespace rx = platform::rx;

using test::await;

class PlatformProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The backend and the database's cache sit in separate subdirectories of one temporary
    // directory.
    const auto dir = tavrine::test::makeTempDir("db");
    backend = docdb::EmbeddedBackend::open(dir / "backend");
    ref = std::make_shared<FirestoreReference>(docdb::Database::open({dir / "cache", backend}));
    auto network = rx::DispatchQueue::serial("io.tavrine.queue.network");
    // The reference pointer shares ownership with ref but points at its projectReference member,
    // so the provider keeps the whole FirestoreReference alive. The null argument is the
    // RemoteSync, which these tests do without.
    provider = std::make_shared<PlatformProvider2>(network, rx::SerialDispatchQueueScheduler::make(network),
                                                   std::shared_ptr<const TavrineDataReference>(ref, &ref->projectReference),
                                                   nullptr, storage.remote, storage.cacher);
  }

  // Waits for the writes made so far to settle, then returns the first list the provider delivers,
  // or rethrows the error it delivers instead.
  std::vector<PlatformViewModel> forcedRead(const std::string& projectId) {
    std::promise<void> settled;
    ref->firestoreDb->waitForPendingWrites([&](const docdb::Status&) { settled.set_value(); });
    settled.get_future().wait();
    DbQueryParams params;
    params.projectId = projectId;
    std::promise<std::vector<PlatformViewModel>> done;
    // The stream may deliver more than once, and setting a promise twice throws. The flag is
    // shared by pointer, so a late callback finds it already used and leaves the local promise
    // alone.
    auto once = std::make_shared<std::once_flag>();
    auto sub = provider->fetchEntities(params, true).subscribe(
        [&, once](const std::vector<PlatformViewModel>& v) { std::call_once(*once, [&] { done.set_value(v); }); },
        [&, once](std::exception_ptr e) { std::call_once(*once, [&] { done.set_exception(e); }); });
    // The result has to arrive before the subscription is disposed, or the wait could go on for
    // ever.
    auto result = done.get_future().get();
    sub.dispose();
    return result;
  }

  // Reads platform documents of project P1 from the local cache. A missing document gives an empty
  // map, which the tests use to show that nothing was written.
  docdb::Map stored(const std::string& id) {
    std::promise<docdb::Map> done;
    ref->projectReference.subDocument(ProjectSubCollection::platforms, "P1", id)
        .getDocument(docdb::Source::Cache, [&](const docdb::DocumentSnapshot& s, const docdb::Status&) {
          done.set_value(s.exists() ? s.data() : docdb::Map{});
        });
    return done.get_future().get();
  }

  // A saved platform (creation and modification dates differ) with an icon.
  PlatformViewModel existing(const std::string& iconPath) {
    PlatformViewModel p;
    p.id = "pl1";
    p.projectId = "P1";
    p.name = "Web";
    p.iconRelativePath = iconPath;
    p.creationDate = docdb::Timestamp(1'700'000'000, 0);
    // A hundred seconds after the creation date, so save takes the platform as an existing one; a
    // test that wants a new platform sets the two dates equal.
    p.modifiedDate = docdb::Timestamp(1'700'000'100, 0);
    return p;
  }

  // Makes a new object per call, and view models compare icons by object, so two results are never
  // equal even with the same pixels.
  static std::shared_ptr<const platform::images::RgbaImage> image() {
    return std::make_shared<const platform::images::RgbaImage>(platform::images::RgbaImage::filled(8, 8, 10, 200, 30));
  }

  // Declared first and so destroyed last, after the provider that holds its remote storage and
  // cacher.
  tavrine::testing::TestRemoteStorage storage;
  std::shared_ptr<docdb::EmbeddedBackend> backend;
  std::shared_ptr<FirestoreReference> ref;
  std::shared_ptr<PlatformProvider2> provider;
};

TEST_F(PlatformProviderTest, ReadsSortedPlatformsOnceTheirIconsAreCached) {
  storage.put("projects/P1/platform_icons/a.png");
  auto docs = ref->projectReference.subCollection(ProjectSubCollection::platforms, "P1");
  // The stored id and projectId are wrong on purpose: the read below must give "w" and "P1", taken
  // from where the document lies. It also has no icon path, so its local location stays unset.
  docs.document("w").setData({{"name", "web"}, {"projectId", "P2"}, {"id", "other"}});
  docs.document("a").setData({{"name", "Android"}, {"iconRemotePath", "projects/P1/platform_icons/a.png"}});
  docs.document("i").setData({{"name", "iOS"}, {"iconRemotePath", "projects/P1/platform_icons/missing.png"}});
  auto platforms = forcedRead("P1");
  ASSERT_EQ(platforms.size(), 3u);
  EXPECT_EQ(platforms[0].name, "Android");
  EXPECT_EQ(platforms[1].name, "iOS");  // its icon cannot be downloaded: delivered all the same
  EXPECT_EQ(platforms[2].id, "w");
  EXPECT_EQ(platforms[2].projectId, "P1");
  EXPECT_TRUE(storage.cacher->fileExists("projects/P1/platform_icons/a.png"));
  ASSERT_TRUE(platforms[0].iconFullLocalUrl);
  EXPECT_FALSE(platforms[2].iconFullLocalUrl);

  auto query = provider->queryProjectId("P1", docdb::Timestamp(100, 0));
  EXPECT_TRUE(query.has_value());
  DbQueryParams none;
  // An empty snapshot has no data and gives no record, rather than a record of blanks.
  EXPECT_FALSE(provider->dbModel(docdb::DocumentSnapshot(), none).has_value());
}

TEST_F(PlatformProviderTest, NewPlatformUploadsItsIconBeforeTheDocument) {
  auto p = existing("projects/P1/platform_icons/new.png");
  // Equal dates make this a new platform, whose icon is uploaded without any previous path.
  p.modifiedDate = p.creationDate;
  p.temporaryIconReference = image();
  auto saved = await(provider->save(p));
  // Compared by pointer: save hands back the view model it was given, with the chosen image still
  // attached.
  EXPECT_EQ(saved.temporaryIconReference, p.temporaryIconReference);
  EXPECT_TRUE(storage.stored("projects/P1/platform_icons/new.png"));
  EXPECT_TRUE(storage.cacher->fileExists("projects/P1/platform_icons/new.png"));
  EXPECT_EQ(*stored("pl1").at("iconRemotePath").ifString(), "projects/P1/platform_icons/new.png");

  // No path, or an existing platform without a previous icon: only the document.
  for (auto q : {p, existing("projects/P1/platform_icons/other.png")}) {
    // The first copy is still new, so only its blank path stops the upload. The second keeps its
    // path and image but has no previous icon, so it is not a replacement and other.png must not
    // appear.
    if (q.modifiedDate == q.creationDate) q.iconRelativePath = "";
    q.temporaryIconReference = image();
    q.name = "again";
    await(provider->save(q));
    EXPECT_EQ(*stored("pl1").at("name").ifString(), "again");
  }
  EXPECT_FALSE(storage.stored("projects/P1/platform_icons/other.png"));
}

TEST_F(PlatformProviderTest, ReplacingAnIconDeletesTheOldOneOnlyAfterTheUpload) {
  storage.put("projects/P1/platform_icons/old.png");
  auto p = existing("projects/P1/platform_icons/new.png");
  p.previousIconRelativePath = "projects/P1/platform_icons/old.png";
  p.temporaryIconReference = image();

  // The upload fails: the old icon and the stored document stay.
  storage.makeUnreachable();
  // The error ends the chain before both the deletion of old.png and the document write, as the
  // next two checks show.
  EXPECT_ANY_THROW(await(provider->save(p)));
  EXPECT_TRUE(storage.stored("projects/P1/platform_icons/old.png"));
  EXPECT_TRUE(stored("pl1").empty());

  // Back to the default switches, so the same save can now go through.
  storage.store->setTestSwitches({});
  await(provider->save(p));
  EXPECT_TRUE(storage.stored("projects/P1/platform_icons/new.png"));
  EXPECT_FALSE(storage.stored("projects/P1/platform_icons/old.png"));
  EXPECT_EQ(*stored("pl1").at("iconRemotePath").ifString(), "projects/P1/platform_icons/new.png");

  // An old icon already gone counts as deleted; a previous path equal to the
  // current one keeps the icon the record points at.
  p.temporaryIconReference = nullptr;
  // Without an image there is no upload, but the previous path still differs from the current one,
  // so the deletion of old.png is asked for a second time.
  await(provider->save(p));
  p.previousIconRelativePath = p.iconRelativePath;
  // Here the two paths are equal and the deletion is skipped; otherwise new.png, which the record
  // names, would be lost.
  await(provider->save(p));
  EXPECT_TRUE(storage.stored("projects/P1/platform_icons/new.png"));
}

TEST_F(PlatformProviderTest, DeleteMarksTheDocumentAndRemovesTheIcon) {
  storage.put("projects/P1/platform_icons/i.png");
  auto p = existing("projects/P1/platform_icons/i.png");
  // Only writes the document: the icon was put into the storage directly, and this existing
  // platform names no previous one.
  await(provider->save(p));
  auto deleted = await(provider->deletePlatform(p.markedDeleted("u2")));
  EXPECT_TRUE(deleted.isDeleted);
  EXPECT_FALSE(storage.stored("projects/P1/platform_icons/i.png"));
  // The document outlives the deletion with its name intact, since the whole view model is written
  // again with the flag and the user set.
  auto doc = stored("pl1");
  EXPECT_TRUE(*doc.at("isDeleted").ifBoolean());
  EXPECT_EQ(*doc.at("name").ifString(), "Web");
  EXPECT_EQ(*doc.at("modifiedBy").ifString(), "u2");

  // Without an icon the storage is not asked.
  storage.makeUnreachable();
  EXPECT_TRUE(await(provider->deletePlatform(existing("").markedDeleted("u2"))).isDeleted);
}

}  // namespace
}  // namespace tavrine
