#include "Tavrine/billing/payment/AuthorizePaymentService.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/rx/Single.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/json/ParseJson.h"

namespace tavrine {

namespace rx = platform::rx;
using nlohmann::json;

std::string AuthorizePaymentRequest::encode() const {
  return json{{"centAmount", amountInCents}, {"currencyCode", currency}, {"stripeCustomerId", stripeCustomerId}}.dump();
}

std::optional<AuthorizePaymentRequest> AuthorizePaymentRequest::decode(std::string_view text) {
  try {
    const auto j = platform::parseJson(text);
    return AuthorizePaymentRequest{j.at("centAmount").get<std::int64_t>(), j.at("currencyCode").get<std::string>(),
                                   j.at("stripeCustomerId").get<std::string>()};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string AuthorizePaymentResponse::encode() const {
  return json{{"paymentId", paymentId}, {"clientSecret", secret}}.dump();
}

AuthorizePaymentResponse AuthorizePaymentResponse::decode(std::string_view text) {
  const auto j = platform::parseJson(text);
  return {j.at("paymentId").get<std::string>(), j.at("clientSecret").get<std::string>()};
}

AuthorizePaymentServiceImpl::AuthorizePaymentServiceImpl(BackendPostContext backend, rx::SchedulerPtr networkScheduler)
    : backend(std::move(backend)), networkScheduler(std::move(networkScheduler)) {}

namespace {
std::exception_ptr notAuthorized(std::string message) {
  return std::make_exception_ptr(TavrineError::providedPaymentMethodWasNotAuthorized(std::move(message)));
}
}  // namespace

rx::Single<AuthorizePaymentResponse> AuthorizePaymentServiceImpl::authorizePayment(std::int64_t cents,
                                                                                   SupportedCurrency currency,
                                                                                   const std::string& customerId,
                                                                                   const std::string& orderId) {
  std::weak_ptr<AuthorizePaymentServiceImpl> weak = weak_from_this();
  const AuthorizePaymentRequest request{cents, std::string(toRaw(currency)), customerId};
  return rx::Single<AuthorizePaymentResponse>::deferred([weak, request, orderId]() -> rx::Single<AuthorizePaymentResponse> {
           auto self = weak.lock();
           if (!self) return rx::Single<AuthorizePaymentResponse>::never();
           return postToBackend(self->backend, "/api/v1/authorize_payment", request.encode(), notAuthorized,
                                {{"Idempotency-Key", orderId}})
               .map([](const BackendExchange& exchange) {
                 if (!exchange.response) throw TavrineError::providedPaymentMethodWasNotAuthorized(failureText(exchange.error));
                 if (exchange.response->body.empty()) throw TavrineError::paymentIntentResponseWasEmpty();
                 try {
                   return AuthorizePaymentResponse::decode(exchange.response->body);
                 } catch (const std::exception& e) {
                   throw TavrineError::paymentIntentResponseCannotBeDecoded(e.what());
                 }
               });
         })
      .subscribeOn(networkScheduler);
}

rx::Single<bool> AuthorizePaymentServiceImpl::cancelPayment(const std::string& paymentId) {
  // Held strongly: a release is sent as the page that asks for it goes.
  auto self = shared_from_this();
  return rx::Single<bool>::deferred([self, paymentId]() -> rx::Single<bool> {
           return postToBackend(self->backend, "/api/v1/cancel_payment", json{{"paymentId", paymentId}}.dump(),
                                notAuthorized)
               .map([](const BackendExchange& exchange) { return exchange.response.has_value(); });
         })
      .subscribeOn(networkScheduler);
}

}  // namespace tavrine

std::size_t std::hash<tavrine::AuthorizePaymentRequest>::operator()(const tavrine::AuthorizePaymentRequest& r) const {
  return tavrine::hashOf(r.amountInCents, r.currency, r.stripeCustomerId);
}
std::size_t std::hash<tavrine::AuthorizePaymentResponse>::operator()(const tavrine::AuthorizePaymentResponse& r) const {
  return tavrine::hashOf(r.paymentId, r.secret);
}
