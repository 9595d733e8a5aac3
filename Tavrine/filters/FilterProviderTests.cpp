/*
 * Runs the filter provider against a test backend and compares what it emits with the raw
 * documents in the client's cache. The cases cover which queries it answers, how ids and order are
 * settled on reading, and how a save that replaces the document differs from an update that merges
 * into it. Several tests write to the collection directly to create states that the provider's own
 * writes would not leave behind.
 */
#include <gtest/gtest.h>

#include <future>

#include "Tavrine/data/providers/ProviderErrors.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/filters/FilterProvider2.h"

namespace tavrine {
namespace {

using platform::docdb::Map;
using platform::docdb::Timestamp;

// Gives each test its own backend, client and provider, all working on the filters of project p1.
class FilterProviderTest : public ::testing::Test {
 protected:
  FilterProviderTest()
      : client(backend.client("c")),
        sync(std::make_shared<test::FakeRemoteSync>()),
        filters(std::make_shared<FilterProvider2>(client.networkQueue, client.networkScheduler, client.projects, sync)),
        collection(client.projects->subCollection(ProjectSubCollection::filters, "p1")) {}
  // Some tests call setData without waiting for it, so pending writes are awaited here, while the
  // client and backend still exist.
  ~FilterProviderTest() override { test::waitForPendingWrites(*client.db); }

  static DbQueryParams project(const std::string& id) {
    DbQueryParams p;
    p.projectId = id;
    return p;
  }
  std::vector<FilterViewModel> read(bool force = false) {
    // A fetch may emit more than one list, so the last one after the settling time is returned. If
    // none arrives, the expectation fails and the result is an empty list.
    test::Events<std::vector<FilterViewModel>> events(filters->fetchEntities(project("p1"), force));
    EXPECT_TRUE(events.waitForValues(1));
    auto values = events.settle(std::chrono::milliseconds(100));
    return values.empty() ? std::vector<FilterViewModel>{} : values.back();
  }
  static FilterViewModel named(const std::string& id, const std::string& name) {
    FilterViewModel f;
    f.id = id;
    f.projectId = "p1";
    f.name = name;
    return f;
  }
  // Reads the raw document past the provider, so a test can see which keys are really stored.
  // Capturing the local promise by reference works because get() blocks until the callback has set
  // it.
  Map stored(const std::string& id) {
    std::promise<Map> data;
    collection.document(id).getDocument(platform::docdb::Source::Cache,
                                        [&](const platform::docdb::DocumentSnapshot& s, const platform::docdb::Status&) {
                                          data.set_value(s.data());
                                        });
    return data.get_future().get();
  }

  // Members are initialised in this order, not in that of the constructor's list: the client comes
  // from the backend, and the provider and the collection both need the client.
  test::Backend backend;
  test::Client client;
  std::shared_ptr<test::FakeRemoteSync> sync;
  std::shared_ptr<FilterProvider2> filters;
  platform::docdb::CollectionReference collection;
};

TEST_F(FilterProviderTest, ServesProjectQueriesOnly) {
  EXPECT_EQ(filters->dataEntityType(), DataEntityType::filter);
  EXPECT_EQ(cacheReadError(DataEntityType::filter, "offline").errorCase(), TavrineError::Case::cannotDownloadFilters);
  EXPECT_FALSE(filters->mergesOnSave());
  EXPECT_NO_THROW(filters->queryFor(project("p1"), std::nullopt));
  DbQueryParams byOrg;
  byOrg.orgId = "o1";
  // Parameters with only an orgId are refused with an error rather than answered with an empty
  // list.
  EXPECT_THROW(filters->queryFor(byOrg, std::nullopt), TavrineError);
}

TEST_F(FilterProviderTest, ReadsWithTheQueryProjectAndDocumentIdSortedByNameStably) {
  auto put = [&](const std::string& id, const std::string& name, bool deleted = false) {
    Map m = named(id, name).toDbModel().toDictionary();
    // Both stored ids are wrong on purpose of the check: the document's own id and the query's
    // project must win over them.
    m["id"] = "stored-" + id;
    m["projectId"] = "elsewhere";
    m["isDeleted"] = deleted;
    collection.document(id).setData(m);
  };
  put("f1", "beta");
  put("f2", "Alpha");
  put("f3", "alpha");
  put("f4", "Aardvark", true);
  auto list = read();
  // Four documents give three filters: Aardvark is marked deleted and is left out, though its name
  // would sort first.
  ASSERT_EQ(list.size(), 3u);
  // Document order is the arrival order: Alpha came before alpha.
  EXPECT_EQ(list[0].name, "Alpha");
  EXPECT_EQ(list[1].name, "alpha");
  EXPECT_EQ(list[2].name, "beta");
  EXPECT_EQ(list[0].id, "f2");
  EXPECT_EQ(list[0].projectId, "p1");
  EXPECT_EQ(list[0].restorationMethod, FilterRestorationMethod::fromDatabase);
}

TEST_F(FilterProviderTest, SaveReplacesTheDocumentUpdateMerges) {
  auto filter = named("f1", "mine");
  filter.tag = IdBasedFilter{FilteringMethod::doesHave, {"t1"}};
  filter.isBlank = MethodBasedFilter{FilteringMethod::is};
  test::Events<FilterViewModel> first(filters->save(filter).asObservable());
  ASSERT_TRUE(first.waitForValues(1));
  // Confirms that the criterion was stored, so that its absence after the second save proves a
  // replacement.
  ASSERT_EQ(stored("f1").count("tag"), 1u);

  // The user removed the tag criterion in the editor and saved.
  auto edited = filter;
  edited.tag.reset();
  test::Events<FilterViewModel> saved(filters->save(edited).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  EXPECT_EQ(saved.values().front(), edited);
  EXPECT_EQ(stored("f1").count("tag"), 0u);
  // The project id is part of the path and is not written into the document.
  EXPECT_EQ(stored("f1").count("projectId"), 0u);
  ASSERT_EQ(read().size(), 1u);
  EXPECT_FALSE(read().front().tag);
  EXPECT_TRUE(read().front().isBlank);

  // An update merges: a criterion absent from the filter keeps its stored map.
  collection.document("f1").setData({{"tag", Map{{"method", int64_t(73)}, {"ids", platform::docdb::Array{}}}}}, true);
  // The filter has no tag, so the update does not mention that key and the map written just before
  // survives; saving the same filter removed it above.
  test::Events<FilterViewModel> updated(filters->update(edited).asObservable());
  ASSERT_TRUE(updated.waitForValues(1));
  EXPECT_EQ(stored("f1").count("tag"), 1u);
}

TEST_F(FilterProviderTest, ADeletedFilterLeavesTheListsButStaysStored) {
  auto filter = named("f1", "mine");
  test::Events<std::vector<FilterViewModel>> stream(filters->entityStreamProjectId("p1"));
  // Waits for the list from before the save, so that the changes below are observed on a running
  // stream.
  ASSERT_TRUE(stream.waitForValues(1));
  test::Events<FilterViewModel> saved(filters->save(filter).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  // The filter must have shown up before it is deleted; otherwise the empty list awaited below
  // could be the initial one.
  ASSERT_TRUE(test::eventually([&] { return !stream.values().back().empty(); }));
  auto deleted = filter.markedDeleted("u2");
  test::Events<FilterViewModel> update(filters->update(deleted).asObservable());
  ASSERT_TRUE(update.waitForValues(1));
  ASSERT_TRUE(test::eventually([&] { return stream.values().back().empty(); }));
  EXPECT_EQ(stored("f1").at("isDeleted").booleanValue(), true);
  EXPECT_EQ(stored("f1").at("modifiedBy").stringValue(), "u2");
}

TEST_F(FilterProviderTest, TheEditorsStoreSavesAFilterWholeAndMergesADeletedOne) {
  // Turns the callback into a blocking call that returns the error, null on success. The captured
  // promise stays valid because get() waits for it, and it accepts only one result, so a second
  // call of done would throw.
  auto write = [&](const FilterViewModel& filter) {
    std::promise<std::exception_ptr> result;
    filters->store(filter, [&](std::exception_ptr e) { result.set_value(e); });
    return result.get_future().get();
  };
  auto filter = named("f1", "mine");
  filter.tag = IdBasedFilter{FilteringMethod::doesHave, {"t1"}};
  ASSERT_EQ(write(filter), nullptr);
  ASSERT_EQ(stored("f1").count("tag"), 1u);
  auto edited = filter;
  edited.tag.reset();
  ASSERT_EQ(write(edited), nullptr);
  EXPECT_EQ(stored("f1").count("tag"), 0u);  // saved whole

  // Puts a tag back directly, so the document holds a key that the edited filter lacks; only then
  // can the next write show whether it merges or replaces.
  collection.document("f1").setData({{"tag", Map{{"method", int64_t(73)}, {"ids", platform::docdb::Array{}}}}}, true);
  ASSERT_EQ(write(edited.markedDeleted("u2")), nullptr);
  EXPECT_EQ(stored("f1").at("isDeleted").booleanValue(), true);
  EXPECT_EQ(stored("f1").count("tag"), 1u);  // merged: the rest of the document stays
}

TEST_F(FilterProviderTest, ABlankProjectNeverEmits) {
  // An id of just a space and a newline counts as blank, and the stream then stays silent instead
  // of emitting an empty list.
  test::Events<std::vector<FilterViewModel>> stream(filters->entityStreamProjectId(" \n"));
  EXPECT_TRUE(stream.settle().empty());
}

}  // namespace
}  // namespace tavrine
