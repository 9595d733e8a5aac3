/*
 * Runs several threads against one identity service and checks that accounts, refusals and
 * listener calls come out exact. A ServiceFixture holds the shared service, and makeClient gives
 * an Auth on top of it. Threads are joined before the totals are compared, so the counts are final
 * when read.
 */
#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "platform/identity/Auth.h"
#include "platform/identity/IdentityError.h"
#include "platform/identity/tests/IdentityTestSupport.h"

namespace platform::identity {
namespace concurrency_tests {

TEST(IdentityConcurrencyTest, ManyClientsSignUpSignInAndOutAtOnce) {
  test::ServiceFixture f;
  constexpr int kClients = 6;
  // Sized before the threads start, so each thread writes its own element and the vector never
  // reallocates under them.
  std::vector<std::string> uids(kClients);
  std::vector<std::thread> threads;
  for (int i = 0; i < kClients; ++i) {
    // `i` is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, i] {
      auto auth = test::makeClient(f);
      const std::string email = "member" + std::to_string(i) + "@example.com";
      const AuthResult created = test::awaitResult([&](auto done) { auth->createUser(email, "password" + std::to_string(i), done); });
      for (int round = 0; round < 3; ++round) {
        auth->signOut();
        const AuthResult again = test::awaitResult([&](auto done) { auth->signIn(email, "password" + std::to_string(i), done); });
        EXPECT_EQ(again.user->uid(), created.user->uid());
        // The refresh token is traded for a new ID token and looked up, which proves the session
        // as well as the sign-in.
        EXPECT_EQ(f.service->lookup(f.service->refresh(again.user->refreshToken()).idToken).uid,
                  created.user->uid());
      }
      uids[i] = created.user->uid();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::set<std::string>(uids.begin(), uids.end()).size(), static_cast<std::size_t>(kClients));
}

TEST(IdentityConcurrencyTest, OneAddressSignedUpFromManyThreadsMakesOneAccount) {
  test::ServiceFixture f;
  std::atomic<int> created{0};
  std::atomic<int> refused{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < 6; ++i) {
    threads.emplace_back([&] {
      try {
        // Six threads race for one address: one call makes the account and five are refused, so
        // created is 1 and refused 5.
        f.service->createAccount("same@example.com", "same password");
        ++created;
      } catch (const IdentityError& e) {
        EXPECT_EQ(e.code(), IdentityErrorCode::emailAlreadyInUse);
        ++refused;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(created, 1);
  EXPECT_EQ(refused, 5);
}

TEST(IdentityConcurrencyTest, ListenersAndTokenReadsWhileTheAccountChanges) {
  test::ServiceFixture f;
  auto auth = test::makeClient(f);
  std::atomic<int> calls{0};
  auth->addAuthStateDidChangeListener([&](std::shared_ptr<User>) { ++calls; });
  const AuthResult guest = test::awaitResult([&](auto done) { auth->signInAnonymously(done); });
  std::atomic<bool> stop{false};
  std::thread reader([&] {
    // Reads the current user all through the profile changes, the link and the sign-out, until the
    // main thread sets `stop`.
    while (!stop) {
      auto user = auth->currentUser();
      if (user) (void)user->providerData().size();
    }
  });
  for (int i = 0; i < 5; ++i) {
    auto change = guest.user->createProfileChangeRequest();
    change.displayName = "Guest " + std::to_string(i);
    test::awaitDone([&](auto done) { change.commitChanges(done); });
  }
  test::awaitResult([&](auto done) { guest.user->link(Credential::emailPassword("guest@example.com", "secret12"), done); });
  auth->signOut();
  // Pending listener calls must have run before they are counted; the five name changes and the
  // link add none.
  auth->waitUntilIdle();
  stop = true;
  reader.join();
  EXPECT_EQ(calls, 3);  // nobody, the guest, nobody
}

}  // namespace concurrency_tests
}  // namespace platform::identity
