/*
 * Routes a request by method and path to its endpoint function and turns anything thrown on the
 * way into a JSON refusal. refuseHead() makes an earlier check on the head alone, so a request
 * without the needed credential can be refused before its body is read. The helpers between are
 * shared by the endpoints: field and form reading, sign-in and membership lookup, call limiters,
 * time budgets, and callProvider() for outside services. Errors travel as Refusal exceptions up to
 * handle() or refuseHead(), which are the places that catch them and build the answer.
 */
#include "platform/backend/Backend.h"

#include <algorithm>
#include <cctype>
#include <thread>

#include "platform/backend/ApiKeys.h"
#include "platform/backend/internal/BackendParts.h"
#include "platform/http/HttpClient.h"
#include "platform/http/HttpError.h"
#include "platform/json/ParseJson.h"

namespace platform::backend {

namespace {

// As the team server's listener takes.
constexpr std::size_t kMaxBody = 8 * 1024 * 1024;
// The "invitationStatus" that makes a membership count in callerOf().
constexpr std::int64_t kAccepted = 76;
// A project's "keyType" when its keys are files, not texts.
constexpr std::int64_t kDocumentsProject = 20;

// A missing field or one of another type reads as false, so a record without "isDeleted" is taken
// as not deleted.
bool flag(const Map& m, const char* key) {
  auto it = m.find(key);
  return it != m.end() && it->second.type() == Value::Type::Boolean && it->second.booleanValue();
}
// A missing field or one of another type reads as 0. A membership without "invitationStatus"
// therefore does not count as accepted, and a project without "keyType" is not a documents
// project.
std::int64_t integer(const Map& m, const char* key) {
  auto it = m.find(key);
  return it != m.end() && it->second.type() == Value::Type::Integer ? it->second.integerValue() : 0;
}

// Brings a language id to the underscore form: "pt-BR" becomes "pt_BR".
std::string localeId(std::string id) {
  std::replace(id.begin(), id.end(), '-', '_');
  return id;
}

BackendResponse refusalResponse(const Refusal& r) {
  // ordered_json keeps the fields in the order they are set here.
  nlohmann::ordered_json body;
  body["errorNumber"] = r.number;
  body["errorCode"] = r.code;
  body["errorMessage"] = std::string(r.what());
  // A message may quote the caller's bytes (an address's undone escapes): any
  // that are no UTF-8 are replaced rather than failing the refusal itself.
  BackendResponse out{r.status, body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)};
  if (r.retryAfter) out.headers.emplace_back("Retry-After", std::to_string(*r.retryAfter));
  return out;
}

// Reads the seconds form of the header; a date, an empty value or anything with a non-digit gives
// nullopt. Six digits at most keep stoi in range, and also the product with 1000 in
// callProvider(): 999999 * 1000 still fits an int.
std::optional<int> retryAfterSeconds(const http::HttpResponse& response) {
  auto value = response.header("Retry-After");
  if (!value || value->empty() || !std::all_of(value->begin(), value->end(), ::isdigit) || value->size() > 6)
    return std::nullopt;
  return std::stoi(*value);
}

// %XX escapes undone (and "+" as a space in a form); a broken escape refuses the call.
std::string unescaped(const std::string& s, bool form, const char* what) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (form && s[i] == '+') {
      out += ' ';
      continue;
    }
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must lie inside the text. In "%41" the last index is 2, below the size 3, and
    // gives "A"; in "a%2" it would be 3, equal to the size, and is refused. The digit test also
    // matters for stoi, which would otherwise take a sign or a space, as in "%+1".
    if (i + 2 >= s.size() || !std::isxdigit(static_cast<unsigned char>(s[i + 1])) ||
        !std::isxdigit(static_cast<unsigned char>(s[i + 2])))
      throw Refusal(400, "invalidRequest", what);
    out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
    // Steps over the two digits; the loop's own increment steps over the "%".
    i += 2;
  }
  return out;
}

// One path segment as sent; a segment with a "/" or a broken escape is no id.
std::string percentDecoded(const std::string& segment) {
  // Looks at the segment as sent, before decoding. An escaped slash passes here and comes out as
  // "/", so code that builds a store path from the result checks it again, as projectOrg() does.
  if (segment.find('/') != std::string::npos) throw Refusal(404, "notFound", "there is no such account");
  return unescaped(segment, false, "the address holds a broken escape");
}

}  // namespace

// Gives 0 and records the call when the key may go on, otherwise the seconds still to wait. A
// refused call leaves the recorded time alone, so asking again does not prolong the wait. With a
// spacing of 10 s, a call 3 s after the last accepted one gets 7.
int PerKeyLimiter::wait(const std::string& key) {
  const auto now = std::chrono::steady_clock::now();
  MutexLock lock(mutex_);
  auto it = last_.find(key);
  if (it != last_.end() && now - it->second < spacing_) {
    const auto left = std::chrono::duration_cast<std::chrono::seconds>(spacing_ - (now - it->second)).count();
    // The cast drops fractions, so half a second left would read as 0, which means "go on"; hence
    // at least 1.
    return static_cast<int>(std::max<long long>(1, left));
  }
  // The map is bounded: a new key at capacity pushes out the one used longest ago, which may then
  // call at once. The capacity must be at least 1, or there would be no oldest entry to erase.
  if (it == last_.end() && last_.size() >= capacity_) {
    auto oldest = std::min_element(last_.begin(), last_.end(), [](auto& a, auto& b) { return a.second < b.second; });
    last_.erase(oldest);
  }
  last_[key] = now;
  return 0;
}

// Expects the caller to hold mutex_. The window runs from its first counted call and does not
// slide: with a limit of 5 in 60 s, the sixth call 20 s after the first gets 40. An unknown key or
// an expired window gives 0.
int WindowLimiter::waitLocked(const std::string& key, std::chrono::steady_clock::time_point now) {
  auto it = windows_.find(key);
  if (it == windows_.end() || now - it->second.start >= window_ || it->second.calls < limit_) return 0;
  const auto left = std::chrono::duration_cast<std::chrono::seconds>(window_ - (now - it->second.start)).count();
  return static_cast<int>(std::max<long long>(1, left));
}

// Asks without counting, for callers that count only some outcomes; count() does the other half.
int WindowLimiter::wait(const std::string& key) {
  MutexLock lock(mutex_);
  return waitLocked(key, std::chrono::steady_clock::now());
}

void WindowLimiter::count(const std::string& key) {
  const auto now = std::chrono::steady_clock::now();
  MutexLock lock(mutex_);
  auto it = windows_.find(key);
  // Only a new key can make the map grow, so only then is the entry with the oldest window
  // dropped.
  if (it == windows_.end() && windows_.size() >= capacity_) {
    auto oldest = std::min_element(windows_.begin(), windows_.end(),
                                   [](auto& a, auto& b) { return a.second.start < b.second.start; });
    windows_.erase(oldest);
  }
  auto& w = windows_[key];
  // A count of 0 marks an entry operator[] has just made, whose start is not yet set. It and an
  // expired window both start afresh now, and the increment below makes this call the first.
  if (w.calls == 0 || now - w.start >= window_) w = {now, 0};
  ++w.calls;
}

// For limits where each accepted call counts. A refused one is not counted, so it does not use up
// the limit further.
int WindowLimiter::take(const std::string& key) {
  if (const int w = wait(key)) return w;
  count(key);
  return 0;
}

// name=value pairs of a query or a form body, decoded; a broken escape refuses the call.
std::map<std::string, std::string> formValues(const std::string& text) {
  std::map<std::string, std::string> out;
  auto decode = [](const std::string& s) { return unescaped(s, true, "the call holds a broken escape"); };
  std::size_t at = 0;
  // Runs once more when `at` equals the size, for the piece after a final "&", which is empty and
  // skipped.
  while (at <= text.size()) {
    std::size_t amp = text.find('&', at);
    if (amp == std::string::npos) amp = text.size();
    const std::string pair = text.substr(at, amp - at);
    if (!pair.empty()) {
      const auto eq = pair.find('=');
      // Split first and decoded after, so an escaped "&" or "=" stays part of its value. Only the
      // first "=" divides: "a=b=c" gives a the value "b=c". A name without "=" gets an empty
      // value, and a repeated name keeps its last one.
      out[decode(pair.substr(0, eq))] = eq == std::string::npos ? std::string() : decode(pair.substr(eq + 1));
    }
    at = amp + 1;
  }
  return out;
}

// Missing, or not text, reads as empty. Callers rely on this: a membership without "projectId"
// counts as one for the whole organisation.
std::string text(const Map& m, const char* key) {
  auto it = m.find(key);
  return it != m.end() && it->second.type() == Value::Type::String ? it->second.stringValue() : std::string();
}

// An array or a bare value is refused as well, so endpoints can look up fields without checking
// the type of the whole.
nlohmann::json parseBody(const BackendRequest& request) {
  auto body = platform::parseJsonOrDiscarded(request.body);
  if (body.is_discarded() || !body.is_object()) throw Refusal(400, "invalidRequest", "the request body is not a JSON object");
  return body;
}

std::string textField(const nlohmann::json& j, const char* key, bool required) {
  auto it = j.find(key);
  // An explicit null counts as missing. An empty text does not, even for a required field; a
  // caller that needs content tests for it.
  if (it == j.end() || it->is_null()) {
    if (required) throw Refusal(400, "invalidRequest", std::string("the request has no \"") + key + "\"");
    return {};
  }
  if (!it->is_string()) throw Refusal(400, "invalidRequest", std::string("\"") + key + "\" must be text");
  return it->get<std::string>();
}

// This dump is strict, unlike the one in refusalResponse(): text in `body` that is not UTF-8 makes
// it throw, which inside handle() ends as a 503.
BackendResponse jsonResponse(const nlohmann::json& body, int status) { return BackendResponse{status, body.dump()}; }

// Compares ids of user records, not the sign-in uid. One uid may have several records, and each of
// them is the caller.
bool Caller::isUserRecord(const std::string& userId) const {
  if (userId.empty()) return false;
  return std::any_of(users.begin(), users.end(), [&](const StoredDocument& u) { return u.id == userId; });
}

// A membership of the whole organisation wins over one of the project, even when it comes later in
// the list; among project ones the first counts. An empty projectId finds organisation-wide ones
// alone. The pointer leads into `memberships` and lasts as long as that vector is unchanged;
// nullptr means no membership.
const StoredDocument* Caller::membership(const std::string& orgId, const std::string& projectId) const {
  const StoredDocument* found = nullptr;
  for (const auto& m : memberships) {
    if (text(m.data, "orgId") != orgId) continue;
    if (text(m.data, "projectId").empty()) return &m;
    if (!projectId.empty() && text(m.data, "projectId") == projectId && !found) found = &m;
  }
  return found;
}

// Any membership is enough here, also one limited to a single project.
bool Caller::inOrg(const std::string& orgId) const {
  return !orgId.empty() && std::any_of(memberships.begin(), memberships.end(),
                                       [&](const StoredDocument& m) { return text(m.data, "orgId") == orgId; });
}

bool Caller::administersOrg(const std::string& orgId) const { return tavrine::access::administers(table, orgId, {}); }

std::string Backend::Impl::signedInUid(const BackendRequest& request) const {
  auto header = http::findHeader(request.headers, "Authorization");
  constexpr std::string_view kBearer = "Bearer ";
  // The scheme must be spelled exactly "Bearer " with at least one character after it; anything
  // else counts as no token.
  if (!header || header->size() <= kBearer.size() || header->compare(0, kBearer.size(), kBearer) != 0)
    throw Refusal(401, "unauthenticated", "sign in first: the request carries no ID token", {}, kNoIdToken);
  std::string uid;
  try {
    uid = services.verifyIdToken(header->substr(kBearer.size()));
  } catch (const std::exception&) {
    throw Refusal(401, "unauthenticated", "the ID token is expired or not valid; sign in again", {}, kBadIdToken);
  }
  if (uid.empty()) throw Refusal(401, "unauthenticated", "the ID token names no user", {}, kBadIdToken);
  return uid;
}

Caller Backend::Impl::authenticate(const BackendRequest& request) const {
  const std::string uid = signedInUid(request);
  return callerOf(uid, services.store->where("users", "firebaseUserId", uid));
}

// Collects the accepted memberships of all the user records and builds the access table from them.
// With no records both stay empty: the caller is signed in but has no rights from memberships.
Caller Backend::Impl::callerOf(std::string uid, std::vector<StoredDocument> users) const {
  Caller caller;
  caller.uid = std::move(uid);
  caller.users = std::move(users);
  for (const auto& user : caller.users) {
    for (auto& m : services.store->where("membership", "userId", user.id)) {
      // An invitation reaches nothing until it is accepted.
      if (flag(m.data, "isDeleted") || integer(m.data, "invitationStatus") != kAccepted) continue;
      caller.memberships.push_back(std::move(m));
    }
  }
  // Adds one table entry for each membership in the same order, so entry i of both lists speaks of
  // the same membership.
  for (const auto& m : caller.memberships) {
    tavrine::access::Membership t{text(m.data, "orgId"), text(m.data, "projectId"), text(m.data, "role"), {}};
    if (auto it = m.data.find("languages"); it != m.data.end() && it->second.type() == Value::Type::Array)
      for (const auto& l : it->second.arrayValue())
        if (l.type() == Value::Type::String) t.languages.push_back(localeId(l.stringValue()));
    caller.table.push_back(std::move(t));
  }
  // Takes both lists together, after the table is complete, so that they keep matching.
  tavrine::access::putInRulesOrder(caller.table, caller.memberships);
  return caller;
}

std::string Backend::Impl::projectOrg(const std::string& projectId) const {
  // The id becomes part of a store path, where a "/" would lead to another document, so it is
  // checked before the lookup.
  if (projectId.empty() || projectId.find('/') != std::string::npos)
    throw Refusal(400, "invalidRequest", "the request names no valid project");
  auto project = services.store->get("projects/" + projectId);
  if (!project) throw Refusal(404, "notFound", "there is no project " + projectId);
  // Empty when the project names no organisation; inOrg() answers false for that.
  return text(*project, "organizationId");
}

// A project that does not exist gives false, while one without a "keyType" gives true.
bool Backend::Impl::holdsTextKeys(const std::string& projectId) const {
  auto project = services.store->get("projects/" + projectId);
  return project && integer(*project, "keyType") != kDocumentsProject;
}

// Keeps the fields in the order given and repeats a name if it occurs twice. A space becomes "%20"
// and not "+", which formValues() reads back the same.
std::string formEncoded(const std::vector<std::pair<std::string, std::string>>& fields) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  auto add = [&](const std::string& text) {
    // Unsigned, because a byte from 0x80 up would be negative as a plain char and index outside
    // kHex. The byte 0xC3 gives 12 and 3, so "%C3".
    for (unsigned char c : text) {
      if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
        out += static_cast<char>(c);
      } else {
        out += '%';
        out += kHex[c >> 4];
        out += kHex[c & 15];
      }
    }
  };
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    add(name);
    out += '=';
    add(value);
  }
  return out;
}

// Without a deadline it gives a day, a finite span that can be compared with timeouts and pauses.
// Past the deadline the result is negative.
std::chrono::milliseconds Budget::left() const {
  if (deadline == std::chrono::steady_clock::time_point::max()) return std::chrono::hours(24);
  return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
}

// Asked before a request goes out. A caller that has gone is reported first, whether or not there
// is time left; nullopt means the request may be sent.
std::optional<Refusal> Budget::spent() const {
  if (callerHasGone())
    return Refusal(503, "callerGone", "the caller stopped waiting, so nothing more was sent to the provider");
  if (left() <= std::chrono::milliseconds(0))
    return Refusal(504, "timeLimit", "not sent: the request used up the backend's time for it; " + afterTimeLimit);
  return std::nullopt;
}

// The clock starts here, so one budget should serve all the provider calls of a request; a new one
// for each would give each the full time.
Budget Backend::Impl::budgetOf(const BackendRequest& request, std::string afterTimeLimit) const {
  return Budget{std::chrono::steady_clock::now() + settings.requestTimeLimit, request.callerGone, std::move(afterTimeLimit)};
}

// Sends up to maxRetries + 1 times and returns a 2xx answer, or throws a Refusal that names the
// provider. With passRefusals the caller also gets 4xx answers other than 429, to judge them
// itself. Without a budget, only the provider timeout and the retry limits bound the call.
http::HttpResponse Backend::Impl::callProvider(http::HttpRequest request, const std::string& provider,
                                               bool passRefusals, const Budget* budget) const {
  request.timeout = settings.providerTimeout;
  // Every status comes back here, so that refusals can be told apart.
  request.minStatus = 100;
  request.maxStatus = 599;
  for (int attempt = 0;; ++attempt) {
    // Checked again on each attempt, since the earlier ones and their pauses used up time. The
    // timeout can only shrink: with 4 s left, a 10 s timeout becomes 4 s.
    if (budget) {
      if (auto refused = budget->spent()) throw *refused;
      request.timeout = std::min(request.timeout, budget->left());
    }
    http::HttpResponse response;
    try {
      response = services.http->perform(request);
    } catch (const http::HttpError& e) {
      if (e.kind() == http::HttpErrorKind::timeout)
        throw Refusal(504, "providerTimeout", provider + " did not answer in time; try again later");
      throw Refusal(502, "providerUnreachable", provider + " cannot be reached: " + e.what());
    }
    if (response.status >= 200 && response.status < 300) return response;
    if (passRefusals && response.status >= 400 && response.status < 500 && response.status != 429) return response;
    const auto wait = retryAfterSeconds(response);
    if (response.status == 429 || response.status == 503) {
      // Waits as long as the provider asks, or else 500 ms, 1000 ms, 1500 ms and so on as attempts
      // go by.
      const auto pause = std::chrono::milliseconds(wait ? *wait * 1000 : 500 * (attempt + 1));
      // A wait past the request's time is the caller's to make, not the backend's.
      const bool fits = !budget || pause < budget->left();
      if (attempt < settings.maxRetries && fits && (!wait || std::chrono::seconds(*wait) <= settings.maxRetryAfter)) {
        // The hook stands in for real sleeping where one is set, so retries need not take real
        // time.
        if (services.sleep) {
          services.sleep(pause);
        } else {
          std::this_thread::sleep_for(pause);
        }
        continue;
      }
      // Retries are used up, or the wait is too long. The caller is told how long to wait: for 429
      // the provider's own figure, or 30 seconds if it gave none.
      if (response.status == 429)
        throw Refusal(429, "providerRateLimited", provider + " asks to wait before the next request", wait.value_or(30));
      throw Refusal(503, "providerUnavailable", provider + " is unavailable; " + tryAgainAfter(wait), wait);
    }
    // The provider's own words, where its body has them.
    std::string detail;
    // Reached by refusals that waiting does not cure. A later find replaces an earlier one: a
    // top-level "message" gives way to "error" as text, or to the "message" inside an "error"
    // object. A body that is not a JSON object adds nothing.
    auto body = platform::parseJsonOrDiscarded(response.body);
    if (body.is_object()) {
      if (auto m = body.find("message"); m != body.end() && m->is_string()) detail = m->get<std::string>();
      if (auto e = body.find("error"); e != body.end()) {
        if (e->is_string()) detail = e->get<std::string>();
        if (e->is_object())
          if (auto m = e->find("message"); m != e->end() && m->is_string()) detail = m->get<std::string>();
      }
    }
    const std::string said = detail.empty() ? "" : ": " + detail;
    // Answered as 502 and not passed on as 401 or 403, which would tell the caller that their own
    // sign-in had failed.
    if (response.status == 401 || response.status == 403)
      throw Refusal(502, "providerRefusedKey", provider + " refused the backend's key" + said);
    if (response.status == 456 || response.status == 402)
      throw Refusal(503, "providerQuotaExceeded", provider + " says the account's quota is used up" + said);
    throw Refusal(502, "providerRefused", provider + " refused the request (" + std::to_string(response.status) + ")" + said);
  }
}

Backend::Backend(BackendSettings settings, BackendServices services)
    : impl_(std::make_unique<Impl>(Impl{std::move(settings), std::move(services)})) {}

// Defined here, where Impl is a complete type, because destroying or assigning the owning pointer
// needs it. A Backend that was moved from holds no Impl and must not be called.
Backend::~Backend() = default;
Backend::Backend(Backend&&) noexcept = default;
Backend& Backend::operator=(Backend&&) noexcept = default;

// The reference is into Impl and lasts as long as this Backend holds it.
const BackendSettings& Backend::settings() const { return impl_->settings; }

namespace {
// noEndpoint is not a credential but the answer for a method and path that no route takes.
enum class Credential { none, idToken, importKey, noEndpoint };

// What a request with a body must show before it is read, by its endpoint (as handle() routes them).
Credential credentialOf(const BackendRequest& request) {
  const auto& path = request.path;
  if (request.method == http::Method::post) {
    // These two carry no ID token in their head; what they accept is decided by their endpoints
    // once the body is there.
    if (path == "/api/translation_job_callback/v1/gengo" || path == "/api/github/v1/connections/callback/confirm")
      return Credential::none;
    // Must list each signed-in POST route of handle(). A route added there but not here is
    // answered 404 by refuseHead() before its body is read.
    static const char* const kSignedIn[] = {
        "/api/batch_translate/v1",          "/api/v1/translation",
        "/api/v1/deepl_translation",        "/api/v1/chatgpt_translation",
        "/api/createapikey/v1",             "/api/notify_user/v1",
        "/api/messaging/v1/registration",   "/api/messaging/v1/invitation",
        "/api/messaging/v1/task_notice",    "/api/stripecustomer/v1",
        "/api/v1/ephemeralkey",             "/api/v1/authorize_payment",
        "/api/v1/cancel_payment",           "/api/human_translation/v1/quote",
        "/api/human_translation/v1/jobs",   "/api/github/v1/pull_requests/create",
        "/api/github/v1/connections",       "/api/github/v1/connections/disconnect"};
    for (const char* p : kSignedIn)
      if (path == p) return Credential::idToken;
    // The size test asks for at least one character between the two parts, so a path with no
    // project id is no endpoint.
    constexpr std::string_view kProjects = "/api/v1/projects/", kImport = "/keys/import";
    if (path.rfind(kProjects, 0) == 0 && path.size() > kProjects.size() + kImport.size() &&
        path.compare(path.size() - kImport.size(), kImport.size(), kImport) == 0)
      return Credential::importKey;
    return Credential::noEndpoint;
  }
  if (request.method == http::Method::del && path.rfind("/api/delete_user/v1/", 0) == 0) return Credential::idToken;
  // The other endpoints take no body: what one carries is read past by the listener.
  if (request.method == http::Method::get) return Credential::none;
  return Credential::noEndpoint;
}
}  // namespace

// nullopt means the body may be read, not that the request is allowed: the endpoint still makes
// its own checks in handle().
std::optional<BackendResponse> Backend::refuseHead(const BackendRequest& head) const {
  try {
    switch (credentialOf(head)) {
      case Credential::none:
        return std::nullopt;
      case Credential::noEndpoint:
        throw Refusal(404, "notFound", "the backend has no endpoint " + std::string(http::methodName(head.method)) + " " + head.path);
      case Credential::importKey:
        // Checks the key for the import scope at this point, so a caller without one cannot make
        // the backend take in a large body.
        impl_->authenticateApiKey(head, kImportKeysScope);
        return std::nullopt;
      case Credential::idToken:
        break;
    }
    // The token's signature and age; the caller's records are read with the body.
    impl_->signedInUid(head);
    return std::nullopt;
  } catch (const Refusal& r) {
    return refusalResponse(r);
  } catch (const std::exception& e) {
    return refusalResponse(Refusal(503, "unavailable", std::string("the backend could not finish: ") + e.what()));
  }
}

BackendResponse Backend::handle(const BackendRequest& request) const {
  try {
    // A body of exactly 8 * 1024 * 1024 bytes, 8388608, still passes.
    if (request.body.size() > kMaxBody) throw Refusal(413, "requestTooLarge", "the request is larger than the backend takes (8 MB)");
    const auto& path = request.path;
    const bool post = request.method == http::Method::post;
    if (post && path == "/api/batch_translate/v1") return translateBatch(*impl_, request);
    if (post && path == "/api/v1/translation") return translateSingle(*impl_, request, "google");
    if (post && path == "/api/v1/deepl_translation") return translateSingle(*impl_, request, "deepl");
    if (post && path == "/api/v1/chatgpt_translation") return translateSingle(*impl_, request, "chatgpt");
    if (post && path == "/api/createapikey/v1") return createApiKey(*impl_, request);
    if (post && path == "/api/notify_user/v1") return notifyUser(*impl_, request);
    if (post && path == "/api/translation_job_callback/v1/gengo") return translationJobCallback(*impl_, request);
    if (post && path == "/api/messaging/v1/registration") return registerInstallation(*impl_, request);
    if (post && path == "/api/messaging/v1/invitation") return sendInvitation(*impl_, request);
    if (post && path == "/api/messaging/v1/task_notice") return sendTaskNotice(*impl_, request);
    if (post && path == "/api/stripecustomer/v1") return stripeCustomer(*impl_, request);
    if (post && path == "/api/v1/ephemeralkey") return ephemeralKey(*impl_, request);
    if (post && path == "/api/v1/authorize_payment") return authorizePayment(*impl_, request);
    if (post && path == "/api/v1/cancel_payment") return cancelPayment(*impl_, request);
    if (post && path == "/api/human_translation/v1/quote") return humanTranslationQuote(*impl_, request);
    if (post && path == "/api/human_translation/v1/jobs") return humanTranslationJobs(*impl_, request);
    if (post && path == "/api/github/v1/pull_requests/create") return gitPullRequest(*impl_, request);
    if (post && path == "/api/github/v1/connections") return gitConnectionStart(*impl_, request);
    if (post && path == "/api/github/v1/connections/disconnect") return gitDisconnect(*impl_, request);
    if (post && path == "/api/github/v1/connections/callback/confirm") return gitConnectionConfirm(*impl_, request);
    const bool get = request.method == http::Method::get;
    if (get && path == "/api/github/v1/connections/callback") return gitConnectionCallback(*impl_, request);
    if (get && path == "/api/github/v1/connections/callback/open") return gitConnectionOpen(*impl_, request);
    constexpr std::string_view kRepos = "/api/github/v1/repos/", kBranches = "/api/github/v1/branches/";
    if (get && path.rfind(kRepos, 0) == 0) {
      // The rest is "<first>/<account>", divided at the first slash. "x/a%20b" gives "x", passed
      // on as sent, and "a b"; a further slash in the account makes percentDecoded() answer 404.
      const std::string rest = path.substr(kRepos.size());
      const auto slash = rest.find('/');
      if (slash == std::string::npos) throw Refusal(404, "notFound", "the address names no account");
      return gitRepositories(*impl_, request, rest.substr(0, slash), percentDecoded(rest.substr(slash + 1)));
    }
    if (get && path.rfind(kBranches, 0) == 0) return gitBranches(*impl_, request, percentDecoded(path.substr(kBranches.size())));
    // "/api/v1/projects/<id>/keys/export" and ".../keys/import", for API-key holders.
    constexpr std::string_view kProjects = "/api/v1/projects/", kExport = "/keys/export", kImport = "/keys/import";
    // Gives the decoded id between the prefix and `tail`, or nullopt when the path has another
    // shape. "/api/v1/projects/p1/keys/export" has 31 characters; less 17 for the prefix and 12
    // for the tail, two remain: "p1".
    const auto projectBefore = [&](std::string_view tail) -> std::optional<std::string> {
      if (path.rfind(kProjects, 0) != 0 || path.size() <= kProjects.size() + tail.size() ||
          path.compare(path.size() - tail.size(), tail.size(), tail) != 0)
        return std::nullopt;
      return percentDecoded(path.substr(kProjects.size(), path.size() - kProjects.size() - tail.size()));
    };
    // The id is decoded before the method is looked at, so a broken escape in it is refused with
    // 400 whatever the method.
    if (auto project = projectBefore(kExport); get && project) return exportKeys(*impl_, request, *project);
    if (auto project = projectBefore(kImport); post && project) return importKeys(*impl_, request, *project);
    constexpr std::string_view kDeleteUser = "/api/delete_user/v1/";
    if (request.method == http::Method::del && path.rfind(kDeleteUser, 0) == 0)
      return deleteUser(*impl_, request, percentDecoded(path.substr(kDeleteUser.size())));
    // Also reached by a known path with the wrong method, which gets the same 404.
    throw Refusal(404, "notFound", "the backend has no endpoint " + std::string(http::methodName(request.method)) + " " + path);
  } catch (const Refusal& r) {
    return refusalResponse(r);
  } catch (const std::exception& e) {
    return refusalResponse(Refusal(503, "unavailable", std::string("the backend could not finish: ") + e.what()));
  }
}

}  // namespace platform::backend
