// When a project counts as taken from its member: only a loss of a project
// the memberships granted, once, and never a project they never granted.
#include <gtest/gtest.h>

#include "Tavrine/app/ProjectAccessWatch.h"
#include "platform/rx/BehaviorSubject.h"

#include <map>
#include <memory>

namespace tavrine {
namespace access_watch_test {

MembershipViewModel membership(const std::string& projectId, const std::string& orgId, TavrineRole role) {
  MembershipViewModel m;
  m.projectId = projectId;
  m.orgId = orgId;
  m.role = role;
  m.invitationStatus = InvitationStatus::accepted;
  return m;
}

ProjectViewModel project(const std::string& id, const std::string& orgId) {
  ProjectViewModel p;
  p.id = id;
  p.name = "Project " + id;
  p.organizationId = orgId;
  return p;
}

TEST(ProjectAccessWatch, AMembershipOfTheProjectOrAnOwnersOfItsOrganisationGrantsIt) {
  const auto flow = project("p1", "o1");
  auto declined = membership("p1", "o1", TavrineRole::translator);
  declined.invitationStatus = InvitationStatus::declined;
  auto deleted = membership("p1", "o1", TavrineRole::translator);
  deleted.isDeleted = true;
  const struct {
    const char* what;
    std::vector<MembershipViewModel> memberships;
    bool grants;
  } cases[] = {
      {"a translator of it", {membership("p1", "o1", TavrineRole::translator)}, true},
      {"an owner of its organisation", {membership("", "o1", TavrineRole::owner)}, true},
      {"a super user of its organisation", {membership("", "o1", TavrineRole::superUser)}, true},
      {"an owner's role held in another project", {membership("p2", "o1", TavrineRole::owner)}, false},
      {"a developer of another project", {membership("p2", "o1", TavrineRole::developer)}, false},
      {"an owner of another organisation", {membership("", "o2", TavrineRole::owner)}, false},
      {"a declined invitation", {declined}, false},
      {"a removed membership", {deleted}, false},
      {"none", {}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(membershipsGrant(c.memberships, flow), c.grants) << c.what;
}

TEST(ProjectAccessWatch, OnlyALossOfAGrantedProjectIsToldOnce) {
  using Memberships = std::vector<MembershipViewModel>;
  platform::rx::BehaviorSubject<Memberships> memberships{Memberships{}};
  platform::rx::BehaviorSubject<ProjectViewModel> selected{project("p1", "o1")};
  std::vector<std::string> lost;
  std::vector<ProjectAccessLoss> losses;
  auto watching = projectAccessLost(memberships.asObservable(), selected.asObservable())
                      .subscribe([&](const ProjectAccessLoss& loss) {
                        lost.push_back(loss.project.id);
                        losses.push_back(loss);
                      });
  // Memberships still loading, or another account's last project: nothing was taken.
  memberships.onNext({membership("p2", "o1", TavrineRole::translator)});
  EXPECT_TRUE(lost.empty());
  auto mine = membership("p1", "o1", TavrineRole::translator);
  mine.id = "m1";
  memberships.onNext({mine});
  memberships.onNext({mine, membership("p2", "o1", TavrineRole::translator)});
  EXPECT_TRUE(lost.empty());
  // Removed from it by an owner, the other project kept: told once, with who removed
  // them, however often the list comes again.
  auto removed = mine;
  removed.isDeleted = true;
  removed.modifiedBy = "u-owner";
  memberships.onNext({removed, membership("p2", "o1", TavrineRole::translator)});
  memberships.onNext({membership("p2", "o1", TavrineRole::translator)});
  EXPECT_EQ(lost, std::vector<std::string>{"p1"});
  ASSERT_EQ(losses.size(), 1u);
  EXPECT_EQ(losses[0].membershipId, "m1");
  EXPECT_EQ(losses[0].changedBy, "u-owner");
  // Another project chosen and then taken away too.
  selected.onNext(project("p2", "o1"));
  memberships.onNext({});
  EXPECT_EQ(lost, (std::vector<std::string>{"p1", "p2"}));
  EXPECT_EQ(losses[1].changedBy, "") << "the membership gone from the list: not known here";
  watching.dispose();
}

// A project deleted while it is open is told once, with who deleted it; one
// already deleted when it was chosen (never read live) is not, nor is another
// project's deletion.
TEST(ProjectAccessWatch, ADeletionOfTheProjectOpenIsToldOnceWithWhoDeletedIt) {
  using Records = std::map<std::string, std::shared_ptr<platform::rx::BehaviorSubject<ProjectRecordState>>>;
  Records records;
  for (const char* id : {"p1", "p2", "p3"})
    records[id] = std::make_shared<platform::rx::BehaviorSubject<ProjectRecordState>>(ProjectRecordState{});
  platform::rx::BehaviorSubject<ProjectViewModel> selected{project("p1", "o1")};
  std::vector<ProjectAccessLoss> losses;
  auto watching = projectDeleted(selected.asObservable(), [&](const ProjectViewModel& p) {
                    return records.at(p.id)->asObservable();
                  }).subscribe([&](const ProjectAccessLoss& loss) { losses.push_back(loss); });
  const ProjectRecordState live{true, false, "u-owner"}, deleted{false, true, "u-owner"};
  records["p1"]->onNext(live);
  records["p2"]->onNext(deleted);
  EXPECT_TRUE(losses.empty()) << "another project's deletion";
  records["p1"]->onNext(deleted);
  records["p1"]->onNext(deleted);
  ASSERT_EQ(losses.size(), 1u);
  EXPECT_EQ(losses[0].project.id, "p1");
  EXPECT_TRUE(losses[0].deleted);
  EXPECT_EQ(losses[0].changedBy, "u-owner");
  selected.onNext(project("p2", "o1"));
  EXPECT_EQ(losses.size(), 1u) << "chosen when it was deleted already: never open";
  records["p3"]->onNext(live);
  selected.onNext(project("p3", "o1"));
  records["p3"]->onNext(deleted);
  ASSERT_EQ(losses.size(), 2u);
  EXPECT_EQ(losses[1].project.id, "p3");
  watching.dispose();
}

}  // namespace access_watch_test
}  // namespace tavrine
