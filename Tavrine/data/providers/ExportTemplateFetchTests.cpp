/*
 * Checks the one-off read of a single export template against a test backend, and the mapping from
 * record type to read error. The fixture builds a provider on a test client, and its fetch helper
 * turns the asynchronous result into a plain optional that the assertions can compare.
 */
#include <gtest/gtest.h>

#include "Tavrine/data/providers/ExportTemplateProvider.h"
#include "Tavrine/data/providers/ProviderErrors.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"

namespace tavrine {
namespace {

using Fetched = std::optional<ExportTemplateViewModel>;

class ExportTemplateFetchTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, so client.db still exists while pending writes drain.
  ~ExportTemplateFetchTest() override { test::waitForPendingWrites(*client.db); }

  Fetched fetch(const std::string& id, const std::string& projectId) {
    test::Events<Fetched> events(templates->fetchExportTemplate(id, projectId).asObservable());
    EXPECT_TRUE(events.waitForValues(1));
    EXPECT_TRUE(test::eventually([&] { return events.completed(); }));
    // The expectations above do not stop the test, so a read that yields nothing still gets here,
    // and front() on an empty list would be undefined.
    return events.values().empty() ? Fetched() : events.values().front();
  }

  test::Backend backend;
  // Declaration order matters: client is made from backend, and templates from client.
  test::Client client = backend.client("c");
  std::shared_ptr<ExportTemplateProvider> templates = std::make_shared<ExportTemplateProvider>(
      client.networkQueue, client.networkScheduler, client.projects, std::make_shared<test::FakeRemoteSync>());
};

TEST_F(ExportTemplateFetchTest, ReadsOneTemplateOfItsProject) {
  auto stored = client.projects->subCollection(ProjectSubCollection::exportTemplates, "p1");
  // The stored id differs from the document name t1 on purpose, to show that the field wins.
  stored.document("t1").setData({{"id", "from-the-map"}, {"name", "iOS"}, {"isDeleted", false}}, false);
  stored.document("t2").setData({{"id", "t2"}, {"isDeleted", true}}, false);

  const auto found = fetch("t1", "p1");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, "from-the-map");
  EXPECT_EQ(found->text("name"), "iOS");
  EXPECT_FALSE(fetch("t2", "p1"));
  // t1 exists under p1 only, so the same id under p2 finds nothing.
  EXPECT_FALSE(fetch("t1", "p2"));
  EXPECT_FALSE(fetch("missing", "p1"));
  EXPECT_FALSE(fetch("", "p1"));
}

TEST(RecordReadError, TheCaseFollowsTheRecordType) {
  using C = TavrineError::Case;
  // exportTemplate expects the general unexpectedError, while the other three types expect a case
  // of their own.
  const std::pair<DataEntityType, C> cases[] = {
      {DataEntityType::exportTemplate, C::unexpectedError},
      {DataEntityType::organization, C::cannotReadOrganization},
      {DataEntityType::membership, C::cannotReadProjectMembership},
      {DataEntityType::tag, C::cannotReadTag},
  };
  for (const auto& [type, expected] : cases) {
    const auto error = recordReadError(type, "offline");
    EXPECT_EQ(error.errorCase(), expected);
    EXPECT_EQ(error.first(), "offline");
  }
}

}  // namespace
}  // namespace tavrine
