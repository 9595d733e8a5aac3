#pragma once
// The identity service and federated providers as the settings describe
// them. A provider's settings are "identity.<method>.client_id",
// ".client_secret", ".authorization_endpoint", ".token_endpoint" and
// ".userinfo_endpoint" (method: google, apple, github, microsoft); the
// endpoints default to the provider's public ones, the client id has no
// default, so a provider without one is unavailable.

#include <memory>
#include <optional>

#include "Tavrine/shared/coded/SignUpMethod.h"
#include "platform/identity/FederatedProviderSettings.h"

namespace platform::http {
class HttpClient;
}
namespace platform::identity {
class EmbeddedIdentityService;
class IdentityService;
}

namespace tavrine {

// None for the methods without a federated provider (e-mail, phone, guest).
std::optional<platform::identity::FederatedProviderSettings> federatedProviderSettings(SignUpMethod method);

// The embedded service under the data folder, able to check the tokens of
// every provider whose settings name a client id and a user-info endpoint.
std::shared_ptr<platform::identity::EmbeddedIdentityService> makeEmbeddedIdentityService(
    std::shared_ptr<platform::http::HttpClient> http);

// The team server's identity service when the settings name a server
// (platform/remote), the embedded one otherwise.
std::shared_ptr<platform::identity::IdentityService> makeIdentityService(
    std::shared_ptr<platform::http::HttpClient> http);

}  // namespace tavrine
