// The name in the notice of a removal is known before the removal: read while
// the member could still read the remover's record, it names them when the
// store can no longer give that record (the team server closes it to a member
// who shares no organisation with its owner).

#include "Tavrine/app/RemovalNotice.h"

#include <chrono>
#include <future>
#include <thread>
#include <gtest/gtest.h>

#include "Tavrine/shared/coded/TavrineRole.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace {

namespace docdb = platform::docdb;

ProjectTakenAway takenAway(const std::shared_ptr<docdb::Database>& db, std::shared_ptr<RemoverNames> book) {
  ProjectAccessLoss loss;
  loss.project.id = "P";
  loss.project.organizationId = "O";
  loss.project.name = "Flow-Matic";
  loss.membershipId = "m-jean";
  loss.changedBy = "u-grace";
  auto told = std::make_shared<std::promise<ProjectTakenAway>>();
  auto subscription = takenAwayBy(db, loss, "u-jean", std::move(book))
                          .subscribe([told](const ProjectTakenAway& taken) { told->set_value(taken); });
  auto future = told->get_future();
  EXPECT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
  return future.get();
}

TEST(RemovalNotice, TheRemoversNameReadWhileAMemberNamesThemWhenTheRecordCanNoLongerBeRead) {
  const auto dir = test::makeTempDir("removal-notice");
  auto backend = docdb::EmbeddedBackend::open(dir / "backend");
  auto team = docdb::Database::open({dir / "team", backend});
  auto put = [&](const std::string& path, docdb::Map fields) {
    std::promise<docdb::Status> done;
    team->document(path).setData(std::move(fields), [&](const docdb::Status& s) { done.set_value(s); });
    ASSERT_TRUE(done.get_future().get().ok()) << path;
  };
  const std::string owner(toRaw(TavrineRole::owner)), developer(toRaw(TavrineRole::developer)),
      translator(toRaw(TavrineRole::translator));
  put("membership/m-grace", {{"orgId", "O"}, {"userId", "u-grace"}, {"role", owner}});
  put("membership/m-dev", {{"orgId", "O"}, {"projectId", "P"}, {"userId", "u-dev"}, {"role", developer}});
  put("membership/m-other", {{"orgId", "O"}, {"projectId", "Q"}, {"userId", "u-other"}, {"role", developer}});
  put("membership/m-jean", {{"orgId", "O"}, {"projectId", "P"}, {"userId", "u-jean"}, {"role", translator}});
  put("users/u-grace", {{"firstName", "Grace"}, {"lastName", "Hopper"}});
  put("users/u-dev", {{"firstName", "Betty"}, {"lastName", "Holberton"}});
  put("users/u-other", {{"firstName", "Kay"}, {"lastName", "McNulty"}});

  // The member's program, with the project open: it reads the names of those who may remove it.
  auto member = docdb::Database::open({dir / "member", backend});
  auto book = std::make_shared<RemoverNames>();
  ProjectViewModel project;
  project.id = "P";
  project.organizationId = "O";
  learnRemovers(member, project, book);
  for (int i = 0; i < 2000 && (book->name("u-grace").empty() || book->name("u-dev").empty()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(book->name("u-grace"), "Grace Hopper") << "an owner of the organisation";
  EXPECT_EQ(book->name("u-dev"), "Betty Holberton") << "a developer of the project";
  EXPECT_EQ(book->name("u-other"), "") << "a developer of another project cannot remove from this one";
  EXPECT_EQ(book->name("u-jean"), "");

  // Removed: the store gives the remover's record no more (here a store that never read it, cut off).
  auto after = docdb::Database::open({dir / "after", backend});
  backend->setOffline(true);
  EXPECT_EQ(takenAway(after, book).removedBy, "Grace Hopper");
  EXPECT_EQ(takenAway(after, nullptr).removedBy, "") << "read only when needed, it names nobody";
  EXPECT_EQ(takenAway(after, book).projectName, "Flow-Matic");
}

}  // namespace
}  // namespace tavrine
