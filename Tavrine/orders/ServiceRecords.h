#pragma once
// The records that cross to the human-translation service's REST interface,
// as its JSON expects them: quote jobs and quoted jobs, job submissions and
// their replies, the reply envelopes and the service's error, and the
// outcome of a quote inside the program. Decoding needs every key not marked
// optional, with its JSON type, and ignores unknown keys; it throws
// std::runtime_error with a description of what was wrong.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/batch_translate/providers/ServiceProviderLanguageMappings.h"
#include "Tavrine/translations/keys/UntranslatableKey.h"
#include "Tavrine/orders/OrderRecords.h"
#include "Tavrine/projects/KnownLanguage.h"

namespace tavrine {

struct GengoQuoteJob {
  std::string id;  // "custom_data"
  std::string basePhrase;
  std::string sourceLangCode;
  std::string targetLangCode;
  std::string tier;
  std::string commentToTranslator;
  std::string debugDescription() const;
  friend bool operator==(const GengoQuoteJob&, const GengoQuoteJob&) = default;
};

struct GengoQuoteJobResponse {
  std::string id;
  std::int64_t unitCount = 0;
  std::int64_t expectedTime = 0;  // seconds
  std::string currency;
  std::string type;
  std::string detectedLanguageCode;
  std::string price;  // "credits", a decimal as text
  friend bool operator==(const GengoQuoteJobResponse&, const GengoQuoteJobResponse&) = default;
};

struct GengoErrorInfo {
  std::int64_t code = 0;
  std::string message;  // "msg"
  friend bool operator==(const GengoErrorInfo&, const GengoErrorInfo&) = default;
};

struct GengoQuoteJobCollection {
  std::map<std::string, GengoQuoteJob> jobs;
  friend bool operator==(const GengoQuoteJobCollection&, const GengoQuoteJobCollection&) = default;
};

struct GengoQuoteResponse {
  std::map<std::string, GengoQuoteJobResponse> jobs;
  friend bool operator==(const GengoQuoteResponse&, const GengoQuoteResponse&) = default;
};

struct GengoQuoteResponseStatus {
  std::string status;  // "opstat", kept but never tested
  std::optional<GengoQuoteResponse> response;
  std::optional<GengoErrorInfo> errorInfo;  // "err"
  friend bool operator==(const GengoQuoteResponseStatus&, const GengoQuoteResponseStatus&) = default;
};

struct GengoTranslationJob {
  std::string id;  // "custom_data"
  std::string basePhrase;
  std::string sourceLangCode;
  std::string targetLangCode;
  std::string tier;
  std::string type = "text";
  std::string jobTitle;  // "slug"
  std::int64_t position = 0;
  std::int64_t forceNewTranslation = 1;
  std::string commentToTranslator;
  std::string purpose = "App Localization";
  std::string translationTone = "Formal";
  std::string callbackUrl;
  std::int64_t autoApprove = 1;
  std::optional<std::int64_t> maxNumberOfChars;
  std::int64_t submitAsPartOfGroup = 1;
  // One line without the texts a translator sees beyond the comment.
  std::string debugDescription() const;
  friend bool operator==(const GengoTranslationJob&, const GengoTranslationJob&) = default;
};

struct GengoTranslationJobCollection {
  std::map<std::string, GengoTranslationJob> jobs;
  std::string comment;
  friend bool operator==(const GengoTranslationJobCollection&, const GengoTranslationJobCollection&) = default;
};

struct GengoTranslationResponse {
  std::int64_t jobCount = 0;
  std::int64_t orderId = 0;
  std::string price;  // "credits_used"
  std::string currency;
  friend bool operator==(const GengoTranslationResponse&, const GengoTranslationResponse&) = default;
};

struct GengoTranslationResponseWStatus {
  std::string status;
  std::optional<GengoTranslationResponse> response;
  std::optional<GengoErrorInfo> errorInfo;
  friend bool operator==(const GengoTranslationResponseWStatus&, const GengoTranslationResponseWStatus&) = default;
};

// JSON text of each record; compact. Encoding throws std::runtime_error for
// text that is not valid UTF-8 (InvalidUtf8Error) or any other failure.
struct InvalidUtf8Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};
std::string encodeJson(const GengoQuoteJobCollection& collection);
std::string encodeJson(const GengoQuoteResponseStatus& envelope);
std::string encodeJson(const GengoTranslationJobCollection& collection);
std::string encodeJson(const GengoTranslationResponseWStatus& envelope);
GengoQuoteJobCollection decodeQuoteJobCollection(std::string_view json);
// The quoted jobs come keyed by job id, as a list in the order of `sentIds`
// (the ids of the quote request's jobs as encoded), or as a list of objects
// each keying one job by the id it was sent under; "credits" is
// read as text or as a number, "custom_data" (the key, or the sent id, when
// missing) and "lc_src_detected" (empty when missing) may be left out.
GengoQuoteResponseStatus decodeQuoteResponseStatus(std::string_view json, const std::vector<std::string>& sentIds = {});
GengoTranslationJobCollection decodeTranslationJobCollection(std::string_view json);
GengoTranslationResponseWStatus decodeTranslationResponseWStatus(std::string_view json);

// The outcome of one quote, for the order screens.
struct GengoQuoteResult {
  std::optional<GengoQuoteResponseStatus> response;
  std::vector<UntranslatableKey> excludedKeys;
  std::vector<KnownLanguage> excludedLanguages;
  std::map<KnownLanguage, KnownLanguage> clonedLanguages;
  std::vector<UntranslatableTranslation> excludedTranslations;
  std::vector<LangOrderViewModel> acceptedOrders;
  ServiceProviderLanguageMappings languageMappings;
  std::int64_t estimatedCompletionTime = 0;  // seconds
  // The ISO code of the currency the service priced in (upper case); empty
  // when it priced nothing.
  std::string currency;
  friend bool operator==(const GengoQuoteResult&, const GengoQuoteResult&) = default;
};

}  // namespace tavrine
