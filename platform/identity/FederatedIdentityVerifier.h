#pragma once
// Service side of a federated sign-in: who do the provider's tokens belong
// to? The service never takes the client's word for it.

#include <memory>
#include <optional>
#include <string>

#include "platform/identity/Account.h"
#include "platform/identity/FederatedProviderSettings.h"

namespace platform::http {
class HttpClient;
}

namespace platform::identity {

struct FederatedIdentity {
  std::string subject;  // the provider's stable id of the person
  std::optional<std::string> email;
  bool emailVerified = false;
  std::optional<std::string> displayName;
};

class FederatedIdentityVerifier {
 public:
  virtual ~FederatedIdentityVerifier() = default;
  // Throws IdentityError: invalidCredential when the provider refuses the
  // tokens, network when it cannot be reached.
  virtual FederatedIdentity verify(const Credential& credential) = 0;
};

// Asks the provider's user-info endpoint with the access token ("sub" or
// "id", "email", "email_verified", "name").
class UserInfoVerifier : public FederatedIdentityVerifier {
 public:
  UserInfoVerifier(FederatedProviderSettings settings, std::shared_ptr<http::HttpClient> http);
  FederatedIdentity verify(const Credential& credential) override;

 private:
  FederatedProviderSettings settings_;
  std::shared_ptr<http::HttpClient> http_;
};

}  // namespace platform::identity
