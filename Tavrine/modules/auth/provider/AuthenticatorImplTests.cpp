/*
 * Runs the authenticator against an embedded identity service, with in-memory fakes for user
 * records, onboarding and settings. The fixture subscribes collectors to the session stream and
 * the onboarding events. A test then signs in through the authenticator, puts a matching record
 * into the fake provider and waits on the collectors for what comes out. Results are delivered on
 * a serial network queue, so syncing an empty block on that queue waits for everything queued
 * before it. Checks that read a recorder without waiting depend on such a sync or on an awaited
 * call.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>

#include "Tavrine/modules/auth/provider/AuthenticatorActions.h"
#include "Tavrine/modules/auth/provider/AuthenticatorImpl.h"
#include "Tavrine/modules/auth/provider/tests/AuthenticatorTestTypes.h"
#include "platform/cloud/AnalyticsRecorder.h"
#include "platform/cloud/CrashReporterRecorder.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/identity/IdentityError.h"
#include "platform/identity/tests/IdentityTestSupport.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "testsupport/AwaitSingle.h"

namespace tavrine {
namespace {

using namespace tavrine::test;

using namespace std::chrono_literals;
using platform::identity::IdentityError;
using platform::identity::IdentityErrorCode;

// Members initialise in declaration order, and later ones use earlier ones: the client needs the
// service fixture and the keychain, so keep those first.
class AuthenticatorImplTest : public ::testing::Test {
 protected:
  // federated() is static because it runs while the fixture is still being constructed.
  platform::identity::test::ServiceFixture f{federated()};
  // Kept as a member so that a test can make storage fail after a successful sign-in.
  std::shared_ptr<platform::prefs::InMemoryKeychain> keychain = std::make_shared<platform::prefs::InMemoryKeychain>();
  std::shared_ptr<platform::identity::Auth> auth = platform::identity::test::makeClient(f, keychain);
  std::shared_ptr<FakeUserProvider> users = std::make_shared<FakeUserProvider>();
  std::shared_ptr<FakeOnboardingState> onboarding = std::make_shared<FakeOnboardingState>();
  std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
  std::shared_ptr<platform::cloud::AnalyticsRecorder> analytics = std::make_shared<platform::cloud::AnalyticsRecorder>();
  std::shared_ptr<platform::cloud::CrashReporterRecorder> crashes = std::make_shared<platform::cloud::CrashReporterRecorder>();
  // The authenticator gets this queue both directly and wrapped as a scheduler, so both kinds of
  // work run in one order and a single sync drains them.
  std::shared_ptr<platform::rx::DispatchQueue> networkQueue = platform::rx::DispatchQueue::serial("io.tavrine.queue.network");
  std::shared_ptr<AuthenticatorImpl<Types>> authenticator;
  // Shared with the handlers: disposing does not wait for a delivery already
  // running on the network queue, which may still add after the test.
  std::shared_ptr<Collected<std::optional<FakeSession>>> sessions = std::make_shared<Collected<std::optional<FakeSession>>>();
  std::shared_ptr<Collected<FakeEvent>> events = std::make_shared<Collected<FakeEvent>>();
  platform::rx::DisposeBag bag;

  static platform::identity::EmbeddedIdentityOptions federated();

  void SetUp() override {
    // Built here rather than in an initialiser, so that the subscriptions below exist before any
    // test body acts.
    authenticator = AuthenticatorImpl<Types>::make(
        auth, std::make_shared<platform::identity::PhoneAuthProvider>(auth), users,
        platform::rx::SerialDispatchQueueScheduler::make(networkQueue), std::make_shared<TavrineLogger>(crashes),
        onboarding, networkQueue, settings, nullptr, analytics);
    // With nobody signed in, the first value is an absent session. The counts in the tests include
    // it: the first real session is number two.
    authenticator->currentUserSession().subscribe([sink = sessions](const auto& s) { sink->add(s); }).disposed(bag);
    onboarding->eventStream.subscribe([sink = events](FakeEvent e) { sink->add(e); }).disposed(bag);
  }

  // Session work started by a test is still hopping between the identity
  // client's queue and the network queue. Let it run out here, so that no
  // block is left holding the last owner of a queue, whose thread would then
  // run on unjoined past the fixture and the end of the program.
  void TearDown() override {
    // Subscriptions go first, then the fixture's own reference. The weak pointer then tells when
    // the last queued block has let go of the authenticator.
    bag = platform::rx::DisposeBag();
    std::weak_ptr<AuthenticatorImpl<Types>> gone = authenticator;
    authenticator.reset();
    // One drained round is not enough, since a block on either queue may post to the other. The
    // loop ends after three rounds in a row with the authenticator gone: if it expires during the
    // second round, the count goes 0, 1, 2, 3. There is no time limit, so a leaked reference shows
    // up as a hang here.
    for (int quiet = 0; quiet < 3;) {
      networkQueue->sync([] {});
      auth->waitUntilIdle();
      quiet = gone.expired() ? quiet + 1 : 0;
    }
  }

  // Blocks until the account exists and is signed in, and rethrows a failure. Tests that
  // reauthenticate or search the output repeat this password literally, so change them together.
  FirebaseUser signUp(const std::string& email = "ada@example.com") {
    return test::await(authenticator->createUser(email, "correct horse"));
  }
  // Substring search over the crash reporter's lines, so whatever the logger writes around the
  // event does not matter.
  bool loggedEvent(const std::string& name) {
    for (const auto& line : crashes->lines()) {
      if (line.find("event: " + name) != std::string::npos) return true;
    }
    return false;
  }
};

// Ignores the credential and always answers with the same identity, so federated sign-ins need no
// network and tests can expect "subject-7".
class FixedVerifier : public platform::identity::FederatedIdentityVerifier {
 public:
  platform::identity::FederatedIdentity verify(const platform::identity::Credential&) override {
    return {"subject-7", std::nullopt, false, "Octo"};
  }
};

// Defined after FixedVerifier because it creates instances of it. The keys must equal the provider
// ids that the credentials carry.
platform::identity::EmbeddedIdentityOptions AuthenticatorImplTest::federated() {
  platform::identity::EmbeddedIdentityOptions options;
  options.federatedVerifiers["google.com"] = std::make_shared<FixedVerifier>();
  options.federatedVerifiers["github.com"] = std::make_shared<FixedVerifier>();
  return options;
}

TEST_F(AuthenticatorImplTest, NobodySignedInGivesOneAbsentSessionAndRemovesTheSnapshot) {
  // waitFor returns everything collected so far, so comparing the whole vector also rejects an
  // extra session.
  EXPECT_EQ(sessions->waitFor(1), (std::vector<std::optional<FakeSession>>{std::nullopt}));
  // The settings recorder cannot be waited on, so drain the queue before reading it.
  networkQueue->sync([] {});
  EXPECT_EQ(settings->saved(), (std::vector<std::optional<AuthenticatedUserDetails>>{std::nullopt}));
  EXPECT_EQ(analytics->userId(), std::nullopt);
}

TEST_F(AuthenticatorImplTest, TheSessionFollowsTheUserRecordAndSignOutEndsIt) {
  // Takes in the initial absent session, so that the size check after sign-up can show that
  // nothing was added.
  sessions->waitFor(1);
  const FirebaseUser user = signUp();
  networkQueue->sync([] {});
  // Signed in, but without a record: still no session.
  EXPECT_EQ(sessions->now().size(), 1u);

  // The second field must be the identity uid: the fake provider files records under it, and the
  // authenticator looks them up by it.
  const FakeUser record{"record-1", user->uid(), "Ada"};
  users->put(record);
  auto published = sessions->waitFor(2);
  ASSERT_TRUE(published.back());
  EXPECT_EQ(published.back()->signedInUser, record);
  EXPECT_EQ(published.back()->firebaseUser, user);
  // Analytics gets the id of the record, not the uid of the identity service.
  EXPECT_EQ(analytics->userId(), "record-1");
  const auto details = settings->saved().back();
  ASSERT_TRUE(details);
  EXPECT_EQ(details->uid, user->uid());
  EXPECT_TRUE(details->idToken);
  EXPECT_TRUE(details->refreshToken);

  users->put(record);  // unchanged: nothing new
  // Had the unchanged record been published, the third session could still read "Ada", and the
  // final count would be five instead of four.
  users->put({"record-1", user->uid(), "Ada Lovelace"});
  published = sessions->waitFor(3);
  EXPECT_EQ(published.back()->signedInUser.name, "Ada Lovelace");

  auto delegate = std::make_shared<CountingDelegate>();
  authenticator->setDelegate(delegate);
  EXPECT_TRUE(test::await(authenticator->signOut()));
  EXPECT_EQ(delegate->calls, 1);
  EXPECT_EQ(events->now(), std::vector<FakeEvent>{FakeEvent::userSignedOut});
  // Read without waiting: by the time the sign-out result arrives, the end of the session must
  // already have been published.
  EXPECT_EQ(sessions->now().back(), std::nullopt);
  // The four are absent, "Ada", "Ada Lovelace" and absent again.
  EXPECT_EQ(sessions->now().size(), 4u);
  EXPECT_EQ(analytics->userId(), std::nullopt);

  // Already signed out: done as soon as the identity service is.
  EXPECT_TRUE(test::await(authenticator->signOut()));
}

// The side menu's reading of the session and its sign-out, which nobody waits for.
TEST_F(AuthenticatorImplTest, TheLatestSessionIsReadAtOnceAndABackgroundSignOutEndsIt) {
  sessions->waitFor(1);
  EXPECT_EQ(latestSession(*authenticator), std::nullopt);
  const FirebaseUser user = signUp();
  users->put({"record-1", user->uid(), "Ada"});
  sessions->waitFor(2);
  const auto session = latestSession(*authenticator);
  ASSERT_TRUE(session);
  EXPECT_EQ(session->signedInUser.name, "Ada");

  // Returns nothing to await, so the checks below wait on the collectors instead.
  signOutInBackground(*authenticator);
  EXPECT_EQ(sessions->waitFor(3).back(), std::nullopt);
  EXPECT_EQ(latestSession(*authenticator), std::nullopt);
  EXPECT_EQ(events->waitFor(1), std::vector<FakeEvent>{FakeEvent::userSignedOut});
}

TEST_F(AuthenticatorImplTest, AFailingSignOutIsLoggedAndLeavesTheSessionAlone) {
  const FirebaseUser user = signUp();
  users->put({"record-1", user->uid(), "Ada"});
  // The session must be up before storage starts failing, so that sign-out is the step that meets
  // the error.
  sessions->waitFor(2);
  keychain->setFailing(true);
  auto delegate = std::make_shared<CountingDelegate>();
  authenticator->setDelegate(delegate);
  try {
    test::await(authenticator->signOut());
    // FAIL records the failure and returns from the test instead of throwing, so the catch below
    // cannot swallow it.
    FAIL();
  } catch (const IdentityError& e) {
    EXPECT_EQ(e.code(), IdentityErrorCode::keychain);
  }
  // The delegate is called even though the sign-out then fails, while the event and the end of the
  // session depend on success.
  EXPECT_EQ(delegate->calls, 1);
  EXPECT_TRUE(loggedEvent("failureToSignout"));
  EXPECT_TRUE(events->now().empty());
  EXPECT_TRUE(sessions->now().back());
}

TEST_F(AuthenticatorImplTest, RelaysGiveEveryResultToEverySubscriber) {
  signUp();
  // Subscribed before the requests: the relays replay nothing.
  auto first = std::make_shared<Collected<bool>>();
  auto second = std::make_shared<Collected<bool>>();
  authenticator->passwordResetRelay.subscribe([first](const Outcome<bool>& o) { first->add(o.isSuccess()); }).disposed(bag);
  authenticator->passwordResetRelay.subscribe([second](const Outcome<bool>& o) { second->add(o.isSuccess()); }).disposed(bag);
  authenticator->sendPasswordReset("ada@example.com");
  authenticator->sendPasswordReset("nobody@example.com");
  // The failure arrives as an ordinary value in request order. Had it ended the relay as an error,
  // no later result could follow.
  EXPECT_EQ(first->waitFor(2), (std::vector<bool>{true, false}));
  EXPECT_EQ(second->waitFor(2), (std::vector<bool>{true, false}));

  auto ids = std::make_shared<Collected<std::string>>();
  // Folds both outcomes into strings, so one collector can show the verification ids and the
  // failure in order.
  authenticator->textMessageVerificationRelay.subscribe([ids](const Outcome<std::string>& o) {
    ids->add(o.isSuccess() ? o.value() : "failed");
  }).disposed(bag);
  authenticator->verifyPhoneNumber("+15551234567");
  authenticator->verifyPhoneNumber("not a number");
  const auto got = ids->waitFor(2);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[0], "failed");
  EXPECT_EQ(got[1], "failed");

  // The code is read from the service's outbox, as the user would read it from the text message.
  const std::string code = f.lastMessage(platform::identity::OutboxMessage::Kind::phoneCode, "+15551234567").code;
  PhoneNumberVerificationViewModel verification{"+1", "5551234567", got[0], code, ""};
  // The first sign-in with this number creates the account, so the second one below must find it
  // and report no new user.
  EXPECT_TRUE(test::await(authenticator->signInWithPhoneCredential(verification)).isNewUser);
  // The same number with spaces: the message is still found under "+15551234567", so both
  // spellings must lead to one account.
  authenticator->verifyPhoneNumber("+1 555 123 4567");
  // Index 2, because the first id and "failed" are already in the collector.
  const std::string again = ids->waitFor(3)[2];
  verification.verificationId = again;
  verification.verificationCode = f.lastMessage(platform::identity::OutboxMessage::Kind::phoneCode, "+15551234567").code;
  EXPECT_FALSE(test::await(authenticator->signInWithPhoneCredential(verification)).isNewUser);
}

// The caller subscribes to a relayed request's results after starting it: a
// quick answer must not be lost, nor seen twice by a subscriber that came
// first; the relay's later results follow.
TEST_F(AuthenticatorImplTest, ARelayedRequestsResultReachesItsCallerBeforeOrAfterItCame) {
  const FirebaseUser user = signUp();
  // Generic because the three requests publish outcomes of different value types; mapping them to
  // bool lets one loop test them all.
  const auto succeeded = [](const auto& outcome) { return outcome.isSuccess(); };
  const std::vector<std::pair<std::string, std::function<platform::rx::Observable<bool>()>>> requests = {
      {"password reset", [&] { return authenticator->sendPasswordReset("ada@example.com").map(succeeded); }},
      {"e-mail verification", [&] { return authenticator->sendEmailVerification(user).map(succeeded); }},
      {"phone code", [&] { return authenticator->verifyPhoneNumber("+15551234567").map(succeeded); }},
  };
  // The identity client is drained first because its answers are then passed on to the network
  // queue. In the other order an answer could still be queued on return. Never call this while the
  // gate below is closed, as the sync would wait forever.
  const auto settle = [&] {
    auth->waitUntilIdle();
    networkQueue->sync([] {});
  };
  // Three requests, each in both orders, make six passes with a fresh collector each.
  for (const auto& [name, send] : requests) {
    for (const bool answeredFirst : {true, false}) {
      SCOPED_TRACE(name + (answeredFirst ? ", answered before the subscription" : ", subscribed first"));
      auto seen = std::make_shared<Collected<bool>>();
      auto gate = std::make_shared<std::promise<void>>();
      // Parks a block on the serial network queue, so that no answer can be delivered until the
      // subscription is in place.
      if (!answeredFirst) networkQueue->async([opened = gate->get_future().share()] { opened.wait(); });
      auto results = send();
      // Forces the opposite order: the answer has been delivered before anyone subscribes.
      if (answeredFirst) settle();
      results.subscribe([seen](bool ok) { seen->add(ok); }).disposed(bag);
      if (!answeredFirst) gate->set_value();
      EXPECT_EQ(seen->waitFor(1), std::vector<bool>{true});
      // A duplicate would come later than the first result, so let everything arrive before
      // checking that there is exactly one.
      settle();
      EXPECT_EQ(seen->now().size(), 1u);
      // The returned observable is dropped on purpose. The request still runs, and its result must
      // reach the earlier subscriber through the relay.
      send();
      EXPECT_EQ(seen->waitFor(2), (std::vector<bool>{true, true}));
      // Leaves no result in flight that the next pass's collector could mistake for its own.
      settle();
    }
  }
}

TEST_F(AuthenticatorImplTest, AccountChangesGoThroughTheIdentityService) {
  const FirebaseUser user = signUp();
  EXPECT_EQ(test::await(authenticator->updateDisplayName(user, "Ada L.")), "Ada L.");
  EXPECT_EQ(user->displayName(), "Ada L.");
  // Must come before the password change, as it uses the old password. It yields the same user
  // object, not a copy.
  EXPECT_EQ(test::await(authenticator->reauthenticate(user, "ada@example.com", "correct horse")), user);
  EXPECT_TRUE(test::await(authenticator->updatePassword(user, "new password")));
  // The result is the requested address, while the account keeps the old one.
  EXPECT_EQ(test::await(authenticator->updateEmail(user, "ada@new.example.com")), "ada@new.example.com");
  EXPECT_EQ(user->email(), "ada@example.com");  // until the new address is verified
  // The address is still valid here, so it is the replaced password that gets rejected.
  EXPECT_THROW(test::await(authenticator->reauthenticate(user, "ada@example.com", "correct horse")), IdentityError);

  auto verification = std::make_shared<Collected<bool>>();
  authenticator->emailVerificationRelay.subscribe([verification, user](const Outcome<FirebaseUser>& o) {
    // Compares user pointers, so the relay has to hand back the very object that was passed in.
    verification->add(o.isSuccess() && o.value() == user);
  }).disposed(bag);
  authenticator->sendEmailVerification(user);
  EXPECT_EQ(verification->waitFor(1), std::vector<bool>{true});
}

TEST_F(AuthenticatorImplTest, SignInMethodsAndTheirFallbacks) {
  try {
    signUp("ada@example.com");
    // The same address again: this call has to throw.
    signUp("ada@example.com");
    FAIL();
  } catch (const IdentityError& e) {
    EXPECT_EQ(e.code(), IdentityErrorCode::emailAlreadyInUse);
  }
  const FirebaseUser guest = test::await(authenticator->signInAnonymously());
  EXPECT_TRUE(guest->isAnonymous());
  // Linking upgrades the guest in place. The uid stays, and the later e-mail sign-in reaches the
  // same account.
  const FirebaseUser linked = test::await(authenticator->linkEmailCredential(guest, "guest@example.com", "secret12"));
  EXPECT_EQ(linked->uid(), guest->uid());
  EXPECT_EQ(test::await(authenticator->signInWithEmail("guest@example.com", "secret12"))->uid(), guest->uid());

  // Returns the TavrineError that the sign-in threw. If nothing is thrown it returns an unrelated
  // error, so the comparisons below fail; exceptions of other types escape and fail the test.
  const auto appleError = [&](std::optional<std::vector<std::uint8_t>> token) {
    try {
      test::await(authenticator->signIn(AppleIdCredential{token, std::nullopt, std::nullopt, std::nullopt}, "nonce"));
    } catch (const TavrineError& e) {
      return e;
    }
    return TavrineError::unexpectedErrorDuringSignin();
  };
  EXPECT_EQ(appleError(std::nullopt), TavrineError::appleIdSignInError("apple id credentials did not include identity token."));
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte, so the token cannot
  // be read as text.
  EXPECT_EQ(appleError(std::vector<std::uint8_t>{0xC3, 0x28}),
            TavrineError::appleIdSignInError("tavrine couldn't parse the provided token from apple."));
  EXPECT_TRUE(loggedEvent("failureToSignInWithApple"));

  try {
    // Only the first field differs from the successful call below; "access" is present both times
    // and does not make up for it.
    test::await(authenticator->signIn(GoogleUser{std::nullopt, "access", std::nullopt}));
    FAIL();
  } catch (const TavrineError& e) {
    EXPECT_EQ(e, TavrineError::googleAccessTokenNotAvailable());
  }
  EXPECT_NE(test::await(authenticator->signIn(GoogleUser{"id-token", "access", std::nullopt})), nullptr);

  const auto github = platform::identity::Credential::federated("github.com", std::nullopt, "access");
  const FirebaseUserWithProvider withEntry = test::await(authenticator->signInWithGithubCredential(github));
  EXPECT_EQ(withEntry.providerInfo.providerId, "github.com");
  // Comes from FixedVerifier, so the entry reflects what the verifier answered and not the
  // credential.
  EXPECT_EQ(withEntry.providerInfo.uid, "subject-7");
  // Signed in with Google: no GitHub entry on that account.
  const auto google = platform::identity::Credential::federated("google.com", std::nullopt, "access");
  try {
    test::await(authenticator->signInWithGithubCredential(google));
    FAIL();
  } catch (const TavrineError& e) {
    EXPECT_EQ(e, TavrineError::unexpectedErrorDuringSignin());
  }
}

TEST_F(AuthenticatorImplTest, TheConsoleNeverShowsTheAccountId) {
  // Capturing starts before the sign-up, so that the log lines of the whole sign-in are covered.
  testing::internal::CaptureStdout();
  const FirebaseUser user = signUp();
  users->put({"record-1", user->uid(), "Ada"});
  sessions->waitFor(2);
  // Lines logged by blocks still on the queue would miss the capture, so drain it before reading
  // the output.
  networkQueue->sync([] {});
  const std::string uid = user->uid();
  const std::string out = testing::internal::GetCapturedStdout();
  // Shows that the session was logged at all; with empty output the two searches below would pass
  // without proving anything.
  EXPECT_NE(out.find("we received a valid user session"), std::string::npos);
  EXPECT_EQ(out.find(uid), std::string::npos);
  EXPECT_EQ(out.find("correct horse"), std::string::npos);
}

}  // namespace
}  // namespace tavrine
