/*
 * Turns the service's quote and order records into JSON text and back. Encoding passes each record
 * through a toJson overload, wraps the result under its outer keys and ends in dump; decoding
 * starts in parse and reads values through text, integer or decimalText, which rest on required
 * for presence. The parsed tree must stay alive while a decoder reads it, since required and
 * optional hand out references and pointers into it. Errors of the JSON library become
 * std::runtime_error in both directions.
 */
#include "Tavrine/orders/ServiceRecords.h"

#include <cstdio>

#include <nlohmann/json.hpp>
#include "platform/json/ParseJson.h"

namespace tavrine {

using nlohmann::json;

namespace {

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

// Returns a reference into j, so j must outlive its use. An explicit null counts as missing, and a
// value that is not an object is refused before find, so that the message tells the two cases
// apart.
const json& required(const json& j, const char* key) {
  if (!j.is_object()) fail("expected an object holding \"" + std::string(key) + "\"");
  auto it = j.find(key);
  if (it == j.end() || it->is_null()) fail("the key \"" + std::string(key) + "\" is missing");
  return *it;
}
std::string text(const json& j, const char* key) {
  const json& v = required(j, key);
  if (!v.is_string()) fail("the value of \"" + std::string(key) + "\" is not a string");
  return v.get<std::string>();
}
// Accepts signed and unsigned JSON integers but no floats: 3 passes, 3.0 fails.
std::int64_t integer(const json& j, const char* key) {
  const json& v = required(j, key);
  if (!v.is_number_integer()) fail("the value of \"" + std::string(key) + "\" is not an integer");
  return v.get<std::int64_t>();
}
// Null when the key is absent or holds null. On a j that is not an object find yields end(), so
// this reports absence instead of failing.
const json* optional(const json& j, const char* key) {
  auto it = j.find(key);
  return it == j.end() || it->is_null() ? nullptr : &*it;
}
// The object's own key becomes the map key, whatever "custom_data" inside says. An empty object
// gives an empty map, while a missing "jobs" fails.
template <class T, class Read>
std::map<std::string, T> jobsOf(const json& j, Read read) {
  const json& jobs = required(j, "jobs");
  if (!jobs.is_object()) fail("the value of \"jobs\" is not an object");
  std::map<std::string, T> out;
  for (const auto& [key, value] : jobs.items()) out.emplace(key, read(value));
  return out;
}
json parse(std::string_view text) {
  try {
    return platform::parseJson(text);
  } catch (const json::exception& e) {
    fail(e.what());
  }
}
std::string dump(const json& j) {
  try {
    return j.dump();
  } catch (const json::type_error& e) {
    // In nlohmann::json, error 316 is the one dump raises for a string with invalid UTF-8. It gets
    // its own type so that callers can tell bad text from other failures, yet still catch both as
    // std::runtime_error.
    if (e.id == 316) throw InvalidUtf8Error(e.what());
    fail(e.what());
  }
}

json toJson(const GengoQuoteJob& q) {
  return {{"custom_data", q.id}, {"body_src", q.basePhrase}, {"lc_src", q.sourceLangCode},
          {"lc_tgt", q.targetLangCode}, {"tier", q.tier}, {"comment", q.commentToTranslator}};
}
GengoQuoteJob quoteJob(const json& j) {
  // Filled by position, so the order must follow the fields of GengoQuoteJob. All six are strings,
  // and a swapped pair would still compile. Braces evaluate left to right, so the first bad key in
  // this order is the one reported.
  return {text(j, "custom_data"), text(j, "body_src"), text(j, "lc_src"),
          text(j, "lc_tgt"), text(j, "tier"), text(j, "comment")};
}
json toJson(const GengoQuoteJobResponse& r) {
  return {{"custom_data", r.id}, {"unit_count", r.unitCount}, {"eta", r.expectedTime}, {"currency", r.currency},
          {"type", r.type}, {"lc_src_detected", r.detectedLanguageCode}, {"credits", r.price}};
}
// A decimal the service writes as text or as a JSON number ("1.50" or 1.5), as text.
std::string decimalText(const json& j, const char* key) {
  const json& v = required(j, key);
  if (v.is_string()) return v.get<std::string>();
  if (v.is_number_integer()) return v.dump();
  if (!v.is_number_float()) fail("the value of \"" + std::string(key) + "\" is neither a number nor a string");
  std::string out = v.dump();
  if (out.find_first_of("eE") == std::string::npos) return out;
  // 1e-05: written out, as the decimal type reads it.
  char fixed[64];
  // 1e-05 prints as "0.000010" and trims to "0.00001". Trimming stops at the point, so the zeros
  // of a whole part survive: 1e+20 ends as a 1 with twenty zeros. Six places are the limit, so
  // 1e-07 prints as "0.000000" and ends as "0".
  std::snprintf(fixed, sizeof fixed, "%.6f", v.get<double>());
  out = fixed;
  while (out.size() > 1 && out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}
// Leaving the key out gives an empty string, but a present value of another type still fails in
// text.
std::string optionalText(const json& j, const char* key) { return optional(j, key) ? text(j, key) : std::string(); }
// A quoted job; its reference, when the service leaves it out, is the one it was sent under.
GengoQuoteJobResponse quoteJobResponse(const json& j, const std::string& sentAs) {
  if (!j.is_object()) fail("a quoted job is not an object");
  return {optional(j, "custom_data") ? text(j, "custom_data") : sentAs, integer(j, "unit_count"), integer(j, "eta"),
          text(j, "currency"), text(j, "type"), optionalText(j, "lc_src_detected"), decimalText(j, "credits")};
}
json toJson(const GengoErrorInfo& e) { return {{"code", e.code}, {"msg", e.message}}; }
GengoErrorInfo errorInfo(const json& j) { return {integer(j, "code"), text(j, "msg")}; }

json toJson(const GengoTranslationJob& t) {
  json j{{"custom_data", t.id},
         {"body_src", t.basePhrase},
         {"lc_src", t.sourceLangCode},
         {"lc_tgt", t.targetLangCode},
         {"tier", t.tier},
         {"type", t.type},
         {"slug", t.jobTitle},
         {"position", t.position},
         {"force", t.forceNewTranslation},
         {"comment", t.commentToTranslator},
         {"purpose", t.purpose},
         {"tone", t.translationTone},
         {"callback_url", t.callbackUrl},
         {"auto_approve", t.autoApprove},
         {"as_group", t.submitAsPartOfGroup}};
  if (t.maxNumberOfChars) j["max_chars"] = *t.maxNumberOfChars;
  return j;
}
GengoTranslationJob translationJob(const json& j) {
  GengoTranslationJob t;
  t.id = text(j, "custom_data");
  t.basePhrase = text(j, "body_src");
  t.sourceLangCode = text(j, "lc_src");
  t.targetLangCode = text(j, "lc_tgt");
  t.tier = text(j, "tier");
  t.type = text(j, "type");
  t.jobTitle = text(j, "slug");
  t.position = integer(j, "position");
  t.forceNewTranslation = integer(j, "force");
  t.commentToTranslator = text(j, "comment");
  t.purpose = text(j, "purpose");
  t.translationTone = text(j, "tone");
  t.callbackUrl = text(j, "callback_url");
  t.autoApprove = integer(j, "auto_approve");
  if (optional(j, "max_chars")) t.maxNumberOfChars = integer(j, "max_chars");
  t.submitAsPartOfGroup = integer(j, "as_group");
  return t;
}
json toJson(const GengoTranslationResponse& r) {
  return {{"job_count", r.jobCount}, {"order_id", r.orderId}, {"credits_used", r.price}, {"currency", r.currency}};
}
GengoTranslationResponse translationResponse(const json& j) {
  // Unlike "credits" in a quoted job, "credits_used" must be a JSON string here; a number fails.
  return {integer(j, "job_count"), integer(j, "order_id"), text(j, "credits_used"), text(j, "currency")};
}

}  // namespace

std::string GengoQuoteJob::debugDescription() const {
  return "id: " + id + ", base phrase: " + basePhrase + ", source: " + sourceLangCode + ", target: " + targetLangCode +
         ", tier: " + tier + ", comment: " + commentToTranslator;
}

std::string GengoTranslationJob::debugDescription() const {
  return "id: " + id + ", base phrase: " + basePhrase + ", source: " + sourceLangCode + ", target: " + targetLangCode +
         ", tier: " + tier + ", type: " + type + ", position: " + std::to_string(position) +
         ", comment: " + commentToTranslator;
}

std::string encodeJson(const GengoQuoteJobCollection& collection) {
  // Starts as an object because a default json is null: with no jobs it would be written as null,
  // which required treats as missing on the way back.
  json jobs = json::object();
  for (const auto& [key, job] : collection.jobs) jobs[key] = toJson(job);
  return dump(json{{"jobs", jobs}});
}

std::string encodeJson(const GengoQuoteResponseStatus& envelope) {
  json j{{"opstat", envelope.status}};
  // An absent part gets no key at all, so decoding gives back an unset optional.
  if (envelope.response) {
    json jobs = json::object();
    for (const auto& [key, job] : envelope.response->jobs) jobs[key] = toJson(job);
    j["response"] = json{{"jobs", jobs}};
  }
  if (envelope.errorInfo) j["err"] = toJson(*envelope.errorInfo);
  return dump(j);
}

std::string encodeJson(const GengoTranslationJobCollection& collection) {
  json jobs = json::object();
  for (const auto& [key, job] : collection.jobs) jobs[key] = toJson(job);
  return dump(json{{"jobs", jobs}, {"comment", collection.comment}});
}

std::string encodeJson(const GengoTranslationResponseWStatus& envelope) {
  json j{{"opstat", envelope.status}};
  if (envelope.response) j["response"] = toJson(*envelope.response);
  if (envelope.errorInfo) j["err"] = toJson(*envelope.errorInfo);
  return dump(j);
}

GengoQuoteJobCollection decodeQuoteJobCollection(std::string_view text) {
  return {jobsOf<GengoQuoteJob>(parse(text), quoteJob)};
}

GengoQuoteResponseStatus decodeQuoteResponseStatus(std::string_view body, const std::vector<std::string>& sentIds) {
  const json j = parse(body);
  GengoQuoteResponseStatus envelope;
  envelope.status = text(j, "opstat");
  // "response" and "err" are read independently of each other and of the status, so both, one or
  // neither may be set.
  if (const json* r = optional(j, "response")) {
    const json& jobs = required(*r, "jobs");
    GengoQuoteResponse quoted;
    if (jobs.is_object()) {
      for (const auto& [key, value] : jobs.items()) quoted.jobs.emplace(key, quoteJobResponse(value, key));
    } else if (jobs.is_array()) {
      // A list answers the jobs in the order they were sent; each under its
      // reference when it names one. An entry may hold one job keyed by the
      // id it was sent under, as the service's documentation writes it.
      for (std::size_t i = 0; i < jobs.size(); ++i) {
        // Past the end of sentIds the fallback is empty, so the entry must name its own job or the
        // check below fails.
        std::string sentAs = i < sentIds.size() ? sentIds[i] : std::string();
        const json* entry = &jobs[i];
        // With sent ids a and b, {"b": {...}} in first place unwraps to the inner job with b as
        // its fallback instead of a. A flat job needs several keys, so a size of one cannot be
        // confused with it. The key is read before entry moves inward.
        if (entry->is_object() && entry->size() == 1 && entry->begin().value().is_object()) {
          sentAs = entry->begin().key();
          entry = &entry->begin().value();
        }
        auto job = quoteJobResponse(*entry, sentAs);
        if (job.id.empty()) fail("the quoted job " + std::to_string(i + 1) + " names no job that was sent");
        // Copied because job is moved from in the next statement, while the key is still needed
        // for the map and the message.
        const std::string key = job.id;
        if (!quoted.jobs.emplace(key, std::move(job)).second) fail("the job " + key + " is quoted twice");
      }
    } else {
      fail("the value of \"jobs\" is neither an object nor a list");
    }
    envelope.response = std::move(quoted);
  }
  if (const json* e = optional(j, "err")) envelope.errorInfo = errorInfo(*e);
  return envelope;
}

GengoTranslationJobCollection decodeTranslationJobCollection(std::string_view body) {
  const json j = parse(body);
  return {jobsOf<GengoTranslationJob>(j, translationJob), text(j, "comment")};
}

GengoTranslationResponseWStatus decodeTranslationResponseWStatus(std::string_view body) {
  const json j = parse(body);
  GengoTranslationResponseWStatus envelope;
  envelope.status = text(j, "opstat");
  if (const json* r = optional(j, "response")) envelope.response = translationResponse(*r);
  if (const json* e = optional(j, "err")) envelope.errorInfo = errorInfo(*e);
  return envelope;
}

}  // namespace tavrine
