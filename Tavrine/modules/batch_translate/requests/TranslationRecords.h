#pragma once
// The records in which both roads of machine translation speak to the
// backend: one request entry per key, one answer per key with its translated
// targets, the batch request and answer; and the outcome of one key inside the
// program. JSON coding is in TranslationJson.h.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "Tavrine/translations/eligibility/MachineTranslationEligibility.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/shared/coded/MachineTranslationProvider.h"

namespace tavrine {

// One target of a request entry: a value's id and the language to translate into.
struct TranslationTarget {
  std::string id;
  std::string languageCode;
  std::optional<std::string> englishNameCountryAndIdentifier;  // ChatGPT only
  friend bool operator==(const TranslationTarget&, const TranslationTarget&) = default;
};

// The request entry for one key.
struct TranslateHttpRequest {
  std::string key;
  std::optional<std::string> projectId;  // the project's cloud label, not its id
  std::string sourceText;
  std::string mimeType;  // "text/html" or "text/plain"
  std::string sourceLanguageCode;
  std::vector<TranslationTarget> translationTargets;
  friend bool operator==(const TranslateHttpRequest&, const TranslateHttpRequest&) = default;
};

// One translation inside an answer.
struct TranslatedTarget {
  std::string id;
  std::string languageCode;
  std::string translatedText;
  friend bool operator==(const TranslatedTarget&, const TranslatedTarget&) = default;
};

// The backend's answer for one key. Only the key and the targets are used.
struct TranslateHttpResponse {
  std::string key;
  std::string sourceText;
  std::string sourceLanguageCode;
  std::vector<TranslatedTarget> translatedTargets;
  friend bool operator==(const TranslateHttpResponse&, const TranslateHttpResponse&) = default;
};

// The body of one batch request: the provider's raw value, the project's id
// and one entry per key that has something to translate.
struct BatchTranslateHttpRequest {
  MachineTranslationProvider provider = MachineTranslationProvider::google;
  std::string projectId;
  std::vector<TranslateHttpRequest> requests;
  friend bool operator==(const BatchTranslateHttpRequest&, const BatchTranslateHttpRequest&) = default;
};

// A key, and the language of it, that the backend failed to translate in a
// batch, with the provider's reason.
struct FailedTranslateHttpResponse {
  std::string key;
  std::string errorCode;
  std::string errorMessage;
  std::string id{};            // the target's id; empty: the whole key
  std::string languageCode{};  // the target's language as sent; empty: the whole key
  std::optional<int> retryAfter{};  // seconds the provider asks to wait
  friend bool operator==(const FailedTranslateHttpResponse&, const FailedTranslateHttpResponse&) = default;
};

struct BatchTranslateHttpResponse {
  std::vector<TranslateHttpResponse> translations;
  std::vector<FailedTranslateHttpResponse> failures;
  friend bool operator==(const BatchTranslateHttpResponse&, const BatchTranslateHttpResponse&) = default;
};

// The target languages of a job.
using LanguageSet = std::unordered_set<KnownLanguage>;

using TranslatedValues = std::unordered_map<TranslationValueViewModel, std::string>;
using IneligibleTranslations = std::unordered_map<TranslationValueViewModel, MachineTranslationEligibility>;

// The outcome of translating one key: the text each value is to receive, why
// every value that was not sent was left alone, and the values that were sent
// but got no (or an empty) translation back. Those are not in
// translatedValues: they keep their text and count as failed.
struct MachineTranslationResponse {
  TranslationKeyViewModel requestingKey;
  TranslatedValues translatedValues;
  IneligibleTranslations ineligibleTranslations;
  std::vector<TranslationValueViewModel> missingTranslations;
  // DeepL only: the base-language phrase each translated value was made from.
  std::unordered_map<TranslationValueViewModel, std::string> sourcePhrases{};

  // The values the provider cannot translate, for the editor's warning.
  std::vector<TranslationValueViewModel> valuesNotSupportedByGoogle() const;
  std::vector<TranslationValueViewModel> valuesNotSupportedByDeepl() const;
  std::vector<TranslationValueViewModel> valuesNotSupportedByChatGpt() const;

  friend bool operator==(const MachineTranslationResponse&, const MachineTranslationResponse&) = default;
};

// A key whose translation failed in a batch, in one language or (language
// empty) in all, with the reason the provider or the backend gave.
struct FailedTranslateResponse {
  TranslationKeyViewModel key;
  MachineTranslateFailureReason reason = MachineTranslateFailureReason::unknown;
  std::string languageCode{};
  std::string message{};
  std::optional<int> retryAfterSeconds{};
  friend bool operator==(const FailedTranslateResponse&, const FailedTranslateResponse&) = default;
};

// The answers of one batch, or of a whole job.
struct BatchTranslateResponse {
  std::vector<MachineTranslationResponse> translations;
  std::vector<FailedTranslateResponse> failures;
  bool isEmpty() const { return translations.empty() && failures.empty(); }
  friend bool operator==(const BatchTranslateResponse&, const BatchTranslateResponse&) = default;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::TranslationTarget> {
  std::size_t operator()(const tavrine::TranslationTarget& t) const;
};
template <>
struct std::hash<tavrine::TranslateHttpRequest> {
  std::size_t operator()(const tavrine::TranslateHttpRequest& r) const;
};
template <>
struct std::hash<tavrine::TranslatedTarget> {
  std::size_t operator()(const tavrine::TranslatedTarget& t) const;
};
template <>
struct std::hash<tavrine::TranslateHttpResponse> {
  std::size_t operator()(const tavrine::TranslateHttpResponse& r) const;
};
template <>
struct std::hash<tavrine::MachineTranslationResponse> {
  std::size_t operator()(const tavrine::MachineTranslationResponse& r) const;
};
template <>
struct std::hash<tavrine::FailedTranslateResponse> {
  std::size_t operator()(const tavrine::FailedTranslateResponse& r) const;
};
template <>
struct std::hash<tavrine::BatchTranslateResponse> {
  std::size_t operator()(const tavrine::BatchTranslateResponse& r) const;
};
