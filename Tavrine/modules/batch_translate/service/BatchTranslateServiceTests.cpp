/*
 * Runs the batch translate service through the real HTTP client against a fake local server. Each
 * test cans an answer where one is needed, calls translate and then checks both the outcome and
 * what the server recorded. The fixture's project, tokens and progress are changed between calls
 * to steer the service into its failure and cancellation paths. The last test builds the services
 * through the factory instead.
 */
#include "Tavrine/modules/batch_translate/service/BatchTranslateServiceImpl.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Tavrine/modules/batch_translate/payloads/MtTestFixture.h"
#include "Tavrine/modules/batch_translate/requests/TranslationJson.h"
#include "Tavrine/modules/batch_translate/service/MachineTranslationFactory.h"
#include "Tavrine/modules/batch_translate/service/ServiceTestSupport.h"
#include "Tavrine/modules/batch_translate/service/SingleKeyTranslateServices.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/json/ParseJson.h"

namespace tavrine {
namespace batch_translate_service_tests {

using namespace mt_testing;
using nlohmann::json;
using P = MachineTranslationProvider;
using Case = TavrineError::Case;
constexpr const char* kPath = "/api/batch_translate/v1";

class BatchTranslateServiceTest : public ::testing::Test {
 protected:
  // Built afresh for each call, so a test can change the project or the token and have the next
  // call use it.
  std::shared_ptr<BatchTranslateServiceImpl> service() {
    auto queue = platform::rx::DispatchQueue::serial("io.tavrine.queue.network");
    auto parser = std::make_shared<GoogleTranslateResponseParserImpl>();
    return std::make_shared<BatchTranslateServiceImpl>(
        queue, platform::rx::SerialDispatchQueueScheduler::make(queue), std::make_shared<platform::http::HttpClientImpl>(),
        tokens, BatchTranslateServiceImpl::Parsers{parser, std::make_shared<DeeplTranslateResponseParserImpl>(),
                                                   std::make_shared<ChatGptTranslateResponseParserImpl>()},
        payloadGenerator(project));
  }
  mt_testing::Outcome<Cancelable<BatchTranslateResponse>> translate(std::vector<TranslationKeyViewModel> keys, P provider) {
    // The service is a temporary that lives until the end of this full expression. Storing the
    // Single and awaiting it in a later statement would find the service gone and give a cancelled
    // result.
    return await(service()->translateBatch(std::move(keys), {lang("fr"), lang("de")}, provider, project, progress));
  }

  platform::http::test::FakeServer server;
  // Declared after the server because members are initialised in this order and the backend is set
  // up from it.
  DevelopmentBackend backend{server};
  ProjectViewModel project = mt_testing::project();
  std::shared_ptr<FixedIdToken> tokens = std::make_shared<FixedIdToken>();
  std::shared_ptr<JobProgress> progress = std::make_shared<JobProgress>(6);
};

TEST_F(BatchTranslateServiceTest, SendsTheBatchAndReadsTheAnswer) {
  // Already has texts for both languages in scope, so it becomes a ready answer and is not sent.
  auto done = key("done");
  for (const char* l : {"fr", "de"}) {
    const auto v = value(l, PluralForm::one, "text");
    done.translationValues[v.id()] = v;
  }
  // The answer is uneven on purpose: a repeated target id, a target whose language code disagrees
  // with its id, a key that was not sent, a missing French target for "b" and repeated failures.
  server.on("POST", kPath, {200, R"({
      "translations": [
        {"key": "a", "sourceText": "Hello", "sourceLanguageCode": "en", "translatedTargets": [
          {"id": "fr|~|one", "languageCode": "fr", "translatedText": "Bonjour"},
          {"id": "fr|~|one", "languageCode": "fr", "translatedText": "Salut"},
          {"id": "de|~|one", "languageCode": "xx", "translatedText": "Hallo"}]},
        {"key": "stranger", "sourceText": "", "sourceLanguageCode": "en", "translatedTargets": []},
        {"key": "b", "sourceText": "Hello", "sourceLanguageCode": "en", "translatedTargets": [
          {"id": "de|~|one", "languageCode": "de", "translatedText": "Tschüss"}]}],
      "failures": [{"key": "c", "errorCode": "E1", "errorMessage": "quota"},
                   {"key": "b", "id": "fr|~|one", "languageCode": "fr", "errorCode": "providerRefused",
                    "errorMessage": "Google Translation refused the request (400): Bad language pair"},
                   {"key": "b", "id": "fr|~|one", "languageCode": "fr", "errorCode": "providerRefused",
                    "errorMessage": "again"},
                   {"key": "stranger", "errorCode": "E2", "errorMessage": "x"}]})"});
  const auto outcome = translate({key("a"), done, key("b"), key("c")}, P::google);
  ASSERT_TRUE(outcome.value) << outcome.errorText;

  const auto request = server.lastRequest();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.path, kPath);
  EXPECT_EQ(request.header("Accept"), "application/json");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_TRUE(isValidProof(request.header("Api-Key").value_or(""))) << request.header("Api-Key").value_or("");
  EXPECT_EQ(request.header("Authorization"), "Bearer id-token-1");

  const auto body = platform::parseJson(request.body).get<BatchTranslateHttpRequest>();
  EXPECT_EQ(body.provider, P::google);
  EXPECT_EQ(body.projectId, "project-1");
  ASSERT_EQ(body.requests.size(), 3u);  // "done" has nothing to send
  EXPECT_EQ(body.requests[0].key, "a");
  EXPECT_EQ(body.requests[1].key, "b");
  EXPECT_EQ(body.requests[0].projectId, "label-1");
  // One singular form each for French and German.
  EXPECT_EQ(body.requests[0].translationTargets.size(), 2u);

  const auto& result = *outcome.value->payload;
  EXPECT_FALSE(outcome.value->isCanceled);
  ASSERT_EQ(result.translations.size(), 3u);
  // The ready answer first, then the answered keys in answer order.
  EXPECT_EQ(result.translations[0].requestingKey, done);
  // The ready answer takes a place in the result although it brings no new text.
  EXPECT_TRUE(result.translations[0].translatedValues.empty());
  EXPECT_EQ(result.translations[1].requestingKey, key("a"));
  std::map<std::string, std::string> texts;
  for (const auto& [v, t] : result.translations[1].translatedValues) texts[v.id()] = t;
  // For the repeated id "fr|~|one" the first text, "Bonjour", is kept over "Salut". "Hallo" is
  // matched by its id "de|~|one", so the language code "xx" does no harm.
  EXPECT_EQ(texts, (std::map<std::string, std::string>{{"fr|~|one", "Bonjour"}, {"de|~|one", "Hallo"}}));
  // "b" asked for French and German and got German, so French is listed as missing as well as
  // being among the failures.
  ASSERT_EQ(result.translations[2].missingTranslations.size(), 1u);
  EXPECT_EQ(result.translations[2].missingTranslations[0].id(), "fr|~|one");
  // Each key and language named once, with the provider's words.
  ASSERT_EQ(result.failures.size(), 2u);
  // Four failures were sent and two remain: the second French one for "b" repeats a key and
  // language already named, and "stranger" is not in the batch.
  EXPECT_EQ(result.failures[0].key, key("c"));
  EXPECT_EQ(result.failures[0].message, "quota");
  EXPECT_EQ(result.failures[1].key, key("b"));
  EXPECT_EQ(result.failures[1].languageCode, "fr");
  EXPECT_EQ(result.failures[1].message, "Google Translation refused the request (400): Bad language pair");
}

TEST_F(BatchTranslateServiceTest, ABatchTheProviderRateLimitsFailsEachKeyWithTheWait) {
  // The header's 120 has to replace the default wait of 30 seconds.
  server.on("POST", kPath, {429, R"({"errorNumber": 429, "errorCode": "providerRateLimited",
      "errorMessage": "DeepL asks to wait before the next request"})", "application/json", {{"Retry-After", "120"}}});
  const auto outcome = translate({key("a"), key("b")}, P::deepl);
  ASSERT_TRUE(outcome.value) << outcome.errorText;
  const auto& failures = outcome.value->payload->failures;
  ASSERT_EQ(failures.size(), 2u);
  // The failures come out of an unordered table, so the checks hold for either key and assume no
  // order.
  for (const auto& f : failures) {
    EXPECT_EQ(f.retryAfterSeconds, 120);
    EXPECT_NE(f.message.find("DeepL asks to wait"), std::string::npos) << f.message;
  }
}

// A device's text and a substitution's forms go out from their own base
// text, and their translations come back to the variant's values of one key.
TEST_F(BatchTranslateServiceTest, VariantsAreTranslatedFromTheirOwnBaseText) {
  auto open = key("open", "Tap");
  auto mac = open.translationValues.begin()->second;
  // The variant is part of the value's id, so it has to be set before the value is stored.
  // Otherwise the copy would replace the value it was made from.
  mac.variant = "device:mac";
  mac.phrase = AttributedText("Click");
  open.translationValues[mac.id()] = mac;
  // This French text belongs to the key itself and not to its Mac variant, so French must still be
  // requested for the Mac text.
  auto french = value("fr", PluralForm::one, "Toucher");
  open.translationValues[french.id()] = french;
  auto count = key("left", "%#@n@ left");
  // Two base forms under one substitution, which makes this entry the one that needs plural forms
  // in the target languages.
  for (const auto& [form, text] : {std::pair{PluralForm::one, "%arg file"}, std::pair{PluralForm::other, "%arg files"}}) {
    auto v = value("en_US", form, text);
    v.isBaseValue = true;
    v.variant = "substitution:n";
    count.translationValues[v.id()] = v;
  }
  // The Mac variant is answered before its own key, and "left" is answered through its
  // substitution alone, so the join must work whichever name comes first.
  server.on("POST", kPath, {200, R"({"translations": [
      {"key": "open|~|device:mac", "sourceText": "", "sourceLanguageCode": "en", "translatedTargets": [
        {"id": "fr|~|one", "languageCode": "fr", "translatedText": "Cliquer"},
        {"id": "de|~|one", "languageCode": "de", "translatedText": "Klicken"}]},
      {"key": "open", "sourceText": "", "sourceLanguageCode": "en", "translatedTargets": [{"id": "de|~|one", "languageCode": "de", "translatedText": "Tippen"}]},
      {"key": "left|~|substitution:n", "sourceText": "", "sourceLanguageCode": "en", "translatedTargets": [
        {"id": "de|~|one", "languageCode": "de", "translatedText": "%arg Datei"},
        {"id": "de|~|other", "languageCode": "de", "translatedText": "%arg Dateien"}]}],
      "failures": []})"});
  const auto outcome = translate({open, count}, P::google);
  ASSERT_TRUE(outcome.value) << outcome.errorText;

  const auto body = platform::parseJson(server.lastRequest().body).get<BatchTranslateHttpRequest>();
  std::map<std::string, std::pair<std::string, std::set<std::string>>> sent;
  for (const auto& request : body.requests) {
    for (const auto& target : request.translationTargets) sent[request.key].second.insert(target.id);
    sent[request.key].first = request.sourceText;
  }
  using Sent = std::pair<std::string, std::set<std::string>>;
  // "open" asks for German alone because it has "Toucher", while its Mac text asks for both
  // languages. The substitution asks for the plural forms of each language, three for French and
  // two for German, and sends its singular text as the source.
  EXPECT_EQ(sent, (std::map<std::string, Sent>{
                      {"open", {"Tap", {"de|~|one"}}},
                      {"open|~|device:mac", {"Click", {"fr|~|one", "de|~|one"}}},
                      {"left", {"%#@n@ left", {"fr|~|one", "de|~|one"}}},
                      {"left|~|substitution:n",
                       {"%arg file", {"fr|~|one", "fr|~|many", "fr|~|other", "de|~|one", "de|~|other"}}}}));

  const auto& result = *outcome.value->payload;
  std::map<std::string, std::map<std::string, std::string>> texts;
  for (const auto& response : result.translations) {
    for (const auto& [v, t] : response.translatedValues) texts[response.requestingKey.id][v.id()] = t;
  }
  // The targets came back with plain ids such as "fr|~|one". The variant suffix is added on
  // return, which keeps "Tippen" and "Klicken" apart under the one key "open".
  EXPECT_EQ(texts, (std::map<std::string, std::map<std::string, std::string>>{
                       {"open", {{"de|~|one", "Tippen"}, {"fr|~|one|~|device:mac", "Cliquer"}, {"de|~|one|~|device:mac", "Klicken"}}},
                       {"left", {{"de|~|one|~|substitution:n", "%arg Datei"}, {"de|~|other|~|substitution:n", "%arg Dateien"}}}}));
  ASSERT_EQ(result.translations.size(), 2u);  // one outcome per key
}

TEST_F(BatchTranslateServiceTest, CancelledBeforeSendingOrWhileInFlight) {
  // Cancelled before the call, so start returns at its first check: no payload in the result and
  // no request at the server.
  progress->cancel();
  auto outcome = translate({key("a")}, P::google);
  ASSERT_TRUE(outcome.value);
  EXPECT_TRUE(outcome.value->isCanceled);
  EXPECT_FALSE(outcome.value->payload);
  EXPECT_EQ(server.requestCount(), 0u);

  // The user cancels while the request is with the backend.
  progress = std::make_shared<JobProgress>(6);
  // The handler cancels the job and then returns a perfectly readable translation, so the
  // cancelled result can come only from the check made when the answer arrives. It holds its own
  // pointer to the progress that translate passes on.
  server.onRequest("POST", kPath, [p = progress](const platform::http::test::RecordedRequest&) {
    p->cancel();
    return platform::http::test::CannedResponse{200, R"({"failures": [], "translations": [{"key": "a",
        "sourceText": "Hello", "sourceLanguageCode": "EN", "translatedTargets": [
        {"id": "fr|~|one", "languageCode": "FR", "translatedText": "Bonjour"}]}]})"};
  });
  outcome = translate({key("a")}, P::deepl);
  ASSERT_TRUE(outcome.value);
  EXPECT_TRUE(outcome.value->isCanceled);
  // The count covers the whole test, so it also confirms that the first call sent nothing.
  EXPECT_EQ(server.requestCount(), 1u);
}

TEST_F(BatchTranslateServiceTest, NothingToSendNeedsNoRequest) {
  auto done = key("done");
  const auto v = value("fr", PluralForm::one, "text");
  done.translationValues[v.id()] = v;
  // translate asks for French and German, but with French as the project's one additional language
  // German needs no text, and the French text exists.
  project.additionalLanguages = {lang("fr")};
  const auto outcome = translate({done}, P::chatgpt);
  ASSERT_TRUE(outcome.value);
  ASSERT_EQ(outcome.value->payload->translations.size(), 1u);
  EXPECT_TRUE(outcome.value->payload->failures.empty());
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(BatchTranslateServiceTest, ErrorAnswers) {
  // A JSON error body supplies the words, and the error case follows the provider. The expected
  // text gains a full stop: "Too many" becomes "Too many."
  server.on("POST", kPath, {500, R"({"errorNumber": 42, "errorCode": "quota", "errorMessage": "Too many"})"});
  auto error = errorOf(translate({key("a")}, P::google));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::googleTranslateNetworkError);
  EXPECT_EQ(error->first(), "Too many.");

  // A body that is not JSON has no message to offer, so the text must at least name the status.
  server.on("POST", kPath, {503, "busy", "text/plain"});
  error = errorOf(translate({key("a")}, P::deepl));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::deeplTranslateNetworkError);
  EXPECT_NE(error->first()->find("503"), std::string::npos) << *error->first();

  // Valid JSON without the "failures" list does not decode, so a successful status still ends as a
  // parsing error.
  server.on("POST", kPath, {200, R"({"translations": []})"});
  error = errorOf(translate({key("a")}, P::chatgpt));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::chatGptTranslateParsingError);

  // An empty body with status 200 counts as a response and fails in the parser, not as a network
  // error.
  server.on("POST", kPath, {200, ""});
  error = errorOf(translate({key("a")}, P::google));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::googleTranslateParsingError);
}

TEST_F(BatchTranslateServiceTest, FailuresBeforeSending) {
  // DeepL payloads cannot be prepared from this base language, which fails the batch before a
  // token is asked for.
  project.baseLanguage = lang("zh_Hant");
  auto error = errorOf(translate({key("a")}, P::deepl));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::deeplBaseProjectLanguageNotSupported);

  // The usual project is restored so that the missing token is the one thing wrong in this call.
  project = mt_testing::project();
  tokens->token.reset();
  error = errorOf(translate({key("a")}, P::google));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::missingIdToken);

  // The token is given back, leaving the absent request proof as the sole cause. The proof is
  // checked before the token and gives the provider's preparation error.
  tokens->token = "id-token-1";
  unsetenv("TAVRINE_DEVELOPMENT_REQUEST_PROOF_KEY");
  error = errorOf(translate({key("a")}, P::chatgpt));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::preparingDataForChatGptTranslate);
  // Counted over all three calls: each of them stopped before reaching the server.
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(BatchTranslateServiceTest, FactoryBuiltServicesWithTheRealRules) {
  auto queue = platform::rx::DispatchQueue::serial("io.tavrine.queue.network");
  const MachineTranslationEnvironment environment{queue, platform::rx::SerialDispatchQueueScheduler::make(queue),
                                                  std::make_shared<platform::http::HttpClientImpl>(), tokens, project,
                                                  "user-1"};
  // The language code arrives as "DE" here, and the German text is still accepted.
  server.on("POST", kPath, {200, R"({"failures": [], "translations": [{"key": "a", "sourceText": "Hello",
      "sourceLanguageCode": "en", "translatedTargets": [{"id": "de|~|one", "languageCode": "DE", "translatedText": "Hallo"}]}]})"});
  const auto batch = await(makeBatchTranslateService(environment)
                               ->translateBatch({key("a")}, {lang("de")}, P::deepl, project, progress));
  ASSERT_TRUE(batch.value) << batch.errorText;
  ASSERT_EQ(batch.value->payload->translations.size(), 1u);
  EXPECT_EQ(batch.value->payload->translations[0].translatedValues.size(), 1u);
  // French is out of this job's scope.
  EXPECT_EQ(batch.value->payload->translations[0].ineligibleTranslations.begin()->second,
            MachineTranslationEligibility::excludedFromTranslationJob);

  // The single-key service posts to its own path and reads one bare translation, without the lists
  // of a batch answer.
  server.on("POST", "/api/v1/chatgpt_translation",
            {200, R"({"key": "a", "sourceText": "Hello", "sourceLanguageCode": "en_US", "translatedTargets": []})"});
  const auto single = await(makeChatGptTranslateService(environment, BuildConfig::productionAppStore)->translate(key("a"), project));
  ASSERT_TRUE(single.value) << single.errorText;
  // This call has no scope to narrow it, so French and German were both wanted, and the empty
  // target list leaves both missing.
  EXPECT_EQ(single.value->missingTranslations.size(), 2u);
  EXPECT_EQ(server.lastRequest().header("Authorization"), "Bearer id-token-1");
}

}  // namespace batch_translate_service_tests
}  // namespace tavrine
