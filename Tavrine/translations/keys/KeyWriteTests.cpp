// Key saves and deletions with their screenshots and files, and order locks.
#include <gtest/gtest.h>

#include <mutex>

#include <future>

#include "testsupport/AwaitSingle.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/coded/KeySubCollection.h"
#include "Tavrine/screenshots/records/ScreenshotProvider2.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/testing/TestRemoteStorage.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/rx/ConcurrentScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"

namespace tavrine {
namespace key_write_tests {

namespace docdb = platform::docdb;
namespace rx = platform::rx;

using test::await;

// Runs the real key and screenshot providers over an embedded backend, a database with its own
// cache and the test storage, so a test can check what a save or deletion leaves in each. The
// backend, the storage and the crash recorder are members because tests switch them between
// working and failing halfway.
class KeyWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::testing::internal::CaptureStdout();
    // Backend and cache get separate folders, so cached documents and the backend's documents are
    // kept apart.
    const auto dir = tavrine::test::makeTempDir("db");
    backend = docdb::EmbeddedBackend::open(dir / "backend");
    ref = std::make_shared<FirestoreReference>(docdb::Database::open({dir / "cache", backend}));
    auto network = rx::DispatchQueue::serial("io.tavrine.queue.network");
    auto scheduler = rx::SerialDispatchQueueScheduler::make(network);
    // Shares ownership of the whole FirestoreReference while pointing at its member, so ref stays
    // alive as long as a provider holds this pointer.
    auto projects = std::shared_ptr<const TavrineDataReference>(ref, &ref->projectReference);
    screenshots = std::make_shared<ScreenshotProvider2>(network, scheduler, projects, nullptr, storage.remote,
                                                        storage.cacher);
    auto keysIo = rx::DispatchQueue::concurrent("io.tavrine.queue.keys_io", 4);
    TranslationKeyProvider2::Dependencies d;
    d.networkQueue = network;
    d.networkScheduler = scheduler;
    d.reference = projects;
    // The deleter does nothing because shared() hands out a reference to an object this pointer
    // must not destroy.
    d.languageProvider = std::shared_ptr<const LanguageProvider>(&LanguageProviderImpl::shared(), [](auto*) {});
    d.batchWriteProvider = ref->batchWriteProvider;
    d.keysIoQueue = keysIo;
    d.keysIoScheduler = rx::ConcurrentScheduler::make(keysIo);
    d.remoteFileStorage = storage.remote;
    d.fileCacher = storage.cacher;
    d.screenshotProvider = screenshots;
    // Logged errors land in the recorder, where a test can count them.
    d.logger = std::make_shared<TavrineLogger>(crashes);
    provider = std::make_shared<TranslationKeyProvider2>(d);
  }
  // Ends the capture begun in SetUp. GoogleTest aborts when a second stdout capture starts before
  // the first has ended, so the two calls must stay paired.
  void TearDown() override { ::testing::internal::GetCapturedStdout(); }

  // Reads from the cache, so it also works while the backend is offline. A document that does not
  // exist gives an empty map, which the tests take as "never written".
  docdb::Map stored(const docdb::DocumentReference& document) {
    std::promise<docdb::Map> done;
    document.getDocument(docdb::Source::Cache, [&](const docdb::DocumentSnapshot& s, const docdb::Status&) {
      done.set_value(s.exists() ? s.data() : docdb::Map{});
    });
    // Blocks until the callback has run, which is why the callback may capture the local promise
    // by reference.
    return done.get_future().get();
  }
  docdb::Map storedKey(const std::string& id) {
    return stored(ref->projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", id));
  }

  static TranslationKeyViewModel newKey() {
    auto k = TranslationKeyViewModel::makeEmpty();
    k.id = "greeting";
    k.projectId = "P1";
    k.basePhrase = "Hello";
    // Equal dates mark the key as never saved, and save uploads screenshots only for such a key.
    k.modifiedDate = k.creationDate;
    return k;
  }
  static ScreenshotViewModel shot(const std::string& id) {
    ScreenshotViewModel s;
    s.id = id;
    s.projectId = "P1";
    s.keyId = "greeting";
    // The tests look the file up under this path: "s1" gives
    // projects/P1/keys/greeting/screenshots/s1.jpg.
    s.relativePath = "projects/P1/keys/greeting/screenshots/" + id + ".jpg";
    s.screenshotImageData = std::vector<std::uint8_t>{7, 7, 7};
    s.creationDate = docdb::Timestamp(1'700'000'000, 0);
    return s;
  }

  std::shared_ptr<platform::cloud::CrashReporterRecorder> crashes = std::make_shared<platform::cloud::CrashReporterRecorder>();
  tavrine::testing::TestRemoteStorage storage;
  std::shared_ptr<docdb::EmbeddedBackend> backend;
  std::shared_ptr<FirestoreReference> ref;
  std::shared_ptr<ScreenshotProvider2> screenshots;
  // Destroyed first, as members go in reverse order: the providers let go before the reference,
  // the backend and the storage.
  std::shared_ptr<TranslationKeyProvider2> provider;
};

TEST_F(KeyWriteTest, NewKeyStoresItsScreenshotsBeforeTheDocument) {
  auto k = newKey();
  k.setScreenshots({shot("s1"), shot("s2")});

  // A screenshot that cannot be stored keeps the key document unwritten.
  storage.makeUnreachable();
  EXPECT_ANY_THROW(await(provider->save(k)));
  EXPECT_TRUE(storedKey("greeting").empty());

  // Default switches make the storage reachable again. The same key is then saved, which shows
  // that a failed save does not block a retry.
  storage.store->setTestSwitches({});
  await(provider->save(k));
  for (const char* id : {"s1", "s2"}) {
    EXPECT_TRUE(storage.stored(std::string("projects/P1/keys/greeting/screenshots/") + id + ".jpg"));
    // Each screenshot also has a record of its own in a subcollection under the key, apart from
    // its file in the storage.
    auto record = stored(ref->projectReference.nestedDocument("P1", ProjectSubCollection::translationKeys, "greeting",
                                                              KeySubCollection::screenshots, id));
    EXPECT_EQ(*record.at("relativePath").ifString(), std::string("projects/P1/keys/greeting/screenshots/") + id + ".jpg");
  }
  EXPECT_EQ(*storedKey("greeting").at("basePhrase").ifString(), "Hello");

  // Saved before (modified later than created): no screenshot is uploaded.
  auto again = k;
  again.modifiedDate = k.creationDate.addingSeconds(60);
  again.setScreenshots({shot("s3")});
  await(provider->save(again));
  EXPECT_FALSE(storage.stored("projects/P1/keys/greeting/screenshots/s3.jpg"));
}

TEST_F(KeyWriteTest, DeletionRemovesScreenshotFilesAndKeepsGoingWhenTheyCannotBeRemoved) {
  auto k = newKey();
  k.setScreenshots({shot("s1")});
  await(provider->save(k));
  ASSERT_TRUE(storage.stored("projects/P1/keys/greeting/screenshots/s1.jpg"));
  // Deletion reads the screenshots from the server, so the save's writes must have reached the
  // backend first and not just the cache.
  std::promise<void> settled;
  ref->firestoreDb->waitForPendingWrites([&](const docdb::Status&) { settled.set_value(); });
  settled.get_future().wait();

  auto deleted = k.markedDeleted("u1");
  await(provider->update(deleted));
  EXPECT_FALSE(storage.stored("projects/P1/keys/greeting/screenshots/s1.jpg"));
  EXPECT_TRUE(*storedKey("greeting").at("isDeleted").ifBoolean());
  EXPECT_EQ(*storedKey("greeting").at("basePhrase").ifString(), "Hello");  // only three fields are written

  // The storage refuses: the key is deleted all the same, with one logged error.
  storage.put("projects/P1/keys/greeting/screenshots/s1.jpg");
  // The file was put back above, so there is something to remove when the storage refuses.
  storage.makeUnreachable();
  // Drops earlier errors, so the count below covers this one update.
  crashes->clear();
  await(provider->update(deleted));
  EXPECT_EQ(crashes->errors().size(), 1u);

  // The screenshots cannot be read from the server: the deletion fails and writes nothing.
  storage.store->setTestSwitches({});
  // The storage works again at this point, which leaves the offline backend as the cause of the
  // failure.
  backend->setOffline(true);
  auto other = newKey();
  // An id that was never saved: an empty map below then proves that the deletion wrote nothing.
  other.id = "other";
  EXPECT_ANY_THROW(await(provider->update(other.markedDeleted("u1"))));
  EXPECT_TRUE(storedKey("other").empty());
}

// Each key saved or soft-deleted is announced once written; a save that fails is not.
TEST_F(KeyWriteTest, SavesAndDeletionsAreAnnouncedOnceWritten) {
  std::vector<std::pair<std::string, bool>> announced;  // id, deleted
  std::mutex m;
  auto sub = provider->keysSaved().subscribe([&](const TranslationKeyViewModel& k) {
    // The lock covers announcements that arrive on a provider thread while the test thread goes
    // on.
    std::lock_guard lock(m);
    announced.emplace_back(k.id, k.isDeleted);
  });
  auto k = newKey();
  k.setScreenshots({shot("s1")});
  storage.makeUnreachable();
  EXPECT_ANY_THROW(await(provider->save(k)));
  storage.store->setTestSwitches({});
  await(provider->save(k));
  await(provider->update(k.markedDeleted("u1")));
  sub.dispose();
  std::lock_guard lock(m);
  // Three calls give two entries: the refused save adds none, the retry adds the first and the
  // deletion the second.
  EXPECT_EQ(announced, (std::vector<std::pair<std::string, bool>>{{"greeting", false}, {"greeting", true}}));
}

TEST_F(KeyWriteTest, OrderLockMarksTheJobsValuesWithTheConfirmationCode) {
  // k1 starts with one German value, so the lock has to merge into it. Value ids join locale and
  // plural form, as in "de|~|one".
  ref->projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", "k1")
      .setData({{"translations", docdb::Map{{"de|~|one", docdb::Map{{"phrase", "Eins"}, {"statusId", "st"}}}}}});
  OrderKeyLock order;
  order.createdBy = "buyer";
  order.projectId = "P1";
  order.confirmationCode = "ORD-1";
  order.keySnapshots = {KeySnapshot::fromDictionary({{"id", "k1"}, {"secondaryId", "S1"}}),
                        KeySnapshot::fromDictionary({{"id", "k2"}})};
  // All three jobs belong to k1, so k2 is locked without any.
  order.jobs = {{"k1", "de", PluralForm::one}, {"k1", "de", PluralForm::other}, {"k1", "fr", PluralForm::other}};
  EXPECT_TRUE(await(provider->lockKeys(order)));

  auto k1 = storedKey("k1");
  const auto& values = *k1.at("translations").ifMap();
  // One value existed and was merged, and two are new: "de|~|other" and "fr|~|other".
  ASSERT_EQ(values.size(), 3u);
  const auto& one = *values.at("de|~|one").ifMap();
  EXPECT_EQ(*one.at("associatedConfirmationCode").ifString(), "ORD-1");
  EXPECT_EQ(*one.at("phrase").ifString(), "Eins");  // the merge keeps the rest of the value
  EXPECT_EQ(*one.at("modifiedBy").ifString(), "buyer");
  EXPECT_TRUE(values.count("fr|~|other"));
  EXPECT_EQ(*k1.at("secondaryId").ifString(), "S1");
  // A key without jobs still gets an empty map, its author and date.
  auto k2 = storedKey("k2");
  EXPECT_TRUE(k2.at("translations").ifMap()->empty());
  EXPECT_EQ(*k2.at("modifiedBy").ifString(), "buyer");

  backend->setRejectWrites(true);
  try {
    await(provider->lockKeys(order));
    // FAIL records the failure and returns without throwing, so the handler below cannot swallow
    // it. An exception of another type escapes and fails the test too.
    FAIL() << "a refused commit must fail the lock";
  } catch (const TavrineError& e) {
    EXPECT_EQ(e.caseName(), "translationKeysAreNotLocked");
    // The error must carry a text that is not empty, besides its case.
    EXPECT_TRUE(e.first() && !e.first()->empty());
  }
}

}  // namespace key_write_tests
}  // namespace tavrine
