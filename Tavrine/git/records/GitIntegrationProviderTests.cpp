/*
 * Exercises the Git integration provider against a test backend: the order of its lists, the query
 * shapes it answers, how it writes, and the query it builds for an incremental read. The fixture
 * builds the provider on one client's queue, scheduler and organizations. Documents go in either
 * straight through the collection or through the provider's save and update, and results come back
 * as event streams that the tests wait on, or from the client's cache. Organization O and project
 * P are the defaults, so a test names only what differs.
 */
#include <gtest/gtest.h>

#include <future>

#include "Tavrine/data/providers/ProviderErrors.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/git/records/GitIntegrationProvider.h"

namespace tavrine {
namespace git_integration_provider_tests {

using platform::docdb::Map;
using platform::docdb::Timestamp;

class GitIntegrationProviderTest : public ::testing::Test {
 protected:
  GitIntegrationProviderTest()
      : client(backend.client("c")),
        sync(std::make_shared<test::FakeRemoteSync>()),
        provider(std::make_shared<GitIntegrationProvider>(client.networkQueue, client.networkScheduler,
                                                          client.organizations, sync)),
        collection(client.organizations->subCollection(OrgSubCollection::gitIntegrations, "O")) {}
  // This body runs before the members are destroyed, so pending writes finish while the client and
  // its database still exist.
  ~GitIntegrationProviderTest() override { test::waitForPendingWrites(*client.db); }

  static DbQueryParams orgAndProject(const std::string& project) {
    DbQueryParams p;
    p.orgId = "O";
    p.projectId = project;
    return p;
  }
  // Waits for a first value, then takes the last one that settle returns, so an early list that is
  // later replaced is not the one compared. A stream without values fails the expectation and
  // yields an empty list.
  std::vector<GitIntegrationViewModel> read(const DbQueryParams& params) {
    test::Events<std::vector<GitIntegrationViewModel>> events(provider->fetchEntities(params, false));
    EXPECT_TRUE(events.waitForValues(1));
    auto values = events.settle(std::chrono::milliseconds(100));
    return values.empty() ? std::vector<GitIntegrationViewModel>{} : values.back();
  }
  static GitIntegrationViewModel named(const std::string& id, const std::string& name,
                                       const std::string& project = "P") {
    auto v = GitIntegrationViewModel::initEmpty();
    v.id = id;
    v.orgId = "O";
    v.projectId = project;
    v.name = name;
    return v;
  }
  // The stored id and orgId disagree with the document's path on purpose: g1 holds "stored-g1" and
  // "elsewhere". A reader that trusted the map over the path would show it.
  void put(const std::string& id, const std::string& name, const std::string& project = "P") {
    Map m = named(id, name, project).toDbModel().toDictionary();
    m["id"] = "stored-" + id;
    m["orgId"] = "elsewhere";
    collection.document(id).setData(m);
  }
  Map stored(const std::string& id) {
    std::promise<Map> data;
    // The callback captures the local promise by reference; blocking on the future below keeps
    // that promise alive until the value has been set.
    collection.document(id).getDocument(platform::docdb::Source::Cache,
                                        [&](const platform::docdb::DocumentSnapshot& s, const platform::docdb::Status&) {
                                          data.set_value(s.data());
                                        });
    return data.get_future().get();
  }
  static std::vector<std::string> names(const std::vector<GitIntegrationViewModel>& list) {
    std::vector<std::string> out;
    for (const auto& v : list) out.push_back(v.name);
    return out;
  }

  // Members are built in this order: the client comes from the backend, and the provider and
  // collection come from the client, so moving a declaration would use a member before it exists.
  test::Backend backend;
  test::Client client;
  std::shared_ptr<test::FakeRemoteSync> sync;
  std::shared_ptr<GitIntegrationProvider> provider;
  platform::docdb::CollectionReference collection;
};

TEST_F(GitIntegrationProviderTest, SortsByNameCaseInsensitivelyAndStably) {
  using V = std::vector<GitIntegrationViewModel>;
  EXPECT_EQ(names(GitIntegrationProvider::sortedByName(V{named("1", "beta"), named("2", "Alpha"), named("3", "alpha")})),
            (std::vector<std::string>{"Alpha", "alpha", "beta"}));
  // Here "alpha" comes first in the input and must stay before "Alpha". A case-sensitive sort
  // would put the capital first and still pass the check above, so both input orders are needed.
  EXPECT_EQ(names(GitIntegrationProvider::sortedByName(V{named("1", "alpha"), named("2", "beta"), named("3", "Alpha")})),
            (std::vector<std::string>{"alpha", "Alpha", "beta"}));
}

TEST_F(GitIntegrationProviderTest, ReadsTheProjectsIntegrationsWithThePathsIds) {
  put("g1", "beta");
  put("g2", "Alpha");
  // The project "p" differs from "P" by case alone, so this document must appear in its own
  // project's list and not in the other.
  put("g3", "lower", "p");
  const auto list = read(orgAndProject("P"));
  ASSERT_EQ(names(list), (std::vector<std::string>{"Alpha", "beta"}));
  // The stored map says "stored-g2" and "elsewhere"; the values expected here come from the
  // document's path.
  EXPECT_EQ(list[0].id, "g2");
  EXPECT_EQ(list[0].orgId, "O");
  EXPECT_EQ(names(read(orgAndProject("p"))), (std::vector<std::string>{"lower"}));
}

TEST_F(GitIntegrationProviderTest, OtherQueryShapesGiveAnEmptyList) {
  put("g1", "beta");
  DbQueryParams byOrg;
  byOrg.orgId = "O";
  DbQueryParams byProject;
  byProject.projectId = "P";
  // Organization and project alone would match g1; adding a user id is what turns this into
  // another query shape.
  DbQueryParams byUser = orgAndProject("P");
  byUser.userId = "u1";
  for (const auto& params : {byOrg, byProject, byUser}) {
    test::Events<std::vector<GitIntegrationViewModel>> events(provider->fetchEntities(params, false));
    // The stream has to deliver an empty list, not stay silent, or a screen waiting for its first
    // value would never get one.
    ASSERT_TRUE(events.waitForValues(1)) << describeQueryParams(params);
    EXPECT_TRUE(events.values().front().empty());
  }
}

TEST_F(GitIntegrationProviderTest, SaveReplacesUpdateMergesDeletionKeepsTheDocument) {
  auto integration = named("g1", "mine");
  integration.description = "old";
  test::Events<GitIntegrationViewModel> first(provider->save(integration).asObservable());
  ASSERT_TRUE(first.waitForValues(1));
  ASSERT_TRUE(stored("g1").contains("description"));

  // Without a description the record's map has no such key. The update merges, so the stored "old"
  // survives; the save that follows replaces the document, and the key goes.
  integration.description.reset();
  test::Events<GitIntegrationViewModel> updated(provider->update(integration).asObservable());
  ASSERT_TRUE(updated.waitForValues(1));
  EXPECT_TRUE(stored("g1").contains("description"));
  test::Events<GitIntegrationViewModel> saved(provider->save(integration).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  EXPECT_FALSE(stored("g1").contains("description"));

  // Deletion is an ordinary save of a marked copy, so the document can still be read afterwards.
  test::Events<GitIntegrationViewModel> deleted(provider->save(integration.markedDeleted("u2")).asObservable());
  ASSERT_TRUE(deleted.waitForValues(1));
  EXPECT_TRUE(stored("g1").at("isDeleted").booleanValue());
}

TEST_F(GitIntegrationProviderTest, AnIncrementalReadTakesOnlyLaterChanges) {
  auto at = [&](const std::string& id, int64_t seconds) {
    auto v = named(id, id);
    v.modifiedDate = Timestamp(seconds, 0);
    collection.document(id).setData(v.toDbModel().toDictionary());
  };
  at("old", 100);
  at("same", 200);
  at("new", 300);
  // The query below reads from the server, so the three writes must have arrived there first.
  test::waitForPendingWrites(*client.db);
  // The bound is exclusive: of the dates 100, 200 and 300, only 300 is later than 200.
  auto query = provider->queryFor(orgAndProject("P"), Timestamp(200, 0));
  ASSERT_TRUE(query);
  std::promise<std::vector<std::string>> ids;
  query->getDocuments(platform::docdb::Source::Server,
                      [&](const platform::docdb::QuerySnapshot& s, const platform::docdb::Status&) {
                        std::vector<std::string> out;
                        for (const auto& d : s.documents) out.push_back(d.documentID());
                        ids.set_value(out);
                      });
  EXPECT_EQ(ids.get_future().get(), (std::vector<std::string>{"new"}));
}

}  // namespace git_integration_provider_tests
}  // namespace tavrine
