#include <gtest/gtest.h>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/organizations/providers/OrganizationProvider2.h"
#include "Tavrine/shared/TavrineError.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;
using test::Events;

std::shared_ptr<OrganizationProvider2> organizations(const test::Client& client) {
  return std::make_shared<OrganizationProvider2>(client.networkQueue, client.networkScheduler, client.organizations,
                                                 std::make_shared<test::FakeRemoteSync>());
}

DbQueryParams batch(std::vector<std::string> ids) {
  DbQueryParams p;
  p.batchOfOrgIds = std::move(ids);
  return p;
}

TEST(OrganizationProvider2Test, ReadsABatchByDocumentIdSortedAndWithoutDeleted) {
  test::Backend backend;
  auto alice = backend.client("alice");
  auto bob = backend.client("bob");
  auto orgs = alice.db->collection("organizations");
  // A stored "id" that disagrees with the document id is overwritten by it.
  orgs.document("o1").setData({{"id", "stale"}, {"name", "beta"}});
  orgs.document("o2").setData({{"name", "Alpha"}});
  orgs.document("o3").setData({{"name", "Gamma"}, {"isDeleted", true}});
  orgs.document("o4").setData({{"id", "o1"}, {"name", "Other"}});
  test::waitForPendingWrites(*alice.db);

  Events<std::vector<OrganizationViewModel>> read(organizations(bob)->fetchEntities(batch({"o1", "o2", "o3"}), true));
  ASSERT_TRUE(read.waitForValues(1));
  const auto list = read.values().back();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, "o2");
  EXPECT_EQ(list[0].name, "Alpha");
  EXPECT_EQ(list[1].id, "o1");  // "beta" sorts after "Alpha" without regard to case
  EXPECT_TRUE(list[1].tagsHaveColors);
}

TEST(OrganizationProvider2Test, AskedOnlyByIdBatches) {
  test::Backend backend;
  auto client = backend.client("c");
  auto provider = organizations(client);
  EXPECT_EQ(provider->dataEntityType(), DataEntityType::organization);
  EXPECT_FALSE(provider->queryParams(DbQueryParams{}, std::nullopt));
  EXPECT_TRUE(provider->queryParams(batch({"o1"}), std::nullopt));
  DbQueryParams byOrg;
  byOrg.orgId = "o1";
  EXPECT_THROW(provider->queryFor(byOrg, std::nullopt), TavrineError);
}

}  // namespace
}  // namespace tavrine
