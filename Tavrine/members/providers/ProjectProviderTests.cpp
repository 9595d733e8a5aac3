/*
 * Runs the project provider against a shared test backend, with each member as a separate client
 * that has its own providers and file store. Records are mostly put in as raw documents, past the
 * provider, and the tests wait for those writes before they observe. Results arrive on other
 * threads, so the checks wait for values, errors or a condition to come true, or let the stream
 * settle when nothing should come. The tests cover who sees which projects, the reading through
 * kept settings, single projects, and the way of a project from saving to deletion.
 */
#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <optional>

#include <unicode/locid.h>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/members/providers/ProjectProvider.h"
#include "Tavrine/members/providers/ProjectsThroughSettings.h"
#include "Tavrine/projects/testing/TestRemoteStorage.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {
namespace project_provider_tests {

namespace docdb = platform::docdb;
using test::Events;
using Projects = std::vector<ProjectViewModel>;

// Built once and shared by all members; a function's static is initialised once even when several
// threads call it.
std::shared_ptr<const LanguageProvider> languages() {
  static const auto table = std::make_shared<const FixedLanguageProvider>(std::map<std::string, KnownLanguage>{
      {"en", LanguageProviderImpl::makeKnownLanguage("en", SupportedBaseLanguage::English)}});
  return table;
}

// One member's machine: its database client, membership and project providers, and a file store.
struct Member {
  explicit Member(test::Backend& backend, const std::string& name)
      : client(backend.client(name)),
        memberships(std::make_shared<MembershipProvider2>(client.networkQueue, client.networkScheduler,
                                                          client.topLevel("membership"),
                                                          std::make_shared<test::FakeRemoteSync>(), languages(),
                                                          std::make_shared<PermissionDecoderImpl>(
                                                              std::make_shared<const TavrineRoles>()))),
        projects(std::make_shared<ProjectProvider>(client.networkQueue, client.projects, memberships, languages(),
                                                   files.remote, LegacyCountryProviderImpl::shared(), 10, files.cacher,
                                                   client.networkScheduler)) {}

  // Writes the record directly, in organisation "o1". An empty project id stands for a membership
  // of the organisation as a whole, as the owner's is. The write is not awaited here, so tests
  // call waitForPendingWrites before they observe.
  void membership(const std::string& id, const std::string& user, const std::string& project, TavrineRole role,
                  bool deleted = false) {
    client.db->collection("membership")
        .document(id)
        .setData({{"userId", user},
                  {"orgId", "o1"},
                  {"projectId", project},
                  {"role", std::string(toRaw(role))},
                  {"invitationStatus", 76},
                  {"isDeleted", deleted},
                  {"modifiedDate", docdb::Timestamp::now()}});
  }
  // The creation date is given in seconds. No "id" field is stored: the provider fills it in from
  // the document's id when it reads.
  void project(const std::string& id, const std::string& name, std::int64_t created = 1, bool deleted = false) {
    client.db->collection("projects")
        .document(id)
        .setData({{"name", name},
                  {"organizationId", "o1"},
                  {"isDeleted", deleted},
                  {"creationDate", docdb::Timestamp(created, 0)}});
  }

  // Members are initialised in the order they are declared, and the project provider uses the
  // three above it. Moving it up would hand it objects not yet built.
  testing::TestRemoteStorage files;
  test::Client client;
  std::shared_ptr<MembershipProvider2> memberships;
  std::shared_ptr<ProjectProvider> projects;
};

class ProjectProviderTest : public ::testing::Test {
 protected:
  ProjectProviderTest() {
    // The provider sorts by the process's default locale, so it is fixed here to make the order by
    // name the same on every machine.
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  // Clients made from the same backend see each other's records; each test gets a new fixture and
  // so starts with an empty one.
  test::Backend backend;
};

TEST_F(ProjectProviderTest, OwnerSeesEveryProjectMemberOnlyTheirsInBatchesOfTen) {
  Member alice(backend, "alice");
  // Names run against the ids: p100 is "Project 111" and p111 is "Project 100". A list in id order
  // would therefore fail the check on the first name.
  for (int i = 0; i < 12; ++i) alice.project("p" + std::to_string(100 + i), "Project " + std::to_string(111 - i));
  alice.project("gone", "Gone", 1, true);
  alice.membership("owner", "alice", "", TavrineRole::owner);
  // Eleven project memberships of bob's, one of them for a deleted project, and a deleted owner membership.
  for (int i = 0; i < 10; ++i) alice.membership("b" + std::to_string(i), "bob", "p" + std::to_string(100 + i), TavrineRole::translator);
  alice.membership("bGone", "bob", "gone", TavrineRole::translator);
  // A deleted owner membership must not open the whole organisation to bob; if it did, he would
  // see 12 projects instead of 10.
  alice.membership("bOwner", "bob", "", TavrineRole::owner, true);
  test::waitForPendingWrites(*alice.client.db);

  Events<Projects> owner(alice.projects->observeProjects("alice", "o1"));
  ASSERT_TRUE(owner.waitForValues(1));
  // Thirteen documents are stored and the deleted one is left out.
  EXPECT_EQ(owner.values().back().size(), 12u);
  EXPECT_EQ(owner.values().back().front().name, "Project 100");  // by name, deleted left out

  // Bob's projects, read where the documents already are (alice's machine).
  Events<Projects> member(alice.projects->observeProjects("bob", "o1"));
  // Bob has eleven ids, so two batches are read. The deleted project is one of them, which leaves
  // ten.
  ASSERT_TRUE(test::eventually([&] { return !member.values().empty() && member.values().back().size() == 10u; }));
  // Batches follow the sorted ids, and "gone" comes before "p100": the first holds "gone" and p100
  // to p108, the second only p109.
  EXPECT_EQ(alice.projects->listenerCount(), 3u);  // the owner's organisation; bob's ten ids, then the eleventh

  // A user without memberships gets an empty list, not silence, and needs no listener.
  Events<Projects> stranger(alice.projects->observeProjects("carol", "o1"));
  ASSERT_TRUE(stranger.waitForValues(1));
  EXPECT_TRUE(stranger.values().back().empty());
}

// The user settings' projects of an organisation, under their lock as the program's are.
struct KeptProjects {
  // Mutable so that the const reader can lock it too.
  mutable std::mutex mutex;
  std::map<std::string, Projects> kept;
  std::optional<Projects> allProjectsUnder(const std::string& orgId) const {
    std::lock_guard lock(mutex);
    auto it = kept.find(orgId);
    // No entry and an empty list are different answers: the first means nothing was kept, the
    // second that the organisation was kept with no projects.
    return it == kept.end() ? std::nullopt : std::optional<Projects>(it->second);
  }
  void saveAllProjectsUnder(const std::string& orgId, const Projects& projects) {
    std::lock_guard lock(mutex);
    kept[orgId] = projects;
  }
};

TEST_F(ProjectProviderTest, AnOrganisationsProjectsAreReadFromTheSettingsFirstAndKeptThere) {
  Member alice(backend, "alice");
  alice.project("p1", "App");
  alice.membership("owner", "alice", "", TavrineRole::owner);
  test::waitForPendingWrites(*alice.client.db);
  auto settings = std::make_shared<KeptProjects>();

  // Kept: the read is the settings' own, whatever the provider holds.
  settings->saveAllProjectsUnder("o1", {});
  // The provider could supply "App" here, so an empty first value shows that the kept list was
  // used.
  Events<Projects> kept(projectsOfOrganizationThroughSettings(alice.projects, settings, "alice", "o1"));
  ASSERT_TRUE(kept.waitForValues(1));
  EXPECT_TRUE(kept.values().front().empty());

  // Not kept: the provider's projects, kept for the next read.
  {
    // Cleared under the lock, as the streams may use the settings from other threads.
    std::lock_guard lock(settings->mutex);
    settings->kept.clear();
  }
  Events<Projects> observed(projectsOfOrganizationThroughSettings(alice.projects, settings, "alice", "o1"));
  ASSERT_TRUE(observed.waitForValues(1));
  ASSERT_EQ(observed.values().back().size(), 1u);
  // Waited for separately, because the value may reach the reader before it is kept.
  ASSERT_TRUE(test::eventually([&] { return settings->allProjectsUnder("o1").has_value(); }));
  EXPECT_EQ(settings->allProjectsUnder("o1")->front().name, "App");

  // Nothing kept and no provider: nothing comes.
  Events<Projects> none(
      projectsOfOrganizationThroughSettings(std::shared_ptr<ProjectProvider>(), settings, "alice", "o2"));
  // Settling gives a late value time to show up before the check that none came.
  EXPECT_TRUE(none.settle().empty());
}

TEST_F(ProjectProviderTest, OneProjectLiveAndOnce) {
  Member alice(backend, "alice");
  alice.project("p1", "One");
  alice.project("old", "Old", 1, true);
  test::waitForPendingWrites(*alice.client.db);

  Events<std::optional<ProjectViewModel>> blank(alice.projects->observeProject("  "));
  ASSERT_TRUE(blank.waitForValues(1));
  // A blank id gives an empty optional at once, and the count of 0 shows that no listener was made
  // for it.
  EXPECT_FALSE(blank.values().front());
  EXPECT_EQ(alice.projects->listenerCount(), 0u);

  Events<std::optional<ProjectViewModel>> live(alice.projects->observeProject("p1"));
  ASSERT_TRUE(live.waitForValues(1));
  EXPECT_EQ(live.values().back()->name, "One");
  // The two cases differ: a deleted project sends none, while a missing document sends no value at
  // all.
  Events<std::optional<ProjectViewModel>> deleted(alice.projects->observeProject("old"));
  ASSERT_TRUE(deleted.waitForValues(1));
  EXPECT_FALSE(deleted.values().back());
  Events<std::optional<ProjectViewModel>> missing(alice.projects->observeProject("none"));
  EXPECT_TRUE(missing.settle().empty());

  // Read once, both a missing and a deleted project must answer none, since a Single has to end
  // with a result.
  Events<std::optional<ProjectViewModel>> once(alice.projects->fetchProject("none").asObservable());
  ASSERT_TRUE(once.waitForValues(1));
  EXPECT_FALSE(once.values().front());
  Events<std::optional<ProjectViewModel>> onceDeleted(alice.projects->fetchProject("old").asObservable());
  ASSERT_TRUE(onceDeleted.waitForValues(1));
  EXPECT_FALSE(onceDeleted.values().front());

  // Three live listeners are open by now, for "p1", "old" and "none"; the clean-up has to remove
  // them all.
  alice.projects->signOutCleanUp();
  EXPECT_EQ(alice.projects->listenerCount(), 0u);
}

TEST_F(ProjectProviderTest, SavesWithIconReachesTheOtherMemberAndMergesPartialWrites) {
  Member alice(backend, "alice");
  Member bob(backend, "bob");
  // Opened before anything is saved, so what bob sees later has come through the live listener.
  Events<Projects> bobsList(bob.projects->observeOrganizationProjects("o1"));

  auto project = ProjectViewModel::makeEmpty();
  project.id = "p1";
  project.name = "App";
  project.organizationId = "o1";
  project.modifiedBy = "alice";
  project.iconRelativePath = "projects/p1/icon.png";
  platform::images::RgbaImage image;
  // Two by two pixels at four bytes each make the 16 bytes assigned below.
  image.width = image.height = 2;
  image.pixels.assign(16, 200);
  project.temporaryIconReference = ImageWrapper{std::make_shared<platform::images::RgbaImage>(image)};
  Events<ProjectViewModel> saved(alice.projects->save(project).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  EXPECT_EQ(saved.values().front(), project);  // as passed in
  EXPECT_TRUE(alice.files.stored("projects/p1/icon.png"));
  // The first list may be the empty one from before the save, so the check waits for one with
  // content.
  ASSERT_TRUE(test::eventually([&] { return !bobsList.values().empty() && !bobsList.values().back().empty(); }));
  EXPECT_EQ(bobsList.values().back().front().name, "App");

  // A replaced icon goes once the new one is stored; a path leaving the root is refused.
  auto changed = bobsList.values().back().front();
  // The later date makes save treat this as an edit; with equal dates it would count as a new
  // project and the old icon would not be replaced.
  changed.modifiedDate = changed.modifiedDate.addingSeconds(5);
  changed.previousIconRelativePath = changed.iconRelativePath;
  changed.iconRelativePath = "projects/p1/icon2.png";
  // A replacement needs both the old path and an image; without the image only the record would be
  // written.
  changed.temporaryIconReference = project.temporaryIconReference;
  Events<ProjectViewModel> replaced(bob.projects->save(changed).asObservable());
  ASSERT_TRUE(replaced.waitForValues(1));
  EXPECT_TRUE(bob.files.stored("projects/p1/icon2.png"));
  auto unsafe = changed;
  // The copy still counts as a replaced icon, so it reaches the path check and fails there, before
  // any upload.
  unsafe.iconRelativePath = "../outside.png";
  Events<ProjectViewModel> refused(bob.projects->save(unsafe).asObservable());
  EXPECT_TRUE(refused.waitForError());

  auto counted = changed.withCounts(7, 2);
  Events<ProjectViewModel> counters(bob.projects->updateCounters(counted).asObservable());
  ASSERT_TRUE(counters.waitForValues(1));
  auto deleting = counted;
  deleting.modifiedBy = "bob";
  // Far earlier than the time updateCounters has just written. If the deletion used the clock
  // instead of the project's date, the check at the end would fail.
  deleting.modifiedDate = docdb::Timestamp(1000, 0);
  Events<ProjectViewModel> deleted(bob.projects->deleteRecord(deleting).asObservable());
  ASSERT_TRUE(deleted.waitForValues(1));
  test::waitForPendingWrites(*bob.client.db);

  Events<std::optional<ProjectViewModel>> read(alice.projects->fetchProject("p1").asObservable());
  ASSERT_TRUE(read.waitForValues(1));
  EXPECT_FALSE(read.values().front());  // deleted
  // The callback holds this by reference, which is sound because the wait on the future below does
  // not return before the callback has set the value.
  std::promise<docdb::Map> stored;
  // Read as a raw document, since fetchProject hides a deleted project and its fields.
  alice.client.db->collection("projects").document("p1").getDocument(
      docdb::Source::Server, [&](const docdb::DocumentSnapshot& s, const docdb::Status&) { stored.set_value(s.data()); });
  const auto map = stored.get_future().get();
  // The count written earlier is still there, so the deletion merged its fields and did not
  // replace the document.
  EXPECT_EQ(map.at("keysCount"), docdb::Value(std::int64_t{7}));
  EXPECT_EQ(map.at("modifiedBy"), docdb::Value("bob"));
  EXPECT_EQ(map.at("modifiedDate"), docdb::Value(docdb::Timestamp(1000, 0)));  // the project's own, not now
  // The deletion also reaches bob's open list, which drops the project.
  EXPECT_TRUE(test::eventually([&] { return bobsList.values().back().empty(); }));
}

}  // namespace project_provider_tests
}  // namespace tavrine
