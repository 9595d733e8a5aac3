/*
 * Checks what each workflow lists, who may be picked and when the create-new card appears, by
 * calling the adapter's steps on hand-made memberships. The fixture passes null providers, so its
 * tests do not bind; they feed reshape or applyMembers directly. The last test takes the whole
 * path instead: memberships are written to a stored organisation, bind and the resolver's ready
 * signal start the stream, and the checks wait until the list has caught up.
 */
#include <gtest/gtest.h>

#include "Tavrine/modules/members/adapters/ManageMembersAdapter.h"
#include "Tavrine/modules/members/adapters/MemberAdaptersTestSupport.h"
#include "Tavrine/tasks/LangAssignment.h"
#include "Tavrine/ui_kit/InfoAlert.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace manage_members_adapter_tests {

namespace rx = platform::rx;
using platform::strings::localized;
using namespace membertest;
using Ids = std::vector<std::string>;

// The comparisons are of sequences, so they check the order of the rows as well. Hand-made
// memberships have ids of the form m-user-project, which makes Bob's, having no project, "m-bob-".
Ids idsOf(const ProjectMembers& members) {
  Ids out;
  for (const auto& m : members) out.push_back(m.id);
  return out;
}

KnownLanguage language(const std::string& localeId, const std::string& name) {
  // Starts from the unknown language, so fields these tests do not set keep its values.
  auto l = KnownLanguage::makeUnknown();
  l.id = l.localeId = localeId;
  l.localizedNameAndCountry = name;
  return l;
}

class ManageMembersTest : public ::testing::Test {
 protected:
  // The body runs after the member initialisers, so the adapter declared further down already
  // exists here.
  ManageMembersTest() {
    adapter->currentProject.id = "p1";
    adapter->currentOrg.id = "o1";
  }
  // Bob owns the organisation; Alice works on p1 and p2, Carol on p2, Dan is invited to p1.
  ProjectMembers organisation() const {
    // The order matters: Alice's p1 membership comes before her p2 one, so it is the one that
    // stays when each user is listed once. Bob's empty project makes him an owner of the whole
    // organisation.
    return {member("bob", "Bob", "", TavrineRole::owner), member("alice", "Alice", "p1"),
            member("alice", "Alice", "p2"), member("carol", "Carol", "p2"),
            member("dan", "Dan", "p1", TavrineRole::translator, InvitationStatus::notRespondedYet)};
  }

  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<Resolver> resolver = std::make_shared<Resolver>();
  std::shared_ptr<ManageMembersAdapter> adapter = std::make_shared<ManageMembersAdapter>(
      rx::ImmediateScheduler::instance(), rx::ImmediateScheduler::instance(), nullptr, settings, resolver, nullptr);
};

TEST_F(ManageMembersTest, EachWorkflowShowsItsShareOfTheOrganisation) {
  struct Case {
    ViewWorkflow workflow;
    Ids shown;
  };
  // viewEntity and selectEntity show the same ids for different reasons: the first drops
  // m-alice-p2 as a second membership of one user, the second because it is already selected.
  for (const Case& c : std::vector<Case>{
           {ViewWorkflow::manageEntity, {"m-bob-", "m-alice-p1", "m-dan-p1"}},
           {ViewWorkflow::viewEntity, {"m-bob-", "m-alice-p1", "m-carol-p2", "m-dan-p1"}},
           {ViewWorkflow::taskCreation, {"m-bob-", "m-alice-p1"}},
           {ViewWorkflow::selectEntity, {"m-bob-", "m-alice-p1", "m-carol-p2", "m-dan-p1"}},
           {ViewWorkflow::displayOnlyFilteredItems, {"m-alice-p2"}},
           {ViewWorkflow::filterCreation, idsOf(organisation())},
           {ViewWorkflow::initialProjectCreation, {"m-bob-", "m-alice-p1", "m-carol-p2", "m-dan-p1"}},
       }) {
    adapter->setWorkflow(c.workflow);
    // Set for every case, though only selectEntity and the display-only workflow react to it; the
    // other rows show that it is ignored there.
    adapter->previouslySelectedEntityIds = {"m-alice-p2"};
    // Filter first, then reshape, the order in which the live stream applies them.
    EXPECT_EQ(idsOf(adapter->reshape(adapter->withWorkflowFilter(organisation()))), c.shown)
        << toRaw(c.workflow);
  }
}

// A new project's Members step lists each person once, however many records their address has
// (an invitation's record beside the account's, an address written in capitals) or by number.
TEST_F(ManageMembersTest, ANewProjectsMembersStepListsEachAddressOnce) {
  // Everyone is called Dan and has yet to answer, so nothing but the contact and the user id can
  // tell people apart, and pending invitations are shown to stay in the list.
  const auto as = [](std::string userId, std::string projectId, std::string email, std::string phone = "") {
    auto m = member(userId, "Dan", projectId, TavrineRole::translator, InvitationStatus::notRespondedYet);
    m.email = std::move(email);
    m.phoneNumber = std::move(phone);
    return m;
  };
  struct Case {
    const char* what;
    ProjectMembers members;
    Ids shown;
  };
  // The fixture's project is p1. In the first case u2's membership therefore takes the place of
  // u1's, though it comes second; in the next the first is already of p1 and stays. Records
  // without any contact fall back to the user id and remain separate.
  for (const Case& c : std::vector<Case>{
           {"two records of one address", {as("u1", "p2", "dan@example.org"), as("u2", "p1", "Dan@Example.org")}, {"m-u2-p1"}},
           {"the project's own first", {as("u1", "p1", "dan@example.org"), as("u2", "p2", "dan@example.org")}, {"m-u1-p1"}},
           {"one number written two ways",
            {as("u1", "p1", "", "+44|~|7911123456"), as("u2", "p1", "", "+44|~|07911 123456")},
            {"m-u1-p1"}},
           {"no address: each record", {as("u1", "p1", ""), as("u2", "p1", "")}, {"m-u1-p1", "m-u2-p1"}},
           {"two people", {as("u1", "p1", "dan@example.org"), as("u2", "p1", "eve@example.org")}, {"m-u1-p1", "m-u2-p1"}},
       }) {
    adapter->setWorkflow(ViewWorkflow::initialProjectCreation);
    EXPECT_EQ(idsOf(adapter->reshape(c.members)), c.shown) << c.what;
  }
}

TEST_F(ManageMembersTest, TheCreateNewCardIsForEditorsOutsideTheViewingAndPickingWorkflows) {
  struct Case {
    ViewWorkflow workflow;
    bool canEdit, offered;
  };
  for (const Case& c : std::vector<Case>{{ViewWorkflow::manageEntity, true, true},
                                         {ViewWorkflow::manageEntity, false, false},
                                         {ViewWorkflow::selectEntity, true, true},
                                         {ViewWorkflow::viewEntity, true, false},
                                         {ViewWorkflow::filterCreation, true, false},
                                         {ViewWorkflow::exportTemplateCreation, true, false},
                                         {ViewWorkflow::taskCreation, true, false}}) {
    adapter->setWorkflow(c.workflow);
    adapter->canUserEditEntity = c.canEdit;
    const auto card = adapter->items(ManageMembersSection::createNewProjectMember);
    // An assertion that stops the test, because card[0] is read below and must exist.
    ASSERT_EQ(card.size(), c.offered ? 1u : 0u) << toRaw(c.workflow) << " " << c.canEdit;
    if (!c.offered) continue;
    const auto* model = card[0].as<CreateNewViewModel>();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->addNewEntityTitle, localized("create_a_new_member_title"));
    EXPECT_EQ(model->addNewEntityIconName, "icon_invite_member");
    EXPECT_EQ(model->entityType, EntityType::projectMember);
  }
}

TEST_F(ManageMembersTest, AMemberIsPickedForATaskLanguageOnlyWithAccessToIt) {
  test::Events<InfoAlert> alerts(adapter->infoAlert.asObservable());
  const auto french = language("fr", "French (France)");
  auto everything = member("bob", "Bob", "p1");
  // The marker for all languages is enough by itself; French is not named.
  everything.languageAccess = {KnownLanguage::makeAllLanguages()};
  auto speaksFrench = member("alice", "Alice", "p1");
  // The requested language stands second, so a match anywhere in the list must count.
  speaksFrench.languageAccess = {language("de", "German"), french};
  auto none = member("carol", "Carol", "p1");
  adapter->setWorkflow(ViewWorkflow::taskCreation);
  // canSelectItem looks the row up in the filtered list, so the members have to be applied before
  // any path means something. Their order gives the item numbers used below.
  adapter->applyMembers({everything, speaksFrench, none});
  const platform::ui::IndexPath bob{0, 0}, alice{0, 1}, carol{0, 2}, card{1, 0};

  // Without a language assignment asking, anybody may be picked.
  EXPECT_TRUE(adapter->canSelectItem(carol));
  LangAssignmentViewModel assignment;
  assignment.language = french;
  adapter->dataSelectionRequester = platform::ui::AnyHashable(assignment);
  EXPECT_TRUE(adapter->canSelectItem(bob));
  EXPECT_TRUE(adapter->canSelectItem(alice));
  // Permitted picks stay silent; the refusal that follows accounts for the single alert.
  EXPECT_TRUE(alerts.values().empty());
  EXPECT_FALSE(adapter->canSelectItem(carol));
  ASSERT_EQ(alerts.values().size(), 1u);
  EXPECT_EQ(alerts.values()[0].title, localized("select_member"));
  EXPECT_NE(alerts.values()[0].message.find("French (France)"), std::string::npos) << alerts.values()[0].message;
  // The card's section is refused before the workflow or the language is looked at.
  EXPECT_FALSE(adapter->canSelectItem(card));

  // The French assignment is still the requester here, yet Carol can be picked in two of these
  // workflows: the language rule belongs to taskCreation alone.
  for (auto [workflow, selectable] : {std::pair{ViewWorkflow::selectEntity, true}, {ViewWorkflow::filterCreation, true},
                                      {ViewWorkflow::manageEntity, false}, {ViewWorkflow::viewEntity, false}}) {
    adapter->setWorkflow(workflow);
    EXPECT_EQ(adapter->canSelectItem(carol), selectable) << toRaw(workflow);
  }
}

TEST_F(ManageMembersTest, SearchMatchesDisplayNamesAndAnEmptyQueryShowsEveryoneAgain) {
  adapter->applyMembers(organisation());
  // The spaces around the query are ignored, and so is case: "ali" finds both of Alice's
  // memberships, which keep their order.
  adapter->applyWithSearchQuery(" ali ");
  EXPECT_EQ(idsOf(adapter->filteredEntityList), (Ids{"m-alice-p1", "m-alice-p2"}));
  adapter->applyWithSearchQuery("");
  // The full list was kept beside the filtered one, so clearing the query needs no new delivery.
  EXPECT_EQ(adapter->filteredEntityList.size(), organisation().size());
}

// Managing a project: the owner and the project's members, live, the first
// application without animation and later ones with it.
TEST(ManageMembersStream, ManagedListFollowsTheStoredMembershipsOfTheProject) {
  StoredOrganisation stored;
  for (const auto& [id, first] : {std::pair{"alice", "Alice"}, {"bob", "Bob"}, {"carol", "Carol"}, {"dan", "Dan"}})
    stored.writeUser(id, first);
  // Bob owns the organisation without a project and Alice works on p1, so these two make up the
  // list of p1. Carol's p2 membership is there to be left out.
  stored.writeMembership("m1", "bob", "o1", "", InvitationStatus::accepted, TavrineRole::owner);
  stored.writeMembership("m2", "alice", "o1", "p1", InvitationStatus::accepted);
  stored.writeMembership("m3", "carol", "o1", "p2", InvitationStatus::accepted);
  // Lets the writes finish first, so the adapter's opening read can find all three memberships.
  test::waitForPendingWrites(*stored.client.db);

  auto settings = std::make_shared<Settings>();
  auto resolver = std::make_shared<Resolver>();
  // Unlike the fixture, this adapter reads on the stored client's own network scheduler. Results
  // arrive later, which is why the checks below poll with eventually.
  auto adapter = std::make_shared<ManageMembersAdapter>(rx::ImmediateScheduler::instance(),
                                                        stored.client.networkScheduler, nullptr, settings, resolver,
                                                        stored.orgMembers);
  // Recorded from before bind, so the very first reload, the one without animation, is caught.
  test::Events<bool> reloads(adapter->reloadDataRelay.asObservable());
  settings->select("carol", "o1", "p1");
  adapter->bind();
  resolver->ready.onNext(true);
  ASSERT_TRUE(test::eventually([&] { return adapter->filteredEntityList.size() == 2; }));
  EXPECT_EQ(idsOf(adapter->filteredEntityList), (Ids{"m2", "m1"}));  // the join's order: by name

  // Nothing is asked of the adapter here: the saved membership has to reach the list through the
  // stream that is already open.
  stored.saveMembership("m4", "dan", "p1");
  ASSERT_TRUE(test::eventually([&] { return adapter->filteredEntityList.size() == 3; }));
  // At least two, not exactly two, since the stream may deliver more often than the data visibly
  // changes. Only the first and the last reload are judged.
  ASSERT_GE(reloads.values().size(), 2u);
  EXPECT_FALSE(reloads.values().front());
  EXPECT_TRUE(reloads.values().back());

  // The resynchronisation reads the project's share again from the server.
  test::Events<ProjectMembers> fetched(adapter->primaryQuery(true));
  ASSERT_TRUE(test::eventually([&] { return !fetched.values().empty(); }));
  // By name the order is Alice, Bob, Dan, so Dan's m4 comes last; m3 is missing because the query
  // cuts its result to p1.
  EXPECT_EQ(idsOf(fetched.values().back()), (Ids{"m2", "m1", "m4"}));
  // Replacing the bag disposes the live subscriptions first, so the remaining writes finish
  // without feeding the adapter any more.
  adapter->disposeBag = rx::DisposeBag();
  test::waitForPendingWrites(*stored.client.db);
}

}  // namespace manage_members_adapter_tests
}  // namespace tavrine
