// The human-translation service's job callback. The service does not sign
// its calls, so nothing in the call is believed: the job it names is asked of
// the service itself (a signed request with the team's keys), and the answer
// must be the job the address names, of an order of that project whose
// per-language part holds that job. Only then are the job's status and, once
// approved, its translation stored in the order.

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

// A form request to the service, signed with the team's keys.
http::HttpResponse sendSigned(const Backend::Impl& b, const std::string& path, const std::string& data,
                              const std::string& idempotencyKey = {}) {
  const auto& service = serviceKeys(b);
  const std::string ts = std::to_string(docdb::Timestamp::now().seconds());
  http::HttpRequest request;
  request.method = http::Method::post;
  request.url = service.url + path;
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"Accept", "application/json"}};
  if (!idempotencyKey.empty()) request.headers.emplace_back("Idempotency-Key", idempotencyKey);
  request.body = formEncoded({{"api_key", service.publicKey},
                              {"api_sig", hex(crypto::hmacSha1(bytesOf(service.privateKey), bytesOf(ts)))},
                              {"data", data},
                              {"ts", ts}});
  return b.callProvider(std::move(request), "the human-translation service", true);
}

BackendResponse passedOn(const http::HttpResponse& response) {
  BackendResponse out{response.status, response.body};
  if (auto type = response.header("Content-Type")) out.headers = {{"Content-Type", *type}};
  return out;
}

}  // namespace

BackendResponse humanTranslationQuote(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  const auto body = parseBody(request);
  const std::string projectId = textField(body, "projectId");
  const std::string orgId = orderingOrg(b, caller, projectId);
  const std::string data = textField(body, "data");
  checkJobs(data, orgId, projectId, {});
  return passedOn(sendSigned(b, "/v2/translate/service/quote", data));
}

// The order's jobs go to the service once its payment is held; the amount is
// captured when the service has taken them and released when it refuses them.
BackendResponse humanTranslationJobs(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  const auto body = parseBody(request);
  const std::string projectId = textField(body, "projectId"), orderId = textField(body, "orderId");
  const std::string orgId = orderingOrg(b, caller, projectId);
  if (orderId.empty() || orderId.find("|~|") != std::string::npos) throw Refusal(400, "invalidRequest", "the request names no order");
  const std::string data = textField(body, "data");
  checkJobs(data, orgId, projectId, orderId);
  serviceKeys(b);
  const PaymentHold hold = paymentHold(b, textField(body, "paymentId"));
  if (hold.orgId != orgId || hold.orderKey != orderId)
    throw Refusal(403, "permissionDenied", "the payment is not the order's");
  if (hold.state == "captured") return jsonResponse(platform::parseJsonOrDiscarded(hold.placedAnswer));
  if (hold.state == "placed") {
    // Placed before, its capture not yet through: capture it now, place nothing again.
    captureHold(b, hold.id);
    return jsonResponse(platform::parseJsonOrDiscarded(hold.placedAnswer));
  }
  if (hold.state == "canceled")
    throw Refusal(402, "paymentCanceled", "the order's payment was released; pay again to place the order");
  const std::string status = intentStatus(b, hold.id);
  if (status == "canceled") {
    setHoldState(b, hold.id, "canceled");
    throw Refusal(402, "paymentCanceled", "the order's payment was released; pay again to place the order");
  }
  if (status != "requires_capture")
    throw Refusal(402, "paymentNotConfirmed", "the order's payment is not confirmed by the card holder; nothing was charged");

  setHoldState(b, hold.id, "placing");
  http::HttpResponse answer;
  try {
    answer = sendSigned(b, "/v2/translate/jobs", data, "order-" + orgId + "-" + orderId);
  } catch (const Refusal& r) {
    // Without an answer the order may have been taken: the hold stays for a retry.
    if (r.code != "providerTimeout") setHoldState(b, hold.id, "authorized");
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
  const std::string ts = std::to_string(docdb::Timestamp::now().seconds());
  http::HttpRequest ask;
  ask.method = http::Method::get;
  ask.url = service.url + "/v2/translate/job/" + number + "?" +
            formEncoded({{"api_key", service.publicKey},
                         {"api_sig", hex(crypto::hmacSha1(bytesOf(service.privateKey), bytesOf(ts)))},
                         {"ts", ts}});
  ask.headers = {{"Accept", "application/json"}};
  const auto answer = platform::parseJsonOrDiscarded(b.callProvider(ask, "the human-translation service").body);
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
