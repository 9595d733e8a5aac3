/*
 * Builds the request for an organisation's payment customer, posts it to the backend and reduces
 * the reply to the customer id. The body is put together when customerId is called, while the post
 * waits for a subscription, so later changes to the organisation do not reach the request. The
 * reply is checked in a fixed order, first for a response, then for an empty body, then for its
 * JSON, and each step has its own error.
 */
#include "Tavrine/billing/payment/StripeCustomerIdProvider.h"

#include <nlohmann/json.hpp>

#include "Tavrine/shared/TavrineError.h"
#include "platform/rx/Single.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/json/ParseJson.h"

namespace tavrine {

namespace rx = platform::rx;
using nlohmann::json;

CreateOrgAddressRequest CreateOrgAddressRequest::make(const BillingAddressViewModel& a) {
  CreateOrgAddressRequest r;
  r.billingAddressId = a.id;
  r.addressLine1 = a.addressLine1;
  r.addressLine2 = a.addressLine2.value_or("");
  // The space is added only between two non-empty parts: "Hof" and "Mitte" give "Hof Mitte", and
  // "Mitte" alone stays "Mitte".
  if (a.neighborhood) r.addressLine2 = r.addressLine2.empty() ? *a.neighborhood : r.addressLine2 + " " + *a.neighborhood;
  r.city = a.city.value_or("");
  r.stateOrProvince = a.province.value_or("");
  if (a.district) {
    // Tests for an empty text, not a blank one: a city of " " counts as filled, so the district
    // moves on to the province.
    if (r.city.empty()) {
      r.city = *a.district;
    } else if (r.stateOrProvince.empty()) {
      r.stateOrProvince = *a.district;
    } else {
      r.city += " " + *a.district;
    }
  }
  r.postalCode = a.postalCode.value_or("");
  r.country = a.country.alpha2Code;
  return r;
}

CreateOrgCustomerRequest CreateOrgCustomerRequest::make(const OrganizationViewModel& organization,
                                                        const std::optional<BillingAddressViewModel>& address) {
  CreateOrgCustomerRequest r;
  // Set even when the organisation has no customer yet, so the backend then receives an empty text
  // rather than no member.
  r.stripeCustomerId = organization.stripeCustomerId;
  r.name = organization.name;
  r.orgId = organization.id;
  if (address) {
    r.email = address->email;
    r.address = CreateOrgAddressRequest::make(*address);
  }
  return r;
}

std::string CreateOrgCustomerRequest::encode() const {
  json j = json::object();
  if (stripeCustomerId) j["stripeCustomerId"] = *stripeCustomerId;
  if (name) j["name"] = *name;
  j["orgId"] = orgId;
  if (email) j["email"] = *email;
  if (phoneNumber) j["phoneNumber"] = *phoneNumber;
  if (address) {
    j["address"] = {{"billingAddressId", address->billingAddressId}, {"addressLine1", address->addressLine1},
                    {"addressLine2", address->addressLine2},         {"city", address->city},
                    {"stateOrProvince", address->stateOrProvince},   {"postalCode", address->postalCode},
                    {"country", address->country}};
  }
  if (paymentMethodId) j["paymentMethodId"] = *paymentMethodId;
  return j.dump();
}

CreateOrgCustomerResponse CreateOrgCustomerResponse::decode(std::string_view text) {
  const auto j = platform::parseJson(text);
  // at throws when a member is missing and get when it is not text; customerId turns both into its
  // decoding error.
  return {j.at("stripeCustomerId").get<std::string>(), j.at("status").get<std::string>()};
}

StripeCustomerIdProviderImpl::StripeCustomerIdProviderImpl(BackendPostContext backend, rx::SchedulerPtr networkScheduler)
    : backend(std::move(backend)), networkScheduler(std::move(networkScheduler)) {}

namespace {
std::exception_ptr customerFailure(std::string message) {
  return std::make_exception_ptr(TavrineError::unableToCreateStripeCustomerId(std::move(message)));
}
}  // namespace

rx::Single<std::string> StripeCustomerIdProviderImpl::customerId(const OrganizationViewModel& organization,
                                                                 const std::optional<BillingAddressViewModel>& address) {
  // The deferred work holds the provider weakly, so an unsubscribed single does not keep it alive.
  std::weak_ptr<StripeCustomerIdProviderImpl> weak = weak_from_this();
  const std::string body = CreateOrgCustomerRequest::make(organization, address).encode();
  return rx::Single<std::string>::deferred([weak, body]() -> rx::Single<std::string> {
           auto self = weak.lock();
           // If the provider is gone by the time of subscription, the single neither answers nor
           // fails.
           if (!self) return rx::Single<std::string>::never();
           return postToBackend(self->backend, "/api/stripecustomer/v1", body, customerFailure)
               .map([](const BackendExchange& exchange) {
                 // Has to come first, as the lines below dereference the response. Errors thrown
                 // inside map reach the subscriber as the single's failure.
                 if (!exchange.response) throw TavrineError::unableToCreateStripeCustomerId(failureText(exchange.error));
                 if (exchange.response->body.empty()) throw TavrineError::stripeCustomerIdResponseWasEmpty();
                 // Encloses just the decoding, so the two errors thrown above keep their own
                 // cases.
                 try {
                   return CreateOrgCustomerResponse::decode(exchange.response->body).stripeCustomerId;
                 } catch (const std::exception& e) {
                   throw TavrineError::stripeCustomerIdCannotBeDecoded(e.what());
                 }
               });
         })
      .subscribeOn(networkScheduler);
}

}  // namespace tavrine
