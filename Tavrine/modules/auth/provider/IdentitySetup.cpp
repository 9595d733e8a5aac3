/*
 * Combines a built-in table of provider defaults with the build settings and chooses the identity
 * service from the result. A configured server takes precedence; otherwise an embedded service is
 * built. For that one the same table is walked again, and each provider that is configured and has
 * a user-info endpoint gets a token verifier.
 */
#include "Tavrine/modules/auth/provider/IdentitySetup.h"

#include "Tavrine/shared/BuildSettings.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/identity/FederatedIdentityVerifier.h"
#include "platform/identity/RemoteIdentityService.h"

namespace tavrine {

namespace {

// One provider's row. Build settings can replace the endpoints, but the scopes and extra
// parameters are used exactly as written here.
struct Defaults {
  SignUpMethod method;
  const char* providerId;
  const char* displayName;
  const char* authorizationEndpoint;
  const char* tokenEndpoint;
  const char* userInfoEndpoint;
  std::vector<std::string> scopes;
  std::vector<std::pair<std::string, std::string>> extraParameters;
};

// Built on first use and shared by reference afterwards. A sign-up method without a row here has
// no federated provider.
const std::vector<Defaults>& providers() {
  static const std::vector<Defaults> all = {
      {SignUpMethod::google, platform::identity::provider_id::google, "Google",
       "https://accounts.google.com/o/oauth2/v2/auth", "https://oauth2.googleapis.com/token",
       "https://openidconnect.googleapis.com/v1/userinfo", {"openid", "email", "profile"}, {}},
      {SignUpMethod::apple, platform::identity::provider_id::apple, "Apple", "https://appleid.apple.com/auth/authorize",
       "https://appleid.apple.com/auth/token", "", {"name", "email"}, {}},
      {SignUpMethod::github, platform::identity::provider_id::github, "GitHub", "https://github.com/login/oauth/authorize",
       "https://github.com/login/oauth/access_token", "https://api.github.com/user", {"user:email", "read:user"}, {}},
      {SignUpMethod::microsoft, platform::identity::provider_id::microsoft, "Microsoft",
       "https://login.microsoftonline.com/common/oauth2/v2.0/authorize",
       "https://login.microsoftonline.com/common/oauth2/v2.0/token", "https://graph.microsoft.com/oidc/userinfo",
       {"openid", "email", "profile"}, {{"prompt", "consent"}}},
  };
  return all;
}

}  // namespace

std::optional<platform::identity::FederatedProviderSettings> federatedProviderSettings(SignUpMethod method) {
  for (const auto& d : providers()) {
    if (d.method != method) continue;
    // For google the keys start with "identity.google.", as in "identity.google.client_id".
    const std::string prefix = "identity." + std::string(toRaw(method)) + ".";
    platform::identity::FederatedProviderSettings s;
    s.providerId = d.providerId;
    s.displayName = d.displayName;
    s.clientId = BuildSettings::value(prefix + "client_id", "");
    s.clientSecret = BuildSettings::value(prefix + "client_secret");
    // A setting wins over the table, so an endpoint can be redirected without touching the code.
    s.authorizationEndpoint = BuildSettings::value(prefix + "authorization_endpoint", d.authorizationEndpoint);
    s.tokenEndpoint = BuildSettings::value(prefix + "token_endpoint", d.tokenEndpoint);
    s.userInfoEndpoint = BuildSettings::value(prefix + "userinfo_endpoint", d.userInfoEndpoint);
    s.scopes = d.scopes;
    s.extraParameters = d.extraParameters;
    return s;
  }
  return std::nullopt;
}

std::shared_ptr<platform::identity::EmbeddedIdentityService> makeEmbeddedIdentityService(
    std::shared_ptr<platform::http::HttpClient> http) {
  platform::identity::EmbeddedIdentityOptions options;
  for (const auto& d : providers()) {
    auto settings = federatedProviderSettings(d.method);
    // Without a user-info endpoint the verifier would have nowhere to check a token, so such a
    // provider is left out even when it has a client id.
    if (!settings || !settings->isConfigured() || settings->userInfoEndpoint.empty()) continue;
    // Keyed by provider id, the name a credential carries. The verifiers share one HTTP client.
    options.federatedVerifiers[settings->providerId] =
        std::make_shared<platform::identity::UserInfoVerifier>(*settings, http);
  }
  return std::make_shared<platform::identity::EmbeddedIdentityService>(std::move(options));
}

std::shared_ptr<platform::identity::IdentityService> makeIdentityService(
    std::shared_ptr<platform::http::HttpClient> http) {
  // In this branch the HTTP client passed in is not used.
  if (auto server = platform::remote::configuredServer())
    return std::make_shared<platform::identity::RemoteIdentityService>(*server);
  return makeEmbeddedIdentityService(std::move(http));
}

}  // namespace tavrine
