#include "Tavrine/modules/auth/provider/AuthenticatedUserDetailsFactory.h"

#include "platform/identity/User.h"

namespace tavrine {

namespace {

std::optional<platform::plist::Date> dateOf(std::optional<std::int64_t> ms) {
  if (!ms) return std::nullopt;
  return platform::plist::Date(std::chrono::milliseconds(*ms));
}

}  // namespace

AuthenticatedUserDetails makeAuthenticatedUserDetails(const std::optional<std::string>& idToken,
                                                      const platform::identity::User& user) {
  const std::string refreshToken = user.refreshToken();
  return AuthenticatedUserDetails{user.isAnonymous(),
                                  user.isEmailVerified(),
                                  idToken,
                                  refreshToken.empty() ? std::nullopt : std::optional(refreshToken),
                                  user.providerID(),
                                  user.uid(),
                                  user.displayName(),
                                  user.email(),
                                  user.phoneNumber(),
                                  dateOf(user.lastSignInDateMs()),
                                  dateOf(user.creationDateMs()),
                                  user.tenantID()};
}

}  // namespace tavrine
