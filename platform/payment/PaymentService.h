#pragma once
// The card-payment service as the program uses it: a customer's saved payment
// methods, read with a short-lived customer key that the program's backend
// issues, and the confirmation of a payment that the backend created, by its
// client secret, with any extra authentication of the card holder.
// `RestPaymentService` talks to the service's REST interface at a configured
// host. Completions run on a worker thread of the HTTP client (or of the
// authentication context); each is called exactly once. Keys and secrets are
// never logged.

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::http {
class HttpClient;
}

namespace platform::payment {

// Hands out customer keys: the backend's key object as JSON text, or an error.
class CustomerKeyProvider {
 public:
  virtual ~CustomerKeyProvider() = default;
  using KeyCompletion = std::function<void(std::optional<std::string> keyJson, std::exception_ptr error)>;
  virtual void createCustomerKey(const std::string& apiVersion, KeyCompletion completion) = 0;
};

struct PaymentMethodOption {
  std::string id;
  std::string label;  // "Visa 4242"
  bool isReusable = false;
  bool operator==(const PaymentMethodOption&) const = default;
};

enum class ConfirmationStatus { succeeded, canceled, failed };

struct ConfirmationOutcome {
  ConfirmationStatus status = ConfirmationStatus::failed;
  std::optional<std::string> paymentId;
  std::optional<std::string> error;  // the service's or the client's message
  // No answer came (a time-out, a lost connection): the payment may have gone
  // through, so ask for its state before paying again.
  bool answerLost = false;
};

// A card as the user typed it. It goes to the service once, to be exchanged for
// a payment method; nothing keeps or prints it.
struct CardDetails {
  std::string number;  // digits only
  int expMonth = 0;
  int expYear = 0;  // four digits
  std::string cvc;
};

// Where a payment stands at the service, asked when the answer to its
// confirmation never came.
enum class PaymentState { succeeded, processing, notCharged };

// Shows the card holder's authentication page and says whether they went
// through it (false: abandoned).
class AuthenticationContext {
 public:
  virtual ~AuthenticationContext() = default;
  virtual bool authenticate(const std::string& pageUrl) = 0;
};

class PaymentService {
 public:
  virtual ~PaymentService() = default;
  virtual std::string apiVersion() const = 0;
  using MethodsCompletion = std::function<void(std::vector<PaymentMethodOption> methods, std::exception_ptr error)>;
  // Asks the provider for a fresh key, then reads the key's customer's methods.
  virtual void paymentMethods(std::shared_ptr<CustomerKeyProvider> keys, MethodsCompletion completion) = 0;
  // Never fails through an error: a declined, failed or abandoned payment is an outcome.
  virtual void confirmPayment(const std::string& clientSecret, const std::string& paymentMethodId,
                              std::shared_ptr<AuthenticationContext> authentication,
                              std::function<void(ConfirmationOutcome)> completion) = 0;
  using MethodCompletion = std::function<void(std::optional<PaymentMethodOption> method, std::exception_ptr error)>;
  // Asks the provider for a fresh key and saves the card for the key's customer;
  // the service's payment method comes back, never the card.
  virtual void addCard(std::shared_ptr<CustomerKeyProvider> keys, const CardDetails& card, MethodCompletion completion);
  using StateCompletion = std::function<void(std::optional<PaymentState> state, std::exception_ptr error)>;
  virtual void paymentState(const std::string& paymentId, StateCompletion completion);
};

// The customer whose methods the payment screens show: a key provider over a service.
class CustomerContext {
 public:
  CustomerContext(std::shared_ptr<CustomerKeyProvider> keys, std::shared_ptr<PaymentService> service)
      : keys_(std::move(keys)), service_(std::move(service)) {}
  void retrievePaymentMethods(PaymentService::MethodsCompletion completion) const {
    service_->paymentMethods(keys_, std::move(completion));
  }
  const std::shared_ptr<CustomerKeyProvider>& keyProvider() const { return keys_; }

 private:
  std::shared_ptr<CustomerKeyProvider> keys_;
  std::shared_ptr<PaymentService> service_;
};

struct RestPaymentSettings {
  std::string host;            // the service's API address, "https://api.payments.example"
  std::string publishableKey;  // the account's publishable key: it identifies the program, it grants nothing
  std::string apiVersion = "2024-06-01";
  // Where the card holder's browser lands after the bank's check; without it
  // a payment that needs the check fails with a plain message.
  std::string returnUrl;
};

// The payment service's documented client interface, form-encoded, as its
// own client libraries use it; no card ever reaches our backend:
//   GET  <host>/v1/customers/<customer>/payment_methods?type=card   Bearer <customer key secret>
//   POST <host>/v1/payment_methods  type=card&card[number]=..       Bearer <publishable key>
//   POST <host>/v1/payment_methods/<id>/attach  customer=..          Bearer <customer key secret>
//   POST <host>/v1/payment_intents/<id>/confirm  client_secret=..&payment_method=..[&return_url=..]
//                                                                    Bearer <publishable key>
//   GET  <host>/v1/payment_intents/<id>?client_secret=..             Bearer <publishable key>
// An intent that "requires_capture" is authorised (the backend captures it
// when the order is placed), as is one that "succeeded". The customer key is
// the backend's key object: its "secret" and the customer it names.
class RestPaymentService : public PaymentService {
 public:
  RestPaymentService(RestPaymentSettings settings, std::shared_ptr<http::HttpClient> client);
  std::string apiVersion() const override { return settings_.apiVersion; }
  void paymentMethods(std::shared_ptr<CustomerKeyProvider> keys, MethodsCompletion completion) override;
  void confirmPayment(const std::string& clientSecret, const std::string& paymentMethodId,
                      std::shared_ptr<AuthenticationContext> authentication,
                      std::function<void(ConfirmationOutcome)> completion) override;
  void addCard(std::shared_ptr<CustomerKeyProvider> keys, const CardDetails& card, MethodCompletion completion) override;
  // Of a payment this service confirmed (its client secret is kept for the question).
  void paymentState(const std::string& paymentId, StateCompletion completion) override;

 private:
  struct Shared;
  RestPaymentSettings settings_;
  std::shared_ptr<http::HttpClient> client_;
  std::shared_ptr<Shared> shared_;
};

}  // namespace platform::payment
