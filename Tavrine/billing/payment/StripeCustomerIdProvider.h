#pragma once
// Asks the backend ("/api/stripecustomer/v1") for the payment customer of an
// organisation, handing it the organisation's current customer id (empty
// when none), name and id and, optionally, one of its billing addresses with
// its e-mail. Answers the customer id the backend gives, unchanged. Each
// subscription sends one request, started on networkScheduler and answered on
// networkingQueue; nothing is retried, printed or logged.

#include <memory>
#include <optional>
#include <string>

#include "Tavrine/billing/BillingAddress.h"
#include "Tavrine/billing/payment/BackendPost.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

// The address part of the request: seven texts, always present.
struct CreateOrgAddressRequest {
  std::string billingAddressId;
  std::string addressLine1;
  std::string addressLine2;
  std::string city;
  std::string stateOrProvince;
  std::string postalCode;
  std::string country;  // alpha-2

  // The neighbourhood joins the second line; the district fills the city,
  // else the province, else follows the city.
  static CreateOrgAddressRequest make(const BillingAddressViewModel& address);
  friend bool operator==(const CreateOrgAddressRequest&, const CreateOrgAddressRequest&) = default;
};

struct CreateOrgCustomerRequest {
  std::optional<std::string> stripeCustomerId;
  std::optional<std::string> name;
  std::string orgId;
  std::optional<std::string> email;
  std::optional<std::string> phoneNumber;
  std::optional<CreateOrgAddressRequest> address;
  std::optional<std::string> paymentMethodId;

  static CreateOrgCustomerRequest make(const OrganizationViewModel& organization,
                                       const std::optional<BillingAddressViewModel>& address);
  // Absent members are left out, never null.
  std::string encode() const;
  friend bool operator==(const CreateOrgCustomerRequest&, const CreateOrgCustomerRequest&) = default;
};

struct CreateOrgCustomerResponse {
  std::string stripeCustomerId;
  std::string status;
  // Both members required as text. Throws std::exception with the reason.
  static CreateOrgCustomerResponse decode(std::string_view json);
  friend bool operator==(const CreateOrgCustomerResponse&, const CreateOrgCustomerResponse&) = default;
};

class StripeCustomerIdProvider {
 public:
  virtual ~StripeCustomerIdProvider() = default;
  virtual platform::rx::Single<std::string> customerId(const OrganizationViewModel& organization,
                                                       const std::optional<BillingAddressViewModel>& address) = 0;
};

class StripeCustomerIdProviderImpl : public StripeCustomerIdProvider,
                                     public std::enable_shared_from_this<StripeCustomerIdProviderImpl> {
 public:
  StripeCustomerIdProviderImpl(BackendPostContext backend, platform::rx::SchedulerPtr networkScheduler);
  // Fails with unableToCreateStripeCustomerId (the backend's error text, else
  // the client's), stripeCustomerIdResponseWasEmpty or stripeCustomerIdCannotBeDecoded.
  platform::rx::Single<std::string> customerId(const OrganizationViewModel& organization,
                                               const std::optional<BillingAddressViewModel>& address) override;

  const BackendPostContext backend;
  const platform::rx::SchedulerPtr networkScheduler;
};

}  // namespace tavrine
