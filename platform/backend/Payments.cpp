// Payments: the organisation's customer at the card-payment service, the
// ephemeral keys its payment sheet needs, and authorised (not yet captured)
// payment intents. Every write to the service carries an idempotency key, so
// that a retried request never makes a second customer or charge.

#include <algorithm>

#include "platform/backend/internal/BackendParts.h"
#include "platform/crypto/Crypto.h"
#include "platform/http/HttpClient.h"
#include "platform/json/ParseJson.h"
#include "platform/payment/MinimumCharge.h"
#include "platform/payment/Money.h"

namespace platform::backend {

namespace {

using nlohmann::json;
using Fields = std::vector<std::pair<std::string, std::string>>;

const char* const kProvider = "the payment service";

// The handlers below call this after their access checks, so a caller without rights gets 403 and
// not 503. collectPayment and cancelHold call it before they touch a hold, so a backend without a
// key leaves the hold's state as it was.
void requirePaymentsConfigured(const BackendSettings& s) {
  if (s.stripe.secretKey.empty())
    throw Refusal(503, "providerNotConfigured", "payments are not set up: the backend's settings have no payment-service key");
}

// Who pays for an organisation: its owners and super users.
void checkBilling(const Caller& caller, const std::string& orgId) {
  // The id becomes part of the document path "organizations/" + orgId, where a slash would name a
  // different document.
  if (orgId.empty() || orgId.find('/') != std::string::npos) throw Refusal(400, "invalidRequest", "the request names no organisation");
  if (!caller.administersOrg(orgId))
    throw Refusal(403, "permissionDenied", "only an owner of the organisation " + orgId + " manages its payments");
}

// The organisation whose stored customer this is, among the caller's.
std::string orgOfCustomer(const Backend::Impl& b, const Caller& caller, const std::string& customerId) {
  if (customerId.empty()) throw Refusal(400, "invalidRequest", "the request names no customer");
  // Several organisations may carry the same customer id, so the search goes on until it meets one
  // the caller belongs to. Membership in any role is enough here; whoever spends money must pass
  // checkBilling as well.
  for (const auto& org : b.services.store->where("organizations", "stripeCustomerId", customerId))
    if (caller.inOrg(org.id)) return org.id;
  throw Refusal(403, "permissionDenied", "the customer is not one of the caller's organisations");
}

// The one way to the payment service in these methods: returns the answer as a JSON object or
// throws a Refusal, so callers read fields without checking the status. An empty apiVersion means
// the one in the settings, an empty idempotencyKey sends no such header (as for the GETs), and a
// null budget sets none.
json call(const Backend::Impl& b, http::Method method, const std::string& path, const Fields& fields,
          const std::string& idempotencyKey, const std::string& apiVersion = {}, const Budget* budget = nullptr) {
  http::HttpRequest request;
  request.method = method;
  request.url = b.settings.stripe.url + path;
  request.headers = {{"Authorization", "Bearer " + b.settings.stripe.secretKey},
                     {"Content-Type", "application/x-www-form-urlencoded"},
                     {"Stripe-Version", apiVersion.empty() ? b.settings.stripe.apiVersion : apiVersion}};
  if (!idempotencyKey.empty()) request.headers.emplace_back("Idempotency-Key", idempotencyKey);
  request.body = formEncoded(fields);
  http::HttpResponse response;
  try {
    response = b.callProvider(std::move(request), kProvider, true, budget);
  } catch (const Refusal& r) {
    // Without an answer a write may have been made: say so, not only "later".
    if (r.code == "providerTimeout" && method == http::Method::post)
      throw Refusal(504, "providerTimeout",
                    "the payment service did not answer in time, so the payment may already be held or taken; try "
                    "again: the same request is not charged twice");
    // Other refusals pass unchanged, and so does a timed-out GET: a read holds and takes no money.
    throw;
  }
  // Parsed before the status is looked at, because a refusal explains itself in the body. A body
  // that is not JSON fails the is_object test below and leaves the general message in place.
  auto answer = platform::parseJsonOrDiscarded(response.body);
  if (response.status >= 400) {
    std::string message = "the payment service refused the request", code, type;
    if (answer.is_object() && answer.contains("error") && answer["error"].is_object()) {
      const auto& e = answer["error"];
      if (e.contains("message") && e["message"].is_string()) message = e["message"].get<std::string>();
      if (e.contains("code") && e["code"].is_string()) code = e["code"].get<std::string>();
      if (e.contains("type") && e["type"].is_string()) type = e["type"].get<std::string>();
    }
    // Tested before the status, so that a decline reaches the card holder in the service's own
    // words: type "card_error" with code "card_declined" becomes a 402 with the code
    // "card_declined", and without a code "cardDeclined".
    if (type == "card_error") throw Refusal(402, code.empty() ? "cardDeclined" : code, message);
    // These two statuses concern the backend's key, not the caller's rights. Passed on as they
    // are, they would read as if the caller had to sign in again, hence 502.
    if (response.status == 401 || response.status == 403)
      throw Refusal(502, "providerRefusedKey", "the payment service refused the backend's key");
    if (response.status == 404) throw Refusal(404, "notFound", message);
    throw Refusal(502, "providerRefused", message);
  }
  // An array or a bare string is refused as well: callers search the answer by key, which needs an
  // object.
  if (answer.is_discarded() || !answer.is_object())
    throw Refusal(502, "providerAnswerUnreadable", "the payment service answered with something that is not JSON");
  return answer;
}

// A missing field, a null and a value of another type all come back as an empty string, so one
// empty() test covers them where a field is required.
std::string field(const json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// The client's idempotency key when it sends one, else one for this request
// (the backend's own retries reuse it).
std::string idempotencyKey(const BackendRequest& request, const std::string& purpose) {
  // The purpose keeps apart the several writes one request may make: with the client key "k7",
  // updating cus_1 sends "update-cus_1-k7" and setting the default pm_1 sends "default-pm_1-k7".
  // An empty key or one above 200 characters is passed over for a random one, whereas orderKeyOf
  // refuses it.
  if (auto given = http::findHeader(request.headers, "Idempotency-Key"); given && !given->empty() && given->size() <= 200)
    return purpose + "-" + *given;
  return purpose + "-" + crypto::randomString(24, "abcdefghijklmnopqrstuvwxyz0123456789");
}

}  // namespace

// Creates the organisation's customer on the first call and updates it on later ones, then
// optionally makes a payment method its default. Rights, settings and the organisation's record
// are checked before anything is sent.
BackendResponse stripeCustomer(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  const Budget budget = b.budgetOf(request);
  const json body = parseBody(request);
  const std::string orgId = textField(body, "orgId");
  checkBilling(caller, orgId);
  requirePaymentsConfigured(b.settings);
  auto org = b.services.store->get("organizations/" + orgId);
  if (!org) throw Refusal(404, "notFound", "there is no organisation " + orgId);

  Fields fields;
  auto add = [&](const char* from, const std::string& to) {
    // An empty or absent value is left out and not sent as empty, so an update keeps what the
    // service already has for it.
    if (auto v = textField(body, from, false); !v.empty()) fields.emplace_back(to, v);
  };
  add("name", "name");
  add("email", "email");
  add("phoneNumber", "phone");
  // The bracketed names are the service's form notation for nested fields; formEncoded escapes the
  // brackets. An address that is not an object is ignored.
  if (auto a = body.find("address"); a != body.end() && a->is_object()) {
    for (const auto& [from, to] : std::vector<std::pair<const char*, const char*>>{{"addressLine1", "address[line1]"},
                                                                                 {"addressLine2", "address[line2]"},
                                                                                 {"city", "address[city]"},
                                                                                 {"stateOrProvince", "address[state]"},
                                                                                 {"postalCode", "address[postal_code]"},
                                                                                 {"country", "address[country]"}})
      if (auto v = textField(*a, from, false); !v.empty()) fields.emplace_back(to, v);
  }
  // Added on create and update alike. It also enters the digest below, as do all the fields in the
  // order they were added.
  fields.emplace_back("metadata[orgId]", orgId);

  // The organisation's own customer only: a stored one wins over one the request names.
  std::string customerId = text(*org, "stripeCustomerId");
  const std::string named = textField(body, "stripeCustomerId", false);
  // Compared only when both are present. If the organisation has no customer yet, the one the
  // request names is not adopted: a new one is made.
  if (!named.empty() && !customerId.empty() && named != customerId)
    throw Refusal(403, "permissionDenied", "the customer is not the organisation's");
  std::string status;
  if (customerId.empty()) {
    // One customer per organisation and details, however often the same is
    // sent; other details are a new attempt, which the service must not refuse
    // as a reuse of the key.
    const std::string details = formEncoded(fields);
    // The digest covers the encoded fields in their order, so changing the order of the add calls
    // changes the key for the same details. The first 32 of its 64 hex digits keep the key short.
    const auto digest = crypto::sha256({reinterpret_cast<const std::uint8_t*>(details.data()), details.size()});
    const std::string key = "customer-" + orgId + "-" + crypto::toHex(digest).substr(0, 32);
    auto made = call(b, http::Method::post, "/v1/customers", fields, key, {}, &budget);
    customerId = field(made, "id");
    // Checked before the commit: an empty id in the record would look like an organisation without
    // a customer.
    if (customerId.empty()) throw Refusal(502, "providerAnswerUnreadable", "the payment service's customer has no id");
    // The final true merges this field into the record and keeps the others. If the commit fails,
    // sending the same details again repeats the key and gets the same customer back, not a second
    // one.
    b.services.store->commit({{"organizations/" + orgId, Map{{"stripeCustomerId", Value(customerId)}}, true}});
    status = "created";
  } else {
    // No digest of the details here: after changes to A, to B and back to A, the third request
    // would repeat the first one's key and be answered from it without changing anything.
    call(b, http::Method::post, "/v1/customers/" + customerId, fields, idempotencyKey(request, "update-" + customerId), {},
         &budget);
    status = "updated";
  }
  // The customer is stored by now, so if one of these two calls fails, a repeat of the request
  // takes the update path and tries them again.
  if (auto pm = textField(body, "paymentMethodId", false); !pm.empty()) {
    // formEncoded with an empty name gives "=pm_1", and substr(1) drops the "=": this escapes the
    // id as one path segment. The attachment comes first because the service accepts as default
    // only a method attached to the customer.
    call(b, http::Method::post, "/v1/payment_methods/" + formEncoded({{"", pm}}).substr(1) + "/attach",
         {{"customer", customerId}}, "attach-" + pm + "-" + customerId, {}, &budget);
    call(b, http::Method::post, "/v1/customers/" + customerId, {{"invoice_settings[default_payment_method]", pm}},
         idempotencyKey(request, "default-" + pm), {}, &budget);
  }
  return jsonResponse({{"stripeCustomerId", customerId}, {"status", status}});
}

BackendResponse ephemeralKey(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  const Budget budget = b.budgetOf(request);
  const json body = parseBody(request);
  const std::string customerId = textField(body, "customerId");
  // Called for its check alone, the result is not needed. Any member of the organisation may open
  // the payment sheet, not just those who pass checkBilling.
  orgOfCustomer(b, caller, customerId);
  requirePaymentsConfigured(b.settings);
  // The service wants an ephemeral key made under the API version that the client's payment sheet
  // speaks, so the client may name it; left out, call uses the one in the settings.
  const std::string version = textField(body, "stripeApiVersion", false);
  // The key is the payment sheet's: passed on as the service made it.
  auto key = call(b, http::Method::post, "/v1/ephemeral_keys", {{"customer", customerId}},
                  idempotencyKey(request, "ephemeral-" + customerId), version, &budget);
  return jsonResponse(key);
}

namespace {

// Each hold's record is named by its payment intent's id. orderHolds queries the same collection
// by its plain name, so the two must change together.
constexpr const char* kHolds = "payments/";

std::string orderKeyOf(const BackendRequest& request) {
  auto given = http::findHeader(request.headers, "Idempotency-Key");
  // No random key stands in here, unlike in idempotencyKey: the key is the order's identity, and
  // with a fresh one on each retry the earlier hold would not be found and a second one would be
  // made.
  if (!given || given->empty() || given->size() > 200 || given->find('/') != std::string::npos)
    throw Refusal(400, "invalidRequest", "the authorisation names no order: send the order's \"Idempotency-Key\"");
  return *given;
}

}  // namespace

// Reads a hold's record into a PaymentHold. Numbers and times are taken over only if stored with
// the expected type; otherwise the struct's own defaults stay.
PaymentHold paymentHold(const Backend::Impl& b, const std::string& paymentId) {
  if (paymentId.empty() || paymentId.find('/') != std::string::npos)
    throw Refusal(400, "invalidRequest", "the request names no payment");
  auto held = b.services.store->get(kHolds + paymentId);
  if (!held) throw Refusal(404, "notFound", "the backend authorised no payment " + paymentId);
  PaymentHold hold;
  hold.id = paymentId;
  hold.orgId = text(*held, "orgId");
  hold.orderKey = text(*held, "orderKey");
  hold.state = text(*held, "state");
  hold.placedAnswer = text(*held, "placedAnswer");
  if (auto it = held->find("centAmount"); it != held->end() && it->second.type() == Value::Type::Integer)
    hold.centAmount = it->second.integerValue();
  hold.currency = text(*held, "currency");
  if (auto it = held->find("jobCount"); it != held->end() && it->second.type() == Value::Type::Integer)
    hold.jobCount = it->second.integerValue();
  // Written by setHoldState on entering "placing", so a hold that was not yet sent for placing has
  // none. Only whole seconds are kept.
  if (auto it = held->find("placingSince"); it != held->end() && it->second.type() == Value::Type::Timestamp)
    hold.placingSince = it->second.timestampValue().seconds();
  return hold;
}

std::vector<PaymentHold> orderHolds(const Backend::Impl& b, const std::string& orgId, const std::string& orderKey) {
  std::vector<PaymentHold> out;
  // Clients choose the order keys, so two organisations may use the same one; the orgId test keeps
  // their holds apart.
  for (const auto& held : b.services.store->where("payments", "orderKey", orderKey))
    if (text(held.data, "orgId") == orgId) out.push_back(paymentHold(b, held.id));
  return out;
}

// Merges the new state into the record without looking at the old one: whether a change is allowed
// is for the callers to decide first.
void setHoldState(const Backend::Impl& b, const std::string& paymentId, const std::string& state,
                  const std::string& placedAnswer, std::int64_t jobCount) {
  Map update{{"state", Value(state)}, {"modifiedDate", Value(docdb::Timestamp::now())}};
  // An empty answer leaves the stored one alone. Thus the later step to "captured" or "unpaid"
  // keeps the translation service's answer that was saved with "placed".
  if (!placedAnswer.empty()) update["placedAnswer"] = Value(placedAnswer);
  // From when the service may hold the order: its listings are read from then on.
  if (state == "placing") update["placingSince"] = Value(docdb::Timestamp::now());
  if (jobCount > 0) update["jobCount"] = Value(jobCount);
  b.services.store->commit({{kHolds + paymentId, update, true}});
}

// Asks the service for the intent's current state, which may differ from the stored hold. An
// answer without a whole-number amount gives 0.
PaymentIntent paymentIntent(const Backend::Impl& b, const std::string& paymentId, const Budget* budget) {
  requirePaymentsConfigured(b.settings);
  const auto intent =
      call(b, http::Method::get, "/v1/payment_intents/" + formEncoded({{"", paymentId}}).substr(1), {}, {}, {}, budget);
  PaymentIntent out{field(intent, "status"), 0, field(intent, "currency")};
  if (auto it = intent.find("amount"); it != intent.end() && it->is_number_integer()) out.amount = it->get<std::int64_t>();
  // Holds are stored in lower case, so the two can be compared directly. The cast is needed
  // because tolower is undefined for negative char values.
  for (auto& c : out.currency) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Takes the payment of an order the translation service has accepted. The hold goes from "placed"
// to "captured" when the money is taken, or to "unpaid" when it cannot be; while that is undecided
// it stays "placed" and a later call can finish.
void collectPayment(const Backend::Impl& b, const std::string& paymentId, const std::string& placedAnswer) {
  requirePaymentsConfigured(b.settings);
  // Recorded before the capture: if that gets no answer or the process stops, the record still
  // shows that the order was taken, and authorizePayment refuses a second hold for it.
  setHoldState(b, paymentId, "placed", placedAnswer);
  const std::string path = "/v1/payment_intents/" + formEncoded({{"", paymentId}}).substr(1);
  // call rewords a timed-out POST but keeps the code "providerTimeout", which the handler below
  // relies on to tell silence from a refusal.
  try {
    // One capture however often this is retried: the service answers a repeat as the first.
    call(b, http::Method::post, path + "/capture", {}, "capture-" + paymentId);
  } catch (const Refusal& refused) {
    // Without an answer the capture may yet go through: the next call asks again.
    if (refused.code == "providerTimeout" || refused.code == "providerUnreachable" || refused.status == 503 ||
        refused.status == 429)
      throw Refusal(503, "paymentNotTakenYet",
                    "the translation service took the order, but the payment service did not answer when its "
                    "payment was taken; Retry takes it, once");
    // Refused: only the intent itself says whether the payment was taken.
    std::string status;
    try {
      status = paymentIntent(b, paymentId).status;
    } catch (const Refusal&) {
      // Not knowing is not the same as unpaid: the hold stays "placed", since marking it "unpaid"
      // would let a second payment be authorised for money perhaps already taken.
      throw Refusal(503, "paymentNotTakenYet",
                    "the translation service took the order, but the payment service could not say whether its "
                    "payment was taken; Retry asks again and charges it once");
    }
    // The capture was refused although the money is taken, as when it was captured before. That
    // counts as success.
    if (status == "succeeded") {
      setHoldState(b, paymentId, "captured");
      return;
    }
    // The money is still held or on its way, so the order is not unpaid. The bare throw passes on
    // the capture's refusal, not one from the status query: the inner handler leaves by throwing,
    // so refused is the exception being handled here.
    if (status == "requires_capture" || status == "processing") throw;
    const PaymentHold hold = paymentHold(b, paymentId);
    // The intent can no longer be captured, for example because the card's authorisation lapsed
    // and it was canceled. "unpaid" is what lets authorizePayment accept a new hold for the same
    // order.
    setHoldState(b, paymentId, "unpaid");
    throw Refusal(402, "orderPlacedUnpaid",
                  "the translation service took the order, but its payment could not be taken (" +
                      std::string(refused.what()) + "): the order is placed and unpaid. Pay " +
                      payment::amountText(hold.centAmount, hold.currency) +
                      " for it again: the order is not placed a second time, and it is charged once");
  }
  setHoldState(b, paymentId, "captured");
}

// Releases at the service first and records it afterwards. If the service fails, the record keeps
// its state and the release can be repeated under the same key; the other way round, a hold could
// be marked released while the card is still blocked.
void cancelHold(const Backend::Impl& b, const std::string& paymentId, const std::string& reason, const Budget* budget) {
  requirePaymentsConfigured(b.settings);
  call(b, http::Method::post, "/v1/payment_intents/" + formEncoded({{"", paymentId}}).substr(1) + "/cancel",
       {{"cancellation_reason", reason}}, "cancel-" + paymentId, {}, budget);
  setHoldState(b, paymentId, "canceled");
}

// Returns the intent and client secret with which the card holder confirms the payment. Everything
// that can be judged from the request is checked first, then the order's earlier holds, and only
// then is a new intent made.
BackendResponse authorizePayment(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  const Budget budget = b.budgetOf(request);
  const json body = parseBody(request);
  const std::string customerId = textField(body, "stripeCustomerId");
  // The organisation follows from the customer and is not read from the body, so the rights are
  // checked against the one that will pay.
  const std::string orgId = orgOfCustomer(b, caller, customerId);
  checkBilling(caller, orgId);
  requirePaymentsConfigured(b.settings);
  const std::string order = orderKeyOf(request);
  auto amount = body.find("centAmount");
  // Quoted numbers and fractions such as 12.5 are refused, not rounded, and so are zero and
  // negative amounts.
  if (amount == body.end() || !amount->is_number_integer() || amount->get<std::int64_t>() <= 0)
    throw Refusal(400, "invalidRequest",
                  "\"centAmount\" must be a positive whole number of the currency's smallest unit (cents, or yen)");
  const std::int64_t cents = amount->get<std::int64_t>();
  std::string currency = textField(body, "currencyCode");
  for (auto& c : currency) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (currency.size() != 3) throw Refusal(400, "invalidRequest", "\"currencyCode\" must be a three-letter code");
  // The payment service takes some currencies only in steps of their smallest unit.
  if (const auto step = payment::minorUnitOf(currency).step; cents % step)
    throw Refusal(400, "invalidRequest",
                  "the payment service takes " + payment::amountText(cents, currency) + " only as a multiple of " +
                      payment::amountText(step, currency) + "; round the amount up to one");

  // Below what the payment service charges, the authorisation would fail there.
  if (const auto least = payment::minimumChargeCents(currency); least && cents < *least)
    throw Refusal(400, "amountBelowMinimumCharge",
                  "the payment service charges no less than " + payment::amountText(*least, currency) + ", and the order comes to " +
                      payment::amountText(cents, currency) + "; add keys or languages to the order to reach it");

  // One hold per order: a retry gets the hold it made; a hold of another
  // amount (the order was quoted again) is released before the new one. An
  // order placed and unpaid takes a hold of the amount it owes.
  const auto holds = orderHolds(b, orgId, order);
  // Points into holds, which is const and outlives it; copying or rebuilding that vector in
  // between would leave this dangling.
  const PaymentHold* owed = nullptr;
  // Looks at all the holds before any is released. An order may have an "unpaid" hold followed by
  // a "captured" one, and the later one must still refuse the request.
  for (const auto& held : holds) {
    if (held.state == "captured")
      throw Refusal(409, "orderAlreadyPaid", "the order is placed and paid already; nothing more is charged");
    if (held.state == "placed")
      throw Refusal(409, "orderBeingPaid",
                    "the order is placed and its held payment is being taken; Retry the order to finish; nothing "
                    "more is charged");
    if (held.outcomeUnknown())
      throw Refusal(409, "orderOutcomeUnknown",
                    "the order may already be placed with the translation service, and its payment stays held until "
                    "that is known; nothing more is charged");
    if (held.state == "unpaid" && !owed) owed = &held;
  }
  // The order is already placed at a fixed price, so its new payment has to match exactly: if 1000
  // USD cents are owed, a request for 1200 is refused.
  if (owed && (owed->centAmount != cents || owed->currency != currency))
    throw Refusal(409, "orderPlacedUnpaid",
                  "the order is placed with the translation service and owes " +
                      payment::amountText(owed->centAmount, owed->currency) + "; pay that amount for it");
  // Counts released holds too, so each new attempt gets a new number: the first key ends in "-1",
  // and after one recorded hold the next ends in "-2". If an answer is lost nothing is recorded,
  // the number stays, and the retry gets the same intent.
  std::size_t attempts = holds.size();
  for (const auto& held : holds) {
    if (held.state != "authorized") continue;
    // Read again because paymentHold does not carry over the customerId, and a hold of another
    // customer must not be reused.
    auto stored = b.services.store->get(kHolds + held.id);
    const bool sameAmount = held.centAmount == cents && held.currency == currency && stored &&
                            text(*stored, "customerId") == customerId;
    if (!sameAmount) {
      // If the release fails, its Refusal ends the request here, so no new hold is added to one
      // still standing.
      cancelHold(b, held.id, "abandoned", &budget);
      continue;
    }
    // The client secret is not stored, so it has to be fetched. The same answer shows whether the
    // service has canceled the intent on its own, in which case the record is brought up to date
    // and a new intent follows.
    auto intent =
        call(b, http::Method::get, "/v1/payment_intents/" + formEncoded({{"", held.id}}).substr(1), {}, {}, {}, &budget);
    if (field(intent, "status") == "canceled") {
      setHoldState(b, held.id, "canceled");
      continue;
    }
    if (!field(intent, "client_secret").empty())
      return jsonResponse({{"paymentId", held.id}, {"clientSecret", field(intent, "client_secret")}});
  }
  // Authorised now, captured when the order is placed with the translation service.
  auto intent = call(b, http::Method::post, "/v1/payment_intents",
                     {{"amount", std::to_string(cents)},
                      {"currency", currency},
                      {"customer", customerId},
                      {"capture_method", "manual"},
                      {"metadata[orgId]", orgId},
                      {"metadata[orderId]", order}},
                     "intent-" + orgId + "-" + order + "-" + std::to_string(attempts + 1), {}, &budget);
  const std::string id = field(intent, "id"), secret = field(intent, "client_secret");
  if (id.empty() || secret.empty()) throw Refusal(502, "providerAnswerUnreadable", "the payment intent has no id or secret");
  // Stored after the intent exists, because its id names the record. "authorized" is written
  // before the card holder has confirmed, so it does not prove that money is held; the intent's
  // own status does. paysFor names the unpaid hold this one replaces, or is empty.
  b.services.store->commit({{kHolds + id, Map{{"orgId", Value(orgId)},
                                                {"orderKey", Value(order)},
                                                {"customerId", Value(customerId)},
                                                {"centAmount", Value(cents)},
                                                {"currency", Value(currency)},
                                                {"state", Value(std::string("authorized"))},
                                                {"createdBy", Value(caller.uid)},
                                                {"paysFor", Value(owed ? owed->id : std::string())},
                                                {"createdDate", Value(docdb::Timestamp::now())}}}});
  return jsonResponse({{"paymentId", id}, {"clientSecret", secret}});
}

BackendResponse cancelPayment(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  const Budget budget = b.budgetOf(request);
  const json body = parseBody(request);
  // The organisation to check is the one in the hold's record, so the record must be read before
  // checkBilling.
  const PaymentHold hold = paymentHold(b, textField(body, "paymentId"));
  checkBilling(caller, hold.orgId);
  // Releasing twice succeeds both times, and the second time the payment service is not asked.
  if (hold.state == "canceled") return jsonResponse({{"paymentId", hold.id}, {"status", "canceled"}});
  if (hold.outcomeUnknown()) {
    // A placing that got no answer: the service may hold the order, whose payment is then owed.
    const auto lookup = orderAtTheService(b, hold, &budget);
    if (lookup.placed) {
      // The order exists after all, so its payment is taken instead of released. If that fails,
      // collectPayment's own refusal goes out and the one below is not reached.
      collectPayment(b, hold.id, *lookup.placed);
      throw Refusal(409, "orderAlreadyPaid",
                    "the translation service had taken the order before it was given up; it stays placed and paid");
    }
    // Not released while the service may hold the order.
    refuseWhileOutcomeUnknown(b, hold, lookup.unread);
  }
  const auto holds = orderHolds(b, hold.orgId, hold.orderKey);
  // Looks at every hold of the order, not just the named one: an unpaid first hold may have been
  // replaced by a second that was captured, and then the caller must not be told to pay again.
  const bool paid = std::any_of(holds.begin(), holds.end(), [](const PaymentHold& h) { return h.state == "captured"; });
  if (paid)
    throw Refusal(409, "orderAlreadyPaid", "the order is placed with the translation service and paid; its payment stays");
  if (hold.state == "unpaid")
    throw Refusal(409, "orderPlacedUnpaid",
                  "the order is placed with the translation service and unpaid, so no payment is held to release; pay " +
                      payment::amountText(hold.centAmount, hold.currency) + " for it");
  // What is left is chiefly "placed". Naming the one state that may be released, and not those
  // that may not, also refuses any state added later.
  if (hold.state != "authorized")
    throw Refusal(409, "orderBeingPaid", "the order is placed with the translation service; its payment is being taken");
  cancelHold(b, hold.id, "abandoned", &budget);
  return jsonResponse({{"paymentId", hold.id}, {"status", "canceled"}});
}

}  // namespace platform::backend
