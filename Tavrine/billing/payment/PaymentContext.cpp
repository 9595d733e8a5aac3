#include "Tavrine/billing/payment/PaymentContext.h"

#include "Tavrine/shared/TavrineError.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

void PaymentContext::setDelegate(std::weak_ptr<PaymentContextDelegate> delegate) {
  platform::MutexLock lock(mutex_);
  delegate_ = std::move(delegate);
}

std::shared_ptr<PaymentContextDelegate> PaymentContext::delegate() const {
  platform::MutexLock lock(mutex_);
  return delegate_.lock();
}

void PaymentContext::setSelectedPaymentOption(std::optional<platform::payment::PaymentMethodOption> option) {
  {
    platform::MutexLock lock(mutex_);
    selected_ = std::move(option);
  }
  if (auto d = delegate()) d->paymentContextDidChange(*this);
}

std::optional<platform::payment::PaymentMethodOption> PaymentContext::selectedPaymentOption() const {
  platform::MutexLock lock(mutex_);
  return selected_;
}

void PaymentContext::setAuthenticator(std::function<bool(const std::string&)> authenticator) {
  platform::MutexLock lock(mutex_);
  authenticator_ = std::move(authenticator);
}

bool PaymentContext::authenticate(const std::string& pageUrl) {
  std::function<bool(const std::string&)> authenticator;
  {
    platform::MutexLock lock(mutex_);
    authenticator = authenticator_;
  }
  return authenticator && authenticator(pageUrl);
}

void PaymentContext::requestPayment() {
  auto d = delegate();
  if (!d) return;
  const auto option = selectedPaymentOption();
  if (!option) {
    d->paymentContextDidFailToLoad(*this, std::make_exception_ptr(TavrineError::unknownPaymentError()));
    return;
  }
  bool idle = false;
  if (!inProgress_.compare_exchange_strong(idle, true)) return;
  std::weak_ptr<PaymentContext> weak = weak_from_this();
  d->paymentContextDidCreatePaymentResult(*this, PaymentResult{*option},
                                          [weak](PaymentStatus status, std::exception_ptr error) {
                                            auto self = weak.lock();
                                            if (!self) return;
                                            bool running = true;
                                            // One finish per request, however often the completion runs.
                                            if (!self->inProgress_.compare_exchange_strong(running, false)) return;
                                            if (auto d = self->delegate()) d->paymentContextDidFinish(*self, status, error);
                                          });
}

}  // namespace tavrine
