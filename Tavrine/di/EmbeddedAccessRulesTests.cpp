// The embedded backend refuses what the team server refuses, by the same table.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "AccessRules/documents/AccessTableTestSupport.h"
#include "Tavrine/di/EmbeddedAccessRules.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace embedded_access_rules_tests {

namespace docdb = platform::docdb;

docdb::Status await(const std::function<void(docdb::Completion)>& start) {
  auto done = std::make_shared<std::promise<docdb::Status>>();
  start([done](const docdb::Status& s) { done->set_value(s); });
  auto answer = done->get_future();
  if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready)
    return docdb::Status(docdb::ErrorCode::Unavailable, "no answer");
  return answer.get();
}

TEST(EmbeddedAccessRules, TheEmbeddedBackendStoresWhatEachRoleMayWriteAndNoMore) {
  const auto dir = test::makeTempDir("embedded-access");
  auto backend = docdb::EmbeddedBackend::open(dir / "backend");
  auto service = docdb::Database::open({dir / "service", backend, true});
  applyAccessRules(*service, {});
  auto batch = service->batch();
  for (auto& seed : access::test::teamSeed([](const std::string& who) { return "uid-" + who; }))
    batch.setData(service->document(seed.path), std::move(seed.fields));
  ASSERT_TRUE(await([&](docdb::Completion c) { batch.commit(c); }).ok());
  // Nobody signed in writes nothing of the team's.
  auto nobody = docdb::Database::open({dir / "nobody", backend});
  EXPECT_EQ(await([&](docdb::Completion c) { nobody->document("projects/text/tags/t1").setData({{"name", "x"}}, c); }).code(),
            docdb::ErrorCode::PermissionDenied);

  std::map<std::string, std::shared_ptr<docdb::Database>> members;
  for (const auto& who : access::test::kMembers) {
    members[who] = docdb::Database::open({dir / ("cache-" + who), backend});
    members[who]->setAccount("uid-" + who);
  }
  for (const auto& row : access::test::importTable())
    for (const auto& who : access::test::kMembers) {
      auto& db = *members.at(who);
      const auto path = access::test::pathFor(row, who);
      const auto status = await(
          [&](docdb::Completion c) { db.document(path).setData(access::test::fieldsFor(row.fields, who), row.merge, c); });
      const bool stored = std::count(row.storedFor.begin(), row.storedFor.end(), who) > 0;
      EXPECT_EQ(status.ok(), stored) << row.name << " by the " << who << ": " << status.message();
      if (!stored) {
        EXPECT_EQ(status.code(), docdb::ErrorCode::PermissionDenied) << row.name << " by the " << who;
      }
    }
}

}  // namespace embedded_access_rules_tests
}  // namespace tavrine
