#include "Tavrine/billing/payment/ChargePaymentService.h"

#include <stdexcept>

#include "platform/rx/ops/Scheduling.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::payment::ConfirmationOutcome;

ChargePaymentImpl::ChargePaymentImpl(std::shared_ptr<platform::payment::PaymentService> paymentHandler,
                                     rx::SchedulerPtr networkScheduler)
    : paymentHandler(std::move(paymentHandler)), networkScheduler(std::move(networkScheduler)) {}

rx::Single<ConfirmationOutcome> ChargePaymentImpl::chargePayment(
    const PaymentConfirmationParams& parameters,
    std::shared_ptr<platform::payment::AuthenticationContext> authenticationContext) {
  auto handler = paymentHandler;
  return rx::Single<ConfirmationOutcome>::create([handler, parameters, authenticationContext](
                                                     rx::SingleObserver<ConfirmationOutcome> observer) {
           handler->confirmPayment(parameters.clientSecret, parameters.paymentMethodId, authenticationContext,
                                   [observer](ConfirmationOutcome outcome) { observer.onSuccess(std::move(outcome)); });
           return rx::Disposable();
         })
      .subscribeOn(networkScheduler);
}

rx::Single<platform::payment::PaymentState> ChargePaymentImpl::paymentState(const std::string& paymentId) {
  using platform::payment::PaymentState;
  auto handler = paymentHandler;
  return rx::Single<PaymentState>::create([handler, paymentId](rx::SingleObserver<PaymentState> observer) {
           handler->paymentState(paymentId, [observer](std::optional<PaymentState> state, std::exception_ptr error) {
             if (state)
               observer.onSuccess(*state);
             else
               observer.onError(error ? error : std::make_exception_ptr(std::runtime_error("no payment state")));
           });
           return rx::Disposable();
         })
      .subscribeOn(networkScheduler);
}

}  // namespace tavrine
