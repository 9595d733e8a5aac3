#pragma once
// The identity service of the team server, over its TLS channel (see
// platform/remote): the same operations and errors as the embedded one. An
// unreachable server is IdentityError(network).
//
// Threads: every operation blocks until the server answers (at most 30 s),
// so never on the GUI thread; any other threads may call at once (the gRPC
// stub is shared, nothing here is locked). Auth calls them on its serial
// queue. idTokenFor waits up to 30 s for that queue when the token must be
// renewed: call it from gRPC's threads, never from the queue itself.

#include <memory>
#include <optional>
#include <string>

#include "platform/identity/IdentityService.h"
#include "platform/remote/ServerSettings.h"

namespace platform::identity {

class Auth;

// Makes the calls of the process's channels to the team server carry the ID
// token of `auth`'s signed-in user (renewed when it runs out).
void supplyIdTokensFrom(std::weak_ptr<Auth> auth);
// What a call to the team server carries for `auth` (see remote::IdTokenSupplier):
// "" when nobody is signed in, none while the signed-in user's token cannot
// be had.
std::optional<std::string> idTokenFor(const std::shared_ptr<Auth>& auth);

class RemoteIdentityService : public IdentityService {
 public:
  explicit RemoteIdentityService(const remote::ServerSettings& settings);
  ~RemoteIdentityService() override;

  TokenGrant signInAnonymously() override;
  TokenGrant createAccount(const std::string& email, const std::string& password) override;
  TokenGrant signInWithCredential(const Credential& credential) override;
  std::string sendPhoneVerificationCode(const std::string& phoneNumber) override;
  TokenGrant refresh(const std::string& refreshToken) override;
  void revokeRefreshToken(const std::string& refreshToken) override;
  IdTokenClaims verifyIdToken(const std::string& idToken) override;
  AccountInfo lookup(const std::string& idToken) override;
  TokenGrant reauthenticate(const std::string& idToken, const Credential& credential) override;
  TokenGrant linkCredential(const std::string& idToken, const Credential& credential) override;
  AccountInfo unlinkProvider(const std::string& idToken, const std::string& providerId) override;
  AccountInfo updateDisplayName(const std::string& idToken, const std::string& displayName) override;
  TokenGrant updatePassword(const std::string& idToken, const std::string& newPassword) override;
  void sendEmailVerification(const std::string& idToken) override;
  void sendVerifyBeforeUpdateEmail(const std::string& idToken, const std::string& newEmail) override;
  void deleteAccount(const std::string& idToken) override;
  void sendPasswordReset(const std::string& email) override;
  void confirmPasswordReset(const std::string& code, const std::string& newPassword) override;
  ActionCodeResult applyActionCode(const std::string& code) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::identity
