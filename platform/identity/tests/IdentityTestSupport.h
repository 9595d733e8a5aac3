#pragma once
// A fresh embedded service per test on a fake clock, with cheap password
// hashes, and helpers that wait for the client's completions.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>

#include "platform/identity/Auth.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/identity/IdentityError.h"
#include "platform/prefs/InMemoryKeychain.h"

namespace platform::identity::test {

struct FakeClock {
  std::shared_ptr<std::atomic<std::int64_t>> ms = std::make_shared<std::atomic<std::int64_t>>(1'800'000'000'000);
  std::function<std::int64_t()> function() const {
    return [ms = ms] { return ms->load(); };
  }
  void advance(std::chrono::milliseconds by) { *ms += by.count(); }
};

struct ServiceFixture {
  FakeClock clock;
  std::filesystem::path folder;
  std::shared_ptr<FolderMessageOutbox> outbox;
  std::shared_ptr<EmbeddedIdentityService> service;

  explicit ServiceFixture(EmbeddedIdentityOptions options = {});
  // The newest message of `kind` to `recipient`; fails the test when none.
  OutboxMessage lastMessage(OutboxMessage::Kind kind, const std::string& recipient) const;
};

std::shared_ptr<Auth> makeClient(ServiceFixture& fixture, std::shared_ptr<prefs::Keychain> keychain = nullptr);

// Waits for a completion and hands back what it got.
AuthResult awaitResult(const std::function<void(AuthResultCompletion)>& start);
std::exception_ptr awaitError(const std::function<void(AuthResultCompletion)>& start);
std::exception_ptr awaitDone(const std::function<void(Completion)>& start);

// The code of an IdentityError inside `error`; fails the test otherwise.
IdentityErrorCode codeOf(const std::exception_ptr& error);

}  // namespace platform::identity::test
