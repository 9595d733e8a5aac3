/*
 * Runs the order provider against a test backend and checks its query, its sort order, its status
 * filter and a save followed by a fetch. Documents are written either raw through put or through
 * the provider's own save, and the tests wait for pending writes before they fetch. Results are
 * collected from the streams by test::Events and compared by order id or by field.
 */
#include <gtest/gtest.h>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/orders/OrderProvider.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/TavrineCountry.h"

namespace tavrine {
namespace order_provider_tests {

namespace docdb = platform::docdb;
using Orders = std::vector<OrderViewModel>;

class OrderProviderTest : public ::testing::Test {
 protected:
  // Declaration order matters: the client is made from the backend, the collection from the
  // client, and the provider from both the client and the collection. Destruction runs the other
  // way round.
  test::Backend backend;
  test::Client client = backend.client("a");
  std::shared_ptr<const TavrineDataReference> orders = client.topLevel("orders");
  std::shared_ptr<OrderProvider> provider = std::make_shared<OrderProvider>(
      client.networkQueue, client.networkScheduler, orders, std::make_shared<test::FakeRemoteSync>(),
      LanguageProviderImpl::shared(), std::make_shared<CurrencyFormatterImpl>(), LegacyCountryProviderImpl::shared());

  void put(const std::string& id, docdb::Map data) {
    orders->mainCollection().document(id).setData(std::move(data));
    // Waits here so that a fetch started after put doesn't race with the write.
    test::waitForPendingWrites(*client.db);
  }
  static DbQueryParams ofOrg(std::optional<std::string> orgId) {
    DbQueryParams params;
    params.orgId = std::move(orgId);
    return params;
  }
  static std::vector<std::string> ids(const Orders& list) {
    std::vector<std::string> out;
    for (const auto& o : list) out.push_back(o.id);
    return out;
  }
};

TEST_F(OrderProviderTest, OrdersOfTheOrganisationOldestFirstWithTheirDocumentIds) {
  // Written newest first, so the expected order can only come from sorting. The stored "stale" id
  // must give way to the document id "late".
  put("late", {{"orgId", "org"}, {"creationDate", docdb::Timestamp(300, 0)}, {"id", "stale"}});
  put("early", {{"orgId", "org"}, {"creationDate", docdb::Timestamp(100, 0)}});
  put("middle", {{"orgId", "org"}, {"creationDate", docdb::Timestamp(200, 0)}});
  put("elsewhere", {{"orgId", "other"}});

  test::Events<Orders> lists(provider->fetchEntities(ofOrg("org"), true));
  ASSERT_TRUE(lists.waitForValues(1));
  EXPECT_EQ(ids(lists.values().back()), (std::vector<std::string>{"early", "middle", "late"}));

  // A query without an organisation may emit empty lists or nothing at all; the loop accepts both.
  test::Events<Orders> none(provider->fetchEntities(ofOrg(std::nullopt), true));
  const auto settled = none.settle();
  for (const auto& list : settled) EXPECT_TRUE(list.empty());
  // Pins the length of the sentinel, so an accidental edit that changes it shows up here.
  EXPECT_EQ(std::string(kNoOrganizationSentinel).size(), 21u);
}

TEST_F(OrderProviderTest, OnlyOrdersInProgressWhenAsked) {
  Orders all;
  for (auto status : {OrderStatus::notStarted, OrderStatus::inProgress, OrderStatus::completed, OrderStatus::closed,
                      OrderStatus::caseOpened}) {
    // Each order takes its status number as its id, so the ids expected below, "13" and "25",
    // stand for not started and in progress.
    auto o = OrderViewModel::makeEmpty(std::to_string(toRaw(status)));
    o.status = status;
    all.push_back(o);
  }
  auto params = ofOrg("org");
  // With no modification set, all five orders must come through.
  EXPECT_EQ(provider->applyResultsModification(all, params).size(), 5u);
  params.resultsModification = DbQueryResultsModification::allowOnlyInProgressOrders;
  EXPECT_EQ(ids(provider->applyResultsModification(all, params)), (std::vector<std::string>{"13", "25"}));
  EXPECT_TRUE(provider->viewModels({}).empty());
}

TEST_F(OrderProviderTest, SavedOrdersComeBackWhole) {
  auto order = OrderViewModel::makeEmpty("o1");
  order.orgId = "org";
  order.amount = Decimal::parseOrZero("19.75");
  order.status = OrderStatus::inProgress;
  test::Events<OrderViewModel> saved(provider->save(order).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  // The saved event alone isn't relied on; the pending writes are awaited before the order is
  // fetched again.
  test::waitForPendingWrites(*client.db);
  test::Events<Orders> lists(provider->fetchEntities(ofOrg("org"), true));
  ASSERT_TRUE(lists.waitForValues(1));
  ASSERT_EQ(lists.values().back().size(), 1u);
  // values() is a copy: keep the order, not a reference into it.
  const auto back = lists.values().back()[0];
  EXPECT_EQ(back.amount.toString(), "19.75");
  EXPECT_EQ(back.status, OrderStatus::inProgress);
}

}  // namespace order_provider_tests
}  // namespace tavrine
