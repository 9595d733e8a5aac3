/*
 * Finds out whom an access token belongs to by sending it in one GET to the provider's user-info
 * endpoint and reading the JSON answer. An identity that is returned has a non-empty subject;
 * email and name are optional extras.
 */
#include "platform/identity/FederatedIdentityVerifier.h"

#include "platform/http/HttpClient.h"
#include "platform/http/HttpError.h"
#include "platform/http/HttpJson.h"
#include "platform/identity/IdentityError.h"

namespace platform::identity {

UserInfoVerifier::UserInfoVerifier(FederatedProviderSettings settings, std::shared_ptr<http::HttpClient> http)
    : settings_(std::move(settings)), http_(std::move(http)) {}

FederatedIdentity UserInfoVerifier::verify(const Credential& credential) {
  // Checked before the token, so a provider without the endpoint is reported as unavailable
  // whatever the credential holds.
  if (settings_.userInfoEndpoint.empty()) fail(IdentityErrorCode::providerUnavailable, settings_.displayName);
  if (!credential.accessToken || credential.accessToken->empty()) fail(IdentityErrorCode::invalidCredential);
  http::HttpRequest request{.method = http::Method::get, .url = settings_.userInfoEndpoint};
  request.setHeader("Authorization", "Bearer " + *credential.accessToken);
  request.setHeader("Accept", "application/json");
  request.timeout = std::chrono::seconds(30);
  request.maxStatus = 499;
  http::HttpResponse response;
  try {
    response = http_->perform(request);
  } catch (const http::HttpError&) {
    fail(IdentityErrorCode::network);
  }
  if (response.status >= 300) fail(IdentityErrorCode::invalidCredential);
  auto json = http::jsonBody(response);
  if (!json || !json->is_object()) fail(IdentityErrorCode::invalidCredential);
  FederatedIdentity identity;
  // "sub" wins; "id" is tried when "sub" is absent, empty or of another type. A whole number
  // becomes its decimal text, so 1234 gives "1234".
  for (const char* key : {"sub", "id"}) {
    auto it = json->find(key);
    if (it == json->end()) continue;
    if (it->is_string()) identity.subject = it->get<std::string>();
    if (it->is_number_integer()) identity.subject = std::to_string(it->get<long long>());
    if (!identity.subject.empty()) break;
  }
  if (identity.subject.empty()) fail(IdentityErrorCode::invalidCredential);
  if (auto it = json->find("email"); it != json->end() && it->is_string()) identity.email = it->get<std::string>();
  // Only a JSON boolean counts: the string "true" leaves emailVerified false.
  if (auto it = json->find("email_verified"); it != json->end() && it->is_boolean()) {
    identity.emailVerified = it->get<bool>();
  }
  if (auto it = json->find("name"); it != json->end() && it->is_string()) identity.displayName = it->get<std::string>();
  // The credential's name is the caller's own word, so it only fills in when the provider sent no
  // name string.
  if (!identity.displayName && credential.displayName) identity.displayName = credential.displayName;
  return identity;
}

}  // namespace platform::identity
