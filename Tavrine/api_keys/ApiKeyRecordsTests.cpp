/*
 * Tests the key records and their provider, first as conversions in memory, then against a test
 * backend. The fixture's test writes documents straight into the collection and reads them back
 * through the provider's query, then saves through the provider and inspects the stored map. The
 * helper key() gives the same scopes, dates and user each time, so expectations can rely on them.
 */
#include <gtest/gtest.h>

#include <future>

#include "Tavrine/api_keys/ApiKeyProvider.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"

namespace tavrine {
namespace api_key_records_tests {

using platform::docdb::Array;
using platform::docdb::Map;
using platform::docdb::Timestamp;
using platform::docdb::Value;

// The raw values of the import and export scopes are spelled out, so a change to what is stored
// makes these tests fail.
constexpr const char* kImport = "xbbEwB2gXEaEi3Pia27C";
constexpr const char* kExport = "REQe2BXJtwrziGyldxlo";

ApiKeyViewModel key(const std::string& id, const std::string& name, bool revoked) {
  ApiKeyViewModel k;
  k.id = id;
  k.name = name;
  k.orgId = "o1";
  k.isRevoked = revoked;
  // Export before import is the reverse of the order in allCases, so a conversion that sorted the
  // scopes would show.
  k.selectedScopes = {ApiAccessScope::exportKeys, ApiAccessScope::importKeys};
  // The two dates differ, so that swapping them in a conversion breaks the round trip.
  k.creationDate = Timestamp(10, 0);
  k.modifiedDate = Timestamp(20, 0);
  k.createdBy = k.modifiedBy = "u1";
  return k;
}

TEST(ApiKeyRecords, MissingOrMistypedValuesTakeTheirDefaults) {
  const auto empty = ApiKeyDbModel::initFromDictionary({});
  EXPECT_TRUE(empty.isRevoked);  // a key without the flag counts as revoked
  EXPECT_FALSE(empty.isDeleted);
  EXPECT_EQ(empty.id, "");
  EXPECT_TRUE(empty.toViewModel().isEmpty());
  EXPECT_EQ(empty.orgId, fallbackOrgId);
  EXPECT_EQ(empty.createdBy, fallbackUserId);
  EXPECT_EQ(empty.modifiedBy, fallbackUserId);
  EXPECT_EQ(empty.creationDate, referenceDate());
  EXPECT_EQ(empty.modifiedDate, referenceDate());
  // The text "no" is no boolean and so counts as revoked; only a real false clears the flag.
  EXPECT_TRUE(ApiKeyDbModel::initFromDictionary({{"isRevoked", "no"}}).isRevoked);
  EXPECT_FALSE(ApiKeyDbModel::initFromDictionary({{"isRevoked", false}}).isRevoked);

  // Of the three stored strings the unknown one is dropped and the other two keep their stored
  // order.
  const auto scopes = ApiKeyDbModel::initFromDictionary({{"selectedScopes", Array{"unknown-id", kExport, kImport}}});
  EXPECT_EQ(scopes.toViewModel().selectedScopes,
            (std::vector<ApiAccessScope>{ApiAccessScope::exportKeys, ApiAccessScope::importKeys}));
  EXPECT_EQ(allCases<ApiAccessScope>().front(), ApiAccessScope::importKeys);
}

TEST(ApiKeyRecords, RecordsAndViewModelsRoundTrip) {
  const auto v = key("pk_1", "CI", false);
  const auto map = v.toDbModel().toDictionary();
  // Ten fields make ten entries; a field added to the record must also reach the dictionary and
  // this count.
  EXPECT_EQ(map.size(), 10u);
  EXPECT_EQ(map.at("selectedScopes"), Value(Array{kExport, kImport}));
  EXPECT_EQ(ApiKeyDbModel::initFromDictionary(map), v.toDbModel());
  EXPECT_EQ(ApiKeyDbModel::initFromDictionary(map).toViewModel(), v);

  const auto deleted = v.markedDeleted("u2");
  EXPECT_TRUE(deleted.isDeleted);
  EXPECT_FALSE(deleted.isRevoked);
  EXPECT_EQ(deleted.modifiedBy, "u2");
  // A second deletion changes nothing: modifiedBy stays "u2" and the date stays too, or the copies
  // would differ.
  EXPECT_EQ(deleted.markedDeleted("u3"), deleted);
}

TEST(ApiKeyRecords, TheCreationAnswerNeedsBothParts) {
  const auto answer = CreateApiKeyResponse::decode(R"({"publicKey":"pub","privateKey":"sec","extra":1})");
  EXPECT_EQ(answer.completeKey(), "pub.sec");
  // The member "extra" was not kept by decode, so encode writes only the two parts and the result
  // still compares equal.
  EXPECT_EQ(CreateApiKeyResponse::decode(answer.encode()), answer);
  EXPECT_ANY_THROW(CreateApiKeyResponse::decode(R"({"publicKey":"pub"})"));
  // A number is refused, not turned into text.
  EXPECT_ANY_THROW(CreateApiKeyResponse::decode(R"({"publicKey":"pub","privateKey":7})"));
}

TEST(ApiKeyProviderOrder, KeysInUseComeFirstThenByName) {
  // In use are "beta" and "alpha2", revoked are "Alpha" and "Gamma"; each pair is sorted without
  // regard to case, and the pair in use leads.
  auto list = ApiKeyProvider::ordered(
      {key("1", "beta", false), key("2", "Alpha", true), key("3", "alpha2", false), key("4", "Gamma", true)});
  std::vector<std::string> names;
  for (const auto& k : list) names.push_back(k.name);
  EXPECT_EQ(names, (std::vector<std::string>{"alpha2", "beta", "Alpha", "Gamma"}));
}

class ApiKeyProviderTest : public ::testing::Test {
 protected:
  ApiKeyProviderTest()
      : client(backend.client("c")),
        provider(std::make_shared<ApiKeyProvider>(client.networkQueue, client.networkScheduler,
                                                  client.topLevel("apiKeys"), std::make_shared<test::FakeRemoteSync>())),
        collection(client.db->collection("apiKeys")) {}
  // Runs before the members are destroyed, so pending writes still find the client and its
  // backend.
  ~ApiKeyProviderTest() override { test::waitForPendingWrites(*client.db); }

  std::vector<std::string> idsOf(const std::optional<Timestamp>& after) {
    DbQueryParams params;
    params.orgId = "o1";
    // The callback refers to this local promise; get() below blocks until the value is set, which
    // keeps the promise alive long enough.
    std::promise<std::vector<std::string>> ids;
    provider->queryFor(params, after)
        ->getDocuments(platform::docdb::Source::Server,
                       [&](const platform::docdb::QuerySnapshot& s, const platform::docdb::Status&) {
                         std::vector<std::string> out;
                         for (const auto& d : s.documents) out.push_back(d.documentID());
                         ids.set_value(out);
                       });
    return ids.get_future().get();
  }

  test::Backend backend;
  test::Client client;
  std::shared_ptr<ApiKeyProvider> provider;
  platform::docdb::CollectionReference collection;
};

TEST_F(ApiKeyProviderTest, ReadsTheOrganisationsKeysAndMergesWrites) {
  auto put = [&](const std::string& id, const std::string& org, int64_t modified, bool deleted) {
    auto k = key(id, id, false);
    k.orgId = org;
    k.modifiedDate = Timestamp(modified, 0);
    k.isDeleted = deleted;
    collection.document(id).setData(k.toDbModel().toDictionary());
  };
  put("a", "o1", 100, false);
  put("b", "o1", 200, true);
  put("c", "o1", 300, false);
  // Its date would pass the filter below, so only the organisation keeps this key out.
  put("x", "o2", 300, false);
  test::waitForPendingWrites(*client.db);
  EXPECT_EQ(idsOf(std::nullopt), (std::vector<std::string>{"a", "b", "c"}));
  // The limit is exclusive: "b", modified at exactly 200, is left out. The read without a limit
  // above lists it although it is deleted.
  EXPECT_EQ(idsOf(Timestamp(200, 0)), (std::vector<std::string>{"c"}));

  // Adds a field that the record does not know. A save that replaced the document would lose it,
  // so its survival shows that the provider merges.
  collection.document("a").setData({{"note", "kept"}}, true);
  test::Events<ApiKeyViewModel> saved(provider->save(key("a", "renamed", true)).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  std::promise<Map> data;
  collection.document("a").getDocument(platform::docdb::Source::Cache,
                                       [&](const platform::docdb::DocumentSnapshot& s, const platform::docdb::Status&) {
                                         data.set_value(s.data());
                                       });
  const auto stored = data.get_future().get();
  EXPECT_EQ(stored.at("note"), Value("kept"));
  EXPECT_EQ(stored.at("isRevoked"), Value(true));
}

}  // namespace api_key_records_tests
}  // namespace tavrine
