/*
 * Runs ExportTemplateProvider against a test backend and checks listing, saving, updating, soft
 * deletion and single reads. The fixture has two ways to the same collection of project "p1": the
 * provider under test, and direct access that plants documents and inspects what was stored.
 * Provider results arrive asynchronously, so the helpers collect them as events and wait before
 * comparing. Tests that change data through the provider wait for each write's event before
 * looking at the store.
 */
#include <gtest/gtest.h>

#include <future>

#include "Tavrine/data/providers/ProviderErrors.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/export/templates/ExportTemplateProvider.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine {
namespace export_template_provider_tests {

using platform::docdb::Map;
using Fetched = std::optional<ExportTemplateViewModel>;
using Templates = std::vector<ExportTemplateViewModel>;

class ExportTemplateProviderTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so writes started by put, which doesn't wait for them,
  // can finish while the client still exists.
  ~ExportTemplateProviderTest() override { test::waitForPendingWrites(*client.db); }

  static DbQueryParams params(std::optional<std::string> projectId, std::optional<std::string> userId) {
    DbQueryParams p;
    p.projectId = std::move(projectId);
    p.userId = std::move(userId);
    return p;
  }
  // Waits for a first list, then lets the stream settle and takes the last one, since a fetch may
  // emit more than one list. If none came, the expectation fails and an empty list is returned, so
  // back() isn't called on an empty vector.
  Templates read(const DbQueryParams& p) {
    test::Events<Templates> events(templates->fetchEntities(p, false));
    EXPECT_TRUE(events.waitForValues(1));
    auto values = events.settle(std::chrono::milliseconds(100));
    return values.empty() ? Templates{} : values.back();
  }
  Fetched fetch(const std::string& id, const std::string& projectId) {
    test::Events<Fetched> events(templates->fetchExportTemplate(id, projectId).asObservable());
    EXPECT_TRUE(events.waitForValues(1));
    return events.values().empty() ? Fetched() : events.values().front();
  }
  // The project id must match the one in the fixture's collection, as a save through the provider
  // goes to the template's own project.
  static ExportTemplateViewModel made(const std::string& id, const std::string& name, const std::string& author) {
    auto t = ExportTemplateViewModel::initEmpty();
    t.id = id;
    t.projectId = "p1";
    t.name = name;
    t.createdBy = author;
    return t;
  }
  // Writes past the provider. Overrides are applied last, so a test can store fields that
  // contradict the document's place, such as a foreign project id.
  void put(const ExportTemplateViewModel& t, Map overrides = {}) {
    Map m = t.toDbModel().toDictionary();
    for (auto& [k, v] : overrides) m[k] = v;
    collection.document(t.id).setData(m);
  }
  // Reads the raw document from the client's cache and blocks until the callback has delivered it;
  // the callback uses the local promise by reference, so this function must not return earlier.
  Map stored(const std::string& id) {
    std::promise<Map> data;
    collection.document(id).getDocument(platform::docdb::Source::Cache,
                                        [&](const platform::docdb::DocumentSnapshot& s, const platform::docdb::Status&) {
                                          data.set_value(s.data());
                                        });
    return data.get_future().get();
  }

  // Declaration order matters: the client is made from the backend, and the provider and the
  // collection from the client.
  test::Backend backend;
  test::Client client = backend.client("c");
  std::shared_ptr<ExportTemplateProvider> templates = std::make_shared<ExportTemplateProvider>(
      client.networkQueue, client.networkScheduler, client.projects, std::make_shared<test::FakeRemoteSync>(),
      LanguageProviderImpl::shared());
  platform::docdb::CollectionReference collection =
      client.projects->subCollection(ProjectSubCollection::exportTemplates, "p1");
};

TEST_F(ExportTemplateProviderTest, ListsTheUsersOwnTemplatesByNameWithThePathsIds) {
  put(made("t1", "Beta", "u1"));
  // The stored ids are wrong on purpose; the reads below must show "t2" and "p1", the ids of the
  // path.
  put(made("t2", "alpha", "u1"), {{"projectId", "elsewhere"}, {"id", "stored-id"}});
  put(made("t3", "Alpha", "u1"));
  put(made("t4", "aardvark", "u2"));
  put(made("t5", "Zulu", "u1").markedDeleted("u1"));

  const auto mine = read(params("p1", "u1"));
  ASSERT_EQ(mine.size(), 3u);
  // alpha and Alpha compare equal and keep their stored order; Beta follows.
  EXPECT_EQ(mine[0].name, "alpha");
  EXPECT_EQ(mine[1].name, "Alpha");
  EXPECT_EQ(mine[2].name, "Beta");
  EXPECT_EQ(mine[0].id, "t2");
  EXPECT_EQ(mine[0].projectId, "p1");

  // The deleted "Zulu" is missing from the list of u1, and u2 sees "aardvark" alone.
  EXPECT_EQ(read(params("p1", "u2")).size(), 1u);
  EXPECT_TRUE(read(params("p1", std::nullopt)).empty());
  EXPECT_TRUE(read(params(std::nullopt, "u1")).empty());  // never another project's templates
}

TEST_F(ExportTemplateProviderTest, SaveReplacesTheDocumentUpdateMerges) {
  auto t = made("t1", "mine", "u1");
  t.filter = FilterViewModel::makeEmpty();
  t.fileDeliveryOptions.baseDynamicPath = "~/base/{table_name}.strings";
  test::Events<ExportTemplateViewModel> first(templates->save(t).asObservable());
  ASSERT_TRUE(first.waitForValues(1));
  // Shows that the first save stored the filter, so its absence after the second save comes from
  // the replacement.
  ASSERT_EQ(stored("t1").count("filter"), 1u);

  auto edited = t;
  edited.filter.reset();
  edited.fileDeliveryOptions.baseDynamicPath.reset();
  test::Events<ExportTemplateViewModel> saved(templates->save(edited).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  EXPECT_EQ(saved.values().front(), edited);
  EXPECT_EQ(stored("t1").count("filter"), 0u);
  EXPECT_EQ(stored("t1").at("fileDelivery").mapValue().count("baseDynamicPath"), 0u);

  // Puts a filter back by a direct merge. The edited template has none, so update writes no such
  // key, and the stored one survives because update merges.
  collection.document("t1").setData({{"filter", Map{{"name", "kept"}}}}, true);
  test::Events<ExportTemplateViewModel> updated(templates->update(edited).asObservable());
  ASSERT_TRUE(updated.waitForValues(1));
  EXPECT_EQ(stored("t1").count("filter"), 1u);
}

TEST_F(ExportTemplateProviderTest, DeletingReloadsOpenStreamsWithoutTheTemplate) {
  test::Events<Templates> stream(templates->entityStream(params("p1", "u1")));
  // The stream must have delivered its first list before the save, so that the template can reach
  // it only through a reload; it also makes back() valid below.
  ASSERT_TRUE(stream.waitForValues(1));
  const auto t = made("t1", "mine", "u1");
  test::Events<ExportTemplateViewModel> saved(templates->save(t).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  ASSERT_TRUE(test::eventually([&] { return !stream.values().back().empty(); }));
  test::Events<ExportTemplateViewModel> deleted(templates->update(t.markedDeleted("u1")).asObservable());
  ASSERT_TRUE(deleted.waitForValues(1));
  ASSERT_TRUE(test::eventually([&] { return stream.values().back().empty(); }));
  // A soft delete: the document stays in the store with its flag set.
  EXPECT_TRUE(stored("t1").at("isDeleted").booleanValue());
}

TEST_F(ExportTemplateProviderTest, ReadsOneTemplateOfItsProject) {
  put(made("t1", "iOS", "u1"));
  put(made("t2", "gone", "u1").markedDeleted("u1"));
  const auto found = fetch("t1", "p1");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->name, "iOS");
  EXPECT_FALSE(fetch("t2", "p1"));
  // The id exists, but under p1; ids are looked up within the given project.
  EXPECT_FALSE(fetch("t1", "p2"));
  EXPECT_FALSE(fetch("missing", "p1"));
  EXPECT_FALSE(fetch("", "p1"));
  // Checks the error mapping directly, without making a read fail.
  EXPECT_EQ(recordReadError(DataEntityType::exportTemplate, "offline").errorCase(), TavrineError::Case::unexpectedError);
}

}  // namespace export_template_provider_tests
}  // namespace tavrine
