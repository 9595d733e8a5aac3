/*
 * Builds the three kinds of credential and names the provider behind each. A factory fills the
 * fields of its own kind and leaves the others, callerAddress included, at their defaults.
 */
#include "platform/identity/Account.h"

namespace platform::identity {

std::string Credential::credentialProviderId() const {
  switch (kind) {
    // Password and phone have fixed ids, so `providerId` is read for federated credentials alone,
    // where it is returned as the caller gave it.
    case Kind::password: return provider_id::password;
    case Kind::phone: return provider_id::phone;
    case Kind::federated: return providerId;
  }
  return {};
}

Credential Credential::emailPassword(std::string email, std::string password) {
  Credential c;
  c.kind = Kind::password;
  c.email = std::move(email);
  c.password = std::move(password);
  return c;
}

Credential Credential::phoneCode(std::string verificationId, std::string code) {
  Credential c;
  c.kind = Kind::phone;
  c.verificationId = std::move(verificationId);
  c.verificationCode = std::move(code);
  return c;
}

Credential Credential::federated(std::string providerId, std::optional<std::string> idToken,
                                 std::optional<std::string> accessToken, std::optional<std::string> rawNonce,
                                 std::optional<std::string> displayName) {
  Credential c;
  // `kind` starts as password, so without this line credentialProviderId() would answer "password"
  // for a federated sign-in.
  c.kind = Kind::federated;
  c.providerId = std::move(providerId);
  c.idToken = std::move(idToken);
  c.accessToken = std::move(accessToken);
  c.rawNonce = std::move(rawNonce);
  c.displayName = std::move(displayName);
  return c;
}

}  // namespace platform::identity
