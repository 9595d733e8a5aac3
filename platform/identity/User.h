#pragma once
// The signed-in account as a client sees it. Shared by reference: reload and
// the account operations refresh it in place; compare users by identity (the
// same object) or by uid. Reads are safe from any thread. Operations run on
// the client's queue and call their completion there, once.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/identity/Account.h"
#include "platform/sync/Mutex.h"

namespace platform::identity {

class Auth;
class IdentityService;
class User;

struct AdditionalUserInfo {
  std::string providerID;
  bool isNewUser = false;
};

struct AuthResult {
  std::shared_ptr<User> user;
  std::optional<AdditionalUserInfo> additionalUserInfo;
};

using Completion = std::function<void(std::exception_ptr error)>;
using AuthResultCompletion = std::function<void(std::optional<AuthResult> result, std::exception_ptr error)>;
using TokenCompletion = std::function<void(std::optional<std::string> token, std::exception_ptr error)>;

class User : public std::enable_shared_from_this<User> {
 public:
  User(std::weak_ptr<Auth> auth, const TokenGrant& grant);

  std::string uid() const;
  bool isAnonymous() const;
  bool isEmailVerified() const;
  std::optional<std::string> email() const;
  std::optional<std::string> phoneNumber() const;
  std::optional<std::string> displayName() const;
  std::string providerID() const { return kServiceProviderId; }
  std::vector<ProviderInfo> providerData() const;
  std::optional<std::int64_t> creationDateMs() const;
  std::optional<std::int64_t> lastSignInDateMs() const;
  std::optional<std::string> tenantID() const { return std::nullopt; }
  // A secret: for the keychain only.
  std::string refreshToken() const;

  // The current ID token, refreshed first when it expires within five
  // minutes or when `forceRefresh`.
  void getIDToken(bool forceRefresh, TokenCompletion done);
  // The current ID token while it does not expire within five minutes, at
  // once and on any thread; none when it needs a refresh (getIDToken).
  std::optional<std::string> currentIdToken() const;
  void reload(Completion done);
  void sendEmailVerification(Completion done);
  // The address changes once the code sent to it is applied.
  void sendEmailVerificationBeforeUpdatingEmail(std::string newEmail, Completion done);
  void updatePassword(std::string password, Completion done);
  void updateDisplayName(std::string displayName, Completion done);
  void link(Credential credential, AuthResultCompletion done);
  void unlink(std::string providerId, Completion done);
  void reauthenticate(Credential credential, AuthResultCompletion done);
  void deleteAccount(Completion done);

  // A change of the profile, committed at once.
  class ProfileChangeRequest {
   public:
    explicit ProfileChangeRequest(std::shared_ptr<User> user) : user_(std::move(user)) {}
    std::optional<std::string> displayName;
    void commitChanges(Completion done);

   private:
    std::shared_ptr<User> user_;
  };
  ProfileChangeRequest createProfileChangeRequest() { return ProfileChangeRequest(shared_from_this()); }

 private:
  friend class Auth;
  struct State {
    AccountInfo account;
    std::string idToken;
    std::int64_t idTokenExpiresAtMs = 0;
    std::string refreshToken;
  };
  State state() const;
  void apply(const TokenGrant& grant);  // keeps the refresh token when the grant has none
  // When the grant's ID token ends by this client's clock.
  std::int64_t expiryOnOurClock(const TokenGrant& grant) const;
  void apply(const AccountInfo& account);
  void keepIfSignedIn();
  // A valid ID token; refreshes through the service. Runs on the queue.
  std::string validIdToken(bool forceRefresh);
  void run(std::function<void()> work, Completion done);
  // Runs `call` with a valid ID token (renewed once when the service finds it expired).
  void runWithToken(std::function<void(IdentityService&, const std::string&)> call, Completion done);

  std::weak_ptr<Auth> auth_;
  mutable Mutex mutex_;
  State state_ GUARDED_BY(mutex_);
};

}  // namespace platform::identity
