/*
 * Carries out the card-payment calls as chains of asynchronous HTTP requests, each started from
 * the completion of the one before. Saved methods and new cards begin with a fresh customer key,
 * while a confirmation works with the publishable key and the payment's client secret. Answers are
 * parsed without throwing and read through helpers that turn an absent member into an empty
 * string, so bad input ends in an error or a failed outcome. The one state that calls share is a
 * locked map of client secrets: confirmPayment fills it, and paymentState can ask only about
 * payments found there.
 */
#include <nlohmann/json.hpp>

#include <cctype>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>

#include "platform/http/HttpClient.h"
#include "platform/http/HttpError.h"
#include "platform/json/ParseJson.h"
#include "platform/payment/PaymentService.h"
#include "platform/sync/Mutex.h"

namespace platform::payment {

namespace {

using nlohmann::json;
using Fields = std::vector<std::pair<std::string, std::string>>;

// Counts for each request, so a chain such as key, card and attach may take longer in all.
constexpr std::chrono::seconds kTimeout{30};

// The paths added later begin with "/v1", so a slash left at the end would be doubled.
std::string trimmedHost(std::string host) {
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

// `error` must not be null: rethrow_exception has no defined behaviour for a null pointer.
// Rethrowing is the way to reach the message inside it.
std::string errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

// Gives an empty string for a value that is no object (a discarded parse included), a missing
// member or one that is not a string, such as null. Callers read empty as "not there".
std::string textMember(const json& object, const char* name) {
  if (!object.is_object()) return {};
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Percent-encodes byte by byte, so UTF-8 text comes out as one escape per byte. "card[number]"
// becomes "card%5Bnumber%5D": '[' is 0x5B, whose halves 5 and 11 pick '5' and 'B'. The unsigned
// type keeps both indexes within 0 to 15 and isalnum defined for bytes above 127.
std::string encoded(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string form(const Fields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) out += (out.empty() ? "" : "&") + encoded(name) + "=" + encoded(value);
  return out;
}

// `fields` is used only when the method is not GET; a GET carries its parameters in `url`, already
// encoded by the caller. `bearer` decides in whose name the call is made: a customer key's secret
// or the publishable key.
http::HttpRequest request(http::Method method, std::string url, const std::string& bearer, const std::string& version,
                          const Fields& fields = {}) {
  http::HttpRequest r;
  r.method = method;
  r.url = std::move(url);
  r.headers = {{"Accept", "application/json"}, {"Authorization", "Bearer " + bearer}};
  if (!version.empty()) r.headers.emplace_back("Stripe-Version", version);
  if (method != http::Method::get) {
    r.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    r.body = form(fields);
  }
  r.timeout = kTimeout;
  return r;
}

// The service's error words ({"error": {"message"}}), or the client's.
std::string failureText(const std::exception_ptr& error) {
  const auto failure = http::asHttpError(error);
  if (failure && failure->response()) {
    // json::value throws on anything but an object, hence the is_object test before it. A body
    // with no usable message falls through to the client's own text.
    const auto body = platform::parseJsonOrDiscarded(failure->response()->body);
    if (auto message = textMember(body.is_object() ? body.value("error", json::object()) : json(), "message");
        !message.empty())
      return message;
  }
  return errorText(error);
}

// "Visa 4242" of a card payment method.
std::string cardLabel(const json& method) {
  const auto card = method.is_object() ? method.value("card", json::object()) : json::object();
  std::string brand = textMember(card, "brand");
  static const std::map<std::string, std::string> kBrands{{"amex", "American Express"}, {"diners", "Diners Club"},
                                                          {"mastercard", "Mastercard"}, {"unionpay", "UnionPay"},
                                                          {"jcb", "JCB"}};
  // Brands outside the table only get a capital first letter, so "visa" reads "Visa". With no
  // brand at all the label starts with "Card", and without `last4` it ends there.
  if (auto known = kBrands.find(brand); known != kBrands.end()) {
    brand = known->second;
  } else if (!brand.empty()) {
    brand[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(brand[0])));
  } else {
    brand = "Card";
  }
  const std::string last4 = textMember(card, "last4");
  return last4.empty() ? brand : brand + " " + last4;
}

// A customer key's secret and customer, or none.
std::optional<std::pair<std::string, std::string>> keyParts(const std::optional<std::string>& keyJson) {
  // The customer is looked for in "associated_objects" first, and "customerId" is read only if
  // that gives none. If several entries have the type "customer", the last one counts. Both parts
  // must be non-empty, since one signs the request and the other goes into its path or form.
  if (!keyJson) return std::nullopt;
  const auto key = platform::parseJsonOrDiscarded(*keyJson);
  const std::string secret = textMember(key, "secret");
  std::string customer;
  if (key.is_object())
    if (auto objects = key.find("associated_objects"); objects != key.end() && objects->is_array())
      for (const auto& o : *objects)
        if (textMember(o, "type") == "customer") customer = textMember(o, "id");
  if (customer.empty()) customer = textMember(key, "customerId");
  if (secret.empty() || customer.empty()) return std::nullopt;
  return std::make_pair(secret, customer);
}

// "pi_123" of "pi_123_secret_abc".
std::string intentOf(const std::string& clientSecret) {
  // Empty when the separator is missing or nothing stands before it; confirmPayment refuses the
  // secret in both cases.
  const auto cut = clientSecret.find("_secret_");
  return cut == std::string::npos ? std::string() : clientSecret.substr(0, cut);
}

ConfirmationOutcome outcomeOf(const json& intent) {
  ConfirmationOutcome out;
  const std::string status = textMember(intent, "status");
  if (auto id = textMember(intent, "id"); !id.empty()) out.paymentId = id;
  // The member may be present but null; `value` then returns that null, which textMember reads as
  // no message.
  const auto lastError = intent.is_object() ? intent.value("last_payment_error", json::object()) : json::object();
  // "requires_capture" means the money is authorised but not yet taken, which is all a
  // confirmation has to reach.
  if (status == "requires_capture" || status == "succeeded") {
    out.status = ConfirmationStatus::succeeded;
  } else if (status == "canceled") {
    out.status = ConfirmationStatus::canceled;
  } else {
    out.status = ConfirmationStatus::failed;
    // The service's own words come first; the fixed texts below fill in only when it gave none.
    out.error = textMember(lastError, "message");
    if (out.error->empty())
      out.error = status == "requires_action" ? "the card holder's bank check did not complete"
                                              : "the payment service answered with status \"" + status + "\"";
  }
  return out;
}

ConfirmationOutcome failedOutcome(const std::exception_ptr& error) {
  ConfirmationOutcome out;
  const auto failure = http::asHttpError(error);
  // A response, even one that refuses the payment, proves that the service answered. Without one,
  // or with an error that is not HTTP at all, the payment may still have been made, and the caller
  // must ask paymentState before paying again.
  out.answerLost = !failure || !failure->response();
  out.error = failureText(error);
  if (failure && failure->response()) {
    // A declined card comes with the intent it left.
    const auto body = platform::parseJsonOrDiscarded(failure->response()->body);
    const auto e = body.is_object() ? body.value("error", json::object()) : json::object();
    if (auto id = textMember(e.value("payment_intent", json::object()), "id"); !id.empty()) out.paymentId = id;
  }
  return out;
}

}  // namespace

// Entries stay as long as the service object, so a payment's state can be asked at any later time,
// but not after a restart of the program. Confirming the same payment again replaces its entry.
struct RestPaymentService::Shared {
  Mutex mutex;
  std::map<std::string, std::string> secrets GUARDED_BY(mutex);  // payment id -> client secret
};

// The answer of a service that does not override this: the completion is called at once, on the
// caller's thread.
void PaymentService::addCard(std::shared_ptr<CustomerKeyProvider>, const CardDetails&, MethodCompletion completion) {
  completion(std::nullopt, std::make_exception_ptr(std::runtime_error("this payment service takes no new cards")));
}

// Reports an error rather than a state, so a caller cannot take the missing answer for "not
// charged".
void PaymentService::paymentState(const std::string&, StateCompletion completion) {
  completion(std::nullopt, std::make_exception_ptr(std::runtime_error("this payment service tells no payment's state")));
}

RestPaymentService::RestPaymentService(RestPaymentSettings settings, std::shared_ptr<http::HttpClient> client)
    : settings_(std::move(settings)), client_(std::move(client)), shared_(std::make_shared<Shared>()) {
  settings_.host = trimmedHost(settings_.host);
}

void RestPaymentService::paymentMethods(std::shared_ptr<CustomerKeyProvider> keys, MethodsCompletion completion) {
  auto client = client_;
  // The callbacks hold copies of the client and settings instead of `this`, so they still work if
  // this object is destroyed while a request is under way.
  const auto settings = settings_;
  keys->createCustomerKey(settings_.apiVersion, [client, settings, completion](std::optional<std::string> keyJson,
                                                                               std::exception_ptr error) {
    const auto parts = keyParts(keyJson);
    // The provider's own error wins over the general text; a key that came without an error but
    // cannot be read gets the latter.
    if (error || !parts) {
      completion({}, error ? error : std::make_exception_ptr(std::runtime_error("the customer key lacks its secret or customer")));
      return;
    }
    // Signed with the customer key's secret, not the publishable key, because the list belongs to
    // that customer.
    auto r = request(http::Method::get,
                     settings.host + "/v1/customers/" + encoded(parts->second) + "/payment_methods?type=card",
                     parts->first, settings.apiVersion);
    client->start(std::move(r), [completion](std::optional<http::HttpResponse> response, std::exception_ptr error) {
      if (error) {
        completion({}, std::make_exception_ptr(std::runtime_error(failureText(error))));
        return;
      }
      std::vector<PaymentMethodOption> methods;
      const auto body = platform::parseJsonOrDiscarded(response->body);
      // The order matters: `[]` with a missing key on a const json has no defined behaviour, so
      // `contains` must come first.
      if (!body.is_object() || !body.contains("data") || !body["data"].is_array()) {
        completion({}, std::make_exception_ptr(std::runtime_error("unreadable payment methods")));
        return;
      }
      // Entries without an id are skipped, as they could not be named in a payment. An empty array
      // is a valid answer: no methods and no error.
      for (const auto& item : body["data"])
        if (auto id = textMember(item, "id"); !id.empty()) methods.push_back({id, cardLabel(item), true});
      completion(std::move(methods), nullptr);
    });
  });
}

void RestPaymentService::confirmPayment(const std::string& clientSecret, const std::string& paymentMethodId,
                                        std::shared_ptr<AuthenticationContext> authentication,
                                        std::function<void(ConfirmationOutcome)> completion) {
  const std::string intent = intentOf(clientSecret);
  // Nothing has been sent at this point, so `answerLost` stays false, and the completion runs on
  // the caller's thread before confirmPayment returns.
  if (intent.empty()) {
    completion({ConfirmationStatus::failed, std::nullopt, "the payment's client secret cannot be read"});
    return;
  }
  {
    // Stored before the request starts, so paymentState can ask about this payment even if its
    // answer is lost. The block ends the lock before any network work.
    MutexLock lock(shared_->mutex);
    shared_->secrets[intent] = clientSecret;
  }
  auto client = client_;
  const auto settings = settings_;
  Fields fields{{"client_secret", clientSecret}, {"payment_method", paymentMethodId}};
  if (!settings.returnUrl.empty()) fields.emplace_back("return_url", settings.returnUrl);
  auto r = request(http::Method::post, settings.host + "/v1/payment_intents/" + encoded(intent) + "/confirm",
                   settings.publishableKey, settings.apiVersion, fields);
  client->start(std::move(r), [client, settings, intent, clientSecret, authentication, completion](
                                  std::optional<http::HttpResponse> response, std::exception_ptr error) {
    if (error) {
      completion(failedOutcome(error));
      return;
    }
    const auto answer = platform::parseJsonOrDiscarded(response->body);
    if (!answer.is_object()) {
      completion({ConfirmationStatus::failed, intent, "unreadable answer of the payment service"});
      return;
    }
    const auto next = answer.value("next_action", json::object());
    // Any status other than "requires_action" ends the chain here, without a second request, and
    // outcomeOf sorts it.
    if (textMember(answer, "status") != "requires_action") {
      completion(outcomeOf(answer));
      return;
    }
    // Only a check that works by redirect can be shown. Any other kind has no address here and
    // ends as failed, with the advice to use another card.
    const std::string page = textMember(next.value("redirect_to_url", json::object()), "url");
    if (page.empty()) {
      completion({ConfirmationStatus::failed, intent,
                  "the card holder's bank asks for a check that cannot be shown here; use another card"});
      return;
    }
    // The card holder goes through the bank's page; the service then knows how the payment ended.
    if (!authentication || !authentication->authenticate(page)) {
      // A missing authentication context counts the same as a page the card holder abandoned. The
      // service is not asked again in either case.
      completion({ConfirmationStatus::canceled, intent, std::nullopt});
      return;
    }
    // The answer above is from before the bank's check, so the payment is read anew. If it still
    // says "requires_action", outcomeOf reports a failed check; if this request gets no answer,
    // the outcome is marked `answerLost`.
    client->start(request(http::Method::get,
                          settings.host + "/v1/payment_intents/" + encoded(intent) + "?client_secret=" + encoded(clientSecret),
                          settings.publishableKey, settings.apiVersion),
                  [completion](std::optional<http::HttpResponse> response, std::exception_ptr error) {
                    if (error) return completion(failedOutcome(error));
                    completion(outcomeOf(platform::parseJsonOrDiscarded(response->body)));
                  });
  });
}

void RestPaymentService::addCard(std::shared_ptr<CustomerKeyProvider> keys, const CardDetails& card,
                                 MethodCompletion completion) {
  auto client = client_;
  const auto settings = settings_;
  // The card goes to the payment service alone, once, and comes back as a payment method.
  auto body = std::make_shared<Fields>(Fields{{"type", "card"},
                                              {"card[number]", card.number},
                                              {"card[exp_month]", std::to_string(card.expMonth)},
                                              {"card[exp_year]", std::to_string(card.expYear)},
                                              {"card[cvc]", card.cvc}});
  // `body` is captured as a shared pointer, so copies of this callback share one list of card
  // fields, and clearing it empties it for all of them.
  keys->createCustomerKey(settings_.apiVersion, [client, settings, body, completion](std::optional<std::string> keyJson,
                                                                                     std::exception_ptr error) {
    const auto parts = keyParts(keyJson);
    if (error || !parts) {
      completion(std::nullopt,
                 error ? error : std::make_exception_ptr(std::runtime_error("the customer key lacks its secret or customer")));
      return;
    }
    // Two keys take part: the publishable key turns the card into a payment method, and the
    // customer's secret attaches that method below.
    auto made = request(http::Method::post, settings.host + "/v1/payment_methods", settings.publishableKey,
                        settings.apiVersion, *body);
    // The form text in `made` already holds what is sent, so the separate fields are dropped
    // before the request starts.
    body->clear();
    client->start(std::move(made), [client, settings, parts, completion](std::optional<http::HttpResponse> response,
                                                                         std::exception_ptr error) {
      if (error) {
        completion(std::nullopt, std::make_exception_ptr(std::runtime_error(failureText(error))));
        return;
      }
      const auto method = platform::parseJsonOrDiscarded(response->body);
      const std::string id = textMember(method, "id");
      // Without an id there is nothing to attach, so the chain stops, even though the request
      // itself succeeded.
      if (id.empty()) {
        completion(std::nullopt, std::make_exception_ptr(std::runtime_error("the payment service made no payment method")));
        return;
      }
      // Built now because the label comes from this answer, but handed out only once the attach
      // succeeded. If attaching fails, the caller gets the error alone, although the service has
      // already made the method.
      const PaymentMethodOption option{id, cardLabel(method), true};
      // Saved for the customer, with the customer's own key.
      auto attach = request(http::Method::post, settings.host + "/v1/payment_methods/" + encoded(id) + "/attach",
                            parts->first, settings.apiVersion, {{"customer", parts->second}});
      // Only success or failure matters here; the body of the answer is not read.
      client->start(std::move(attach), [option, completion](std::optional<http::HttpResponse>, std::exception_ptr error) {
        if (error) {
          completion(std::nullopt, std::make_exception_ptr(std::runtime_error(failureText(error))));
          return;
        }
        completion(option, nullptr);
      });
    });
  });
}

void RestPaymentService::paymentState(const std::string& paymentId, StateCompletion completion) {
  std::string secret;
  {
    MutexLock lock(shared_->mutex);
    // Copied out under the lock, so the mutex is free again before the request starts or a
    // completion runs.
    if (auto it = shared_->secrets.find(paymentId); it != shared_->secrets.end()) secret = it->second;
  }
  // The service reads a payment for the publishable key only together with its client secret, so
  // an unknown id ends here without a request.
  if (secret.empty()) {
    completion(std::nullopt, std::make_exception_ptr(std::runtime_error("this program did not confirm the payment " + paymentId)));
    return;
  }
  client_->start(request(http::Method::get,
                         settings_.host + "/v1/payment_intents/" + encoded(paymentId) + "?client_secret=" + encoded(secret),
                         settings_.publishableKey, settings_.apiVersion),
                 [completion](std::optional<http::HttpResponse> response, std::exception_ptr error) {
                   if (error) {
                     completion(std::nullopt, std::make_exception_ptr(std::runtime_error(failureText(error))));
                     return;
                   }
                   const std::string status = textMember(platform::parseJsonOrDiscarded(response->body), "status");
                   // An authorised payment counts as succeeded, as in outcomeOf, so both ways of
                   // learning the result agree.
                   if (status == "succeeded" || status == "requires_capture") return completion(PaymentState::succeeded, nullptr);
                   // A payment waiting for the bank's check may still go through, so it is not
                   // reported as uncharged.
                   if (status == "processing" || status == "requires_action") return completion(PaymentState::processing, nullptr);
                   if (status == "canceled" || status == "requires_confirmation" || status == "requires_payment_method")
                     return completion(PaymentState::notCharged, nullptr);
                   // An unknown or empty status becomes an error instead of a guess: a wrong
                   // `notCharged` could lead to paying twice.
                   completion(std::nullopt, std::make_exception_ptr(std::runtime_error(
                                                "the payment service answered with status \"" + status + "\"")));
                 });
}

}  // namespace platform::payment
