/*
 * Runs the two organisation providers against a test backend and checks what they read, write and
 * leave behind. Machine ties one user's client, membership provider and newer provider together,
 * and olderOf puts the older provider over those same collaborators. Tests seed raw documents or
 * call save, then collect what a stream emits in Events and wait for it, because results arrive
 * asynchronously. Tests of both providers run the same steps through a table of save functions and
 * compare what storedOnServer reads back. The backend has to exist before a Machine, which takes
 * its client from it.
 */
#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/organizations/providers/OrganizationProvider.h"
#include "Tavrine/organizations/providers/OrganizationProvider2.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/rx/BehaviorSubject.h"

namespace tavrine {
namespace organization_provider_tests {

namespace docdb = platform::docdb;
namespace rx = platform::rx;
using test::Events;
using Organizations = std::vector<OrganizationViewModel>;

// One member's machine: the membership and organisation providers over its own client.
struct Machine {
  // The language provider is passed as a shared_ptr with an empty owner, so it points at the
  // shared instance without ever deleting it. The signed-in user sits in a BehaviorSubject, which
  // replays its latest value, so a save that subscribes later still receives the user it waits
  // for.
  Machine(test::Backend& backend, const std::string& userId)
      : client(backend.client(userId)),
        memberships(std::make_shared<MembershipProvider2>(
            client.networkQueue, client.networkScheduler, client.topLevel("membership"),
            std::make_shared<test::FakeRemoteSync>(),
            std::shared_ptr<const LanguageProvider>(std::shared_ptr<void>(), &LanguageProviderImpl::shared()),
            std::make_shared<PermissionDecoderImpl>(std::make_shared<const TavrineRoles>()))),
        userId(userId),
        user(std::make_shared<rx::BehaviorSubject<UserViewModel>>(signedIn(userId))),
        organizations(std::make_shared<OrganizationProvider2>(
            client.networkQueue, client.networkScheduler, client.organizations,
            std::make_shared<test::FakeRemoteSync>(), memberships, nullptr, user->asObservable(),
            std::make_shared<BatchWriteProviderImpl>(client.db), LegacyCountryProviderImpl::shared())) {}

  // Sets the id alone; the other fields keep their defaults.
  static UserViewModel signedIn(const std::string& id) {
    UserViewModel u;
    u.id = id;
    return u;
  }
  // Writes a raw membership document for this machine's own user, bypassing the provider. The call
  // does not wait for the write, so a test that needs the document on the backend calls
  // waitForPendingWrites afterwards. The default status is one the list test expects to be listed;
  // the same test passes 20 for a membership that must stay out.
  void membership(const std::string& id, const std::string& org, int status = 76, bool deleted = false) {
    client.db->collection("membership")
        .document(id)
        .setData({{"userId", userId},
                  {"orgId", org},
                  {"projectId", ""},
                  {"role", "viewer"},
                  {"invitationStatus", std::int64_t{status}},
                  {"isDeleted", deleted},
                  {"modifiedDate", docdb::Timestamp::now()}});
  }

  // Members are initialised in this order, whatever the constructor's list says: memberships needs
  // client, and organizations needs client, memberships and user. Moving organizations up would
  // hand it members that are not yet constructed.
  test::Client client;
  std::shared_ptr<MembershipProvider2> memberships;
  std::string userId;
  std::shared_ptr<rx::BehaviorSubject<UserViewModel>> user;
  std::shared_ptr<OrganizationProvider2> organizations;
};

// The dates stay as initEmpty sets them. The save tests rely on creation and modification date
// being equal, since that is what makes save treat the organisation as new and add the owner
// membership.
OrganizationViewModel organization(const std::string& id, const std::string& name) {
  auto o = OrganizationViewModel::initEmpty();
  o.id = id;
  o.name = name;
  o.createdBy = o.modifiedBy = "alice";
  return o;
}

DbQueryParams byUser(const std::string& userId) {
  DbQueryParams p;
  p.userId = userId;
  return p;
}

// Keeps the order of the list, so comparing the result with a literal checks the sorting as well
// as the contents.
std::vector<std::string> ids(const Organizations& list) {
  std::vector<std::string> out;
  for (const auto& o : list) out.push_back(o.id);
  return out;
}

DbQueryParams batch(std::vector<std::string> ids) {
  DbQueryParams p;
  p.batchOfOrgIds = std::move(ids);
  return p;
}

// Alice writes and Bob reads through a client of his own, so the documents have to travel through
// the backend. That is why the pending writes are awaited before the read.
TEST(OrganizationProvider2Test, ReadsABatchByDocumentIdSortedAndWithoutDeleted) {
  test::Backend backend;
  Machine alice(backend, "alice");
  Machine bob(backend, "bob");
  auto orgs = alice.client.db->collection("organizations");
  // A stored "id" that disagrees with the document id is overwritten by it.
  orgs.document("o1").setData({{"id", "stale"}, {"name", "beta"}});
  orgs.document("o2").setData({{"name", "Alpha"}});
  // Part of the requested batch, so its absence from the result is due to the deleted flag alone.
  orgs.document("o3").setData({{"name", "Gamma"}, {"isDeleted", true}});
  // A decoy: its stored "id" is in the batch but its document id is not. A query on the stored
  // field would return o4 and miss o1, whose stored id is "stale".
  orgs.document("o4").setData({{"id", "o1"}, {"name", "Other"}});
  test::waitForPendingWrites(*alice.client.db);

  Events<Organizations> read(bob.organizations->fetchEntities(batch({"o1", "o2", "o3"}), true));
  ASSERT_TRUE(read.waitForValues(1));
  const auto list = read.values().back();
  EXPECT_EQ(ids(list), (std::vector<std::string>{"o2", "o1"}));  // "beta" after "Alpha" without regard to case
  EXPECT_TRUE(list[1].tagsHaveColors);

  EXPECT_EQ(bob.organizations->dataEntityType(), DataEntityType::organization);
  // Parameters without a batch yield no query at all, and queryFor turns such a case into an
  // error, here for parameters that carry only an orgId.
  EXPECT_FALSE(bob.organizations->queryParams(DbQueryParams{}, std::nullopt));
  DbQueryParams byOrg;
  byOrg.orgId = "o1";
  EXPECT_THROW(bob.organizations->queryFor(byOrg, std::nullopt), TavrineError);
}

TEST(OrganizationProvider2Test, ANewOrganisationIsWrittenWithItsOwnerAndReachesTheOwnersList) {
  test::Backend backend;
  Machine alice(backend, "alice");
  // Subscribed before anything is saved, so the organisation can reach this list only through an
  // update that follows the save.
  Events<Organizations> list(alice.organizations->entityStreamUserId("alice"));

  const auto acme = organization("o1", "Acme");
  Events<OrganizationViewModel> saved(alice.organizations->save(acme).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  EXPECT_EQ(saved.values().front(), acme);

  // Both documents are there, the owner membership accepted and dated as the organisation.
  Events<std::vector<MembershipViewModel>> owners(alice.memberships->fetchEntities(byUser("alice"), true));
  ASSERT_TRUE(owners.waitForValues(1));
  const auto members = owners.values().back();
  ASSERT_EQ(members.size(), 1u);
  EXPECT_EQ(members[0].orgId, "o1");
  EXPECT_EQ(members[0].role, TavrineRole::owner);
  EXPECT_EQ(members[0].invitationStatus, InvitationStatus::accepted);
  EXPECT_EQ(members[0].creationDate, acme.creationDate);
  ASSERT_TRUE(test::eventually([&] { return !list.values().empty() && ids(list.values().back()) == std::vector<std::string>{"o1"}; }));

  // An existing organisation replaces its document and adds no membership.
  auto renamed = acme.withStripeCustomerId("cus_1", docdb::Timestamp::now());
  renamed.name = "Acme Ltd";
  Events<OrganizationViewModel> again(alice.organizations->save(renamed).asObservable());
  ASSERT_TRUE(again.waitForValues(1));
  // No membership is written this time, so the new name depends on the reload that saving an
  // existing organisation signals.
  ASSERT_TRUE(test::eventually([&] { return !list.values().empty() && list.values().back().front().name == "Acme Ltd"; }));
  Events<std::vector<MembershipViewModel>> after(alice.memberships->fetchEntities(byUser("alice"), true));
  ASSERT_TRUE(after.waitForValues(1));
  EXPECT_EQ(after.values().back().size(), 1u);

  // An empty id has to end in an error and not in a silent completion, so the caller learns that
  // nothing was stored.
  Events<OrganizationViewModel> blank(alice.organizations->save(organization("", "No id")).asObservable());
  EXPECT_TRUE(blank.waitForError());
}

TEST(OrganizationProvider2Test, ListsTheOrganisationsOfAcceptedMembershipsInBatches) {
  test::Backend backend;
  Machine bob(backend, "bob");
  auto orgs = bob.client.db->collection("organizations");
  // Counting from 100 keeps the names equally long, so sorting them as text matches the numeric
  // order. With plain numbers "Org 10" would come before "Org 2", and the checks on the first and
  // last name would not hold.
  for (int i = 0; i < 12; ++i) orgs.document("o" + std::to_string(i)).setData({{"name", "Org " + std::to_string(100 + i)}});
  for (int i = 0; i < 12; ++i) bob.membership("m" + std::to_string(i), "o" + std::to_string(i));
  bob.membership("pending", "o-pending", 20);
  // The organisation of the unaccepted membership does exist, so a missing entry shows that the
  // status was filtered and not that the record was absent.
  orgs.document("o-pending").setData({{"name", "Pending"}});
  test::waitForPendingWrites(*bob.client.db);

  Events<Organizations> list(bob.organizations->entityStreamUserId("bob"));
  // Waits for exactly 12, so a partial list on the way does no harm, while a list that also held
  // the pending organisation would have 13 and never match.
  ASSERT_TRUE(test::eventually([&] { return !list.values().empty() && list.values().back().size() == 12; }));
  EXPECT_EQ(list.values().back().front().name, "Org 100");
  EXPECT_EQ(list.values().back().back().name, "Org 111");

  Events<Organizations> none(bob.organizations->entityStreamUserId(""));
  // Absence can only be shown by letting time pass, so a passing run spends the full 200 ms here.
  EXPECT_FALSE(none.waitForValues(1, std::chrono::milliseconds(200)));
}

// The older provider over the same collaborators as the machine's newer one.
std::shared_ptr<OrganizationProvider> olderOf(Machine& m) {
  // Each call builds a new provider, so a test that checks state across several saves has to keep
  // one, as the clean-up steps below do.
  return std::make_shared<OrganizationProvider>(
      m.client.networkQueue, m.client.networkScheduler, m.client.organizations, m.memberships,
      std::make_shared<const OrganizationProvider::Batches>(10), m.user->asObservable(),
      std::make_shared<BatchWriteProviderImpl>(m.client.db), LegacyCountryProviderImpl::shared());
}

using Save = std::function<rx::Single<OrganizationViewModel>(Machine&, const OrganizationViewModel&)>;
// The order matters: the comparison below takes index 0 as the newer provider and 1 as the older.
// The older entry lets go of its provider as soon as save returns, so the Single it hands back
// must keep whatever it still needs.
const std::vector<std::pair<std::string, Save>> bothProviders{
    {"newer", [](Machine& m, const OrganizationViewModel& o) { return m.organizations->save(o); }},
    {"older", [](Machine& m, const OrganizationViewModel& o) { return olderOf(m)->save(o); }}};

// What the server holds: the organisation's document (empty when there is
// none) and the user's memberships.
struct Stored {
  docdb::Map organization;
  std::vector<MembershipViewModel> memberships;
};
// Asks the server and not the local cache for the organisation, and blocks on the promise until
// the callback has run. That wait also keeps the captured reference to the promise valid.
// Memberships are read for the machine's own user, so another user's would not show up.
Stored storedOnServer(Machine& m, const std::string& orgId) {
  std::promise<docdb::Map> data;
  m.client.db->collection("organizations").document(orgId).getDocument(
      docdb::Source::Server,
      [&](const docdb::DocumentSnapshot& s, const docdb::Status&) { data.set_value(s.exists() ? s.data() : docdb::Map{}); });
  Stored out;
  out.organization = data.get_future().get();
  Events<std::vector<MembershipViewModel>> read(m.memberships->fetchEntities(byUser(m.userId), true));
  EXPECT_TRUE(read.waitForValues(1));
  // The expectation above records a failure but does not stop the function, and back() on an empty
  // vector would be undefined.
  if (!read.values().empty()) out.memberships = read.values().back();
  return out;
}

// Both runs save the same acme value, dates included, so the stored documents can be compared
// whole. Each run has its own backend; on a shared one the second would find the first one's
// document and membership.
TEST(OrganizationProviderTest, SavesANewOrganisationAsTheNewerProviderDoesAndKeepsNoListener) {
  const auto acme = organization("o1", "Acme");
  std::vector<Stored> results;
  for (const auto& [name, save] : bothProviders) {
    SCOPED_TRACE(name);
    test::Backend backend;
    Machine alice(backend, "alice");
    Events<OrganizationViewModel> saved(save(alice, acme).asObservable());
    ASSERT_TRUE(saved.waitForValues(1));
    EXPECT_EQ(saved.values().front(), acme);
    results.push_back(storedOnServer(alice, "o1"));
    ASSERT_EQ(results.back().memberships.size(), 1u);
  }
  // One document, and one owner membership that differs in its new id alone.
  EXPECT_FALSE(results[0].organization.empty());
  EXPECT_EQ(results[0].organization, results[1].organization);
  auto newer = results[0].memberships.front();
  auto older = results[1].memberships.front();
  EXPECT_EQ(older.role, TavrineRole::owner);
  EXPECT_FALSE(older.id.empty());
  // Each save generates its own membership id, so the ids are blanked before the comparison, after
  // the older one was checked to be non-empty.
  newer.id = older.id = "";
  EXPECT_EQ(newer, older);

  // An existing organisation replaces its document, adds no membership, and
  // the clean-up leaves the provider as usable as before.
  test::Backend backend;
  Machine alice(backend, "alice");
  auto provider = olderOf(alice);
  Events<OrganizationViewModel> created(provider->save(acme).asObservable());
  ASSERT_TRUE(created.waitForValues(1));
  // The same provider is used again after the clean-up, so signing out must drop its listeners
  // without disabling later saves.
  provider->signOutCleanUp();
  EXPECT_EQ(provider->listenerCount(), 0u);
  auto renamed = acme;
  renamed.name = "Acme Ltd";
  // Sixty seconds later than before, so the two dates differ and save takes the path for an
  // existing organisation. With equal dates it would count as new and a second owner membership
  // would be added.
  renamed.modifiedDate = docdb::Timestamp(acme.modifiedDate.seconds() + 60, 0);
  Events<OrganizationViewModel> again(provider->save(renamed).asObservable());
  ASSERT_TRUE(again.waitForValues(1));
  const auto after = storedOnServer(alice, "o1");
  EXPECT_EQ(after.organization.at("name"), docdb::Value("Acme Ltd"));
  EXPECT_EQ(after.memberships.size(), 1u);
}

TEST(OrganizationProviderTest, ARefusedWriteFailsWithTheOrganisationErrorAndWritesNoMembership) {
  for (const auto& [name, save] : bothProviders) {
    SCOPED_TRACE(name);
    test::Backend backend;
    Machine alice(backend, "alice");
    // Set before the save, so the batch with the organisation and its owner membership is refused
    // as a whole.
    backend.backend->setRejectWrites(true);
    Events<OrganizationViewModel> saved(save(alice, organization("o1", "Acme")).asObservable());
    ASSERT_TRUE(saved.waitForError());
    const auto error = castToTavrineError(saved.error());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), TavrineError::Case::cannotCreateOrUpdateOrganization);
    EXPECT_TRUE(error->first() && !error->first()->empty()) << "the database's words";
    backend.backend->setRejectWrites(false);
    // Both halves are checked, because a membership left behind without its organisation would be
    // as wrong as the reverse.
    const auto stored = storedOnServer(alice, "o1");
    EXPECT_TRUE(stored.organization.empty());
    EXPECT_TRUE(stored.memberships.empty());
  }
}

}  // namespace organization_provider_tests
}  // namespace tavrine
