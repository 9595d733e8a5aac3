/*
 * Drives a provider built on BaseProvider2 through fetches, streams, saves and updates against a
 * test backend with several clients, and checks the lists, errors, log lines and last sync dates
 * that come out. A typical test saves through one client, waits until its writes have reached the
 * server, then reads through another, where an unforced read gives the cached list first and then
 * the list with the server's changes merged in. TagsProvider notes the start date of each project
 * query and the size of each successful delta answer under one mutex, so tests can tell a whole
 * read from a delta. The fixture gives each provider it makes a clock of its own, addressed by the
 * order of creation. The last two tests need no backend and call the choice of query and the
 * removal of deleted records directly.
 */
#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <gtest/gtest.h>

#include "Tavrine/data/TagDbModel.h"
#include "Tavrine/data/providers/BaseProvider2Definitions.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "platform/strings/Strings.h"
#include "platform/cloud/CrashReporterRecorder.h"

namespace tavrine {
namespace base_provider2_tests {

using platform::docdb::FilterOp;
using platform::docdb::Timestamp;
using platform::rx::Observable;
using test::Events;

// A tag as a view model: the record itself.
struct TagRow : TagDbModel {
  using BackingDbModel = TagDbModel;
  TagDbModel toDbModel() const { return *this; }
  // A record already deleted comes back unchanged, so the user and date of the first deletion
  // survive a second call. The date is taken from the system clock, not from the settable clock
  // that the fixture hands to providers.
  TagRow markedDeleted(const std::string& userId) const {
    if (isDeleted) return *this;
    TagRow copy = *this;
    copy.isDeleted = true;
    copy.modifiedBy = userId;
    copy.modifiedDate = Timestamp::now();
    return copy;
  }
  // The struct adds no fields, so equality is that of the TagDbModel base.
  friend bool operator==(const TagRow&, const TagRow&) = default;
};

// Tags of a project, with the record of every query it was asked for.
class TagsProvider : public BaseProvider2<TagDbModel, TagRow> {
 public:
  using BaseProvider2::BaseProvider2;

  // Both switches are plain fields read without the lock, so a test sets them before it starts a
  // read.
  DataEntityType type = DataEntityType::tag;
  bool tracks = false;

  DataEntityType dataEntityType() const override { return type; }
  bool tracksLatestModification() const override { return tracks; }

  // Notes the start date before building the query, and an empty date stands for a read of the
  // whole collection. The filter is strict: a record dated exactly at the start date does not
  // match it.
  OptionalQuery queryProjectId(const std::string& projectId, const ModifiedAfter& after) const override {
    {
      // The inner scope releases the lock before the database is called, so the mutex covers the
      // vector and nothing else.
      std::lock_guard lock(mutex_);
      queried_.push_back(after);
    }
    auto tags = reference->subCollection(ProjectSubCollection::tags, projectId);
    if (after) return tags.whereField("modifiedDate", FilterOp::Greater, *after);
    return tags;
  }
  // Returning nullopt makes the reader skip the document rather than fail the list. The id and
  // project come from the document's name and the query parameters, overwriting any such fields in
  // the data, so nothing can be decoded without a project. A tag named "undecodable" is the tests'
  // way to produce a document that fails.
  std::optional<TagDbModel> dbModel(const platform::docdb::DocumentSnapshot& document,
                                    const DbQueryParams& params) const override {
    if (!params.projectId) return std::nullopt;
    auto data = document.data();
    if (data.count("name") && data.at("name") == platform::docdb::Value("undecodable")) return std::nullopt;
    data["id"] = document.documentID();
    data["projectId"] = *params.projectId;
    return TagDbModel::initFromDictionary(data);
  }
  // Emits one list in the order of the records and completes; tests compare ids in order, so the
  // order has to survive here.
  Observable<ViewModels> convert(const DbModels& records) const override {
    ViewModels rows;
    for (const auto& r : records) rows.push_back(TagRow{r});
    return Observable<ViewModels>::just(rows);
  }
  platform::docdb::CollectionReference collectionReference(const TagRow& row) const override {
    return reference->subCollection(ProjectSubCollection::tags, row.projectId);
  }

  // Hands out a copy made under the lock, so a test can look at it while another read is adding
  // dates. Calling back() on it requires that a project query was already asked for.
  std::vector<ModifiedAfter> queried() const {
    std::lock_guard lock(mutex_);
    return queried_;
  }
  // How many documents each delta's server answer held.
  std::vector<size_t> deltaSizes() const {
    std::lock_guard lock(mutex_);
    return deltaSizes_;
  }

  // Wraps the base class's callback to count the documents in each delta answer. Forced reads get
  // the base callback as it is and are not counted, nor are answers with a failed status.
  platform::docdb::QueryCallback makeServerCompletion(RecordsObserver observer, SharedDbModels cached,
                                                      const DbQueryParams& params, bool forceRefresh,
                                                      ModifiedAfter syncStartedAt) override {
    auto base = BaseProvider2::makeServerCompletion(std::move(observer), std::move(cached), params, forceRefresh,
                                                    syncStartedAt);
    if (forceRefresh) return base;
    // A weak pointer keeps the callback from prolonging the provider's life. When the provider is
    // gone the count is skipped, but the base callback still gets the answer.
    std::weak_ptr<BaseProvider2> weak = weak_from_this();
    return [weak, base](const platform::docdb::QuerySnapshot& s, const platform::docdb::Status& st) {
      auto self = std::static_pointer_cast<TagsProvider>(weak.lock());
      if (self && st.ok()) {
        std::lock_guard lock(self->mutex_);
        // Counted before the base callback runs, because that call may emit the list a test is
        // waiting for, and the test then reads the sizes at once.
        self->deltaSizes_.push_back(s.documents.size());
      }
      base(s, st);
    };
  }

 private:
  // Guards both vectors below. It is mutable, like the list of dates, because queryProjectId is
  // const and still has to record.
  mutable std::mutex mutex_;
  mutable std::vector<ModifiedAfter> queried_;
  std::vector<size_t> deltaSizes_;
};

// Creation and modification share one date, and the project is fixed to "p1"; a test that uses
// another project overwrites projectId afterwards.
TagRow tag(const std::string& id, const std::string& name, Timestamp modified, bool deleted = false) {
  TagRow row;
  row.id = id;
  row.projectId = "p1";
  row.name = name;
  row.hexColor = "FF0000";
  row.modifiedDate = modified;
  row.creationDate = modified;
  row.createdBy = "u1";
  row.modifiedBy = "u1";
  row.isDeleted = deleted;
  return row;
}

// Keeps the order of the rows, so comparing the result with a list of ids checks order and
// duplicates as well as membership.
std::vector<std::string> idsOf(const std::vector<TagRow>& rows) {
  std::vector<std::string> ids;
  for (const auto& r : rows) ids.push_back(r.id);
  return ids;
}

DbQueryParams project(const std::string& id) {
  DbQueryParams p;
  p.projectId = id;
  return p;
}

// Gives an empty optional when the exception is of another type, which is how the tests tell the
// provider's typed errors from the database's own.
std::optional<TavrineError> tavrineError(const std::exception_ptr& e) { return castToTavrineError(e); }

class BaseProvider2Test : public ::testing::Test {
 protected:
  // The clock is shared between the fixture and the provider's lambda, so setClock takes effect on
  // a provider already built, and the lambda's own reference keeps the value alive. It is atomic
  // because a provider may ask for the time on another thread. Whole seconds are kept; a fraction
  // would be dropped.
  std::shared_ptr<TagsProvider> makeProvider(const test::Client& client, std::shared_ptr<test::FakeRemoteSync> sync,
                                             Timestamp at) {
    auto clockTime = std::make_shared<std::atomic<int64_t>>(at.seconds());
    clocks_.push_back(clockTime);
    return std::make_shared<TagsProvider>(client.networkQueue, client.networkScheduler, client.projects,
                                          std::move(sync),
                                          [clockTime] { return Timestamp(clockTime->load(), 0); });
  }
  // The index is the position of the makeProvider call within the test, from zero: with Alice's
  // provider made first and Bob's second, 0 is Alice and 1 is Bob. Providers constructed without
  // makeProvider have no entry.
  void setClock(size_t providerIndex, Timestamp at) { clocks_[providerIndex]->store(at.seconds()); }

  test::Backend backend;
  // Grows by one with each makeProvider call and is not reset within a test, so a loop that makes
  // providers must work out its indices from the size.
  std::vector<std::shared_ptr<std::atomic<int64_t>>> clocks_;
};

const Timestamp kTen(1'700'000'000, 0);  // "10:00"

TEST_F(BaseProvider2Test, RecordWrittenByOneClientReachesTheOtherThroughTheDelta) {
  auto alice = backend.client("alice");
  auto bob = backend.client("bob");
  auto aliceSync = std::make_shared<test::FakeRemoteSync>();
  auto bobSync = std::make_shared<test::FakeRemoteSync>();
  auto aliceTags = makeProvider(alice, aliceSync, kTen);
  auto bobTags = makeProvider(bob, bobSync, kTen);

  // The save gives its value before the server has the record, so the value alone does not mean
  // another client can see it. The wait for pending writes closes that gap; without it Bob's read
  // could come too early.
  Events<TagRow> saved(aliceTags->save(tag("t1", "urgent", kTen)).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  test::waitForPendingWrites(*alice.db);

  {  // First read: nothing cached, no date stored, so the whole query goes to the server.
    Events<std::vector<TagRow>> read(bobTags->fetchEntities(project("p1"), false));
    ASSERT_TRUE(read.waitForValues(2));
    EXPECT_TRUE(read.values()[0].empty());
    EXPECT_EQ(idsOf(read.values()[1]), std::vector<std::string>{"t1"});
    EXPECT_FALSE(bobTags->queried().back().has_value());
    ASSERT_TRUE(bobSync->stored("tag.p1").has_value());
    // The date stored after a successful read is the reader's own clock, here still 10:00.
    EXPECT_EQ(*bobSync->stored("tag.p1"), kTen);
  }

  // Alice adds a tag a minute later; Bob's next read finds the first in his
  // cache and asks the server only for changes since 10:00 less 90 minutes.
  const Timestamp kTenOhOne = kTen.addingSeconds(60);
  setClock(0, kTenOhOne);
  // Bob's clock moves too, since the date his next read stores comes from it: 10:01 is expected
  // below.
  setClock(1, kTenOhOne);
  Events<TagRow> second(aliceTags->save(tag("t2", "later", kTenOhOne)).asObservable());
  ASSERT_TRUE(second.waitForValues(1));
  test::waitForPendingWrites(*alice.db);

  Events<std::vector<TagRow>> read(bobTags->fetchEntities(project("p1"), false));
  ASSERT_TRUE(read.waitForValues(2));
  EXPECT_EQ(idsOf(read.values()[0]), std::vector<std::string>{"t1"});
  // t1 is listed once although its date of 10:00 lies after the 08:30 bound: a record both cached
  // and recent must not appear twice in the merged list.
  EXPECT_EQ(idsOf(read.values()[1]), (std::vector<std::string>{"t1", "t2"}));
  EXPECT_EQ(bobTags->queried().back(), kTen.addingSeconds(-5400));
  EXPECT_EQ(*bobSync->stored("tag.p1"), kTenOhOne);

  // A tag Alice's clock, far behind, dates 1990 reaches Bob's next read all
  // the same: by the commit that stored it, not by its date.
  const Timestamp k1990(631'152'000, 0);
  // Bob's clock stays at 10:01. A filter on the modification date alone, starting about 90 minutes
  // earlier, would leave this tag out.
  setClock(0, k1990);
  Events<TagRow> slow(aliceTags->save(tag("t3", "slow clock", k1990)).asObservable());
  ASSERT_TRUE(slow.waitForValues(1));
  test::waitForPendingWrites(*alice.db);
  Events<std::vector<TagRow>> third(bobTags->fetchEntities(project("p1"), false));
  ASSERT_TRUE(third.waitForValues(2));
  EXPECT_EQ(idsOf(third.values()[1]), (std::vector<std::string>{"t1", "t2", "t3"}));
}

// One program, two accounts: its last sync date is one for both, so the
// second account's first read of a query, whose cache lacks a record dated
// long before that date, reads the whole query and gets it; its next read
// goes by the commits after that first one.
TEST_F(BaseProvider2Test, AnAccountsFirstReadOfAQueryIsWholeWhateverTheProgramsLastSyncDate) {
  auto writer = backend.client("writer");
  auto desk = backend.client("desk");
  auto writerTags = makeProvider(writer, std::make_shared<test::FakeRemoteSync>(), kTen);
  auto programSync = std::make_shared<test::FakeRemoteSync>();
  auto deskTags = makeProvider(desk, programSync, kTen);
  // A failed ASSERT inside a lambda returns from the lambda and not from the test, so the calls
  // are wrapped in ASSERT_NO_FATAL_FAILURE to stop the test there.
  auto save = [&](const TagRow& row) {
    Events<TagRow> saved(writerTags->save(row).asObservable());
    ASSERT_TRUE(saved.waitForValues(1));
    test::waitForPendingWrites(*writer.db);
  };
  ASSERT_NO_FATAL_FAILURE(save(tag("t0", "first", kTen)));
  desk.db->setAccount("ana");
  {
    Events<std::vector<TagRow>> read(deskTags->fetchEntities(project("p1"), false));
    ASSERT_TRUE(read.waitForValues(2));
    EXPECT_EQ(idsOf(read.values()[1]), std::vector<std::string>{"t0"});
    // This date must be in place before the account changes: it is what could wrongly turn the
    // second account's first read into a delta.
    ASSERT_EQ(programSync->stored("tag.p1"), kTen);
  }

  const Timestamp k1990(631'152'000, 0);
  ASSERT_NO_FATAL_FAILURE(save(tag("t1", "slow clock", k1990)));
  desk.db->setAccount("ben");
  {
    Events<std::vector<TagRow>> read(deskTags->fetchEntities(project("p1"), false));
    ASSERT_TRUE(read.waitForValues(2));
    // The cached list already holds t0 from the first account's read, so the cache outlasts the
    // change of account. The answer's size therefore matters: 2 means t0 and t1 both came from the
    // server, while a delta would have brought fewer.
    EXPECT_EQ(idsOf(read.values()[0]), std::vector<std::string>{"t0"});
    EXPECT_EQ(idsOf(read.values()[1]), (std::vector<std::string>{"t0", "t1"}));
    EXPECT_EQ(deskTags->deltaSizes().back(), 2u) << "the whole query";
  }

  ASSERT_NO_FATAL_FAILURE(save(tag("t2", "slow clock too", k1990)));
  Events<std::vector<TagRow>> next(deskTags->fetchEntities(project("p1"), false));
  ASSERT_TRUE(next.waitForValues(2));
  EXPECT_EQ(idsOf(next.values()[1]), (std::vector<std::string>{"t0", "t1", "t2"}));
  // The answer holds t2 alone, though its date is 1990 like that of t1: the commit order decides,
  // and t0 and t1 are not sent again.
  EXPECT_EQ(deskTags->deltaSizes().back(), 1u) << "only what was committed after the first read";
}

// Holds its first cache read's records until let go, on a queue of its own:
// a reader whose cache read comes before another read's delta of the same
// query and whose own delta comes after it.
class HeldTagsProvider : public TagsProvider {
 public:
  using TagsProvider::TagsProvider;
  using TagsProvider::dbModels;
  // Fulfilled once the first cache read has its records. A promise can be set a single time, which
  // the held_ flag ensures. It is mutable because dbModels is const.
  mutable std::promise<void> cacheRead;
  // Must be assigned before the first fetch, since waiting on an empty shared_future is undefined.
  std::shared_future<void> letGo;

  // Decodes first and holds afterwards, so the records returned are those from before the wait,
  // however much the cache changes meanwhile.
  DbModels dbModels(const platform::docdb::QuerySnapshot* snapshot, const DbQueryParams& params,
                    ModifiedAfter& latest) const override {
    DbModels out = TagsProvider::dbModels(snapshot, params, latest);
    // exchange gives back the old value, so exactly one call sees false and is held; later ones,
    // such as the decoding of the delta, pass straight through.
    if (!held_.exchange(true)) {
      cacheRead.set_value();
      // The limit of ten seconds lets the queue go on if the test never releases it.
      letGo.wait_for(std::chrono::seconds(10));
    }
    return out;
  }

 private:
  mutable std::atomic<bool> held_{false};
};

// Two reads of one query on one program (a member's memberships read by
// several streams at a sign-in) share the note of how far the server's
// changes were read: a change the first read's delta took still reaches the
// second, whose cache read came before it and whose delta finds nothing new.
TEST_F(BaseProvider2Test, AChangeAnotherReadOfTheSameQueryTookStillReachesThisOne) {
  auto alice = backend.client("alice");
  auto bob = backend.client("bob");
  auto aliceTags = makeProvider(alice, std::make_shared<test::FakeRemoteSync>(), kTen);
  auto bobSync = std::make_shared<test::FakeRemoteSync>();
  auto bobTags = makeProvider(bob, bobSync, kTen);
  // dbModels blocks the thread it runs on. On Bob's own queue that could also stall the other
  // provider, whose read has to finish while this one is held.
  auto queue = platform::rx::DispatchQueue::serial("held");
  // Shares Bob's collections and sync store with bobTags, so both providers use one cache and one
  // set of sync dates, as two readers in one program do.
  auto held = std::make_shared<HeldTagsProvider>(queue, platform::rx::SerialDispatchQueueScheduler::make(queue),
                                                 bob.projects, bobSync, [] { return kTen; });
  auto save = [&](const TagRow& row) {
    Events<TagRow> saved(aliceTags->save(row).asObservable());
    ASSERT_TRUE(saved.waitForValues(1));
    test::waitForPendingWrites(*alice.db);
  };
  ASSERT_NO_FATAL_FAILURE(save(tag("t0", "first", kTen)));
  {  // Bob's changes are noted from here.
    Events<std::vector<TagRow>> read(bobTags->fetchEntities(project("p1"), false));
    ASSERT_TRUE(read.waitForValues(2));
  }
  ASSERT_NO_FATAL_FAILURE(save(tag("t1", "second", kTen)));

  // If an assertion ends the test early, destroying this promise makes the future ready, and the
  // held read is let go.
  std::promise<void> go;
  held->letGo = go.get_future().share();
  Events<std::vector<TagRow>> second(held->fetchEntities(project("p1"), false));
  // Fixes the order the test depends on: the held read has taken its cached list, with t0 alone,
  // before the other read starts and takes the change that brings t1.
  ASSERT_EQ(held->cacheRead.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
  Events<std::vector<TagRow>> first(bobTags->fetchEntities(project("p1"), false));
  ASSERT_TRUE(first.waitForValues(2));
  EXPECT_EQ(idsOf(first.values()[1]), (std::vector<std::string>{"t0", "t1"}));
  // Released only after the first read has shown t1, so the held read's own delta comes when that
  // change was already taken. Its first list must still lack t1 and its second must have it.
  go.set_value();
  ASSERT_TRUE(second.waitForValues(2));
  EXPECT_EQ(idsOf(second.values()[0]), std::vector<std::string>{"t0"});
  EXPECT_EQ(idsOf(second.values()[1]), (std::vector<std::string>{"t0", "t1"}));
}

// Two members whose clocks are ten minutes apart, either way round: what one
// changes after the other's last read is in the other's next read.
TEST_F(BaseProvider2Test, TheDeltaFindsAChangeMadeByAClockTenMinutesOff) {
  // The offset is applied with opposite signs, so the two clocks are twenty minutes apart. For
  // -600 the writer starts at 09:50 and the reader at 10:10. The reader stores 10:10, the writer's
  // change is dated 09:51, and 90 minutes off the stored date gives 08:40, so the change falls
  // inside the delta.
  for (const int64_t off : {int64_t(-600), int64_t(600)}) {
    // The backend is shared by both rounds, so project, clients and tag carry the offset in their
    // names to keep the rounds apart.
    const std::string projectId = "p" + std::to_string(off);
    auto writer = backend.client("writer" + std::to_string(off));
    auto reader = backend.client("reader" + std::to_string(off));
    auto readerSync = std::make_shared<test::FakeRemoteSync>();
    // Taken before the two calls, so it is the writer's index and the next one is the reader's: 0
    // and 1 in the first round, 2 and 3 in the second.
    const size_t writerClock = clocks_.size();
    auto writerTags = makeProvider(writer, std::make_shared<test::FakeRemoteSync>(), kTen.addingSeconds(off));
    auto readerTags = makeProvider(reader, readerSync, kTen.addingSeconds(-off));
    {
      Events<std::vector<TagRow>> first(readerTags->fetchEntities(project(projectId), false));
      ASSERT_TRUE(first.waitForValues(1));
      // One value may be just the cached list, so the test waits for the stored date, which shows
      // that the server's answer was handled. Without it the change could be saved before the
      // first read was over.
      ASSERT_TRUE(test::eventually([&] { return readerSync->stored("tag." + projectId).has_value(); })) << off;
    }
    // A minute later by each clock.
    setClock(writerClock, kTen.addingSeconds(off + 60));
    setClock(writerClock + 1, kTen.addingSeconds(-off + 60));
    TagRow changed = tag("t" + std::to_string(off), "late", kTen.addingSeconds(off + 60));
    changed.projectId = projectId;
    Events<TagRow> saved(writerTags->save(changed).asObservable());
    ASSERT_TRUE(saved.waitForValues(1));
    test::waitForPendingWrites(*writer.db);
    Events<std::vector<TagRow>> next(readerTags->fetchEntities(project(projectId), false));
    ASSERT_TRUE(next.waitForValues(2)) << off;
    EXPECT_EQ(idsOf(next.values().back()), std::vector<std::string>{changed.id}) << off;
  }
}

TEST_F(BaseProvider2Test, FailedDeltaKeepsThePreviousLastSyncDate) {
  auto client = backend.client("c");
  auto sync = std::make_shared<test::FakeRemoteSync>();
  auto tags = makeProvider(client, sync, kTen);
  // Starts from a known date of 09:00, so the test can tell a date left alone from one never
  // stored.
  sync->saveLastSyncDate(DataEntityType::tag, kTen.addingSeconds(-3600), "p1");

  backend.backend->setOffline(true);
  {
    Events<std::vector<TagRow>> read(tags->fetchEntities(project("p1"), false));
    ASSERT_TRUE(read.waitForValues(1));
    EXPECT_EQ(read.settle().size(), 1u);  // the cached records only, no error
    EXPECT_EQ(read.error(), nullptr);
    // Moving the date on after a failure would make the next delta start too late and lose the
    // changes in between.
    EXPECT_EQ(*sync->stored("tag.p1"), kTen.addingSeconds(-3600));
  }

  backend.backend->setOffline(false);
  Events<std::vector<TagRow>> read(tags->fetchEntities(project("p1"), false));
  ASSERT_TRUE(read.waitForValues(1));
  // Cache and server are both empty here, so a second list need not come; the stored date is the
  // sign that the delta succeeded.
  EXPECT_TRUE(test::eventually([&] { return sync->stored("tag.p1") == kTen; }));
}

TEST_F(BaseProvider2Test, ForcedReadUsesTheServerOnlyAndPassesItsError) {
  auto client = backend.client("c");
  auto sync = std::make_shared<test::FakeRemoteSync>();
  auto tags = makeProvider(client, sync, kTen);

  {
    Events<std::vector<TagRow>> read(tags->fetchEntities(project("p1"), true));
    // A forced read gives no cached list first, so its first value is already the server's answer.
    ASSERT_TRUE(read.waitForValues(1));
    EXPECT_TRUE(read.values()[0].empty());
  }
  backend.backend->setOffline(true);
  Events<std::vector<TagRow>> read(tags->fetchEntities(project("p1"), true));
  ASSERT_TRUE(read.waitForError());
  EXPECT_FALSE(tavrineError(read.error()).has_value());  // the database's own error
  // The error is thrown again to get at its type and code. An exception of any other type is not
  // caught here and fails the test.
  try {
    std::rethrow_exception(read.error());
  } catch (const platform::docdb::DocdbError& e) {
    EXPECT_EQ(e.code(), platform::docdb::ErrorCode::Unavailable);
  }
  // Forced reads neither consult nor move the last sync date, whether they succeed or fail.
  EXPECT_EQ(sync->reads(), 0u);
  EXPECT_EQ(sync->saves(), 0u);
}

TEST_F(BaseProvider2Test, FailedCacheReadEndsWithTheErrorOfTheRecordType) {
  struct Case {
    DataEntityType type;
    TavrineError::Case expected;
  };
  // The same failure gives a different error for each record type: tags have a case of their own,
  // while gitIntegration falls to the general one.
  for (const Case& c : {Case{DataEntityType::tag, TavrineError::Case::cannotDownloadTags},
                        Case{DataEntityType::gitIntegration, TavrineError::Case::unexpectedError}}) {
    auto client = backend.client(std::string("closed-") + std::string(toRaw(c.type)));
    auto tags = makeProvider(client, std::make_shared<test::FakeRemoteSync>(), kTen);
    tags->type = c.type;
    // A closed database makes the cache read itself fail. Unlike an unreachable server, which
    // leaves the cached list standing, this ends the stream with an error.
    client.db->close();
    Events<std::vector<TagRow>> read(tags->fetchEntities(project("p1"), false));
    ASSERT_TRUE(read.waitForError());
    auto error = tavrineError(read.error());
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->errorCase(), c.expected);
    ASSERT_TRUE(error->first().has_value() && !error->first()->empty());
    // The failure in words, as the error dialogs say it (what the code means first).
    EXPECT_EQ(error->first()->rfind(platform::strings::localized("store_error_cancelled"), 0), 0u) << *error->first();
  }
}

TEST_F(BaseProvider2Test, UnsupportedQueryKindEndsWithTypedErrorAndLogLine) {
  auto recorder = std::make_shared<platform::cloud::CrashReporterRecorder>();
  // The reporter is global to the process, so it has to be installed before the read whose log
  // line is expected.
  platform::cloud::setSharedCrashReporter(recorder);
  auto client = backend.client("c");
  auto tags = makeProvider(client, std::make_shared<test::FakeRemoteSync>(), kTen);

  // TagsProvider supplies a query for projects but none for organizations, so this request reaches
  // the base class's default, which reports the error.
  DbQueryParams byOrg;
  byOrg.orgId = "o1";
  Events<std::vector<TagRow>> read(tags->fetchEntities(byOrg, false));
  ASSERT_TRUE(read.waitForError());
  auto error = tavrineError(read.error());
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->errorCase(), TavrineError::Case::unexpectedError);
  EXPECT_EQ(error->first(), "you must provide how to fetch data for the provided organization: o1");
  auto lines = recorder->lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("you must provide how to fetch data for the provided organization: o1"),
            std::string::npos);

  // A write without a collection fails its single the same way.
  struct NoWrites : TagsProvider {
    using TagsProvider::TagsProvider;
    // Goes past TagsProvider's override to the base class's version, as if the provider had never
    // named a collection.
    platform::docdb::CollectionReference collectionReference(const TagRow& row) const override {
      return BaseProvider2::collectionReference(row);
    }
  };
  auto noWrites = std::make_shared<NoWrites>(client.networkQueue, client.networkScheduler, client.projects,
                                             std::make_shared<test::FakeRemoteSync>());
  Events<TagRow> save(noWrites->save(tag("t1", "x", kTen)).asObservable());
  ASSERT_TRUE(save.waitForError());
  EXPECT_EQ(tavrineError(save.error())->first(),
            "sub classes must provide a valid CollectionReference when modifying a single entity");
}

TEST_F(BaseProvider2Test, RefusedWriteSucceedsAtOnceThenIsLoggedAsNonFatal) {
  auto recorder = std::make_shared<platform::cloud::CrashReporterRecorder>();
  platform::cloud::setSharedCrashReporter(recorder);
  backend.backend->setRejectWrites(true);
  auto client = backend.client("c");
  auto tags = makeProvider(client, std::make_shared<test::FakeRemoteSync>(), kTen);

  Events<TagRow> saved(tags->save(tag("t1", "refused", kTen)).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));  // offline-first: the save itself succeeds
  test::waitForPendingWrites(*client.db);
  // The error may be logged from another thread after the write is no longer pending, so the test
  // polls, for about two seconds at most (200 times 10 ms).
  for (int i = 0; i < 200 && recorder->errors().empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(recorder->errors().size(), 1u);
  // Takes the recorder out of the global slot, so that errors of later tests do not go to it.
  platform::cloud::setSharedCrashReporter(nullptr);
}

// A request with a key alone, with nothing, or with a blank id gives a stream that stays open and
// silent: no list, error or completion. Spaces, tabs and line breaks count as blank. This differs
// from a real organization id without a query, which ends in an error.
TEST_F(BaseProvider2Test, ParametersWithoutAQueryNeverEmit) {
  auto client = backend.client("c");
  auto tags = makeProvider(client, std::make_shared<test::FakeRemoteSync>(), kTen);
  DbQueryParams onlyKey;
  onlyKey.keyId = "k1";
  Events<std::vector<TagRow>> keyOnly(tags->fetchEntities(onlyKey, false));
  Events<std::vector<TagRow>> empty(tags->entityStream(DbQueryParams{}));
  Events<std::vector<TagRow>> emptyIfValid(tags->fetchEntitiesIfValid(DbQueryParams{}, true));
  Events<std::vector<TagRow>> blankProject(tags->entityStreamProjectId(" \n"));
  Events<std::vector<TagRow>> blankOrg(tags->entityStreamOrgId(""));
  Events<std::vector<TagRow>> blankUser(tags->fetchEntitiesUserId("\t", false));
  for (auto* events : {&keyOnly, &empty, &emptyIfValid, &blankProject, &blankOrg, &blankUser}) {
    // Silence has no event to wait for, so each stream is watched for 100 ms before it is judged.
    EXPECT_TRUE(events->settle(std::chrono::milliseconds(100)).empty());
    EXPECT_EQ(events->error(), nullptr);
    EXPECT_FALSE(events->completed());
  }
}

TEST_F(BaseProvider2Test, SaveReloadsEntityStreamsAndDeletedRecordsDisappear) {
  auto client = backend.client("c");
  auto tags = makeProvider(client, std::make_shared<test::FakeRemoteSync>(), kTen);
  Events<std::vector<TagRow>> stream(tags->entityStreamProjectId("p1"));
  ASSERT_TRUE(stream.waitForValues(1));
  EXPECT_TRUE(stream.values()[0].empty());

  Events<TagRow> saved(tags->save(tag("t1", "a", kTen)).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  EXPECT_EQ(saved.values()[0].name, "a");
  // Under load the reload may come more than once; what counts is the latest.
  ASSERT_TRUE(test::eventually([&] { return idsOf(stream.values().back()) == std::vector<std::string>{"t1"}; }));

  // A soft deletion merges the flag in; the next read drops the record.
  Events<TagRow> deleted(tags->update(tag("t1", "a", kTen).markedDeleted("u2")).asObservable());
  ASSERT_TRUE(deleted.waitForValues(1));
  ASSERT_TRUE(test::eventually([&] { return stream.values().back().empty(); }));
  EXPECT_EQ(stream.error(), nullptr);
}

TEST_F(BaseProvider2Test, LatestModificationTrackingStartsTheDeltaFromTheNewestCachedRecord) {
  auto client = backend.client("c");
  auto sync = std::make_shared<test::FakeRemoteSync>();
  auto tags = makeProvider(client, sync, kTen);
  tags->tracks = true;
  {
    Events<std::vector<TagRow>> read(tags->fetchEntities(project("p1"), false));
    ASSERT_TRUE(read.waitForValues(1));
    read.settle();
    // With an empty cache there is no newest record to start from, so the whole query is read.
    EXPECT_FALSE(tags->queried().back().has_value());
  }
  // The deleted t2 is the newer of the two. If deleted records were dropped before the newest date
  // was found, the delta would start at -100 seconds instead of -50.
  for (auto row : {tag("t1", "a", kTen.addingSeconds(-100)), tag("t2", "b", kTen.addingSeconds(-50), true)}) {
    Events<TagRow> saved(tags->save(row).asObservable());
    ASSERT_TRUE(saved.waitForValues(1));
  }
  Events<std::vector<TagRow>> read(tags->fetchEntities(project("p1"), false));
  ASSERT_TRUE(read.waitForValues(1));
  read.settle();
  // Deleted records count for the newest date too.
  EXPECT_EQ(tags->queried().back(), kTen.addingSeconds(-50));
  // In this mode the cache itself supplies the start date, without the 90-minute margin, and the
  // stored last sync date is neither read nor written.
  EXPECT_EQ(sync->reads(), 0u);
  EXPECT_EQ(sync->saves(), 0u);
}

TEST_F(BaseProvider2Test, UndecodableDocumentsAreSkippedAndEqualResultsEmitOnce) {
  auto client = backend.client("c");
  auto tags = makeProvider(client, std::make_shared<test::FakeRemoteSync>(), kTen);
  auto collection = client.projects->subCollection(ProjectSubCollection::tags, "p1");
  // Written straight to the collection rather than through save, before the stream is opened, so
  // the first list already has all three documents to deal with.
  collection.document("a").setData(tag("a", "first", kTen).toDictionary());
  collection.document("b").setData(tag("b", "undecodable", kTen).toDictionary());
  collection.document("c").setData(tag("c", "third", kTen).toDictionary());
  test::waitForPendingWrites(*client.db);

  Events<std::vector<TagRow>> stream(tags->entityStreamProjectId("p1"));
  ASSERT_TRUE(stream.waitForValues(1));
  auto values = stream.settle();
  EXPECT_EQ(idsOf(values.front()), (std::vector<std::string>{"a", "c"}));
  // Another change signal that changes nothing gives no new list.
  size_t before = stream.settle().size();
  tags->didModifyCollectionRelay.accept(true);
  EXPECT_EQ(stream.settle().size(), before);
}

// Enough records to be read in slices at once: every record arrives once and
// in order, the undecodable ones are skipped wherever they fall, and the
// newest modification is found whichever slice holds it.
TEST_F(BaseProvider2Test, ALargeReadKeepsEveryRecordInOrder) {
  auto client = backend.client("c");
  auto tags = makeProvider(client, std::make_shared<test::FakeRemoteSync>(), kTen);
  tags->tracks = true;
  auto collection = client.projects->subCollection(ProjectSubCollection::tags, "p1");
  constexpr int kTags = 5000;
  std::vector<std::string> expected;
  auto batch = client.db->batch();
  for (int i = 0; i < kTags; ++i) {
    std::string id = std::to_string(i);
    // Pads to four digits, so that ids sort as text in the order of their numbers: 7 becomes
    // "t0007". The padding length is unsigned, so kTags must not exceed 10000; a five-digit number
    // would wrap it around.
    id = "t" + std::string(4 - id.size(), '0') + id;
    // Hits 0, 997, 1994, 2991, 3988 and 4985, so the gaps are spread over the whole list and 4994
    // ids are expected.
    const bool undecodable = i % 997 == 0;
    // Tag 3001 alone carries the newest date, away from both ends. It is decodable (3001 % 997 is
    // 10), so its date counts, and the delta has to start at -10 seconds.
    const auto modified = kTen.addingSeconds(i == 3001 ? -10 : -1000);
    batch.setData(collection.document(id), tag(id, undecodable ? "undecodable" : "name", modified).toDictionary());
    if (!undecodable) expected.push_back(id);
  }
  batch.commit();
  test::waitForPendingWrites(*client.db);
  Events<std::vector<TagRow>> read(tags->fetchEntities(project("p1"), false));
  ASSERT_TRUE(read.waitForValues(1));
  EXPECT_EQ(idsOf(read.settle().front()), expected);
  EXPECT_EQ(tags->queried().back(), kTen.addingSeconds(-10));
}

TEST_F(BaseProvider2Test, HeldFetchStreamKeepsItsProviderAlive) {
  auto client = backend.client("c");
  auto tags = makeProvider(client, std::make_shared<test::FakeRemoteSync>(), kTen);
  std::weak_ptr<TagsProvider> weak = tags;
  auto stream = std::make_optional(tags->fetchEntities(project("p1"), false));
  tags.reset();
  // The stream holds the provider strongly even before anyone subscribes, so a caller may keep the
  // stream and drop the provider.
  EXPECT_FALSE(weak.expired());
  stream.reset();
  // Nothing else may hold the provider: a reference cycle between it and its stream would show
  // here.
  EXPECT_TRUE(weak.expired());
}

TEST(BaseProvider2QueryChoice, FirstMatchingRuleDecides) {
  struct Recording : BaseProvider2<TagDbModel, TagRow> {
    using BaseProvider2::BaseProvider2;
    // Each override writes its rule's name here, so after a call it holds the last rule asked. It
    // is mutable because the query methods are const.
    mutable std::string chosen;
    DataEntityType dataEntityType() const override { return DataEntityType::tag; }
    OptionalQuery queryParams(const DbQueryParams&, const ModifiedAfter&) const override { return pick("params"); }
    OptionalQuery queryOrgId(const std::string&, const ModifiedAfter&) const override { return pick("org"); }
    OptionalQuery queryProjectId(const std::string&, const ModifiedAfter&) const override {
      return pick("project");
    }
    OptionalQuery queryOrgIdProjectId(const std::string&, const std::string&, const ModifiedAfter&) const override {
      return pick("org+project");
    }
    OptionalQuery queryUserId(const std::string&, const ModifiedAfter&) const override { return pick("user"); }
    OptionalQuery queryUserIdOrgId(const std::string&, const std::string&, const ModifiedAfter&) const override {
      return pick("user+org");
    }
    std::optional<TagDbModel> dbModel(const platform::docdb::DocumentSnapshot&, const DbQueryParams&) const override {
      return std::nullopt;
    }
    Observable<ViewModels> convert(const DbModels&) const override { return Observable<ViewModels>::never(); }
    OptionalQuery pick(const char* name) const {
      chosen = name;
      return std::nullopt;
    }
  };
  // The null collaborators are enough because the test calls queryFor alone and each override
  // returns no query to run.
  auto provider = std::make_shared<Recording>(nullptr, nullptr, nullptr, nullptr);
  auto params = [](std::optional<std::string> org, std::optional<std::string> projectId,
                   std::optional<std::string> key, std::optional<std::string> user, bool batch) {
    DbQueryParams p;
    p.orgId = org;
    p.projectId = projectId;
    p.keyId = key;
    p.userId = user;
    if (batch) p.batchOfUserIds = {"u9"};
    return p;
  };
  const auto none = std::nullopt;
  struct Case {
    DbQueryParams params;
    std::string expected;
  };
  // A batch of user ids goes to the general rule before all else. With an organization, a user
  // outranks a project, and a key changes nothing. Without one, a project combined with a key or a
  // user falls to the general rule, and a project or user alone has its own. A key alone matches
  // no rule.
  std::vector<Case> cases = {
      {params("o", "p", none, none, true), "params"},
      {params("o", "p", none, "u", false), "user+org"},
      {params("o", "p", "k", none, false), "org+project"},
      {params("o", none, "k", none, false), "org"},
      {params("", none, none, none, false), "org"},  // present though empty
      {params(none, "p", "k", none, false), "params"},
      {params(none, "p", none, "u", false), "params"},
      {params(none, "p", none, none, false), "project"},
      {params(none, none, none, "u", false), "user"},
      {params(none, none, "k", none, false), ""},
  };
  for (const auto& c : cases) {
    // Cleared for each case, since the last one expects that no rule is asked and would otherwise
    // still see "user" from the case before.
    provider->chosen.clear();
    provider->queryFor(c.params, std::nullopt);
    EXPECT_EQ(provider->chosen, c.expected) << describeQueryParams(c.params);
  }
}

// Covers an empty list, all deleted, none deleted and a mix; the records kept must be equal to the
// originals and in the same order. The method works on the list it is given, so null collaborators
// suffice.
TEST(BaseProvider2DeletedRecords, RemovesFlaggedRecordsInOrder) {
  auto provider = std::make_shared<TagsProvider>(nullptr, nullptr, nullptr, nullptr);
  auto record = [](const char* id, bool deleted) { return TagDbModel(tag(id, id, kTen, deleted)); };
  using Records = std::vector<TagDbModel>;
  EXPECT_TRUE(provider->removeDeletedEntities({}).empty());
  EXPECT_TRUE(provider->removeDeletedEntities({record("a", true), record("b", true)}).empty());
  Records kept = {record("a", false), record("b", false)};
  EXPECT_EQ(provider->removeDeletedEntities(kept), kept);
  Records mixed = {record("a", false), record("b", true), record("c", false)};
  EXPECT_EQ(provider->removeDeletedEntities(mixed), (Records{record("a", false), record("c", false)}));
}

}  // namespace base_provider2_tests
}  // namespace tavrine
