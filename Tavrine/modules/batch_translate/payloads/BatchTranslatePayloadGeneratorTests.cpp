/*
 * Runs the whole generator over small batches and checks how keys are split between request
 * entries, the provider's dictionary and ready answers. Each test calls the local helper once,
 * then reads the payload and the flag from its result.
 */
#include "Tavrine/modules/batch_translate/payloads/BatchTranslatePayloadGenerator.h"

#include <gtest/gtest.h>

#include "Tavrine/modules/batch_translate/payloads/MtTestFixture.h"

namespace tavrine {
namespace {

using namespace mt_testing;
using P = MachineTranslationProvider;

struct Run {
  TotalBatchTranslatePayload payload;
  // Starts true because the generator only clears it.
  bool allPrepared = true;
};

// One project goes both to the fixture, which binds the blank candidates to it, and to the call.
// The default scope holds both its additional languages.
Run generate(const std::vector<TranslationKeyViewModel>& keys, P provider, const ProjectViewModel& project,
             LanguageSet scope = {lang("fr"), lang("de")}) {
  Run run;
  run.payload = payloadGenerator(project)->generate(keys, provider, scope, project, run.allPrepared);
  return run;
}

TEST(BatchTranslatePayloadGenerator, EmptyBatch) {
  const auto run = generate({}, P::google, project());
  EXPECT_TRUE(run.allPrepared);
  EXPECT_TRUE(run.payload.allHttpRequests.empty());
  EXPECT_TRUE(run.payload.keysWithoutTranslatableContent.empty());
  EXPECT_TRUE(run.payload.googlePayloadsDictionary.empty());
}

TEST(BatchTranslatePayloadGenerator, KeysWithAndWithoutSomethingToSend) {
  auto done = key("done");
  for (const char* l : {"fr", "de"}) {
    // Must have the id of the blank candidate, or the stored text would not be found and the value
    // would be sent.
    const auto v = value(l, PluralForm::one, "text");
    done.translationValues[v.id()] = v;
  }
  const auto run = generate({key("open"), done}, P::chatgpt, project());
  EXPECT_TRUE(run.allPrepared);
  ASSERT_EQ(run.payload.allHttpRequests.size(), 1u);
  EXPECT_EQ(run.payload.allHttpRequests[0].key, "open");
  // The entry carries the project's cloud label, not its id "project-1".
  EXPECT_EQ(run.payload.allHttpRequests[0].projectId, "label-1");
  ASSERT_EQ(run.payload.chatGptPayloadsDictionary.size(), 1u);
  EXPECT_EQ(run.payload.chatGptPayloadsDictionary.at("open").key, key("open"));
  ASSERT_EQ(run.payload.keysWithoutTranslatableContent.size(), 1u);
  const auto& ready = run.payload.keysWithoutTranslatableContent[0];
  EXPECT_EQ(ready.requestingKey, done);
  EXPECT_TRUE(ready.translatedValues.empty());
  EXPECT_EQ(ready.ineligibleTranslations.size(), 2u);
  EXPECT_TRUE(run.payload.googlePayloadsDictionary.empty());
  EXPECT_TRUE(run.payload.deeplPayloadsDictionary.empty());
}

TEST(BatchTranslatePayloadGenerator, UnsupportedBaseLanguage) {
  auto p = project();
  p.baseLanguage = lang("zh_Hant");
  const auto run = generate({key("a"), key("b")}, P::deepl, p);
  EXPECT_FALSE(run.allPrepared);
  EXPECT_TRUE(run.payload.allHttpRequests.empty());
  EXPECT_TRUE(run.payload.keysWithoutTranslatableContent.empty());
  EXPECT_TRUE(run.payload.deeplPayloadsDictionary.empty());
}

TEST(BatchTranslatePayloadGenerator, SameIdTwice) {
  // Requests are listed per key but payloads are stored by id: two requests, one dictionary entry,
  // and the later key "Bye" stays.
  auto second = key("same", "Bye");
  const auto run = generate({key("same"), second}, P::google, project());
  EXPECT_EQ(run.payload.allHttpRequests.size(), 2u);
  ASSERT_EQ(run.payload.googlePayloadsDictionary.size(), 1u);
  EXPECT_EQ(run.payload.googlePayloadsDictionary.at("same").key, second);
}

}  // namespace
}  // namespace tavrine
