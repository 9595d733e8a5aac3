#pragma once
// Authorising an order's amount: the backend holds a payment for the
// organisation's payment customer and answers with its id and client secret,
// with which ChargePaymentService then confirms it. The order's id goes with
// it as "Idempotency-Key", so that the backend holds one amount per order
// however often this is sent; the backend captures it when it places the
// order and releases it when placing fails or `cancelPayment` asks. Keeps no state between
// calls; each subscription sends one request, started on networkScheduler
// and answered on networkingQueue. Nothing is retried or printed.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Tavrine/billing/payment/BackendPost.h"
#include "Tavrine/shared/coded/SupportedCurrency.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {

struct AuthorizePaymentRequest {
  std::int64_t amountInCents = 0;  // "centAmount"
  std::string currency;            // "currencyCode"
  std::string stripeCustomerId;    // "stripeCustomerId"

  std::string encode() const;
  // All three members required.
  static std::optional<AuthorizePaymentRequest> decode(std::string_view json);
  friend bool operator==(const AuthorizePaymentRequest&, const AuthorizePaymentRequest&) = default;
};

struct AuthorizePaymentResponse {
  std::string paymentId;  // "paymentId"
  std::string secret;     // "clientSecret"

  std::string encode() const;
  // Both members required as text; others ignored. Throws std::exception with the reason.
  static AuthorizePaymentResponse decode(std::string_view json);
  friend bool operator==(const AuthorizePaymentResponse&, const AuthorizePaymentResponse&) = default;
};

class AuthorizePaymentService {
 public:
  virtual ~AuthorizePaymentService() = default;
  virtual platform::rx::Single<AuthorizePaymentResponse> authorizePayment(std::int64_t amountInCents,
                                                                           SupportedCurrency currency,
                                                                           const std::string& stripeCustomerId,
                                                                           const std::string& orderId) = 0;
  // Releases the hold of an order the user gave up; a placed order's stays.
  virtual platform::rx::Single<bool> cancelPayment(const std::string& paymentId) = 0;
};

class AuthorizePaymentServiceImpl : public AuthorizePaymentService,
                                    public std::enable_shared_from_this<AuthorizePaymentServiceImpl> {
 public:
  AuthorizePaymentServiceImpl(BackendPostContext backend, platform::rx::SchedulerPtr networkScheduler);
  // Fails with providedPaymentMethodWasNotAuthorized (the backend's error
  // text, else the client's), paymentIntentResponseWasEmpty or
  // paymentIntentResponseCannotBeDecoded.
  platform::rx::Single<AuthorizePaymentResponse> authorizePayment(std::int64_t amountInCents,
                                                                   SupportedCurrency currency,
                                                                   const std::string& stripeCustomerId,
                                                                   const std::string& orderId) override;
  platform::rx::Single<bool> cancelPayment(const std::string& paymentId) override;

  const BackendPostContext backend;
  const platform::rx::SchedulerPtr networkScheduler;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::AuthorizePaymentRequest> {
  std::size_t operator()(const tavrine::AuthorizePaymentRequest& r) const;
};
template <>
struct std::hash<tavrine::AuthorizePaymentResponse> {
  std::size_t operator()(const tavrine::AuthorizePaymentResponse& r) const;
};
