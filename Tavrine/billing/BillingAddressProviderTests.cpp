/*
 * Runs the billing address provider against a test backend, checking what it reads and what its
 * writes leave in the stored documents. Documents are written and read back directly, around the
 * provider, so that its results are compared with the actual data. The helpers wait for pending
 * writes, which turns the asynchronous calls into plain steps, and all of them work in
 * organisation "O1".
 */
#include <gtest/gtest.h>

#include <future>

#include "Tavrine/billing/BillingAddressProvider2.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;
using Addresses = std::vector<BillingAddressViewModel>;

class BillingAddressProviderTest : public ::testing::Test {
 protected:
  // Declaration order matters: the client is made from the backend, and the provider from the
  // client.
  test::Backend backend;
  test::Client client = backend.client("a");
  std::shared_ptr<BillingAddressProvider2> provider = std::make_shared<BillingAddressProvider2>(
      client.networkQueue, client.networkScheduler, client.organizations, std::make_shared<test::FakeRemoteSync>());

  docdb::DocumentReference document(const std::string& id) const {
    return client.organizations->subDocument(OrgSubCollection::billingAddresses, "O1", id);
  }
  void put(const std::string& id, docdb::Map data) {
    document(id).setData(std::move(data));
    test::waitForPendingWrites(*client.db);
  }
  docdb::Map stored(const std::string& id) {
    test::waitForPendingWrites(*client.db);
    // The callback fills the promise by reference; get() blocks until it has done so, which keeps
    // the local alive long enough.
    std::promise<docdb::Map> read;
    document(id).getDocument(docdb::Source::Server, [&](const docdb::DocumentSnapshot& s, const docdb::Status&) {
      read.set_value(s.data());
    });
    return read.get_future().get();
  }
  Addresses forcedRead() {
    DbQueryParams params;
    params.orgId = "O1";
    test::Events<Addresses> lists(provider->fetchEntities(params, true));
    // A missing value is recorded as a failure without ending the test, hence the empty list as a
    // fallback below.
    EXPECT_TRUE(lists.waitForValues(1));
    return lists.values().empty() ? Addresses{} : lists.values().back();
  }
};

TEST_F(BillingAddressProviderTest, OldestFirstWithTheParentAndDocumentIds) {
  // Written out of order on purpose: 32400, 36000 and 39600 seconds are nine, ten and eleven
  // hours, so sorting must put "nine" first. The stored "other" and "stale" must give way to the
  // real ids.
  put("ten", {{"creationDate", docdb::Timestamp(36000, 0)}, {"orgId", "other"}, {"id", "stale"}});
  put("nine", {{"creationDate", docdb::Timestamp(32400, 0)}, {"alpha3CountryCode", "CAN"}});
  put("eleven", {{"creationDate", docdb::Timestamp(39600, 0)}});
  // Has the earliest date, so it would head the list if deleted addresses were not left out.
  put("gone", {{"creationDate", docdb::Timestamp(1, 0)}, {"isDeleted", true}});
  const auto addresses = forcedRead();
  ASSERT_EQ(addresses.size(), 3u);
  EXPECT_EQ(addresses[0].id, "nine");
  EXPECT_EQ(addresses[0].country.alpha2Code, "CA");
  EXPECT_EQ(addresses[1].id, "ten");
  EXPECT_EQ(addresses[1].orgId, "O1");
  EXPECT_EQ(addresses[2].id, "eleven");
}

TEST_F(BillingAddressProviderTest, SaveReplacesTheDocumentAndTheSoftDeleteMerges) {
  put("a1", {{"district", "Mitte"}, {"addressLine1", "old"}});
  auto address = BillingAddressViewModel::makeEmpty();
  address.id = "a1";
  address.orgId = "O1";
  address.addressLine1 = "new";
  // makeEmpty() leaves district present and empty, which would be written as a text. Once reset,
  // its key is not sent, and only a full replacement can remove the stored "Mitte".
  address.district.reset();
  test::Events<BillingAddressViewModel> saved(provider->save(address).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  EXPECT_FALSE(stored("a1").count("district"));

  put("a2", {{"district", "Mitte"}});
  address.id = "a2";
  // district is still absent from the map sent, so its survival in "a2" shows that the update
  // merged.
  test::Events<BillingAddressViewModel> deleted(provider->update(address.markedDeleted("u1")).asObservable());
  ASSERT_TRUE(deleted.waitForValues(1));
  const auto map = stored("a2");
  EXPECT_EQ(map.at("district"), docdb::Value("Mitte"));
  EXPECT_EQ(map.at("isDeleted"), docdb::Value(true));
  // "a2" is now deleted, which leaves the saved "a1" alone in the list.
  const auto addresses = forcedRead();
  ASSERT_EQ(addresses.size(), 1u);
  EXPECT_EQ(addresses[0].addressLine1, "new");
}

}  // namespace
}  // namespace tavrine
