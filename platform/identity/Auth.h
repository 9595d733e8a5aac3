#pragma once
// The identity client of one program: the signed-in user, sign-in and
// sign-up, sign-out, and the auth-state listeners. It talks to an
// IdentityService (the embedded one, or later the team server) on its own
// serial queue, where it also calls every completion and listener. The
// signed-in account outlives the program as a refresh token in the keychain
// (the only place a client keeps it) and is restored at start, before the
// first listener call. Create with Auth::make; safe for concurrent use.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/identity/IdentityService.h"
#include "platform/identity/User.h"
#include "platform/sync/Mutex.h"

namespace platform::prefs {
class Keychain;
}
namespace platform::rx {
class DispatchQueue;
}

namespace platform::identity {

struct AuthOptions {
  // The keychain item of the signed-in account.
  std::string keychainKey = "io.tavrine.identity.signedInAccount";
  std::string queueLabel = "io.tavrine.identity.client";
  std::function<std::int64_t()> clockMs;  // null: the system clock
};

class Auth : public std::enable_shared_from_this<Auth> {
 public:
  using AuthStateListener = std::function<void(std::shared_ptr<User> user)>;
  using ListenerHandle = std::uint64_t;

  static std::shared_ptr<Auth> make(std::shared_ptr<IdentityService> service, std::shared_ptr<prefs::Keychain> keychain,
                                    AuthOptions options = {});
  ~Auth();

  std::shared_ptr<User> currentUser() const;

  // Called once soon after registration with the current user (or null),
  // then at every sign-in, sign-out and change of account.
  ListenerHandle addAuthStateDidChangeListener(AuthStateListener listener);
  void removeAuthStateDidChangeListener(ListenerHandle handle);

  void signInAnonymously(AuthResultCompletion done);
  void signIn(std::string email, std::string password, AuthResultCompletion done);
  void createUser(std::string email, std::string password, AuthResultCompletion done);
  void signIn(Credential credential, AuthResultCompletion done);

  // Forgets the signed-in account here and ends its refresh token at the
  // service. Throws IdentityError(keychain) when the keychain refuses to
  // forget it; nothing changes then.
  void signOut();

  void sendPasswordReset(std::string email, Completion done);
  void confirmPasswordReset(std::string code, std::string newPassword, Completion done);
  // Applies an e-mailed verification or change code; the current user is
  // reloaded after it.
  void applyActionCode(std::string code, Completion done);
  // Sends a code by text message; the verification id goes with the code
  // into Credential::phoneCode.
  void verifyPhoneNumber(std::string phoneNumber, std::function<void(std::optional<std::string> verificationId,
                                                                      std::exception_ptr error)> done);

  // Blocks until the queue has run everything submitted so far (tests).
  void waitUntilIdle();

 private:
  friend class User;
  Auth(std::shared_ptr<IdentityService> service, std::shared_ptr<prefs::Keychain> keychain, AuthOptions options);
  void restore();
  // The stored account signed in without the service's check (out of reach at start).
  void restoreUnchecked(const std::string& secret, const std::string& refreshToken);
  void async(std::function<void()> work);
  std::int64_t now() const;
  // Makes `grant` the signed-in account; returns its user. On the queue.
  std::shared_ptr<User> signedIn(const TokenGrant& grant);
  void setCurrentUser(std::shared_ptr<User> user);
  void persist(const User& user);
  void forget(const User& user);  // after the service ended its session
  void runSignIn(std::function<TokenGrant()> call, AuthResultCompletion done);
  void runPlain(std::function<void()> work, Completion done);

  std::shared_ptr<IdentityService> service_;
  std::shared_ptr<prefs::Keychain> keychain_;
  AuthOptions options_;
  std::shared_ptr<rx::DispatchQueue> queue_;
  mutable Mutex mutex_;
  std::shared_ptr<User> current_ GUARDED_BY(mutex_);
  struct ListenerEntry {
    ListenerHandle handle;
    std::shared_ptr<AuthStateListener> listener;
    bool primed = false;  // has had its first call; only then does it hear of changes
  };
  std::vector<ListenerEntry> listeners_ GUARDED_BY(mutex_);
  ListenerHandle nextHandle_ GUARDED_BY(mutex_) = 1;
};

class PhoneAuthProvider {
 public:
  explicit PhoneAuthProvider(std::shared_ptr<Auth> auth) : auth_(std::move(auth)) {}
  void verifyPhoneNumber(std::string phoneNumber,
                         std::function<void(std::optional<std::string>, std::exception_ptr)> done) {
    auth_->verifyPhoneNumber(std::move(phoneNumber), std::move(done));
  }
  Credential credential(std::string verificationId, std::string verificationCode) const {
    return Credential::phoneCode(std::move(verificationId), std::move(verificationCode));
  }

 private:
  std::shared_ptr<Auth> auth_;
};

}  // namespace platform::identity
