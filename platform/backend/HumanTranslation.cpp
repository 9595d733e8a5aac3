// The human-translation service's job callback. The service does not sign
// its calls, so nothing in the call is believed: the job it names is asked of
// the service itself (a signed request with the team's keys), and the answer
// must be the job the address names, of an order of that project whose
// per-language part holds that job. Only then are the job's status and, once
// approved, its translation stored in the order.

#include <algorithm>
#include <cctype>

#include "platform/backend/internal/BackendParts.h"
#include "platform/crypto/Crypto.h"
#include "platform/http/HttpRequest.h"
#include "platform/json/ParseJson.h"

namespace platform::backend {

namespace {

namespace access = tavrine::access;

// The job statuses an order stores.
constexpr std::int64_t kInProgress = 22, kCompleted = 30, kOther = 0;

std::string hex(const crypto::Bytes& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (auto b : bytes) out += {kHex[b >> 4], kHex[b & 15]};
  return out;
}

std::span<const std::uint8_t> bytesOf(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The service's job number as text: digits only, whether it came as a number or as text.
std::string jobNumber(const nlohmann::json& job) {
  auto it = job.find("job_id");
  if (it == job.end()) return {};
  std::string id = it->is_number_unsigned() ? std::to_string(it->get<std::uint64_t>())
                                            : it->is_string() ? it->get<std::string>() : std::string();
  if (id.empty() || id.size() > 20) return {};
  for (char c : id)
    if (!std::isdigit(static_cast<unsigned char>(c))) return {};
  return id;
}

// Who may order human translation for a project: the role's right to the project's orders.
constexpr int kOrderRecord = 20;

const BackendSettings::Gengo& serviceKeys(const Backend::Impl& b) {
  const auto& service = b.settings.gengo;
  if (service.publicKey.empty() || service.privateKey.empty())
    throw Refusal(503, "providerNotConfigured",
                  "human translation is not set up: the backend's settings have no keys for the translation service");
  return service;
}

// The project's organisation, once the caller may order for the project.
std::string orderingOrg(const Backend::Impl& b, const Caller& caller, const std::string& projectId) {
  const std::string orgId = b.projectOrg(projectId);
  if (!caller.membership(orgId, projectId) ||
      !access::canInProject(caller.table, access::Verb::write, kOrderRecord, access::kUnknownLanguage, projectId, orgId))
    throw Refusal(403, "permissionDenied", "the caller's role may not order human translation for the project " + projectId);
  return orgId;
}

// The service's jobs in `data`, each one of the project (and of the order, when named).
void checkJobs(const std::string& data, const std::string& orgId, const std::string& projectId, const std::string& orderId) {
  const auto parsed = platform::parseJsonOrDiscarded(data);
  if (!parsed.is_object() || !parsed.contains("jobs") || !parsed["jobs"].is_object() || parsed["jobs"].empty())
    throw Refusal(400, "invalidRequest", "\"data\" must hold the jobs to translate");
  const std::string prefix = orgId + "|~|" + projectId + "|~|" + (orderId.empty() ? "" : orderId + "|~|");
  for (const auto& [id, job] : parsed["jobs"].items()) {
    const std::string custom = job.is_object() ? job.value("custom_data", "") : std::string();
    if (custom.rfind(prefix, 0) != 0)
      throw Refusal(403, "permissionDenied", "the job " + id + " is not one of the project's" + (orderId.empty() ? "" : " order's"));
  }
}

// The fields that sign a request to the service with the team's keys.
std::vector<std::pair<std::string, std::string>> signature(const BackendSettings::Gengo& service) {
  const std::string ts = std::to_string(docdb::Timestamp::now().seconds());
  return {{"api_key", service.publicKey}, {"api_sig", hex(crypto::hmacSha1(bytesOf(service.privateKey), bytesOf(ts)))}, {"ts", ts}};
}

// A form request to the service, signed with the team's keys.
http::HttpResponse sendSigned(const Backend::Impl& b, const Budget& budget, const std::string& path, const std::string& data) {
  const auto& service = serviceKeys(b);
  http::HttpRequest request;
  request.method = http::Method::post;
  request.url = service.url + path;
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
  auto fields = signature(service);
  fields.emplace_back("data", data);
  request.body = formEncoded(fields);
  return b.callProvider(std::move(request), "the human-translation service", true, &budget);
}

// A signed GET of the service's; its "response" when "opstat" is "ok".
nlohmann::json getSigned(const Backend::Impl& b, const Budget& budget, const std::string& path,
                         std::vector<std::pair<std::string, std::string>> query = {}) {
  const auto& service = serviceKeys(b);
  auto fields = signature(service);
  fields.insert(fields.end(), query.begin(), query.end());
  http::HttpRequest request;
  request.method = http::Method::get;
  request.url = service.url + path + "?" + formEncoded(fields);
  request.headers = {{"Accept", "application/json"}};
  const auto answer = platform::parseJsonOrDiscarded(b.callProvider(request, "the human-translation service", false, &budget).body);
  if (!answer.is_object() || answer.value("opstat", "") != "ok" || !answer.contains("response"))
    throw Refusal(502, "providerAnswerUnreadable", "the human-translation service's answer to " + path + " cannot be read");
  return answer["response"];
}

// Credits as the service writes them ("12.5", 12.5 or "12"), in millionths;
// none for anything else.
std::optional<std::int64_t> micros(const nlohmann::json& credits) {
  std::string text = credits.is_string() ? credits.get<std::string>() : credits.is_number() ? credits.dump() : std::string();
  if (text.empty() || text.size() > 24) return std::nullopt;
  const auto dot = text.find('.');
  const std::string whole = text.substr(0, dot), fraction = dot == std::string::npos ? "" : text.substr(dot + 1);
  auto digits = [](const std::string& d) { return std::all_of(d.begin(), d.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }); };
  if (whole.empty() || whole.size() > 12 || !digits(whole) || !digits(fraction)) return std::nullopt;
  std::int64_t out = std::stoll(whole) * 1000000;
  std::string six = fraction.substr(0, 6);
  six.resize(6, '0');
  return out + std::stoll(six);
}

// The price the service quotes for exactly the jobs to be placed, in whole
// cents (a fraction of a cent rounded up, as the program shows and holds
// it: never less than the service takes) and its currency.
struct Price {
  std::int64_t cents = 0;
  std::string currency;
};
Price quotedPrice(const Backend::Impl& b, const Budget& budget, const std::string& data) {
  const auto answer = sendSigned(b, budget, "/v2/translate/service/quote", data);
  const auto quote = platform::parseJsonOrDiscarded(answer.body);
  const auto sent = platform::parseJsonOrDiscarded(data);
  if (answer.status >= 300 || !quote.is_object() || quote.value("opstat", "") != "ok" || !quote.contains("response") ||
      !quote["response"].is_object() || !quote["response"].contains("jobs") || !quote["response"]["jobs"].is_object())
    throw Refusal(502, "providerRefused", "the human-translation service gave no price for the order's jobs; nothing was ordered");
  const auto& jobs = quote["response"]["jobs"];
  if (jobs.size() != sent["jobs"].size())
    throw Refusal(502, "providerRefused", "the human-translation service did not price every job of the order; nothing was ordered");
  std::int64_t total = 0;
  std::string currency;
  for (const auto& [id, job] : jobs.items()) {
    const auto credits = job.is_object() && job.contains("credits") ? micros(job["credits"]) : std::nullopt;
    std::string jobCurrency = job.is_object() ? job.value("currency", "") : "";
    for (auto& c : jobCurrency) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!credits || jobCurrency.empty() || (!currency.empty() && jobCurrency != currency))
      throw Refusal(502, "providerAnswerUnreadable", "the human-translation service's price of the job " + id + " cannot be read");
    currency = jobCurrency;
    total += *credits;
  }
  return {(total + 9999) / 10000, currency};
}

std::string decimalCents(std::int64_t cents, const std::string& currency) {
  std::string c = currency;
  for (auto& ch : c) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
  std::string fraction = std::to_string(cents % 100);
  if (fraction.size() < 2) fraction = "0" + fraction;
  return std::to_string(cents / 100) + "." + fraction + " " + c;
}

// The order the service took for this order's jobs, found by the order's own
// reference (the jobs' "custom_data") in its listing of the jobs made since
// the placing began: the answer its placing would have given, or none when
// it holds no such job.
std::optional<std::string> listedOrder(const Backend::Impl& b, const Budget& budget, const std::string& orgId,
                                       const std::string& orderId, std::int64_t since) {
  // "<org>|~|<project>|~|<order>|~|...", as checkJobs lets jobs go out.
  const auto isTheOrders = [&](const std::string& custom) {
    const std::string head = orgId + "|~|";
    if (custom.rfind(head, 0) != 0) return false;
    const auto project = custom.find("|~|", head.size());
    return project != std::string::npos && custom.compare(project + 3, orderId.size() + 3, orderId + "|~|") == 0;
  };
  constexpr std::size_t kListed = 200;
  const auto listed = getSigned(b, budget, "/v2/translate/jobs",
                                {{"timestamp_after", std::to_string(std::max<std::int64_t>(0, since - 300))},
                                 {"count", std::to_string(kListed)}});
  if (!listed.is_array()) throw Refusal(502, "providerAnswerUnreadable", "the human-translation service's job listing cannot be read");
  // A full page may leave out the order's jobs: no guess then.
  if (listed.size() >= kListed)
    throw Refusal(503, "orderOutcomeUnknown",
                  "the human-translation service lists too many recent jobs to tell whether it took the order; nothing "
                  "was placed again, and the payment stays held; try again later");
  std::vector<std::string> numbers;
  for (const auto& job : listed)
    if (auto n = jobNumber(job); !n.empty()) numbers.push_back(n);
  std::int64_t count = 0, credits = 0;
  std::string serviceOrder, currency;
  for (std::size_t at = 0; at < numbers.size(); at += 50) {
    std::string ids;
    for (std::size_t i = at; i < std::min(numbers.size(), at + 50); ++i) ids += (ids.empty() ? "" : ",") + numbers[i];
    const auto found = getSigned(b, budget, "/v2/translate/jobs/" + ids);
    const auto jobs = found.is_object() ? found.value("jobs", nlohmann::json::array()) : nlohmann::json::array();
    for (const auto& job : jobs) {
      if (!job.is_object() || !isTheOrders(job.value("custom_data", ""))) continue;
      ++count;
      if (auto c = job.contains("credits") ? micros(job["credits"]) : std::nullopt) credits += *c;
      if (serviceOrder.empty() && job.contains("order_id"))
        serviceOrder = job["order_id"].is_string() ? job["order_id"].get<std::string>() : job["order_id"].dump();
      if (currency.empty()) currency = job.value("currency", "");
    }
  }
  if (!count) return std::nullopt;
  const std::string cents = std::to_string(credits / 10000 % 100);
  nlohmann::json response{{"job_count", count},
                          {"credits_used", std::to_string(credits / 1000000) + "." + (cents.size() < 2 ? "0" : "") + cents},
                          {"currency", currency}};
  // The program reads a number; a listing without the order's number still answers as placed.
  const bool number = !serviceOrder.empty() && serviceOrder.size() < 18 &&
                      std::all_of(serviceOrder.begin(), serviceOrder.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  response["order_id"] = number ? std::stoll(serviceOrder) : 0;
  return nlohmann::json{{"opstat", "ok"}, {"response", response}, {"placedBefore", true}}.dump();
}

BackendResponse passedOn(const http::HttpResponse& response) {
  BackendResponse out{response.status, response.body};
  if (auto type = response.header("Content-Type")) out.headers = {{"Content-Type", *type}};
  return out;
}

}  // namespace

void requireOrderSettled(const Backend::Impl& b, const PaymentHold& hold) {
  const std::int64_t settled = hold.placingSince + b.settings.orderSettlingTime.count();
  const std::int64_t left = settled - docdb::Timestamp::now().seconds();
  if (left <= 0) return;
  const std::int64_t minutes = (left + 59) / 60;
  throw Refusal(409, "orderBeingConfirmed",
                "the order is being confirmed with the human-translation service, which may list an order it took "
                "only after a while; nothing was placed again and the payment stays held; try again in " +
                    std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes"),
                static_cast<int>(std::min<std::int64_t>(left, 24 * 3600)));
}

std::optional<std::string> orderAtTheService(const Backend::Impl& b, const PaymentHold& hold, const Budget* budget) {
  const Budget unbounded;
  try {
    return listedOrder(b, budget ? *budget : unbounded, hold.orgId, hold.orderKey, hold.placingSince);
  } catch (const Refusal& r) {
    throw Refusal(r.code == "orderOutcomeUnknown" ? r.status : 503, "orderOutcomeUnknown",
                  std::string("the human-translation service could not tell whether it took the order (") + r.what() +
                      "); nothing was placed again and the payment stays held; try again later");
  }
}

BackendResponse humanTranslationQuote(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  const auto body = parseBody(request);
  const std::string projectId = textField(body, "projectId");
  const std::string orgId = orderingOrg(b, caller, projectId);
  const std::string data = textField(body, "data");
  checkJobs(data, orgId, projectId, {});
  return passedOn(sendSigned(b, b.budgetOf(request), "/v2/translate/service/quote", data));
}

// The order's jobs go to the service once a payment of their price is held;
// the amount is captured when the service has taken them and released when
// it refuses them. One placing of an order at a time: a second call waits
// for the first; after a placing that got no answer, the service's job
// listing tells whether it took the order before anything is sent again.
BackendResponse humanTranslationJobs(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  const auto body = parseBody(request);
  const std::string projectId = textField(body, "projectId"), orderId = textField(body, "orderId");
  const std::string orgId = orderingOrg(b, caller, projectId);
  if (orderId.empty() || orderId.find("|~|") != std::string::npos) throw Refusal(400, "invalidRequest", "the request names no order");
  const std::string data = textField(body, "data");
  checkJobs(data, orgId, projectId, orderId);
  serviceKeys(b);
  const Budget budget = b.budgetOf(request, "nothing was ordered; place the order again");
  PaymentHold hold = paymentHold(b, textField(body, "paymentId"));
  if (hold.orgId != orgId || hold.orderKey != orderId)
    throw Refusal(403, "permissionDenied", "the payment is not the order's");

  // This process places an order once at a time.
  auto& placing = *b.placing;
  {
    MutexLock lock(placing.mutex);
    while (placing.holds.count(hold.id)) {
      if (budget.callerHasGone() || budget.left() <= std::chrono::milliseconds(0))
        throw Refusal(409, "orderBeingPlaced",
                      "the order is still being placed by an earlier request; nothing was sent again; look at the "
                      "order again in a moment",
                      5);
      placing.done.waitFor(placing.mutex, std::min(budget.left(), std::chrono::milliseconds(250)));
    }
    placing.holds.insert(hold.id);
  }
  struct Release {
    PlacingOrders& placing;
    std::string id;
    ~Release() {
      {
        MutexLock lock(placing.mutex);
        placing.holds.erase(id);
      }
      placing.done.notifyAll();
    }
  } release{placing, hold.id};
  // As the earlier placing left it.
  hold = paymentHold(b, hold.id);

  if (hold.state == "captured") return jsonResponse(platform::parseJsonOrDiscarded(hold.placedAnswer));
  if (hold.state == "placed") {
    // Placed before, its capture not yet through: capture it now, place nothing again.
    captureHold(b, hold.id);
    return jsonResponse(platform::parseJsonOrDiscarded(hold.placedAnswer));
  }
  if (hold.state == "canceled")
    throw Refusal(402, "paymentCanceled", "the order's payment was released; pay again to place the order");
  if (hold.state == "placing") {
    // An earlier placing got no answer: the service may hold the order.
    if (auto taken = orderAtTheService(b, hold, &budget)) {
      setHoldState(b, hold.id, "placed", *taken);
      captureHold(b, hold.id);
      return jsonResponse(platform::parseJsonOrDiscarded(*taken));
    }
    // Not listed yet is not absent: sent again only past the settling time.
    requireOrderSettled(b, hold);
  }
  const PaymentIntent intent = paymentIntent(b, hold.id, &budget);
  if (intent.status == "canceled") {
    setHoldState(b, hold.id, "canceled");
    throw Refusal(402, "paymentCanceled", "the order's payment was released; pay again to place the order");
  }
  if (intent.status != "requires_capture")
    throw Refusal(402, "paymentNotConfirmed", "the order's payment is not confirmed by the card holder; nothing was charged");
  // Only under a hold of the jobs' own price.
  const Price price = quotedPrice(b, budget, data);
  if (intent.amount != price.cents || intent.currency != price.currency || hold.centAmount != price.cents ||
      hold.currency != price.currency) {
    cancelHold(b, hold.id, "abandoned", &budget);
    throw Refusal(402, "paymentDoesNotMatchPrice",
                  "the order's payment holds " + decimalCents(intent.amount, intent.currency) +
                      " but the service prices its jobs at " + decimalCents(price.cents, price.currency) +
                      "; the payment was released and nothing was ordered; get a new quote and pay again");
  }

  setHoldState(b, hold.id, "placing");
  http::HttpResponse answer;
  try {
    answer = sendSigned(b, budget, "/v2/translate/jobs", data);
  } catch (const Refusal& r) {
    // Sent without an answer, the order may have been taken: the hold stays
    // "placing", and the next call asks the service before sending again.
    if (r.code == "providerTimeout" || r.code == "providerUnreachable")
      throw Refusal(504, "orderOutcomeUnknown",
                    "the human-translation service did not answer in time, so the order may already be placed and "
                    "its payment is held; Retry asks the service first and orders nothing twice (placing it again "
                    "only once the service has had " +
                        std::to_string((b.settings.orderSettlingTime.count() + 59) / 60) + " minutes to list it)");
    setHoldState(b, hold.id, "authorized");
    throw;
  }
  const auto placed = platform::parseJsonOrDiscarded(answer.body);
  const bool ok = answer.status < 300 && placed.is_object() && placed.value("opstat", "") == "ok" &&
                  placed.contains("response") && placed["response"].is_object() &&
                  placed["response"].value("job_count", 0) > 0;
  if (!ok) {
    // Refused: nothing was ordered, so nothing is charged.
    if (placed.is_object() || answer.status >= 400) {
      cancelHold(b, hold.id, "abandoned");
      return passedOn(answer);
    }
    throw Refusal(502, "providerAnswerUnreadable", "the human-translation service's answer cannot be read");
  }
  setHoldState(b, hold.id, "placed", answer.body);
  // The service holds the order: the capture is owed whatever the time left.
  captureHold(b, hold.id);
  return passedOn(answer);
}

BackendResponse translationJobCallback(const Backend::Impl& b, const BackendRequest& request) {
  const auto query = formValues(request.query);
  std::vector<std::string> parts;
  for (const char* key : {"orgId", "projectId", "orderId", "keyId", "jobId", "localeId", "pluralForm"}) {
    auto it = query.find(key);
    if (it == query.end() || it->second.empty() || it->second.find('/') != std::string::npos)
      throw Refusal(400, "invalidRequest", std::string("the callback address has no \"") + key + "\"");
    parts.push_back(it->second);
  }
  std::string expectedId;
  for (const auto& p : parts) expectedId += (expectedId.empty() ? "" : "|~|") + p;
  const std::string &orgId = parts[0], &projectId = parts[1], &orderId = parts[2], &keyId = parts[3],
                    &jobKey = parts[4], &localeId = parts[5], &pluralForm = parts[6];

  // The service sends the job as JSON in the form field "job".
  const auto type = http::findHeader(request.headers, "Content-Type");
  std::string jobText = request.body;
  if (!type || type->find("json") == std::string::npos) {
    auto form = formValues(request.body);
    if (form.count("job")) jobText = form["job"];
  }
  auto sent = platform::parseJsonOrDiscarded(jobText);
  if (sent.is_object() && sent.contains("job") && sent["job"].is_object()) sent = sent["job"];
  const std::string number = sent.is_object() ? jobNumber(sent) : std::string();
  if (number.empty()) throw Refusal(400, "invalidRequest", "the callback names no job");

  const auto& service = b.settings.gengo;
  if (service.publicKey.empty() || service.privateKey.empty())
    throw Refusal(503, "notConfigured", "the human-translation service is not set up on this backend");
  // Anyone who reaches the address can call it: each call costs a signed
  // request to the service, so a job is asked about at most so often.
  if (const int wait = b.jobConfirmations->wait(number))
    throw Refusal(429, "tooManyCallbacks", "the job " + number + " was confirmed a moment ago; call again later", wait);
  // Another number each time is no way around it: each address has its own allowance too.
  if (const int wait = b.callbacksByAddress->take(request.remoteAddress.empty() ? "in process" : request.remoteAddress))
    throw Refusal(429, "tooManyCallbacks", "too many job callbacks from this address; call again later", wait);
  http::HttpRequest ask;
  ask.method = http::Method::get;
  ask.url = service.url + "/v2/translate/job/" + number + "?" + formEncoded(signature(service));
  ask.headers = {{"Accept", "application/json"}};
  const Budget budget = b.budgetOf(request);
  const auto answer = platform::parseJsonOrDiscarded(b.callProvider(ask, "the human-translation service", false, &budget).body);
  const nlohmann::json* job = nullptr;
  if (answer.is_object() && answer.value("opstat", "") == "ok" && answer.contains("response") &&
      answer["response"].is_object() && answer["response"].contains("job") && answer["response"]["job"].is_object())
    job = &answer["response"]["job"];
  if (!job) throw Refusal(502, "providerAnswerUnreadable", "the human-translation service's answer holds no job");
  if (job->value("custom_data", "") != expectedId || jobNumber(*job) != number)
    throw Refusal(403, "permissionDenied", "the human-translation service does not confirm this job");

  auto order = b.services.store->get("orders/" + orderId);
  if (!order || text(*order, "orgId") != orgId || text(*order, "projectId") != projectId)
    throw Refusal(404, "notFound", "there is no such order");
  auto languages = order->find("translationsByLanguage");
  if (languages == order->end() || languages->second.type() != Value::Type::Map)
    throw Refusal(404, "notFound", "the order has no such job");
  Map byLanguage = languages->second.mapValue();
  bool found = false;
  for (auto& [language, part] : byLanguage) {
    if (part.type() != Value::Type::Map) continue;
    Map partMap = part.mapValue();
    auto jobs = partMap.find("jobInfos");
    if (jobs == partMap.end() || jobs->second.type() != Value::Type::Map) continue;
    Map jobsMap = jobs->second.mapValue();
    auto entry = jobsMap.find(jobKey);
    if (entry == jobsMap.end() || entry->second.type() != Value::Type::Map) continue;
    const Map& info = entry->second.mapValue();
    if (text(info, "keyId") != keyId || text(info, "localeId") != localeId || text(info, "pluralForm") != pluralForm)
      continue;
    // The status and translation the service confirms.
    Map updated = info;
    const std::string status = job->value("status", "");
    if (status == "approved") {
      updated["status"] = Value(kCompleted);
      if (auto t = job->find("body_tgt"); t != job->end() && t->is_string()) updated["translation"] = Value(t->get<std::string>());
    } else if (status == "canceled" || status == "rejected") {
      updated["status"] = Value(kOther);
    } else {
      updated["status"] = Value(kInProgress);
    }
    jobsMap[jobKey] = Value(updated);
    partMap["jobInfos"] = Value(jobsMap);
    part = Value(partMap);
    found = true;
    break;
  }
  if (!found) throw Refusal(404, "notFound", "the order has no such job");
  b.services.store->commit({{"orders/" + orderId, Map{{"translationsByLanguage", Value(byLanguage)}}, true}});
  return jsonResponse({{"opstat", "ok"}});
}

}  // namespace platform::backend
