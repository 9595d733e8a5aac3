#pragma once
// JSON coding of the machine-translation wire records, under their field
// names. Decoding is strict: every required key present with the exact type
// (absent or null optional keys allowed); other keys are ignored. Decoding
// failures throw DecodingError (or nlohmann::json::exception). Include only
// where JSON is built: nlohmann-json is heavy.

#include <nlohmann/json_fwd.hpp>

#include "Tavrine/modules/batch_translate/requests/TranslationRecords.h"

namespace tavrine {

void to_json(nlohmann::json& j, const TranslationTarget& value);
void from_json(const nlohmann::json& j, TranslationTarget& value);
void to_json(nlohmann::json& j, const TranslateHttpRequest& value);
void from_json(const nlohmann::json& j, TranslateHttpRequest& value);
void to_json(nlohmann::json& j, const TranslatedTarget& value);
void from_json(const nlohmann::json& j, TranslatedTarget& value);
void to_json(nlohmann::json& j, const TranslateHttpResponse& value);
void from_json(const nlohmann::json& j, TranslateHttpResponse& value);
void to_json(nlohmann::json& j, const BatchTranslateHttpRequest& value);
void from_json(const nlohmann::json& j, BatchTranslateHttpRequest& value);
void to_json(nlohmann::json& j, const FailedTranslateHttpResponse& value);
void from_json(const nlohmann::json& j, FailedTranslateHttpResponse& value);
void to_json(nlohmann::json& j, const BatchTranslateHttpResponse& value);
void from_json(const nlohmann::json& j, BatchTranslateHttpResponse& value);

}  // namespace tavrine
