/*
 * Runs the Google, DeepL and ChatGPT services on one key at a time against a fake HTTP server, and
 * checks both the request they send and what they make of the answer. The fixture holds the
 * server, project, key and token source; a test adjusts these, builds a service from them and
 * waits for its outcome through translate(). It then looks at the recorded request and at the
 * translated values or the error case. Where a service must refuse before sending, the server's
 * request count has to stay at zero.
 */
#include "Tavrine/modules/batch_translate/service/SingleKeyTranslateServices.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Tavrine/modules/batch_translate/payloads/MtTestFixture.h"
#include "Tavrine/modules/batch_translate/requests/TranslationJson.h"
#include "Tavrine/modules/batch_translate/service/ServiceTestSupport.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/json/ParseJson.h"

namespace tavrine {
namespace single_key_translate_services_tests {

using namespace mt_testing;
using nlohmann::json;
using Case = TavrineError::Case;

// The ids name the values the texts belong to, as locale id and plural form, so "fr|~|one" is the
// French singular. The sourceText here differs from the text the services send, and the successful
// tests show that this mismatch is accepted.
constexpr const char* kAnswer = R"({"key": "greeting", "sourceText": "Hello", "sourceLanguageCode": "en",
    "translatedTargets": [{"id": "fr|~|one", "languageCode": "fr", "translatedText": "Bonjour"},
                          {"id": "de|~|one", "languageCode": "de", "translatedText": "Hallo"}]})";

// Shared setup for the service tests. The helpers read the fields when they are called, so a
// change to greeting or project must come before the translate() call it is meant to affect.
class SingleKeyServiceTest : public ::testing::Test {
 protected:
  SingleKeyServiceParts parts() {
    // The queue and the scheduler must belong together, so both are made here from one serial
    // queue. Each call makes a new pair, so no two services in a test share a queue object.
    auto queue = platform::rx::DispatchQueue::serial("io.tavrine.queue.network");
    return {queue, platform::rx::SerialDispatchQueueScheduler::make(queue),
            std::make_shared<platform::http::HttpClientImpl>(), tokens,
            std::make_shared<GoogleTranslateResponseParserImpl>()};
  }
  // Uses the project as it stands at the time of the call. A test that replaces the project
  // therefore builds its service afterwards, which the helpers below do when called inside
  // translate(...).
  PayloadConverterParts converters() { return converterParts(project, std::make_shared<FixedTranslatability>()); }

  std::shared_ptr<SingleKeyTranslateService> google() {
    return std::make_shared<GoogleTranslateServiceImpl>(
        parts(),
        std::make_shared<GoogleTranslatePayloadConverterImpl>(converters(), std::make_shared<GoogleLanguageConverterImpl>()),
        std::make_shared<GoogleBasePhraseConverterImpl>());
  }
  std::shared_ptr<SingleKeyTranslateService> deepl() {
    return std::make_shared<DeeplTranslateServiceImpl>(
        parts(),
        std::make_shared<DeeplTranslatePayloadConverterImpl>(converters(), std::make_shared<DeeplLanguageConverterImpl>()),
        std::make_shared<DeeplBasePhraseConverterImpl>());
  }
  // Takes the build configuration as an argument because the headers this service sends depend on
  // it, unlike the two factories above, which need no configuration.
  std::shared_ptr<SingleKeyTranslateService> chatGpt(BuildConfig config) {
    return std::make_shared<ChatGptTranslateServiceImpl>(parts(),
                                                         std::make_shared<ChatGptTranslatePayloadConverterImpl>(converters()),
                                                         std::make_shared<ChatGptBasePhraseConverterImpl>(), config);
  }
  // Waits for the service's stream and returns the value or the failure as one outcome, so tests
  // can check asynchronous work in a straight line.
  mt_testing::Outcome<MachineTranslationResponse> translate(const std::shared_ptr<SingleKeyTranslateService>& service) {
    return await(service->translate(greeting, project));
  }
  // Re-keys the translated values by id in an ordered map. Tests can then compare against a
  // literal list of ids and texts without building whole value objects or depending on iteration
  // order.
  static std::map<std::string, std::string> texts(const MachineTranslationResponse& r) {
    std::map<std::string, std::string> out;
    for (const auto& [v, t] : r.translatedValues) out[v.id()] = t;
    return out;
  }

  // Must stay above backend, which is initialised from it: members are built in the order they are
  // declared and destroyed in reverse.
  platform::http::test::FakeServer server;
  DevelopmentBackend backend{server};
  ProjectViewModel project = mt_testing::project();
  TranslationKeyViewModel greeting = key("greeting", "Hello [%s]");
  // Kept as a shared pointer to the concrete fake, so a test can remove the token or set an error
  // on the same object that the services hold.
  std::shared_ptr<FixedIdToken> tokens = std::make_shared<FixedIdToken>();
};

TEST_F(SingleKeyServiceTest, GoogleRequestAndAnswer) {
  server.on("POST", "/api/v1/translation", {200, kAnswer});
  const auto outcome = translate(google());
  ASSERT_TRUE(outcome.value) << outcome.errorText;
  const auto request = server.lastRequest();
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.header("Accept"), "application/json");
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  // The proof is checked by a helper and not against a fixed string. A missing header becomes an
  // empty string here, so the check fails normally instead of reading an absent optional.
  EXPECT_TRUE(isValidProof(request.header("Api-Key").value_or("")));
  EXPECT_EQ(request.header("Authorization"), "Bearer id-token-1");
  const auto entry = platform::parseJson(request.body).get<TranslateHttpRequest>();
  EXPECT_EQ(entry.key, "greeting");
  EXPECT_EQ(entry.projectId, "label-1");
  // The stored phrase is "Hello [%s]", but the placeholder goes out with a second pair of
  // brackets. Comparing with the stored phrase here would be wrong.
  EXPECT_EQ(entry.sourceText, "Hello [[%s]]");
  // Each provider has its own code for the same base language: Google gets "en", DeepL "EN" and
  // ChatGPT "en_US".
  EXPECT_EQ(entry.sourceLanguageCode, "en");
  EXPECT_EQ(entry.translationTargets.size(), 2u);
  EXPECT_EQ(outcome.value->requestingKey, greeting);
  EXPECT_EQ(texts(*outcome.value), (std::map<std::string, std::string>{{"fr|~|one", "Bonjour"}, {"de|~|one", "Hallo"}}));
  // The Google path reports no source phrases for this key, whereas the DeepL path gives one for
  // each translated value.
  EXPECT_TRUE(outcome.value->sourcePhrases.empty());
}

// A blank base phrase does not stop Google: the request still goes out with an empty target list,
// and both target values come back as ineligible. DeepL and ChatGPT refuse such a key instead.
TEST_F(SingleKeyServiceTest, GoogleSendsEvenWithNothingEligible) {
  greeting = key("greeting", " ");
  server.on("POST", "/api/v1/translation",
            {200, R"({"key": "greeting", "sourceText": " ", "sourceLanguageCode": "en", "translatedTargets": []})"});
  const auto outcome = translate(google());
  ASSERT_TRUE(outcome.value);
  EXPECT_TRUE(platform::parseJson(server.lastRequest().body).at("translationTargets").empty());
  EXPECT_EQ(outcome.value->ineligibleTranslations.size(), 2u);
}

TEST_F(SingleKeyServiceTest, DeeplSignsTheSourceText) {
  server.on("POST", "/api/v1/deepl_translation", {200, kAnswer});
  const auto outcome = translate(deepl());
  ASSERT_TRUE(outcome.value);
  const auto request = server.lastRequest();
  // The signature is the Base64 form of an HMAC-SHA256, keyed with the proof phrase, over the text
  // as sent. Signing the stored "Hello [%s]" instead of "Hello [[%s]]" would give another value
  // and fail the comparison.
  const auto expected = platform::crypto::base64Encode(
      platform::crypto::hmacSha256(platform::crypto::asBytes(kProofPhrase), platform::crypto::asBytes("Hello [[%s]]")));
  EXPECT_EQ(request.header("Request-Signature"), expected);
  EXPECT_EQ(request.header("Authorization"), "Bearer id-token-1");
  // DeepL is authorised by the signature and the bearer token; the Api-Key header belongs to the
  // Google request.
  EXPECT_FALSE(request.header("Api-Key"));
  EXPECT_EQ(platform::parseJson(request.body).at("sourceLanguageCode"), "EN");

  // A blank base value is refused before anything is sent, by DeepL and ChatGPT.
  greeting = key("greeting", "  ");
  // Forgets the successful request above, so that the zero count at the end speaks only for the
  // two refused calls.
  server.clearRequests();
  auto error = errorOf(translate(deepl()));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::deeplBaseTranslationIsEmpty);
  // The error's first detail names the key that was refused.
  EXPECT_EQ(error->first(), "greeting");
  error = errorOf(translate(chatGpt(BuildConfig::devDebug)));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::chatGptBaseTranslationIsEmpty);
  EXPECT_EQ(server.requestCount(), 0u);
}

// The key gets two base values, "Hello [%s]" as singular and "Hellos [%s]" as plural. Every
// translated value must be paired with the singular one, whatever its own form.
TEST_F(SingleKeyServiceTest, DeeplSourcePhrasesComeFromTheSingularBaseValue) {
  auto other = value("en_US", PluralForm::other, "Hellos [%s]");
  other.isBaseValue = true;
  greeting.isPlural = true;
  greeting.translationValues[other.id()] = other;
  server.on("POST", "/api/v1/deepl_translation", {200, kAnswer});
  const auto outcome = translate(deepl());
  ASSERT_TRUE(outcome.value) << outcome.errorText;
  // Without this check, two empty maps would compare equal below and the test would pass without
  // proving anything.
  ASSERT_FALSE(outcome.value->translatedValues.empty());
  std::map<std::string, std::string> phrases;
  for (const auto& [v, phrase] : outcome.value->sourcePhrases) phrases[v.id()] = phrase;
  std::map<std::string, std::string> expected;
  for (const auto& [v, text] : outcome.value->translatedValues) expected[v.id()] = "Hello [%s]";
  EXPECT_EQ(phrases, expected);  // the phrase as written, not as sent

  // A key with no base-language value: an empty phrase for each value.
  auto french = value("fr", PluralForm::one);
  TranslationKeyViewModel bare;
  bare.translationValues[french.id()] = french;
  // Calls the pairing function directly, as a service would refuse or alter the flow before
  // reaching this case with a bare key.
  const auto none = deeplSourcePhrases({{french, "Bonjour"}}, bare, project);
  ASSERT_EQ(none.size(), 1u);
  EXPECT_EQ(none.at(french), "");
}

// The origin header is sent in the debug configuration and left out in the production one, while
// the bearer token goes out in both.
TEST_F(SingleKeyServiceTest, ChatGptHeadersPerConfiguration) {
  server.on("POST", "/api/v1/chatgpt_translation", {200, kAnswer});
  ASSERT_TRUE(translate(chatGpt(BuildConfig::devDebug)).value);
  auto request = server.lastRequest();
  EXPECT_EQ(request.header("Access-Control-Allow-Origin"), kOriginSentence);
  EXPECT_EQ(request.header("Authorization"), "Bearer id-token-1");
  const auto entry = platform::parseJson(request.body).get<TranslateHttpRequest>();
  EXPECT_EQ(entry.sourceLanguageCode, "en_US");
  // Fatal on purpose, since the next line reads element 0.
  ASSERT_FALSE(entry.translationTargets.empty());
  EXPECT_TRUE(entry.translationTargets[0].englishNameCountryAndIdentifier);

  // Needs a successful answer first: otherwise lastRequest() could still be the debug request from
  // above.
  ASSERT_TRUE(translate(chatGpt(BuildConfig::productionRelease)).value);
  request = server.lastRequest();
  EXPECT_FALSE(request.header("Access-Control-Allow-Origin"));
  EXPECT_EQ(request.header("Authorization"), "Bearer id-token-1");
}

TEST_F(SingleKeyServiceTest, NoTokenNoRequest) {
  // The token source now answers without a token and without an error, which all three services
  // must report as missingIdToken.
  tokens->token.reset();
  for (const auto& service : {google(), deepl(), chatGpt(BuildConfig::productionRelease)}) {
    const auto error = errorOf(translate(service));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), Case::missingIdToken);
  }
  // Now the token source itself fails. That error must pass through unchanged, so the outcome has
  // failed but holds no TavrineError.
  tokens->error = std::make_exception_ptr(std::runtime_error("identity service down"));
  const auto outcome = translate(chatGpt(BuildConfig::devDebug));
  ASSERT_TRUE(outcome.failed);
  EXPECT_FALSE(errorOf(outcome));  // the identity service's own error
  EXPECT_EQ(server.requestCount(), 0u);
}

// Puts each provider through three bad answers: an error body in the known form, an error body in
// another form, and a 200 answer that cannot be parsed. The first two must give the provider's
// network case, the last its parsing case.
TEST_F(SingleKeyServiceTest, ErrorAnswersOfEveryProvider) {
  struct Provider {
    // A factory and not a finished service, so each step of the loop starts with a new instance.
    std::function<std::shared_ptr<SingleKeyTranslateService>()> make;
    const char* path;
    Case network, parsing;
  };
  const std::vector<Provider> providers{
      {[&] { return google(); }, "/api/v1/translation", Case::googleTranslateNetworkError,
       Case::googleTranslateParsingError},
      {[&] { return deepl(); }, "/api/v1/deepl_translation", Case::deeplTranslateNetworkError,
       Case::deeplTranslateParsingError},
      {[&] { return chatGpt(BuildConfig::devDebug); }, "/api/v1/chatgpt_translation",
       Case::chatGptTranslateNetworkError, Case::chatGptTranslateParsingError},
  };
  for (const auto& p : providers) {
    // Adds the path to any failure message, since the same assertions run for three providers.
    SCOPED_TRACE(p.path);
    server.on("POST", p.path, {500, R"({"errorNumber": 7, "errorCode": "bad", "errorMessage": "No"})"});
    auto error = errorOf(translate(p.make()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), p.network);
    // The server's "No" comes back as "No.", so the message is closed with a full stop before it
    // is stored in the error.
    EXPECT_EQ(error->first(), "No.");
    EXPECT_EQ(server.lastRequest().method, "POST");
    EXPECT_EQ(server.lastRequest().path, p.path);

    // This body has none of the expected error fields, so the message must at least contain the
    // status code, here 502.
    server.on("POST", p.path, {502, R"({"error": "other"})"});
    error = errorOf(translate(p.make()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), p.network);
    EXPECT_NE(error->first()->find("502"), std::string::npos) << *error->first();

    // The answer lacks "sourceText", which is not used but required.
    server.on("POST", p.path, {200, R"({"key": "greeting", "sourceLanguageCode": "en", "translatedTargets": []})"});
    error = errorOf(translate(p.make()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), p.parsing);
  }
}

TEST_F(SingleKeyServiceTest, UnreachableBackend) {
  std::string closed;
  {
    platform::http::test::FakeServer gone;
    // The address is copied out before the inner scope ends. After that the server is destroyed,
    // leaving an address where it no longer listens.
    closed = gone.url();
  }
  // Overwrites the host before google() builds its service, so the request goes to the closed
  // address.
  setenv("TAVRINE_DEVELOPMENT_BACKEND_HOST", closed.c_str(), 1);
  const auto error = errorOf(translate(google()));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::googleTranslateNetworkError);
  // There is no server message to show, but the error must still carry some text.
  EXPECT_FALSE(error->first()->empty());
}

TEST_F(SingleKeyServiceTest, FailuresBeforeSending) {
  // Norwegian Bokmål as base language is refused by the Google path with a case of its own, before
  // any request is made.
  project.baseLanguage = lang("nb");
  auto error = errorOf(translate(google()));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::baseProjectLanguageNotSupported);
  // Restores the supported base language; otherwise the checks below could fail on the language
  // and not on the settings they are about.
  project = mt_testing::project();

  // DeepL and Google both need the pass phrase to prepare their headers. Without it each reports
  // its own preparing case, not a network error.
  unsetenv("TAVRINE_DEVELOPMENT_REQUEST_PROOF_PASS_PHRASE");
  error = errorOf(translate(deepl()));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::preparingDataForDeeplTranslate);
  error = errorOf(translate(google()));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::preparingDataForGoogleTranslate);
  unsetenv("TAVRINE_DEVELOPMENT_CHAT_GPT_ALLOW_ORIGIN");
  error = errorOf(translate(chatGpt(BuildConfig::devRelease)));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->errorCase(), Case::preparingDataForChatGptTranslate);
  // Covers all four attempts above: none of them may reach the server.
  EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(SingleKeyServiceTest, SameLanguageValueTakesTheBaseText) {
  // British English shares its language with the base, while French needs a real translation.
  project.additionalLanguages = {lang("en_GB"), lang("fr")};
  server.on("POST", "/api/v1/translation",
            {200, R"({"key": "greeting", "sourceText": "", "sourceLanguageCode": "en", "translatedTargets": [
                {"id": "fr|~|one", "languageCode": "fr", "translatedText": "Bonjour"}]})"});
  const auto outcome = translate(google());
  ASSERT_TRUE(outcome.value);
  // The answer contains only the French value, so the en_GB text must come from the key itself. It
  // appears as written, "Hello [%s]", without the second brackets used for sending.
  EXPECT_EQ(texts(*outcome.value),
            (std::map<std::string, std::string>{{"en_GB|~|one", "Hello [%s]"}, {"fr|~|one", "Bonjour"}}));
}

}  // namespace single_key_translate_services_tests
}  // namespace tavrine
