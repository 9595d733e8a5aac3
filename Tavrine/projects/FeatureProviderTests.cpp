/*
 * Exercises the feature provider against an embedded database in a temporary directory, without a
 * remote sync. Tests write raw documents, wait until the writes have settled, then read through
 * the provider or its query. Asynchronous callbacks are turned into blocking calls with promises
 * and futures.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <future>
#include <mutex>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/projects/FeatureProvider2.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;
namespace rx = platform::rx;

class FeatureProviderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    // Country names and their collation follow the default locale, so it is fixed here; otherwise
    // the expected country order would depend on the machine.
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    const auto dir = tavrine::test::makeTempDir("db");
    backend = docdb::EmbeddedBackend::open(dir / "backend");
    ref = std::make_shared<FirestoreReference>(docdb::Database::open({dir / "cache", backend}));
    auto network = rx::DispatchQueue::serial("io.tavrine.queue.network");
    // The data reference is an aliasing pointer: it points at a member of ref but shares ownership
    // of the whole, so ref outlives the provider. The country provider is a shared object not
    // owned here, hence the deleter that does nothing.
    provider = std::make_shared<FeatureProvider2>(
        network, rx::SerialDispatchQueueScheduler::make(network),
        std::shared_ptr<const TavrineDataReference>(ref, &ref->projectReference), nullptr,
        std::shared_ptr<const LegacyCountryProvider>(&LegacyCountryProviderImpl::shared(), [](auto*) {}));
  }

  // Blocks until the backend has dealt with the queued writes. put() does not wait, so a server
  // read without this could miss its documents.
  void settle() {
    std::promise<void> done;
    ref->firestoreDb->waitForPendingWrites([&](const docdb::Status&) { done.set_value(); });
    done.get_future().wait();
  }

  std::vector<FeatureViewModel> forcedRead(const std::string& projectId) {
    settle();
    DbQueryParams params;
    params.projectId = projectId;
    std::promise<std::vector<FeatureViewModel>> done;
    // The stream may emit more than once, and a second set_value would throw. The flag is shared
    // with the callbacks, so one arriving after the return finds it used and leaves the destroyed
    // promise alone.
    auto once = std::make_shared<std::once_flag>();
    auto sub = provider->fetchEntities(params, true).subscribe(
        [&, once](const std::vector<FeatureViewModel>& v) { std::call_once(*once, [&] { done.set_value(v); }); },
        [&, once](std::exception_ptr e) { std::call_once(*once, [&] { done.set_exception(e); }); });
    // Rethrows an error from the stream, which fails the test.
    auto result = done.get_future().get();
    sub.dispose();
    return result;
  }

  // Writes under project P1, whatever projectId the data itself claims.
  void put(const std::string& id, docdb::Map data) {
    ref->projectReference.subDocument(ProjectSubCollection::features, "P1", id).setData(std::move(data));
  }

  std::shared_ptr<docdb::EmbeddedBackend> backend;
  std::shared_ptr<FirestoreReference> ref;
  std::shared_ptr<FeatureProvider2> provider;
};

TEST_F(FeatureProviderTest, ReadsSortedFeaturesWithTheQueriedIds) {
  // The stored ids contradict the document's place on purpose; the read must give P1 and f1.
  put("f1", {{"name", "beta"}, {"projectId", "P2"}, {"id", "other"}});
  // The codes are stored against display order, so finding DEU first proves that the countries
  // were sorted.
  put("f2", {{"name", "Alpha"}, {"alpha3CountryCodes", docdb::Array{"USA", "DEU"}}});
  put("f3", {{"name", "alpha2"}});
  auto features = forcedRead("P1");
  ASSERT_EQ(features.size(), 3u);
  EXPECT_EQ(features[0].name, "Alpha");
  EXPECT_EQ(features[1].name, "alpha2");
  EXPECT_EQ(features[2].projectId, "P1");
  EXPECT_EQ(features[2].id, "f1");
  ASSERT_EQ(features[0].availableIn.size(), 2u);
  EXPECT_EQ(features[0].availableIn[0].alpha3Code, "DEU");  // Germany before United States
}

TEST_F(FeatureProviderTest, StrictModificationBoundAndSave) {
  // The bound is 100 s and 0 ns: "same" sits exactly on it and must be left out, while "later",
  // one nanosecond on, must be found.
  auto query = provider->queryProjectId("P1", docdb::Timestamp(100, 0));
  ASSERT_TRUE(query);
  put("same", {{"modifiedDate", docdb::Timestamp(100, 0)}});
  put("later", {{"modifiedDate", docdb::Timestamp(100, 1)}});
  settle();
  std::promise<std::vector<std::string>> done;
  query->getDocuments(docdb::Source::Server, [&](const docdb::QuerySnapshot& s, const docdb::Status&) {
    std::vector<std::string> ids;
    for (const auto& d : s.documents) ids.push_back(d.documentID());
    done.set_value(ids);
  });
  EXPECT_EQ(done.get_future().get(), std::vector<std::string>{"later"});

  auto feature = FeatureViewModel::makeEmpty();
  // makeEmpty() leaves both ids blank, and together they decide where the document is saved.
  feature.id = "F9";
  feature.projectId = "P1";
  feature.name = "Saved";
  std::promise<FeatureViewModel> saved;
  provider->save(feature).subscribe([&](const FeatureViewModel& f) { saved.set_value(f); });
  EXPECT_EQ(saved.get_future().get().id, "F9");
  std::promise<bool> exists;
  // Reads from the cache, so this checks the local copy and needs no settle() first.
  ref->projectReference.subDocument(ProjectSubCollection::features, "P1", "F9")
      .getDocument(docdb::Source::Cache, [&](const docdb::DocumentSnapshot& s, const docdb::Status&) { exists.set_value(s.exists()); });
  EXPECT_TRUE(exists.get_future().get());
}

}  // namespace
}  // namespace tavrine
