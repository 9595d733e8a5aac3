#include <nlohmann/json.hpp>

#include <cctype>
#include <chrono>
#include <stdexcept>

#include "platform/http/HttpClient.h"
#include "platform/http/HttpError.h"
#include "platform/payment/PaymentService.h"
#include "platform/json/ParseJson.h"

namespace platform::payment {

namespace {

using nlohmann::json;

constexpr std::chrono::seconds kTimeout{30};

std::string trimmedHost(std::string host) {
  while (!host.empty() && host.back() == '/') host.pop_back();
  return host;
}

std::string errorText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

std::string textMember(const json& object, const char* name) {
  const auto found = object.find(name);
  return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// Path segments come from the service's own answers; keep them to one segment.
std::string segment(const std::string& text) {
  std::string out;
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.') {
      out += static_cast<char>(c);
    } else {
      static constexpr char kHex[] = "0123456789ABCDEF";
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

http::HttpRequest request(http::Method method, std::string url, const std::string& bearer) {
  http::HttpRequest r;
  r.method = method;
  r.url = std::move(url);
  r.headers = {{"Accept", "application/json"}, {"Authorization", "Bearer " + bearer}};
  r.timeout = kTimeout;
  return r;
}

ConfirmationOutcome outcomeOf(const std::optional<http::HttpResponse>& response, const std::exception_ptr& error) {
  ConfirmationOutcome out;
  if (error) {
    out.error = errorText(error);
    const auto failure = http::asHttpError(error);
    out.answerLost = !failure || !failure->response();
    if (failure && failure->response()) {
      try {
        const auto body = platform::parseJson(failure->response()->body);
        if (auto message = textMember(body, "error"); !message.empty()) out.error = message;
      } catch (const std::exception&) {
      }
    }
    return out;
  }
  try {
    const auto body = platform::parseJson(response->body);
    const auto status = textMember(body, "status");
    if (auto id = textMember(body, "paymentId"); !id.empty()) out.paymentId = id;
    if (auto message = textMember(body, "error"); !message.empty()) out.error = message;
    if (status == "succeeded") out.status = ConfirmationStatus::succeeded;
    else if (status == "canceled") out.status = ConfirmationStatus::canceled;
    else if (status == "requiresAuthentication") out.error = "the card holder's authentication did not complete";
    else {
      out.status = ConfirmationStatus::failed;
      if (!out.error) out.error = "the payment service answered with status \"" + status + "\"";
    }
  } catch (const std::exception& e) {
    out.error = std::string("unreadable answer of the payment service: ") + e.what();
  }
  return out;
}

// A customer key's secret and customer, or an error.
std::optional<std::pair<std::string, std::string>> keyParts(const std::optional<std::string>& keyJson) {
  if (!keyJson) return std::nullopt;
  std::string secret, customer;
  try {
    const auto key = platform::parseJson(*keyJson);
    secret = textMember(key, "secret");
    customer = textMember(key, "customerId");
  } catch (const std::exception&) {
  }
  if (secret.empty() || customer.empty()) return std::nullopt;
  return std::make_pair(secret, customer);
}

}  // namespace

void PaymentService::addCard(std::shared_ptr<CustomerKeyProvider>, const CardDetails&, MethodCompletion completion) {
  completion(std::nullopt, std::make_exception_ptr(std::runtime_error("this payment service takes no new cards")));
}

void PaymentService::paymentState(const std::string&, StateCompletion completion) {
  completion(std::nullopt, std::make_exception_ptr(std::runtime_error("this payment service tells no payment's state")));
}

RestPaymentService::RestPaymentService(RestPaymentSettings settings, std::shared_ptr<http::HttpClient> client)
    : settings_(std::move(settings)), client_(std::move(client)) {
  settings_.host = trimmedHost(settings_.host);
}

void RestPaymentService::paymentMethods(std::shared_ptr<CustomerKeyProvider> keys, MethodsCompletion completion) {
  auto client = client_;
  const std::string host = settings_.host;
  keys->createCustomerKey(settings_.apiVersion, [client, host, completion](std::optional<std::string> keyJson,
                                                                           std::exception_ptr error) {
    if (error || !keyJson) {
      completion({}, error ? error : std::make_exception_ptr(std::runtime_error("no customer key")));
      return;
    }
    std::string secret, customer;
    try {
      const auto key = platform::parseJson(*keyJson);
      secret = textMember(key, "secret");
      customer = textMember(key, "customerId");
    } catch (const std::exception&) {
    }
    if (secret.empty() || customer.empty()) {
      completion({}, std::make_exception_ptr(std::runtime_error("the customer key lacks its secret or customer")));
      return;
    }
    auto r = request(http::Method::get, host + "/v1/customers/" + segment(customer) + "/payment_methods", secret);
    client->start(std::move(r), [completion](std::optional<http::HttpResponse> response, std::exception_ptr error) {
      if (error) {
        completion({}, error);
        return;
      }
      std::vector<PaymentMethodOption> methods;
      try {
        const auto body = platform::parseJson(response->body);
        for (const auto& item : body.at("data")) {
          methods.push_back({textMember(item, "id"), textMember(item, "label"),
                             item.contains("reusable") && item.at("reusable").is_boolean() && item.at("reusable").get<bool>()});
        }
      } catch (const std::exception& e) {
        completion({}, std::make_exception_ptr(std::runtime_error(std::string("unreadable payment methods: ") + e.what())));
        return;
      }
      completion(std::move(methods), nullptr);
    });
  });
}

void RestPaymentService::confirmPayment(const std::string& clientSecret, const std::string& paymentMethodId,
                                        std::shared_ptr<AuthenticationContext> authentication,
                                        std::function<void(ConfirmationOutcome)> completion) {
  auto client = client_;
  const std::string host = settings_.host;
  const std::string key = settings_.publishableKey;
  auto r = request(http::Method::post, host + "/v1/payments/confirm", key);
  r.setHeader("Content-Type", "application/json");
  r.body = json{{"clientSecret", clientSecret}, {"paymentMethod", paymentMethodId}}.dump();
  client->start(std::move(r), [client, host, key, authentication, completion](std::optional<http::HttpResponse> response,
                                                                              std::exception_ptr error) {
    std::string page;
    std::string paymentId;
    if (!error) {
      try {
        const auto body = platform::parseJson(response->body);
        if (textMember(body, "status") == "requiresAuthentication") {
          page = textMember(body, "authenticationUrl");
          paymentId = textMember(body, "paymentId");
        }
      } catch (const std::exception&) {
      }
    }
    if (page.empty() || paymentId.empty()) {
      completion(outcomeOf(response, error));
      return;
    }
    // The card holder authenticates; the service then knows how the payment ended.
    if (!authentication || !authentication->authenticate(page)) {
      completion({ConfirmationStatus::canceled, paymentId, std::nullopt});
      return;
    }
    client->start(request(http::Method::get, host + "/v1/payments/" + segment(paymentId), key),
                  [completion](std::optional<http::HttpResponse> response, std::exception_ptr error) {
                    completion(outcomeOf(response, error));
                  });
  });
}

}  // namespace platform::payment

namespace platform::payment {

void RestPaymentService::addCard(std::shared_ptr<CustomerKeyProvider> keys, const CardDetails& card,
                                 MethodCompletion completion) {
  auto client = client_;
  const std::string host = settings_.host;
  // The body is made here and moved into the request: no other copy of the card outlives the call.
  auto body = std::make_shared<std::string>(
      json{{"card", {{"number", card.number}, {"expMonth", card.expMonth}, {"expYear", card.expYear}, {"cvc", card.cvc}}}}
          .dump());
  keys->createCustomerKey(settings_.apiVersion, [client, host, body, completion](std::optional<std::string> keyJson,
                                                                                 std::exception_ptr error) {
    const auto parts = keyParts(keyJson);
    if (error || !parts) {
      completion(std::nullopt,
                 error ? error : std::make_exception_ptr(std::runtime_error("the customer key lacks its secret or customer")));
      return;
    }
    auto r = request(http::Method::post, host + "/v1/customers/" + segment(parts->second) + "/payment_methods",
                     parts->first);
    r.setHeader("Content-Type", "application/json");
    r.body = std::move(*body);
    client->start(std::move(r), [completion](std::optional<http::HttpResponse> response, std::exception_ptr error) {
      if (error) {
        const auto outcome = outcomeOf(std::nullopt, error);
        completion(std::nullopt, std::make_exception_ptr(std::runtime_error(outcome.error.value_or("the card was refused"))));
        return;
      }
      try {
        const auto item = platform::parseJson(response->body);
        PaymentMethodOption method{textMember(item, "id"), textMember(item, "label"),
                                   item.contains("reusable") && item.at("reusable").is_boolean() &&
                                       item.at("reusable").get<bool>()};
        if (method.id.empty()) throw std::runtime_error("no payment method id");
        completion(std::move(method), nullptr);
      } catch (const std::exception& e) {
        completion(std::nullopt,
                   std::make_exception_ptr(std::runtime_error(std::string("unreadable payment method: ") + e.what())));
      }
    });
  });
}

void RestPaymentService::paymentState(const std::string& paymentId, StateCompletion completion) {
  client_->start(request(http::Method::get, settings_.host + "/v1/payments/" + segment(paymentId), settings_.publishableKey),
                 [completion](std::optional<http::HttpResponse> response, std::exception_ptr error) {
                   if (error) {
                     completion(std::nullopt, error);
                     return;
                   }
                   std::string status;
                   try {
                     status = textMember(platform::parseJson(response->body), "status");
                   } catch (const std::exception&) {
                   }
                   if (status == "succeeded") return completion(PaymentState::succeeded, nullptr);
                   if (status == "processing" || status == "requiresAuthentication")
                     return completion(PaymentState::processing, nullptr);
                   if (status == "canceled" || status == "failed" || status == "requiresConfirmation" ||
                       status == "requiresPaymentMethod")
                     return completion(PaymentState::notCharged, nullptr);
                   completion(std::nullopt, std::make_exception_ptr(std::runtime_error(
                                                "the payment service answered with status \"" + status + "\"")));
                 });
}

}  // namespace platform::payment
