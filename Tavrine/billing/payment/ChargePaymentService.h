#pragma once
// Confirming an authorised payment with the card the user chose, through the
// payment service, which runs any authentication of the card holder through
// the context. The single never fails: a declined, failed or abandoned
// payment is the outcome's status. Subscribed on networkScheduler. Asking
// for a payment's state fails when the service cannot say.

#include <memory>
#include <string>

#include "platform/payment/PaymentService.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"

namespace tavrine {

struct PaymentConfirmationParams {
  std::string clientSecret;
  std::string paymentMethodId;
};

class ChargePaymentService {
 public:
  virtual ~ChargePaymentService() = default;
  virtual platform::rx::Single<platform::payment::ConfirmationOutcome> chargePayment(
      const PaymentConfirmationParams& parameters,
      std::shared_ptr<platform::payment::AuthenticationContext> authenticationContext) = 0;
  // Where an earlier payment stands; fails when the service cannot say.
  virtual platform::rx::Single<platform::payment::PaymentState> paymentState(const std::string& paymentId) = 0;
};

class ChargePaymentImpl : public ChargePaymentService {
 public:
  ChargePaymentImpl(std::shared_ptr<platform::payment::PaymentService> paymentHandler,
                    platform::rx::SchedulerPtr networkScheduler);
  platform::rx::Single<platform::payment::ConfirmationOutcome> chargePayment(
      const PaymentConfirmationParams& parameters,
      std::shared_ptr<platform::payment::AuthenticationContext> authenticationContext) override;
  platform::rx::Single<platform::payment::PaymentState> paymentState(const std::string& paymentId) override;

  const std::shared_ptr<platform::payment::PaymentService> paymentHandler;
  const platform::rx::SchedulerPtr networkScheduler;
};

}  // namespace tavrine
