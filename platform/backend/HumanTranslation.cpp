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

// The job statuses an order stores.
constexpr std::int64_t kInProgress = 22, kCompleted = 30, kOther = 0;

// name=value pairs of a query or a form body, decoded; a broken escape refuses the call.
std::map<std::string, std::string> formValues(const std::string& text) {
  std::map<std::string, std::string> out;
  auto decode = [](const std::string& s) {
    std::string d;
    for (std::size_t i = 0; i < s.size(); ++i) {
      if (s[i] == '+') {
        d += ' ';
      } else if (s[i] != '%') {
        d += s[i];
      } else if (i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
        d += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        throw Refusal(400, "invalidRequest", "the call holds a broken escape");
      }
    }
    return d;
  };
  std::size_t at = 0;
  while (at <= text.size()) {
    std::size_t amp = text.find('&', at);
    if (amp == std::string::npos) amp = text.size();
    const std::string pair = text.substr(at, amp - at);
    if (!pair.empty()) {
      const auto eq = pair.find('=');
      out[decode(pair.substr(0, eq))] = eq == std::string::npos ? std::string() : decode(pair.substr(eq + 1));
    }
    at = amp + 1;
  }
  return out;
}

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

}  // namespace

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
