#pragma once
// How one federated provider (Google, Apple, GitHub, Microsoft) is reached:
// its OAuth 2.0 client id and endpoints, from the program's settings. A
// provider without them is unavailable and says so.

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform::identity {

struct FederatedProviderSettings {
  std::string providerId;   // "github.com", ...
  std::string displayName;  // "GitHub", for messages
  std::string clientId;
  std::optional<std::string> clientSecret;  // a setting; some providers need one for desktop clients
  std::string authorizationEndpoint;
  std::string tokenEndpoint;
  // The service asks it who the access token belongs to.
  std::string userInfoEndpoint;
  std::vector<std::string> scopes;
  std::vector<std::pair<std::string, std::string>> extraParameters;  // e.g. prompt=consent

  bool isConfigured() const { return !clientId.empty() && !authorizationEndpoint.empty() && !tokenEndpoint.empty(); }
};

}  // namespace platform::identity
