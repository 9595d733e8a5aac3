/*
 * Drives the embedded identity service through its public calls against a temporary on-disk store,
 * a hand-moved clock and an outbox from which the tests read the codes that would have been mailed
 * or texted. A typical test signs up, keeps the returned grant, moves the clock or spends a code,
 * then checks which error the next call gives. Tests that look at or alter the stored records
 * first close the service, work on the LevelDB folder directly, and then open a new service on it.
 * The last groups cover repair of a damaged store and an outbox folder that is a symbolic link.
 */
#include <gtest/gtest.h>
#include <leveldb/db.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/identity/IdentityError.h"
#include "platform/docdb/KeyValueStore.h"
#include "platform/docdb/StoreRepair.h"
#include "platform/identity/MessageOutbox.h"
#include "platform/identity/tests/IdentityTestSupport.h"
#include "testsupport/TestSupport.h"

namespace platform::identity {
namespace {

using namespace std::chrono_literals;
using test::ServiceFixture;

// Turns a call that must fail into its error code. Other exception types are not caught here, so
// they reach gtest and fail the test. When nothing is thrown, the recorded failure already fails
// the test, so the storage code returned afterwards is a mere filler: even a test that expects
// storage cannot pass by accident.
IdentityErrorCode errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const IdentityError& e) {
    return e.code();
  }
  ADD_FAILURE() << "the call did not fail";
  return IdentityErrorCode::storage;
}

class EmbeddedIdentityServiceTest : public ::testing::Test {
 protected:
  // gtest builds a new fixture object for each test, so accounts, failure counts and clock changes
  // do not carry over from one test to the next.
  ServiceFixture f;
  // Dereferences the fixture's pointer on each call, so it must not be used after a test has run
  // f.service.reset(); such tests go on with a service object of their own.
  IdentityService& service() { return *f.service; }
  TokenGrant signUp(const std::string& email = "ada@example.com", const std::string& password = "correct horse") {
    return service().createAccount(email, password);
  }
};

TEST_F(EmbeddedIdentityServiceTest, PasswordAccountSignsUpAndInWithTheAddressInAnyCase) {
  // The capitals and the trailing space are deliberate: the account must come back under the
  // trimmed, lower-case address, and the sign-in below uses yet another mix of cases.
  const TokenGrant created = signUp("Ada@Example.com ");
  EXPECT_TRUE(created.isNewUser);
  EXPECT_EQ(created.account.email, "ada@example.com");
  EXPECT_FALSE(created.account.emailVerified);
  ASSERT_EQ(created.account.providers.size(), 1u);
  EXPECT_EQ(created.account.providers[0].providerId, "password");

  const TokenGrant signedIn = service().signInWithCredential(Credential::emailPassword("ADA@example.com", "correct horse"));
  EXPECT_EQ(signedIn.account.uid, created.account.uid);
  EXPECT_FALSE(signedIn.isNewUser);
  EXPECT_EQ(service().verifyIdToken(signedIn.idToken).uid, created.account.uid);
}

// Addresses that look alike are one account's: fullwidth letters, other
// cases, compatibility forms; an account made before with one such spelling
// still signs in with it.
TEST_F(EmbeddedIdentityServiceTest, LookAlikeAddressesAreTheSameAccount) {
  // The address in plain ASCII is registered first, so each spelling in the loop has to be
  // recognised as a duplicate at sign-up and as the same account at sign-in.
  const std::string uid = signUp("user@example.com", "correct horse").account.uid;
  // Some literals are split in two because a hex escape takes in as many hex digits as follow it:
  // the "c" of "com" and the "e" of "er" would otherwise become part of the escape. The "s" in the
  // first spelling is no hex digit, so that one needs no split.
  for (const char* alike : {"\xEF\xBD\x95ser@example.com",                          // fullwidth u
                            "USER@EXAMPLE.COM", "\xEF\xBC\xB5SER@example\xEF\xBC\x8E" "com",  // fullwidth U, fullwidth stop
                            "u\xC5\xBF" "er@example.com"}) {                          // long s folds to s
    EXPECT_EQ(errorOf([&] { signUp(alike, "another one"); }), IdentityErrorCode::emailAlreadyInUse) << alike;
    EXPECT_EQ(service().signInWithCredential(Credential::emailPassword(alike, "correct horse")).account.uid, uid) << alike;
  }
  // Folding can change the length of an address: the sharp s (C3 9F in UTF-8) becomes two letters,
  // so the stored address reads "strasse".
  EXPECT_EQ(signUp("Stra\xC3\x9F" "e@example.com").account.email, "strasse@example.com");

  // An account stored under its spelling as typed (only lower-cased), as before.
  f.service.reset();
  {
    // LevelDB lets one opener at a time hold a folder, which is why the service was reset first.
    // Open hands back an owning raw pointer; the unique_ptr below takes it over and closes the
    // database at the end of the block, before the service is opened again.
    leveldb::DB* raw = nullptr;
    ASSERT_TRUE(leveldb::DB::Open(leveldb::Options(), (f.folder / "accounts").string(), &raw).ok());
    std::unique_ptr<leveldb::DB> db(raw);
    std::string owner;
    // The "e/" records map an address to the uid that owns it. Moving the value to a key with the
    // fullwidth letter leaves the account record untouched and changes just the spelling under
    // which it is found.
    ASSERT_TRUE(db->Get(leveldb::ReadOptions(), "e/user@example.com", &owner).ok());
    ASSERT_TRUE(db->Delete(leveldb::WriteOptions(), "e/user@example.com").ok());
    ASSERT_TRUE(db->Put(leveldb::WriteOptions(), "e/\xEF\xBD\x95ser@example.com", owner).ok());
  }
  EmbeddedIdentityOptions options;
  options.folder = f.folder;
  options.clockMs = f.clock.function();
  options.hashCost = PasswordHashCost::minimum();
  // The reopened service has no record under the folded address any more, so the sign-in succeeds
  // only if the spelling as typed is looked up too.
  EmbeddedIdentityService reopened(options);
  EXPECT_EQ(reopened.signInWithCredential(Credential::emailPassword("\xEF\xBD\x95ser@example.com", "correct horse"))
                .account.uid,
            uid);
}

TEST_F(EmbeddedIdentityServiceTest, RefusesBadSignUpsAndSignIns) {
  // The first and the wrong-password cases need this account to exist; the others do not depend on
  // it.
  signUp();
  struct Case {
    const char* what;
    std::function<void()> call;
    IdentityErrorCode expected;
  };
  // The lambdas capture by reference and run in the loop below, while everything they use is still
  // in scope. The malformed addresses come with a long enough password, so that invalidEmail
  // cannot be hidden by weakPassword.
  const std::vector<Case> cases = {
      {"address in use", [&] { signUp("ada@example.com", "another one"); }, IdentityErrorCode::emailAlreadyInUse},
      {"short password", [&] { signUp("bob@example.com", "12345"); }, IdentityErrorCode::weakPassword},
      {"no domain", [&] { signUp("bob@", "long enough"); }, IdentityErrorCode::invalidEmail},
      {"two at signs", [&] { signUp("bob@a@b.com", "long enough"); }, IdentityErrorCode::invalidEmail},
      {"wrong password",
       [&] { service().signInWithCredential(Credential::emailPassword("ada@example.com", "wrong horse")); },
       IdentityErrorCode::wrongPassword},
      // Answered like a wrong password, so that guesses cannot list the accounts.
      {"unknown account",
       [&] { service().signInWithCredential(Credential::emailPassword("nobody@example.com", "correct horse")); },
       IdentityErrorCode::wrongPassword},
      {"bad refresh token", [&] { service().refresh("not-a-token"); }, IdentityErrorCode::invalidRefreshToken},
      {"bad id token", [&] { service().lookup("a.b.c"); }, IdentityErrorCode::invalidIdToken},
  };
  // All the cases run against one service, in order. The single wrong password for the account
  // stays below the number of failures that would make it wait and change the answer to
  // tooManyRequests.
  for (const auto& c : cases) EXPECT_EQ(errorOf(c.call), c.expected) << c.what;
}

TEST_F(EmbeddedIdentityServiceTest, IdTokensLastAnHourAndRefreshTokensRenewThem) {
  const TokenGrant grant = signUp();
  // One hour in milliseconds: 60 * 60 * 1000 = 3,600,000.
  EXPECT_EQ(grant.idTokenExpiresAtMs - f.clock.ms->load(), 3'600'000);
  f.clock.advance(59min);
  EXPECT_EQ(service().lookup(grant.idToken).uid, grant.account.uid);
  // This brings the clock to exactly 60 minutes after issue. A token is refused from its expiry
  // instant on, not one tick later.
  f.clock.advance(1min);
  EXPECT_EQ(errorOf([&] { service().lookup(grant.idToken); }), IdentityErrorCode::tokenExpired);

  // The ID token has expired by now, but renewal depends on the refresh token alone.
  const TokenGrant renewed = service().refresh(grant.refreshToken);
  EXPECT_EQ(service().verifyIdToken(renewed.idToken).uid, grant.account.uid);

  service().revokeRefreshToken(renewed.refreshToken);
  EXPECT_EQ(errorOf([&] { service().refresh(renewed.refreshToken); }), IdentityErrorCode::invalidRefreshToken);
  // The clock has not moved since the renewal, so the replaced token would still be within its
  // short period of grace. That it is refused shows that revoking the newer token ends the session
  // as a whole, not just the one token.
  EXPECT_EQ(errorOf([&] { service().refresh(grant.refreshToken); }), IdentityErrorCode::invalidRefreshToken)
      << "the token it replaced ends with it";
}

TEST_F(EmbeddedIdentityServiceTest, RefreshTokensAreReplacedOnUseAndEndUnused) {
  const TokenGrant grant = signUp();
  const TokenGrant first = service().refresh(grant.refreshToken);
  EXPECT_NE(first.refreshToken, grant.refreshToken);
  // An answer lost on the way: the replaced token still works for a moment...
  f.clock.advance(1min);
  // A second use of the same token within the grace period starts no new session for someone else
  // and must not end the token handed out the first time: first.refreshToken is used again further
  // down.
  const TokenGrant retried = service().refresh(grant.refreshToken);
  EXPECT_EQ(retried.account.uid, grant.account.uid);
  // ...and then no more.
  f.clock.advance(2min);
  EXPECT_EQ(errorOf([&] { service().refresh(grant.refreshToken); }), IdentityErrorCode::invalidRefreshToken);

  // Used within the lifetime, a session goes on; 90 days unused, it ends.
  std::string token = first.refreshToken;
  // Four rounds of 80 days make 320 days, far beyond the 90-day limit, yet each gap is shorter
  // than it. The session survives because each refresh starts the idle period anew.
  for (int month = 0; month < 4; ++month) {
    f.clock.advance(24h * 80);
    token = service().refresh(token).refreshToken;
  }
  // One minute more than the idle limit, counted from the last refresh in the loop.
  f.clock.advance(24h * 90 + 1min);
  EXPECT_EQ(errorOf([&] { service().refresh(token); }), IdentityErrorCode::invalidRefreshToken);
}

TEST(EmbeddedIdentityServiceLifetimeTest, TheRefreshLifetimeIsASetting) {
  EmbeddedIdentityOptions options;
  // 60 * 60,000 ms is one hour, so 61 minutes without use is just past it. With the default
  // lifetime the same refresh token would still be good.
  options.refreshTokenIdleLifetimeMs = 60 * 60'000;
  ServiceFixture f(options);
  const TokenGrant grant = f.service->createAccount("ada@example.com", "correct horse");
  f.clock.advance(61min);
  EXPECT_EQ(errorOf([&] { f.service->refresh(grant.refreshToken); }), IdentityErrorCode::invalidRefreshToken);
}

// Services sharing a signing key whose clocks disagree (replicas): a token
// dated ahead of this one's clock is good only within a bounded skew.
TEST_F(EmbeddedIdentityServiceTest, TokensDatedAheadOfTheClockAreGoodOnlyWithinABoundedSkew) {
  using namespace std::chrono_literals;
  // One service plays both replicas: it issues a token with its clock set forward, then judges
  // that token after the clock has been set back. The token is then dated ten minutes in the
  // future.
  f.clock.advance(10min);
  const TokenGrant ahead = signUp();
  f.clock.advance(-10min);
  // A date too far ahead is reported as tokenExpired, the same code as for a token that is too
  // old, although the signature is right.
  EXPECT_EQ(errorOf([&] { service().verifyIdToken(ahead.idToken); }), IdentityErrorCode::tokenExpired);
  f.clock.advance(30s);
  // Issued 30 seconds ahead of the clock that verifies it, which is within the allowed skew; the
  // limit lies somewhere between this and the ten minutes above.
  const TokenGrant slightly = service().signInWithCredential(Credential::emailPassword("ada@example.com", "correct horse"));
  f.clock.advance(-30s);
  EXPECT_EQ(service().verifyIdToken(slightly.idToken).uid, ahead.account.uid);
}

TEST_F(EmbeddedIdentityServiceTest, TokensOfAnotherServiceOrAlteredOnesAreRefused) {
  const TokenGrant grant = signUp();
  // A second fixture with a store of its own stands for a service that did not issue the token. It
  // must refuse it as invalid, not look for the account in it.
  ServiceFixture other;
  EXPECT_EQ(errorOf([&] { other.service->verifyIdToken(grant.idToken); }), IdentityErrorCode::invalidIdToken);

  // Claim another account in an otherwise well-formed token.
  std::string forged = grant.idToken;
  const auto dot = forged.find('.');
  // Changes the fifth character after the first dot, inside the token's second part. Choosing
  // between "A" and "B" by what is there guarantees a real change whatever the token holds, so the
  // signature no longer fits the contents.
  forged[dot + 5] = forged[dot + 5] == 'A' ? 'B' : 'A';
  EXPECT_EQ(errorOf([&] { service().verifyIdToken(forged); }), IdentityErrorCode::invalidIdToken);
}

TEST_F(EmbeddedIdentityServiceTest, StoresNoPasswordOrRefreshTokenInTheClearAndKeepsAccountsAcrossRestarts) {
  const TokenGrant grant = signUp("ada@example.com", "correct horse");
  const std::string uid = grant.account.uid;
  // Closes the store so that the test can open the same folder itself.
  f.service.reset();

  {
    leveldb::DB* raw = nullptr;
    ASSERT_TRUE(leveldb::DB::Open(leveldb::Options(), (f.folder / "accounts").string(), &raw).ok());
    std::unique_ptr<leveldb::DB> db(raw);
    // Declared after the database pointer and therefore destroyed before it, as LevelDB requires:
    // an iterator must not outlive its database.
    std::unique_ptr<leveldb::Iterator> it(db->NewIterator(leveldb::ReadOptions()));
    int records = 0;
    for (it->SeekToFirst(); it->Valid(); it->Next(), ++records) {
      // Key and value are searched together because a secret could leak through either; session
      // records, for one, carry their identifying part in the key.
      const std::string entry = it->key().ToString() + it->value().ToString();
      EXPECT_EQ(entry.find("correct horse"), std::string::npos);
      EXPECT_EQ(entry.find(grant.refreshToken), std::string::npos);
    }
    // Guards the loop above: over an empty store its checks would pass without having looked at
    // anything.
    EXPECT_GT(records, 3);
    // As a store written before it named its kind, compressed as leveldb does by default: still read.
    ASSERT_TRUE(db->Delete(leveldb::WriteOptions(), "!format").ok());
    // Null bounds mean the whole key range. The compaction writes the records out of the log into
    // table files, which is where LevelDB's default compression applies; without it the reopened
    // service might find nothing compressed to read.
    db->CompactRange(nullptr, nullptr);
  }

  EmbeddedIdentityOptions options;
  options.folder = f.folder;
  options.clockMs = f.clock.function();
  options.hashCost = PasswordHashCost::minimum();
  EmbeddedIdentityService reopened(options);
  // An ID token from before the restart still verifies, so what is needed to check signatures must
  // be kept in the folder and not be made anew at each start.
  EXPECT_EQ(reopened.verifyIdToken(grant.idToken).uid, uid);
  EXPECT_EQ(reopened.refresh(grant.refreshToken).account.uid, uid);
  EXPECT_EQ(reopened.signInWithCredential(Credential::emailPassword("ada@example.com", "correct horse")).account.uid,
            uid);
}

TEST(IdentityErrorTest, TheLockoutMessageSaysHowLongToWait) {
  // Waits below 60 seconds are shown in seconds, longer ones in minutes rounded up: 61 seconds
  // gives 2 minutes, so that nobody is told to come back too early. A missing value and one that
  // is not a number both give the general wording.
  const struct {
    std::optional<std::string> seconds;
    const char* shown;
  } rows[] = {
      {"1", "Too many failed attempts. Try again in 1 second."},
      {"59", "Too many failed attempts. Try again in 59 seconds."},
      {"60", "Too many failed attempts. Try again in 1 minute."},
      {"61", "Too many failed attempts. Try again in 2 minutes."},
      {"900", "Too many failed attempts. Try again in 15 minutes."},
      {std::nullopt, "Too many failed attempts. Wait a while, then try again."},
      {"soon", "Too many failed attempts. Wait a while, then try again."},
  };
  for (const auto& row : rows)
    EXPECT_STREQ(IdentityError(IdentityErrorCode::tooManyRequests, row.seconds).what(), row.shown)
        << row.seconds.value_or("none");
}

TEST_F(EmbeddedIdentityServiceTest, RepeatedWrongPasswordsMakeTheAccountWaitThenSucceed) {
  signUp();
  const auto attempt = [&](const char* password) {
    return errorOf([&] { service().signInWithCredential(Credential::emailPassword("ada@example.com", password)); });
  };
  // Five failures are answered as plain wrong passwords; the fifth starts the wait that the next
  // attempt meets.
  for (int i = 0; i < 5; ++i) EXPECT_EQ(attempt("guess"), IdentityErrorCode::wrongPassword);
  // Even the right password waits now: a guesser cannot tell.
  EXPECT_EQ(attempt("correct horse"), IdentityErrorCode::tooManyRequests);
  // Returns an empty string if the sign-in unexpectedly succeeds, which then differs from the text
  // expected below.
  const auto message = [&] {
    try {
      service().signInWithCredential(Credential::emailPassword("ada@example.com", "correct horse"));
    } catch (const IdentityError& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  EXPECT_EQ(message(), "Too many failed attempts. Try again in 30 seconds.");
  // One second past the first wait of 30. The two attempts refused meanwhile did not lengthen it,
  // or the next guess would be told to wait instead of being judged.
  f.clock.advance(31s);
  EXPECT_EQ(attempt("guess"), IdentityErrorCode::wrongPassword);
  f.clock.advance(31s);  // the wait has doubled
  EXPECT_EQ(attempt("correct horse"), IdentityErrorCode::tooManyRequests);
  // The sixth failure set a wait of 60 seconds and 31 of them have passed: 60 - 31 = 29.
  EXPECT_EQ(message(), "Too many failed attempts. Try again in 29 seconds.");
  f.clock.advance(30s);
  EXPECT_NO_THROW(service().signInWithCredential(Credential::emailPassword("ada@example.com", "correct horse")));
  // A success clears the count.
  EXPECT_EQ(attempt("guess"), IdentityErrorCode::wrongPassword);
  // The second guess is the telling one. Had the earlier failures still counted, the guess before
  // it would have started a new wait and this one would get tooManyRequests.
  EXPECT_EQ(attempt("guess"), IdentityErrorCode::wrongPassword);
}

TEST_F(EmbeddedIdentityServiceTest, GuessesInParallelGetNoMoreTriesThanOneByOne) {
  signUp();
  std::atomic<int> wrong{0}, waiting{0};
  std::vector<std::thread> guessers;
  // The thread takes i by copy, since the loop changes it, and the rest by reference, which is
  // sound because all threads are joined before the counters go out of scope.
  for (int i = 0; i < 30; ++i) {
    guessers.emplace_back([&, i] {
      const IdentityErrorCode code = errorOf([&] {
        service().signInWithCredential(Credential::emailPassword("ada@example.com", "guess " + std::to_string(i)));
      });
      if (code == IdentityErrorCode::wrongPassword) ++wrong;
      if (code == IdentityErrorCode::tooManyRequests) ++waiting;
    });
  }
  for (auto& t : guessers) t.join();
  // Exact numbers, not bounds: 5 guesses are judged and 30 - 5 = 25 are told to wait. If threads
  // could check a password before earlier attempts were counted, more than 5 would come back as
  // wrong. The clock is not advanced here, so no wait runs out in between.
  EXPECT_EQ(wrong, 5);
  EXPECT_EQ(waiting, 25);
  EXPECT_EQ(errorOf([&] { service().signInWithCredential(Credential::emailPassword("ada@example.com", "correct horse")); }),
            IdentityErrorCode::tooManyRequests);
}

TEST_F(EmbeddedIdentityServiceTest, OneCallerGuessingAtManyAccountsWaitsToo) {
  // Taken from the policy's default rather than written as a number, so the loop follows if that
  // default changes.
  const int free = FailureLimitPolicy{}.addressFreeFailures;
  for (int i = 0; i < free + 5; ++i) {
    // A different account each time, so each collects a single failure and stays far below its own
    // limit. What stops the later attempts can then only be the count kept for the caller's
    // address.
    auto credential = Credential::emailPassword("user" + std::to_string(i) + "@example.com", "guess");
    credential.callerAddress = "203.0.113.9";
    EXPECT_EQ(errorOf([&] { service().signInWithCredential(credential); }),
              i < free ? IdentityErrorCode::wrongPassword : IdentityErrorCode::tooManyRequests)
        << i;
  }
  // Another caller is not held up.
  auto other = Credential::emailPassword("user0@example.com", "guess");
  other.callerAddress = "198.51.100.4";
  EXPECT_EQ(errorOf([&] { service().signInWithCredential(other); }), IdentityErrorCode::wrongPassword);
  // Nor is anyone at the same address who has not failed: a right password
  // goes in; a wrong one waits, and from then on that account waits too.
  service().createAccount("office@example.com", "right password 1");
  // Builds a sign-in for the new account from the address that has used up its failures.
  auto at = [](const char* password) {
    auto c = Credential::emailPassword("office@example.com", password);
    c.callerAddress = "203.0.113.9";
    return c;
  };
  EXPECT_NO_THROW(service().signInWithCredential(at("right password 1")));
  // The wrong password is not reported as wrong: a caller at a held address learns nothing from
  // the answer. This failure also marks the account, which is why the right password is refused in
  // the next check although it went in just before.
  EXPECT_EQ(errorOf([&] { service().signInWithCredential(at("guess")); }), IdentityErrorCode::tooManyRequests);
  EXPECT_EQ(errorOf([&] { service().signInWithCredential(at("right password 1")); }), IdentityErrorCode::tooManyRequests);
}

TEST_F(EmbeddedIdentityServiceTest, PhoneCodesSignInOnceAndWrongCodesUseThemUp) {
  // Spaces and the hyphen are dropped; the outbox and the account both show the number in its
  // compact form with the leading plus.
  const std::string id = service().sendPhoneVerificationCode("+44 7911 123-456");
  const OutboxMessage sent = f.lastMessage(OutboxMessage::Kind::phoneCode, "+447911123456");
  ASSERT_EQ(sent.code.size(), 6u);
  EXPECT_TRUE(sent.link.empty());

  // Picks a code that is certain to be wrong even if the real one happens to be all zeros. One
  // wrong try must leave the real code usable, as the next sign-in shows.
  EXPECT_EQ(errorOf([&] { service().signInWithCredential(Credential::phoneCode(id, sent.code == "000000" ? "111111" : "000000")); }),
            IdentityErrorCode::invalidVerificationCode);
  const TokenGrant first = service().signInWithCredential(Credential::phoneCode(id, sent.code));
  EXPECT_TRUE(first.isNewUser);
  EXPECT_EQ(first.account.phoneNumber, "+447911123456");
  // A used code is answered with invalidVerificationId, not invalidVerificationCode: success
  // removes the whole verification, so its id is no longer known.
  EXPECT_EQ(errorOf([&] { service().signInWithCredential(Credential::phoneCode(id, sent.code)); }),
            IdentityErrorCode::invalidVerificationId);

  const std::string again = service().sendPhoneVerificationCode("+447911123456");
  const TokenGrant second =
      service().signInWithCredential(Credential::phoneCode(again, f.lastMessage(OutboxMessage::Kind::phoneCode, "+447911123456").code));
  EXPECT_FALSE(second.isNewUser);
  EXPECT_EQ(second.account.uid, first.account.uid);

  const std::string guessed = service().sendPhoneVerificationCode("+447911123456");
  const std::string code = f.lastMessage(OutboxMessage::Kind::phoneCode, "+447911123456").code;
  const std::string wrong = code == "000000" ? "111111" : "000000";
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(errorOf([&] { service().signInWithCredential(Credential::phoneCode(guessed, wrong)); }),
              IdentityErrorCode::invalidVerificationCode);
  }
  f.clock.advance(16min);  // past any wait: the code itself is gone
  EXPECT_EQ(errorOf([&] { service().signInWithCredential(Credential::phoneCode(guessed, code)); }),
            IdentityErrorCode::invalidVerificationId);

  // A number in national form, without plus and country code, is refused rather than completed by
  // a guess.
  EXPECT_EQ(errorOf([&] { service().sendPhoneVerificationCode("07911 123456"); }), IdentityErrorCode::invalidPhoneNumber);
}

TEST_F(EmbeddedIdentityServiceTest, PhoneCodesExpire) {
  const std::string id = service().sendPhoneVerificationCode("+15551234567");
  const std::string code = f.lastMessage(OutboxMessage::Kind::phoneCode, "+15551234567").code;
  f.clock.advance(11min);
  // An expired phone code gives the same answer as an unknown id, unlike password reset codes,
  // which have an error of their own for lateness.
  EXPECT_EQ(errorOf([&] { service().signInWithCredential(Credential::phoneCode(id, code)); }),
            IdentityErrorCode::invalidVerificationId);
}

TEST_F(EmbeddedIdentityServiceTest, ANewAddressTakesEffectOnlyOnceItIsVerified) {
  const TokenGrant grant = signUp();
  service().sendVerifyBeforeUpdateEmail(grant.idToken, "ada@new.example.com");
  // Asking for the change alters nothing yet; the account keeps its old address until the code
  // sent to the new one comes back.
  EXPECT_EQ(service().lookup(grant.idToken).email, "ada@example.com");
  const OutboxMessage message = f.lastMessage(OutboxMessage::Kind::verifyAndChangeEmail, "ada@new.example.com");
  EXPECT_NE(message.link.find(message.code), std::string::npos);

  // The code alone is enough, with no ID token, so the link also works in a browser where nobody
  // is signed in.
  const ActionCodeResult applied = service().applyActionCode(message.code);
  EXPECT_EQ(applied.operation, ActionCodeResult::Operation::verifyAndChangeEmail);
  // The ID token issued under the old address still works, because it is tied to the uid and not
  // to the address.
  const AccountInfo account = service().lookup(grant.idToken);
  EXPECT_EQ(account.email, "ada@new.example.com");
  EXPECT_TRUE(account.emailVerified);
  EXPECT_EQ(service().signInWithCredential(Credential::emailPassword("ada@new.example.com", "correct horse")).account.uid,
            grant.account.uid);
  // The old address no longer leads to any account, so it is answered just like an unknown one.
  EXPECT_EQ(errorOf([&] { service().signInWithCredential(Credential::emailPassword("ada@example.com", "correct horse")); }),
            IdentityErrorCode::wrongPassword);
  EXPECT_EQ(errorOf([&] { service().applyActionCode(message.code); }), IdentityErrorCode::invalidActionCode);
}

TEST_F(EmbeddedIdentityServiceTest, SensitiveChangesNeedARecentSignIn) {
  const TokenGrant grant = signUp();
  f.clock.advance(6min);
  // A refresh gives a new ID token but does not count as signing in: the time of the real sign-in,
  // now six minutes ago, is carried over. Otherwise any long-lived session could make these
  // changes.
  const std::string token = service().refresh(grant.refreshToken).idToken;
  EXPECT_EQ(errorOf([&] { service().updatePassword(token, "new password"); }), IdentityErrorCode::requiresRecentLogin);
  EXPECT_EQ(errorOf([&] { service().sendVerifyBeforeUpdateEmail(token, "x@example.com"); }),
            IdentityErrorCode::requiresRecentLogin);
  EXPECT_EQ(errorOf([&] { service().deleteAccount(token); }), IdentityErrorCode::requiresRecentLogin);

  EXPECT_EQ(errorOf([&] { service().reauthenticate(token, Credential::emailPassword("ada@example.com", "wrong")); }),
            IdentityErrorCode::wrongPassword);
  const TokenGrant other = signUp("bob@example.com", "bobs password");
  // The password is right, but for another account. Reauthentication must prove the same person as
  // the token, so this is a mismatch and not a sign-in as the other account.
  EXPECT_EQ(errorOf([&] { service().reauthenticate(token, Credential::emailPassword("bob@example.com", "bobs password")); }),
            IdentityErrorCode::userMismatch);
  const TokenGrant fresh = service().reauthenticate(token, Credential::emailPassword("ada@example.com", "correct horse"));
  EXPECT_NO_THROW(service().updatePassword(fresh.idToken, "new password"));
  (void)other;
}

TEST_F(EmbeddedIdentityServiceTest, APasswordChangeEndsEveryOtherSession) {
  const TokenGrant laptop = signUp();
  const TokenGrant desktop = service().signInWithCredential(Credential::emailPassword("ada@example.com", "correct horse"));
  // The change ends the caller's own old tokens as well, so the caller has to go on with the grant
  // returned here.
  const TokenGrant changed = service().updatePassword(laptop.idToken, "new password");
  EXPECT_NE(changed.refreshToken, laptop.refreshToken);
  EXPECT_EQ(service().refresh(changed.refreshToken).account.uid, laptop.account.uid);
  for (const auto* old : {&laptop, &desktop}) {
    EXPECT_EQ(errorOf([&] { service().refresh(old->refreshToken); }), IdentityErrorCode::invalidRefreshToken);
    // The clock has not moved, so the hour is far from over: tokenExpired here means that the
    // account has ended its earlier sessions.
    EXPECT_EQ(errorOf([&] { service().lookup(old->idToken); }), IdentityErrorCode::tokenExpired);
  }
}

TEST_F(EmbeddedIdentityServiceTest, PasswordResetCodesWorkOnceAndExpire) {
  const TokenGrant grant = signUp();
  EXPECT_EQ(errorOf([&] { service().sendPasswordReset("nobody@example.com"); }), IdentityErrorCode::userNotFound);
  service().sendPasswordReset("ADA@example.com");
  const std::string code = f.lastMessage(OutboxMessage::Kind::passwordReset, "ada@example.com").code;
  // A reset code needs a new password and cannot be applied as a plain action. The refusal must
  // not use it up, since the next line still spends it.
  EXPECT_EQ(errorOf([&] { service().applyActionCode(code); }), IdentityErrorCode::invalidActionCode);
  service().confirmPasswordReset(code, "brand new");
  EXPECT_EQ(errorOf([&] { service().confirmPasswordReset(code, "brand newer"); }), IdentityErrorCode::invalidActionCode);
  EXPECT_EQ(errorOf([&] { service().signInWithCredential(Credential::emailPassword("ada@example.com", "correct horse")); }),
            IdentityErrorCode::wrongPassword);
  // Resetting through a code sent to the address proves that the user can read mail there, so the
  // address counts as verified from then on.
  EXPECT_TRUE(service().signInWithCredential(Credential::emailPassword("ada@example.com", "brand new")).account.emailVerified);
  EXPECT_EQ(errorOf([&] { service().refresh(grant.refreshToken); }), IdentityErrorCode::invalidRefreshToken);

  service().sendPasswordReset("ada@example.com");
  const std::string late = f.lastMessage(OutboxMessage::Kind::passwordReset, "ada@example.com").code;
  f.clock.advance(61min);
  // A code that is too old is told apart from one already used, which gives invalidActionCode
  // above.
  EXPECT_EQ(errorOf([&] { service().confirmPasswordReset(late, "too late"); }), IdentityErrorCode::expiredActionCode);
}

TEST_F(EmbeddedIdentityServiceTest, EmailVerificationMarksTheAddressVerified) {
  const TokenGrant grant = signUp();
  service().sendEmailVerification(grant.idToken);
  const std::string code = f.lastMessage(OutboxMessage::Kind::verifyEmail, "ada@example.com").code;
  EXPECT_EQ(service().applyActionCode(code).operation, ActionCodeResult::Operation::verifyEmail);
  EXPECT_TRUE(service().lookup(grant.idToken).emailVerified);
  // A used code is kept nowhere: not in the outbox's files either.
  for (const auto& kept : f.outbox->messages()) EXPECT_NE(kept.code, code) << kindName(kept.kind);
  service().sendPasswordReset("ada@example.com");
  const std::string reset = f.lastMessage(OutboxMessage::Kind::passwordReset, "ada@example.com").code;
  service().confirmPasswordReset(reset, "brand new");
  for (const auto& kept : f.outbox->messages()) EXPECT_NE(kept.code, reset) << kindName(kept.kind);
}

TEST_F(EmbeddedIdentityServiceTest, AGuestKeepsItsIdWhenItLinksAnAddress) {
  signUp("taken@example.com", "whatever1");
  const TokenGrant guest = service().signInAnonymously();
  EXPECT_TRUE(guest.account.isAnonymous);
  // The failed link leaves the guest as it was: the same ID token links another address right
  // after.
  EXPECT_EQ(errorOf([&] { service().linkCredential(guest.idToken, Credential::emailPassword("taken@example.com", "secret12")); }),
            IdentityErrorCode::emailAlreadyInUse);
  const TokenGrant linked = service().linkCredential(guest.idToken, Credential::emailPassword("guest@example.com", "secret12"));
  EXPECT_EQ(linked.account.uid, guest.account.uid);
  EXPECT_FALSE(linked.account.isAnonymous);
  // An account holds one password provider at most; a second address is refused even though it is
  // free.
  EXPECT_EQ(errorOf([&] { service().linkCredential(linked.idToken, Credential::emailPassword("g2@example.com", "secret12")); }),
            IdentityErrorCode::providerAlreadyLinked);
  EXPECT_EQ(service().signInWithCredential(Credential::emailPassword("guest@example.com", "secret12")).account.uid,
            guest.account.uid);
  // The guest's refresh token still works after linking.
  EXPECT_EQ(service().refresh(guest.refreshToken).account.uid, guest.account.uid);

  // Removing the last provider does not delete the account. The token is still accepted
  // afterwards, so the second attempt fails for want of the provider and not for want of the
  // account.
  const AccountInfo unlinked = service().unlinkProvider(linked.idToken, "password");
  EXPECT_TRUE(unlinked.providers.empty());
  EXPECT_EQ(errorOf([&] { service().unlinkProvider(linked.idToken, "password"); }), IdentityErrorCode::noSuchProvider);
}

TEST_F(EmbeddedIdentityServiceTest, ADeletedAccountIsGone) {
  const TokenGrant grant = signUp();
  service().deleteAccount(grant.idToken);
  // The token itself is still in date and correctly signed; it is the missing account that makes
  // the lookup fail.
  EXPECT_EQ(errorOf([&] { service().lookup(grant.idToken); }), IdentityErrorCode::userNotFound);
  EXPECT_EQ(errorOf([&] { service().refresh(grant.refreshToken); }), IdentityErrorCode::invalidRefreshToken);
  EXPECT_EQ(errorOf([&] { service().signInWithCredential(Credential::emailPassword("ada@example.com", "correct horse")); }),
            IdentityErrorCode::wrongPassword);
  EXPECT_TRUE(signUp().isNewUser);  // the address is free again
}

// Stands in for a real provider: the access token "good" yields one fixed identity and anything
// else is refused. The subject is the same each time, which is what lets a second sign-in find the
// first one's account.
class FixedVerifier : public FederatedIdentityVerifier {
 public:
  FederatedIdentity verify(const Credential& credential) override {
    if (credential.accessToken != "good") fail(IdentityErrorCode::invalidCredential);
    return {"subject-1", "Octo@Example.com", true, "Octo"};
  }
};

TEST(EmbeddedIdentityServiceFederatedTest, FederatedIdentitiesMakeOneAccountEachAndUnknownProvidersAreUnavailable) {
  EmbeddedIdentityOptions options;
  // Verifiers are found by provider id, so this key must equal the id given to
  // Credential::federated.
  options.federatedVerifiers["github.com"] = std::make_shared<FixedVerifier>();
  ServiceFixture f(options);
  const TokenGrant first = f.service->signInWithCredential(Credential::federated("github.com", std::nullopt, "good"));
  EXPECT_TRUE(first.isNewUser);
  EXPECT_EQ(first.account.email, "octo@example.com");
  EXPECT_TRUE(first.account.emailVerified);
  ASSERT_EQ(first.account.providers.size(), 1u);
  EXPECT_EQ(first.account.providers[0].providerId, "github.com");
  EXPECT_EQ(first.signInProvider, "github.com");
  const TokenGrant again = f.service->signInWithCredential(Credential::federated("github.com", std::nullopt, "good"));
  EXPECT_EQ(again.account.uid, first.account.uid);
  EXPECT_FALSE(again.isNewUser);
  EXPECT_EQ(errorOf([&] { f.service->signInWithCredential(Credential::federated("github.com", std::nullopt, "bad")); }),
            IdentityErrorCode::invalidCredential);

  try {
    // No verifier is registered for this provider. The access token would satisfy the fake above,
    // so the refusal comes from the missing entry and not from the credential.
    f.service->signInWithCredential(Credential::federated("microsoft.com", std::nullopt, "good"));
    FAIL();
  } catch (const IdentityError& e) {
    EXPECT_EQ(e.code(), IdentityErrorCode::providerUnavailable);
    EXPECT_NE(std::string(e.what()).find("Microsoft"), std::string::npos) << e.what();
  }
}

TEST(EmbeddedIdentityServiceStoreTest, ASecondServiceOnTheSameFolderIsRefused) {
  ServiceFixture f;
  EmbeddedIdentityOptions options;
  options.folder = f.folder;
  // The fixture's service still holds the store open. As errorOf also returns storage when nothing
  // is thrown, it is the failure it records that would reveal a second service starting normally.
  EXPECT_EQ(errorOf([&] { EmbeddedIdentityService second(options); }), IdentityErrorCode::storage);
}

// The accounts' store as a repair that lost its latest records gives it
// back: a verification code used, a reset code used and a refresh token
// revoked since are all there again. After it, none of them is trusted,
// nor any session it kept (ID tokens included); the password still signs in.
TEST(AccountsRepairTest, CodesAndSessionsALostDeletionWouldBringBackAreNotTrustedAgain) {
  ServiceFixture f;
  EmbeddedIdentityOptions options;
  options.folder = f.folder;
  // The later services share the fixture's outbox and clock, so codes sent before the restart and
  // token times keep their meaning.
  options.outbox = f.outbox;
  options.clockMs = f.clock.function();
  options.hashCost = PasswordHashCost::minimum();
  const TokenGrant created = f.service->createAccount("ada@example.com", "correct horse");
  f.service->sendEmailVerification(created.idToken);
  const std::string verification = f.lastMessage(OutboxMessage::Kind::verifyEmail, "ada@example.com").code;
  f.service->sendPasswordReset("ada@example.com");
  const std::string reset = f.lastMessage(OutboxMessage::Kind::passwordReset, "ada@example.com").code;
  const TokenGrant other = f.service->signInWithCredential(Credential::emailPassword("ada@example.com", "correct horse"));
  // The store must be closed before its files are copied, or the copy could catch them half
  // written.
  f.service.reset();
  const auto before = tavrine::test::makeTempDir("accounts-before") / "accounts";
  std::filesystem::copy(f.folder / "accounts", before, std::filesystem::copy_options::recursive);
  {
    // Spends both codes, changes the password and ends one session, all of it after the copy was
    // taken. The block closes the store again so that the folder can be replaced.
    EmbeddedIdentityService service(options);
    service.applyActionCode(verification);
    service.confirmPasswordReset(reset, "battery staple");
    service.revokeRefreshToken(other.refreshToken);
  }
  // The deletions lost: the store as it was before them.
  std::filesystem::remove_all(f.folder / "accounts");
  std::filesystem::copy(before, f.folder / "accounts", std::filesystem::copy_options::recursive);
  // Runs on the folder while no service has it open, and before the next one starts; a service
  // opened first would accept the restored codes and sessions.
  EXPECT_GE(endCodesAndSessionsAfterRepair(f.folder), 4u);  // two codes, two sessions
  EmbeddedIdentityService service(options);
  EXPECT_EQ(errorOf([&] { service.applyActionCode(verification); }), IdentityErrorCode::invalidActionCode);
  EXPECT_EQ(errorOf([&] { service.confirmPasswordReset(reset, "another one"); }), IdentityErrorCode::invalidActionCode);
  // Any identity error other than storage will do. A refresh that succeeded would make errorOf
  // return storage, so that case fails here too.
  EXPECT_NE(errorOf([&] { service.refresh(other.refreshToken); }), IdentityErrorCode::storage);
  EXPECT_NE(errorOf([&] { service.refresh(created.refreshToken); }), IdentityErrorCode::storage);
  EXPECT_EQ(errorOf([&] { service.verifyIdToken(created.idToken); }), IdentityErrorCode::tokenExpired);
  // The first password is the valid one again, because the change to the second was among the
  // records lost.
  const TokenGrant again = service.signInWithCredential(Credential::emailPassword("ada@example.com", "correct horse"));
  EXPECT_EQ(again.account.uid, created.account.uid);
  // The clock has not been advanced in this test, yet the old ID token is refused and the new one
  // accepted; the repair must not shut out sign-ins made after it.
  EXPECT_EQ(service.verifyIdToken(again.idToken).uid, created.account.uid);
  EXPECT_EQ(service.refresh(again.refreshToken).account.uid, created.account.uid);
}

// A repair of the accounts' store names what a missing table held in words:
// accounts and sessions, never a token's digest.
TEST(AccountsRepairTest, WhatAMissingTableHeldIsNamedInWords) {
  const auto dir = tavrine::test::makeTempDir("accounts-table");
  const std::string digest = std::string(64, 'f');
  // The temporary store closes at the end of the statement, leaving the two records in its log.
  // The next open replays that log and writes them to a table file, which gives the test a table
  // to remove.
  docdb::KeyValueStore::open(dir / "accounts", "accounts")
      ->write({{"a/uid-ada", std::string(R"({"uid": "uid-ada"})")}, {"ru/uid-ada/" + digest, std::string()}});
  docdb::KeyValueStore::open(dir / "accounts", "accounts").reset();  // its log made a table
  std::filesystem::path table;
  for (const auto& e : std::filesystem::directory_iterator(dir / "accounts"))
    if (e.path().extension() == ".ldb") table = e.path();
  // Stops the test if no table was made; going on would remove nothing and prove nothing.
  ASSERT_FALSE(table.empty());
  std::filesystem::remove(table);
  docdb::RepairOutcome outcome;
  try {
    // Opening has to notice the missing table and throw; the exception carries the description of
    // the damage that the repair needs.
    docdb::KeyValueStore::open(dir / "accounts", "accounts");
    ADD_FAILURE() << "opened";
  } catch (const docdb::DamagedStoreError& e) {
    outcome = docdb::repairStore(e.damage());
  }
  std::string said;
  // Both lists are joined, since what matters is the wording shown to the user and not the list in
  // which a line appears.
  for (const auto& line : outcome.lost) said += line + "\n";
  for (const auto& line : outcome.mayBeOlder) said += line + "\n";
  EXPECT_NE(said.find("a session of the account uid-ada"), std::string::npos) << said;
  // Looks for the first 16 characters only, so a shortened digest in the text is caught as well as
  // a whole one.
  EXPECT_EQ(said.find(digest.substr(0, 16)), std::string::npos) << said;
  EXPECT_EQ(said.find("ru/"), std::string::npos) << said;
}

}  // namespace
}  // namespace platform::identity

// An outbox folder that is a link (to a folder others may read): no message
// is written there, none is read from it, and the link is left as it is.
TEST(FolderMessageOutbox, ALinkInTheFoldersPlaceIsNotFollowed) {
  const auto dir = tavrine::test::makeTempDir("outbox-link");
  std::filesystem::create_directories(dir / "elsewhere");
  // Named and filled like a real outbox message. If the link were followed, messages() would
  // return it and forget("planted") would delete it.
  tavrine::test::writeFile(dir / "elsewhere" / "000000000000001-00000000-aa.json",
                           R"({"kind": "verifyEmail", "recipient": "ada@example.com", "code": "planted"})");
  std::filesystem::create_symlink(dir / "elsewhere", dir / "outbox");
  platform::identity::FolderMessageOutbox outbox(dir / "outbox");
  EXPECT_TRUE(outbox.messages().empty());
  platform::identity::OutboxMessage message;
  message.kind = platform::identity::OutboxMessage::Kind::verifyEmail;
  message.recipient = "ada@example.com";
  message.code = "secret";
  // Sending has to fail loudly, as the message would otherwise be lost unnoticed; reading through
  // the link simply finds nothing.
  EXPECT_ANY_THROW(outbox.send(message));
  outbox.forget("planted");
  size_t files = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir / "elsewhere")) ++files;
  // One count checks both calls: two files would mean that send wrote through the link, none that
  // forget deleted through it.
  EXPECT_EQ(files, 1u);
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "outbox"));
}

// After a repair that lost an account's record but kept its address: the
// account is named by its address, the whole ones are not.
TEST(AccountsRepair, AnAccountWhoseRecordWasLostIsNamedByItsAddress) {
  const auto dir = tavrine::test::makeTempDir("accounts-lost");
  // Address records "e/" and "p/" point to a uid, and "a/" holds the account itself. Bob has both
  // parts, while the uids behind Ada's address and the phone number have no account record. The
  // store closes with the statement, before the check opens it.
  platform::docdb::KeyValueStore::open(dir / "accounts", "accounts")
      ->write({{"e/ada@example.com", std::string("uid-ada")},
               {"e/bob@example.com", std::string("uid-bob")},
               {"a/uid-bob", std::string(R"({"uid": "uid-bob"})")},
               {"p/+447911123456", std::string("uid-cy")}});
  const auto lost = platform::identity::accountsLostByRepair(dir);
  // Must be fatal, because the lines below index into the list. Exactly two entries also shows
  // that the whole account was left out.
  ASSERT_EQ(lost.size(), 2u) << ::testing::PrintToString(lost);
  EXPECT_NE(lost[0].find("the account ada@example.com: its record could not be saved"), std::string::npos) << lost[0];
  EXPECT_NE(lost[1].find("the account +447911123456"), std::string::npos) << lost[1];
  EXPECT_NE(lost[1].find("sign up again with that phone number"), std::string::npos) << lost[1];
}
