/*
 * Runs UserProvider and UserProvider2 against one test backend and checks what their streams,
 * look-ups and writes deliver. The fixture gives both providers the same users collection and the
 * same batch maker, so a document written through put or putUser can be found by either. Streams
 * are collected in test::Events and checked after a wait, because their values arrive
 * asynchronously; single results pass through await. Where a view model can't show the point, such
 * as a key that must be absent, stored reads the raw document.
 */
#include <gtest/gtest.h>

#include <future>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/users/UserProvider.h"
#include "Tavrine/users/UserProvider2.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine {
namespace user_provider_tests {

using platform::docdb::Map;
using platform::docdb::Timestamp;
using Users = std::vector<UserViewModel>;

// Blocks the test until the single settles. An error is kept in the promise and thrown again by
// get, so callers can wrap await in EXPECT_THROW.
template <class T>
T await(platform::rx::Single<T> single) {
  // Both callbacks share ownership of the promise. If the time-out below throws first, a late
  // result still finds a living promise instead of a dead local.
  auto promise = std::make_shared<std::promise<T>>();
  auto future = promise->get_future();
  single.subscribe([promise](const T& v) { promise->set_value(v); },
                   [promise](std::exception_ptr e) { promise->set_exception(e); });
  // Without this limit a single that never settles would hang the test run in get.
  if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) throw std::runtime_error("timed out");
  return future.get();
}

// Keeps the order of the users, since the tests compare order as well as content.
std::vector<std::string> idsOf(const Users& users) {
  std::vector<std::string> out;
  for (const auto& u : users) out.push_back(u.id);
  return out;
}

// The members are initialised in the order of their declaration, which matters here: client needs
// backend, users needs client, and both providers need users and batches.
class UserProviders : public ::testing::Test {
 protected:
  test::Backend backend;
  test::Client client = backend.client("member");
  std::shared_ptr<const TavrineDataReference> users = client.topLevel("users");
  std::shared_ptr<UserBatchCreator> batches = std::make_shared<UserBatchCreator>(10);
  std::shared_ptr<UserProvider> provider =
      std::make_shared<UserProvider>(users, client.networkQueue, client.networkScheduler, batches);
  std::shared_ptr<UserProvider2> provider2 = std::make_shared<UserProvider2>(
      client.networkQueue, client.networkScheduler, users, std::make_shared<test::FakeRemoteSync>(), batches);

  // emplace leaves an existing key alone, so the caller's fields win: a map with isDeleted true
  // stays deleted, and one without it becomes a live user.
  void put(const std::string& id, Map fields) {
    fields.emplace("id", id);
    fields.emplace("isDeleted", false);
    users->document(id).setData(std::move(fields));
    // Later reads and streams in the test must already find this document.
    test::waitForPendingWrites(*client.db);
  }
  // Derives the account id and the first name from the id: "a" gets "fb-a" and "name-a". As in
  // put, given fields win, so an empty firebaseUserId passed in extra stays empty. created is in
  // seconds and decides the order of the lists.
  void putUser(const std::string& id, std::int64_t created, Map extra = {}) {
    extra.emplace("creationDate", Timestamp(created, 0));
    extra.emplace("firebaseUserId", "fb-" + id);
    extra.emplace("firstName", "name-" + id);
    put(id, std::move(extra));
  }
  // An absent document gives an empty map, so count returns 0 and at throws. The callback may hold
  // read by reference because this method doesn't return before the value is set.
  Map stored(const std::string& id) {
    std::promise<Map> read;
    users->document(id).getDocument(platform::docdb::Source::Cache,
                                    [&](const platform::docdb::DocumentSnapshot& s, const platform::docdb::Status&) {
                                      read.set_value(s.exists() ? s.dataCopy() : Map{});
                                    });
    return read.get_future().get();
  }
};

TEST_F(UserProviders, ObservesUsersByBatchesOfSortedIds) {
  // By creation date the order would be c (5), b (10), a (20), which differs from the id order;
  // dropping the deleted c leaves b, a.
  putUser("b", 10);
  putUser("a", 20);
  putUser("c", 5, {{"isDeleted", true}});
  test::Events<Users> one(provider->observeUsers({"b", "", "c", "a"}));
  ASSERT_TRUE(one.waitForValues(1));
  // One batch (a, b, c); oldest first; the deleted user left out.
  EXPECT_EQ(idsOf(one.values().back()), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(provider->listenerCount(), 1u);

  // Creation date 1 now lies before b's 10, so a must move to the front. The check below therefore
  // covers the new name and the new order together.
  put("a", {{"firstName", "changed"}, {"creationDate", Timestamp(1, 0)}});
  ASSERT_TRUE(test::eventually([&] {
    auto v = one.values();
    return !v.empty() && v.back().size() == 2 && v.back().front().firstName == "changed";
  }));

  // The numbers are padded to two digits so that text order equals number order; a plain "id9"
  // would sort after "id10". The creation date 100 - i makes the higher number the older user.
  std::vector<std::string> many;
  for (int i = 0; i < 25; ++i) {
    const std::string id = "id" + std::string(i < 10 ? "0" : "") + std::to_string(i);
    putUser(id, 100 - i);
    many.push_back(id);
  }
  // Handing the ids over backwards shows that the provider sorts them before it cuts batches.
  std::reverse(many.begin(), many.end());
  test::Events<Users> all(provider->observeUsers(many));
  ASSERT_TRUE(all.waitForValues(1));
  // One listener of the first stream, still open, plus three for the batches of 10, 10 and 5 ids.
  EXPECT_EQ(provider->listenerCount(), 4u);
  const auto ids = idsOf(all.values().back());
  ASSERT_EQ(ids.size(), 25u);
  // Batches in id order; inside the first batch (id00..id09) oldest first.
  EXPECT_EQ(ids.front(), "id09");
  // Index 10 starts the second batch, id10 to id19, whose oldest user is id19, created at 81.
  EXPECT_EQ(ids[10], "id19");

  // With blank ids only there is nothing to listen to: one empty list, then completion.
  test::Events<Users> none(provider->observeUsers({"", ""}));
  ASSERT_TRUE(none.waitForValues(1));
  EXPECT_TRUE(none.values().front().empty());
  EXPECT_TRUE(none.completed());

  provider->cleanUpAfterSignOut();
  EXPECT_EQ(provider->listenerCount(), 0u);
}

TEST_F(UserProviders, FollowsTheFirstAccountUntilTheSignOutCleanUp) {
  putUser("a", 1);
  putUser("b", 2);
  test::Events<std::optional<UserViewModel>> first(provider->observeUserByFirebaseUserId("fb-a"));
  ASSERT_TRUE(first.waitForValues(1));
  EXPECT_EQ(first.values().back()->id, "a");

  // Another id without a clean-up still follows the first account; a late
  // subscriber gets the latest record at once.
  test::Events<std::optional<UserViewModel>> second(provider->observeUserByFirebaseUserId("fb-b"));
  ASSERT_TRUE(second.waitForValues(1));
  EXPECT_EQ(second.values().back()->id, "a");

  // The account id is repeated because put fills in only id and isDeleted.
  put("a", {{"firebaseUserId", "fb-a"}, {"isDeleted", true}});
  // The record may be delivered again (cache, then server) before the deletion.
  EXPECT_TRUE(test::eventually([&] {
    auto v = first.values();
    return v.size() >= 2 && !v.back();
  }));

  // The clean-up makes the provider forget the followed account. The next subscriber's first value
  // must already be b, with no replay of a.
  provider->cleanUpAfterSignOut();
  test::Events<std::optional<UserViewModel>> third(provider->observeUserByFirebaseUserId("fb-b"));
  ASSERT_TRUE(third.waitForValues(1));
  EXPECT_EQ(third.values().front()->id, "b");
  // The comma operator runs the clean-up before the new observation starts. The inner parentheses
  // keep both as one constructor argument.
  test::Events<std::optional<UserViewModel>> nobody(
      (provider->cleanUpAfterSignOut(), provider->observeUserByFirebaseUserId("fb-none")));
  ASSERT_TRUE(nobody.waitForValues(1));
  EXPECT_FALSE(nobody.values().front());
}

TEST_F(UserProviders, FindsByEmailWithoutCaseElseByPhoneInE164) {
  putUser("a", 1, {{"email", "ada@example.com"}, {"phoneNumber", "+44|~|7911123456"}});
  putUser("gone", 2, {{"email", ""}, {"phoneNumber", ""}, {"isDeleted", true}});
  // Runs the same cases through both providers, which must agree.
  for (auto find : {std::function([&](std::string e, std::string p) { return await(provider->findUser(e, p)); }),
                    std::function([&](std::string e, std::string p) { return await(provider2->findUser(e, p)); })}) {
    EXPECT_EQ(find("Ada@Example.com", "")->id, "a");
    // The stored number has neither the leading zero nor the space; both forms stand for
    // +447911123456.
    EXPECT_EQ(find("", "+44|~|07911 123456")->id, "a");
    EXPECT_FALSE(find("other@example.com", "+44|~|7911123456"));  // the e-mail decides
    EXPECT_FALSE(find("", ""));
  }
  EXPECT_EQ(await(provider2->fetchUser("fb-a"))->id, "a");
  EXPECT_FALSE(await(provider2->fetchUser("fb-gone")));
}

// Another account, a deleted record and an invitation share an address and a
// number, in the order of their ids: each search takes the record it is for.
TEST_F(UserProviders, AnInvitationIsFoundBesideOtherRecordsOfItsAddress) {
  auto ada = [](Map extra) {
    extra.emplace("email", "ada@example.com");
    extra.emplace("phoneNumber", "+44|~|7911123456");
    return extra;
  };
  // The invitation has the last id, so a search that simply took the first match would return
  // a-other. Its empty firebaseUserId tells it from the records of accounts.
  putUser("a-other", 1, ada({}));
  putUser("b-gone", 2, ada({{"isDeleted", true}}));
  putUser("c-own", 3, ada({}));
  putUser("d-invite", 4, ada({{"firebaseUserId", ""}}));
  EXPECT_EQ(await(provider->findInvitedPlaceholder("ada@example.com", ""))->id, "d-invite");
  EXPECT_EQ(await(provider2->findInvitedPlaceholder("Ada@example.com", ""))->id, "d-invite");
  EXPECT_EQ(await(provider2->findInvitedPlaceholder("", "+44|~|7911123456"))->id, "d-invite");
  EXPECT_FALSE(await(provider2->findInvitedPlaceholder("grace@example.com", "")));
  const std::string number = "+44|~|7911123456";
  // The account's own live record wins over the invitation. An unknown account, or one whose
  // record is deleted, gets the invitation.
  EXPECT_EQ(await(provider->findOwnOrInvitedRecord("", number, "fb-c-own"))->id, "c-own");
  EXPECT_EQ(await(provider->findOwnOrInvitedRecord("", number, "fb-new"))->id, "d-invite");
  EXPECT_EQ(await(provider->findOwnOrInvitedRecord("", number, "fb-b-gone"))->id, "d-invite");
}

// An invitee's address after they took over the record made for them: the record their account
// gave up (deleted, the address kept) comes first by id, yet the invitation finds the live one,
// so a second invitation writes no further record for the address. An account's record comes
// before one made for an invitation.
TEST_F(UserProviders, AnInvitationFindsTheLiveRecordOfItsAddressAndTheAccountFirst) {
  putUser("a-retired", 1, {{"email", "jean@example.com"}, {"isDeleted", true}, {"firebaseUserId", ""}});
  putUser("b-adopted", 2, {{"email", "jean@example.com"}});
  putUser("c-invite", 3, {{"email", "kay@example.com"}, {"firebaseUserId", ""}});
  putUser("d-account", 4, {{"email", "kay@example.com"}});
  putUser("e-gone", 5, {{"phoneNumber", "+44|~|7911123456"}, {"isDeleted", true}});
  // value_or keeps a search without a result from dereferencing an empty optional.
  EXPECT_EQ(await(provider->findUser("jean@example.com", "")).value_or(UserViewModel::initEmpty()).id, "b-adopted");
  EXPECT_EQ(await(provider->findUser("Kay@example.com", "")).value_or(UserViewModel::initEmpty()).id, "d-account");
  EXPECT_FALSE(await(provider->findUser("", "+44|~|7911123456"))) << "only a deleted record has the number";
}

TEST_F(UserProviders, WritesWholeRecordsAndAnonymisesOnDelete) {
  putUser("a", 1, {{"isKelm", true}, {"isTestUser", true}, {"email", "ada@example.com"}});
  auto user = await(provider2->fetchUser("fb-a")).value();
  // A false flag is left out of the written map, so the key disappears only if the write replaces
  // the whole document.
  user.isKelm = false;
  EXPECT_EQ(await(provider->writeNewUser(user)), user);
  EXPECT_FALSE(stored("a").count("isKelm"));

  EXPECT_EQ(await(provider->deleteRecord(user)), user);
  Map gone = stored("a");
  EXPECT_EQ(gone.at("firstName"), platform::docdb::Value("deleted"));
  EXPECT_EQ(gone.at("lastName"), platform::docdb::Value("user"));
  EXPECT_EQ(gone.at("email"), platform::docdb::Value(""));
  EXPECT_EQ(gone.at("modifiedBy"), platform::docdb::Value("a"));
  EXPECT_EQ(gone.at("firebaseUserId"), platform::docdb::Value("fb-a"));
  EXPECT_EQ(gone.at("creationDate"), platform::docdb::Value(Timestamp(1, 0)));
  EXPECT_EQ(gone.at("isTestUser"), platform::docdb::Value(true));

  // The user's own writes never change the staff and test flags.
  putUser("k", 3, {{"isKelm", true}});
  auto staff = await(provider2->fetchUser("fb-k")).value();
  // Both flags are changed in memory, one each way: the stored true must survive, and the absent
  // key must stay absent. The returned user still carries the changed values.
  staff.isKelm = false;
  staff.isTestUser = true;
  staff.lastName = "renamed";
  EXPECT_EQ(await(provider->saveOwnRecord(staff)), staff);
  Map kept = stored("k");
  EXPECT_EQ(kept.at("isKelm"), platform::docdb::Value(true));
  EXPECT_FALSE(kept.count("isTestUser"));
  EXPECT_EQ(kept.at("lastName"), platform::docdb::Value("renamed"));

  UserViewModel nameless;
  EXPECT_THROW(await(provider->writeNewUser(nameless)), TavrineError);
}

TEST_F(UserProviders, BatchedProviderReadsAgainAfterItsDelete) {
  putUser("a", 2);
  putUser("b", 1);
  DbQueryParams params;
  params.batchOfUserIds = {"a", "b"};
  test::Events<Users> stream(provider2->entityStreamByParams(params));
  ASSERT_TRUE(stream.waitForValues(1));
  EXPECT_EQ(idsOf(stream.values().back()), (std::vector<std::string>{"b", "a"}));
  auto a = stream.values().back().back();
  EXPECT_EQ(await(provider2->deleteUser(a)), a);
  // deleteUser doesn't wait for its write, so the shorter list may arrive later.
  ASSERT_TRUE(test::eventually([&] { return stream.values().back().size() == 1; }));

  test::Events<Users> never(provider2->observeUsers(DbQueryParams{}, false));
  DbQueryParams blankIds;
  blankIds.batchOfUserIds = {""};
  test::Events<Users> ended(provider2->observeUsers(blankIds, false));
  EXPECT_TRUE(test::eventually([&] { return ended.completed(); }));
  // Silence can only be shown by waiting a while; default parameters neither emit nor complete,
  // unlike a list of blank ids.
  EXPECT_TRUE(never.settle(std::chrono::milliseconds(100)).empty());
  EXPECT_FALSE(never.completed());
}

}  // namespace user_provider_tests
}  // namespace tavrine
