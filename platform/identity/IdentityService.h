#pragma once
// The identity service: accounts, credentials and tokens, on the service side.
// The client (Auth) talks to it only through this interface, so the embedded
// implementation and a networked one serve the same client. Every operation
// is blocking, safe for concurrent use, and throws IdentityError. An operation
// on the signed-in account takes its ID token; tokens that are expired,
// revoked or not signed by this service fail with tokenExpired or
// invalidIdToken.

#include <string>

#include "platform/identity/Account.h"

namespace platform::identity {

class IdentityService {
 public:
  virtual ~IdentityService() = default;

  // Sign-in and sign-up; each issues a fresh ID token and refresh token.
  virtual TokenGrant signInAnonymously() = 0;
  virtual TokenGrant createAccount(const std::string& email, const std::string& password) = 0;
  // Password, phone code or federated credential; the account is created on
  // first use of a phone number or federated identity (isNewUser).
  virtual TokenGrant signInWithCredential(const Credential& credential) = 0;
  // Sends a one-time code to the number; returns the verification id.
  virtual std::string sendPhoneVerificationCode(const std::string& phoneNumber) = 0;

  // Tokens.
  virtual TokenGrant refresh(const std::string& refreshToken) = 0;
  virtual void revokeRefreshToken(const std::string& refreshToken) = 0;
  virtual IdTokenClaims verifyIdToken(const std::string& idToken) = 0;

  // The signed-in account.
  virtual AccountInfo lookup(const std::string& idToken) = 0;
  // Proves the credential again for the same account (userMismatch for another).
  virtual TokenGrant reauthenticate(const std::string& idToken, const Credential& credential) = 0;
  virtual TokenGrant linkCredential(const std::string& idToken, const Credential& credential) = 0;
  virtual AccountInfo unlinkProvider(const std::string& idToken, const std::string& providerId) = 0;
  virtual AccountInfo updateDisplayName(const std::string& idToken, const std::string& displayName) = 0;
  // Needs a recent sign-in; ends every other session of the account.
  virtual TokenGrant updatePassword(const std::string& idToken, const std::string& newPassword) = 0;
  virtual void sendEmailVerification(const std::string& idToken) = 0;
  // Sends a code to the new address; the address changes once it is applied.
  virtual void sendVerifyBeforeUpdateEmail(const std::string& idToken, const std::string& newEmail) = 0;
  virtual void deleteAccount(const std::string& idToken) = 0;

  // Codes sent by message.
  virtual void sendPasswordReset(const std::string& email) = 0;
  virtual void confirmPasswordReset(const std::string& code, const std::string& newPassword) = 0;
  virtual ActionCodeResult applyActionCode(const std::string& code) = 0;
};

}  // namespace platform::identity
