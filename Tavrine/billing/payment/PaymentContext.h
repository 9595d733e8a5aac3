#pragma once
// The payment of one order as the review page runs it: the card the user chose
// on the payment-method page, a request to pay that hands the chosen card to
// the delegate as a payment result, and the delegate's report of how the
// payment ended, passed back as the context's finish. One payment at a time:
// a request while one runs is ignored, so a double press cannot pay twice.
// The card holder's extra authentication goes to the authenticator the host
// sets (none: abandoned). Safe for concurrent use; the delegate is called on
// the caller's thread (a request) or the completion's (the finish).

#include <atomic>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/payment/PaymentService.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class PaymentContext;

struct PaymentResult {
  platform::payment::PaymentMethodOption paymentMethod;
  bool operator==(const PaymentResult&) const = default;
};

enum class PaymentStatus { success, error, userCancellation };

class PaymentContextDelegate {
 public:
  virtual ~PaymentContextDelegate() = default;
  virtual void paymentContextDidFailToLoad(PaymentContext& context, std::exception_ptr error) = 0;
  virtual void paymentContextDidChange(PaymentContext& context) = 0;
  using ResultCompletion = std::function<void(PaymentStatus, std::exception_ptr)>;
  virtual void paymentContextDidCreatePaymentResult(PaymentContext& context, const PaymentResult& result,
                                                    ResultCompletion completion) = 0;
  virtual void paymentContextDidFinish(PaymentContext& context, PaymentStatus status, std::exception_ptr error) = 0;
};

class PaymentContext : public platform::payment::AuthenticationContext,
                       public std::enable_shared_from_this<PaymentContext> {
 public:
  void setDelegate(std::weak_ptr<PaymentContextDelegate> delegate);
  std::shared_ptr<PaymentContextDelegate> delegate() const;
  // Set by the payment-method page.
  void setSelectedPaymentOption(std::optional<platform::payment::PaymentMethodOption> option);
  std::optional<platform::payment::PaymentMethodOption> selectedPaymentOption() const;
  // Shows the authentication page and says whether the card holder went through it.
  void setAuthenticator(std::function<bool(const std::string& pageUrl)> authenticator);

  // Without a chosen card the delegate hears that the context failed to load.
  void requestPayment();
  bool isPaymentInProgress() const { return inProgress_.load(); }
  bool authenticate(const std::string& pageUrl) override;

 private:
  mutable platform::Mutex mutex_;
  std::weak_ptr<PaymentContextDelegate> delegate_ GUARDED_BY(mutex_);
  std::optional<platform::payment::PaymentMethodOption> selected_ GUARDED_BY(mutex_);
  std::function<bool(const std::string&)> authenticator_ GUARDED_BY(mutex_);
  std::atomic<bool> inProgress_{false};
};

}  // namespace tavrine
