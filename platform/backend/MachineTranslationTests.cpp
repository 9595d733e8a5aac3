/*
 * Sends translation requests through a backend whose providers all have the address of one fake
 * HTTP server, and checks both the answer and what reached that server. A test scripts the
 * server's replies, builds a backend from the shared environment, posts a body as a named user and
 * reads the JSON that comes back. Settings and members live in that environment, so a test that
 * changes a setting builds its backend afterwards. The server's request count runs on through a
 * whole test, which lets a test prove that a refused or abandoned request sent nothing further.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/backend/tests/BackendTestSupport.h"
#include "platform/json/ParseJson.h"

namespace platform::backend {
namespace {

using nlohmann::json;
using test::addMember;
using test::post;
using tavrine::access::Role;
using http::test::CannedResponse;
using http::test::FakeServer;

// DeepL's answer: every text in its target language's brackets.
CannedResponse deeplEcho(const http::test::RecordedRequest& r) {
  auto body = platform::parseJson(r.body);
  json out = json::array();
  // The reply carries no keys, only texts in the order they were asked for, so position is what
  // links a translation to its key. For target "DE" and the texts "One" and "Two" it holds "[DE]
  // One" and "[DE] Two".
  for (const auto& t : body["text"])
    out.push_back({{"detected_source_language", "EN"}, {"text", "[" + body["target_lang"].get<std::string>() + "] " + t.get<std::string>()}});
  return {200, json{{"translations", out}}.dump()};
}

// One key as the endpoints take it. Target ids are built from key and language, so entry("k1",
// "One", {"DE", "FR"}) asks for "k1-DE" and "k1-FR", and a test can tell from an id which pair was
// answered. The project is named by its label here, not by its id.
json entry(const std::string& key, const std::string& text, std::vector<std::string> languages,
           const std::string& mime = "text/plain") {
  // Starts as an array so that a key without languages is sent with [] and not with null.
  json targets = json::array();
  for (const auto& l : languages) targets.push_back({{"id", key + "-" + l}, {"languageCode", l}});
  return {{"key", key}, {"projectId", "label-p1"}, {"sourceText", text}, {"mimeType", mime},
          {"sourceLanguageCode", "EN"}, {"translationTargets", targets}};
}

// The body of a batch request. The project named here is the store's id, such as "p1", while the
// entries inside carry the label "label-p1"; the project record in SetUp ties the two together.
std::string batch(const std::string& provider, std::vector<json> entries, const std::string& project = "p1") {
  return json{{"provider", provider}, {"projectId", project}, {"requests", entries}}.dump();
}

// gtest builds a new fixture for each test, so members, settings, recorded waits and request
// counts do not carry over from one test to the next.
class MachineTranslation : public ::testing::Test {
 protected:
  void SetUp() override {
    // The 2 is the most texts one DeepL request may carry. It is small so that three texts of one
    // language already need a second request.
    env.settings.deepl = {"deepl-secret", provider.url(), 2};
    env.settings.google.apiKey = "google-secret";
    // Google and the chat provider share the server with DeepL; the tests tell them apart by path
    // and by the key in the headers.
    env.settings.google.url = provider.url();
    env.settings.chat.apiKey = "chat-secret";
    env.settings.chat.url = provider.url();
    env.settings.chat.model = "m1";
    // The label is how a single-key request finds this project, the id how a batch does.
    env.store->put("projects/p1", {{"organizationId", "o1"}, {"googleCloudLabel", "label-p1"}});
    // The empty project makes this a membership of the whole organisation, so "owner" may act in
    // p1 without being named there.
    addMember(*env.store, "owner", "o1", "", Role::owner);
  }
  json answer(const BackendResponse& r) { return platform::parseJson(r.body); }

  // Declared before env so that it is destroyed after it: members go in reverse order, and the
  // server outlives the environment whose settings hold its address.
  FakeServer provider;
  test::TestBackend env;
};

TEST_F(MachineTranslation, ABatchIsSplitByLanguagePairAndTheProvidersLimitAndAnsweredPerKey) {
  provider.onRequest("POST", "/v2/translate", deeplEcho);
  auto backend = env.make();
  auto r = backend.handle(post("/api/batch_translate/v1",
                               batch("deepl", {entry("k1", "One", {"DE", "FR"}), entry("k2", "Two", {"DE"}),
                                               entry("k3", "Three", {"DE"}), entry("k4", "<b>Four</b>", {"DE"}, "text/html")}),
                               "owner"));
  ASSERT_EQ(r.status, 200) << r.body;
  // DE plain: three texts at two a request; FR: one; DE html: one.
  EXPECT_EQ(provider.requestCount(), 4u);
  // Groups may arrive in whichever order, so these checks hold for each request and don't depend
  // on its place.
  for (const auto& req : provider.requests()) {
    EXPECT_EQ(req.header("Authorization").value_or(""), "DeepL-Auth-Key deepl-secret");
    auto body = platform::parseJson(req.body);
    EXPECT_LE(body["text"].size(), 2u);
    EXPECT_EQ(body["source_lang"], "EN");
    // The HTML text must travel alone, because the tag setting applies to a whole request. Were it
    // grouped with a plain DE text, one of the two would be sent under the wrong setting.
    EXPECT_EQ(body.contains("tag_handling"), body["text"][0] == "<b>Four</b>");
  }
  auto out = answer(r);
  ASSERT_EQ(out["translations"].size(), 4u);
  EXPECT_TRUE(out["failures"].empty());
  // Answers follow the order of the request's entries although the texts went out in four separate
  // groups: k1 is first with both its languages, and k4 is at index 3.
  const auto& first = out["translations"][0];
  EXPECT_EQ(first["key"], "k1");
  ASSERT_EQ(first["translatedTargets"].size(), 2u);
  // Compares the whole object, so a member added to a translated target fails here.
  EXPECT_EQ(first["translatedTargets"][0], (json{{"id", "k1-DE"}, {"languageCode", "DE"}, {"translatedText", "[DE] One"}}));
  EXPECT_EQ(first["translatedTargets"][1]["translatedText"], "[FR] One");
  EXPECT_EQ(out["translations"][3]["translatedTargets"][0]["translatedText"], "[DE] <b>Four</b>");
}

TEST_F(MachineTranslation, EveryCallIsCheckedAgainstTheCallersTokenAndRole) {
  provider.onRequest("POST", "/v2/translate", deeplEcho);
  addMember(*env.store, "viewer", "o1", "p1", Role::viewer);
  // The translator is limited to "fr", which lets the test ask both for a foreign language and for
  // their own.
  addMember(*env.store, "translator", "o1", "p1", Role::translator, {"fr"});
  // An owner, but of another organisation: a high role counts only where it was given.
  addMember(*env.store, "stranger", "o2", "", Role::owner);
  auto backend = env.make();
  const auto body = batch("deepl", {entry("k1", "One", {"DE"})});
  struct Case {
    std::string uid;
    int status;
  };
  // An empty uid sends no account and must give 401. The others are signed in but may not
  // translate here, "nobody" because no membership was added for them.
  for (const auto& c : std::vector<Case>{{"", 401}, {"stranger", 403}, {"viewer", 403}, {"translator", 403}, {"nobody", 403}}) {
    auto r = backend.handle(post("/api/batch_translate/v1", body, c.uid));
    EXPECT_EQ(r.status, c.status) << c.uid << ": " << r.body;
    // A missing sign-in has an error number of its own; for the other refusals the number repeats
    // the status.
    EXPECT_EQ(answer(r)["errorNumber"], c.status == 401 ? 7001 : c.status);
  }
  auto forged = post("/api/batch_translate/v1", body, "");
  forged.headers.emplace_back("Authorization", "Bearer forged");
  EXPECT_EQ(backend.handle(forged).status, 401);
  // The refusals so far came before the provider was called, so none of them cost quota or sent a
  // text out.
  EXPECT_EQ(provider.requestCount(), 0u);
  // Not even into their own language: a translator translates by hand.
  EXPECT_EQ(backend.handle(post("/api/batch_translate/v1", batch("deepl", {entry("k1", "One", {"FR"})}), "translator")).status, 403);
  // The project p9 is not in the store, so even an owner gets 404.
  EXPECT_EQ(backend.handle(post("/api/batch_translate/v1", batch("deepl", {entry("k1", "One", {"DE"})}, "p9"), "owner")).status, 404);
}

TEST_F(MachineTranslation, ARateLimitIsWaitedOutWhenShortAndPassedOnWhenLong) {
  // The replies are used up in order: the first call is told to wait three seconds, the repeated
  // one succeeds.
  provider.onSequence("POST", "/v2/translate",
                      {{429, R"({"message": "Too many requests"})", "application/json", {{"Retry-After", "3"}}},
                       {200, R"({"translations": [{"text": "Eins"}]})"}});
  auto backend = env.make();
  auto r = backend.handle(post("/api/batch_translate/v1", batch("deepl", {entry("k1", "One", {"DE"})}), "owner"));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(answer(r)["translations"][0]["translatedTargets"][0]["translatedText"], "Eins");
  // Exactly one wait, of the length the provider asked for. Seconds convert to milliseconds
  // without loss, so the entry compares as 3000 ms.
  EXPECT_EQ(env.waits, std::vector<std::chrono::milliseconds>{std::chrono::seconds(3)});

  // Ten minutes is too long to hold the caller's request open. As nothing was translated, the
  // whole answer is a 429 that repeats the provider's Retry-After.
  provider.on("POST", "/v2/translate", {429, "", "application/json", {{"Retry-After", "600"}}});
  r = backend.handle(post("/api/batch_translate/v1", batch("deepl", {entry("k1", "One", {"DE"})}), "owner"));
  EXPECT_EQ(r.status, 429);
  EXPECT_EQ(http::findHeader(r.headers, "Retry-After").value_or(""), "600");
  EXPECT_EQ(answer(r)["errorCode"], "providerRateLimited");
}

TEST_F(MachineTranslation, ProviderFailuresBecomeClearErrors) {
  auto backend = env.make();
  struct Case {
    CannedResponse answer;
    int status;
    std::string code;
  };
  // Each row is a provider's reply with the status and code the caller must see. A refused key
  // becomes 502 and not 403, which would read as the caller's own lack of rights. An empty list of
  // translations counts as unreadable, since one text was sent. The last reply comes after 3000
  // ms, well past the 500 ms time-out set below.
  for (const auto& c : std::vector<Case>{
           {{403, R"({"message": "Wrong key"})"}, 502, "providerRefusedKey"},
           {{456, R"({"message": "Quota exceeded"})"}, 503, "providerQuotaExceeded"},
           {{200, "<html>"}, 502, "providerAnswerUnreadable"},
           {{200, R"({"translations": []})"}, 502, "providerAnswerUnreadable"},
           {{200, "{}", "application/json", {}, std::chrono::milliseconds(3000)}, 504, "providerTimeout"},
       }) {
    env.settings.providerTimeout = std::chrono::milliseconds(500);
    auto timed = env.make();
    provider.on("POST", "/v2/translate", c.answer);
    // This endpoint takes a single entry without the batch around it, so a provider failure is the
    // whole answer and not an item in a list of failures.
    auto r = timed.handle(post("/api/v1/deepl_translation", entry("k1", "One", {"DE"}).dump(), "owner"));
    EXPECT_EQ(r.status, c.status) << r.body;
    EXPECT_EQ(answer(r)["errorCode"], c.code);
    EXPECT_EQ(r.body.find("deepl-secret"), std::string::npos);
  }
  // In a batch, a refusal of one group fails its keys and leaves the others translated.
  provider.onRequest("POST", "/v2/translate", [](const http::test::RecordedRequest& r) {
    if (platform::parseJson(r.body)["target_lang"] == "XX") return CannedResponse{400, R"({"message": "Value for 'target_lang' not supported."})"};
    return deeplEcho(r);
  });
  // Each key and language without a translation is named with the provider's
  // reason, also where the key's other languages came through.
  auto r = backend.handle(post("/api/batch_translate/v1",
                               batch("deepl", {entry("k1", "One", {"DE", "XX"}), entry("k2", "Two", {"XX"})}), "owner"));
  ASSERT_EQ(r.status, 200) << r.body;
  auto out = answer(r);
  // k2 asked for XX only and got nothing, so it appears among the failures alone; k1 is listed
  // with its one good language.
  ASSERT_EQ(out["translations"].size(), 1u);
  EXPECT_EQ(out["translations"][0]["translatedTargets"].size(), 1u);
  ASSERT_EQ(out["failures"].size(), 2u) << out.dump();
  for (const auto& [i, key] : std::vector<std::pair<int, std::string>>{{0, "k1"}, {1, "k2"}}) {
    const auto& f = out["failures"][i];
    EXPECT_EQ(f["key"], key);
    EXPECT_EQ(f["languageCode"], "XX");
    EXPECT_EQ(f["id"], key + "-XX");
    EXPECT_EQ(f["errorCode"], "providerRefused");
    EXPECT_NE(f["errorMessage"].get<std::string>().find("Value for 'target_lang' not supported."), std::string::npos);
  }
}

TEST_F(MachineTranslation, NoProviderCallIsMadeOnceTheCallerHasGoneOrTheTimeIsUp) {
  provider.onRequest("POST", "/v2/translate", deeplEcho);
  auto backend = env.make();
  const auto body = batch("deepl", {entry("k1", "One", {"DE", "FR", "IT"})});
  // The caller gives up while the first language is on its way.
  auto request = post("/api/batch_translate/v1", body, "owner");
  // True from the first recorded request on. Three languages make three requests, so DE goes out,
  // and the question asked before the next one stops FR and IT.
  request.callerGone = [&] { return provider.requestCount() >= 1; };
  auto r = backend.handle(request);
  EXPECT_EQ(provider.requestCount(), 1u);
  // Still a success, because the DE translation exists and would be lost with an error status.
  ASSERT_EQ(r.status, 200) << r.body;
  ASSERT_EQ(answer(r)["failures"].size(), 2u);
  EXPECT_EQ(answer(r)["failures"][0]["errorCode"], "callerGone");

  // The request's time is used up: nothing is sent.
  env.settings.requestTimeLimit = std::chrono::milliseconds(0);
  auto late = env.make();
  r = late.handle(post("/api/batch_translate/v1", body, "owner"));
  EXPECT_EQ(r.status, 504) << r.body;
  EXPECT_EQ(answer(r)["errorCode"], "timeLimit");
  // The count still stands at the one request of the first part.
  EXPECT_EQ(provider.requestCount(), 1u);

  // A wait the provider asks for that is longer than the time left is the
  // caller's to make: passed on, not slept.
  env.settings.requestTimeLimit = std::chrono::seconds(2);
  provider.on("POST", "/v2/translate", {429, "", "application/json", {{"Retry-After", "3"}}});
  auto limited = env.make();
  r = limited.handle(post("/api/batch_translate/v1", body, "owner"));
  EXPECT_EQ(r.status, 429);
  EXPECT_EQ(http::findHeader(r.headers, "Retry-After").value_or(""), "3");
  EXPECT_TRUE(env.waits.empty());
  // One request more than before: the first 429 ends the batch, and the two other languages are
  // not tried.
  EXPECT_EQ(provider.requestCount(), 2u);
}

TEST_F(MachineTranslation, APartlyRateLimitedBatchSaysWhenTheRestMayBeSent) {
  // The replies go by order of arrival, so DE has to be sent before FR for the failure to fall on
  // FR.
  provider.onSequence("POST", "/v2/translate",
                      {{200, R"({"translations": [{"text": "Eins"}]})"},
                       {429, "", "application/json", {{"Retry-After", "600"}}}});
  auto backend = env.make();
  auto r = backend.handle(post("/api/batch_translate/v1", batch("deepl", {entry("k1", "One", {"DE", "FR"})}), "owner"));
  ASSERT_EQ(r.status, 200) << r.body;
  auto out = answer(r);
  ASSERT_EQ(out["failures"].size(), 1u);
  EXPECT_EQ(out["failures"][0]["languageCode"], "FR");
  EXPECT_EQ(out["failures"][0]["errorCode"], "providerRateLimited");
  // The status is 200 here, so the wait is given with the failure itself, as a number of seconds.
  EXPECT_EQ(out["failures"][0]["retryAfter"], 600);
}

TEST_F(MachineTranslation, TheOtherProvidersSpeakTheirOwnInterfaces) {
  provider.on("POST", "/language/translate/v2", {200, R"({"data": {"translations": [{"translatedText": "Hallo"}]}})"});
  provider.on("POST", "/v1/chat/completions",
              {200, R"({"id": "c1", "choices": [{"index": 0, "message": {"role": "assistant", "content": "Bonjour"}}]})"});
  auto backend = env.make();
  auto r = backend.handle(post("/api/v1/translation", entry("k1", "Hello", {"de"}).dump(), "owner"));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(answer(r)["translatedTargets"][0]["translatedText"], "Hallo");
  // Fetched before the chat request below, which becomes the last request in its turn.
  auto google = provider.lastRequest();
  EXPECT_EQ(google.header("X-Goog-Api-Key").value_or(""), "google-secret");
  EXPECT_TRUE(google.query.empty()) << "the key stays out of the address";
  EXPECT_EQ(platform::parseJson(google.body)["format"], "text");

  auto chat = entry("k1", "Hello", {"fr"});
  // The chat model is told its target in words. This name must turn up in the first message, apart
  // from the text to translate, which is the second message unchanged.
  chat["translationTargets"][0]["englishNameCountryAndIdentifier"] = "French (France) fr-FR";
  r = backend.handle(post("/api/v1/chatgpt_translation", chat.dump(), "owner"));
  ASSERT_EQ(r.status, 200) << r.body;
  EXPECT_EQ(answer(r)["translatedTargets"][0]["translatedText"], "Bonjour");
  auto sent = provider.lastRequest();
  EXPECT_EQ(sent.header("Authorization").value_or(""), "Bearer chat-secret");
  auto body = platform::parseJson(sent.body);
  EXPECT_EQ(body["model"], "m1");
  EXPECT_NE(body["messages"][0]["content"].get<std::string>().find("French (France) fr-FR"), std::string::npos);
  EXPECT_EQ(body["messages"][1]["content"], "Hello");

  // A key whose project label the caller does not belong to is refused.
  auto other = entry("k1", "Hello", {"de"});
  // No project carries this label. The answer is 403, where an unknown project id in a batch gives
  // 404.
  other["projectId"] = "label-other";
  EXPECT_EQ(backend.handle(post("/api/v1/translation", other.dump(), "owner")).status, 403);
}

TEST_F(MachineTranslation, AProvidersRedirectTakesNeitherTheKeyNorTheTextsElsewhere) {
  FakeServer elsewhere;
  // This server would answer properly, so a redirect that was followed would show up as a 200 with
  // "Hallo".
  elsewhere.on("POST", "/language/translate/v2", {200, R"({"data": {"translations": [{"translatedText": "Hallo"}]}})"});
  // A 307 asks the client to repeat the same method and body at the new address, so following it
  // would hand the text to another host.
  provider.on("POST", "/language/translate/v2", {307, "", "text/plain", {{"Location", elsewhere.url("/language/translate/v2")}}});
  auto backend = env.make();
  auto r = backend.handle(post("/api/v1/translation", entry("k1", "Private text", {"de"}).dump(), "owner"));
  EXPECT_EQ(r.status, 502) << r.body;
  EXPECT_EQ(answer(r)["errorCode"], "providerRefused");
  EXPECT_EQ(provider.requestCount(), 1u);
  EXPECT_EQ(elsewhere.requestCount(), 0u);
}

TEST_F(MachineTranslation, AProviderWithoutAKeySaysSoAndBadRequestsAreRefused) {
  // Cleared before make(), so the backend starts without a DeepL key.
  env.settings.deepl.authKey.clear();
  auto backend = env.make();
  auto r = backend.handle(post("/api/batch_translate/v1", batch("deepl", {entry("k1", "One", {"DE"})}), "owner"));
  EXPECT_EQ(r.status, 503);
  EXPECT_EQ(answer(r)["errorCode"], "providerNotConfigured");
  // In turn: broken JSON, missing fields, an unknown provider, and a key that is a number instead
  // of a text.
  for (const char* bad : {"{", R"({"provider": "deepl"})", R"({"provider": "babel", "projectId": "p1", "requests": []})",
                          R"({"provider": "google", "projectId": "p1", "requests": [{"key": 1}]})"}) {
    EXPECT_EQ(backend.handle(post("/api/batch_translate/v1", bad, "owner")).status, 400) << bad;
  }
  EXPECT_EQ(backend.handle(post("/api/unknown", "{}", "owner")).status, 404);
  EXPECT_EQ(provider.requestCount(), 0u);
}

}  // namespace
}  // namespace platform::backend
