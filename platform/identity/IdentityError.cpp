/*
 * Turns an error code into its message when the exception is built: the code picks a name from a
 * table, and the name forms the string-table key. The argument fills the placeholder, or becomes a
 * worded duration for the three codes that ask the caller to wait.
 */
#include "platform/identity/IdentityError.h"

#include <array>
#include <string>

#include "platform/strings/Strings.h"

namespace platform::identity {

namespace {

// Indexed by the enum's value, so the order must follow IdentityErrorCode. The static_assert below
// compares only the sizes: two swapped names would still compile and give each other's messages.
constexpr std::array kNames = {
    "invalidEmail",          "wrongPassword",         "userNotFound",          "emailAlreadyInUse",
    "weakPassword",          "tooManyRequests",       "invalidPhoneNumber",    "invalidVerificationId",
    "invalidVerificationCode", "invalidActionCode",   "expiredActionCode",     "invalidIdToken",
    "tokenExpired",          "invalidRefreshToken",   "requiresRecentLogin",   "providerAlreadyLinked",
    "noSuchProvider",        "credentialAlreadyInUse", "userMismatch",         "invalidCredential",
    "noSignedInUser",        "providerUnavailable",   "webSignInCancelled",    "oauthStateMismatch",
    "oauthFailed",           "network",               "storage",               "keychain",
    "tooManyAccounts",       "tooManyAccountsInAll",
};
static_assert(kNames.size() == static_cast<std::size_t>(IdentityErrorCode::tooManyAccountsInAll) + 1);

// "45 seconds", "1 minute", "15 minutes": minutes from a minute on, rounded up.
std::string waitText(const std::string& seconds) {
  long long s = 0;
  try {
    // Throws on text without a leading number or one too large; the empty result tells message()
    // that no wait is known.
    s = std::stoll(seconds);
  } catch (const std::exception&) {
    return {};
  }
  if (s <= 0) return {};
  if (s < 60) return s == 1 ? strings::localized("identity_wait_one_second")
                            : strings::localizedFormat("identity_wait_seconds", {std::to_string(s)});
  // 60 seconds give 1 minute, 61 give 2, and 900 give 15.
  const long long m = (s + 59) / 60;
  return m == 1 ? strings::localized("identity_wait_one_minute")
                : strings::localizedFormat("identity_wait_minutes", {std::to_string(m)});
}

std::string message(IdentityErrorCode code, const std::optional<std::string>& argument) {
  const std::string key = "identity_error_" + std::string(codeName(code));
  // The argument is the seconds left, from whichever side refused.
  if (code == IdentityErrorCode::tooManyRequests || code == IdentityErrorCode::tooManyAccounts ||
      code == IdentityErrorCode::tooManyAccountsInAll) {
    const std::string wait = argument ? waitText(*argument) : std::string();
    // A wait has a string of its own: "identity_error_tooManyRequests_wait" with a known time, the
    // same key without "_wait" otherwise.
    return wait.empty() ? strings::localized(key) : strings::localizedFormat(key + "_wait", {wait});
  }
  if (argument) return strings::localizedFormat(key, {*argument});
  return strings::localized(key);
}

}  // namespace

// The view points into string literals, so it stays valid for the whole run. The index is not
// range-checked.
std::string_view codeName(IdentityErrorCode code) { return kNames[static_cast<std::size_t>(code)]; }

// The base is initialized before the members, so message() reads the argument before it is moved
// into argument_.
IdentityError::IdentityError(IdentityErrorCode code, std::optional<std::string> argument)
    : std::runtime_error(message(code, argument)), code_(code), argument_(std::move(argument)) {}

void fail(IdentityErrorCode code, std::optional<std::string> argument) { throw IdentityError(code, std::move(argument)); }

}  // namespace platform::identity
