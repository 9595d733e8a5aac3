#pragma once
// A snapshot of the identity service's signed-in user. Its two tokens are
// secrets: the preferences keep them in the keychain only.

#include <optional>
#include <string>

#include "platform/plist/Coding.h"

namespace tavrine {

struct AuthenticatedUserDetails {
  bool isAnonymous = false;
  bool isEmailVerified = false;
  std::optional<std::string> idToken;
  std::optional<std::string> refreshToken;
  std::string providerID;
  std::string uid;
  std::optional<std::string> displayName;
  std::optional<std::string> email;
  std::optional<std::string> phoneNumber;
  std::optional<platform::plist::Date> lastSignInDate;
  std::optional<platform::plist::Date> creationDate;
  std::optional<std::string> tenantID;

  AuthenticatedUserDetails withoutTokens() const {
    AuthenticatedUserDetails copy = *this;
    copy.idToken.reset();
    copy.refreshToken.reset();
    return copy;
  }
  friend bool operator==(const AuthenticatedUserDetails&, const AuthenticatedUserDetails&) = default;
};

// Where the authenticator keeps the snapshot; none removes it.
class AuthenticatedUserDetailsStore {
 public:
  virtual ~AuthenticatedUserDetailsStore() = default;
  virtual void saveAuthenticatedUserDetails(const std::optional<AuthenticatedUserDetails>& details) = 0;
};

}  // namespace tavrine

template <>
struct platform::plist::Coding<tavrine::AuthenticatedUserDetails> {
  static Value encode(const tavrine::AuthenticatedUserDetails& d) {
    KeyedEncoder e;
    e.encode("isAnonymous", d.isAnonymous);
    e.encode("isEmailVerified", d.isEmailVerified);
    e.encodeIfPresent("idToken", d.idToken);
    e.encodeIfPresent("refreshToken", d.refreshToken);
    e.encode("providerID", d.providerID);
    e.encode("uid", d.uid);
    e.encodeIfPresent("displayName", d.displayName);
    e.encodeIfPresent("email", d.email);
    e.encodeIfPresent("phoneNumber", d.phoneNumber);
    e.encodeIfPresent("lastSignInDate", d.lastSignInDate);
    e.encodeIfPresent("creationDate", d.creationDate);
    e.encodeIfPresent("tenantID", d.tenantID);
    return std::move(e).finish();
  }
  static tavrine::AuthenticatedUserDetails decode(const Value& v) {
    KeyedDecoder d(v);
    return tavrine::AuthenticatedUserDetails{d.decode<bool>("isAnonymous"),
                                             d.decode<bool>("isEmailVerified"),
                                             d.decodeIfPresent<std::string>("idToken"),
                                             d.decodeIfPresent<std::string>("refreshToken"),
                                             d.decode<std::string>("providerID"),
                                             d.decode<std::string>("uid"),
                                             d.decodeIfPresent<std::string>("displayName"),
                                             d.decodeIfPresent<std::string>("email"),
                                             d.decodeIfPresent<std::string>("phoneNumber"),
                                             d.decodeIfPresent<Date>("lastSignInDate"),
                                             d.decodeIfPresent<Date>("creationDate"),
                                             d.decodeIfPresent<std::string>("tenantID")};
  }
};
