/*
 * Checks how one key becomes a provider payload, then a request entry, and how an answer is read
 * back into an outcome, for Google, DeepL and ChatGPT. Tests change the fixture's project, key or
 * scope and then call google(), deepl() or chatGpt(), which build a fresh payload from the current
 * state. A payload splits candidate values into eligible ones and ineligible ones with a reason;
 * reasons() flattens both into one map. A payload already built does not follow later changes to
 * the fixture.
 */
#include "Tavrine/modules/batch_translate/payloads/TranslatePayloads.h"

#include <gtest/gtest.h>

#include "Tavrine/modules/batch_translate/payloads/MtTestFixture.h"

namespace tavrine {
namespace {

using E = MachineTranslationEligibility;
using namespace mt_testing;

class PayloadTest : public ::testing::Test {
 protected:
  PayloadTest() {
    project.id = "project-1";
    project.googleCloudLabel = "label-1";
    project.baseLanguage = lang("en_US");
    project.additionalLanguages = {lang("fr"), lang("de")};
    key.id = "greeting";
    // The base phrase has a placeholder while the base value stored next is plain "Hello". The
    // difference shows where a result came from: the request's source text follows the phrase, the
    // same-language answer follows the value.
    key.basePhrase = AttributedText("Hello [%1$s:name]");
    setBaseText("Hello");
    scope = {lang("fr"), lang("de")};
  }

  // Writes under the en_US id whatever the project's base language is, so a second call replaces
  // the first text. A test with another base language has to store its own base value.
  void setBaseText(std::string text) {
    auto base = value("en_US", PluralForm::one, std::move(text));
    base.isBaseValue = true;
    key.translationValues[base.id()] = base;
  }
  void store(const TranslationValueViewModel& v) { key.translationValues[v.id()] = v; }

  PayloadConverterParts parts() { return converterParts(project, translatability); }
  std::optional<GoogleTranslateRequestPayload> google() {
    return GoogleTranslatePayloadConverterImpl(parts(), std::make_shared<GoogleLanguageConverterImpl>())
        .makePayload(key, scope, project);
  }
  std::optional<DeeplTranslateRequestPayload> deepl() {
    return DeeplTranslatePayloadConverterImpl(parts(), std::make_shared<DeeplLanguageConverterImpl>())
        .makePayload(key, scope, project);
  }
  std::optional<ChatGptTranslateRequestPayload> chatGpt() {
    return ChatGptTranslatePayloadConverterImpl(parts()).makePayload(key, scope, project);
  }
  // Locale id -> reason ("ok" when eligible) of every candidate.
  template <class P>
  static std::map<std::string, std::string> reasons(const P& payload) {
    std::map<std::string, std::string> out;
    for (const auto& [v, l] : payload.eligibleTranslations) out[v.id()] = "ok";
    // Runs second, so a value listed on both sides would show its reason and not "ok".
    for (const auto& [v, r] : payload.ineligibleTranslations) out[v.id()] = std::to_string(toRaw(r));
    return out;
  }
  static std::string r(E reason) { return std::to_string(toRaw(reason)); }

  ProjectViewModel project;
  TranslationKeyViewModel key;
  LanguageSet scope;
  std::shared_ptr<FixedTranslatability> translatability = std::make_shared<FixedTranslatability>();
};

TEST_F(PayloadTest, BlankValuesInScopeAreSentWithTheProvidersCodes) {
  const auto p = google();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->baseProjectLanguage, GoogleLanguage::English);
  EXPECT_EQ(p->mimeType, MimeType::text);
  EXPECT_EQ(reasons(*p), (std::map<std::string, std::string>{{"fr|~|one", "ok"}, {"de|~|one", "ok"}}));
  for (const auto& [v, l] : p->eligibleTranslations) {
    EXPECT_EQ(v.createdBy, "user-1");  // the generated blank
    EXPECT_EQ(l, v.localeId == "fr" ? GoogleLanguage::French : GoogleLanguage::German);
  }
  const auto request = GoogleBasePhraseConverterImpl().makeRequest(*p, project);
  EXPECT_EQ(request.key, "greeting");
  EXPECT_EQ(request.projectId, "label-1");
  EXPECT_EQ(request.sourceText, "Hello [[%1$s:name]]");
  EXPECT_EQ(request.mimeType, "text/plain");
  EXPECT_EQ(request.sourceLanguageCode, "en");
  std::map<std::string, std::string> targets;
  for (const auto& t : request.translationTargets) {
    targets[t.id] = t.languageCode;
    EXPECT_FALSE(t.englishNameCountryAndIdentifier);
  }
  EXPECT_EQ(targets, (std::map<std::string, std::string>{{"fr|~|one", "fr"}, {"de|~|one", "de"}}));
  EXPECT_EQ(p->distinctTargetLanguages().size(), 2u);
}

// Fixes the order of three checks: stored text, then task, then order. fr has text and a task and
// reports the text; de has a task and an order and reports the task.
TEST_F(PayloadTest, FirstApplicableReasonWins) {
  // fr: stored text and a task; de: no text, task and order.
  auto fr = value("fr", PluralForm::one, "Bonjour");
  fr.associatedTaskId = "task-1";
  auto de = value("de", PluralForm::one, "");
  de.associatedTaskId = "task-2";
  de.associatedConfirmationCode = "order-2";
  store(fr);
  store(de);
  EXPECT_EQ(reasons(*google()), (std::map<std::string, std::string>{{"fr|~|one", r(E::phraseNotEmpty)},
                                                                    {"de|~|one", r(E::pendingTask)}}));
  // With the task gone, the order is the next reason found. The key holds a copy, so the value
  // must be stored again.
  de.associatedTaskId.reset();
  store(de);
  EXPECT_EQ(reasons(*chatGpt())["de|~|one"], r(E::pendingOrder));

  // Only spaces and line breaks count as blank: the stored value itself is sent.
  store(value("fr", PluralForm::one, "  \n "));
  const auto p = google();
  ASSERT_EQ(reasons(*p)["fr|~|one"], "ok");
  EXPECT_TRUE(p->eligibleTranslations.contains(value("fr", PluralForm::one, "  \n ")));
}

TEST_F(PayloadTest, ScopeAndSupportComeBeforeEverythingElse) {
  // Google has no language for "nb"; DeepL has.
  project.additionalLanguages.push_back(lang("nb"));
  scope = {lang("fr")};
  // A blank source rules out fr, so the other reasons below come from earlier checks. nb is out of
  // scope too, yet Google reports the missing support first; DeepL and ChatGPT report the scope.
  setBaseText(" ");
  EXPECT_EQ(reasons(*google()),
            (std::map<std::string, std::string>{{"fr|~|one", r(E::sourceTextIsEmpty)},
                                                {"de|~|one", r(E::excludedFromTranslationJob)},
                                                {"nb|~|one", r(E::notSupportedByGoogle)}}));
  EXPECT_EQ(reasons(*chatGpt())["nb|~|one"], r(E::excludedFromTranslationJob));
  EXPECT_EQ(reasons(*deepl())["nb|~|one"], r(E::excludedFromTranslationJob));
  // An empty scope means no language, not all of them: fr and de are excluded, while nb still
  // reports the missing support.
  scope.clear();
  for (const auto& [id, reason] : reasons(*google())) {
    EXPECT_EQ(reason, id == "nb|~|one" ? r(E::notSupportedByGoogle) : r(E::excludedFromTranslationJob)) << id;
  }
}

TEST_F(PayloadTest, TranslatabilityAndSameGenericLanguage) {
  translatability->answer = {lang("fr")};
  EXPECT_EQ(reasons(*deepl()), (std::map<std::string, std::string>{{"fr|~|one", "ok"},
                                                                   {"de|~|one", r(E::notNeededDueToTranslatability)}}));

  project.additionalLanguages = {lang("en_GB")};
  scope = {lang("en_GB")};
  // Allows all languages, so translatability cannot be what rules out en_GB. The reason is that
  // en_GB and the base en_US are both English.
  translatability->answer = {KnownLanguage::makeAllLanguages()};
  const auto p = chatGpt();
  EXPECT_EQ(reasons(*p), (std::map<std::string, std::string>{{"en_GB|~|one", r(E::targetLanguageIsSameAsSource)}}));
  // Not sent, yet the answer gives it the base text.
  const auto outcome = makeTranslationResponse(TranslateHttpResponse{"greeting", "", "", {}}, *p, project,
                                               ChatGptTranslateResponseParserImpl());
  // The text is the base value, not the base phrase with its placeholder. The answer held no
  // targets, and the value still does not count as missing.
  EXPECT_EQ(outcome.translatedValues.begin()->second, "Hello");
  EXPECT_EQ(outcome.ineligibleTranslations, p->ineligibleTranslations);
  EXPECT_TRUE(outcome.missingTranslations.empty());
}

// A base language the provider cannot take yields no payload at all, rather than a payload of
// ineligible values. nb stops Google and zh_Hant stops DeepL, while ChatGPT accepts zh_Hant.
TEST_F(PayloadTest, BaseLanguageTheProviderCannotTake) {
  project.baseLanguage = lang("nb");
  EXPECT_FALSE(google());
  project.baseLanguage = lang("zh_Hant");
  EXPECT_FALSE(deepl());
  EXPECT_TRUE(chatGpt());
  // DeepL reads British English as plain English on the source side; an
  // American English target then shares the generic language.
  project.baseLanguage = lang("en_GB");
  project.additionalLanguages = {lang("en_US"), lang("pt_BR")};
  scope = {lang("en_US"), lang("pt_BR")};
  // Drops the fixture's en_US value. en_US is a target here and would otherwise enter with the
  // stored text "Hello" and its base flag.
  key.translationValues.clear();
  auto base = value("en_GB", PluralForm::one, "Colour");
  base.isBaseValue = true;
  store(base);
  const auto p = deepl();
  ASSERT_TRUE(p);
  EXPECT_EQ(p->baseProjectLanguage, DeeplLanguage::English);
  EXPECT_EQ(reasons(*p), (std::map<std::string, std::string>{{"en_US|~|one", r(E::targetLanguageIsSameAsSource)},
                                                             {"pt_BR|~|one", "ok"}}));
  const auto request = DeeplBasePhraseConverterImpl().makeRequest(*p, project);
  EXPECT_EQ(request.sourceLanguageCode, "EN");
  ASSERT_EQ(request.translationTargets.size(), 1u);
  EXPECT_EQ(request.translationTargets[0].languageCode, "PT-BR");
}

TEST_F(PayloadTest, PluralKeysSendEveryForm) {
  key.isPlural = true;
  scope = {lang("de")};
  const auto p = google();
  const auto request = GoogleBasePhraseConverterImpl().makeRequest(*p, project);
  std::map<std::string, std::string> targets;
  for (const auto& t : request.translationTargets) targets[t.id] = t.languageCode;
  // One language gives two targets, one per plural form, each with its own id.
  // distinctTargetLanguages() folds them back into a single German entry.
  EXPECT_EQ(targets, (std::map<std::string, std::string>{{"de|~|one", "de"}, {"de|~|other", "de"}}));
  EXPECT_EQ(p->distinctTargetLanguages(), std::vector{GoogleLanguage::German});
  // Values the key holds outside the candidates are neither sent nor reported.
  store(value("it", PluralForm::one, ""));
  EXPECT_FALSE(reasons(*google()).contains("it|~|one"));
}

TEST_F(PayloadTest, MimeTypeFromTheBaseValue) {
  const std::vector<std::pair<std::string, MimeType>> cases{
      {"one<br>two", MimeType::html}, {"a <b>bold</b>", MimeType::html}, {"line<BR >", MimeType::html},
      {"a < b", MimeType::text},      {"<b>open only", MimeType::text},  {"<img/>", MimeType::html},
  };
  for (const auto& [text, mime] : cases) {
    // Each pass replaces the same en_US value. The base phrase keeps its tagless text, so the type
    // must come from the value. A br, a closing tag or a self-closing tag is enough for HTML; a
    // lone opening b tag or a bare less-than sign is not.
    setBaseText(text);
    EXPECT_EQ(google()->mimeType, mime) << text;
  }
  setBaseText("x</i>");
  EXPECT_EQ(ChatGptBasePhraseConverterImpl().makeRequest(*chatGpt(), project).mimeType, "text/html");
}

// The second pair of brackets goes around placeholders with or without a position and name, such
// as [%d]. Bracketed plain words stay as they are, and multi-byte characters nearby do not shift
// the wrapping.
TEST(TranslatePayloads, PlaceholdersAreWrappedOnce) {
  EXPECT_EQ(protectedSourceText("[%1$s:name] has [%2$@:count] items"), "[[%1$s:name]] has [[%2$@:count]] items");
  EXPECT_EQ(protectedSourceText("[%d] of [%s]\n<b>x</b>"), "[[%d]] of [[%s]]\n<b>x</b>");
  EXPECT_EQ(protectedSourceText("no placeholder [here]"), "no placeholder [here]");
  EXPECT_EQ(protectedSourceText("€ [%s] ü"), "€ [[%s]] ü");
}

TEST(TranslatePayloads, EnglishNamesOfChatGptTargets) {
  EXPECT_EQ(englishNameCountryAndIdentifier("fr"), "French (fr)");
  EXPECT_EQ(englishNameCountryAndIdentifier("pt_BR"), "Portuguese (Brazil) (pt_BR)");
  // Without a known English name the text falls back to the tag, with the underscore turned into a
  // hyphen.
  EXPECT_EQ(englishNameCountryAndIdentifier("qqx_ZZ"), "BCP 47 language tag qqx-ZZ");
}

// ChatGPT receives locale ids with region and underscore, plus a readable name for the target. For
// the same base language Google gets just "en".
TEST_F(PayloadTest, ChatGptRequestCarriesLanguageIds) {
  project.additionalLanguages = {lang("fr_CA")};
  scope = {lang("fr_CA")};
  const auto request = ChatGptBasePhraseConverterImpl().makeRequest(*chatGpt(), project);
  EXPECT_EQ(request.sourceLanguageCode, "en_US");
  ASSERT_EQ(request.translationTargets.size(), 1u);
  EXPECT_EQ(request.translationTargets[0].languageCode, "fr_CA");
  EXPECT_EQ(request.translationTargets[0].englishNameCountryAndIdentifier, "French (Canada) (fr_CA)");
}

TEST_F(PayloadTest, ReadingTheAnswer) {
  key.isPlural = true;
  scope = {lang("de")};
  const auto p = google();
  // The request held the forms one and other of de. The answer repeats the first, leaves out the
  // second and adds an fr id that was not sent, which is dropped without an error.
  TranslateHttpResponse answer{"greeting", "ignored", "xx",
                               {{"de|~|one", "zz", "Hallo"}, {"de|~|one", "de", "second"}, {"fr|~|one", "fr", "x"}}};
  auto outcome = makeTranslationResponse(answer, *p, project, GoogleTranslateResponseParserImpl());
  ASSERT_EQ(outcome.translatedValues.size(), 1u);
  EXPECT_EQ(outcome.translatedValues.begin()->first.id(), "de|~|one");
  EXPECT_EQ(outcome.translatedValues.begin()->second, "Hallo");  // first wins, code not compared
  ASSERT_EQ(outcome.missingTranslations.size(), 1u);
  EXPECT_EQ(outcome.missingTranslations[0].id(), "de|~|other");
  EXPECT_EQ(outcome.requestingKey, key);
  // An empty translation counts as none.
  answer.translatedTargets = {{"de|~|one", "de", ""}, {"de|~|other", "de", "Hallos"}};
  outcome = makeTranslationResponse(answer, *p, project, GoogleTranslateResponseParserImpl());
  // The two sent values are split between the lists: the empty one is missing, "Hallos" is
  // translated.
  EXPECT_EQ(outcome.missingTranslations.size(), 1u);
  EXPECT_EQ(outcome.translatedValues.size(), 1u);
}

}  // namespace
}  // namespace tavrine
