/*
 * Runs the generic record write against a real database with an embedded backend, using a small
 * tag model and provider. The tests follow a save from subscription through the local cache to the
 * backend's answer, and cover merging, a released provider, a refused write and an empty id. Reads
 * come from the cache, so a test sees a local write at once and calls settle() only where the
 * backend's answer matters.
 */
#include "Tavrine/data/RecordWriteBase.h"

#include <gtest/gtest.h>

#include <future>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/TagDbModel.h"
#include "platform/cloud/CrashReporterRecorder.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "testsupport/TestSupport.h"

using namespace tavrine;
using platform::docdb::Map;
using platform::docdb::Timestamp;

namespace record_write_base_tests {

// The smallest type that satisfies SavableViewModel: an id, and a conversion to a model that
// yields a document map.
struct TagViewModel {
  std::string id;
  std::string projectId;
  std::string name;
  Timestamp creationDate;
  Timestamp modifiedDate;
  TagDbModel toDbModel() const {
    return TagDbModel{id, projectId, name, "46A2FF", modifiedDate, creationDate, "u1", "u1", false, std::nullopt};
  }
  friend bool operator==(const TagViewModel&, const TagViewModel&) = default;
};

// A provider whose merge choice is set per instance, so that one class covers both kinds of save.
class TagWriter : public RecordWriteBase<TagViewModel> {
 public:
  TagWriter(const FirestoreReference& ref, std::shared_ptr<TavrineLogger> logger, bool merge)
      : RecordWriteBase(std::move(logger)), ref_(ref), merge_(merge) {}
  bool mergesOnCreate() const override { return merge_; }
  platform::docdb::CollectionReference collectionForSingleEntity(const TagViewModel& r) const override {
    return ref_.projectReference.subCollection(ProjectSubCollection::tags, r.projectId);
  }

 private:
  // Held by reference, so the FirestoreReference must outlive the writer; the fixture owns it for
  // the whole test.
  const FirestoreReference& ref_;
  bool merge_;
};

class RecordWriteTest : public testing::Test {
 protected:
  void SetUp() override {
    const auto dir = tavrine::test::makeTempDir("db");
    backend = platform::docdb::EmbeddedBackend::open(dir / "backend");
    ref = std::make_unique<FirestoreReference>(platform::docdb::Database::open({dir / "cache", backend}));
  }
  // Gives the cached document's map, or nullopt if there is none. The callback writes to a local
  // promise, so the function has to block on the future before it returns.
  std::optional<Map> cached(const std::string& path) {
    std::promise<std::optional<Map>> done;
    ref->firestoreDb->document(path).getDocument(platform::docdb::Source::Cache,
                                                 [&](const platform::docdb::DocumentSnapshot& s, const platform::docdb::Status&) {
                                                   done.set_value(s.exists() ? std::optional<Map>(s.data()) : std::nullopt);
                                                 });
    return done.get_future().get();
  }
  // Blocks until the database reports its pending writes as finished, whether they were accepted
  // or refused.
  void settle() {
    std::promise<void> done;
    ref->firestoreDb->waitForPendingWrites([&](const platform::docdb::Status&) { done.set_value(); });
    done.get_future().wait();
  }

  // Kept apart from the database so that a test can make it refuse writes.
  std::shared_ptr<platform::docdb::EmbeddedBackend> backend;
  std::unique_ptr<FirestoreReference> ref;
  std::shared_ptr<platform::cloud::CrashReporterRecorder> crash = std::make_shared<platform::cloud::CrashReporterRecorder>();
  std::shared_ptr<TavrineLogger> logger = std::make_shared<TavrineLogger>(crash);
  // Equal dates make modeAfterSave() report this tag as created.
  const TagViewModel tag{"g1", "p1", "ui", Timestamp(5, 0), Timestamp(5, 0)};
};


TEST_F(RecordWriteTest, SucceedsAtOnceThenSignals) {
  auto writer = std::make_shared<TagWriter>(*ref, logger, false);
  std::vector<std::string> events;
  auto relay = writer->didModifyCollectionRelay.subscribe([&](bool b) { events.push_back(b ? "relay" : "false"); });
  events.clear();  // the relay starts holding true
  const auto single = writer->save(tag);
  EXPECT_FALSE(cached("projects/p1/tags/g1"));  // cold until subscribed
  single.subscribe([&](const TagViewModel& saved) {
    EXPECT_EQ(saved, tag);
    events.push_back("success");
  });
  single.subscribe([&](const TagViewModel&) { events.push_back("success"); });
  // Two subscriptions to one single write twice, and within each the success comes before the
  // relay's signal.
  EXPECT_EQ(events, (std::vector<std::string>{"success", "relay", "success", "relay"}));
  const auto doc = cached("projects/p1/tags/g1");
  ASSERT_TRUE(doc);
  EXPECT_EQ(doc->at("name").stringValue(), "ui");
  EXPECT_EQ(modeAfterSave(tag), TransactionMode::create);
  // One nanosecond between the dates is enough to turn the mode into update.
  EXPECT_EQ(modeAfterSave(TagViewModel{"g1", "p1", "ui", Timestamp(5, 0), Timestamp(5, 1)}), TransactionMode::update);
  // The cache is read again only after the backend has answered, since the date checked below
  // comes from the server.
  settle();
  const auto remote = cached("projects/p1/tags/g1");
  EXPECT_TRUE(remote->at("remoteDate").ifTimestamp());  // the server's time
}

TEST_F(RecordWriteTest, MergeFlagDecidesWhatStays) {
  ref->firestoreDb->document("projects/p1/tags/g1").setData(Map{{"extra", "kept?"}});
  auto replacing = std::make_shared<TagWriter>(*ref, logger, false);
  replacing->save(tag).subscribe([](const TagViewModel&) {});
  // Without merging, the save replaces the whole document, so a field the model does not know is
  // lost.
  EXPECT_FALSE(cached("projects/p1/tags/g1")->count("extra"));

  ref->firestoreDb->document("projects/p1/tags/g2").setData(Map{{"extra", "kept"}});
  auto merging = std::make_shared<TagWriter>(*ref, logger, true);
  merging->save(TagViewModel{"g2", "p1", "x", Timestamp(1, 0), Timestamp(1, 0)}).subscribe([](const TagViewModel&) {});
  EXPECT_EQ(cached("projects/p1/tags/g2")->at("extra").stringValue(), "kept");
}

TEST_F(RecordWriteTest, ReleasedProviderSendsNothing) {
  auto writer = std::make_shared<TagWriter>(*ref, logger, false);
  const auto single = writer->save(tag);
  // The single holds only a weak pointer, so this drops the last owner. The later subscription
  // finds no provider and returns before writing, with neither a success nor an error.
  writer.reset();
  bool any = false;
  auto subscription = single.subscribe([&](const TagViewModel&) { any = true; }, [&](std::exception_ptr) { any = true; });
  EXPECT_FALSE(any);
  subscription.dispose();  // a single that never ends lives until its owner disposes it
  EXPECT_FALSE(cached("projects/p1/tags/g1"));
}

TEST_F(RecordWriteTest, RefusedWriteIsRolledBackAndLogged) {
  // The save still reports success, because it does not wait for the backend. The refusal arrives
  // later: the database removes the cached document, which did not exist before, and the
  // completion callback logs one error. The logger is held weakly there, so the fixture's own
  // pointer is what keeps that log entry possible.
  backend->setRejectWrites(true);
  auto writer = std::make_shared<TagWriter>(*ref, logger, false);
  bool saved = false;
  writer->save(tag).subscribe([&](const TagViewModel&) { saved = true; });
  EXPECT_TRUE(saved);
  settle();
  EXPECT_FALSE(cached("projects/p1/tags/g1"));
  ASSERT_EQ(crash->errors().size(), 1u);
  EXPECT_NE(crash->lines()[0].find("refused"), std::string::npos);
}

TEST_F(RecordWriteTest, EmptyIdFailsInsteadOfCrashing) {
  auto writer = std::make_shared<TagWriter>(*ref, logger, false);
  std::exception_ptr error;
  // Only the record id is empty. The project id stays valid because save() builds the collection
  // right away, outside the try block that turns a DocdbError into the single's error.
  writer->save(TagViewModel{"", "p1", "x", Timestamp(), Timestamp()})
      .subscribe([](const TagViewModel&) { FAIL(); }, [&](std::exception_ptr e) { error = e; });
  // The observer receives the converted error, not the database's own exception.
  ASSERT_TRUE(castToTavrineError(error));
  EXPECT_EQ(castToTavrineError(error)->errorCase(), TavrineError::Case::errorSavingEntity);
}
}  // namespace record_write_base_tests
