/*
 * Drives the newer and the older membership provider against a test backend, then reads the stored
 * documents back from the client's cache to see what a write left behind. Records are built by one
 * helper, saved through a provider and waited for, so the steps of a test happen in the order
 * written. Raw documents are read past the providers, which shows retirements that a provider's
 * answer would not. The two scenarios in which saving one membership retires others run once per
 * provider on the same backend, kept apart by ids and users that carry the provider's name.
 */
#include <gtest/gtest.h>

#include <functional>
#include <future>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/members/MembershipProvider.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/TavrineError.h"

namespace tavrine {
namespace membership_provider_tests {

namespace docdb = platform::docdb;
using Memberships = std::vector<MembershipViewModel>;

// The language provider is a shared process-wide object, so it is wrapped with an empty owner: the
// pointer works, but releasing it deletes nothing.
std::shared_ptr<MembershipProvider2> providerOf(const test::Client& client) {
  return std::make_shared<MembershipProvider2>(
      client.networkQueue, client.networkScheduler, client.topLevel("membership"),
      std::make_shared<test::FakeRemoteSync>(),
      std::shared_ptr<const LanguageProvider>(std::shared_ptr<void>(), &LanguageProviderImpl::shared()),
      std::make_shared<PermissionDecoderImpl>(std::make_shared<const TavrineRoles>()));
}

// Both dates are 1000 seconds and both authors "inviter", so a later stamp such as 2000 or 3000
// shows which save wrote a document. An empty project makes the membership organisation-wide.
MembershipViewModel membership(std::string id, std::string user, std::string org, std::string project,
                               TavrineRole role, InvitationStatus status) {
  MembershipViewModel m;
  m.id = std::move(id);
  m.userId = std::move(user);
  m.orgId = std::move(org);
  m.projectId = std::move(project);
  m.role = role;
  m.invitationStatus = status;
  m.creationDate = m.modifiedDate = docdb::Timestamp(1000, 0);
  m.createdBy = m.modifiedBy = "inviter";
  return m;
}

// Keeps the order of the list, so a caller that compares against a fixed list has to sort first.
std::vector<std::string> idsOf(const Memberships& list) {
  std::vector<std::string> out;
  for (const auto& m : list) out.push_back(m.id);
  return out;
}

class MembershipProviderTest : public ::testing::Test {
 protected:
  // Runs before the members are destroyed, while the database still exists, so writes already
  // handed to it can finish before the client and backend go.
  ~MembershipProviderTest() override { test::waitForPendingWrites(*client.db); }

  // Blocks until the stream's first value. If none comes, the failure is recorded and a default
  // value returned, since a fatal assertion cannot be used in a function that returns something.
  template <class T>
  static T first(platform::rx::Observable<T> stream) {
    test::Events<T> events(stream);
    EXPECT_TRUE(events.waitForValues(1));
    return events.values().empty() ? T{} : events.values().front();
  }
  // Saves through the newer provider and returns its answer, whose id may differ from the one
  // given when the membership gets a document of its own.
  MembershipViewModel saved(const MembershipViewModel& m) { return first(memberships->save(m).asObservable()); }
  // An absent document reads as an empty map, so an empty result means that nothing was written
  // under that id.
  docdb::Map stored(const std::string& id) {
    std::promise<docdb::Map> data;
    client.topLevel("membership")->document(id).getDocument(
        docdb::Source::Cache,
        [&](const docdb::DocumentSnapshot& s, const docdb::Status&) { data.set_value(s.exists() ? s.data() : docdb::Map{}); });
    // Waiting here keeps the promise, which the callback holds by reference, in scope until the
    // data has been delivered.
    return data.get_future().get();
  }
  // A nullopt leaves that field out of the query; the modification is the invitation filter
  // applied to what the query finds.
  static DbQueryParams params(std::optional<std::string> org, std::optional<std::string> project,
                              std::optional<std::string> user, DbQueryResultsModification modification) {
    DbQueryParams p;
    p.orgId = std::move(org);
    p.projectId = std::move(project);
    p.userId = std::move(user);
    p.resultsModification = modification;
    return p;
  }

  // The order of these members matters: the client is made from the backend, and both providers
  // from the client. Destruction runs the other way round.
  test::Backend backend;
  test::Client client = backend.client("c");
  std::shared_ptr<MembershipProvider2> memberships = providerOf(client);
  // Works on the same collection and borrows the newer provider's language provider and decoder,
  // so the two differ just in their own handling of reads and writes.
  std::shared_ptr<MembershipProvider> older = std::make_shared<MembershipProvider>(
      client.topLevel("membership"), memberships->languageProvider, memberships->permissionDecoder, client.networkQueue,
      client.networkScheduler);
};

using S = InvitationStatus;
using R = TavrineRole;
using M = DbQueryResultsModification;

// Sets up an accepted membership (a), an open invitation (b), a declined one (c) and one in
// another organisation (x). The accepted owner must retire a and b and leave c and x alone.
TEST_F(MembershipProviderTest, AcceptedOwnerRetiresTheUsersActiveMembershipsOfTheOrganisation) {
  using Save = std::function<platform::rx::Single<MembershipViewModel>(const MembershipViewModel&)>;
  // Both saves are wrapped in one function type, so the same steps and expectations hold for
  // either provider.
  const std::vector<std::pair<std::string, Save>> providers{
      {"newer", [&](const MembershipViewModel& m) { return memberships->save(m); }},
      {"older", [&](const MembershipViewModel& m) { return older->save(m); }}};
  for (const auto& entry : providers) {
    const std::string& name = entry.first;
    const Save& save = entry.second;
    SCOPED_TRACE(name);
    // Both rounds share one database. Ids such as "newera" and "oldera", and a user per provider,
    // keep the second round from meeting the first one's documents.
    const auto id = [&](const char* doc) { return name + doc; };
    const auto put = [&](const MembershipViewModel& m) { return first(save(m).asObservable()); };
    const std::string user = "u" + name;
    put(membership(id("a"), user, "O", "A", R::translator, S::accepted));
    put(membership(id("b"), user, "O", "B", R::viewer, S::notRespondedYet));
    put(membership(id("c"), user, "O", "C", R::viewer, S::declined));
    put(membership(id("x"), user, "X", "A", R::developer, S::accepted));

    // The owner arrives under the id of the open invitation to project B, as when that
    // invitation's record is turned into an ownership: same id, but an empty project.
    auto owner = membership(id("b"), user, "O", "", R::owner, S::accepted);
    owner.modifiedDate = docdb::Timestamp(2000, 0);
    owner.modifiedBy = user;
    const auto saved = put(owner);
    // The answer must equal the given record except for its id and creation date; the latter
    // becomes 2000, the owner's modification date, instead of 1000.
    auto same = owner;
    same.id = saved.id;
    same.creationDate = owner.modifiedDate;  // a document of its own, made now
    EXPECT_EQ(saved, same);

    // Retiring sets a flag and keeps the document. It takes its date and author from the owner
    // being saved, hence 2000 and the user instead of 1000 and "inviter".
    EXPECT_EQ(stored(id("a")).at("isDeleted"), docdb::Value(true));
    EXPECT_EQ(stored(id("a")).at("modifiedDate"), docdb::Value(docdb::Timestamp(2000, 0)));
    EXPECT_EQ(stored(id("a")).at("modifiedBy"), docdb::Value(user));
    EXPECT_EQ(stored(id("a")).at("role"), docdb::Value("kI3FVfjlDm17jjIIQVGL"));
    // The project's membership whose id the owner came with stays retired in its
    // project; the owner of the organisation is a document of its own.
    EXPECT_EQ(stored(id("b")).at("isDeleted"), docdb::Value(true));
    EXPECT_EQ(stored(id("b")).at("projectId"), docdb::Value("B"));
    EXPECT_NE(saved.id, id("b"));
    EXPECT_EQ(stored(saved.id).at("isDeleted"), docdb::Value(false));
    EXPECT_EQ(stored(saved.id).at("role"), docdb::Value("JTBHmjAf9fIT9aWMgLxD"));
    EXPECT_EQ(stored(saved.id).at("projectId"), docdb::Value(""));
    // A declined invitation is not active, and X is another organisation, so neither is touched.
    EXPECT_EQ(stored(id("c")).at("isDeleted"), docdb::Value(false));
    EXPECT_EQ(stored(id("x")).at("isDeleted"), docdb::Value(false));
  }
}

// The other way: an owner made a project's translator keeps no owner's
// document under a project; the translator is a membership of its own, made
// now, and the organisation's membership is retired. A project's membership
// saved again stays where it is.
TEST_F(MembershipProviderTest, AnOwnerMadeAProjectsMemberGetsAMembershipOfItsOwnAndTheOwnersIsRetired) {
  using Save = std::function<platform::rx::Single<MembershipViewModel>(const MembershipViewModel&)>;
  const std::vector<std::pair<std::string, Save>> providers{
      {"newer", [&](const MembershipViewModel& m) { return memberships->save(m); }},
      {"older", [&](const MembershipViewModel& m) { return older->save(m); }}};
  for (const auto& provider : providers) {
    const auto& name = provider.first;
    const Save& save = provider.second;  // a lambda may not capture a structured binding (clang)
    SCOPED_TRACE(name);
    const auto put = [&](const MembershipViewModel& m) { return first(save(m).asObservable()); };
    const std::string user = "u" + name, ownerId = name + "-owner";
    put(membership(ownerId, user, "O", "", R::owner, S::accepted));
    // Reuses the owner document's id but names project A. This mismatch of scope is what makes the
    // save write a new document.
    auto translator = membership(ownerId, user, "O", "A", R::translator, S::accepted);
    translator.modifiedDate = docdb::Timestamp(3000, 0);
    translator.modifiedBy = "u-other-owner";
    const auto saved = put(translator);
    EXPECT_NE(saved.id, ownerId);
    EXPECT_EQ(saved.creationDate, docdb::Timestamp(3000, 0));
    EXPECT_EQ(stored(saved.id).at("projectId"), docdb::Value("A"));
    EXPECT_EQ(stored(saved.id).at("role"), docdb::Value("kI3FVfjlDm17jjIIQVGL"));
    EXPECT_EQ(stored(saved.id).at("isDeleted"), docdb::Value(false));
    EXPECT_EQ(stored(ownerId).at("isDeleted"), docdb::Value(true));
    EXPECT_EQ(stored(ownerId).at("projectId"), docdb::Value("")) << "retired where it was";
    EXPECT_EQ(stored(ownerId).at("modifiedBy"), docdb::Value("u-other-owner"));
    // Starts from the returned record, whose id now belongs to a document of project A. The scopes
    // agree, so the new role goes into that same document.
    auto again = saved;
    again.role = R::viewer;
    EXPECT_EQ(put(again).id, saved.id) << "in its own scope it stays";
    EXPECT_EQ(stored(saved.id).at("role"), docdb::Value("M3zcoFF8IdX6iZCKShX9"));
  }
}

// Unlike the newer provider's plain save, which succeeds once the write is handed over, the older
// one holds its answer back until the backend has acknowledged.
TEST_F(MembershipProviderTest, TheOlderProviderAnswersOnceTheDatabaseTookTheWriteAndNamesWhatItRefused) {
  // A save waits for the database's word.
  backend.backend->setDelayAcknowledgements(true);
  const auto translator = membership("t", "u", "O", "A", R::translator, S::accepted);
  // Subscribed while acknowledgements are held, so an early answer would show up during the
  // settling time. Lifting the delay lets the one expected value through.
  test::Events<MembershipViewModel> waiting(older->save(translator).asObservable());
  EXPECT_TRUE(waiting.settle().empty());
  backend.backend->setDelayAcknowledgements(false);
  ASSERT_TRUE(waiting.waitForValues(1));
  EXPECT_EQ(waiting.values().front(), translator);

  // The delete stores the membership as given.
  auto gone = translator;
  // The caller sets the flag; the delete then writes the record like any other, so the document
  // remains and can still be read.
  gone.isDeleted = true;
  EXPECT_EQ(first(older->deleteRecord(gone).asObservable()), gone);
  EXPECT_EQ(stored("t").at("isDeleted"), docdb::Value(true));

  // A refused save, or delete, fails with its own error and the database's words.
  backend.backend->setRejectWrites(true);
  struct Case {
    const char* name;
    platform::rx::Single<MembershipViewModel> write;
    TavrineError::Case expected;
  };
  // Both writes run while the backend rejects, and differ in the error case they must map to: one
  // for saving, another for deleting.
  const Case cases[] = {
      {"save", older->save(membership("s", "u", "O", "B", R::viewer, S::accepted)),
       TavrineError::Case::cannotCreateOrUpdateProjectMembership},
      {"delete", older->deleteRecord(gone), TavrineError::Case::cannotDeleteProjectMembership}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::Events<MembershipViewModel> refused(c.write.asObservable());
    ASSERT_TRUE(refused.waitForError());
    auto error = castToTavrineError(refused.error());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), c.expected);
    // The wording belongs to the database, so the check asks just for a text that is present and
    // not empty.
    EXPECT_TRUE(error->first() && !error->first()->empty());
  }
  backend.backend->setRejectWrites(false);
}

// An owner retires other memberships on acceptance alone. The same document o is saved as open and
// then as declined, and the translator's membership a survives both.
TEST_F(MembershipProviderTest, AnOwnerInvitationRetiresNothingAndAnOwnerNeedsUserAndOrganisation) {
  saved(membership("a", "u", "O", "A", R::translator, S::accepted));
  saved(membership("o", "u", "O", "", R::owner, S::notRespondedYet));
  saved(membership("o", "u", "O", "", R::owner, S::declined));
  EXPECT_EQ(stored("a").at("isDeleted"), docdb::Value(false));

  // One record lacks the user, the other has an organisation of two spaces: blank text counts as
  // missing, and both saves fail before anything is stored.
  for (auto bad : {membership("n", "", "O", "", R::owner, S::accepted), membership("n", "u", "  ", "", R::owner, S::accepted)}) {
    test::Events<MembershipViewModel> events(memberships->save(bad).asObservable());
    ASSERT_TRUE(events.waitForError());
    auto error = castToTavrineError(events.error());
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), TavrineError::Case::cannotCreateOrUpdateProjectMembership);
  }
  EXPECT_TRUE(stored("n").empty());
}

// The records differ in project, organisation, user and invitation state, so that a query which
// ignores one of these returns an id too many.
TEST_F(MembershipProviderTest, QueriesNarrowByScopeAndInvitationState) {
  saved(membership("own", "u1", "O", "", R::owner, S::accepted));
  saved(membership("p", "u2", "O", "P", R::viewer, S::accepted));
  saved(membership("open", "u3", "O", "P", R::viewer, S::notRespondedYet));
  saved(membership("no", "u4", "O", "P", R::viewer, S::declined));
  saved(membership("q", "u2", "O", "Q", R::viewer, S::accepted));
  saved(membership("elsewhere", "u2", "X", "P", R::viewer, S::accepted));

  struct Case {
    DbQueryParams params;
    std::vector<std::string> expected;
  };
  // In the first case own is found although it names no project, since owners count in every
  // project of O. The filter drops no, while q has another project and elsewhere another
  // organisation. Without the filter, in the second case, no comes back.
  const Case cases[] = {
      {params("O", "P", std::nullopt, M::allowBothAcceptedAndNotYetRespondedInvitations), {"open", "own", "p"}},
      {params("O", "P", std::nullopt, M::doNotModify), {"no", "open", "own", "p"}},
      {params("O", std::nullopt, "u2", M::doNotModify), {"p", "q"}},
      {params(std::nullopt, std::nullopt, "u2", M::allowOnlyAcceptedInvitations), {"elsewhere", "p", "q"}},
      {params("O", std::nullopt, std::nullopt, M::allowOnlyNotYetRespondedInvitations), {"open"}},
  };
  for (const auto& c : cases) {
    auto ids = idsOf(first(memberships->fetchEntities(c.params, false)));
    // The order of a query's results is not part of what is tested; the expected ids are listed
    // alphabetically to match.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, c.expected) << c.params.identifier();
  }
}

// The user has open invitations in two organisations. Accepting i1 must make the stream that is
// already open emit again with i2 alone.
TEST_F(MembershipProviderTest, PendingStreamFollowsAnswersAndNeverEmitsForABlankUser) {
  saved(membership("i1", "u", "O", "P", R::viewer, S::notRespondedYet));
  saved(membership("i2", "u", "X", "Q", R::viewer, S::notRespondedYet));
  test::Events<Memberships> pending(memberships->getPendingMembershipsAndListenForUpdates("u"));
  ASSERT_TRUE(pending.waitForValues(1));
  EXPECT_EQ(pending.values().back().size(), 2u);

  auto answered = membership("i1", "u", "O", "P", R::viewer, S::accepted);
  first(memberships->update(answered).asObservable());
  // Polls the latest value instead of counting emissions, because the stream may emit more than
  // once on the way to the final list.
  ASSERT_TRUE(test::eventually([&] { return pending.values().back().size() == 1; }));
  EXPECT_EQ(pending.values().back().front().id, "i2");

  // A blank user must give silence, not an empty list, so the test waits a bounded 100
  // milliseconds and expects no value.
  test::Events<Memberships> blank(memberships->getPendingMembershipsAndListenForUpdates(" "));
  EXPECT_TRUE(blank.settle(std::chrono::milliseconds(100)).empty());
}

TEST_F(MembershipProviderTest, TheDocumentIdIsTheMembershipId) {
  auto m = membership("doc", "u", "O", "P", R::viewer, S::accepted);
  saved(m);
  // Written past the provider. The trailing true merges the field in, so the others survive and
  // the query by organisation still finds the document, now with an id field that disagrees with
  // its name.
  client.topLevel("membership")->document("doc").setData({{"id", "other"}}, true);
  const auto read = first(memberships->fetchEntities(params("O", std::nullopt, std::nullopt, M::doNotModify), false));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read.front().id, "doc");
}

}  // namespace membership_provider_tests
}  // namespace tavrine
