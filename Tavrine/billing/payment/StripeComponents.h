#pragma once
// What one payment-method screen and the order review share of the payment
// service: the customer context of the selected organisation's payment
// customer, the service itself (which confirms payments) and the payment
// configuration, and the payment context of the order being paid. Built once
// per screen; its fields never change.

#include <memory>
#include <optional>
#include <string>

#include "Tavrine/billing/payment/PaymentContext.h"
#include "Tavrine/shared/BuildConfig.h"
#include "platform/payment/PaymentService.h"

namespace platform::http {
class HttpClient;
}

namespace tavrine {

struct PaymentConfiguration {
  bool requiresBillingAddressFields = false;
  std::string merchantIdentifier = "pvxiq-qidqqhbl-vn";
  bool cardScanningEnabled = false;
  std::string companyName;
};

class StripeComponents {
 public:
  StripeComponents(std::shared_ptr<platform::payment::CustomerContext> customerContext,
                   std::shared_ptr<platform::payment::PaymentService> paymentService,
                   PaymentConfiguration paymentConfiguration)
      : customerContext(std::move(customerContext)),
        paymentService(std::move(paymentService)),
        paymentConfiguration(std::move(paymentConfiguration)),
        paymentContext(std::make_shared<PaymentContext>()) {}

  const std::shared_ptr<platform::payment::CustomerContext> customerContext;
  const std::shared_ptr<platform::payment::PaymentService> paymentService;
  const PaymentConfiguration paymentConfiguration;
  const std::shared_ptr<PaymentContext> paymentContext;
};

// The service settings of the configuration's endpoint group: "paymentServiceHost"
// (the payment service's API address) and "paymentPublishableKey" (the live
// key in the production group, the test key otherwise), and the optional
// "paymentReturnPage" where the browser lands after a bank's check; none when
// either of the first two is not set up.
std::optional<platform::payment::RestPaymentSettings> paymentSettings(BuildConfig config);
// What a user reads when card payments are not set up: the settings that are
// missing, and that nothing was charged. Empty when all are set.
std::string paymentSettingsProblem(BuildConfig config);

// The holder over the REST service; none when the settings are missing.
std::shared_ptr<StripeComponents> makeStripeComponents(BuildConfig config,
                                                       std::shared_ptr<platform::payment::CustomerKeyProvider> keys,
                                                       std::shared_ptr<platform::http::HttpClient> httpClient);

}  // namespace tavrine
