#include <gtest/gtest.h>

#include <functional>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <fstream>
#include <future>
#include <limits>
#include <thread>

#include "testsupport/AwaitSingle.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/RemoteSync.h"
#include "Tavrine/translations/keys/FirstRowIds.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/translations/keys/TranslationKeyProvider.h"
#include "Tavrine/translations/keys/TranslationKeyProvider2.h"
#include "Tavrine/translations/keys/TranslationSorter.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/ConcurrentScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/rx/ops/Transform.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;
namespace rx = platform::rx;
using Keys = std::vector<TranslationKeyViewModel>;

class Foreign : public KeyForeignRecordStreams {
 public:
  rx::BehaviorSubject<std::vector<StatusViewModel>> statusSubject{{}};
  rx::Observable<std::vector<StatusViewModel>> statuses(const std::string&) override { return statusSubject.asObservable(); }
  rx::Observable<std::vector<PlatformViewModel>> platforms(const std::string&) override {
    return rx::Observable<std::vector<PlatformViewModel>>::just({});
  }
  rx::Observable<std::vector<TagViewModel>> tags(const std::string&) override {
    return rx::Observable<std::vector<TagViewModel>>::just({});
  }
  rx::Observable<std::vector<FeatureViewModel>> features(const std::string&) override {
    return rx::Observable<std::vector<FeatureViewModel>>::just({});
  }
  rx::Observable<std::vector<MilestoneViewModel>> milestones(const std::string&) override {
    return rx::Observable<std::vector<MilestoneViewModel>>::just({});
  }
  rx::Observable<std::vector<TermViewModel>> terms(const std::string& orgId) override {
    if (orgId.empty()) return rx::Observable<std::vector<TermViewModel>>::never();
    return rx::Observable<std::vector<TermViewModel>>::just({});
  }
};

class FakeRemoteSync : public RemoteSync {
 public:
  void saveLastSyncDate(DataEntityType, docdb::Timestamp, const std::string&) override {}
  std::optional<docdb::Timestamp> lastSyncDate(DataEntityType, const std::string&) const override { return {}; }
  std::optional<docdb::Timestamp> lastTranslationKeysSyncDate(const std::string& projectId) const override {
    std::lock_guard lock(mutex);
    auto it = dates.find(projectId);
    return it == dates.end() ? std::nullopt : std::optional(it->second);
  }
  void saveTypeSyncDate(const std::string& parentId, docdb::Timestamp timestamp, DataEntityType) override {
    std::lock_guard lock(mutex);
    dates[parentId] = timestamp;
    stored.notify_all();
  }
  // A first sync stores its date once the cache holds every key, after the keys come.
  bool dateStoredWithin(const std::string& projectId, std::chrono::milliseconds wait) const {
    std::unique_lock lock(mutex);
    return stored.wait_for(lock, wait, [&] { return dates.count(projectId) > 0; });
  }
  bool dateStored(const std::string& projectId) const { return dateStoredWithin(projectId, std::chrono::seconds(10)); }
  mutable std::mutex mutex;
  mutable std::condition_variable stored;
  std::map<std::string, docdb::Timestamp> dates;
};

using test::await;

// Runs work on `inner` and tells when none is left: what a load leaves to run after it.
class TrackedScheduler final : public rx::Scheduler {
 public:
  explicit TrackedScheduler(rx::SchedulerPtr inner) : inner_(std::move(inner)) {}
  rx::Disposable schedule(std::function<void()> work) override { return inner_->schedule(tracked(std::move(work))); }
  rx::Disposable scheduleAfter(rx::Duration delay, std::function<void()> work) override {
    return inner_->scheduleAfter(delay, tracked(std::move(work)));
  }
  void waitUntilIdle() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [this] { return running_ == 0; });
  }

 private:
  std::function<void()> tracked(std::function<void()> work) {
    {
      std::lock_guard lock(mutex_);
      ++running_;
    }
    return [this, work = std::move(work)] {
      work();
      std::lock_guard lock(mutex_);
      if (--running_ == 0) idle_.notify_all();
    };
  }
  rx::SchedulerPtr inner_;
  std::mutex mutex_;
  std::condition_variable idle_;
  int running_ = 0;
};

class KeySyncTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = tavrine::test::makeTempDir("db");
    backend = docdb::EmbeddedBackend::open(dir / "backend");
    ref = std::make_shared<FirestoreReference>(docdb::Database::open({dir / "cache", backend}));
    provider = std::make_shared<TranslationKeyProvider2>(dependencies());
  }

  TranslationKeyProvider2::Dependencies dependencies() {
    auto network = networkQueue = rx::DispatchQueue::serial("io.tavrine.queue.network");
    auto keysIo = rx::DispatchQueue::concurrent("io.tavrine.queue.keys_io", 4);
    TranslationKeyProvider2::Dependencies d;
    d.networkQueue = network;
    d.networkScheduler = rx::SerialDispatchQueueScheduler::make(network);
    d.reference = std::shared_ptr<const TavrineDataReference>(ref, &ref->projectReference);
    d.remoteSync = remoteSync;
    d.languageProvider = std::shared_ptr<const LanguageProvider>(&LanguageProviderImpl::shared(), [](auto*) {});
    d.foreignRecords = foreign;
    d.batchWriteProvider = ref->batchWriteProvider;
    d.keysIoQueue = keysIo;
    d.keysIoScheduler = keysIoScheduler = std::make_shared<TrackedScheduler>(rx::ConcurrentScheduler::make(keysIo));
    return d;
  }

  void put(const std::string& id, std::optional<int> bucket, bool deleted = false, std::string phrase = "p") {
    docdb::Map data{{"basePhrase", phrase}, {"isDeleted", deleted}, {"modifiedDate", docdb::Timestamp::now()}};
    if (bucket) data["bucket"] = *bucket;
    ref->projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", id).setData(data);
  }

  Keys firstEmission(const std::string& org = "O1", std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    return emissionWhere([](const Keys&) { return true; }, org, wait);
  }

  // The first emission of a load that `wanted` accepts: the cached keys may
  // come before what the load reads from the server joins them.
  Keys emissionWhere(const std::function<bool(const Keys&)>& wanted, const std::string& org = "O1",
                     std::chrono::milliseconds wait = std::chrono::seconds(10)) {
    std::promise<Keys> done;
    auto once = std::make_shared<std::once_flag>();
    auto subscription = provider->keysWithAttributes("P1", org).subscribe(
        [&, once](const Keys& keys) {
          if (wanted(keys)) std::call_once(*once, [&] { done.set_value(keys); });
        },
        [&, once](std::exception_ptr e) { std::call_once(*once, [&] { done.set_exception(e); }); });
    auto future = done.get_future();
    if (future.wait_for(wait) != std::future_status::ready) {
      subscription.dispose();
      throw std::runtime_error("no keys");
    }
    subscription.dispose();
    return future.get();
  }

  // Pages of two and no quiet time: a first sync reads several pages.
  static TranslationKeyProvider2::Behaviour pagesOfTwo() {
    TranslationKeyProvider2::Behaviour behaviour;
    behaviour.quietTime = std::nullopt;
    behaviour.serverPageSize = 2;
    behaviour.firstServerPageSize = 2;
    return behaviour;
  }

  // Another member's keys, each merged with its modification date now.
  void writeAsAnotherMember(const std::vector<std::pair<std::string, docdb::Map>>& keys) {
    if (!other) other = std::make_unique<FirestoreReference>(docdb::Database::open({test::makeTempDir("other"), backend}));
    auto batch = other->batchWriteProvider->writeBatch();
    for (auto [id, data] : keys) {
      data["modifiedDate"] = docdb::Timestamp::now();
      batch.setData(other->projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", id), data, true);
    }
    // A write that failed (a full disk) says so here, not as keys missing later.
    std::promise<docdb::Status> written;
    batch.commit([&](const docdb::Status& status) { written.set_value(status); });
    const auto status = written.get_future().get();
    ASSERT_TRUE(status.ok()) << "the other member's keys were not written: " << status.message();
  }

  static std::string ids(const Keys& keys) {
    std::string out;
    for (const auto& k : keys) out += k.id + ",";
    return out;
  }

  std::filesystem::path dir;
  // The network queue of the provider last made: the server's pages arrive on it.
  std::shared_ptr<rx::DispatchQueue> networkQueue;
  std::shared_ptr<TrackedScheduler> keysIoScheduler;
  std::shared_ptr<docdb::EmbeddedBackend> backend;
  std::shared_ptr<FirestoreReference> ref;
  std::shared_ptr<FakeRemoteSync> remoteSync = std::make_shared<FakeRemoteSync>();
  std::shared_ptr<Foreign> foreign = std::make_shared<Foreign>();
  std::shared_ptr<TranslationKeyProvider2> provider;
  std::unique_ptr<FirestoreReference> other;
};

TranslationKeyViewModel key(std::string id, bool deleted = false, std::string phrase = "") {
  TranslationKeyViewModel k;
  k.id = std::move(id);
  k.isDeleted = deleted;
  k.basePhrase = std::move(phrase);
  return k;
}

TEST(KeyMergeTest, ServerKeysReplaceAppendOrRemove) {
  std::vector<Keys> groups{{key("b", false, "server"), key("new"), key("c", true), key("gone", true)},
                           {key("a"), key("b")}, {key("c")}, {}, {key("d")}};
  auto merged = TranslationKeyProvider2::mergeKeyGroups(groups, 4);
  ASSERT_EQ(merged.size(), 4u);
  EXPECT_EQ(merged[0].id, "a");
  EXPECT_EQ(merged[1].id, "b");
  EXPECT_EQ(merged[1].basePhrase.string, "server");
  EXPECT_EQ(merged[2].id, "d");
  EXPECT_EQ(merged[3].id, "new");
  EXPECT_TRUE(TranslationKeyProvider2::mergeKeyGroups({{}}, 4).empty());
}

TEST_F(KeySyncTest, LoadsCacheGroupsAndTheServerDelta) {
  put("k18", 18);
  put("k0", 0);
  put("k7", 7);
  put("old", 3, true);
  put("nobucket", std::nullopt);
  auto keys = firstEmission();
  // Cached keys by bucket group; the key without bucket comes from the delta only.
  EXPECT_EQ(ids(keys), "k0,k7,k18,nobucket,");
  EXPECT_TRUE(remoteSync->dateStored("P1"));
}

// A first sync takes every key from the answer through the cache: another
// member's keys this cache never held come once each, a key of no group's
// bucket too, and one deleted at the server goes.
TEST_F(KeySyncTest, AFirstSyncShowsTheServersKeysOnceEach) {
  provider = std::make_shared<TranslationKeyProvider2>(dependencies(), pagesOfTwo());
  put("mine", 1);
  put("shared", 3);
  // This cache's keys reach the server before the other member deletes one:
  // sent later, "shared" would be written back over the deletion.
  std::promise<void> sent;
  ref->firestoreDb->waitForPendingWrites([&](const docdb::Status&) { sent.set_value(); });
  sent.get_future().wait();
  std::promise<void> written;
  {
    FirestoreReference other(docdb::Database::open({test::makeTempDir("other"), backend}));
    auto keys = [&](const std::string& id) {
      return other.projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", id);
    };
    auto batch = other.batchWriteProvider->writeBatch();
    batch.setData(keys("theirs"), {{"basePhrase", "t"}, {"bucket", 2}, {"modifiedDate", docdb::Timestamp::now()}});
    batch.setData(keys("between"), {{"basePhrase", "b"}, {"bucket", 5.5}, {"modifiedDate", docdb::Timestamp::now()}});
    // Read in the first id range, the others in the second.
    batch.setData(keys("Early"), {{"basePhrase", "e"}, {"bucket", 4}, {"modifiedDate", docdb::Timestamp::now()}});
    batch.setData(keys("shared"), {{"isDeleted", true}, {"modifiedDate", docdb::Timestamp::now()}}, true);
    batch.commit([&](const docdb::Status&) { written.set_value(); });
    written.get_future().wait();
  }
  EXPECT_EQ(ids(firstEmission()), "mine,theirs,Early,between,");
  EXPECT_TRUE(remoteSync->dateStored("P1"));
}

// Another member's keys reach the next load by the commits that stored
// them, whatever that member's clock wrote into them: dated 1990 by a clock
// far behind, or 2100 by one far ahead (which is no change to read again).
TEST_F(KeySyncTest, TheNextLoadBringsWhatOthersCommittedWhateverTheirClocks) {
  provider = std::make_shared<TranslationKeyProvider2>(dependencies(), pagesOfTwo());
  // At the backend before the first sync, as a project's keys are: a backend
  // that has committed nothing yet has no version for the first sync to note.
  {
    std::promise<void> written;
    auto batch = ref->batchWriteProvider->writeBatch();
    batch.setData(ref->projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", "mine"),
                  {{"basePhrase", "p"}, {"bucket", 1}, {"isDeleted", false}, {"modifiedDate", docdb::Timestamp::now()}});
    batch.commit([&](const docdb::Status&) { written.set_value(); });
    written.get_future().wait();
  }
  EXPECT_EQ(ids(firstEmission()), "mine,");
  FirestoreReference other(docdb::Database::open({test::makeTempDir("other"), backend}));
  auto write = [&](const std::string& id, std::string phrase, docdb::Timestamp modified) {
    std::promise<void> written;
    auto batch = other.batchWriteProvider->writeBatch();
    batch.setData(other.projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", id),
                  {{"basePhrase", std::move(phrase)}, {"bucket", 2}, {"modifiedDate", modified}});
    batch.commit([&](const docdb::Status&) { written.set_value(); });
    written.get_future().wait();
  };
  write("slow", "s", docdb::Timestamp(631'152'000, 0));
  write("fast", "f", docdb::Timestamp(4'102'444'800, 0));
  auto sorted = [](const Keys& keys) {
    std::vector<std::string> out;
    for (const auto& k : keys) out.push_back(k.id);
    std::sort(out.begin(), out.end());
    return out;
  };
  const auto phraseOf = [](const Keys& keys, const std::string& id) {
    for (const auto& k : keys) {
      if (k.id == id) return k.basePhrase.string;
    }
    return std::string();
  };
  EXPECT_EQ(sorted(emissionWhere([&](const Keys& keys) { return keys.size() == 3; })),
            (std::vector<std::string>{"fast", "mine", "slow"}));
  write("slow", "s2", docdb::Timestamp(631'152'000, 0));
  const auto third = emissionWhere([&](const Keys& keys) { return phraseOf(keys, "slow") == "s2"; });
  EXPECT_EQ(third.size(), 3u);
}

// A first sync reads the keys page by page. Cut short by a failed page, it
// keeps the pages before it in the cache and shows them, and leaves the
// date unset; the next load syncs again and shows every key once, with
// what changed at the server meanwhile.
TEST_F(KeySyncTest, AFirstSyncCutShortKeepsItsPagesAndSyncsAgain) {
  const auto behaviour = pagesOfTwo();
  provider = std::make_shared<TranslationKeyProvider2>(dependencies(), behaviour);
  writeAsAnotherMember({{"a", {{"bucket", 20}}},
                        {"b", {{"bucket", 1}, {"basePhrase", "before"}}},
                        {"c", {{"bucket", 2}, {"isDeleted", true}}},
                        {"d", {{"bucket", 5}}},
                        {"e", {}},
                        {"f", {{"bucket", 0}}},
                        {"g", {{"bucket", 9}}}});
  // The first id range's page (none of these ids: they are all in the
  // second), then [a, b] and [c, d] come, the fourth fails.
  backend->setQueriesAnswered(3);
  EXPECT_EQ(ids(firstEmission()), "b,d,a,");
  EXPECT_FALSE(remoteSync->dateStoredWithin("P1", std::chrono::milliseconds(300)));
  backend->setQueriesAnswered(-1);
  writeAsAnotherMember({{"b", {{"basePhrase", "after"}}}, {"h", {{"bucket", 3}}}});
  provider = std::make_shared<TranslationKeyProvider2>(dependencies(), behaviour);
  const auto keys = firstEmission();
  EXPECT_EQ(ids(keys), "f,b,h,d,g,a,e,");
  EXPECT_EQ(keys[1].basePhrase.string, "after");
  EXPECT_TRUE(remoteSync->dateStored("P1"));
}

// While a first sync reads its pages, the first rows of the keys stored so
// far come in the list's sort, live keys only, and the stream ends with the
// sync; a project synced before has none to send.
TEST_F(KeySyncTest, AFirstSyncsPagesShowTheirFirstRowsAsTheyCome) {
  const auto behaviour = pagesOfTwo();
  provider = std::make_shared<TranslationKeyProvider2>(dependencies(), behaviour);
  std::vector<std::pair<std::string, docdb::Map>> keys;
  for (const char* id : {"a", "B", "c", "d", "e", "f", "g"})
    keys.push_back({id, {{"bucket", 3}, {"isDeleted", std::string(id) == "f"}}});
  writeAsAnotherMember(keys);
  const SortAndOrder sorting{SortOption::alphabetically, OrderOption::descending};
  std::mutex mutex;
  std::vector<std::string> previews;
  std::promise<void> completed;
  std::promise<Keys> whole;
  auto once = std::make_shared<std::once_flag>();
  // The server's pages wait until the watcher is in: a sync that ended before
  // it subscribed would rightly complete it with no rows.
  std::promise<void> watched;
  networkQueue->async([held = watched.get_future().share()] { held.wait(); });
  auto loading = provider->keysWithAttributes("P1", "O1").subscribe(
      [&, once](const Keys& keys) { std::call_once(*once, [&] { whole.set_value(keys); }); });
  auto watching = provider->firstSyncedKeys("P1", sorting, 3).subscribe(
      [&](const Keys& keys) {
        std::lock_guard lock(mutex);
        previews.push_back(ids(keys));
        EXPECT_LE(keys.size(), 3u);
        for (std::size_t i = 1; i < keys.size(); ++i) EXPECT_TRUE(keyPrecedes(keys[i - 1], keys[i], sorting));
        for (const auto& k : keys) EXPECT_NE(k.id, "f");
      },
      [&](std::exception_ptr) { ADD_FAILURE() << "an error"; }, [&] { completed.set_value(); });
  watched.set_value();
  auto loaded = whole.get_future();
  ASSERT_EQ(loaded.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_EQ(ids(loaded.get()), "B,a,c,d,e,g,");
  loading.dispose();
  ASSERT_EQ(completed.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  {
    std::lock_guard lock(mutex);
    ASSERT_FALSE(previews.empty());
  }
  watching.dispose();
  // Synced now, or no load on its way: nothing to come.
  bool alone = false;
  std::make_shared<TranslationKeyProvider2>(dependencies(), behaviour)
      ->firstSyncedKeys("P2", sorting)
      .subscribe([](const Keys&) {}, [](std::exception_ptr) {}, [&] { alone = true; });
  EXPECT_TRUE(alone);
  bool ended = false, sent = false;
  provider->firstSyncedKeys("P1", sorting).subscribe([&](const Keys&) { sent = true; }, [](std::exception_ptr) {},
                                                     [&] { ended = true; });
  EXPECT_TRUE(ended);
  EXPECT_FALSE(sent);
}

// A load builds keys straight from the stored bytes: each must be the key the
// record reader makes of the decoded document, mistyped and odd fields
// included, from the cache and from the server delta alike.
TEST_F(KeySyncTest, LoadedKeysAreTheRecordsOfTheirDecodedDocuments) {
  StatusViewModel done;
  done.id = "S1";
  done.name = "Done";
  foreign->statusSubject.onNext({done});
  const docdb::Timestamp when(1700000000, 5);
  docdb::Map values{
      {"fr|~|one", docdb::Map{{"phrase", "un"}, {"localeId", "fr"}, {"pluralForm", "one"}, {"statusId", "S1"},
                              {"issues", docdb::Array{1, 2}}, {"providedBy", 2}, {"modifiedDate", when},
                              {"createdBy", "u1"}, {"isBase", true}, {"associatedTaskId", "T"}}},
      {"de|~|other", docdb::Map{{"phrase", 7}, {"localeId", 3}, {"issues", docdb::Array{1, "x"}}, {"statusId", "none"},
                                {"creationDate", "yesterday"}, {"isDeleted", "yes"}, {"unknown", docdb::Map{}}}},
      {"it|~|other", docdb::Map{{"localizableContent", docdb::Map{{"relativePath", "f/a.png"}, {"fileName", "a.png"}}},
                                {"associatedConfirmationCode", "C"}, {"createdBy", "u3"}, {"modifiedBy", "u3"}}},
      {"xx|~|other", "not a map"},
      // Packed as it is read: no issue, no hold, no file, yet mistyped fields.
      {"es|~|other", docdb::Map{{"phrase", 7}, {"localeId", 3}, {"isBase", "no"}, {"providedBy", 9},
                                {"modifiedDate", "now"}, {"createdBy", 5}, {"statusId", "S1"},
                                {"issues", docdb::Array{}}, {"isDeleted", true}, {"variant", 1}}},
      {"fr|~|other|~|device:mac", docdb::Map{{"phrase", "cliquer"}, {"localeId", "fr"}, {"pluralForm", "other"},
                                             {"variant", "device:mac"}}},
      // Authors of one length that differ only in their last bytes.
      {"pt|~|other", docdb::Map{{"phrase", "sim"}, {"localeId", "pt"}, {"createdBy", "member-000000001"},
                                {"modifiedBy", "member-000000002"}, {"issues", docdb::Array{}}}},
      {"ru|~|other", docdb::Map{{"phrase", "da"}, {"localeId", "ru"}, {"createdBy", "member-000000002"},
                                {"modifiedBy", "member-000000001"}}},
      // Names of a field's size that differ from it in their last byte only.
      {"sv|~|other", docdb::Map{{"phrase", "ja"}, {"phrasf", "nej"}, {"localeIe", "x"}, {"localeId", "sv"},
                                {"createdBz", "u7"}, {"creationDatf", when}, {"isBasf", true}, {"variane", "v"}}},
  };
  docdb::Map stored{{"basePhrase", "Base"}, {"bucket", 2}, {"modifiedDate", docdb::Timestamp::now()},
                    {"platforms", docdb::Array{"a", 3, "a"}}, {"customAttributes", docdb::Map{{"x", "1"}, {"y", 2}}},
                    {"charLimit", "40"}, {"id", "other"}, {"translations", values},
                    {"description", "About it"}, {"secondaryId", 9}, {"isPlural", "yes"}, {"hasScreenshots", true},
                    {"capitalization", 2}, {"creationDate", "long ago"}, {"createdBy", "u9"}, {"modifiedBy", 4},
                    {"isDeleted", false}, {"tags", "not an array"}, {"projectId", "elsewhere"},
                    {"features", docdb::Array{"f"}}, {"milestones", 3}, {"tagz", docdb::Array{"t"}},
                    {"bucketz", 5}, {"translationz", docdb::Map{}}};
  ref->projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", "k/1").setData(stored);

  KeyConversionContext context;
  context.languageProvider = &LanguageProviderImpl::shared();
  context.statuses = {{"S1", done}};
  auto record = TranslationKeyDbModel::initFromDictionary(stored);
  record.id = "k/1";
  record.projectId = "P1";
  const auto expected = record.toViewModel(context);
  ASSERT_EQ(expected.translationValues.size(), 8u);
  EXPECT_EQ(expected.translationValues.at("ru|~|other").createdBy, "member-000000002");
  EXPECT_EQ(expected.translationValues.at("fr|~|other|~|device:mac").variant, "device:mac");
  EXPECT_TRUE(expected.translationValues.at("es|~|other").translationStatus);
  // The record reader tells names apart as the cursor's reader does: its near
  // misses are checked here on their own.
  const auto& nearMisses = expected.translationValues.at("sv|~|other");
  EXPECT_EQ(nearMisses.phrase.string, "ja");
  EXPECT_EQ(nearMisses.localeId, "sv");
  EXPECT_NE(nearMisses.createdBy, "u7");
  EXPECT_NE(nearMisses.creationDate, when);
  EXPECT_FALSE(nearMisses.isBaseValue);
  EXPECT_EQ(nearMisses.variant, "");

  backend->setOffline(true);
  auto cached = firstEmission();
  ASSERT_EQ(cached.size(), 1u);
  EXPECT_TRUE(cached[0].translationValues.isPacked());
  EXPECT_EQ(cached[0], expected);
  backend->setOffline(false);
  remoteSync->dates.clear();
  auto delta = firstEmission();
  ASSERT_EQ(delta.size(), 1u);
  EXPECT_EQ(delta[0], expected);
}

// Keys whose values list other languages, or the same ones at other places,
// each get their own values' languages, however the load splits them.
TEST_F(KeySyncTest, KeysOfDifferentLanguagesEachKeepTheirOwn) {
  const std::vector<std::vector<std::string>> rows = {
      {"de", "fr"}, {"de", "fr"}, {"es", "fr"}, {"fr"}, {"fr", "ja", "pt-BR"}, {}, {"de", "fr", "it"}, {"pt-BR", "zz"},
  };
  KeyConversionContext context;
  context.languageProvider = &LanguageProviderImpl::shared();
  std::vector<TranslationKeyViewModel> expected;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    docdb::Map values;
    for (const auto& locale : rows[i]) {
      values.emplace(locale + "|~|other", docdb::Map{{"localeId", locale}, {"phrase", locale}});
    }
    docdb::Map stored{{"bucket", 1}, {"modifiedDate", docdb::Timestamp(1700000000, 0)}, {"translations", values}};
    const std::string id = "k" + std::to_string(i);
    ref->projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", id).setData(stored);
    auto record = TranslationKeyDbModel::initFromDictionary(stored);
    record.id = id;
    record.projectId = "P1";
    expected.push_back(record.toViewModel(context));
  }
  backend->setOffline(true);
  auto loaded = firstEmission();
  ASSERT_EQ(loaded.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(loaded[i], expected[i]) << "k" << i;
}

TEST_F(KeySyncTest, FailedDeltaKeepsCachedKeysAndTheOldDate) {
  put("k1", 1);
  backend->setOffline(true);
  auto keys = firstEmission();
  EXPECT_EQ(ids(keys), "k1,");
  EXPECT_FALSE(remoteSync->lastTranslationKeysSyncDate("P1"));
}

// The cached keys come in the order of the four bucket-ordered group
// queries one after another: bucket, then id, whatever the stored kind of the
// bucket; no group holds a bucket between or past the groups' ranges.
TEST_F(KeySyncTest, CachedKeysComeByBucketThenIdAsTheGroupQueriesGiveThem) {
  const std::vector<std::pair<std::string, docdb::Value>> rows{
      {"z", docdb::Value(std::int64_t{7})},  {"a", docdb::Value(7.0)},          {"m", docdb::Value(std::int64_t{0})},
      {"half", docdb::Value(5.5)},           {"late", docdb::Value(23.0)},      {"past", docdb::Value(std::int64_t{24})},
      {"below", docdb::Value(-1.0)},         {"nan", docdb::Value(std::numeric_limits<double>::quiet_NaN())}, {"text", docdb::Value("3")},
      {"b", docdb::Value(std::int64_t{12})}, {"c", docdb::Value(std::int64_t{6})}, {"y", docdb::Value(std::int64_t{0})},
      {"e", docdb::Value(std::int64_t{6})},  {"d", docdb::Value(6.0)},          {"frac", docdb::Value(6.5)},
  };
  for (const auto& [id, bucket] : rows) {
    ref->projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", id)
        .setData({{"basePhrase", id}, {"bucket", bucket}});
  }
  put("gone", 7, true);
  // Acknowledged first: a cache read of a collection with pending writes comes in one part.
  std::promise<void> written;
  ref->firestoreDb->waitForPendingWrites([&](const docdb::Status&) { written.set_value(); });
  written.get_future().wait();
  backend->setOffline(true);
  auto context = std::make_shared<KeyConversionContext>();
  context->languageProvider = &LanguageProviderImpl::shared();
  // Read in one part, and in parts that end anywhere, converted in any order.
  for (const std::size_t partSize : {1000, 1, 2, 5}) {
    TranslationKeyProvider2::Behaviour behaviour;
    behaviour.cachedPartSize = partSize;
    provider = std::make_shared<TranslationKeyProvider2>(dependencies(), behaviour);
    EXPECT_EQ(ids(firstEmission()), "m,y,c,d,e,frac,a,z,b,late,") << partSize;

    auto groups = await(provider->syncKeys("P1", context, 4).take(1).asSingle());
    std::vector<std::string> seen;
    for (const auto& group : groups) seen.push_back(ids(group));
    EXPECT_EQ(seen, (std::vector<std::string>{"", "m,y,", "c,d,e,frac,a,z,", "b,", "late,"})) << partSize;
  }
}

// Enough keys that the ordered array is filled in several slices at once.
TEST_F(KeySyncTest, ManyCachedKeysComeInOrderAcrossSlices) {
  auto batch = ref->batchWriteProvider->writeBatch();
  std::vector<std::pair<int, std::string>> expected;
  for (int i = 0; i < 3000; ++i) {
    char id[16];
    std::snprintf(id, sizeof id, "k%04d", i);
    const bool deleted = i % 97 == 0;
    batch.setData(ref->projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", id),
                  {{"basePhrase", id}, {"bucket", (i * 7) % 24}, {"isDeleted", deleted}});
    if (!deleted) expected.emplace_back((i * 7) % 24, id);
  }
  batch.commit();
  std::promise<void> written;
  ref->firestoreDb->waitForPendingWrites([&](const docdb::Status&) { written.set_value(); });
  written.get_future().wait();
  backend->setOffline(true);
  std::sort(expected.begin(), expected.end());
  std::string want;
  for (const auto& [bucket, id] : expected) want += id + ",";
  TranslationKeyProvider2::Behaviour behaviour;
  behaviour.cachedPartSize = 7;
  provider = std::make_shared<TranslationKeyProvider2>(dependencies(), behaviour);
  EXPECT_EQ(ids(firstEmission()), want);
}

// The cached keys load the same, values and all, whichever order their
// batches wrote them in: keys in batches whose ids alternate, each written
// from its highest id down, some rewritten since (cached whole) and one
// deleted, against the same keys written in id order in one batch.
TEST_F(KeySyncTest, CachedKeysLoadTheSameWhicheverOrderTheirBatchesWroteThem) {
  const auto& languages = LanguageProviderImpl::shared().supportedLanguages();
  std::vector<std::string> locales;
  for (const auto& [id, language] : languages) {
    if (locales.size() == 3) break;
    locales.push_back(id);
  }
  auto keyOf = [&](int i) {
    TranslationKeyDbModel key;
    // Short ids, and long ones whose first bytes are the same.
    key.id = (i % 3 ? "key.with.a.long.prefix." : "k") + std::to_string(i);
    key.secondaryId = "s." + key.id;
    key.projectId = "P1";
    key.basePhrase = "Text " + std::to_string(i);
    key.bucket = (i * 5) % 24;
    key.isDeleted = i == 17;
    for (const auto& locale : locales) {
      TranslationValueDbModel value;
      value.isBase = locale == locales.front();
      value.localeId = locale;
      value.pluralForm = std::string(toRaw(singularForm(languages.at(locale))));
      value.phrase = locale + " text of " + std::to_string(i);
      key.translations.emplace(value.id(), value);
    }
    return key;
  };
  auto load = [&](const std::vector<std::vector<int>>& batches) {
    provider.reset();
    ref.reset();
    backend.reset();
    dir = test::makeTempDir("db");
    backend = docdb::EmbeddedBackend::open(dir / "backend");
    ref = std::make_shared<FirestoreReference>(docdb::Database::open({dir / "cache", backend}));
    auto write = [&](const std::vector<int>& numbers, bool merge) {
      auto batch = ref->batchWriteProvider->writeBatch();
      for (int i : numbers) {
        auto key = keyOf(i);
        batch.setData(ref->projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", key.id),
                      key.toDictionary(), merge);
      }
      batch.commit();
    };
    for (const auto& numbers : batches) write(numbers, false);
    write({4, 9, 40}, true);
    std::promise<void> written;
    ref->firestoreDb->waitForPendingWrites([&](const docdb::Status&) { written.set_value(); });
    written.get_future().wait();
    backend->setOffline(true);
    TranslationKeyProvider2::Behaviour behaviour;
    behaviour.cachedPartSize = 7;
    provider = std::make_shared<TranslationKeyProvider2>(dependencies(), behaviour);
    return firstEmission();
  };
  std::vector<std::vector<int>> made(4), inOrder(1);
  for (int i = 59; i >= 0; --i) made[std::size_t(i % 4)].push_back(i);
  for (int i = 0; i < 60; ++i) inOrder[0].push_back(i);
  const auto expected = load(inOrder);
  std::vector<std::pair<int, std::string>> byBucket;
  for (int i = 0; i < 60; ++i)
    if (i != 17) byBucket.emplace_back((i * 5) % 24, keyOf(i).id);
  std::sort(byBucket.begin(), byBucket.end());
  std::string want;
  for (const auto& [bucket, id] : byBucket) want += id + ",";
  ASSERT_EQ(ids(expected), want);
  const auto got = load(made);
  ASSERT_EQ(ids(got), ids(expected));
  for (std::size_t at = 0; at < got.size(); ++at) {
    EXPECT_TRUE(got[at] == expected[at]) << got[at].id;
    EXPECT_EQ(got[at].translationValues.size(), locales.size()) << got[at].id;
  }
}

TEST_F(KeySyncTest, BlankOrganisationNeverLoads) {
  EXPECT_THROW(firstEmission("", std::chrono::milliseconds(800)), std::runtime_error);
}

TEST_F(KeySyncTest, BatchImportSkipsNamesTheDatabaseCannotTake) {
  Keys keys;
  for (int i = 0; i < 1201; ++i) {
    auto k = TranslationKeyViewModel::makeEmpty();
    k.id = "key" + std::to_string(i);
    k.projectId = "P1";
    keys.push_back(k);
  }
  auto empty = TranslationKeyViewModel::makeEmpty();
  empty.projectId = "P1";
  keys.insert(keys.begin() + 3, empty);
  auto huge = keys[0];
  huge.id = std::string(1501, 'x');
  keys.push_back(huge);
  auto result = await(provider->batchImport(keys));
  ASSERT_EQ(result.keys->size(), 1201u);
  EXPECT_EQ((*result.keys)[3].id, "key3");
  ASSERT_EQ(result.skipped.size(), 2u);
  EXPECT_EQ(result.skipped[0].keyId, "");
  EXPECT_FALSE(result.skipped[1].reason.empty());
  EXPECT_EQ(firstEmission().size(), 1201u);
}

namespace {

TranslationKeyViewModel importedKey(std::string id) {
  auto k = TranslationKeyViewModel::makeEmpty();
  k.id = std::move(id);
  k.projectId = "P1";
  return k;
}

}  // namespace

// Keys still being read: a chunk goes once its keys are in, the rest wait.
class ArrivingKeysImportTest : public KeySyncTest {
 protected:
  void importWhileReading(bool readFails) {
    auto incoming = std::make_shared<IncomingKeys>();
    incoming->open(1201);
    for (int i = 0; i < 700; ++i) incoming->append(importedKey("key" + std::to_string(i)));
    incoming->publish(600);
    auto done = std::make_shared<std::promise<BatchImportResult>>();
    auto future = done->get_future();
    auto subscription = provider->batchImport(incoming, KeyMadeOver(), true)
                            .subscribe([done](const BatchImportResult& r) { done->set_value(r); },
                                       [done](std::exception_ptr e) { done->set_exception(e); });
    // Only the first chunk can be written before more keys come: nothing else ends this wait.
    std::size_t stored = 0;
    for (auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
         (stored = firstEmission().size()) < 500 && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(stored, 500u);
    EXPECT_EQ(future.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    if (readFails) {
      incoming->fail(std::make_exception_ptr(std::runtime_error("out of memory")));
      EXPECT_THROW(future.get(), std::runtime_error);
      EXPECT_EQ(firstEmission().size(), 500u);  // what went stays
      return;
    }
    for (int i = 700; i < 1201; ++i) incoming->append(importedKey("key" + std::to_string(i)));
    incoming->finish();
    const auto result = future.get();
    ASSERT_EQ(result.keys->size(), 1201u);
    EXPECT_EQ(result.keys->back().id, "key1200");
    EXPECT_EQ(firstEmission().size(), 1201u);
  }
};

TEST_F(ArrivingKeysImportTest, EachChunkIsWrittenOnceItsKeysAreIn) { importWhileReading(false); }

TEST_F(ArrivingKeysImportTest, AReadThatFailsAfterTheFirstChunkEndsTheImportWithItsError) { importWhileReading(true); }

// A name the store cannot take moves the keys after it: they are written once all are in, as a whole list is.
TEST_F(KeySyncTest, ArrivingKeysWithANameTheDatabaseCannotTakeAreWrittenOnceAllAreIn) {
  auto incoming = std::make_shared<IncomingKeys>();
  incoming->open(1202);
  incoming->holdUntilComplete();
  for (int i = 0; i < 1200; ++i) incoming->append(importedKey("key" + std::to_string(i)));
  incoming->publish(1200);
  EXPECT_EQ(incoming->now().count, 0u);
  incoming->append(importedKey(std::string(1501, 'x')));
  incoming->append(importedKey("last"));
  auto written = provider->batchImport(incoming, KeyMadeOver(), true);
  incoming->finish();
  const auto result = await(written);
  ASSERT_EQ(result.keys->size(), 1201u);
  EXPECT_EQ(result.keys->back().id, "last");
  ASSERT_EQ(result.skipped.size(), 1u);
  EXPECT_EQ(firstEmission().size(), 1201u);
}

TEST_F(KeySyncTest, SaveAndSoftDelete) {
  auto k = TranslationKeyViewModel::makeEmpty();
  k.id = "greeting";
  k.projectId = "P1";
  k.basePhrase = "Hello";
  await(provider->save(k));
  auto keys = firstEmission();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].basePhrase.string, "Hello");
  auto deleted = k.markedDeleted("u1");
  await(provider->update(deleted));
  EXPECT_TRUE(firstEmission().empty());
  auto empty = k;
  empty.id = "";
  EXPECT_THROW(await(provider->save(empty)), TavrineError);
}

}  // namespace
}  // namespace tavrine

namespace tavrine {
namespace {

TEST_F(KeySyncTest, TheFirstLoadDoesNotWaitForTheQuietTime) {
  put("k1", 1);
  TranslationKeyProvider2::Behaviour behaviour;
  behaviour.quietTime = std::chrono::hours(1);
  provider = std::make_shared<TranslationKeyProvider2>(dependencies(), behaviour);
  EXPECT_EQ(ids(firstEmission()), "k1,");
}

// Offline, an import reads nothing of the server, and its writes made over
// what the program last read end the import once they are stored here,
// saying they wait for the server; they go out when it is back.
TEST_F(KeySyncTest, AnImportOfflineEndsOnceItsWritesAreStoredHereAndSaysTheyWaitForTheServer) {
  auto older = std::make_shared<TranslationKeyProvider>(dependencies());
  put("k1", 1);
  backend->setOffline(true);
  auto k = TranslationKeyViewModel::makeEmpty();
  k.id = "k1";
  k.projectId = "P1";
  k.basePhrase = "imported offline";
  auto keys = std::make_shared<const Keys>(Keys{k});
  const auto overwritten = await(older->overwrittenBy(keys, "u1"));
  EXPECT_FALSE(overwritten.serverTexts) << "the server could not be read";
  EXPECT_TRUE(overwritten.serverUnreachable);
  const auto result = await(older->batchImport(keys, false, std::make_shared<const KeysMadeOver>(), false));
  EXPECT_TRUE(result.waitingForServer);
  ASSERT_EQ(result.keys->size(), 1u);
  EXPECT_GT(ref->firestoreDb->pendingWriteCount(), 0u);
  backend->setOffline(false);
  std::promise<docdb::Status> sent;
  ref->firestoreDb->waitForPendingWrites([&](const docdb::Status& s) { sent.set_value(s); });
  ASSERT_TRUE(sent.get_future().get().ok());
  const auto stored = ref->projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", "k1");
  std::promise<std::string> phrase;
  stored.getDocument(docdb::Source::Server, [&](const docdb::DocumentSnapshot& d, const docdb::Status&) {
    const auto v = d.get(docdb::FieldPath(std::vector<std::string>{"basePhrase"}));
    phrase.set_value(v && v->ifString() ? *v->ifString() : std::string());
  });
  EXPECT_EQ(phrase.get_future().get(), "imported offline");
  // Online, it waits for the server's answer, and says nothing of waiting.
  k.basePhrase = "imported online";
  EXPECT_FALSE(await(older->batchImport(std::make_shared<const Keys>(Keys{k}), false, nullptr, true)).waitingForServer);
}

TEST_F(KeySyncTest, OlderProviderImportsTheImportFormAndRemovesForGood) {
  auto older = std::make_shared<TranslationKeyProvider>(dependencies());
  put("k1", 1);
  ref->projectReference.subDocument(ProjectSubCollection::translationKeys, "P1", "k1")
      .setData({{"charLimit", 40}}, true);
  auto k = TranslationKeyViewModel::makeEmpty();
  k.id = "k1";
  k.projectId = "P1";
  k.basePhrase = "imported";
  k.modifiedDate = docdb::Timestamp(1700000000, 0);
  auto result = await(older->batchImport({k}));
  EXPECT_EQ(result.keys->size(), 1u);

  std::promise<Keys> done;
  auto once = std::make_shared<std::once_flag>();
  auto sub = older->keysWithAttributes("P1", "O1").subscribe([&, once](const Keys& keys) {
    std::call_once(*once, [&] { done.set_value(keys); });
  });
  auto keys = done.get_future().get();
  sub.dispose();
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].basePhrase.string, "imported");
  EXPECT_EQ(keys[0].charLimit, 40);  // the import form leaves other fields alone
  EXPECT_EQ(remoteSync->lastTranslationKeysSyncDate("P1"), docdb::Timestamp(1700000000, 0));

  await(older->deleteKey(k, true));
  EXPECT_TRUE(firstEmission().empty());
}

// The next open shows the first rows the last whole load had, read from the cache by id
// and joined as a load joins them; a key deleted since is left out, one added since is not
// there yet. A missing, torn or foreign file gives none, and never an error.
TEST_F(KeySyncTest, FirstKeysAreTheLastWholeLoadsFirstRowsReadByIdAndJoined) {
  auto withRows = dependencies();
  withRows.firstRowsFolder = dir / "first-rows";
  provider = std::make_shared<TranslationKeyProvider2>(withRows);
  for (const char* id : {"d", "B", "a", "c", "e"}) put(id, 1, false, std::string("phrase ") + id);
  put("gone", 2, true);
  put("nowhere", std::nullopt);
  const SortAndOrder byName{SortOption::alphabetically, OrderOption::ascending};
  auto firstKeys = [&](const std::shared_ptr<TranslationKeyProvider2>& from, SortAndOrder sorting) {
    return await(from->firstKeys("P1", "O1", sorting).toArray().asSingle());
  };
  ASSERT_EQ(firstKeys(provider, byName).size(), 1u);
  EXPECT_TRUE(firstKeys(provider, byName)[0].empty()) << "nothing stored yet";

  EXPECT_EQ(firstEmission().size(), 6u) << "the first sync's answer keeps the key of no bucket";
  keysIoScheduler->waitUntilIdle();
  put("c", 1, true);
  put("aa", 1);
  auto reopened = std::make_shared<TranslationKeyProvider2>(withRows);
  auto shown = firstKeys(reopened, byName);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(ids(shown[0]), "a,B,d,e,") << "as a cache read, without the key of no bucket";
  EXPECT_EQ(shown[0][0].basePhrase.string, "phrase a");
  EXPECT_EQ(shown[0][0].projectId, "P1");
  auto newest = firstKeys(reopened, SortAndOrder{SortOption::modifiedDate, OrderOption::descending});
  EXPECT_EQ(newest.at(0).size(), 4u);

  // A torn file, another project's, or none.
  const auto file = firstRowIdsFile(withRows.firstRowsFolder, "P1");
  std::string bytes;
  {
    std::ifstream in(file, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
  }
  ASSERT_FALSE(bytes.empty());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.size() - 3);
  EXPECT_TRUE(firstKeys(reopened, byName).at(0).empty());
  FirstRowIds theirs;
  theirs.projectId = "P2";
  theirs.byOrder[0] = {"a"};
  std::ofstream(file, std::ios::binary | std::ios::trunc) << encodedFirstRowIds(theirs);
  EXPECT_TRUE(firstKeys(reopened, byName).at(0).empty());
  std::filesystem::remove(file);
  EXPECT_TRUE(firstKeys(reopened, byName).at(0).empty());
  // Without a folder nothing is kept or read.
  EXPECT_TRUE(await(std::make_shared<TranslationKeyProvider2>(dependencies())->firstKeys("P1", "O1", byName).toArray().asSingle()).empty());
}

}  // namespace
}  // namespace tavrine
