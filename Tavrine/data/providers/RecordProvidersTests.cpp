/*
 * Tests that a record read lazily from a stored document matches one built from its decoded map,
 * and that its fields are decoded once and shared. Each test creates its own backend and client,
 * stores one document and reads it back from the cache. The snapshots therefore come from the
 * database and are not assembled by hand.
 */
#include <gtest/gtest.h>

#include <future>

#include "Tavrine/data/providers/ProviderQueries.h"
#include "Tavrine/data/providers/StoredRecord.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"

namespace tavrine {
namespace record_providers_tests {

using platform::docdb::DocumentSnapshot;
using platform::docdb::Map;
using platform::docdb::Timestamp;

using TestRecord = StoredRecord<struct TestRecordKind>;

// The callback fulfils a promise and the function blocks on its future, so the caller gets a plain
// value. It takes the first document of collection "c", so that collection should hold just the
// one written here.
DocumentSnapshot storedDocument(test::Client& client, const std::string& id, const Map& data) {
  auto collection = client.db->collection("c");
  collection.document(id).setData(data);
  std::promise<DocumentSnapshot> read;
  collection.getDocuments(platform::docdb::Source::Cache,
                          [&](const platform::docdb::QuerySnapshot& s, const platform::docdb::Status&) {
                            read.set_value(s.documents.at(0));
                          });
  return read.get_future().get();
}

TEST(RecordProviders, LazyReadEqualsTheRecordReadFromItsDecodedMap) {
  // Fields missing or mistyped in the stored bytes take the same fallbacks.
  test::Backend backend;
  auto client = backend.client("c");
  const auto document = storedDocument(client, "doc-id",
                                       Map{{"id", "stored-id"},
                                           {"createdBy", 7},
                                           {"modifiedDate", Timestamp(5, 0)},
                                           {"isDeleted", true}});
  // The eager record goes through documentDataWithIds so that both sides carry the document id;
  // the stored "stored-id" must lose in each.
  const auto eager = TestRecord::initFromDictionary(*documentDataWithIds(document, {}));
  const auto lazy = TestRecord::fromDocument(document);
  EXPECT_EQ(lazy.id, "doc-id");
  // createdBy was stored as the number 7, so the text fallback applies; creationDate was not
  // stored at all.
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
  const auto document = storedDocument(client, "d", Map{{"title", "t"}, {"nested", Map{{"x", 1}}}});
  const auto record = TestRecord::fromDocument(document, Map{{"projectId", "p1"}});
  EXPECT_EQ(record.text("title"), "t");
  // projectId is not in the document; it comes from the extra map passed to fromDocument.
  EXPECT_EQ(record.text("projectId"), "p1");
  const auto copy = record;  // copies share the fields
  std::vector<std::future<const Map*>> readers;
  // launch::async forces separate threads; a deferred task would run only inside get(), one after
  // another. Each reader returns the address of the map, so equal pointers prove one shared
  // decoding and not merely equal contents.
  for (int i = 0; i < 4; ++i) readers.push_back(std::async(std::launch::async, [&] { return &copy.fields.map(); }));
  // A future can be read only once, so the first result is kept and the loop starts at 1.
  const Map* first = readers[0].get();
  for (size_t i = 1; i < readers.size(); ++i) EXPECT_EQ(readers[i].get(), first);
  EXPECT_EQ(&record.fields.map(), first);
  EXPECT_EQ(*first, (Map{{"id", "d"}, {"projectId", "p1"}, {"title", "t"}, {"nested", Map{{"x", 1}}}}));
  EXPECT_EQ(record.text("title"), "t");  // and after decoding
}

}  // namespace record_providers_tests
}  // namespace tavrine
