/*
 * Stands in for three outside web services during end-to-end tests: a human-translation service, a
 * card-payment service and a Git host. Each fake registers handlers on its own server, checks the
 * caller's credentials first, and keeps what it was sent in members guarded by mutex_, which tests
 * read back as copies. Some routes come into being as the run goes on, when a job is delivered or
 * an intent, card or pull request is made. DeliveryServices ties the three together, handing their
 * addresses and keys to the program through environment variables and to the backend through a
 * JSON settings file.
 */
#include "Tavrine/e2e/DeliveryTestSupport.h"

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "Tavrine/shared/BuildSettings.h"
#include "platform/crypto/Crypto.h"
#include "platform/json/ParseJson.h"

namespace tavrine::e2e {

using nlohmann::json;
using platform::http::test::CannedResponse;
using platform::http::test::RecordedRequest;

namespace {

// Undoes form encoding in one pass: "a%2Bb+c" becomes "a+b c". A percent sign that is not followed
// by two hex digits, such as the one in "50%" or "%zz", is kept as it stands. Checking both digits
// beforehand also keeps std::stoi from throwing.
std::string decoded(const std::string& s) {
  std::string d;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '+') {
      d += ' ';
    } else if (s[i] == '%' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
               std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
      d += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
      // Skips the two digits just used; the loop's own step passes the percent sign.
      i += 2;
    } else {
      d += s[i];
    }
  }
  return d;
}

// The inverse of decoded() for values this code sends. A space goes out as %20 rather than '+',
// and text is encoded byte by byte, so "é" in UTF-8 becomes %C3%A9.
std::string formEncoded(const std::string& text) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned so that std::isalnum gets a value it accepts, and so that c >>
  // 4 stays within 0 to 15 for bytes above 127.
  for (unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

CannedResponse jsonAnswer(int status, const json& body) { return {status, body.dump()}; }

// Handlers test the result with is_object() before they read members, because value() on JSON that
// is not an object throws.
json parsedOr(const std::string& text) { return platform::parseJsonOrDiscarded(text); }

// Turns the URL alphabet of base64 back into the ordinary one and restores the padding that tokens
// leave out. A 256-byte RSA signature, for example, arrives as 342 characters and needs two '=' to
// reach 344. Text that cannot be decoded gives an empty string, which then fails as a signature or
// as a JSON object in appSigned().
std::string base64UrlToBytes(std::string text) {
  for (auto& c : text) {
    if (c == '-') c = '+';
    if (c == '_') c = '/';
  }
  while (text.size() % 4) text += '=';
  auto bytes = platform::crypto::base64Decode(text);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

}  // namespace

// Splits a form body or a query string into decoded names and values. The split happens before
// decoding, so an encoded '&' or '=' stays inside its value. "a=1&b" gives a the value "1" and b
// an empty one; when a name comes twice the last value stays.
std::map<std::string, std::string> formFields(const std::string& text) {
  std::map<std::string, std::string> out;
  std::size_t at = 0;
  // The bound is inclusive, yet the loop ends: once no '&' is left, amp is the text's size and the
  // next start lies one past it. Empty text makes one turn and adds nothing.
  while (at <= text.size()) {
    std::size_t amp = text.find('&', at);
    if (amp == std::string::npos) amp = text.size();
    const std::string pair = text.substr(at, amp - at);
    if (!pair.empty()) {
      // Cuts at the first '=', so later ones belong to the value.
      const auto eq = pair.find('=');
      out[decoded(pair.substr(0, eq))] = eq == std::string::npos ? std::string() : decoded(pair.substr(eq + 1));
    }
    at = amp + 1;
  }
  return out;
}

// ---- the human-translation service

FakeTranslationService::FakeTranslationService(std::string publicKeyIn, std::string privateKeyIn)
    : publicKey(std::move(publicKeyIn)), privateKey(std::move(privateKeyIn)) {
  // This service reports errors inside a 200 answer, through "opstat", so a caller has to read the
  // body to notice a refusal. The handlers hold this object's address, so it has to stay in place
  // while the server can still call them.
  auto refusal = [] {
    return jsonAnswer(200, {{"opstat", "error"}, {"err", {{"code", 1100}, {"msg", "api_sig is a required field"}}}});
  };
  // Prices the jobs and keeps nothing but a count of quotes; no job is stored until the order
  // route is called.
  server.onRequest("POST", "/v2/translate/service/quote", [this, refusal](const RecordedRequest& r) {
    const auto fields = formFields(r.body);
    // The check comes before mutex_ is taken, since signedByAccount() locks it itself to count a
    // refusal.
    if (!signedByAccount(fields)) return refusal();
    const auto data = parsedOr(fields.count("data") ? fields.at("data") : std::string());
    if (!data.is_object() || !data.contains("jobs") || !data["jobs"].is_object())
      return jsonAnswer(200, {{"opstat", "error"}, {"err", {{"code", 1150}, {"msg", "\"jobs\" is required"}}}});
    json jobs = json::object();
    for (const auto& [key, job] : data["jobs"].items()) {
      const std::string source = job.value("body_src", "");
      // A word a credit's tenth, as a plain tier prices it.
      long words = 1;
      // Words are counted as spaces plus one, so even an empty source is billed as one word.
      for (char c : source) words += c == ' ';
      // Built from whole numbers to avoid rounding: 25 words give 25 / 10 = 2 and 25 % 10 = 5, and
      // with the closing zero "2.50".
      const std::string credits = std::to_string(words / 10) + "." + std::to_string(words % 10) + "0";
      // The answer is filed under the caller's own job key and carries its custom_data back, so
      // the caller can match prices to texts.
      jobs[key] = {{"custom_data", job.value("custom_data", "")}, {"unit_count", words}, {"eta", 3600},
                   {"currency", "USD"}, {"type", "text"}, {"lc_src_detected", job.value("lc_src", "")},
                   {"credits", credits}};
    }
    std::lock_guard lock(mutex_);
    ++quotes_;
    auto answer = jsonAnswer(200, {{"opstat", "ok"}, {"response", {{"jobs", jobs}}}});
    // The wait is put on the answer instead of being slept here, so mutex_ is not held meanwhile.
    // The value is read afresh for each quote, which lets a test change it between requests.
    answer.delay = std::chrono::milliseconds(quoteDelayMs.load());
    return answer;
  });
  // Takes an order: one order number for the request and one job number for each text. The jobs
  // wait in jobs_ until deliverJobs() sends them, and the answer names the order, not the jobs.
  server.onRequest("POST", "/v2/translate/jobs", [this, refusal](const RecordedRequest& r) {
    const auto fields = formFields(r.body);
    if (!signedByAccount(fields)) return refusal();
    const auto data = parsedOr(fields.count("data") ? fields.at("data") : std::string());
    if (!data.is_object() || !data.contains("jobs") || !data["jobs"].is_object())
      return jsonAnswer(200, {{"opstat", "error"}, {"err", {{"code", 1150}, {"msg", "\"jobs\" is required"}}}});
    std::lock_guard lock(mutex_);
    const int order = nextOrder_++;
    long credits = 0;
    for (const auto& [key, job] : data["jobs"].items()) {
      Job made;
      made.number = std::to_string(nextJob_++);
      made.customData = job.value("custom_data", "");
      made.source = job.value("body_src", "");
      made.targetLanguage = job.value("lc_tgt", "");
      made.callbackUrl = job.value("callback_url", "");
      // A test may supply its own translate function; otherwise the text is marked with its
      // language, as in "[de] Hello". The function runs with mutex_ held, so it must not call
      // jobs(), quotes() or anything else here that takes the lock.
      made.translation = translate ? translate(made.source, made.targetLanguage)
                                   : "[" + made.targetLanguage + "] " + made.source;
      jobs_.push_back(std::move(made));
      // An order costs one credit a job whatever its length, unlike the quote: three jobs are
      // reported as "3.00".
      ++credits;
    }
    return jsonAnswer(200, {{"opstat", "ok"},
                            {"response",
                             {{"job_count", static_cast<long>(data["jobs"].size())},
                              {"order_id", order},
                              {"credits_used", std::to_string(credits) + ".00"},
                              {"currency", "USD"}}}});
  });
}

// Accepts a request whose api_key is the account's public key and whose api_sig is the hex
// HMAC-SHA1 of the ts text, keyed with the private key. All three fields have to be present. A
// refusal is counted here, so refusedRequests() tells of failed signatures and not of malformed
// orders.
bool FakeTranslationService::signedByAccount(const std::map<std::string, std::string>& fields) const {
  auto key = fields.find("api_key"), sig = fields.find("api_sig"), ts = fields.find("ts");
  bool ok = key != fields.end() && sig != fields.end() && ts != fields.end() && key->second == publicKey;
  if (ok) {
    const auto mac = platform::crypto::hmacSha1(platform::crypto::asBytes(privateKey), platform::crypto::asBytes(ts->second));
    // Compared as text, so the caller's hex has to use the same letter case as toHex().
    ok = platform::crypto::toHex(mac) == sig->second;
  }
  if (!ok) {
    std::lock_guard lock(mutex_);
    // The check is const for its callers, while the count still has to change, hence the cast. It
    // is made under the lock that refusedRequests() also takes.
    const_cast<FakeTranslationService*>(this)->refused_++;
  }
  return ok;
}

// Plays the service finishing its work: posts each undelivered job to its callback address through
// the caller's post function, which returns the HTTP status. A job counts as delivered on a 2xx
// status; any other leaves it pending, so a later call offers it again. Returns how many were
// taken this time.
int FakeTranslationService::deliverJobs(const std::function<int(const std::string&, const std::string&)>& post) {
  // The pending jobs are copied and the lock dropped before posting. The receiver may call this
  // service back while post is still running, and those handlers need mutex_ themselves.
  std::vector<Job> pending;
  {
    std::lock_guard lock(mutex_);
    for (const auto& j : jobs_)
      if (!j.delivered) pending.push_back(j);
  }
  int taken = 0;
  // The job's own route is registered before the post, so it already answers if the receiver asks
  // during the callback. The handler holds a copy of the job, as pending is gone once this
  // function returns.
  for (const auto& job : pending) {
    // The backend asks for the job it is told of, signed with the account's keys.
    server.onRequest("GET", "/v2/translate/job/" + job.number, [this, job](const RecordedRequest& r) {
      // A GET has its signature fields in the query, not in a body.
      if (!signedByAccount(formFields(r.query)))
        return jsonAnswer(200, {{"opstat", "error"}, {"err", {{"code", 1100}, {"msg", "api_sig is a required field"}}}});
      return jsonAnswer(200, {{"opstat", "ok"},
                              {"response",
                               {{"job",
                                 {{"job_id", job.number}, {"custom_data", job.customData}, {"status", "approved"},
                                  {"body_src", job.source}, {"body_tgt", job.translation},
                                  {"lc_tgt", job.targetLanguage}}}}}});
    });
    const json told{{"job_id", job.number}, {"custom_data", job.customData}, {"status", "approved"},
                    {"body_tgt", job.translation}};
    // The JSON travels as one form field, so it is encoded: an '&' or '=' in a translation would
    // otherwise cut it short.
    const int status = post(job.callbackUrl, "job=" + formEncoded(told.dump()));
    if (status >= 200 && status < 300) {
      ++taken;
      std::lock_guard lock(mutex_);
      // Looks the job up again by number, because jobs_ may have grown during the post, when the
      // lock was not held.
      for (auto& j : jobs_)
        if (j.number == job.number) j.delivered = true;
    }
  }
  return taken;
}

// Returns a copy made under the lock, so a test can go through it while handlers add more jobs.
std::vector<FakeTranslationService::Job> FakeTranslationService::jobs() const {
  std::lock_guard lock(mutex_);
  return jobs_;
}
int FakeTranslationService::quotes() const {
  std::lock_guard lock(mutex_);
  return quotes_;
}
int FakeTranslationService::refusedRequests() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

// ---- the card-payment service

FakePaymentService::FakePaymentService(std::string secretKeyIn, std::string publishableKeyIn)
    : secretKey(std::move(secretKeyIn)), publishableKey(std::move(publishableKeyIn)) {
  // Three credentials are told apart below: the secret key for the backend, the publishable key
  // for making cards and confirming, and the ephemeral secret for listing and attaching cards.
  auto unauthorised = [] {
    return jsonAnswer(401, {{"error", {{"type", "invalid_request_error"}, {"message", "Invalid API Key provided"}}}});
  };
  // There is one customer, whose id is fixed; creating and updating it both answer with that id
  // and store nothing.
  const std::string customer = std::string("/v1/customers/") + customerId;
  // The backend's side.
  server.onRequest("POST", "/v1/customers", [this, unauthorised](const RecordedRequest& r) {
    if (!bearer(r, secretKey)) return unauthorised();
    return jsonAnswer(200, {{"id", customerId}, {"object", "customer"}});
  });
  server.onRequest("POST", customer, [this, unauthorised](const RecordedRequest& r) {
    if (!bearer(r, secretKey)) return unauthorised();
    return jsonAnswer(200, {{"id", customerId}, {"object", "customer"}});
  });
  // Exchanges the backend's secret key for the ephemeral secret that the program then has to
  // present on the customer's card routes.
  server.onRequest("POST", "/v1/ephemeral_keys", [this, unauthorised](const RecordedRequest& r) {
    if (!bearer(r, secretKey)) return unauthorised();
    if (formFields(r.body)["customer"] != customerId)
      return jsonAnswer(404, {{"error", {{"type", "invalid_request_error"}, {"message", "No such customer"}}}});
    std::lock_guard lock(mutex_);
    return jsonAnswer(200, {{"id", "ephkey_road"},
                            {"object", "ephemeral_key"},
                            {"secret", ephemeralSecret_},
                            {"associated_objects", json::array({{{"id", customerId}, {"type", "customer"}}})}});
  });
  // Creates a held payment. With a repeated Idempotency-Key the first intent is answered again,
  // with the status it has by now, and no second one is stored. That lookup comes before the field
  // checks, so a retry is matched by its key alone.
  server.onRequest("POST", "/v1/payment_intents", [this, unauthorised](const RecordedRequest& r) {
    if (!bearer(r, secretKey)) return unauthorised();
    auto fields = formFields(r.body);
    const std::string key = r.header("Idempotency-Key").value_or("");
    std::unique_lock lock(mutex_);
    for (const auto& i : intents_)
      if (!key.empty() && i.idempotencyKey == key)
        return jsonAnswer(200, {{"id", i.id}, {"object", "payment_intent"}, {"client_secret", i.clientSecret}, {"status", i.status}});
    // A missing field reads as an empty string here, so leaving out capture_method is refused as
    // well.
    if (fields["capture_method"] != "manual")
      return jsonAnswer(400, {{"error", {{"type", "invalid_request_error"}, {"message", "the road expects held payments"}}}});
    Intent intent;
    // Numbered from the count so far: the first is pi_road1, and its client secret is built from
    // that id.
    intent.id = "pi_road" + std::to_string(intents_.size() + 1);
    intent.clientSecret = intent.id + "_secret_road";
    // Text that is not a number becomes 0 instead of an error.
    intent.amount = std::atol(fields["amount"].c_str());
    intent.currency = fields["currency"];
    intent.idempotencyKey = key;
    intents_.push_back(intent);
    // The lock is released before new routes are registered. The answer below uses the local
    // intent, which stays valid if another request makes intents_ grow.
    lock.unlock();
    serveIntent(intent.id);
    return jsonAnswer(200, {{"id", intent.id},
                            {"object", "payment_intent"},
                            {"client_secret", intent.clientSecret},
                            {"amount", intent.amount},
                            {"currency", intent.currency},
                            {"capture_method", "manual"},
                            {"status", intent.status}});
  });
  // The program's side.
  server.onRequest("GET", customer + "/payment_methods", [this, unauthorised](const RecordedRequest& r) {
    if (!bearer(r, ephemeralSecret_)) return unauthorised();
    std::lock_guard lock(mutex_);
    json data = json::array();
    for (const auto& c : cards_)
      data.push_back({{"id", c.id}, {"object", "payment_method"}, {"type", "card"},
                      {"card", {{"brand", "visa"}, {"last4", c.label.substr(c.label.size() - 4)}}}});
    return jsonAnswer(200, {{"object", "list"}, {"data", data}});
  });
  // Makes a card from its number without tying it to the customer. The new id gets its own attach
  // route, and the card enters cards_ when that route is called, after which an intent can be
  // confirmed with it.
  server.onRequest("POST", "/v1/payment_methods", [this, unauthorised](const RecordedRequest& r) {
    if (!bearer(r, publishableKey)) return unauthorised();
    auto fields = formFields(r.body);
    const std::string number = fields["card[number]"];
    std::unique_lock lock(mutex_);
    // The declined number is tested first, so it is counted and answered with 402 whatever the
    // other fields hold.
    if (number == declinedCard) {
      ++declined_;
      return jsonAnswer(402, {{"error", {{"type", "card_error"}, {"code", "card_declined"}, {"message", "Your card was declined."}}}});
    }
    // The length check also protects the substr calls below, which take the last four characters
    // and would start out of range on a shorter text.
    if (fields["type"] != "card" || number.size() < 12)
      return jsonAnswer(400, {{"error", {{"type", "card_error"}, {"code", "incorrect_number"}, {"message", "Your card number is incomplete."}}}});
    // madeCards_ exists to number the cards: ids grow with each card made, whether or not it is
    // attached later.
    Card made{"pm_road" + std::to_string(madeCards_.size() + 1), "Visa " + number.substr(number.size() - 4)};
    madeCards_.push_back(made);
    lock.unlock();
    // Registered after the lock is released, with its own copy of the card.
    server.onRequest("POST", "/v1/payment_methods/" + made.id + "/attach", [this, made, unauthorised](const RecordedRequest& r) {
      if (!bearer(r, ephemeralSecret_)) return unauthorised();
      if (formFields(r.body)["customer"] != customerId)
        return jsonAnswer(404, {{"error", {{"type", "invalid_request_error"}, {"message", "No such customer"}}}});
      std::lock_guard lock(mutex_);
      cards_.push_back(made);
      return jsonAnswer(200, {{"id", made.id}, {"object", "payment_method"}, {"customer", customerId}});
    });
    return jsonAnswer(200, {{"id", made.id}, {"object", "payment_method"}, {"type", "card"},
                            {"card", {{"brand", "visa"}, {"last4", number.substr(number.size() - 4)}}}});
  });
}

// Registers the routes of one intent, which find it in intents_ by id on each request so that they
// see its current state. Confirming moves the status to requires_capture, and capturing moves it
// on to succeeded. Cancelling works before or after confirmation, but not once the intent is
// succeeded or canceled.
void FakePaymentService::serveIntent(const std::string& id) {
  auto unauthorised = [] {
    return jsonAnswer(401, {{"error", {{"type", "invalid_request_error"}, {"message", "Invalid API Key provided"}}}});
  };
  // Leaves the client secret out; the read route adds it for the backend.
  auto view = [](const Intent& i) {
    return json{{"id", i.id}, {"object", "payment_intent"}, {"status", i.status}, {"amount", i.amount},
                {"currency", i.currency}, {"payment_method", i.paymentMethod}};
  };
  const std::string path = "/v1/payment_intents/" + id;
  // The program confirms with the publishable key and the intent's client secret.
  server.onRequest("POST", path + "/confirm", [this, id, view, unauthorised](const RecordedRequest& r) {
    if (!bearer(r, publishableKey)) return unauthorised();
    auto fields = formFields(r.body);
    std::lock_guard lock(mutex_);
    for (auto& i : intents_) {
      if (i.id != id) continue;
      if (fields["client_secret"] != i.clientSecret)
        return jsonAnswer(400, {{"error", {{"type", "invalid_request_error"}, {"message", "No such payment_intent."}}}});
      bool known = false;
      // Looks in cards_, so a card that was made but not attached is unknown here.
      for (const auto& c : cards_) known = known || c.id == fields["payment_method"];
      if (!known)
        return jsonAnswer(400, {{"error", {{"type", "invalid_request_error"}, {"message", "No such PaymentMethod."}}}});
      // Confirming a second time is refused, since the first one has already moved the status on.
      if (i.status != "requires_payment_method" && i.status != "requires_confirmation")
        return jsonAnswer(400, {{"error", {{"type", "invalid_request_error"}, {"message", "This PaymentIntent cannot be confirmed."}}}});
      i.paymentMethod = fields["payment_method"];
      i.status = "requires_capture";
      return jsonAnswer(200, view(i));
    }
    return jsonAnswer(404, {{"error", {{"type", "invalid_request_error"}, {"message", "No such payment_intent."}}}});
  });
  // Read by the backend (secret key), or by the program with the client secret.
  server.onRequest("GET", path, [this, id, view, unauthorised](const RecordedRequest& r) {
    // Compared here without bearer(), which would count a refusal each time the program reads with
    // its publishable key. Only a request that matches neither key gets counted.
    const bool backendAsks = r.header("Authorization").value_or("") == "Bearer " + secretKey;
    if (!backendAsks && !bearer(r, publishableKey)) return unauthorised();
    std::lock_guard lock(mutex_);
    for (const auto& i : intents_) {
      if (i.id != id) continue;
      // A wrong client secret leaves the loop and gets the same 404 as an unknown id.
      if (!backendAsks && formFields(r.query)["client_secret"] != i.clientSecret) break;
      auto shown = view(i);
      if (backendAsks) shown["client_secret"] = i.clientSecret;
      return jsonAnswer(200, shown);
    }
    return jsonAnswer(404, {{"error", {{"type", "invalid_request_error"}, {"message", "No such payment_intent."}}}});
  });
  // Capture and cancel share one handler and differ in the statuses they accept and the counter
  // they raise. The step name is copied into each handler, because the loop variable does not
  // outlive its turn.
  for (const std::string step : {"capture", "cancel"})
    server.onRequest("POST", path + "/" + step, [this, id, step, view, unauthorised](const RecordedRequest& r) {
      if (!bearer(r, secretKey)) return unauthorised();
      const std::string key = r.header("Idempotency-Key").value_or("");
      std::lock_guard lock(mutex_);
      // A repeated key gets the stored answer word for word, and neither the status nor the
      // counters change. Without this a retried capture would find the intent succeeded and get a
      // 400. The map is shared by both steps and all intents, so each step on each intent needs a
      // key of its own.
      if (auto seen = stepAnswers_.find(key); !key.empty() && seen != stepAnswers_.end()) return CannedResponse{200, seen->second};
      for (auto& i : intents_) {
        if (i.id != id) continue;
        const bool capture = step == "capture";
        // A capture needs a confirmed intent, while a cancel needs one that has not ended.
        if (capture ? i.status != "requires_capture" : (i.status == "succeeded" || i.status == "canceled"))
          return jsonAnswer(400, {{"error", {{"type", "invalid_request_error"},
                                             {"message", "This PaymentIntent's status is " + i.status + "."}}}});
        i.status = capture ? "succeeded" : "canceled";
        ++(capture ? i.captures : i.cancellations);
        const std::string answer = view(i).dump();
        // Stored on success alone, so a step refused for its status is judged afresh when it is
        // tried again with the same key.
        if (!key.empty()) stepAnswers_[key] = answer;
        return CannedResponse{200, answer};
      }
      return jsonAnswer(404, {{"error", {{"type", "invalid_request_error"}, {"message", "No such payment_intent."}}}});
    });
}

// Compares the Authorization header with "Bearer " plus the key and counts a mismatch. It locks
// mutex_ itself, so handlers call it before taking the lock.
bool FakePaymentService::bearer(const RecordedRequest& r, const std::string& key) {
  std::string expected;
  {
    // The key comes by reference and may be the member ephemeralSecret_, so it is read under the
    // lock.
    std::lock_guard lock(mutex_);
    expected = "Bearer " + key;
  }
  if (r.header("Authorization").value_or("") == expected) return true;
  std::lock_guard lock(mutex_);
  ++refused_;
  return false;
}

std::vector<FakePaymentService::Card> FakePaymentService::cards() const {
  std::lock_guard lock(mutex_);
  return cards_;
}
std::vector<FakePaymentService::Intent> FakePaymentService::intents() const {
  std::lock_guard lock(mutex_);
  return intents_;
}
int FakePaymentService::declinedAttempts() const {
  std::lock_guard lock(mutex_);
  return declined_;
}
int FakePaymentService::refusedRequests() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

// ---- the Git host

FakeGitHost::FakeGitHost(std::string appIdIn, std::string ownerIn, std::string repositoryIn)
    : appId(std::move(appIdIn)), owner(std::move(ownerIn)), repository(std::move(repositoryIn)) {
  // The app's key pair.
  EVP_PKEY* key = EVP_RSA_gen(2048);
  // Writes one half of the key pair as PEM text through a memory BIO. The private key is written
  // without a passphrase.
  auto pem = [key](bool isPrivate) {
    BIO* bio = BIO_new(BIO_s_mem());
    if (isPrivate) PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    else PEM_write_bio_PUBKEY(bio, key);
    char* data = nullptr;
    const long n = BIO_get_mem_data(bio, &data);
    // Copied by length before BIO_free, because data points into the BIO's own buffer, which is
    // not closed by a zero.
    std::string text(data, static_cast<std::size_t>(n));
    BIO_free(bio);
    return text;
  };
  // A new pair is made for each fake. The private half goes into the backend's settings and the
  // public half stays here to check the tokens in appSigned().
  privateKeyPem_ = pem(true);
  publicKeyPem_ = pem(false);
  EVP_PKEY_free(key);
  // The repository starts with one commit on an empty tree. Later contents are found by following
  // a branch in refs_ to a commit, its tree, the tree's paths and their blobs.
  commits_["c0ffee0"] = "7ree0";
  trees_["7ree0"] = {};

  auto unauthorised = [] { return jsonAnswer(401, {{"message", "Bad credentials"}}); };
  auto notFound = [] { return jsonAnswer(404, {{"message", "Not Found"}}); };
  // Copied into the handlers that answer with it, since this local ends with the constructor.
  const json installation{{"id", installationId}, {"account", {{"login", owner}}}};
  for (const char* kind : {"/users/", "/orgs/"})
    server.onRequest("GET", kind + owner + "/installation", [this, installation, unauthorised](const RecordedRequest& r) {
      return appSigned(r) ? jsonAnswer(200, installation) : unauthorised();
    });
  // The user sign-in: the code buys the owner's person's token once, for the address it was issued with.
  server.onRequest("POST", "/login/oauth/access_token", [this](const RecordedRequest& r) {
    auto fields = formFields(r.body);
    std::lock_guard lock(mutex_);
    auto issued = codes_.find(fields["code"]);
    // The order matters: the end() test has to come before issued->second is read. The redirect
    // address must equal the one signInAsOwner() stored with the code. A failure is counted but
    // answered with 200 and an "error" member.
    if (r.header("Accept").value_or("") != "application/json" || fields["client_id"] != clientId ||
        fields["client_secret"] != clientSecret || issued == codes_.end() || issued->second != fields["redirect_uri"]) {
      ++refused_;
      return jsonAnswer(200, {{"error", "bad_verification_code"}, {"error_description", "The code passed is incorrect or expired."}});
    }
    // Erasing the code makes a second exchange of it fail.
    codes_.erase(issued);
    return jsonAnswer(200, {{"access_token", "ghu_road_owner"}, {"token_type", "bearer"}, {"scope", ""}});
  });
  server.onRequest("GET", "/user/installations", [this, installation, unauthorised](const RecordedRequest& r) {
    if (r.header("Authorization").value_or("") != "Bearer ghu_road_owner") {
      std::lock_guard lock(mutex_);
      ++refused_;
      return unauthorised();
    }
    // A copy is extended, because the captured installation is constant inside the handler. The
    // account id must stay equal to the one that /user answers, so that a caller comparing the two
    // finds the same person.
    json reached = installation;
    reached["account"]["type"] = "User";
    reached["account"]["id"] = 5150;
    reached["suspended_at"] = nullptr;
    return jsonAnswer(200, {{"total_count", 1}, {"installations", json::array({reached})}});
  });
  // The owner's person is the personal account itself, so may manage its installation.
  server.onRequest("GET", "/user", [this, unauthorised](const RecordedRequest& r) {
    if (r.header("Authorization").value_or("") != "Bearer ghu_road_owner") {
      std::lock_guard lock(mutex_);
      ++refused_;
      return unauthorised();
    }
    return jsonAnswer(200, {{"login", owner}, {"id", 5150}, {"type", "User"}});
  });
  // The app's signed token buys token_ here, and the repository routes below then ask for token_
  // through installationSigned().
  server.onRequest("POST", "/app/installations/" + std::to_string(installationId) + "/access_tokens",
                   [this, unauthorised](const RecordedRequest& r) {
                     if (!appSigned(r)) return unauthorised();
                     return jsonAnswer(201, {{"token", token_}, {"expires_at", "2099-01-01T00:00:00Z"}});
                   });
  const json repo{{"id", repositoryId},
                  {"name", repository},
                  {"full_name", owner + "/" + repository},
                  {"html_url", "https://git.example/" + owner + "/" + repository},
                  {"private", true},
                  {"default_branch", "main"},
                  {"owner", {{"login", owner}}}};
  server.onRequest("GET", "/installation/repositories", [this, repo, unauthorised](const RecordedRequest& r) {
    if (!installationSigned(r)) return unauthorised();
    return jsonAnswer(200, {{"total_count", 1}, {"repositories", json::array({repo})}});
  });
  // Addressed by the repository's number, while the Git routes further down go by owner and name.
  server.onRequest("GET", "/repositories/" + std::to_string(repositoryId) + "/branches",
                   [this, unauthorised](const RecordedRequest& r) {
                     if (!installationSigned(r)) return unauthorised();
                     std::lock_guard lock(mutex_);
                     json list = json::array();
                     for (const auto& [name, sha] : refs_)
                       list.push_back({{"name", name},
                                       {"commit", {{"sha", sha}, {"url", "https://git.example/commit/" + sha}}},
                                       {"protected", name == "main"}});
                     return jsonAnswer(200, list);
                   });
  const std::string base = "/repos/" + owner + "/" + repository;
  server.onRequest("GET", base + "/git/ref/heads/main", [this, unauthorised](const RecordedRequest& r) {
    if (!installationSigned(r)) return unauthorised();
    std::lock_guard lock(mutex_);
    return jsonAnswer(200, {{"ref", "refs/heads/main"}, {"object", {{"sha", refs_["main"]}, {"type", "commit"}}}});
  });
  // Serves the starting commit; a caller takes the tree id from here to send as base_tree.
  server.onRequest("GET", base + "/git/commits/c0ffee0", [this, unauthorised](const RecordedRequest& r) {
    if (!installationSigned(r)) return unauthorised();
    return jsonAnswer(200, {{"sha", "c0ffee0"}, {"tree", {{"sha", "7ree0"}}}});
  });
  server.onRequest("POST", base + "/git/blobs", [this, unauthorised](const RecordedRequest& r) {
    if (!installationSigned(r)) return unauthorised();
    const auto body = parsedOr(r.body);
    if (!body.is_object() || body.value("encoding", "") != "base64")
      return jsonAnswer(422, {{"message", "Invalid request."}});
    auto bytes = platform::crypto::base64Decode(body.value("content", ""));
    if (!bytes) return jsonAnswer(422, {{"message", "content is not valid Base64"}});
    std::lock_guard lock(mutex_);
    // next_ is shared by blobs, trees, commits and sign-in codes, so numbers are not reused among
    // them, and the prefix tells the kinds apart.
    const std::string sha = "b10b" + std::to_string(next_++);
    blobs_[sha] = std::string(bytes->begin(), bytes->end());
    return jsonAnswer(201, {{"sha", sha}, {"url", "https://git.example/blob/" + sha}});
  });
  // Builds a tree by laying the entries over a copy of base_tree: paths that are not named carry
  // over, and named ones are added or replaced. With a base holding a.txt, an entry for b.txt
  // gives a tree with both.
  server.onRequest("POST", base + "/git/trees", [this, unauthorised](const RecordedRequest& r) {
    if (!installationSigned(r)) return unauthorised();
    const auto body = parsedOr(r.body);
    std::lock_guard lock(mutex_);
    if (!body.is_object() || !trees_.count(body.value("base_tree", "")) || !body.contains("tree") || !body["tree"].is_array())
      return jsonAnswer(422, {{"message", "base_tree is not a tree"}});
    auto tree = trees_[body.value("base_tree", "")];
    for (const auto& entry : body["tree"]) {
      const std::string sha = entry.value("sha", "");
      // Each entry must name a blob posted before. A refusal midway leaves trees_ as it was, since
      // the copy has not been stored.
      if (!blobs_.count(sha)) return jsonAnswer(422, {{"message", "tree.sha " + sha + " is not a valid blob"}});
      tree[entry.value("path", "")] = sha;
    }
    const std::string sha = "7ree" + std::to_string(next_++);
    trees_[sha] = std::move(tree);
    return jsonAnswer(201, {{"sha", sha}});
  });
  // Records which tree the commit points to; the message and parents are not looked at.
  server.onRequest("POST", base + "/git/commits", [this, unauthorised](const RecordedRequest& r) {
    if (!installationSigned(r)) return unauthorised();
    const auto body = parsedOr(r.body);
    std::lock_guard lock(mutex_);
    if (!body.is_object() || !trees_.count(body.value("tree", "")))
      return jsonAnswer(422, {{"message", "tree is not a tree"}});
    const std::string sha = "c0" + std::to_string(next_++);
    commits_[sha] = body.value("tree", "");
    return jsonAnswer(201, {{"sha", sha}, {"tree", {{"sha", commits_[sha]}}}});
  });
  server.onRequest("POST", base + "/git/refs", [this, unauthorised](const RecordedRequest& r) {
    if (!installationSigned(r)) return unauthorised();
    const auto body = parsedOr(r.body);
    std::string ref = body.is_object() ? body.value("ref", "") : "";
    std::lock_guard lock(mutex_);
    // A body that is not an object left ref empty, so the prefix test fails first and
    // body.value(), which would throw, is not reached.
    if (ref.rfind("refs/heads/", 0) != 0 || !commits_.count(body.value("sha", "")))
      return jsonAnswer(422, {{"message", "Reference is not valid"}});
    // Drops the 11 characters of "refs/heads/", so "refs/heads/topic" is kept as "topic", the form
    // that the pull request route looks up.
    ref = ref.substr(11);
    if (refs_.count(ref)) return jsonAnswer(422, {{"message", "Reference already exists"}});
    refs_[ref] = body.value("sha", "");
    return jsonAnswer(201, {{"ref", "refs/heads/" + ref}, {"object", {{"sha", refs_[ref]}}}});
  });
  // Opens a pull request between two known branches, at most one for each head branch. The branch
  // must therefore have been made through the refs route beforehand.
  server.onRequest("POST", base + "/pulls", [this, base, unauthorised](const RecordedRequest& r) {
    if (!installationSigned(r)) return unauthorised();
    const auto body = parsedOr(r.body);
    std::lock_guard lock(mutex_);
    if (!body.is_object() || !refs_.count(body.value("head", "")) || !refs_.count(body.value("base", "")))
      return jsonAnswer(422, {{"message", "Validation Failed"}});
    for (const auto& p : pulls_)
      if (p.head == body.value("head", ""))
        return jsonAnswer(422, {{"message", "A pull request already exists for " + owner + ":" + p.head + "."}});
    PullRequest pr;
    pr.number = static_cast<int>(pulls_.size()) + 1;
    pr.title = body.value("title", "");
    pr.head = body.value("head", "");
    pr.base = body.value("base", "");
    pr.body = body.value("body", "");
    // Follows head branch, commit, tree and blobs to collect the whole tree's contents, including
    // files carried over from the base and not just the changed ones. They are taken at this
    // moment, so the record does not follow later changes.
    for (const auto& [path, sha] : trees_[commits_[refs_[pr.head]]]) pr.files[path] = blobs_[sha];
    pulls_.push_back(pr);
    // Each pull request gets its own label route, which echoes the names with one colour and
    // stores nothing.
    server.onRequest("POST", base + "/issues/" + std::to_string(pr.number) + "/labels", [this](const RecordedRequest& r) {
      if (!installationSigned(r)) return jsonAnswer(401, {{"message", "Bad credentials"}});
      const auto body = parsedOr(r.body);
      json labels = json::array();
      if (body.is_object() && body.contains("labels") && body["labels"].is_array())
        for (const auto& l : body["labels"]) labels.push_back({{"name", l}, {"color", "345BE1"}});
      return jsonAnswer(200, labels);
    });
    return jsonAnswer(201, {{"number", pr.number},
                            {"title", pr.title},
                            {"body", pr.body},
                            {"state", "open"},
                            {"html_url", "https://git.example/" + owner + "/" + repository + "/pull/" + std::to_string(pr.number)},
                            {"created_at", "2026-12-28T15:00:00Z"}});
  });
  server.onRequest("POST", base + "/labels", [this, unauthorised](const RecordedRequest& r) {
    if (!installationSigned(r)) return unauthorised();
    return jsonAnswer(201, parsedOr(r.body));
  });
  (void)notFound;
}

// Checks the app's own token in steps: split it at its dots, verify the signature, then read
// header and claims. Any failure is counted as a refusal. It locks mutex_ at the end, so it must
// not be called with the lock held.
bool FakeGitHost::appSigned(const RecordedRequest& r) {
  // "Bearer <header>.<claims>.<signature>", RS256 with the app's key, issued by the app, not expired.
  const std::string auth = r.header("Authorization").value_or("");
  bool ok = false;
  if (auth.rfind("Bearer ", 0) == 0) {
    const std::string jwt = auth.substr(7);
    const auto dot1 = jwt.find('.'), dot2 = jwt.rfind('.');
    // Different first and last dots mean that there are at least two of them, so all three parts
    // can be cut out.
    if (dot1 != std::string::npos && dot2 != dot1) {
      // The signature covers the header and claims in their encoded form, so the text is verified
      // as it was sent and not after decoding.
      const std::string input = jwt.substr(0, dot2), signature = base64UrlToBytes(jwt.substr(dot2 + 1));
      const auto header = parsedOr(base64UrlToBytes(jwt.substr(0, dot1)));
      const auto claims = parsedOr(base64UrlToBytes(jwt.substr(dot1 + 1, dot2 - dot1 - 1)));
      BIO* bio = BIO_new_mem_buf(publicKeyPem_.data(), static_cast<int>(publicKeyPem_.size()));
      EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
      // The parsed key does not depend on the BIO, so that can go at once. The frees further down
      // accept null, which covers a key that could not be read.
      BIO_free(bio);
      EVP_MD_CTX* ctx = EVP_MD_CTX_new();
      const bool verified = key && ctx && EVP_DigestVerifyInit(ctx, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                            EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                             reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
      EVP_MD_CTX_free(ctx);
      EVP_PKEY_free(key);
      const long now = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch()).count();
      // The is_object() tests stand before the value() calls they protect. A missing "exp" reads
      // as 0 and counts as expired. The expiry may lie at most 600 seconds ahead: if now is 1000,
      // 1600 passes and 1601 does not.
      ok = verified && header.is_object() && header.value("alg", "") == "RS256" && claims.is_object() &&
           claims.value("iss", "") == appId && claims.value("exp", 0L) > now && claims.value("exp", 0L) - now <= 600;
    }
  }
  if (!ok) {
    std::lock_guard lock(mutex_);
    ++refused_;
  }
  return ok;
}

// Plays the owner approving the sign-in page in a browser. It takes the address the backend sent
// the user to and returns the query for the redirect, with a new code and the caller's state. An
// address of another page, a wrong client id, an empty state or a redirect that is not https gives
// an empty string.
std::string FakeGitHost::signInAsOwner(const std::string& signInUrl) {
  const std::string page = server.url() + "/login/oauth/authorize?";
  if (signInUrl.rfind(page, 0) != 0) return {};
  auto fields = formFields(signInUrl.substr(page.size()));
  if (fields["client_id"] != clientId || fields["state"].empty() || fields["redirect_uri"].rfind("https://", 0) != 0) return {};
  std::lock_guard lock(mutex_);
  const std::string code = "road-code-" + std::to_string(next_++);
  // Remembered with its redirect address, which the token route compares when the code is
  // exchanged.
  codes_[code] = fields["redirect_uri"];
  // The state was decoded by formFields(), so it is encoded again; the code consists of letters,
  // digits and hyphens and needs none.
  return "code=" + code + "&state=" + formEncoded(fields["state"]);
}

// Checks for the token that the access_tokens route hands out. It holds mutex_ throughout, so
// handlers call it before locking.
bool FakeGitHost::installationSigned(const RecordedRequest& r) {
  std::lock_guard lock(mutex_);
  if (r.header("Authorization").value_or("") == "Bearer " + token_) return true;
  ++refused_;
  return false;
}

std::vector<FakeGitHost::PullRequest> FakeGitHost::pullRequests() const {
  std::lock_guard lock(mutex_);
  return pulls_;
}
int FakeGitHost::refusedRequests() const {
  std::lock_guard lock(mutex_);
  return refused_;
}

// ---- the three of them

DeliveryServices::DeliveryServices() {
  // Sets each value under both groups, so the program finds the fakes whichever of the two it
  // reads. The names are kept for the destructor. This object has to exist before the program
  // looks its settings up.
  auto set = [this](const std::string& name, const std::string& value) {
    for (const char* group : {"production.", "development."}) {
      const std::string variable = BuildSettings::environmentName(group + name);
      ::setenv(variable.c_str(), value.c_str(), 1);
      variables_.push_back(variable);
    }
  };
  // The program knows the payment service's address and publishable key; the
  // translation service's keys are the backend's alone.
  set("paymentServiceHost", payments.url());
  set("paymentPublishableKey", payments.publishableKey);
}

DeliveryServices::~DeliveryServices() {
  // Clears the variables, so that code running later in the same process is not pointed at servers
  // that are gone.
  for (const auto& v : variables_) ::unsetenv(v.c_str());
}

// Gathers the addresses and keys of the three fakes, so that the backend signs with what they
// check. The Git host's "url" and "webUrl" are the same, as one fake serves both its API and its
// sign-in; signInAsOwner() expects the page at that address.
std::string DeliveryServices::backendSettingsJson() const {
  return json{{"stripe", {{"secretKey", payments.secretKey}, {"url", payments.url()}}},
              {"gengo", {{"publicKey", translations.publicKey}, {"privateKey", translations.privateKey},
                         {"url", translations.url()}}},
              {"github", {{"appId", git.appId}, {"privateKey", git.appPrivateKeyPem()}, {"url", git.url()},
                          {"clientId", git.clientId}, {"clientSecret", git.clientSecret}, {"webUrl", git.url()},
                          {"callbackUrl", "https://localhost/api/github/v1/connections/callback"}}}}
      .dump();
}

// Replaces the file and then narrows it to reading and writing by its owner, as it holds private
// keys.
void DeliveryServices::writeBackendSettings(const std::string& file) const {
  // The stream is a temporary, so it is flushed and closed by the end of this statement, before
  // the permissions change. It does not throw if the file cannot be opened; with no file there,
  // the permissions call does.
  std::ofstream(file, std::ios::trunc) << backendSettingsJson();
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::replace);
}

}  // namespace tavrine::e2e
