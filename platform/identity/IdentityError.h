#pragma once
// Errors of the identity service and its client, as values with named kinds.
// what() is the plain English message of the kind, from the string table
// (keys "identity_error_<kind>"); it never holds a password, code or token.

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::identity {

enum class IdentityErrorCode {
  invalidEmail,
  wrongPassword,
  userNotFound,
  emailAlreadyInUse,
  weakPassword,
  tooManyRequests,
  invalidPhoneNumber,
  invalidVerificationId,
  invalidVerificationCode,
  invalidActionCode,
  expiredActionCode,
  invalidIdToken,
  tokenExpired,
  invalidRefreshToken,
  requiresRecentLogin,
  providerAlreadyLinked,
  noSuchProvider,
  credentialAlreadyInUse,
  userMismatch,
  invalidCredential,
  noSignedInUser,
  providerUnavailable,
  webSignInCancelled,
  oauthStateMismatch,
  oauthFailed,
  network,
  storage,
  keychain,
  // Too many accounts made from the caller's network lately (the argument:
  // the seconds to wait); after the others, so that they keep their numbers.
  tooManyAccounts,
  // Too many made on the server in all, none of them from the caller's
  // network (the argument: the seconds to wait).
  tooManyAccountsInAll,
};

// "wrongPassword", ...
std::string_view codeName(IdentityErrorCode code);

class IdentityError : public std::runtime_error {
 public:
  // `argument` fills the message's one placeholder where it has one (the
  // provider's name for providerUnavailable); never pass a secret.
  explicit IdentityError(IdentityErrorCode code, std::optional<std::string> argument = std::nullopt);
  IdentityErrorCode code() const { return code_; }
  const std::optional<std::string>& argument() const { return argument_; }

 private:
  IdentityErrorCode code_;
  std::optional<std::string> argument_;
};

// Throws IdentityError(code).
[[noreturn]] void fail(IdentityErrorCode code, std::optional<std::string> argument = std::nullopt);

}  // namespace platform::identity
