// The human-translation service's job callback. The service does not sign
// its calls, so nothing in the call is believed: the job it names is asked of
// the service itself (a signed request with the team's keys), and the answer
// must be the job the address names, of an order of that project whose
// per-language part holds that job. Only then are the job's status and, once
// approved, its translation stored in the order.

#include <algorithm>
#include <cctype>
#include <compare>
#include <cstdio>
#include <map>
#include <set>

#include "platform/backend/internal/BackendParts.h"
#include "platform/crypto/Crypto.h"
#include "platform/http/HttpRequest.h"
#include "platform/json/ParseJson.h"
#include "platform/payment/Money.h"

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
  // What the project's order card asks.
  if (!access::mayChangeTextKeys(caller.table, orgId, projectId, b.holdsTextKeys(projectId)))
    throw Refusal(403, "permissionDenied", "the project " + projectId + " takes no order of translations here");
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
  // A fraction as a JSON number may be written with an exponent (1e-05).
  if (credits.is_number_float() && text.find_first_of("eE") != std::string::npos) {
    char fixed[64];
    std::snprintf(fixed, sizeof fixed, "%.6f", credits.get<double>());
    text = fixed;
  }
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

// The price the service quotes for exactly the jobs to be placed, in the
// currency's smallest unit (a fraction of it rounded up, as the program shows
// and holds it: never less than the service takes) and its currency.
struct Price {
  std::int64_t cents = 0;
  std::string currency;
};
// A quoted job of the answer's "jobs": a value of the keyed object, an entry
// of the list, or the one member of a list entry that keys it, as the
// service's documentation writes it ([{"job_1": {...}}, {"job_2": {...}}]).
const nlohmann::json& quotedJob(const nlohmann::json& entry) {
  if (entry.is_object() && entry.size() == 1 && entry.begin().value().is_object()) return entry.begin().value();
  return entry;
}
Price quotedPrice(const Backend::Impl& b, const Budget& budget, const std::string& data) {
  const auto answer = sendSigned(b, budget, "/v2/translate/service/quote", data);
  const auto quote = platform::parseJsonOrDiscarded(answer.body);
  const auto sent = platform::parseJsonOrDiscarded(data);
  if (answer.status >= 300 || !quote.is_object() || quote.value("opstat", "") != "ok" || !quote.contains("response") ||
      !quote["response"].is_object() || !quote["response"].contains("jobs") ||
      !(quote["response"]["jobs"].is_object() || quote["response"]["jobs"].is_array()))
    throw Refusal(502, "providerRefused", "the human-translation service gave no price for the order's jobs; nothing was ordered");
  const auto& jobs = quote["response"]["jobs"];
  if (jobs.size() != sent["jobs"].size())
    throw Refusal(502, "providerRefused", "the human-translation service did not price every job of the order; nothing was ordered");
  std::int64_t total = 0;
  std::string currency;
  for (const auto& [id, entry] : jobs.items()) {
    const auto& job = quotedJob(entry);
    const auto credits = job.is_object() && job.contains("credits") ? micros(job["credits"]) : std::nullopt;
    std::string jobCurrency = job.is_object() && job.contains("currency") && job["currency"].is_string()
                                  ? job["currency"].get<std::string>()
                                  : std::string();
    for (auto& c : jobCurrency) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (!credits || jobCurrency.empty() || (!currency.empty() && jobCurrency != currency))
      throw Refusal(502, "providerAnswerUnreadable",
                    std::string("the human-translation service's price of the job ") + (jobs.is_array() ? "at " : "") + id +
                        " cannot be read");
    currency = jobCurrency;
    total += *credits;
  }
  return {payment::minorUnitsOfMillionths(total, currency), currency};
}

// The answer a placing of the hold's order would have given, as the program
// reads it: its count of jobs (as sent, when the hold knows it), the service's
// order number (0 when unknown) and the held amount as its price.
std::string placedAnswer(const PaymentHold& hold, std::int64_t jobs, const std::string& serviceOrder) {
  std::string currency = hold.currency;
  for (auto& c : currency) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  nlohmann::json response{{"job_count", hold.jobCount > 0 ? hold.jobCount : jobs},
                          {"credits_used", payment::decimalText(hold.centAmount, hold.currency)},
                          {"currency", currency}};
  const bool number = !serviceOrder.empty() && serviceOrder.size() < 18 &&
                      std::all_of(serviceOrder.begin(), serviceOrder.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
  response["order_id"] = number ? std::stoll(serviceOrder) : 0;
  return nlohmann::json{{"opstat", "ok"}, {"response", response}, {"placedBefore", true}}.dump();
}

// The service's order number of a job as text, whether written as a number or as text.
std::string orderNumber(const nlohmann::json& job) {
  auto it = job.find("order_id");
  if (it == job.end()) return {};
  return it->is_string() ? it->get<std::string>() : it->is_number_unsigned() ? std::to_string(it->get<std::uint64_t>()) : std::string();
}

// The service lists at most this many jobs at once, and a request reads at
// most so many of its pages: an order is found among some thousands of jobs
// made since it was sent, and a request still answers in its time.
constexpr std::size_t kListed = 200;
constexpr int kListingPages = 20;

// The order the service took for this order's jobs, found by the order's own
// reference (the jobs' "custom_data", which the backend sent with them) in
// its listing of the jobs made since the placing began, page by page. The
// listing is read oldest first or newest first, whichever way the service
// sorts it; what it leaves out is said in `unread`.
OrderLookup listedOrder(const Backend::Impl& b, const Budget& budget, const PaymentHold& hold) {
  // "<org>|~|<project>|~|<order>|~|...", as checkJobs lets jobs go out.
  const auto isTheOrders = [&](const std::string& custom) {
    const std::string head = hold.orgId + "|~|";
    if (custom.rfind(head, 0) != 0) return false;
    const auto project = custom.find("|~|", head.size());
    return project != std::string::npos && custom.compare(project + 3, hold.orderKey.size() + 3, hold.orderKey + "|~|") == 0;
  };
  OrderLookup out;
  std::set<std::string> seen;
  std::int64_t after = std::max<std::int64_t>(0, hold.placingSince - 300), count = 0;
  std::string serviceOrder;
  for (int page = 0;; ++page) {
    if (page == kListingPages) {
      out.unread = "it lists more than " + std::to_string(kListed * kListingPages) +
                   " jobs made since the order was sent, too many to look through at once";
      break;
    }
    const auto listed = getSigned(b, budget, "/v2/translate/jobs",
                                  {{"timestamp_after", std::to_string(after)}, {"count", std::to_string(kListed)}});
    if (!listed.is_array()) throw Refusal(502, "providerAnswerUnreadable", "the human-translation service's job listing cannot be read");
    std::vector<std::string> fresh;
    std::vector<std::int64_t> times;
    for (const auto& job : listed) {
      if (auto n = jobNumber(job); !n.empty() && seen.insert(n).second) fresh.push_back(n);
      if (job.is_object() && job.contains("ctime") && job["ctime"].is_number_integer())
        times.push_back(job["ctime"].get<std::int64_t>());
    }
    for (std::size_t at = 0; at < fresh.size(); at += 50) {
      std::string ids;
      for (std::size_t i = at; i < std::min(fresh.size(), at + 50); ++i) ids += (ids.empty() ? "" : ",") + fresh[i];
      const auto found = getSigned(b, budget, "/v2/translate/jobs/" + ids);
      const auto jobs = found.is_object() ? found.value("jobs", nlohmann::json::array()) : nlohmann::json::array();
      for (const auto& job : jobs) {
        if (!job.is_object() || !job.contains("custom_data") || !job["custom_data"].is_string() ||
            !isTheOrders(job["custom_data"].get<std::string>()))
          continue;
        ++count;
        if (serviceOrder.empty()) serviceOrder = orderNumber(job);
      }
    }
    // The service takes an order whole: one of its jobs is enough.
    if (count || listed.size() < kListed) break;
    if (times.size() != listed.size()) {
      out.unread = "its listing gives no time of some jobs, so it cannot be read on";
      break;
    }
    const auto [oldest, newest] = std::minmax_element(times.begin(), times.end());
    if (times.front() > times.back()) {
      // The newest jobs first: older ones after "timestamp_after" lie beyond every page.
      out.unread = "it lists the newest " + std::to_string(kListed) +
                   " jobs first, and more were made since the order was sent";
      break;
    }
    if (*oldest == *newest) {
      // One second fills the page: its other jobs cannot be listed, the next page starts after it.
      out.unread = "more jobs of one second than it lists at once were made since the order was sent";
      after = std::max(after, *newest);
    } else {
      // The next page begins a second before this one's newest job, so that
      // jobs of that second beyond the page are listed too.
      after = std::max(after, *newest - 1);
    }
  }
  if (count) out.placed = placedAnswer(hold, count, serviceOrder);
  return out;
}

// ---- the keys that orders hold

// A key in one language, as the jobs of an order hold it (each plural form a job of its own).
struct HeldKey {
  std::string keyId, localeId;
  friend auto operator<=>(const HeldKey&, const HeldKey&) = default;
};

// The parts of a job's "custom_data": org, project, order, key, job, language, plural form.
std::vector<std::string> customParts(const std::string& custom) {
  std::vector<std::string> parts;
  for (std::size_t at = 0;;) {
    const auto next = custom.find("|~|", at);
    parts.push_back(custom.substr(at, next == std::string::npos ? std::string::npos : next - at));
    if (next == std::string::npos) break;
    at = next + 3;
  }
  return parts;
}

// The keys and languages the jobs in `data` are for (checkJobs let them by).
std::set<HeldKey> keysOfJobs(const std::string& data) {
  std::set<HeldKey> out;
  const auto parsed = platform::parseJsonOrDiscarded(data);
  if (!parsed.is_object() || !parsed.contains("jobs") || !parsed["jobs"].is_object()) return out;
  for (const auto& [id, job] : parsed["jobs"].items()) {
    const auto parts = customParts(job.is_object() ? job.value("custom_data", "") : std::string());
    if (parts.size() >= 6 && !parts[3].empty() && !parts[5].empty()) out.insert({parts[3], parts[5]});
  }
  return out;
}

// One record per key and language of a project that an order holds: the
// order whose placing wrote it, and the payment that pays for it.
constexpr const char* kClaims = "orderClaims/";
std::string claimPath(const std::string& orgId, const std::string& projectId, const HeldKey& key) {
  return kClaims + hex(crypto::sha256(bytesOf(orgId + "|~|" + projectId + "|~|" + key.keyId + "|~|" + key.localeId)));
}

// Whether the order that the hold pays for is placed, or being placed: its
// keys stay its own. One the service never confirmed ("unconfirmed") lets
// them go, as its owner is told: they may be ordered again in a new order.
bool holdsItsKeys(const Backend::Impl& b, const std::string& paymentId) {
  if (paymentId.empty() || paymentId.find('/') != std::string::npos) return false;
  const auto held = b.services.store->get("payments/" + paymentId);
  if (!held) return false;
  const std::string state = text(*held, "state");
  return state == "placing" || state == "placed" || state == "captured" || state == "unpaid";
}

// A key and language that another order holds.
struct TakenKey {
  HeldKey key;
  std::string orderId;
};

// Order statuses and job statuses as the program stores them: an order not
// started or in progress holds the keys of its jobs not yet delivered.
constexpr std::int64_t kOrderNotStarted = 13, kOrderInProgress = 25, kJobSubmitted = 4;

std::int64_t integerOf(const Map& m, const char* key, std::int64_t otherwise) {
  auto it = m.find(key);
  return it != m.end() && it->second.type() == Value::Type::Integer ? it->second.integerValue() : otherwise;
}

// The keys of `wanted` that another live order of the project holds: by the
// records placings write, and by the orders the program stores (those placed
// before such records were kept among them). `claimed`: each claim record's
// order as read, for the writes made over it.
std::vector<TakenKey> keysHeldElsewhere(const Backend::Impl& b, const std::string& orgId, const std::string& projectId,
                                        const std::string& orderId, const std::set<HeldKey>& wanted,
                                        std::map<std::string, std::string>* claimed = nullptr) {
  std::vector<TakenKey> taken;
  // The project's claims in one read, each payment asked about once.
  std::map<std::string, Map> claims;
  for (auto& claim : b.services.store->where("orderClaims", "projectId", projectId))
    if (text(claim.data, "orgId") == orgId) claims.emplace(kClaims + claim.id, std::move(claim.data));
  std::map<std::string, bool> live;
  for (const auto& key : wanted) {
    const std::string path = claimPath(orgId, projectId, key);
    const auto claim = claims.find(path);
    const std::string holder = claim != claims.end() ? text(claim->second, "orderId") : std::string();
    if (claimed) (*claimed)[path] = holder;
    if (holder.empty() || holder == orderId) continue;
    const std::string payment = text(claim->second, "paymentId");
    auto known = live.find(payment);
    if (known == live.end()) known = live.emplace(payment, holdsItsKeys(b, payment)).first;
    if (known->second) taken.push_back({key, holder});
  }
  for (const auto& order : b.services.store->where("orders", "projectId", projectId)) {
    if (order.id == orderId || text(order.data, "orgId") != orgId) continue;
    if (auto deleted = order.data.find("isDeleted");
        deleted != order.data.end() && deleted->second.type() == Value::Type::Boolean && deleted->second.booleanValue())
      continue;
    const auto status = integerOf(order.data, "status", kOrderNotStarted);
    if (status != kOrderNotStarted && status != kOrderInProgress) continue;
    auto languages = order.data.find("translationsByLanguage");
    if (languages == order.data.end() || languages->second.type() != Value::Type::Map) continue;
    for (const auto& [language, part] : languages->second.mapValue()) {
      if (part.type() != Value::Type::Map) continue;
      auto infos = part.mapValue().find("jobInfos");
      if (infos == part.mapValue().end() || infos->second.type() != Value::Type::Map) continue;
      for (const auto& [jobKey, info] : infos->second.mapValue()) {
        if (info.type() != Value::Type::Map) continue;
        const HeldKey key{text(info.mapValue(), "keyId"), text(info.mapValue(), "localeId")};
        const auto job = integerOf(info.mapValue(), "status", kJobSubmitted);
        if (!wanted.count(key) || (job != kJobSubmitted && job != kInProgress)) continue;
        if (std::none_of(taken.begin(), taken.end(), [&](const TakenKey& t) { return t.key == key; }))
          taken.push_back({key, order.id});
      }
    }
  }
  return taken;
}

// "the key \"Welcome\" in fr is already ordered in the order A1B2 (ord1)", for at most ten keys.
std::string takenText(const Backend::Impl& b, const std::string& projectId, const std::vector<TakenKey>& taken) {
  std::map<std::string, std::vector<const TakenKey*>> byOrder;
  for (const auto& t : taken) byOrder[t.orderId].push_back(&t);
  std::string out;
  std::size_t named = 0;
  for (const auto& [orderId, keys] : byOrder) {
    std::string order = orderId;
    if (const auto record = b.services.store->get("orders/" + orderId); record && !text(*record, "confirmationCode").empty())
      order = text(*record, "confirmationCode") + " (" + orderId + ")";
    std::string names;
    std::size_t listed = 0;
    for (const auto* t : keys) {
      if (named == 10) break;
      std::string name = t->key.keyId;
      if (const auto key = b.services.store->get("projects/" + projectId + "/translationKeys/" + t->key.keyId);
          key && !text(*key, "key").empty())
        name = text(*key, "key");
      names += (listed++ ? ", \"" : "\"") + name + "\" in " + t->key.localeId;
      ++named;
    }
    if (listed < keys.size()) names += " and " + std::to_string(keys.size() - listed) + " more";
    out += (out.empty() ? "" : "; ") + names + " in the order " + order;
  }
  return out;
}

// Refused: other orders hold some of the keys (the order's payment, when it
// had one, released before this is said).
[[noreturn]] void refuseTakenKeys(const Backend::Impl& b, const std::string& projectId,
                                  const std::vector<TakenKey>& taken, const std::string& released) {
  throw Refusal(409, "keysAlreadyOrdered",
                "some keys are already ordered: " + takenText(b, projectId, taken) + ". " + released +
                    "Leave them out of this order's scope, or order them again once that order is delivered");
}

// The claim of the hold's keys and its "placing", in one step with every
// other placing of the project: written only while no other live order
// holds a key and language of the jobs, and while the hold is still as read.
// Refused: 409 keysAlreadyOrdered (the hold released first), or
// orderBeingPlaced when another request places this hold meanwhile.
void claimKeysAndPlace(const Backend::Impl& b, const PaymentHold& hold, const std::string& projectId,
                       const std::set<HeldKey>& keys, std::int64_t sentJobs, const Budget& budget) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    std::map<std::string, std::string> claimed;
    const auto taken = keysHeldElsewhere(b, hold.orgId, projectId, hold.orderKey, keys, &claimed);
    const PaymentHold now = paymentHold(b, hold.id);
    if (now.state != "authorized")
      throw Refusal(409, "orderBeingPlaced",
                    "the order is placed, or being placed, by another request; nothing was sent again; look at the "
                    "order again in a moment",
                    5);
    if (!taken.empty()) {
      cancelHold(b, hold.id, "duplicate", &budget);
      refuseTakenKeys(b, projectId, taken, "The payment was released and nothing was ordered. ");
    }
    const auto since = Value(docdb::Timestamp::now());
    std::vector<BackendStore::Write> writes;
    for (const auto& key : keys) {
      const std::string path = claimPath(hold.orgId, projectId, key);
      const std::string& was = claimed[path];
      writes.push_back({path,
                        Map{{"orgId", Value(hold.orgId)},
                            {"projectId", Value(projectId)},
                            {"keyId", Value(key.keyId)},
                            {"localeId", Value(key.localeId)},
                            {"orderId", Value(hold.orderKey)},
                            {"paymentId", Value(hold.id)},
                            {"since", since}},
                        false,
                        {{"orderId", was.empty() ? std::nullopt : std::optional<Value>(Value(was))}}});
    }
    writes.push_back({std::string("payments/") + hold.id,
                      Map{{"state", Value(std::string("placing"))},
                          {"modifiedDate", since},
                          {"placingSince", since},
                          {"jobCount", Value(sentJobs)}},
                      true,
                      {{"state", Value(std::string("authorized"))}}});
    try {
      b.services.store->commit(std::move(writes));
      return;
    } catch (const StoreConflict&) {
      // Another placing wrote meanwhile: read again and judge again.
    }
  }
  throw Refusal(503, "recordsBusy", "the order's records change too often to place it now; nothing was ordered; try again in a moment",
                5);
}

// The hold's order gives up its keys (it was refused, or is not placed): only
// the claims it still holds go.
void releaseClaims(const Backend::Impl& b, const PaymentHold& hold, const std::string& projectId,
                   const std::set<HeldKey>& keys) {
  std::vector<BackendStore::Write> writes;
  for (const auto& key : keys)
    writes.push_back({claimPath(hold.orgId, projectId, key), std::nullopt, false, {{"orderId", Value(hold.orderKey)}}});
  for (auto& w : writes) {
    try {
      b.services.store->commit({std::move(w)});
    } catch (const StoreConflict&) {
      // Another order's now.
    }
  }
}

BackendResponse passedOn(const http::HttpResponse& response) {
  BackendResponse out{response.status, response.body};
  if (auto type = response.header("Content-Type")) out.headers = {{"Content-Type", *type}};
  return out;
}

}  // namespace

namespace {
// Seconds left until a placing without an answer is settled; 0 or less once it is.
std::int64_t untilSettled(const Backend::Impl& b, const PaymentHold& hold) {
  return hold.placingSince + b.settings.orderSettlingTime.count() - docdb::Timestamp::now().seconds();
}
}  // namespace

void refuseWhileOutcomeUnknown(const Backend::Impl& b, const PaymentHold& hold, const std::string& unread) {
  const std::int64_t left = untilSettled(b, hold);
  if (left > 0) {
    const std::int64_t minutes = (left + 59) / 60;
    throw Refusal(409, "orderBeingConfirmed",
                  "the order is being confirmed with the human-translation service, which may list an order it took "
                  "only after a while; nothing was placed again and the payment stays held; try again in " +
                      std::to_string(minutes) + (minutes == 1 ? " minute" : " minutes"),
                  static_cast<int>(std::min<std::int64_t>(left, 24 * 3600)));
  }
  // Not listed in its time is no proof that the service did not take it: never sent again.
  if (hold.state != "unconfirmed") setHoldState(b, hold.id, "unconfirmed");
  throw Refusal(409, "orderUnconfirmed",
                "the human-translation service has not confirmed the order: it did not answer when the order was sent "
                "and " +
                    (unread.empty() ? std::string("does not list it since")
                                    : "its listing cannot show all jobs made since (" + unread + ")") +
                    ", so it may or may not hold it. The order is not sent again and its "
                    "payment stays held. Ask the service whether it holds the order with the reference \"" +
                    hold.orderKey +
                    "\"; the order is settled here as soon as the service lists it or reports on one of its jobs. "
                    "If the service does not hold it, the held payment lapses at the payment service without a "
                    "charge, and the keys can be ordered again in a new order");
}

OrderLookup orderAtTheService(const Backend::Impl& b, const PaymentHold& hold, const Budget* budget) {
  const Budget unbounded;
  try {
    return listedOrder(b, budget ? *budget : unbounded, hold);
  } catch (const Refusal& r) {
    // Past the settling time a listing that cannot be read proves no more
    // than one that does not list the order: the owner gets its reference.
    if (untilSettled(b, hold) <= 0) return OrderLookup{std::nullopt, std::string("it could not be read: ") + r.what()};
    // The service could not answer now: only a later look can tell, after the wait it asks for.
    throw Refusal(503, "orderOutcomeUnknown",
                  std::string("the human-translation service could not tell whether it took the order (") + r.what() +
                      "); nothing was placed again and the payment stays held; " + tryAgainAfter(r.retryAfter),
                  r.retryAfter);
  }
}

BackendResponse humanTranslationQuote(const Backend::Impl& b, const BackendRequest& request) {
  const Caller caller = b.authenticate(request);
  const auto body = parseBody(request);
  const std::string projectId = textField(body, "projectId");
  const std::string orgId = orderingOrg(b, caller, projectId);
  const std::string data = textField(body, "data");
  checkJobs(data, orgId, projectId, {});
  // A quote of keys that other orders hold would be refused at placing: said now, before any payment.
  const auto custom = keysOfJobs(data);
  std::string orderId;
  if (const auto parsed = platform::parseJsonOrDiscarded(data); parsed.is_object() && parsed.contains("jobs"))
    for (const auto& [id, job] : parsed["jobs"].items()) {
      const auto parts = customParts(job.is_object() ? job.value("custom_data", "") : std::string());
      if (parts.size() >= 3) orderId = parts[2];
      break;
    }
  if (const auto taken = keysHeldElsewhere(b, orgId, projectId, orderId, custom); !taken.empty())
    refuseTakenKeys(b, projectId, taken, "Nothing was held or ordered. ");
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

  // This process places an order once at a time, whichever of its holds pays for it.
  const std::string placingKey = orgId + "|~|" + orderId;
  auto& placing = *b.placing;
  {
    MutexLock lock(placing.mutex);
    while (placing.holds.count(placingKey)) {
      if (budget.callerHasGone() || budget.left() <= std::chrono::milliseconds(0))
        throw Refusal(409, "orderBeingPlaced",
                      "the order is still being placed by an earlier request; nothing was sent again; look at the "
                      "order again in a moment",
                      5);
      placing.done.waitFor(placing.mutex, std::min(budget.left(), std::chrono::milliseconds(250)));
    }
    placing.holds.insert(placingKey);
  }
  struct Release {
    PlacingOrders& placing;
    std::string key;
    ~Release() {
      {
        MutexLock lock(placing.mutex);
        placing.holds.erase(key);
      }
      placing.done.notifyAll();
    }
  } release{placing, placingKey};
  // As the earlier placing left it.
  hold = paymentHold(b, hold.id);

  if (hold.state == "captured") return jsonResponse(platform::parseJsonOrDiscarded(hold.placedAnswer));
  if (hold.state == "placed") {
    // Placed before, its capture not yet through: capture it now, place nothing again.
    collectPayment(b, hold.id, hold.placedAnswer);
    return jsonResponse(platform::parseJsonOrDiscarded(hold.placedAnswer));
  }
  const auto others = orderHolds(b, orgId, orderId);
  for (const auto& other : others)
    if (other.state == "captured" && (hold.state == "unpaid" || hold.state == "authorized")) {
      // Paid by another hold: this one places nothing and, when still held, is released.
      if (hold.state == "authorized") cancelHold(b, hold.id, "duplicate", &budget);
      return jsonResponse(platform::parseJsonOrDiscarded(other.placedAnswer));
    }
  if (hold.state == "unpaid")
    throw Refusal(402, "orderPlacedUnpaid",
                  "the order is placed with the translation service and unpaid: its payment could not be taken. Pay " +
                      payment::amountText(hold.centAmount, hold.currency) +
                      " for it again: the order is not placed a second time, and it is charged once");
  if (hold.state == "canceled")
    throw Refusal(402, "paymentCanceled", "the order's payment was released; pay again to place the order");
  if (hold.outcomeUnknown()) {
    // An earlier placing got no answer: the service may hold the order.
    const auto lookup = orderAtTheService(b, hold, &budget);
    if (lookup.placed) {
      collectPayment(b, hold.id, *lookup.placed);
      return jsonResponse(platform::parseJsonOrDiscarded(*lookup.placed));
    }
    refuseWhileOutcomeUnknown(b, hold, lookup.unread);
  }
  // Another hold of the order: placed and unpaid, this one pays it; placed otherwise, nothing goes out.
  const PaymentHold* owed = nullptr;
  for (const auto& other : others) {
    if (other.id == hold.id) continue;
    if (other.state == "placed" || other.outcomeUnknown())
      throw Refusal(409, "orderBeingPlaced",
                    "the order is placed, or being placed, with another payment; nothing was sent again");
    if (other.state == "unpaid" && !owed) owed = &other;
  }
  const PaymentIntent intent = paymentIntent(b, hold.id, &budget);
  if (intent.status == "canceled") {
    setHoldState(b, hold.id, "canceled");
    throw Refusal(402, "paymentCanceled", "the order's payment was released; pay again to place the order");
  }
  if (intent.status != "requires_capture")
    throw Refusal(402, "paymentNotConfirmed", "the order's payment is not confirmed by the card holder; nothing was charged");
  if (owed) {
    if (intent.amount != owed->centAmount || intent.currency != owed->currency || hold.centAmount != owed->centAmount) {
      cancelHold(b, hold.id, "abandoned", &budget);
      throw Refusal(402, "paymentDoesNotMatchPrice",
                    "the payment holds " + payment::amountText(intent.amount, intent.currency) + " but the order owes " +
                        payment::amountText(owed->centAmount, owed->currency) + "; the payment was released; pay that amount");
    }
    // The service holds the order already: nothing is sent, the amount it owes is taken.
    collectPayment(b, hold.id, owed->placedAnswer);
    return jsonResponse(platform::parseJsonOrDiscarded(owed->placedAnswer));
  }
  // Other orders of the project hold some of the keys: said before the service is asked.
  const auto keys = keysOfJobs(data);
  if (const auto taken = keysHeldElsewhere(b, orgId, projectId, orderId, keys); !taken.empty()) {
    cancelHold(b, hold.id, "duplicate");
    refuseTakenKeys(b, projectId, taken, "The payment was released and nothing was ordered. ");
  }
  // Only under a hold of the jobs' own price.
  Price price;
  try {
    price = quotedPrice(b, budget, data);
  } catch (const Refusal& r) {
    // Nothing is ordered: the hold goes before the answer, which says so.
    cancelHold(b, hold.id, "abandoned");
    throw Refusal(402, r.code, std::string(r.what()) + "; the payment was released; pay again to place the order",
                  r.retryAfter, r.number);
  }
  if (intent.amount != price.cents || intent.currency != price.currency || hold.centAmount != price.cents ||
      hold.currency != price.currency) {
    cancelHold(b, hold.id, "abandoned", &budget);
    throw Refusal(402, "paymentDoesNotMatchPrice",
                  "the order's payment holds " + payment::amountText(intent.amount, intent.currency) +
                      " but the service prices its jobs at " + payment::amountText(price.cents, price.currency) +
                      "; the payment was released and nothing was ordered; get a new quote and pay again");
  }

  const auto sentJobs = static_cast<std::int64_t>(platform::parseJsonOrDiscarded(data)["jobs"].size());
  // Decided with every other placing of the project's keys, on any replica.
  claimKeysAndPlace(b, hold, projectId, keys, sentJobs, budget);
  http::HttpResponse answer;
  try {
    answer = sendSigned(b, budget, "/v2/translate/jobs", data);
  } catch (const Refusal& r) {
    // Sent without an answer, the order may have been taken: the hold stays
    // "placing", and the next call asks the service; it is never sent again.
    if (r.code == "providerTimeout" || r.code == "providerUnreachable")
      throw Refusal(504, "orderOutcomeUnknown",
                    "the human-translation service did not answer in time, so the order may already be placed and "
                    "its payment is held; Retry asks the service and orders nothing twice");
    setHoldState(b, hold.id, "authorized");
    releaseClaims(b, hold, projectId, keys);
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
      releaseClaims(b, hold, projectId, keys);
      return passedOn(answer);
    }
    throw Refusal(502, "providerAnswerUnreadable", "the human-translation service's answer cannot be read");
  }
  // The service holds the order: the capture is owed whatever the time left.
  collectPayment(b, hold.id, answer.body);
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
  // Once none of the order's jobs of the key in that language is still with
  // the service, the key may be ordered in that language again.
  bool pending = false;
  for (const auto& [language, part] : byLanguage)
    if (part.type() == Value::Type::Map)
      if (auto infos = part.mapValue().find("jobInfos"); infos != part.mapValue().end() && infos->second.type() == Value::Type::Map)
        for (const auto& [k, info] : infos->second.mapValue())
          if (info.type() == Value::Type::Map && text(info.mapValue(), "keyId") == keyId &&
              text(info.mapValue(), "localeId") == localeId) {
            const auto status = integerOf(info.mapValue(), "status", kJobSubmitted);
            pending = pending || status == kJobSubmitted || status == kInProgress;
          }
  if (!pending) {
    PaymentHold owner;
    owner.orgId = orgId;
    owner.orderKey = orderId;
    releaseClaims(b, owner, projectId, std::set<HeldKey>{HeldKey{keyId, localeId}});
  }
  // The service works on a job of the order, so it holds the order: a placing
  // of it that got no answer is settled, and its payment taken.
  std::int64_t jobs = 0;
  for (const auto& [language, part] : byLanguage)
    if (part.type() == Value::Type::Map)
      if (auto infos = part.mapValue().find("jobInfos"); infos != part.mapValue().end() && infos->second.type() == Value::Type::Map)
        jobs += static_cast<std::int64_t>(infos->second.mapValue().size());
  for (const auto& hold : orderHolds(b, orgId, orderId)) {
    if (!hold.outcomeUnknown()) continue;
    try {
      collectPayment(b, hold.id, placedAnswer(hold, std::max<std::int64_t>(jobs, 1), orderNumber(*job)));
    } catch (const Refusal&) {
      // Recorded placed, or placed and unpaid: the owner's next look at the order says which.
    }
  }
  return jsonResponse({{"opstat", "ok"}});
}

}  // namespace platform::backend
