/*
 * Codes the wire records to and from JSON, picks values out of an outcome by reason, and hashes
 * the records. nlohmann-json finds the coding functions by argument-dependent lookup, so a batch
 * codes its entries, and these their targets, by nesting. Decoding goes through strict helpers,
 * except for the lenient field retryAfter. The hashes specialise std::hash and have to agree with
 * the records' default equality.
 */
#include "Tavrine/modules/batch_translate/requests/TranslationRecords.h"

#include "Tavrine/modules/batch_translate/requests/TranslationJson.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/StrictJson.h"
#include "Tavrine/shared/coded/CodedJson.h"

namespace tavrine {

namespace {

using nlohmann::json;

std::string text(const json& j, const char* key) { return strict_json::requiredAs<std::string>(j, key); }

// Absent and null both give an empty optional, so assigning the result also clears what a reused
// record held before.
std::optional<std::string> optionalText(const json& j, const char* key) {
  return strict_json::optionalAs<std::string>(j, key);
}

// Each element is built by the from_json of T, so one bad element fails the whole list.
template <class T>
std::vector<T> array(const json& j, const char* key) {
  return strict_json::requiredArray(j, key).get<std::vector<T>>();
}

// Scans the whole map and copies the matches. Their order follows the hash map and is unspecified.
std::vector<TranslationValueViewModel> valuesWith(const IneligibleTranslations& values,
                                                  MachineTranslationEligibility reason) {
  std::vector<TranslationValueViewModel> out;
  for (const auto& [value, why] : values) {
    if (why == reason) out.push_back(value);
  }
  return out;
}

}  // namespace

std::vector<TranslationValueViewModel> MachineTranslationResponse::valuesNotSupportedByGoogle() const {
  return valuesWith(ineligibleTranslations, MachineTranslationEligibility::notSupportedByGoogle);
}
std::vector<TranslationValueViewModel> MachineTranslationResponse::valuesNotSupportedByDeepl() const {
  return valuesWith(ineligibleTranslations, MachineTranslationEligibility::notSupportedByDeepl);
}
std::vector<TranslationValueViewModel> MachineTranslationResponse::valuesNotSupportedByChatGpt() const {
  return valuesWith(ineligibleTranslations, MachineTranslationEligibility::notSupportedByChatGpt);
}

void to_json(json& j, const TranslationTarget& v) {
  j = json{{"id", v.id}, {"languageCode", v.languageCode}};
  // An unset name leaves the key out instead of writing null.
  if (v.englishNameCountryAndIdentifier) j["englishNameCountryAndIdentifier"] = *v.englishNameCountryAndIdentifier;
}

void from_json(const json& j, TranslationTarget& v) {
  v.id = text(j, "id");
  v.languageCode = text(j, "languageCode");
  v.englishNameCountryAndIdentifier = optionalText(j, "englishNameCountryAndIdentifier");
}

void to_json(json& j, const TranslateHttpRequest& v) {
  j = json{{"key", v.key},
           {"sourceText", v.sourceText},
           {"mimeType", v.mimeType},
           {"sourceLanguageCode", v.sourceLanguageCode},
           {"translationTargets", v.translationTargets}};
  if (v.projectId) j["projectId"] = *v.projectId;
}

// Fields are assigned one after another, so a throw halfway leaves `v` partly overwritten.
void from_json(const json& j, TranslateHttpRequest& v) {
  v.key = text(j, "key");
  v.projectId = optionalText(j, "projectId");
  v.sourceText = text(j, "sourceText");
  v.mimeType = text(j, "mimeType");
  v.sourceLanguageCode = text(j, "sourceLanguageCode");
  v.translationTargets = array<TranslationTarget>(j, "translationTargets");
}

void to_json(json& j, const TranslatedTarget& v) {
  j = json{{"id", v.id}, {"languageCode", v.languageCode}, {"translatedText", v.translatedText}};
}

void from_json(const json& j, TranslatedTarget& v) {
  v.id = text(j, "id");
  v.languageCode = text(j, "languageCode");
  v.translatedText = text(j, "translatedText");
}

void to_json(json& j, const TranslateHttpResponse& v) {
  j = json{{"key", v.key},
           {"sourceText", v.sourceText},
           {"sourceLanguageCode", v.sourceLanguageCode},
           {"translatedTargets", v.translatedTargets}};
}

void from_json(const json& j, TranslateHttpResponse& v) {
  v.key = text(j, "key");
  v.sourceText = text(j, "sourceText");
  v.sourceLanguageCode = text(j, "sourceLanguageCode");
  v.translatedTargets = array<TranslatedTarget>(j, "translatedTargets");
}

void to_json(json& j, const BatchTranslateHttpRequest& v) {
  j = json{{"provider", v.provider}, {"projectId", v.projectId}, {"requests", v.requests}};
}

void from_json(const json& j, BatchTranslateHttpRequest& v) {
  v.provider = strict_json::required(j, "provider").get<MachineTranslationProvider>();
  v.projectId = text(j, "projectId");
  v.requests = array<TranslateHttpRequest>(j, "requests");
}

void to_json(json& j, const FailedTranslateHttpResponse& v) {
  j = json{{"key", v.key}, {"errorCode", v.errorCode}, {"errorMessage", v.errorMessage}};
  // An empty id or language stands for the whole key and is written as no key at all. from_json
  // turns the absent key back into an empty string, so the meaning survives a round trip.
  if (!v.id.empty()) j["id"] = v.id;
  if (!v.languageCode.empty()) j["languageCode"] = v.languageCode;
  if (v.retryAfter) j["retryAfter"] = *v.retryAfter;
}

void from_json(const json& j, FailedTranslateHttpResponse& v) {
  v.key = text(j, "key");
  v.errorCode = text(j, "errorCode");
  v.errorMessage = text(j, "errorMessage");
  v.id = optionalText(j, "id").value_or("");
  v.languageCode = optionalText(j, "languageCode").value_or("");
  // Clears an old wait first, since the block below assigns just an accepted number.
  v.retryAfter.reset();
  // A bad wait is ignored instead of failing the batch. Whole numbers from 0 to 604799, one second
  // short of seven days, are taken: 30 is kept, while -1, 604800, 1.5 and "30" leave the field
  // empty. The type test must come first, because reading text as a number throws.
  if (auto it = j.find("retryAfter"); it != j.end() && it->is_number_integer() && it->get<long long>() >= 0 &&
                                      it->get<long long>() < 86400 * 7)
    v.retryAfter = it->get<int>();
}

void to_json(json& j, const BatchTranslateHttpResponse& v) {
  j = json{{"translations", v.translations}, {"failures", v.failures}};
}

void from_json(const json& j, BatchTranslateHttpResponse& v) {
  v.translations = array<TranslateHttpResponse>(j, "translations");
  v.failures = array<FailedTranslateHttpResponse>(j, "failures");
}

}  // namespace tavrine

using namespace tavrine;

// Covers the same fields as equality. A field may be left out of a hash, but one that equality
// ignores must not be added, or equal records could hash differently.
std::size_t std::hash<TranslationTarget>::operator()(const TranslationTarget& t) const {
  return hashOf(t.id, t.languageCode, t.englishNameCountryAndIdentifier);
}

std::size_t std::hash<TranslateHttpRequest>::operator()(const TranslateHttpRequest& r) const {
  return hashOf(r.key, r.projectId, r.sourceText, r.mimeType, r.sourceLanguageCode, r.translationTargets);
}

std::size_t std::hash<TranslatedTarget>::operator()(const TranslatedTarget& t) const {
  return hashOf(t.id, t.languageCode, t.translatedText);
}

std::size_t std::hash<TranslateHttpResponse>::operator()(const TranslateHttpResponse& r) const {
  return hashOf(r.key, r.sourceText, r.sourceLanguageCode, r.translatedTargets);
}

// Equal maps can iterate in different orders, so both go through an order-independent hash.
// sourcePhrases is not hashed: outcomes that differ just there share a hash and are told apart by
// equality.
std::size_t std::hash<MachineTranslationResponse>::operator()(const MachineTranslationResponse& r) const {
  return hashOf(r.requestingKey, unorderedHash(r.translatedValues), unorderedHash(r.ineligibleTranslations),
                r.missingTranslations);
}

// Failures of one key in several languages share this hash; equality separates them by reason,
// language, message and wait.
std::size_t std::hash<FailedTranslateResponse>::operator()(const FailedTranslateResponse& r) const {
  return hashOf(r.key);
}

std::size_t std::hash<BatchTranslateResponse>::operator()(const BatchTranslateResponse& r) const {
  return hashOf(r.translations, r.failures);
}
