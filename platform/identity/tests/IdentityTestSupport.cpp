/*
 * Builds an embedded identity service on a fake clock and a folder outbox, and lets tests use the
 * client's asynchronous operations as plain calls. The await helpers hand over a completion that
 * fulfils a promise, then block the calling thread until it is filled or kLimit has passed.
 * Clients from makeClient read the fixture's clock, so advancing it moves service and client
 * together.
 */
#include "platform/identity/tests/IdentityTestSupport.h"

#include <gtest/gtest.h>

#include "platform/identity/IdentityError.h"
#include "testsupport/TestSupport.h"

namespace platform::identity::test {

ServiceFixture::ServiceFixture(EmbeddedIdentityOptions options) {
  // A folder named by the caller is used as it is, which lets a second fixture run on the same
  // files. The outbox, clock and hash cost in `options` are overwritten below.
  folder = options.folder.empty() ? tavrine::test::makeTempDir("identity") : options.folder;
  options.folder = folder;
  outbox = std::make_shared<FolderMessageOutbox>(folder / "outbox");
  options.outbox = outbox;
  options.clockMs = clock.function();
  options.hashCost = PasswordHashCost::minimum();
  service = std::make_shared<EmbeddedIdentityService>(std::move(options));
}

OutboxMessage ServiceFixture::lastMessage(OutboxMessage::Kind kind, const std::string& recipient) const {
  auto all = outbox->messages();
  // Searching from the back finds the newest message, given that messages() lists the oldest
  // first.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    if (it->kind == kind && it->recipient == recipient) return *it;
  }
  ADD_FAILURE() << "no " << kindName(kind) << " message in the outbox";
  return {};
}

std::shared_ptr<Auth> makeClient(ServiceFixture& fixture, std::shared_ptr<prefs::Keychain> keychain) {
  if (!keychain) keychain = std::make_shared<prefs::InMemoryKeychain>();
  AuthOptions options;
  options.clockMs = fixture.clock.function();
  return Auth::make(fixture.service, std::move(keychain), options);
}

namespace {
constexpr auto kLimit = std::chrono::seconds(20);
}

AuthResult awaitResult(const std::function<void(AuthResultCompletion)>& start) {
  // Shared because std::function needs a copyable callable, and so that a completion arriving
  // after the timeout still finds the promise alive.
  auto promise = std::make_shared<std::promise<AuthResult>>();
  auto future = promise->get_future();
  start([promise](std::optional<AuthResult> result, std::exception_ptr error) {
    if (error) {
      promise->set_exception(error);
    } else {
      promise->set_value(*result);
    }
  });
  if (future.wait_for(kLimit) != std::future_status::ready) throw std::runtime_error("no completion");
  return future.get();
}

std::exception_ptr awaitError(const std::function<void(AuthResultCompletion)>& start) {
  try {
    // A timeout is caught here too and returned like an error of the operation; codeOf then
    // reports it as not an identity error.
    awaitResult(start);
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

std::exception_ptr awaitDone(const std::function<void(Completion)>& start) {
  // The error is the promise's value here, so null means success and only a timeout throws.
  auto promise = std::make_shared<std::promise<std::exception_ptr>>();
  auto future = promise->get_future();
  start([promise](std::exception_ptr error) { promise->set_value(error); });
  if (future.wait_for(kLimit) != std::future_status::ready) throw std::runtime_error("no completion");
  return future.get();
}

IdentityErrorCode codeOf(const std::exception_ptr& error) {
  try {
    if (error) std::rethrow_exception(error);
  } catch (const IdentityError& e) {
    return e.code();
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not an identity error: " << e.what();
    return IdentityErrorCode::storage;
  }
  // A null `error` skips the rethrow and lands here. The code returned is only a filler, as the
  // test has already failed.
  ADD_FAILURE() << "no error";
  return IdentityErrorCode::storage;
}

}  // namespace platform::identity::test
