#include "platform/identity/IdentityError.h"

#include <array>

#include "platform/strings/Strings.h"

namespace platform::identity {

namespace {

constexpr std::array kNames = {
    "invalidEmail",          "wrongPassword",         "userNotFound",          "emailAlreadyInUse",
    "weakPassword",          "tooManyRequests",       "invalidPhoneNumber",    "invalidVerificationId",
    "invalidVerificationCode", "invalidActionCode",   "expiredActionCode",     "invalidIdToken",
    "tokenExpired",          "invalidRefreshToken",   "requiresRecentLogin",   "providerAlreadyLinked",
    "noSuchProvider",        "credentialAlreadyInUse", "userMismatch",         "invalidCredential",
    "noSignedInUser",        "providerUnavailable",   "webSignInCancelled",    "oauthStateMismatch",
    "oauthFailed",           "network",               "storage",               "keychain",
};
static_assert(kNames.size() == static_cast<std::size_t>(IdentityErrorCode::keychain) + 1);

std::string message(IdentityErrorCode code, const std::optional<std::string>& argument) {
  const std::string key = "identity_error_" + std::string(codeName(code));
  if (argument) return strings::localizedFormat(key, {*argument});
  return strings::localized(key);
}

}  // namespace

std::string_view codeName(IdentityErrorCode code) { return kNames[static_cast<std::size_t>(code)]; }

IdentityError::IdentityError(IdentityErrorCode code, std::optional<std::string> argument)
    : std::runtime_error(message(code, argument)), code_(code), argument_(std::move(argument)) {}

void fail(IdentityErrorCode code, std::optional<std::string> argument) { throw IdentityError(code, std::move(argument)); }

}  // namespace platform::identity
