/*
 * Runs the real AuthenticatorImpl against a fixture identity service and fake providers, with its
 * scheduler and callbacks on one serial queue. The main thread signs in and out, one thread writes
 * the user's record and another subscribes and disposes. A lasting subscription copies each
 * session into a variable guarded by a mutex, and the checks poll that variable because sessions
 * arrive later, on the network queue.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "Tavrine/modules/auth/provider/AuthenticatorImpl.h"
#include "Tavrine/modules/auth/provider/tests/AuthenticatorTestTypes.h"
#include "platform/cloud/AnalyticsRecorder.h"
#include "platform/cloud/CrashReporterRecorder.h"
#include "platform/identity/tests/IdentityTestSupport.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "testsupport/AwaitSingle.h"

namespace tavrine {
namespace authenticator_concurrency_tests {

using namespace tavrine::test;

// Sign-ins and sign-outs while another thread keeps changing the user's
// record and a third keeps reading the session: the session always ends
// in the state of the last sign-in or sign-out and the newest record.
TEST(AuthenticatorConcurrencyTest, TheSessionSettlesWhileTheRecordChangesAndMembersComeAndGo) {
  platform::identity::test::ServiceFixture f;
  auto auth = platform::identity::test::makeClient(f);
  auto users = std::make_shared<FakeUserProvider>();
  auto onboarding = std::make_shared<FakeOnboardingState>();
  auto networkQueue = platform::rx::DispatchQueue::serial("io.tavrine.queue.network");
  auto authenticator = AuthenticatorImpl<Types>::make(
      auth, std::make_shared<platform::identity::PhoneAuthProvider>(auth), users,
      platform::rx::SerialDispatchQueueScheduler::make(networkQueue),
      std::make_shared<TavrineLogger>(std::make_shared<platform::cloud::CrashReporterRecorder>()), onboarding,
      networkQueue, std::make_shared<FakeSettings>(), nullptr, std::make_shared<platform::cloud::AnalyticsRecorder>());
  std::mutex latestMutex;
  std::optional<FakeSession> latest;
  // Declared after latest and its mutex, so it is destroyed first and the subscription ends before
  // the variables it writes to.
  platform::rx::DisposeBag bag;
  authenticator->currentUserSession()
      .subscribe([&](const std::optional<FakeSession>& s) {
        std::lock_guard lock(latestMutex);
        latest = s;
      })
      .disposed(bag);
  // Polls up to 500 times with 10 ms pauses, so a check fails after about five seconds.
  const auto settled = [&](auto predicate) {
    for (int i = 0; i < 500; ++i) {
      {
        std::lock_guard lock(latestMutex);
        if (predicate(latest)) return true;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  };

  // The record written below carries this uid, which is the key the session looks records up by.
  const FirebaseUser user = await(authenticator->createUser("ada@example.com", "correct horse"));
  const std::string uid = user->uid();
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    for (int i = 0; i < 300; ++i) users->put({"record-1", uid, "name " + std::to_string(i)});
    users->put({"record-1", uid, "final"});
    stop = true;
  });
  std::thread reader([&] {
    while (!stop) {
      auto subscription = authenticator->currentUserSession().subscribe([](const std::optional<FakeSession>&) {});
      subscription.dispose();
    }
  });
  for (int round = 0; round < 3; ++round) {
    EXPECT_TRUE(await(authenticator->signOut()));
    EXPECT_TRUE(settled([](const auto& s) { return !s; }));
    // The sign-in single ends without waiting for the token or the record, so the session needs
    // its own wait.
    await(authenticator->signInWithEmail("ada@example.com", "correct horse"));
    EXPECT_TRUE(settled([](const auto& s) { return s.has_value(); }));
  }
  // After the join "final" is stored, so no later write can replace the name checked last.
  writer.join();
  reader.join();
  EXPECT_TRUE(settled([](const auto& s) { return s && s->signedInUser.name == "final"; }));
}

}  // namespace authenticator_concurrency_tests
}  // namespace tavrine
