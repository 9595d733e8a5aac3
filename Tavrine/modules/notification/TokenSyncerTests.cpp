/*
 * Checks how notification tokens are merged, synced and removed, partly by calling the static
 * merge directly and partly through a TokenSyncerImpl over a test database. The fixture feeds the
 * syncer a user and a token through SyncSettings; the tests then compare the records it emits with
 * what the provider reads back from the same database. Sync tests push values into the two
 * subjects, while removal tests set the plain `stored` field and leave the streams alone.
 */
#include "Tavrine/modules/notification/TokenSyncer.h"

#include <gtest/gtest.h>

#include <future>

#include "Tavrine/modules/notification/NotificationTestSupport.h"
#include "platform/rx/Observable.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "testsupport/AwaitSingle.h"
#include "testsupport/TestSupport.h"

namespace tavrine {
namespace token_syncer_tests {

namespace docdb = platform::docdb;
using test::await;

// In seconds, the unit addingSeconds takes.
constexpr std::int64_t kDay = 86'400;
// A fixed present for merge, so the age limits in the table below can be hit to the exact second.
const docdb::Timestamp kNow{1'800'000'000, 0};

UserViewModel user(const std::string& id) {
  auto u = UserViewModel::initEmpty();
  u.id = id;
  return u;
}

// Both subjects replay their latest value, so a test may push a user and a token first and
// subscribe afterwards. `stored` is independent of `tokens`: pushing a token into the stream does
// not change what cloudMessagingToken() returns.
class SyncSettings : public NotificationUserSettings {
 public:
  platform::rx::ReplaySubject<UserViewModel> users{1};
  platform::rx::ReplaySubject<std::string> tokens{1};
  std::optional<std::string> stored;
  platform::rx::Observable<UserViewModel> observableSignedInUser() const override { return users.asObservable(); }
  platform::rx::Observable<std::string> observableCloudMessagingToken() const override { return tokens.asObservable(); }
  std::optional<std::string> cloudMessagingToken() const override { return stored; }
  std::optional<UserViewModel> signedInUser() const override { return std::nullopt; }
};

class TokenSyncerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Syncer and tests share one provider, so a getEntity in a test sees what the syncer wrote.
    scheduler = database.scheduler;
    provider = database.provider;
    syncer = std::make_shared<TokenSyncerImpl>(settings, scheduler, provider);
  }
  // The next record the stream emits.
  NotificationTokenViewModel nextSynced() {
    // The callback holds the promise and the flag by shared pointer, so they outlive this function
    // if an emission is still being delivered while the subscription is disposed.
    auto promise = std::make_shared<std::promise<NotificationTokenViewModel>>();
    auto once = std::make_shared<std::once_flag>();
    auto subscription = syncer->syncTokens().subscribe([promise, once](const NotificationTokenViewModel& r) {
      // A promise accepts one value and throws on a second, so emissions after the first are
      // dropped.
      std::call_once(*once, [&] { promise->set_value(r); });
    });
    auto future = promise->get_future();
    EXPECT_EQ(future.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    subscription.dispose();
    return future.get();
  }

  std::shared_ptr<SyncSettings> settings = std::make_shared<SyncSettings>();
  notification_testing::TokenDatabase database;
  std::shared_ptr<platform::rx::Scheduler> scheduler;
  std::shared_ptr<NotificationTokenProvider> provider;
  // Declared last and therefore released first, before the provider, scheduler and database it was
  // built on.
  std::shared_ptr<TokenSyncerImpl> syncer;
};

TEST(TokenSyncerMergeTest, RenewalAndExpiry) {
  const auto ago = [](std::int64_t seconds) { return kNow.addingSeconds(-seconds); };
  using Tokens = std::map<std::string, docdb::Timestamp>;
  // Each row gives the stored tokens (nullopt for no record at all), the tokens expected after
  // merging "mine" at kNow, and whether a write is due. This installation's own token keeps its
  // time at 92 days less one second and is renewed at exactly 92 days. Another token survives at
  // 365 days and is dropped at 366, which by itself makes a write due.
  const struct {
    std::optional<Tokens> stored;
    Tokens expected;
    bool write;
  } cases[] = {
      {std::nullopt, {{"mine", kNow}}, true},
      {Tokens{{"mine", ago(91 * kDay)}}, {{"mine", ago(91 * kDay)}}, false},
      {Tokens{{"mine", ago(92 * kDay - 1)}}, {{"mine", ago(92 * kDay - 1)}}, false},
      {Tokens{{"mine", ago(92 * kDay)}}, {{"mine", kNow}}, true},
      {Tokens{{"mine", kNow}, {"other", ago(365 * kDay)}}, {{"mine", kNow}, {"other", ago(365 * kDay)}}, false},
      {Tokens{{"mine", kNow}, {"other", ago(366 * kDay)}}, {{"mine", kNow}}, true},
      {Tokens{{"old", ago(3 * kDay)}}, {{"mine", kNow}, {"old", ago(3 * kDay)}}, true},
      {Tokens{}, {{"mine", kNow}}, true},
  };
  for (const auto& c : cases) {
    std::optional<NotificationTokenViewModel> saved;
    // The saved record starts with its flag false, so a true in the result was set by merge.
    if (c.stored) saved = NotificationTokenViewModel{"u1", *c.stored, false};
    const auto merged = TokenSyncerImpl::merge({user("u1"), "mine", saved}, kNow);
    EXPECT_EQ(merged.id, "u1");
    EXPECT_EQ(merged.tokens, c.expected);
    EXPECT_EQ(merged.requiresRemoteSync, c.write);
  }
}

TEST_F(TokenSyncerTest, SyncWritesOnlyWhatChanged) {
  settings->users.onNext(user("u1"));
  settings->tokens.onNext("mine");
  const auto first = nextSynced();
  EXPECT_TRUE(first.requiresRemoteSync);
  ASSERT_EQ(first.tokens.size(), 1u);
  const auto stored = await(provider->getEntity("u1"));
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->tokens, first.tokens);

  // A new subscription gets the same user and token replayed, and the equal map shows that the
  // token's time was not moved either.
  const auto second = nextSynced();  // freshly confirmed: nothing to write
  EXPECT_FALSE(second.requiresRemoteSync);
  EXPECT_EQ(second.tokens, first.tokens);

  // The subject replays one value, so the next subscriber starts from "replacement" and no longer
  // sees "mine"; that token can only come from the stored record.
  settings->tokens.onNext("replacement");  // a new token joins, the old one stays
  const auto third = nextSynced();
  EXPECT_EQ(third.tokens.size(), 2u);
  EXPECT_EQ(await(provider->getEntity("u1"))->tokens.size(), 2u);
}

TEST_F(TokenSyncerTest, EmptyUserOrTokenIsNotSynced) {
  std::atomic<int> emitted{0};
  auto subscription = syncer->syncTokens().subscribe([&](const NotificationTokenViewModel&) { ++emitted; });
  // The order matters: the latest values go through ("u2", ""), ("", "") and ("", "mine"). Sending
  // "mine" before the empty user would form the valid pair ("u2", "mine").
  settings->users.onNext(user("u2"));
  settings->tokens.onNext("");
  settings->users.onNext(user(""));
  settings->tokens.onNext("mine");
  // The absence of an emission can't be awaited, so the test allows 200 ms for a wrong one to
  // arrive.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  subscription.dispose();
  EXPECT_EQ(emitted, 0);
  EXPECT_EQ(await(provider->getEntity("u2")), std::nullopt);
}

TEST_F(TokenSyncerTest, RemovalOfThisInstallationsToken) {
  // The record is passed in directly and was not saved beforehand, so anything found under "u1"
  // later was written by the removal.
  const NotificationTokenViewModel record{"u1", {{"mine", kNow}}, false};
  EXPECT_EQ(await(syncer->removeCurrentToken(std::nullopt)), std::nullopt);
  EXPECT_EQ(await(syncer->removeCurrentToken(record)), std::nullopt);  // no stored token
  EXPECT_EQ(await(provider->getEntity("u1")), std::nullopt);

  // A token that the record doesn't hold removes nothing, yet the record still comes back marked
  // for writing.
  settings->stored = "elsewhere";
  const auto unchanged = await(syncer->removeCurrentToken(record));
  ASSERT_TRUE(unchanged);
  EXPECT_EQ(unchanged->tokens, record.tokens);  // rewritten as it was
  EXPECT_TRUE(unchanged->requiresRemoteSync);

  settings->stored = "mine";
  const auto emptied = await(syncer->removeCurrentToken(record));
  ASSERT_TRUE(emptied);
  EXPECT_TRUE(emptied->tokens.empty());
  const auto stored = await(provider->getEntity("u1"));
  ASSERT_TRUE(stored);  // the document stays, with an empty list
  EXPECT_TRUE(stored->tokens.empty());
}

// Sign-out: the user's record is read from the store, then this installation's token leaves it.
TEST_F(TokenSyncerTest, SignOutRemovesThisInstallationsTokenFromTheStoredRecord) {
  settings->stored = "mine";
  EXPECT_TRUE(await(syncer->removeCurrentTokenOfUser("")));    // no user applied yet
  EXPECT_TRUE(await(syncer->removeCurrentTokenOfUser("u1")));  // no record: nothing written
  EXPECT_EQ(await(provider->getEntity("u1")), std::nullopt);

  // Two tokens for u1 show that just the matching one goes; u2 holds the same token to show that
  // the removal is limited to the user named.
  await(provider->createOrUpdate(NotificationTokenViewModel{"u1", {{"mine", kNow}, {"laptop", kNow}}, false}));
  await(provider->createOrUpdate(NotificationTokenViewModel{"u2", {{"mine", kNow}}, false}));
  EXPECT_TRUE(await(syncer->removeCurrentTokenOfUser("u1")));
  const auto left = await(provider->getEntity("u1"));
  ASSERT_TRUE(left);
  EXPECT_EQ(left->tokens, (std::map<std::string, docdb::Timestamp>{{"laptop", kNow}}));
  const auto other = await(provider->getEntity("u2"));  // another user's record is left alone
  ASSERT_TRUE(other);
  EXPECT_EQ(other->tokens.count("mine"), 1u);
}

}  // namespace token_syncer_tests
}  // namespace tavrine
