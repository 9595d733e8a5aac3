/*
 * Drives PendingInvitationAdapter against real membership, organisation and project providers over
 * a test backend, as the invited user "bob". The fixture writes five invitations, three of which
 * can become rows, then each test binds the form, signals the resolver ready and polls until the
 * rows arrive. That order matters: subscriptions come first so early events are caught, bindForm
 * next, ready last. Providers and adapter share one client and one Settings object, so a write to
 * the database or a change of user reaches them without further wiring. Results are read back from
 * the adapter's relays and from the stored membership documents.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/modules/members/adapters/MemberAdaptersTestSupport.h"
#include "Tavrine/modules/members/adapters/PendingInvitationAdapter.h"
#include "Tavrine/organizations/providers/OrganizationProvider2.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/members/providers/ProjectProvider.h"
#include "Tavrine/projects/testing/TestRemoteStorage.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace pending_invitation_adapter_tests {

namespace docdb = platform::docdb;
namespace rx = platform::rx;
using test::Events;

using namespace membertest;

// Holds the world the tests share. Nothing is bound in the fixture: a test may still add data,
// change the user or subscribe before it calls bindForm.
class PendingInvitationTest : public ::testing::Test {
 protected:
  // Runs after the members below are initialised, so the adapter already exists, though unbound,
  // while the documents are written.
  PendingInvitationTest() {
    auto u = UserViewModel::initEmpty();
    u.id = "bob";
    settings->user.accept(u);
    organization("o1", "Acme");
    // Deleted organisation: the invitation m4 points at it and so gets no row, yet it still counts
    // among the original invitations.
    organization("o2", "Gone", true);
    project("p1", "o1", "App");
    project("p2", "o1", "Site");
    invitation("m1", "o1", "p1", TavrineRole::translator, {docdb::Value("de"), docdb::Value("fr")});
    invitation("m2", "o1", "p2", TavrineRole::developer);
    // An empty project id means no single project. Its row shows the localized "common_all" text
    // in place of a project name.
    invitation("m3", "o1", "", TavrineRole::owner);
    invitation("m4", "o2", "p9", TavrineRole::viewer);
    // No project document "p-none" is written, so m5 is pending but never has a row. With m4 this
    // makes five invitations and three rows.
    invitation("m5", "o1", "p-none", TavrineRole::viewer);
    // Writes are queued, so wait here; otherwise a test could bind the form against half of the
    // data.
    test::waitForPendingWrites(*client.db);
  }
  // The body runs before the members are destroyed, so the database is still alive while the last
  // writes finish.
  ~PendingInvitationTest() override { test::waitForPendingWrites(*client.db); }

  // Used in the constructor and again in test bodies, where writing an organisation late plays a
  // backend that could not serve it earlier. Callers wait for the write themselves.
  void organization(const std::string& id, const std::string& name, bool deleted = false) {
    client.db->collection("organizations").document(id).setData({{"name", name}, {"isDeleted", deleted}});
  }
  void project(const std::string& id, const std::string& org, const std::string& name) {
    client.db->collection("projects").document(id).setData(
        {{"name", name}, {"organizationId", org}, {"isDeleted", false}, {"creationDate", docdb::Timestamp(1, 0)}});
  }
  // Writes a membership of bob that waits for an answer: status 42 is what the tests start from,
  // and an answer replaces it with 76 or 80. The inviter is "grace", the one id the inviter lookup
  // knows, and languages stay empty unless the caller gives some.
  void invitation(const std::string& id, const std::string& org, const std::string& project, TavrineRole role,
                  docdb::Array languages = {}) {
    client.db->collection("membership")
        .document(id)
        .setData({{"userId", "bob"},
                  {"orgId", org},
                  {"projectId", project},
                  {"role", std::string(toRaw(role))},
                  {"languages", languages},
                  {"invitationStatus", 42},
                  {"isDeleted", false},
                  {"createdBy", "grace"},
                  {"invitation", docdb::Map{{"email", "bob@example.com"}, {"createdBy", "grace"}}},
                  {"creationDate", docdb::Timestamp(5, 0)},
                  {"modifiedDate", docdb::Timestamp(5, 0)}});
  }
  // Flattens the rows to text such as "m1 Acme/App" so that order, organisation and project are
  // compared in one go. It reads the adapter afresh on each call, which is what makes it fit for
  // polling.
  std::vector<std::string> shownRows() {
    std::vector<std::string> out;
    for (const auto& r : adapter->pendingInvites()) out.push_back(r.membershipId + " " + r.orgName + "/" + r.projectName);
    return out;
  }
  // Turns the callback read into a blocking one. The lambda may capture the local promise by
  // reference because get() does not return before the callback has set the value. A read whose
  // callback never came would hang here, and the status is ignored.
  docdb::Map stored(const std::string& id) {
    std::promise<docdb::Map> data;
    client.db->collection("membership").document(id).getDocument(
        [&](const docdb::DocumentSnapshot& d, const docdb::Status&) { data.set_value(d.data()); });
    return data.get_future().get();
  }

  // Declaration order is initialisation order: the client needs the backend, the providers need
  // the client and languages, and the adapter needs nearly everything above it. Moving a member up
  // past one it uses would read an object not yet constructed.
  test::Backend backend;
  test::Client client = backend.client("bob");
  testing::TestRemoteStorage files;
  // Aliasing constructor with an empty owner: the pointer refers to the shared instance but owns
  // nothing, so destroying the fixture never deletes it.
  std::shared_ptr<const LanguageProvider> languages{std::shared_ptr<void>(), &LanguageProviderImpl::shared()};
  std::shared_ptr<MembershipProvider2> memberships = std::make_shared<MembershipProvider2>(
      client.networkQueue, client.networkScheduler, client.topLevel("membership"),
      std::make_shared<test::FakeRemoteSync>(), languages,
      std::make_shared<PermissionDecoderImpl>(std::make_shared<const TavrineRoles>()));
  // The user stream given here never emits, so the organisation provider gets no user from it. The
  // signed-in user reaches the adapter through Settings.
  std::shared_ptr<OrganizationProvider2> organizations = std::make_shared<OrganizationProvider2>(
      client.networkQueue, client.networkScheduler, client.organizations, std::make_shared<test::FakeRemoteSync>(),
      memberships, nullptr, rx::Observable<UserViewModel>::never(),
      std::make_shared<BatchWriteProviderImpl>(client.db), LegacyCountryProviderImpl::shared());
  std::shared_ptr<ProjectProvider> projects = std::make_shared<ProjectProvider>(
      client.networkQueue, client.projects, memberships, languages, files.remote, LegacyCountryProviderImpl::shared(),
      10, files.cacher, client.networkScheduler);
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<Resolver> resolver = std::make_shared<Resolver>();
  // The inviter's record; a lookup of anyone else finds nobody.
  InviterLookup inviters = [](const std::vector<std::string>& ids) {
    std::vector<UserViewModel> found;
    for (const auto& id : ids)
      if (id == "grace") {
        auto grace = UserViewModel::initEmpty();
        grace.id = "grace";
        grace.firstName = "Grace";
        grace.lastName = "Hopper";
        found.push_back(grace);
      }
    return rx::Observable<std::vector<UserViewModel>>::just(found);
  };
  // The immediate scheduler runs its work on the calling thread, while the network scheduler is
  // the client's own. Results therefore may arrive later than the call that caused them, which is
  // why the tests poll.
  std::shared_ptr<PendingInvitationAdapter> adapter = std::make_shared<PendingInvitationAdapter>(
      rx::ImmediateScheduler::instance(), client.networkScheduler, resolver, settings, nullptr, organizations,
      memberships, projects, inviters);
};

// An invitation linked to the account a moment ago shows before the backend
// has the link, and its organisation cannot be read until then: read again
// with the memberships, its row comes.
TEST_F(PendingInvitationTest, AnInvitationWhoseOrganisationCannotBeReadYetShowsOnceTheMembershipsAreReadAgain) {
  // Neither organisation o3 nor project p3 exists yet, so this sixth invitation is pending with
  // nothing to show.
  invitation("m6", "o3", "p3", TavrineRole::translator, {docdb::Value("de")});
  test::waitForPendingWrites(*client.db);
  adapter->bindForm();
  resolver->ready.onNext(true);
  // Still the three rows of the fixture: m6 is held back without disturbing the others.
  ASSERT_TRUE(test::eventually([&] { return shownRows().size() == 3; }));
  organization("o3", "Moore School");
  project("p3", "o3", "Eniac");
  test::waitForPendingWrites(*client.db);
  // Writing the organisation and project is followed by this signal, which stands for the
  // memberships being read again. The row count then has to go from 3 to 4.
  memberships->didModifyCollectionRelay.accept(true);
  ASSERT_TRUE(test::eventually([&] { return shownRows().size() == 4; }));
  EXPECT_EQ(shownRows().back(), "m6 Moore School/Eniac");
}

// A newly signed-up invitee belongs to no organisation, so none is ever
// selected: the invitations come once the memberships are loaded, each with
// its inviter, role and languages, and may be saved.
TEST_F(PendingInvitationTest, RowsPerInvitedProjectOnceTheMembershipsLoadedWithoutAnyOrganisationSelected) {
  // Subscribed before bindForm, so the validity sent during binding is recorded too.
  Events<ValidForm> validity(adapter->validFormRelay().asObservable());
  adapter->bindForm();
  resolver->ready.onNext(true);
  ASSERT_TRUE(test::eventually([&] { return shownRows().size() == 3; }));
  EXPECT_EQ(shownRows(), (std::vector<std::string>{"m1 Acme/App", "m2 Acme/Site",
                                                   "m3 Acme/" + platform::strings::localized("common_all")}));
  // The adapter keeps the invitations that have no row, m4 and m5, beside the three shown. Saving
  // relies on this to answer them as well.
  EXPECT_EQ(adapter->originalInvitations().size(), 5u);
  // Shown rows start selected, and those without a row are left out of the selection.
  EXPECT_EQ(adapter->selectedItemIds(), (std::set<std::string>{"m1", "m2", "m3"}));
  // Waited for separately, since the row count alone does not prove that the inviter's name has
  // been filled in.
  ASSERT_TRUE(test::eventually([&] { return adapter->pendingInvites()[0].inviterName == "Grace Hopper"; }));
  const auto rows = adapter->pendingInvites();
  EXPECT_EQ(rows[0].roleName, localizedTitle(TavrineRole::translator));
  // Looks for each language by itself, so neither the order of the names nor the separator is
  // fixed by the test.
  EXPECT_NE(rows[0].languageNames.find("German"), std::string::npos) << rows[0].languageNames;
  EXPECT_NE(rows[0].languageNames.find("French"), std::string::npos) << rows[0].languageNames;
  EXPECT_EQ(rows[2].roleName, localizedTitle(TavrineRole::owner));
  EXPECT_EQ(rows[2].languageNames, "") << "an owner's role covers every language";
  ASSERT_TRUE(test::eventually([&] { return validity.values().size() > 0 && validity.values().back().isFormValid &&
                                            validity.values().back().canUserEditEntity; }))
      << "Save is enabled without an organisation";
}

// Accepting stores status 76 and declining stores 80. With m2 cleared, m1 and m3 are accepted,
// while m2, m4 and m5 are declined; the last two never had a row but must not stay pending.
TEST_F(PendingInvitationTest, SavingAcceptsTheSelectedRowsAndDeclinesTheRestWithOneAnswerDate) {
  Events<EntityPayload> done(adapter->pendingInvitationStepCompleteRelay.asObservable());
  Events<CellSelection> marks(adapter->cellSelectionRelay.asObservable());
  std::vector<std::string> landedIn;
  // Records the organisation the adapter opens after saving. Names are collected in a list so that
  // a second call would show up.
  adapter->selectOrganization = [&](const OrganizationViewModel& org) { landedIn.push_back(org.name); };
  adapter->bindForm();
  resolver->ready.onNext(true);
  ASSERT_TRUE(test::eventually([&] { return shownRows().size() == 3; }));
  // Rows start selected, so toggling the second one, m2, clears it; the mark checked below
  // therefore says not selected.
  adapter->toggleInvitation(platform::ui::AnyHashable(adapter->pendingInvites()[1]));
  ASSERT_TRUE(marks.waitForValues(1));
  EXPECT_EQ(marks.values()[0].indexPath, (platform::ui::IndexPath{1, 1}));
  EXPECT_FALSE(marks.values()[0].selected);
  adapter->answerInvitations();
  ASSERT_TRUE(done.waitForValues(1));
  // Five answers for three rows: the payload covers the original invitations, not just what was
  // visible.
  EXPECT_EQ(done.values()[0].data.size(), 5u);
  EXPECT_EQ(done.values()[0].wizardStep, WizardStep::acceptInvitations);
  // Two accepted invitations belong to Acme, yet the organisation is opened once.
  EXPECT_EQ(landedIn, (std::vector<std::string>{"Acme"})) << "the invitee lands in the organisation accepted";
  test::waitForPendingWrites(*client.db);
  const std::map<std::string, std::int64_t> expected{{"m1", 76}, {"m2", 80}, {"m3", 76}, {"m4", 80}, {"m5", 80}};
  // Taken from the first document, m1 in map order, then compared with the rest. Dates stamped
  // separately per invitation would fail here.
  std::optional<docdb::Value> answeredAt;
  for (const auto& [id, status] : expected) {
    const auto data = stored(id);
    EXPECT_EQ(data.at("invitationStatus"), docdb::Value(status)) << id;
    EXPECT_EQ(data.at("modifiedBy"), docdb::Value("bob")) << id;
    if (!answeredAt) answeredAt = data.at("invitationAnswerDate");
    EXPECT_EQ(data.at("invitationAnswerDate"), *answeredAt) << id;
  }
  // Answered, the memberships no longer wait: the list empties.
  ASSERT_TRUE(test::eventually([&] { return adapter->originalInvitations().empty(); }));
}

// A new machine's cache has none of the invitations, then has them before
// their organisations' projects: no save is enabled until a row shows (one
// before would answer nothing, or decline what the user never saw); the rows
// come selected, and a save accepts them.
TEST_F(PendingInvitationTest, OnANewMachineSaveWaitsForTheInvitationsAndAcceptsWhatItShows) {
  // No owner's invitation, whose row needs no project.
  client.db->collection("membership").document("m3").setData({{"isDeleted", true}}, true);
  // Without this wait the second client could still receive m3 as a live invitation and show three
  // rows instead of two.
  test::waitForPendingWrites(*client.db);
  // A second client of the same backend with its own database object. The user is still bob,
  // because the Settings object is shared with the fixture.
  test::Client fresh = backend.client("bob-elsewhere");
  auto freshMemberships = std::make_shared<MembershipProvider2>(
      fresh.networkQueue, fresh.networkScheduler, fresh.topLevel("membership"), std::make_shared<test::FakeRemoteSync>(),
      languages, std::make_shared<PermissionDecoderImpl>(std::make_shared<const TavrineRoles>()));
  // Built from the fresh client's providers throughout. Passing in one of the fixture's providers
  // would let data already loaded there hide the slow start under test.
  auto freshAdapter = std::make_shared<PendingInvitationAdapter>(
      rx::ImmediateScheduler::instance(), fresh.networkScheduler, resolver, settings, nullptr,
      std::make_shared<OrganizationProvider2>(fresh.networkQueue, fresh.networkScheduler, fresh.organizations,
                                              std::make_shared<test::FakeRemoteSync>(), freshMemberships, nullptr,
                                              rx::Observable<UserViewModel>::never(),
                                              std::make_shared<BatchWriteProviderImpl>(fresh.db),
                                              LegacyCountryProviderImpl::shared()),
      freshMemberships,
      std::make_shared<ProjectProvider>(fresh.networkQueue, fresh.projects, freshMemberships, languages, files.remote,
                                        LegacyCountryProviderImpl::shared(), 10, files.cacher, fresh.networkScheduler),
      inviters);
  Events<ValidForm> validity(freshAdapter->validFormRelay().asObservable());
  // Atomic because the relay may call the subscriber on another thread than the one that reads the
  // count at the end.
  std::atomic<int> savableWithoutRows{0};
  // The adapter owns the relay that keeps this subscription, so a strong capture would make the
  // adapter keep itself alive.
  std::weak_ptr<PendingInvitationAdapter> weak = freshAdapter;
  auto watch = freshAdapter->validFormRelay().asObservable().subscribe([&savableWithoutRows, weak](const ValidForm& v) {
    // Checked at the moment of each validity value; looking after the rows have come would miss a
    // Save enabled too early.
    if (auto a = weak.lock(); a && v.isFormValid && a->pendingInvites().empty()) ++savableWithoutRows;
  });
  Events<EntityPayload> done(freshAdapter->pendingInvitationStepCompleteRelay.asObservable());
  freshAdapter->bindForm();
  resolver->ready.onNext(true);
  // m1 and m2 are left as rows, because m3 was marked deleted above.
  ASSERT_TRUE(test::eventually([&] { return freshAdapter->pendingInvites().size() == 2; }));
  ASSERT_TRUE(test::eventually([&] { return !validity.values().empty() && validity.values().back().isFormValid; }));
  freshAdapter->answerInvitations();
  ASSERT_TRUE(done.waitForValues(1));
  test::waitForPendingWrites(*fresh.db);
  // Four answers: the two rows plus m4 and m5, which have none.
  EXPECT_EQ(done.values()[0].data.size(), 4u);
  EXPECT_EQ(stored("m1").at("invitationStatus"), docdb::Value(76)) << "accepted";
  EXPECT_EQ(savableWithoutRows, 0) << "Save enabled with no invitation shown";
  // Ended before the locals go away, since the subscriber writes to the counter by reference.
  watch.dispose();
  freshAdapter->tearDown();
}

// The rows come again (a project of the organisation changed): a row the user cleared stays cleared.
TEST_F(PendingInvitationTest, ARowTheUserClearedStaysClearedWhenTheRowsComeAgain) {
  Events<bool> reloads(adapter->reloadViewRelay.asObservable());
  adapter->bindForm();
  resolver->ready.onNext(true);
  ASSERT_TRUE(test::eventually([&] { return shownRows().size() == 3; }));
  adapter->toggleInvitation(platform::ui::AnyHashable(adapter->pendingInvites()[1]));
  ASSERT_EQ(adapter->selectedItemIds(), (std::set<std::string>{"m1", "m3"}));
  // Counted before the write, so the wait below needs a reload that comes later. Without it the
  // checks could pass on the old rows.
  const auto before = reloads.values().size();
  // The new project belongs to Acme but no invitation names it: the rows are rebuilt, their number
  // stays 3, and the cleared m2 must not return to the selection.
  project("p3", "o1", "Docs");
  ASSERT_TRUE(test::eventually([&] { return reloads.values().size() > before; }));
  EXPECT_EQ(shownRows().size(), 3u);
  EXPECT_EQ(adapter->selectedItemIds(), (std::set<std::string>{"m1", "m3"}));
}

// The user is changed to carol, who has no membership documents, before the form is bound. The
// title, info and save sections still hold one row each, and saving still completes, with an empty
// payload, so whoever waits for the step is not left hanging.
TEST_F(PendingInvitationTest, WithoutInvitationsTheFormStillShowsItsFixedRowsAndSavingReportsNothing) {
  auto other = UserViewModel::initEmpty();
  other.id = "carol";
  settings->user.accept(other);
  Events<EntityPayload> done(adapter->pendingInvitationStepCompleteRelay.asObservable());
  adapter->bindForm();
  resolver->ready.onNext(true);
  adapter->runningInMac = false;
  EXPECT_EQ(adapter->items(PendingInvitationSection::pendingInviteTitle).size(), 1u);
  EXPECT_EQ(adapter->items(PendingInvitationSection::additionalInfo).size(), 1u);
  EXPECT_EQ(adapter->items(PendingInvitationSection::saveInvites).size(), 1u);
  adapter->answerInvitations();
  ASSERT_TRUE(done.waitForValues(1));
  EXPECT_TRUE(done.values()[0].data.empty());
}

}  // namespace pending_invitation_adapter_tests
}  // namespace tavrine
