#include "Tavrine/billing/payment/EphemeralKeyProvider.h"

#include <nlohmann/json.hpp>

#include "Tavrine/shared/TavrineError.h"
#include "platform/http/HttpError.h"
#include "platform/rx/RxError.h"
#include "platform/rx/Single.h"
#include "platform/json/ParseJson.h"

namespace tavrine {

using nlohmann::json;

EphemeralKeyProviderImpl::EphemeralKeyProviderImpl(SelectedOrganization selectedOrganization,
                                                   BackendPostContext backend)
    : selectedOrganization(std::move(selectedOrganization)), backend(std::move(backend)) {}

namespace {

std::exception_ptr keyFailure(std::string message) {
  return std::make_exception_ptr(TavrineError::unableToGetEphemeralKey(std::move(message)));
}

// The HTTP client's own description: the body of a failed reply is not read.
std::string clientDescription(const std::exception_ptr& error) {
  if (const auto http = platform::http::asHttpError(error)) return http->localizedDescription();
  return platform::rx::errorMessage(error);
}

}  // namespace

void EphemeralKeyProviderImpl::createCustomerKey(const std::string& apiVersion, KeyCompletion completion) {
  const auto organization = selectedOrganization ? selectedOrganization() : std::nullopt;
  if (!organization) {
    completion(std::nullopt, std::make_exception_ptr(TavrineError::userDoesNotHaveStripeId()));
    return;
  }
  const std::string body = json{{"customerId", organization->stripeCustomerId}, {"stripeApiVersion", apiVersion}}.dump();
  // A dropped handle does not end the subscription; the single ends it.
  postToBackend(backend, "/api/v1/ephemeralkey", body, keyFailure)
      .subscribe(
                    [completion](const BackendExchange& exchange) {
                      if (!exchange.response) {
                        completion(std::nullopt, keyFailure(clientDescription(exchange.error)));
                      } else if (exchange.response->body.empty()) {
                        completion(std::nullopt, std::make_exception_ptr(TavrineError::ephemeralKeyResponseWasEmpty()));
                      } else {
                        try {
                          const auto key = platform::parseJson(exchange.response->body);
                          if (key.is_object()) {
                            completion(exchange.response->body, nullptr);
                          } else {
                            // A key must be an object; anything else is an unreadable key.
                            completion(std::nullopt, std::make_exception_ptr(TavrineError::ephemeralKeyCannotBeDecoded(
                                                         "the key is not a JSON object")));
                          }
                        } catch (const std::exception& e) {
                          completion(std::nullopt,
                                     std::make_exception_ptr(TavrineError::ephemeralKeyCannotBeDecoded(e.what())));
                        }
                      }
                    },
                    [completion](std::exception_ptr error) { completion(std::nullopt, error); });
}

}  // namespace tavrine
