/*
 * Runs real Auth clients against the service of a ServiceFixture, with an in-memory keychain and a
 * clock the tests move by hand. Sign-ins and user calls are made to block by the await helpers and
 * token(), while StateLog records what the listeners hear. A restart is played by dropping one
 * client and making another on the same keychain, and an outage by putting SwitchedService in
 * front of the service. Clients that share a keychain share its stored account, so the order in
 * which they start and sign out matters.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/identity/Auth.h"
#include "platform/identity/IdentityError.h"
#include "platform/identity/tests/IdentityTestSupport.h"
#include "platform/prefs/InMemoryKeychain.h"

namespace platform::identity {
namespace {

using namespace std::chrono_literals;
using test::awaitDone;
using test::awaitError;
using test::awaitResult;
using test::codeOf;

// The values an auth-state listener received, as uids ("" for nobody).
class StateLog {
 public:
  // The listener keeps a plain pointer to this log and is never removed, so the log has to live
  // for as long as the client may still call it.
  explicit StateLog(Auth& auth) {
    auth.addAuthStateDidChangeListener([this](std::shared_ptr<User> user) {
      MutexLock lock(mutex_);
      states_.push_back(user ? user->uid() : "");
      changed_.notifyAll();
    });
  }
  std::vector<std::string> waitFor(std::size_t count) {
    MutexLock lock(mutex_);
    // One deadline for the whole wait, so wake-ups do not extend it. When it passes, the shorter
    // list is returned and the caller's comparison fails, instead of the test hanging. The list
    // may also be longer than asked for.
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (states_.size() < count && changed_.waitUntil(mutex_, until)) {
    }
    return states_;
  }

 private:
  Mutex mutex_;
  CondVar changed_;
  std::vector<std::string> states_ GUARDED_BY(mutex_);
};

// Blocks until the completion has run on the client's queue, so it must not be called from that
// queue. An error given to the completion is thrown again by get().
std::string token(User& user, bool force = false) {
  // Shared because the completion is stored in a std::function, which needs a copyable callable,
  // and a promise cannot be copied.
  auto promise = std::make_shared<std::promise<std::string>>();
  auto future = promise->get_future();
  user.getIDToken(force, [promise](std::optional<std::string> token, std::exception_ptr error) {
    if (error) return promise->set_exception(error);
    promise->set_value(*token);
  });
  return future.get();
}

class AuthTest : public ::testing::Test {
 protected:
  // The client's start reads the keychain its test's other clients share: it
  // is over before a test begins, or it could sign in (and so replace the
  // refresh token of) the account another client had just stored there.
  AuthTest() { auth->waitUntilIdle(); }

  // The order of these three matters: the client is built from the fixture and the keychain, and
  // is destroyed before them.
  test::ServiceFixture f;
  std::shared_ptr<prefs::InMemoryKeychain> keychain = std::make_shared<prefs::InMemoryKeychain>();
  std::shared_ptr<Auth> auth = test::makeClient(f, keychain);
};

TEST_F(AuthTest, ASessionFromSignUpToSignOut) {
  StateLog log(*auth);
  // The keychain starts empty, so the first call reports nobody.
  EXPECT_EQ(log.waitFor(1), std::vector<std::string>{""});

  const AuthResult created = awaitResult([&](auto done) { auth->createUser("ada@example.com", "correct horse", done); });
  ASSERT_TRUE(created.additionalUserInfo);
  EXPECT_TRUE(created.additionalUserInfo->isNewUser);
  EXPECT_EQ(created.additionalUserInfo->providerID, "password");
  const std::string uid = created.user->uid();
  EXPECT_EQ(auth->currentUser(), created.user);
  // Two values and no more: registration gave the first and the sign-up the second.
  EXPECT_EQ(log.waitFor(2), (std::vector<std::string>{"", uid}));
  EXPECT_EQ(keychain->read("io.tavrine.identity.signedInAccount").status, prefs::Keychain::Status::ok);

  // An hour later the token is renewed on demand and still names the account.
  const std::string first = token(*created.user);
  // Past the token's hour, so the next request has to refresh; without the step the first token
  // would simply be handed out again.
  f.clock.advance(61min);
  const std::string renewed = token(*created.user);
  EXPECT_NE(renewed, first);
  EXPECT_EQ(f.service->verifyIdToken(renewed).uid, uid);

  // Read after the renewal, since a refresh replaces the refresh token and the sign-out revokes
  // the newest one.
  const std::string refreshToken = created.user->refreshToken();
  auth->signOut();
  EXPECT_EQ(auth->currentUser(), nullptr);
  EXPECT_EQ(log.waitFor(3), (std::vector<std::string>{"", uid, ""}));
  EXPECT_EQ(keychain->read("io.tavrine.identity.signedInAccount").status, prefs::Keychain::Status::notFound);
  // The service is told on a worker; the refresh token ends soon after.
  bool revoked = false;
  // Up to 500 tries, 10 ms apart, give the worker about five seconds. The first refusal ends the
  // loop.
  for (int i = 0; i < 500 && !revoked; ++i) {
    try {
      f.service->refresh(refreshToken);
      std::this_thread::sleep_for(10ms);
    } catch (const IdentityError&) {
      revoked = true;
    }
  }
  EXPECT_TRUE(revoked);

  const AuthResult again = awaitResult([&](auto done) { auth->signIn("ada@example.com", "correct horse", done); });
  EXPECT_EQ(again.user->uid(), uid);
  EXPECT_FALSE(again.additionalUserInfo->isNewUser);
  // The log is checked by its last value: signing in again after the sign-out adds a fourth entry
  // with the same uid as the second.
  EXPECT_EQ(log.waitFor(4).back(), uid);
}

TEST_F(AuthTest, FailedSignInsLeaveNobodySignedIn) {
  awaitResult([&](auto done) { auth->createUser("ada@example.com", "correct horse", done); });
  auth->signOut();
  EXPECT_EQ(codeOf(awaitError([&](auto done) { auth->signIn("ada@example.com", "wrong", done); })),
            IdentityErrorCode::wrongPassword);
  // An address that never signed up gets the same answer as a wrong password.
  EXPECT_EQ(codeOf(awaitError([&](auto done) { auth->signIn("bob@example.com", "wrong", done); })),
            IdentityErrorCode::wrongPassword);
  EXPECT_EQ(auth->currentUser(), nullptr);
}

TEST_F(AuthTest, TheSignedInAccountIsBackAtTheNextStartBeforeTheFirstListenerCall) {
  const std::string uid =
      awaitResult([&](auto done) { auth->signInAnonymously(done); }).user->uid();
  // Drops the client but not the keychain or the service, which is what a program's end leaves
  // behind.
  auth.reset();

  auto restarted = test::makeClient(f, keychain);
  StateLog log(*restarted);
  // The uid has to be the very first value. If the listener's first call could overtake the
  // restore, an empty string would come before it.
  EXPECT_EQ(log.waitFor(1), std::vector<std::string>{uid});
  ASSERT_NE(restarted->currentUser(), nullptr);
  EXPECT_TRUE(restarted->currentUser()->isAnonymous());
}

// The service behind a switch: while it is off, every call fails as an
// unreachable service does.
class SwitchedService : public IdentityService {
 public:
  explicit SwitchedService(std::shared_ptr<IdentityService> s) : s_(std::move(s)) {}
  // Atomic because the test flips it while the client's queue may be reading it.
  std::atomic<bool> off{false};
  TokenGrant signInAnonymously() override { return on().signInAnonymously(); }
  TokenGrant createAccount(const std::string& e, const std::string& p) override { return on().createAccount(e, p); }
  TokenGrant signInWithCredential(const Credential& c) override { return on().signInWithCredential(c); }
  std::string sendPhoneVerificationCode(const std::string& n) override { return on().sendPhoneVerificationCode(n); }
  TokenGrant refresh(const std::string& t) override { return on().refresh(t); }
  void revokeRefreshToken(const std::string& t) override { on().revokeRefreshToken(t); }
  IdTokenClaims verifyIdToken(const std::string& t) override { return on().verifyIdToken(t); }
  AccountInfo lookup(const std::string& t) override { return on().lookup(t); }
  TokenGrant reauthenticate(const std::string& t, const Credential& c) override { return on().reauthenticate(t, c); }
  TokenGrant linkCredential(const std::string& t, const Credential& c) override { return on().linkCredential(t, c); }
  AccountInfo unlinkProvider(const std::string& t, const std::string& p) override { return on().unlinkProvider(t, p); }
  AccountInfo updateDisplayName(const std::string& t, const std::string& n) override {
    return on().updateDisplayName(t, n);
  }
  TokenGrant updatePassword(const std::string& t, const std::string& p) override { return on().updatePassword(t, p); }
  void sendEmailVerification(const std::string& t) override { on().sendEmailVerification(t); }
  void sendVerifyBeforeUpdateEmail(const std::string& t, const std::string& e) override {
    on().sendVerifyBeforeUpdateEmail(t, e);
  }
  void deleteAccount(const std::string& t) override { on().deleteAccount(t); }
  void sendPasswordReset(const std::string& e) override { on().sendPasswordReset(e); }
  void confirmPasswordReset(const std::string& c, const std::string& p) override { on().confirmPasswordReset(c, p); }
  ActionCodeResult applyActionCode(const std::string& c) override { return on().applyActionCode(c); }

 private:
  // Asked anew at each call, so the switch also works on a client that is already running. The
  // network code is not one that ends a session, which is what the offline test depends on.
  IdentityService& on() {
    if (off) throw IdentityError(IdentityErrorCode::network);
    return *s_;
  }
  std::shared_ptr<IdentityService> s_;
};

// A service that does not answer (a team server gone away) holds up no
// sign-out: the account is signed out here at once, the revocation follows.
TEST_F(AuthTest, ASignOutDoesNotWaitForAServiceThatDoesNotAnswer) {
  struct Hanging : SwitchedService {
    using SwitchedService::SwitchedService;
    std::mutex m;
    std::condition_variable cv;
    bool released = false;
    std::atomic<int> revocations{0};
    void revokeRefreshToken(const std::string& t) override {
      std::unique_lock lock(m);
      // The wait gives up after ten seconds, so a test that never sets released still comes to an
      // end.
      cv.wait_for(lock, 10s, [&] { return released; });
      SwitchedService::revokeRefreshToken(t);
      // Counted after the real revocation, so a count of 1 means that the service has already
      // ended the token.
      ++revocations;
    }
  };
  auto service = std::make_shared<Hanging>(f.service);
  AuthOptions options;
  options.clockMs = f.clock.function();
  auto client = Auth::make(service, keychain, options);
  const auto user = awaitResult([&](auto done) { client->createUser("ada@example.com", "correct horse", done); }).user;
  // Calls of the database get a valid token at once, off the client's queue.
  EXPECT_TRUE(user->currentIdToken());
  // Past the token's hour, so currentIdToken has nothing to give, and it does not refresh by
  // itself.
  f.clock.advance(61min);
  EXPECT_FALSE(user->currentIdToken()) << "one about to expire is refreshed through the queue";
  const auto started = std::chrono::steady_clock::now();
  client->signOut();
  // The revocation is still held up at this point and could stay so for ten seconds; a sign-out
  // that waited for it would miss the two-second limit by far.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_EQ(client->currentUser(), nullptr);
  EXPECT_EQ(keychain->read("io.tavrine.identity.signedInAccount").status, prefs::Keychain::Status::notFound);
  {
    // Set under the mutex the waiter uses, so the change cannot slip in between its check and its
    // sleep.
    std::lock_guard lock(service->m);
    service->released = true;
  }
  service->cv.notify_all();
  for (int i = 0; i < 500 && service->revocations == 0; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(service->revocations, 1);
  // Signing out does not clear the User object, which is why the revoked token can still be read
  // from it.
  EXPECT_THROW(f.service->refresh(user->refreshToken()), IdentityError);
}

// A client whose clock is ten minutes off the service's either way: the
// token it hands the database is one the service still takes, all through
// the token's hour and after it.
TEST_F(AuthTest, TheTokenHandedOutIsValidWithTheClientsClockTenMinutesOff) {
  // Ten minutes behind shows why the end is counted from arrival. Going by the service's end time,
  // such a client would keep the first token until minute 65 less its own margin shift, that is
  // past minute 60, and the step at 61 would hand over an ended one.
  for (const auto off : {-10min, 10min}) {
    AuthOptions options;
    // Reads the service's clock and shifts it, so both clocks move together and stay 600,000 ms
    // apart.
    options.clockMs = [ms = f.clock.ms, off] { return ms->load() + std::chrono::milliseconds(off).count(); };
    auto client = Auth::make(f.service, keychain, options);
    const auto user = awaitResult([&](auto done) { client->signInAnonymously(done); }).user;
    // The steps below are all counted from here and do not add up. At minute 50 the first token is
    // still reused; at 56 it is inside the five-minute margin and gets refreshed.
    const std::int64_t signedInAt = *f.clock.ms;
    // As the database's calls get it: the current token, else a refreshed one.
    for (const auto later : {1min, 50min, 56min, 61min, 120min}) {
      *f.clock.ms = signedInAt + std::chrono::milliseconds(later).count();
      std::optional<std::string> given = user->currentIdToken();
      if (!given) given = token(*user);
      EXPECT_NO_THROW(f.service->verifyIdToken(*given)) << off.count() << " min off, " << later.count() << " min on";
    }
    // Empties the shared keychain, so the next round's client starts with nobody to restore.
    client->signOut();
  }
}

// A start while the service is out of reach keeps the account signed in as
// last seen; its first token comes once the service answers again.
TEST_F(AuthTest, AStartWithoutTheServiceKeepsTheAccountSignedInUntilItAnswers) {
  auto service = std::make_shared<SwitchedService>(f.service);
  AuthOptions options;
  options.clockMs = f.clock.function();
  auto online = Auth::make(service, keychain, options);
  const auto user = awaitResult([&](auto done) { online->createUser("ada@example.com", "correct horse", done); }).user;
  // The address verified after the sign-up: the keychain keeps the account as last seen.
  ASSERT_EQ(awaitDone([&](auto done) { user->sendEmailVerification(done); }), nullptr);
  // Applied at the service directly, behind the client's back, so the client learns of it only
  // from the reload below. That reload also writes the verified account to the keychain.
  f.service->applyActionCode(f.lastMessage(OutboxMessage::Kind::verifyEmail, "ada@example.com").code);
  ASSERT_EQ(awaitDone([&](auto done) { user->reload(done); }), nullptr);
  ASSERT_TRUE(user->isEmailVerified());
  // The user outlives its client here. Its getters still answer from its own state, and the checks
  // below compare the restored account with it.
  online.reset();

  // Switched off before the client is made, because the restore begins as soon as make has queued
  // it.
  service->off = true;
  auto offline = Auth::make(service, keychain, options);
  StateLog log(*offline);
  EXPECT_EQ(log.waitFor(1), std::vector<std::string>{user->uid()});
  auto restored = offline->currentUser();
  ASSERT_NE(restored, nullptr);
  EXPECT_EQ(restored->email(), std::optional<std::string>("ada@example.com"));
  EXPECT_FALSE(restored->isAnonymous());
  EXPECT_TRUE(restored->isEmailVerified());
  EXPECT_EQ(restored->providerData(), user->providerData());
  // There is no ID token to fall back on, so a refresh is tried and fails with the network error.
  // The next check shows that this does not sign the account out.
  EXPECT_THROW(token(*restored), IdentityError);
  EXPECT_EQ(offline->currentUser(), restored) << "an unreachable service ends no session";

  service->off = false;
  // The refresh token kept in the keychain is enough to get a token once the service is back.
  EXPECT_FALSE(token(*restored).empty());
  // A session ended meanwhile still signs the client out at the next start.
  offline.reset();
  auto elsewhere = test::makeClient(f);
  const auto there = awaitResult([&](auto done) { elsewhere->signIn("ada@example.com", "correct horse", done); }).user;
  // A new password ends the refresh tokens given out before it, among them the one in the first
  // client's keychain.
  EXPECT_EQ(awaitDone([&](auto done) { there->updatePassword("new password", done); }), nullptr);
  auto later = Auth::make(service, keychain, options);
  StateLog laterLog(*later);
  // The service answers this time and refuses the token, so the restore removes the item rather
  // than falling back on the stored account.
  EXPECT_EQ(laterLog.waitFor(1), std::vector<std::string>{""});
}

TEST_F(AuthTest, TheKeychainKeepsTheRefreshTokenThatReplacedTheStoredOne) {
  const auto user = awaitResult([&](auto done) { auth->signInAnonymously(done); }).user;
  const std::string first = user->refreshToken();
  // Forces a refresh while the first token is still good. The wrapper drops the token, since
  // awaitDone takes a completion with just an error.
  ASSERT_EQ(awaitDone([&](auto done) { user->getIDToken(true, [done](auto, std::exception_ptr e) { done(e); }); }),
            nullptr);
  EXPECT_NE(user->refreshToken(), first);
  auth.reset();
  // Long after the replaced token's grace, the next start still signs in.
  f.clock.advance(1h);
  // Succeeds only if the forced refresh had its new token stored; the one from the sign-in has
  // been replaced for an hour.
  auto restarted = test::makeClient(f, keychain);
  StateLog log(*restarted);
  EXPECT_EQ(log.waitFor(1), std::vector<std::string>{user->uid()});
  // ...and keeps the token that start's refresh gave it.
  restarted.reset();
  f.clock.advance(1h);
  // The same check for the other place that stores a token: the restore a moment ago replaced it
  // again, and this start depends on that newer one.
  auto again = test::makeClient(f, keychain);
  StateLog againLog(*again);
  EXPECT_EQ(againLog.waitFor(1), std::vector<std::string>{user->uid()});
}

TEST_F(AuthTest, ASessionEndedElsewhereSignsTheClientOut) {
  const AuthResult here = awaitResult([&](auto done) { auth->createUser("ada@example.com", "correct horse", done); });
  auto elsewhere = test::makeClient(f);
  const AuthResult there = awaitResult([&](auto done) { elsewhere->signIn("ada@example.com", "correct horse", done); });
  StateLog log(*auth);
  // Waits for the first call, so that the second entry can only come from the change made below.
  log.waitFor(1);

  EXPECT_EQ(awaitDone([&](auto done) { there.user->updatePassword("new password", done); }), nullptr);
  // The client that changed the password goes on working, as it took over the new refresh token
  // from the answer.
  EXPECT_NO_THROW(token(*there.user, true));
  // Forced, because the ID token held here has not run out yet and would be handed out without
  // asking the service. The refusal is what makes the client forget the account.
  EXPECT_THROW(token(*here.user, true), IdentityError);
  EXPECT_EQ(log.waitFor(2).back(), "");
  EXPECT_EQ(auth->currentUser(), nullptr);
  EXPECT_EQ(keychain->read("io.tavrine.identity.signedInAccount").status, prefs::Keychain::Status::notFound);
}

TEST_F(AuthTest, DeletingTheAccountSignsOut) {
  const AuthResult created = awaitResult([&](auto done) { auth->createUser("ada@example.com", "correct horse", done); });
  StateLog log(*auth);
  log.waitFor(1);
  EXPECT_EQ(awaitDone([&](auto done) { created.user->deleteAccount(done); }), nullptr);
  EXPECT_EQ(log.waitFor(2).back(), "");
  // A deleted account answers just like an address that never signed up.
  EXPECT_EQ(codeOf(awaitError([&](auto done) { auth->signIn("ada@example.com", "correct horse", done); })),
            IdentityErrorCode::wrongPassword);
}

TEST_F(AuthTest, AKeychainThatWillNotForgetKeepsTheUserSignedIn) {
  awaitResult([&](auto done) { auth->signInAnonymously(done); });
  // Turned on after the sign-in, so the account was stored normally and just the removal fails.
  keychain->setFailing(true);
  try {
    auth->signOut();
    FAIL();
  } catch (const IdentityError& e) {
    EXPECT_EQ(e.code(), IdentityErrorCode::keychain);
  }
  // The refusal comes before the current user is touched, so the account is still signed in.
  EXPECT_NE(auth->currentUser(), nullptr);
}

TEST_F(AuthTest, TheUserObjectFollowsProfileChangesInPlace) {
  const AuthResult created = awaitResult([&](auto done) { auth->createUser("ada@example.com", "correct horse", done); });
  auto user = created.user;
  auto change = user->createProfileChangeRequest();
  change.displayName = "Ada Lovelace";
  EXPECT_EQ(awaitDone([&](auto done) { change.commitChanges(done); }), nullptr);
  EXPECT_EQ(user->displayName(), "Ada Lovelace");

  EXPECT_EQ(awaitDone([&](auto done) { user->sendEmailVerificationBeforeUpdatingEmail("ada@new.example.com", done); }),
            nullptr);
  // Asking for the change alters nothing yet; the old address stays until the code sent to the new
  // one is applied.
  EXPECT_EQ(user->email(), "ada@example.com");
  const auto code = f.lastMessage(OutboxMessage::Kind::verifyAndChangeEmail, "ada@new.example.com").code;
  EXPECT_EQ(awaitDone([&](auto done) { auth->applyActionCode(code, done); }), nullptr);
  // No reload is needed here: applyActionCode refreshes the current user before it calls its
  // completion.
  EXPECT_EQ(user->email(), "ada@new.example.com");
  EXPECT_TRUE(user->isEmailVerified());
}

TEST_F(AuthTest, AGuestBecomesAnEmailAccountWithoutChangingAccount) {
  StateLog log(*auth);
  const AuthResult guest = awaitResult([&](auto done) { auth->signInAnonymously(done); });
  log.waitFor(2);
  const AuthResult linked = awaitResult(
      [&](auto done) { guest.user->link(Credential::emailPassword("guest@example.com", "secret12"), done); });
  // The very same object and not just the same uid, since the link is applied to the User in
  // place.
  EXPECT_EQ(linked.user, guest.user);
  EXPECT_FALSE(guest.user->isAnonymous());
  EXPECT_EQ(guest.user->email(), "guest@example.com");
  // A stray listener call would be on the queue by now, so after this wait it would be in the log.
  // waitFor(2) returns the whole list, and a third entry would make its size 3.
  auth->waitUntilIdle();
  EXPECT_EQ(log.waitFor(2).size(), 2u);  // same account: no new auth state
}

TEST_F(AuthTest, PhoneSignInThroughTheProvider) {
  PhoneAuthProvider phone(auth);
  auto promise = std::make_shared<std::promise<std::string>>();
  phone.verifyPhoneNumber("+15551234567", [promise](std::optional<std::string> id, std::exception_ptr error) {
    if (error) return promise->set_exception(error);
    promise->set_value(*id);
  });
  // Blocks until the code has been sent; an error from the service would be thrown here.
  const std::string verificationId = promise->get_future().get();
  const std::string code = f.lastMessage(OutboxMessage::Kind::phoneCode, "+15551234567").code;
  const AuthResult result = awaitResult([&](auto done) { auth->signIn(phone.credential(verificationId, code), done); });
  EXPECT_TRUE(result.additionalUserInfo->isNewUser);
  EXPECT_EQ(result.user->phoneNumber(), "+15551234567");
  // The first sign-in used up the verification id, so the same pair is refused the second time.
  EXPECT_EQ(codeOf(awaitError([&](auto done) { auth->signIn(phone.credential(verificationId, code), done); })),
            IdentityErrorCode::invalidVerificationId);
}

TEST(AuthTwoMembersTest, TwoClientsOnOneServiceAreTwoMembers) {
  // Built here because this test needs two clients of its own and none from AuthTest. Declared
  // first, the fixture outlives both.
  test::ServiceFixture f;
  auto ada = test::makeClient(f);
  auto bob = test::makeClient(f);
  const AuthResult a = awaitResult([&](auto done) { ada->createUser("ada@example.com", "correct horse", done); });
  const AuthResult b = awaitResult([&](auto done) { bob->createUser("bob@example.com", "battery staple", done); });
  EXPECT_NE(a.user->uid(), b.user->uid());
  EXPECT_EQ(f.service->verifyIdToken(token(*a.user)).uid, a.user->uid());
  EXPECT_EQ(f.service->verifyIdToken(token(*b.user)).uid, b.user->uid());
  ada->signOut();
  EXPECT_EQ(bob->currentUser(), b.user);
  // A forced refresh goes to the service, so it shows that the other client's sign-out did not end
  // this session there either.
  EXPECT_NO_THROW(token(*b.user, true));
}

}  // namespace
}  // namespace platform::identity
