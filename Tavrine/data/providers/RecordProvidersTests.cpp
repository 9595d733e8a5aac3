#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "Tavrine/data/providers/OrderProvider.h"
#include "Tavrine/data/providers/ProviderErrors.h"
#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"

namespace tavrine {
namespace {

using platform::docdb::DocumentSnapshot;
using platform::docdb::Map;
using platform::docdb::Timestamp;

// What every record type fixes: its entity type, the shapes its queries
// answer, the parameters its decoder needs and where its id comes from.
struct TypeFacts {
  std::string name;
  DataEntityType type;
  TavrineError::Case cacheError;
  std::string topLevel;                 // the reference it is built with
  std::vector<std::string> shapes;      // of "params", "org", "project", "org+project", "user", "user+org"
  std::vector<std::string> decoderNeeds;
  bool idFromData = false;              // the stored "id" instead of the document id
  // Runs the provider's queryFor for the parameters (throws for a shape it lacks),
  // and its decoder on a document.
  std::function<bool(const test::Client&, const DbQueryParams&)> answers;
  std::function<std::optional<std::string>(const DocumentSnapshot&, const DbQueryParams&)> decodedId;
};

template <class Provider>
TypeFacts facts(std::string name, TavrineError::Case cacheError, std::string topLevel,
                std::vector<std::string> shapes, std::vector<std::string> decoderNeeds, bool idFromData = false) {
  auto bare = std::make_shared<Provider>(nullptr, nullptr, nullptr, nullptr);
  TypeFacts f{name, bare->dataEntityType(), cacheError, topLevel, shapes, decoderNeeds, idFromData, {}, {}};
  f.answers = [topLevel](const test::Client& client, const DbQueryParams& params) {
    auto provider = std::make_shared<Provider>(client.networkQueue, client.networkScheduler,
                                               client.topLevel(topLevel), nullptr);
    try {
      provider->queryFor(params, std::nullopt);
      return true;
    } catch (const TavrineError&) {
      return false;
    }
  };
  f.decodedId = [bare](const DocumentSnapshot& document, const DbQueryParams& params) -> std::optional<std::string> {
    auto record = bare->dbModel(document, params);
    if (!record) return std::nullopt;
    return record->id;
  };
  return f;
}

std::vector<TypeFacts> allTypes() {
  using C = TavrineError::Case;
  return {
      facts<OrderProvider>("order", C::unexpectedError, "orders", {"params", "org"}, {}),
  };
}

DbQueryParams shape(const std::string& name) {
  DbQueryParams p;
  if (name == "params") {
    p.projectId = "p1";
    p.keyId = "k1";
    p.batchOfOrgIds = {"o1"};
    p.batchOfUserIds = {"u1"};
  } else if (name == "org") {
    p.orgId = "o1";
  } else if (name == "project") {
    p.projectId = "p1";
  } else if (name == "org+project") {
    p.orgId = "o1";
    p.projectId = "p1";
  } else if (name == "user") {
    p.userId = "u1";
  } else if (name == "user+org") {
    p.userId = "u1";
    p.orgId = "o1";
  }
  return p;
}

TEST(RecordProviders, EachTypeHasItsEntityTypeErrorAndQueryShapes) {
  test::Backend backend;
  auto client = backend.client("c");
  const std::vector<std::string> shapes = {"params", "org", "project", "org+project", "user", "user+org"};
  for (const auto& t : allTypes()) {
    EXPECT_EQ(cacheReadError(t.type, "offline").errorCase(), t.cacheError) << t.name;
    EXPECT_EQ(cacheReadError(t.type, "offline").first(), "offline") << t.name;
    for (const auto& s : shapes) {
      bool expected = std::find(t.shapes.begin(), t.shapes.end(), s) != t.shapes.end();
      EXPECT_EQ(t.answers(client, shape(s)), expected) << t.name << " / " << s;
    }
  }
}

TEST(RecordProviders, DecodersTakeIdsFromThePathAndNeedTheirParameters) {
  Map stored{{"id", "stored-id"},       {"projectId", "other"},          {"orgId", "other"},
             {"keyId", "other"},        {"modifiedDate", Timestamp(5, 0)}, {"isDeleted", true}};
  test::Backend backend;
  auto client = backend.client("c");
  auto collection = client.db->collection("c");
  collection.document("doc-id").setData(stored);
  std::promise<DocumentSnapshot> read;
  collection.getDocuments(platform::docdb::Source::Cache,
                          [&](const platform::docdb::QuerySnapshot& s, const platform::docdb::Status&) {
                            read.set_value(s.documents.at(0));
                          });
  const DocumentSnapshot document = read.get_future().get();
  DbQueryParams full;
  full.orgId = "o1";
  full.projectId = "p1";
  full.keyId = "k1";
  for (const auto& t : allTypes()) {
    EXPECT_EQ(t.decodedId(document, full), t.idFromData ? "stored-id" : "doc-id") << t.name;
    for (const auto& need : t.decoderNeeds) {
      DbQueryParams missing = full;
      if (need == "orgId") missing.orgId.reset();
      if (need == "projectId") missing.projectId.reset();
      if (need == "keyId") missing.keyId.reset();
      EXPECT_EQ(t.decodedId(document, missing), std::nullopt) << t.name << " without " << need;
    }
  }
  // Read lazily, a record is the one read from its decoded map: fields
  // missing or mistyped in the stored bytes take the same fallbacks.
  auto orders = std::make_shared<OrderProvider>(nullptr, nullptr, nullptr, nullptr);
  const auto eager = OrderDbModel::initFromDictionary(*documentDataWithIds(document, {}));
  const auto lazy = *orders->dbModel(document, full);
  EXPECT_EQ(lazy.createdBy, std::string(fallbackUserId));
  EXPECT_EQ(lazy.creationDate, referenceDate());
  EXPECT_EQ(lazy.modifiedDate, Timestamp(5, 0));
  EXPECT_TRUE(lazy.isDeleted);
  EXPECT_EQ(lazy, eager);
  EXPECT_EQ(lazy.toDictionary(), eager.toDictionary());
}

TEST(RecordProviders, LazyFieldsDecodeOnceWhicheverThreadAsksFirst) {
  test::Backend backend;
  auto client = backend.client("c");
  auto collection = client.db->collection("c");
  collection.document("d").setData(Map{{"title", "t"}, {"nested", Map{{"x", 1}}}});
  std::promise<DocumentSnapshot> read;
  collection.getDocuments(platform::docdb::Source::Cache,
                          [&](const platform::docdb::QuerySnapshot& s, const platform::docdb::Status&) {
                            read.set_value(s.documents.at(0));
                          });
  const auto record = OrderDbModel::fromDocument(read.get_future().get(), Map{{"projectId", "p1"}});
  EXPECT_EQ(record.text("title"), "t");
  EXPECT_EQ(record.text("projectId"), "p1");
  const auto copy = record;  // copies share the fields
  std::vector<std::future<const Map*>> readers;
  for (int i = 0; i < 4; ++i) readers.push_back(std::async(std::launch::async, [&] { return &copy.fields.map(); }));
  const Map* first = readers[0].get();
  for (size_t i = 1; i < readers.size(); ++i) EXPECT_EQ(readers[i].get(), first);
  EXPECT_EQ(&record.fields.map(), first);
  EXPECT_EQ(*first, (Map{{"id", "d"}, {"projectId", "p1"}, {"title", "t"}, {"nested", Map{{"x", 1}}}}));
  EXPECT_EQ(record.text("title"), "t");  // and after decoding
}

template <class ViewModel>
ViewModel viewModel(const std::string& id, Map fields) {
  fields["id"] = id;
  return ViewModel{ViewModel::BackingDbModel::initFromDictionary(fields)};
}

template <class ViewModel>
std::vector<std::string> ids(const std::vector<ViewModel>& viewModels) {
  std::vector<std::string> out;
  for (const auto& v : viewModels) out.push_back(v.id);
  return out;
}

using Ids = std::vector<std::string>;

TEST(RecordProviders, OrdersNarrowToThoseInProgress) {
  auto orders = std::make_shared<OrderProvider>(nullptr, nullptr, nullptr, nullptr);
  std::vector<OrderViewModel> all;
  for (const char* status : {"notStarted", "inProgress", "completed", "closed", "caseOpened"}) {
    all.push_back(viewModel<OrderViewModel>(status, {{"status", status}}));
  }
  DbQueryParams params;
  params.orgId = "o1";
  EXPECT_EQ(orders->applyResultsModification(all, params).size(), 5u);
  params.resultsModification = DbQueryResultsModification::allowOnlyInProgressOrders;
  EXPECT_EQ(ids(orders->applyResultsModification(all, params)), (Ids{"notStarted", "inProgress"}));
}

}  // namespace
}  // namespace tavrine
