/*
 * Pins down the JSON form of the batch translation records by encoding values, comparing them with
 * literal JSON and decoding them back. Refusals go through one helper that turns an exception from
 * parsing or conversion into false, so each check is a single true or false. The last case leaves
 * JSON aside and covers how an outcome filters its ineligible values by provider, compares, hashes
 * and reports being empty.
 */
#include "Tavrine/modules/batch_translate/requests/TranslationRecords.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "Tavrine/modules/batch_translate/requests/TranslationJson.h"
#include "platform/json/ParseJson.h"

namespace tavrine {
namespace {

using nlohmann::json;

// The conversion's result is dropped; only whether it threw counts. Malformed JSON and a
// well-formed body of the wrong shape both give false, so the refused samples below have to be
// valid JSON to prove anything about fields.
template <class T>
bool decodes(const char* text) {
  try {
    (void)platform::parseJson(text).get<T>();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

TEST(TranslationRecords, RequestEntryCoding) {
  TranslateHttpRequest r{"k1", "label-7", "Hi [[%s]]", "text/plain", "en", {{"fr|~|one", "fr", std::nullopt}}};
  const json j = r;
  // The comparison is exact, so the target's third member, nullopt here, has to be missing from
  // the output; a null entry would fail.
  EXPECT_EQ(j, platform::parseJson(R"({"key":"k1","projectId":"label-7","sourceText":"Hi [[%s]]","mimeType":"text/plain",
      "sourceLanguageCode":"en","translationTargets":[{"id":"fr|~|one","languageCode":"fr"}]})"));
  EXPECT_EQ(j.get<TranslateHttpRequest>(), r);
  // An absent project id is left out, and reading it back needs neither it nor the English name.
  r.projectId.reset();
  EXPECT_FALSE(json(r).contains("projectId"));
  EXPECT_TRUE(decodes<TranslateHttpRequest>(
      R"({"key":"k","sourceText":"s","mimeType":"text/plain","sourceLanguageCode":"en","translationTargets":[]})"));
  // Only mimeType is missing here; the next sample has all required fields, but a number as key.
  EXPECT_FALSE(decodes<TranslateHttpRequest>(
      R"({"key":"k","projectId":"p","sourceText":"s","sourceLanguageCode":"en","translationTargets":[]})"));
  EXPECT_FALSE(decodes<TranslateHttpRequest>(
      R"({"key":1,"sourceText":"s","mimeType":"text/plain","sourceLanguageCode":"en","translationTargets":[]})"));
}

TEST(TranslationRecords, AnswerDecodingIsStrict) {
  // The unknown field "extra" is ignored, so strictness concerns required fields, not additional
  // ones.
  EXPECT_TRUE(decodes<TranslateHttpResponse>(
      R"({"key":"k","sourceText":"s","sourceLanguageCode":"en","extra":true,
          "translatedTargets":[{"id":"fr|~|one","languageCode":"fr","translatedText":"Salut"}]})"));
  // The refusals in turn: no sourceText, no translatedTargets, a target without languageCode, and
  // an array where an object is expected.
  EXPECT_FALSE(decodes<TranslateHttpResponse>(R"({"key":"k","sourceLanguageCode":"en","translatedTargets":[]})"));
  EXPECT_FALSE(decodes<TranslateHttpResponse>(R"({"key":"k","sourceText":"s","sourceLanguageCode":"en"})"));
  EXPECT_FALSE(decodes<TranslatedTarget>(R"({"id":"fr|~|one","translatedText":"Salut"})"));
  EXPECT_FALSE(decodes<TranslateHttpResponse>(R"([])"));
}

TEST(TranslationRecords, BatchBodies) {
  BatchTranslateHttpRequest body{MachineTranslationProvider::chatgpt, "project-1", {}};
  const json j = body;
  EXPECT_EQ(j.at("provider"), "chatgpt");
  EXPECT_EQ(j.at("projectId"), "project-1");
  EXPECT_EQ(j.get<BatchTranslateHttpRequest>(), body);
  EXPECT_FALSE(decodes<BatchTranslateHttpRequest>(R"({"provider":"google","projectId":"p"})"));
  EXPECT_FALSE(decodes<BatchTranslateHttpRequest>(R"({"provider":"GDCbKbbaGbDX0PQzezSO","projectId":"p","requests":[]})"));
  EXPECT_TRUE(decodes<BatchTranslateHttpResponse>(
      R"({"translations":[],"failures":[{"key":"k","errorCode":"E1","errorMessage":"boom"}]})"));
  // Both lists are required, even when there is nothing to report, and a failure needs its
  // errorMessage as well as its code.
  EXPECT_FALSE(decodes<BatchTranslateHttpResponse>(R"({"translations":[]})"));
  EXPECT_FALSE(decodes<BatchTranslateHttpResponse>(R"({"translations":[],"failures":[{"key":"k","errorCode":"E1"}]})"));
}

TEST(TranslationRecords, UnsupportedValuesOfAnOutcome) {
  auto value = [](const char* locale) {
    TranslationValueViewModel v;
    v.localeId = locale;
    return v;
  };
  MachineTranslationResponse r;
  r.ineligibleTranslations = {{value("fr"), MachineTranslationEligibility::phraseNotEmpty},
                              {value("de"), MachineTranslationEligibility::phraseNotEmpty}};
  EXPECT_TRUE(r.valuesNotSupportedByDeepl().empty());
  r.ineligibleTranslations[value("zh_Hant")] = MachineTranslationEligibility::notSupportedByDeepl;
  r.ineligibleTranslations[value("mni_Beng")] = MachineTranslationEligibility::notSupportedByGoogle;
  // Four entries are in the map by now, and each filter picks by reason: the two phraseNotEmpty
  // values appear in neither list.
  EXPECT_EQ(r.valuesNotSupportedByDeepl(), std::vector{value("zh_Hant")});
  EXPECT_EQ(r.valuesNotSupportedByGoogle(), std::vector{value("mni_Beng")});
  EXPECT_TRUE(r.valuesNotSupportedByChatGpt().empty());
  // Equal outcomes hash alike whatever the maps' insertion order.
  MachineTranslationResponse copy;
  for (const auto& entry : r.ineligibleTranslations) copy.ineligibleTranslations.insert(entry);
  EXPECT_EQ(copy, r);
  EXPECT_EQ(std::hash<MachineTranslationResponse>()(copy), std::hash<MachineTranslationResponse>()(r));
  EXPECT_TRUE(BatchTranslateResponse{}.isEmpty());
  // One translation without failures is enough to make the batch non-empty.
  EXPECT_FALSE((BatchTranslateResponse{{r}, {}}.isEmpty()));
}

}  // namespace
}  // namespace tavrine
