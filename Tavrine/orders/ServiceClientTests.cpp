/*
 * Checks the human-translation client from the bottom up: first the decoding of replies, then the
 * planning of jobs and the assembly of a quote from plain values, and last whole quotes and
 * submissions sent over HTTP to fake servers. The job id ties the stages together: planning makes
 * it, the request carries it, the reply is matched by it, and the assembled order keeps its
 * counter part. The wire tests share a fixture that publishes its servers' addresses through
 * environment variables, which belong to the whole process, so they have to be set before a
 * request and removed after the test. Results arrive on a background queue, and a blocking helper
 * turns them into either a value or an error.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <future>
#include <mutex>
#include <set>
#include <variant>

#include "Tavrine/backend/IdTokenProvider.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/orders/ServiceClient.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/BuildSettings.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/crypto/Crypto.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/http/HttpError.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/Single.h"
#include "platform/strings/Strings.h"
#include "testsupport/TestSupport.h"

#include <nlohmann/json.hpp>
#include "platform/json/ParseJson.h"

namespace tavrine {
namespace service_client_tests {

using nlohmann::json;
using platform::http::test::CannedResponse;
using platform::http::test::FakeServer;
using platform::http::test::RecordedRequest;

// Gives a reference to the shared instance, because the submission service keeps only a reference
// to its provider and the provider has to outlive it.
const LanguageProvider& languages() { return LanguageProviderImpl::shared(); }
// The lookup's result is dereferenced without a check, so the id must be one the provider knows.
KnownLanguage language(const char* id) { return *languages().languageForStoredLocaleId(id); }

// ---- records --------------------------------------------------------------

TEST(ServiceRecords, DecodingNeedsEveryKeyWithItsType) {
  // One complete job, spliced into the rows "no opstat" and "extra members", so that those rows
  // turn on the envelope around the job and not on the job itself.
  const char* job = R"({"custom_data":"j","unit_count":5,"eta":60,"currency":"USD","type":"text","lc_src_detected":"en","credits":"1.50"})";
  struct Case {
    const char* name;
    std::string body;
    // False means that a std::runtime_error is expected. An exception of another kind is not
    // caught by the loop and fails the test by itself.
    bool decodes;
  };
  // The first row is read again by index after the loop, so it has to stay first. An error reply
  // needs no "response", and a null one decodes as well, but inside a job a missing "eta" or a
  // unit count written as text makes the whole reply fail.
  const std::vector<Case> quotes = {
      {"error without response", R"({"opstat":"error","err":{"code":1,"msg":"no"}})", true},
      {"no opstat", std::string(R"({"response":{"jobs":{"j":)") + job + "}}}", false},
      {"null response", R"({"opstat":"ok","response":null})", true},
      {"job without eta", R"({"opstat":"ok","response":{"jobs":{"j":{"custom_data":"j","unit_count":5,"currency":"USD","type":"text","lc_src_detected":"en","credits":"1"}}}})", false},
      {"unit count as text", R"({"opstat":"ok","response":{"jobs":{"j":{"custom_data":"j","unit_count":"5","eta":1,"currency":"USD","type":"text","lc_src_detected":"en","credits":"1"}}}})", false},
      {"credits as an object", R"({"opstat":"ok","response":{"jobs":{"j":{"custom_data":"j","unit_count":5,"eta":1,"currency":"USD","type":"text","credits":{}}}}})", false},
      {"jobs as text", R"({"opstat":"ok","response":{"jobs":"j"}})", false},
      {"a listed job that names none sent", R"({"opstat":"ok","response":{"jobs":[{"unit_count":5,"eta":1,"currency":"USD","type":"text","credits":1}]}})", false},
      {"extra members", std::string(R"({"opstat":"ok","x":1,"response":{"more":2,"jobs":{"j":)") + job + "}}}", true},
  };
  for (const auto& c : quotes) {
    bool decoded = true;
    try {
      // No list of sent ids is passed here. A listed job without "custom_data" therefore has
      // nothing it could be matched with, which is why that row expects a failure, while the same
      // kind of entry decodes in the next test, where the ids are given.
      decodeQuoteResponseStatus(c.body);
    } catch (const std::runtime_error&) {
      decoded = false;
    }
    EXPECT_EQ(decoded, c.decodes) << c.name;
  }
  const auto error = decodeQuoteResponseStatus(quotes[0].body);
  EXPECT_FALSE(error.response);
  EXPECT_EQ(error.errorInfo, (GengoErrorInfo{1, "no"}));

  // The order id must be a number here, so "9" in quotes is refused, although the used credits may
  // be text. An error envelope decodes without a response, but its "err" needs a numeric code and
  // a message.
  const std::vector<Case> submissions = {
      {"credits error", R"({"opstat":"error","err":{"code":2700,"msg":"credits"}})", true},
      {"order id as text", R"({"opstat":"ok","response":{"job_count":1,"order_id":"9","credits_used":"1","currency":"USD"}})", false},
      {"err without msg", R"({"opstat":"error","err":{"code":1}})", false},
      {"err code as text", R"({"opstat":"error","err":{"code":"1","msg":"m"}})", false},
      {"no opstat", R"({"response":{"job_count":1,"order_id":9,"credits_used":"1","currency":"USD"}})", false},
  };
  for (const auto& c : submissions) {
    bool decoded = true;
    try {
      decodeTranslationResponseWStatus(c.body);
    } catch (const std::runtime_error&) {
      decoded = false;
    }
    EXPECT_EQ(decoded, c.decodes) << c.name;
  }

  GengoTranslationJob submitted;
  submitted.id = "a|~|b";
  submitted.basePhrase = "Hi";
  submitted.maxNumberOfChars = 120;
  // The map's key repeats the job's own id, and the round trip below compares the whole
  // collection, so the decoder has to restore each field that takes part in the comparison.
  GengoTranslationJobCollection collection{{{submitted.id, submitted}}, ""};
  const auto text = encodeJson(collection);
  EXPECT_EQ(platform::parseJson(text)["jobs"]["a|~|b"]["max_chars"], 120);
  // Nothing above sets this member, so the 1 comes from the encoding or the job's defaults.
  EXPECT_EQ(platform::parseJson(text)["jobs"]["a|~|b"]["force"], 1);
  EXPECT_EQ(decodeTranslationJobCollection(text), collection);
  // A job without a limit leaves "max_chars" out altogether; writing null or 0 would fail the
  // check that follows.
  submitted.maxNumberOfChars.reset();
  EXPECT_FALSE(platform::parseJson(encodeJson(GengoTranslationJobCollection{{{"k", submitted}}, ""}))["jobs"]["k"].contains("max_chars"));
  // An empty collection still writes its members, as an empty object and an empty text, so a
  // reader finds "jobs" whatever the collection holds.
  EXPECT_EQ(platform::parseJson(encodeJson(GengoTranslationJobCollection{})), platform::parseJson(R"({"jobs":{},"comment":""})"));
  EXPECT_EQ(platform::parseJson(encodeJson(GengoQuoteJobCollection{})), platform::parseJson(R"({"jobs":{}})"));
  // The byte 0xFF cannot occur in UTF-8. Encoding has to throw, not put a replacement character
  // into a phrase that would then be priced and translated.
  EXPECT_THROW(encodeJson(GengoQuoteJobCollection{{{"k", GengoQuoteJob{"k", "\xff", "en", "fr", "standard", ""}}}}),
               InvalidUtf8Error);
}

// The quote as the program has read it, and as the service's public interface
// shows it: a list in the order the jobs were sent, prices as numbers, no
// reference nor detected language.
TEST(ServiceRecords, AQuoteDecodesInEachShapeTheServiceWrites) {
  // The order counts: in the third shape the jobs carry no reference, so the first listed entry
  // belongs to the first id here and the second entry to the second id.
  const std::vector<std::string> sent{"a|~|1", "b|~|2"};
  struct Case {
    const char* name;
    std::string body;
  };
  // All four shapes must decode to the same two jobs. The last one lists them in reverse and names
  // each, so a reference has to win over the position: matched by place alone, "a|~|1" would get
  // the price 12 in place of 0.005.
  const std::vector<Case> shapes = {
      {"keyed, prices as text",
       R"({"opstat":"ok","response":{"jobs":{"a|~|1":{"custom_data":"a|~|1","unit_count":3,"eta":60,"currency":"USD","type":"text","lc_src_detected":"en","credits":"0.005"},
                                             "b|~|2":{"custom_data":"b|~|2","unit_count":4,"eta":90,"currency":"USD","type":"text","lc_src_detected":"en","credits":"12"}}}})"},
      {"keyed, prices as numbers, no reference",
       R"({"opstat":"ok","response":{"jobs":{"a|~|1":{"unit_count":3,"eta":60,"currency":"USD","type":"text","credits":0.005},
                                             "b|~|2":{"unit_count":4,"eta":90,"currency":"USD","type":"text","credits":12}}}})"},
      {"listed in the order sent",
       R"({"opstat":"ok","response":{"jobs":[{"unit_count":3,"eta":60,"currency":"USD","type":"text","credits":0.005},
                                            {"unit_count":4,"eta":90,"currency":"USD","type":"text","credits":12.0}]}})"},
      {"listed, each naming its reference",
       R"({"opstat":"ok","response":{"jobs":[{"custom_data":"b|~|2","unit_count":4,"eta":90,"currency":"USD","type":"text","credits":12},
                                            {"custom_data":"a|~|1","unit_count":3,"eta":60,"currency":"USD","type":"text","credits":5e-3}]}})"},
  };
  for (const auto& c : shapes) {
    SCOPED_TRACE(c.name);
    GengoQuoteResponseStatus envelope;
    ASSERT_NO_THROW(envelope = decodeQuoteResponseStatus(c.body, sent));
    ASSERT_TRUE(envelope.response);
    const auto& jobs = envelope.response->jobs;
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs.at("a|~|1").id, "a|~|1");
    // Prices are compared as decimals because the shapes write them differently: "0.005", 0.005
    // and 5e-3 are one price, and so are "12", 12 and 12.0.
    EXPECT_EQ(Decimal::parseOrZero(jobs.at("a|~|1").price).toString(), "0.005");
    EXPECT_EQ(jobs.at("a|~|1").unitCount, 3);
    EXPECT_EQ(Decimal::parseOrZero(jobs.at("b|~|2").price).toString(), "12");
    EXPECT_EQ(jobs.at("b|~|2").expectedTime, 90);
  }

  // The service's documentation's own example, as the backend's tests read it too:
  // a list of objects, each keying one job by the id it was sent under.
  GengoQuoteResponseStatus documented;
  ASSERT_NO_THROW(documented = decodeQuoteResponseStatus(test::readFixture("platform/backend/testdata/human-translation-quote.json"),
                                                         {"job_1", "job_2"}));
  ASSERT_TRUE(documented.response);
  const auto& jobs = documented.response->jobs;
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs.at("job_1").id, "job_1");
  EXPECT_EQ(jobs.at("job_1").unitCount, 324);
  EXPECT_EQ(Decimal::parseOrZero(jobs.at("job_1").price).toString(), "16.2");
  EXPECT_EQ(jobs.at("job_1").currency, "USD");
  EXPECT_EQ(jobs.at("job_2").unitCount, 16);
  EXPECT_EQ(Decimal::parseOrZero(jobs.at("job_2").price).toString(), "0.8");
}

// ---- planning and reply processing ----------------------------------------

class AllLanguages : public Translatability {
 public:
  std::vector<KnownLanguage> translatableLanguages(const std::vector<FeatureViewModel>& features, const ProjectViewModel&,
                                                   bool) const override {
    if (!features.empty()) return {language("fr")};  // a key with a feature is needed in French only
    // The single element is the marker for all languages, not a list of the project's own. The
    // planner has to let it cover whatever is requested, or keys without features would get no
    // jobs in these tests.
    return {KnownLanguage::makeAllLanguages()};
  }
  std::string explanationFooter(const std::vector<FeatureViewModel>&, const std::vector<KnownLanguage>&,
                                const ProjectViewModel&) const override {
    return {};
  }
};

// The values the key has that are not base values, by id.
class TargetValues : public MergeEmptyTranslations {
 public:
  std::vector<TranslationValueViewModel> mergeEmptyTranslations(const std::vector<TranslationValueViewModel>& v,
                                                                bool) const override {
    return v;
  }
  std::vector<TranslationValueViewModel> mergeEmptyTranslationsInScope(const std::vector<TranslationValueViewModel>& v,
                                                                       bool, const ProjectViewModel&) const override {
    return v;
  }
  // Adds nothing for languages in which the key has no value, so the map holds just what a test
  // put on the key. Two values with the same id would leave only the later one.
  TranslationValueMap mergeEmptyTranslationsById(const std::vector<TranslationValueViewModel>& v,
                                                                              bool) const override {
    TranslationValueMap out;
    for (const auto& value : v) {
      // Base values are skipped, so the English source text of a key does not turn up among its
      // target values.
      if (!value.isBaseValue) out[value.id()] = value;
    }
    return out;
  }
};

// The locale id and the language are both set from one argument, so they cannot disagree. The
// value's id is built from locale and plural form, such as "ru|~|one", and a second value with the
// same pair would replace the first in a key's map.
TranslationValueViewModel value(const char* localeId, PluralForm form, std::string phrase, bool base) {
  TranslationValueViewModel v;
  v.localeId = localeId;
  v.language = language(localeId);
  v.pluralForm = form;
  v.phrase.string = std::move(phrase);
  v.isBaseValue = base;
  return v;
}

// The key gets one base value, in the form "one", even when it is plural. A plural key from here
// therefore has no separate source text for its other forms, and a test that needs target values
// adds them itself under their ids.
TranslationKeyViewModel key(const std::string& id, const std::string& base, bool plural = false) {
  TranslationKeyViewModel k;
  k.id = id;
  k.isPlural = plural;
  auto v = value("en", PluralForm::one, base, true);
  k.translationValues[v.id()] = v;
  return k;
}

// Two German locales are listed on purpose of the clone checks: both map to one service language
// below. The ids "p1" and "o1" reappear in the expected job ids, so changing them here changes
// those strings too.
ProjectViewModel project() {
  ProjectViewModel p;
  p.id = "p1";
  p.organizationId = "o1";
  p.baseLanguage = language("en");
  p.additionalLanguages = {language("de_DE"), language("fr"), language("de_AT"), language("ru")};
  return p;
}

// Both German locales point to "de", which makes one of them a clone of the other when both are
// requested. Italian has no entry, so a request for it ends among the excluded languages.
GengoLanguageMappings mappings() {
  return {{language("en"), {"en", LanguageMappingGrade::perfectMatch}},
          {language("de_DE"), {"de", LanguageMappingGrade::perfectMatch}},
          {language("de_AT"), {"de", LanguageMappingGrade::matchedByBaseLanguage}},
          {language("fr"), {"fr", LanguageMappingGrade::perfectMatch}},
          {language("ru"), {"ru", LanguageMappingGrade::perfectMatch}}};
}

// Holds the collaborators of the planning and fixes its other input: order "ord", organisation
// "o1", source code "en", and the project and mappings above. A test varies only the requested
// languages, the keys and the quality, so expected ids start with "o1|~|p1|~|ord|~|".
struct Planner {
  AllLanguages translatability;
  TargetValues merge;
  GengoJobIdParserImpl parser;
  GengoTextConverterImpl converter;
  QuoteJobPlan plan(const std::vector<KnownLanguage>& requested, const std::vector<TranslationKeyViewModel>& keys,
                    GengoTranslationQuality tier = GengoTranslationQuality::standard) {
    return planQuoteJobs("ord", "o1", project(), "en", tier, requested, mappings(), keys,
                         {translatability, merge, parser, converter});
  }
};

// One plan mixes five keys, each with its own outcome: "k1" is ordinary and has placeholders,
// "blank" has only white space, "kf" may go into French only, "kh" is plural with one Russian form
// held by an order, and "kt" has a task on a form it does not use.
TEST(QuotePlanning, JobsClonesAndExclusions) {
  Planner planner;
  auto onlyFrench = key("kf", "Bonjour");
  // One default feature is enough, since the stub for translatable languages looks only at whether
  // the list is empty.
  onlyFrench.mutableFeatures().resize(1);
  auto held = key("kh", "Held", true);
  auto heldValue = value("ru", PluralForm::one, "", false);
  // The confirmation code marks the value as part of another order. It sits on the form "one" of a
  // plural key, and that alone blocks the key's other Russian forms.
  heldValue.associatedConfirmationCode = "ORD-7";
  held.translationValues[heldValue.id()] = heldValue;
  auto taskOnOtherForm = key("kt", "Task");
  auto otherForm = value("ru", PluralForm::few, "", false);
  // "kt" is not plural, so its only job is for the form "one", and a task on the form "few" must
  // not hold it back.
  otherForm.associatedTaskId = "t1";
  taskOnOtherForm.translationValues[otherForm.id()] = otherForm;

  const auto plan = planner.plan({language("de_DE"), language("de_AT"), language("it"), language("ru"), language("fr")},
                                 {key("k1", "Hello [%s], you have [%1$d:count] items"), key("blank", " \n "), onlyFrench,
                                  held, taskOnOtherForm});
  // de_AT sorts first and takes the service language; de_DE is its clone.
  EXPECT_EQ(plan.clonedLanguages, (std::map<KnownLanguage, KnownLanguage>{{language("de_DE"), language("de_AT")}}));
  EXPECT_EQ(plan.excludedLanguages, std::vector<KnownLanguage>{language("it")});
  ASSERT_FALSE(plan.jobs.empty());
  // The id joins organisation, project, order, key, counter, locale and plural form with "|~|".
  // The counter starts at 10000 in each plan: the four Russian jobs of the second plan below end
  // at 10003.
  EXPECT_EQ(plan.jobs[0].id, "o1|~|p1|~|ord|~|k1|~|10000|~|de_AT|~|one");
  // A bracketed placeholder gets two more brackets on each side, so "[%s]" becomes "[[[%s]]]" and
  // the text around it stays as it was.
  EXPECT_EQ(plan.jobs[0].basePhrase, "Hello [[[%s]]], you have [[[%1$d:count]]] items");
  EXPECT_EQ(plan.jobs[0].targetLangCode, "de");
  EXPECT_EQ(plan.jobs[0].commentToTranslator, "");
  EXPECT_EQ(plan.jobs[0].tier, "standard");
  // A clone gets no job of its own, because the same text would otherwise be ordered twice into
  // "de".
  for (const auto& job : plan.jobs) EXPECT_EQ(job.id.find("|~|de_DE|~|"), std::string::npos);

  // The map would hide a key reported twice, so the size of the plan's own list is checked as
  // well: two entries for the two ids found means that neither is repeated, even though five
  // languages were requested.
  std::map<std::string, CannotTranslateReason> excludedKeys;
  for (const auto& k : plan.excludedKeys) excludedKeys[k.id] = k.reason;
  EXPECT_EQ(excludedKeys.at("blank"), CannotTranslateReason::emptyBasePhrase);
  // The key is reported because some requested languages are closed to it, although it keeps its
  // French job, as checked below. Being in this list does not mean that a key has no job at all.
  EXPECT_EQ(excludedKeys.at("kf"), CannotTranslateReason::notTranslatableBasedOnFeatures);
  EXPECT_EQ(plan.excludedKeys.size(), 2u);
  // The French-only key still has its French job.
  EXPECT_TRUE(std::any_of(plan.jobs.begin(), plan.jobs.end(),
                          [](const GengoQuoteJob& j) { return j.id.find("|~|kf|~|") != std::string::npos && j.targetLangCode == "fr"; }));

  // A held singular value excludes every Russian form of the plural key, once.
  ASSERT_EQ(plan.excludedTranslations.size(), 1u);
  EXPECT_EQ(plan.excludedTranslations[0].keyId, "kh");
  EXPECT_EQ(plan.excludedTranslations[0].id, "ru|~|one");
  EXPECT_EQ(plan.excludedTranslations[0].reason, CannotTranslateReason::includedInAnotherOrder);
  // A task on another form only excludes nothing.
  EXPECT_TRUE(std::any_of(plan.jobs.begin(), plan.jobs.end(),
                          [](const GengoQuoteJob& j) { return j.id.find("|~|kt|~|") != std::string::npos && j.targetLangCode == "ru"; }));
  // The plan's index has to know each job it sends: assembling a quote finds the key and language
  // of a priced job through it.
  for (const auto& job : plan.jobs) EXPECT_TRUE(plan.submittedJobs.contains(job.id));

  // A plural key into Russian (one, few, many, other): four consecutive jobs.
  const auto plural = planner.plan({language("ru")}, {key("kp", "Items", true)}, GengoTranslationQuality::pro);
  ASSERT_EQ(plural.jobs.size(), 4u);
  EXPECT_EQ(plural.jobs[3].id, "o1|~|p1|~|ord|~|kp|~|10003|~|ru|~|other");
  // These are the forms "few" and "many". Both take the same source text, since English has no
  // phrase of its own for either.
  EXPECT_EQ(plural.jobs[1].basePhrase, plural.jobs[2].basePhrase);
  EXPECT_EQ(plural.jobs[0].tier, "pro");
}

TEST(QuoteReplies, AmountsUnitCostsAndCompletionTime) {
  Planner planner;
  const auto plan = planner.plan({language("fr"), language("ru"), language("de_DE"), language("de_AT"), language("it")},
                                 {key("k1", "One"), key("k2", "Two")});
  // Finds a generated id by key and locale, so the table below does not depend on the counter each
  // job received. It gives an empty text when no job was planned for the pair, as for de_DE, which
  // is only a clone here.
  auto idOf = [&](const char* keyId, const char* localeId) {
    for (const auto& [id, info] : plan.submittedJobs) {
      if (info.key == keyId && info.language.localeId == localeId) return id;
    }
    return std::string();
  };
  // Each entry gives id, units, time, currency, type, detected language and price. French adds up
  // to 50 + 29 = 79 units and 12.50 + 7.25 = 19.75. The Russian entries bring the odd values: no
  // units, a price that is no number and a currency in lower case. The last entry answers to no
  // planned job.
  std::map<std::string, GengoQuoteJobResponse> quoted = {
      {idOf("k1", "fr"), {idOf("k1", "fr"), 50, 3600, "EUR", "text", "en", "12.50"}},
      {idOf("k2", "fr"), {idOf("k2", "fr"), 29, 7200, "EUR", "text", "en", "7.25"}},
      {idOf("k1", "ru"), {idOf("k1", "ru"), 0, 60, "EUR", "text", "en", "1"}},
      {idOf("k2", "ru"), {idOf("k2", "ru"), 10, 60, "eur", "text", "en", "free"}},
      {idOf("k1", "de_AT"), {idOf("k1", "de_AT"), 1, 60, "EUR", "text", "en", "1"}},
      {"not planned", {"not planned", 1, 90000, "EUR", "text", "en", "100"}},
  };
  GengoJobIdParserImpl parser;
  CurrencyFormatterImpl formatter;
  // The German job is priced under de_AT, which is not among the languages asked for here; de_DE
  // is, but only as a clone. Neither makes an order, so French and Russian remain, in the order
  // they were asked for.
  const auto result = assembleQuoteResult(quoted, plan, {language("fr"), language("ru"), language("de_DE"), language("it")},
                                          {"ok", GengoQuoteResponse{quoted}, std::nullopt}, {}, parser, formatter);
  // The largest time is taken, not the sum: adding up the six entries would give 100980.
  EXPECT_EQ(result.estimatedCompletionTime, 90000);  // the unplanned entry still counts
  ASSERT_EQ(result.acceptedOrders.size(), 2u);       // de_DE is cloned, it not served
  const auto& fr = result.acceptedOrders[0];
  EXPECT_EQ(fr.language, language("fr"));
  EXPECT_EQ(fr.wordCount, 79);
  EXPECT_EQ(fr.amount.toString(), "19.75");
  EXPECT_EQ(fr.usdAmount, fr.amount);
  // In the currency the service priced in, whatever its case.
  EXPECT_EQ(result.currency, "EUR");
  EXPECT_EQ(fr.currency, "EUR");
  EXPECT_EQ(fr.jobInfos.size(), 2u);
  // Inside an order the jobs are keyed by the counter alone, not by the full id. Numbering goes
  // language by language, so the two jobs of de_AT take 10000 and 10001, and French starts at
  // 10002.
  EXPECT_EQ(fr.jobInfos.at("10002").status, TranslationJobStatus::submitted);
  EXPECT_EQ(fr.formattedAmount, formatter.formatExact(fr.amount, "EUR"));
  // The unit cost comes from the first job with units, in the map's order.
  const auto& first = quoted.at(std::min(idOf("k1", "fr"), idOf("k2", "fr")));
  // Either French job gives the same unit cost, 12.50 / 50 = 0.25 and 7.25 / 29 = 0.25, and 79
  // units at 0.25 make the 19.75 checked above.
  EXPECT_EQ(fr.unitCost, Decimal::parseOrZero(first.price) / Decimal(first.unitCount));
  const auto& ru = result.acceptedOrders[1];
  EXPECT_EQ(ru.amount, Decimal(1));  // "free" counts as 0
  EXPECT_TRUE(ru.unitCost.isZero());  // the 0-unit job is skipped; the other has the price 0

  // A reply that prices nothing is still a result. French stays as an order with a zero amount and
  // zero unit cost, Italian is dropped because it is not served, and the currency is empty as
  // there is no price to take it from.
  const auto empty = assembleQuoteResult({}, plan, {language("fr"), language("it")}, {"ok", GengoQuoteResponse{}, std::nullopt},
                                         {}, parser, formatter);
  // With no priced job there is no largest time to choose, so a fixed value stands in.
  EXPECT_EQ(empty.estimatedCompletionTime, 14400);
  ASSERT_EQ(empty.acceptedOrders.size(), 1u);
  EXPECT_TRUE(empty.acceptedOrders[0].amount.isZero());
  EXPECT_TRUE(empty.acceptedOrders[0].unitCost.isZero());
  EXPECT_EQ(empty.currency, "");

  // Prices in two currencies, or in none, pay for no order.
  for (const char* other : {"USD", ""}) {
    // Only one Russian entry changes its currency. The other one says "eur" and passed above next
    // to "EUR", so the failure comes from the foreign or empty currency and not from the letter
    // case.
    auto mixed = quoted;
    mixed.at(idOf("k1", "ru")).currency = other;
    EXPECT_THROW(assembleQuoteResult(mixed, plan, {language("fr"), language("ru")}, {"ok", GengoQuoteResponse{mixed}, std::nullopt},
                                     {}, parser, formatter),
                 std::runtime_error)
        << other;
  }
}

TEST(QuoteReplies, ExcludedTranslationsBecomeZeroOrdersWithTheirReference) {
  Planner planner;
  auto held = key("kh", "Held");
  // The only key's French value already belongs to a task, so the plan has no job to send. The
  // order for French must still appear, with a zero amount, so that the user can see what was left
  // out and where it is being translated.
  auto v = value("fr", PluralForm::one, "", false);
  v.associatedTaskId = "task-3";
  held.translationValues[v.id()] = v;
  auto loose = key("kl", "Loose");
  const auto plan = planner.plan({language("fr")}, {held});
  GengoJobIdParserImpl parser;
  CurrencyFormatterImpl formatter;
  auto result = assembleQuoteResult({}, plan, {language("fr")}, {"ok", GengoQuoteResponse{}, std::nullopt}, {}, parser, formatter);
  ASSERT_EQ(result.acceptedOrders.size(), 1u);
  ASSERT_EQ(result.acceptedOrders[0].excludedJobs.size(), 1u);
  EXPECT_EQ(result.acceptedOrders[0].excludedJobs[0].associatedOrderOrTaskId, "task-3");
  EXPECT_EQ(result.acceptedOrders[0].excludedJobs[0].exclusionReason, CannotTranslateReason::includedInAnotherTask);

  // Filled by hand to get a translation that is excluded as part of another order while its value
  // carries no confirmation code. The reference then falls back to the localized "not_available"
  // text and does not stay empty.
  QuoteJobPlan bare;
  UntranslatableTranslation noReference{"kl", "fr|~|one", value("fr", PluralForm::one, "", false),
                                        CannotTranslateReason::includedInAnotherOrder};
  bare.excludedTranslations = {noReference};
  result = assembleQuoteResult({}, bare, {language("fr")}, {}, {}, parser, formatter);
  EXPECT_EQ(result.acceptedOrders[0].excludedJobs[0].associatedOrderOrTaskId, platform::strings::localized("not_available"));
}

// ---- the service over the wire --------------------------------------------

// The team's backend as the program meets it: each request relayed to the
// service, answered with the service's reply; a request without the user's
// ID token is refused.
void serve(FakeServer& server, const std::string& path, std::function<CannedResponse(const json& body)> answer) {
  // The answer is captured by value because the handler runs later, after this function has
  // returned. The body is parsed as JSON for each request, so the answers work on data the program
  // really sent.
  server.onRequest("POST", path, [answer](const RecordedRequest& request) {
    // A missing header is treated as an empty one and is refused like a wrong token. Answers
    // registered directly on the server with "on" do not pass through this check.
    if (request.header("Authorization").value_or("") != "Bearer id-token")
      return CannedResponse{401, R"({"errorNumber":7001,"errorCode":"unauthenticated","errorMessage":"sign in first"})"};
    return answer(platform::parseJson(request.body));
  });
}

// Written out and not taken from the client, so a changed path on the client's side no longer
// reaches the registered handler and the tests show it.
constexpr const char* kQuoteAddress = "/api/human_translation/v1/quote";
constexpr const char* kJobsAddress = "/api/human_translation/v1/jobs";

class FixedToken : public IdTokenProvider {
 public:
  // The token must match the one the handler above expects after "Bearer ", otherwise each served
  // request would end in 401.
  platform::rx::Single<std::optional<std::string>> fetchIdToken() const override {
    return platform::rx::Single<std::optional<std::string>>::just(std::string("id-token"));
  }
};

class ServiceTest : public ::testing::Test {
 protected:
  // Two servers let a test tell by their request counts which address a configuration led to:
  // devDebug goes to this one and productionRelease to the other.
  FakeServer sandbox;  // the development group's backend
  FakeServer live;     // the production group's
  // Replies are handled and results emitted on this queue, away from the test's own thread, so
  // whatever a callback shares with the test needs care.
  std::shared_ptr<platform::rx::DispatchQueue> queue = platform::rx::DispatchQueue::serial("test.network");

  void SetUp() override {
    set("development.backendHost", sandbox.url());
    set("production.backendHost", live.url());
  }
  // The variables outlive the fixture. Left in place, they would point later tests in the same
  // process to servers that are gone.
  void TearDown() override {
    for (const char* name : {"development.backendHost", "production.backendHost"})
      ::unsetenv(BuildSettings::environmentName(name).c_str());
  }
  static void set(const char* name, const std::string& value) {
    ::setenv(BuildSettings::environmentName(name).c_str(), value.c_str(), 1);
  }
  // The configuration is captured by value and returned at each request. The scheduler is left
  // unset, since these clients are given the queue above for their work.
  ServiceClientDependencies dependencies(BuildConfig config = BuildConfig::devDebug) {
    ServiceClientDependencies d;
    d.httpClient = std::make_shared<platform::http::HttpClientImpl>();
    d.networkingQueue = queue;
    d.idTokenProvider = std::make_shared<FixedToken>();
    d.currentConfig = [config] { return config; };
    return d;
  }
  // Blocks the test's thread until the Single gives its value or its error, and returns whichever
  // came. A promise can be fulfilled once only, so a second emission would throw inside the
  // callback and not pass unnoticed.
  template <class T>
  static std::variant<T, TavrineError> await(const platform::rx::Single<T>& single) {
    std::promise<std::variant<T, TavrineError>> done;
    auto future = done.get_future();
    auto subscription = single.subscribe([&](const T& v) { done.set_value(v); },
                                         [&](std::exception_ptr e) {
                                           auto error = castToTavrineError(e);
                                           // An error of some other type is turned into a quote
                                           // failure with the text "other", so a test that expects
                                           // a particular case sees a mismatch and not an
                                           // exception out of the helper.
                                           done.set_value(error.value_or(TavrineError::unableToGetQuote("other")));
                                         });
    // The limit turns a result that does not come into an ordinary test failure instead of a run
    // that hangs.
    if (future.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
      ADD_FAILURE() << "no result";
      return TavrineError::unableToGetQuote("timeout");
    }
    return future.get();
  }
};

// Answers with the mappings it was built with, whatever languages are asked for, and always with
// the version "v1", which the quote test finds again in the result. The single-language lookups
// give nothing, so code that relied on them would find no language served.
class FixedFeasibility : public GengoTranslationFeasibility {
 public:
  explicit FixedFeasibility(GengoLanguageMappings m) : m_(std::move(m)) {}
  TranslatablePairs translatablePairs() const override { return {}; }
  std::optional<GengoLangAndGrade> sourceLangAndGrade(const KnownLanguage&) override { return std::nullopt; }
  std::optional<GengoLangAndGrade> targetLangAndGrade(const std::string&, const KnownLanguage&) override { return std::nullopt; }
  GengoMappingsResult languageMappings(const KnownLanguage&, const std::vector<KnownLanguage>&) override { return {m_, "v1"}; }

 private:
  GengoLanguageMappings m_;
};

std::string quotedReply(const std::map<std::string, std::string>& jobs) {
  // The empty object matters: without it, a reply for no jobs would carry null under "jobs", and
  // the production test below relies on a valid quote that lists none.
  json j{{"opstat", "ok"}, {"response", {{"jobs", json::object()}}}};
  for (const auto& [id, price] : jobs) {
    j["response"]["jobs"][id] = {{"custom_data", id}, {"unit_count", 10}, {"eta", 500}, {"currency", "USD"},
                                 {"type", "text"}, {"lc_src_detected", "en"}, {"credits", price}};
  }
  return j.dump();
}

TEST_F(ServiceTest, QuoteGoesThroughTheBackendAndEveryFailureIsClear) {
  auto service = std::make_shared<GengoQuoteServiceImpl>(dependencies(), std::make_shared<FixedFeasibility>(mappings()),
                                                         std::make_shared<AllLanguages>(), std::make_shared<TargetValues>(),
                                                         std::make_shared<CurrencyFormatterImpl>());
  // Prices every job it was sent at 1.25.
  serve(sandbox, kQuoteAddress, [](const json& body) {
    std::map<std::string, std::string> jobs;
    // The jobs travel as a JSON text inside the JSON body, so they have to be parsed a second time
    // before their ids can be read.
    const auto data = platform::parseJson(body.at("data").get<std::string>());
    for (const auto& [id, job] : data["jobs"].items()) jobs[id] = "1.25";
    return CannedResponse{200, quotedReply(jobs)};
  });
  auto ok = await(service->getQuote("ord", project(), {key("k1", "Hello"), key("k2", "World")}, {language("fr")},
                                    {OrderAddon::proQuality}));
  // The streamed part is evaluated only when the assertion fails, so asking the variant for its
  // error here does not throw when it holds a result.
  ASSERT_TRUE(std::holds_alternative<GengoQuoteResult>(ok)) << std::get<TavrineError>(ok).what();
  const auto& quote = std::get<GengoQuoteResult>(ok);
  ASSERT_EQ(quote.acceptedOrders.size(), 1u);
  // Two keys in one language are two jobs, and 2 x 1.25 = 2.5.
  EXPECT_EQ(quote.acceptedOrders[0].amount.toString(), "2.5");
  EXPECT_EQ(quote.estimatedCompletionTime, 500);
  EXPECT_EQ(quote.languageMappings.version, "v1");

  // The backend signs for the service: the program sends the project and the jobs, no key.
  const auto request = sandbox.lastRequest();
  EXPECT_EQ(request.header("Content-Type"), "application/json");
  EXPECT_EQ(request.header("Accept"), "application/json");
  const auto body = platform::parseJson(request.body);
  EXPECT_EQ(body.at("projectId"), project().id);
  EXPECT_FALSE(body.contains("api_key"));
  EXPECT_FALSE(body.contains("api_sig"));
  const auto sent = platform::parseJson(body.at("data").get<std::string>());
  ASSERT_EQ(sent["jobs"].size(), 2u);
  // The reference inside each job repeats the id it is listed under, which is what lets a reply in
  // list form be matched. The quality add-on asked for above appears as the tier, and the count
  // pins the job to exactly six members, so an added one has to be noticed here.
  for (const auto& [id, job] : sent["jobs"].items()) {
    EXPECT_EQ(job["tier"], "pro");
    EXPECT_EQ(job["comment"], "");
    EXPECT_EQ(job["custom_data"], id);
    EXPECT_EQ(job.size(), 6u);
  }

  // Answers of every shape, each with its own failure.
  struct Case {
    const char* name;
    CannedResponse answer;
    TavrineError::Case expected;
  };
  // The rows also fix the order of the checks. The first has a well-formed envelope, yet the 503
  // is judged before the body is decoded. In "error and response" the error wins over the response
  // beside it. An empty body, an empty object and an envelope without a response are three
  // different failures.
  const std::vector<Case> failures = {
      {"server error", {503, R"({"opstat":"ok","response":{"jobs":{}}})"}, TavrineError::Case::httpFailureWhileGettingQuote},
      {"web page", {200, "<html><body>Maintenance</body></html>", "text/html"}, TavrineError::Case::httpFailureWhileGettingQuote},
      {"empty body", {200, ""}, TavrineError::Case::httpQuotePayloadIsEmpty},
      {"empty object", {200, "{}"}, TavrineError::Case::quoteResponseCannotBeDecoded},
      {"error and response", {200, R"({"opstat":"error","err":{"code":5,"msg":"Nope"},"response":{"jobs":{}}})"},
       TavrineError::Case::quoteResponseContainsError},
      {"opstat alone", {200, R"({"opstat":"ok"})"}, TavrineError::Case::quoteResponseIsEmpty},
      {"backend without the service's keys",
       {503, R"({"errorNumber":503,"errorCode":"providerNotConfigured","errorMessage":"no keys"})"},
       TavrineError::Case::httpFailureWhileGettingQuote},
      {"caller may not order", {403, R"({"errorNumber":403,"errorCode":"permissionDenied","errorMessage":"no"})"},
       TavrineError::Case::httpFailureWhileGettingQuote},
  };
  for (const auto& c : failures) {
    sandbox.on("POST", kQuoteAddress, c.answer);
    auto outcome = await(service->getQuote("ord", project(), {key("k1", "Hello")}, {language("fr")}, {}));
    ASSERT_TRUE(std::holds_alternative<TavrineError>(outcome)) << c.name;
    EXPECT_EQ(std::get<TavrineError>(outcome).errorCase(), c.expected) << c.name;
  }
  // Said plainly when the backend has no keys for the service.
  sandbox.on("POST", kQuoteAddress, {503, R"({"errorNumber":503,"errorCode":"providerNotConfigured","errorMessage":"x"})"});
  auto unconfigured = await(service->getQuote("ord", project(), {key("k1", "Hello")}, {language("fr")}, {}));
  EXPECT_NE(std::get<TavrineError>(unconfigured).first()->find("backend has no keys for the human-translation service"),
            std::string::npos);
  sandbox.on("POST", kQuoteAddress, {200, R"({"opstat":"error","err":{"code":5,"msg":"Nope"}})"});
  auto refused = await(service->getQuote("ord", project(), {key("k1", "Hello")}, {language("fr")}, {}));
  // The text shown to the user is made from the service's own message and code, here "Nope" and 5.
  EXPECT_EQ(std::get<TavrineError>(refused).first(), platform::strings::localizedFormat("error_message_and_code", {"Nope", 5}));
  // A readable envelope with a client error status is read like any other.
  sandbox.on("POST", kQuoteAddress, {401, R"({"opstat":"ok"})"});
  EXPECT_EQ(std::get<TavrineError>(await(service->getQuote("ord", project(), {key("k1", "Hello")}, {language("fr")}, {}))).errorCase(),
            TavrineError::Case::quoteResponseIsEmpty);
}

// The backend passes on the service's own quote, in whichever shape the service wrote it.
TEST_F(ServiceTest, AQuoteInTheServicesDocumentedShapeIsPriced) {
  auto service = std::make_shared<GengoQuoteServiceImpl>(dependencies(), std::make_shared<FixedFeasibility>(mappings()),
                                                         std::make_shared<AllLanguages>(), std::make_shared<TargetValues>(),
                                                         std::make_shared<CurrencyFormatterImpl>());
  serve(sandbox, kQuoteAddress, [](const json& body) {
    json listed = json::array();
    const auto data = platform::parseJson(body.at("data").get<std::string>());
    // Lists as many entries as jobs were sent and names none of them, so only their places can
    // tell them apart. If both landed on one id, the amount would be 1.25 with a single job in
    // place of 2.5 with two.
    for (std::size_t i = 0; i < data["jobs"].size(); ++i)
      listed.push_back({{"unit_count", 10}, {"eta", 500}, {"currency", "USD"}, {"type", "text"}, {"credits", 1.25}});
    return CannedResponse{200, json{{"opstat", "ok"}, {"response", {{"jobs", listed}}}}.dump()};
  });
  auto ok = await(service->getQuote("ord", project(), {key("k1", "Hello"), key("k2", "World")}, {language("fr")}, {}));
  ASSERT_TRUE(std::holds_alternative<GengoQuoteResult>(ok)) << std::get<TavrineError>(ok).what();
  const auto& quote = std::get<GengoQuoteResult>(ok);
  ASSERT_EQ(quote.acceptedOrders.size(), 1u);
  EXPECT_EQ(quote.acceptedOrders[0].amount.toString(), "2.5");
  EXPECT_EQ(quote.acceptedOrders[0].jobInfos.size(), 2u) << "each listed job is the one sent in its place";
}

TEST_F(ServiceTest, QuotesThatSendNothingAndTheLiveAccount) {
  auto service = std::make_shared<GengoQuoteServiceImpl>(dependencies(), std::make_shared<FixedFeasibility>(GengoLanguageMappings{}),
                                                         std::make_shared<AllLanguages>(), std::make_shared<TargetValues>(),
                                                         std::make_shared<CurrencyFormatterImpl>());
  // Without any mapping no requested language can be served. That is a result and not a failure:
  // both languages are reported as excluded, in the order asked for, and the time is 0, unlike the
  // fixed value given when jobs were sent but none was priced.
  auto unserved = await(service->getQuote("ord", project(), {key("k1", "Hello")}, {language("ru"), language("fr")}, {}));
  ASSERT_TRUE(std::holds_alternative<GengoQuoteResult>(unserved));
  EXPECT_EQ(std::get<GengoQuoteResult>(unserved).excludedLanguages, (std::vector<KnownLanguage>{language("ru"), language("fr")}));
  EXPECT_EQ(std::get<GengoQuoteResult>(unserved).estimatedCompletionTime, 0);

  auto served = std::make_shared<GengoQuoteServiceImpl>(dependencies(), std::make_shared<FixedFeasibility>(mappings()),
                                                        std::make_shared<AllLanguages>(), std::make_shared<TargetValues>(),
                                                        std::make_shared<CurrencyFormatterImpl>());
  // French is served here, but the only key is blank, so no job remains. This case is a failure,
  // because the user has to choose other keys.
  auto blank = await(served->getQuote("ord", project(), {key("k1", "  ")}, {language("fr")}, {}));
  EXPECT_EQ(std::get<TavrineError>(blank).errorCase(), TavrineError::Case::noKeysEligibleForQuote);
  // Covers both quotes above: neither the unserved languages nor the blank key may cause a
  // request.
  EXPECT_EQ(sandbox.requestCount(), 0u);

  auto production = std::make_shared<GengoQuoteServiceImpl>(
      dependencies(BuildConfig::productionRelease), std::make_shared<FixedFeasibility>(mappings()),
      std::make_shared<AllLanguages>(), std::make_shared<TargetValues>(), std::make_shared<CurrencyFormatterImpl>());
  serve(live, kQuoteAddress, [](const json&) { return CannedResponse{200, quotedReply({})}; });
  auto priced = await(production->getQuote("ord", project(), {key("k1", "Hello")}, {language("fr")}, {}));
  ASSERT_TRUE(std::holds_alternative<GengoQuoteResult>(priced)) << std::get<TavrineError>(priced).what();
  EXPECT_EQ(live.requestCount(), 1u);
  EXPECT_EQ(sandbox.requestCount(), 0u);

  set("development.backendHost", "http://127.0.0.1:1");
  // The service was built before the address changed. It fails now because the address is read at
  // each request, and a refused connection is reported as an HTTP failure like a bad status.
  auto refused = await(served->getQuote("ord", project(), {key("k1", "Hello")}, {language("fr")}, {}));
  EXPECT_EQ(std::get<TavrineError>(refused).errorCase(), TavrineError::Case::httpFailureWhileGettingQuote);
}

TEST(FormBodies, EveryReservedByteEncoded) {
  // Encoding works on bytes, so "é", two bytes in UTF-8, becomes "%C3%A9". The space is written
  // "%20" and not "+", and the four unreserved marks stay as they are.
  EXPECT_EQ(formBody({{"a b", "x&y=z/é"}, {"c", "~._-"}}), "a%20b=x%26y%3Dz%2F%C3%A9&c=~._-");
}

TEST(CallbackAddresses, QueryFromTheJobId) {
  CallBackUrlGeneratorImpl generator([] { return std::string("https://backend.test"); });
  // The seven parts of the id become seven parameters in a fixed order. "jobId" is only the
  // counter part, 3 here, not the whole id.
  EXPECT_EQ(generator.callbackUrl("o1|~|p1|~|ord1|~|k1|~|3|~|de_DE|~|one"),
            "https://backend.test/api/translation_job_callback/v1/gengo?orgId=o1&projectId=p1&orderId=ord1&keyId=k1&jobId=3"
            "&localeId=de_DE&pluralForm=one");
  // A key id that already looks encoded must come back unchanged after decoding: its "%" is
  // encoded itself, so "%20" becomes "%2520". The plural form is read whatever its case and
  // written in lower case.
  const auto escaped = generator.callbackUrl("o&1|~|p=1|~|a b|~|%20|~|3|~|de_DE|~|Other");
  EXPECT_NE(escaped.find("orgId=o%261&projectId=p%3D1&orderId=a%20b&keyId=%2520&"), std::string::npos);
  EXPECT_NE(escaped.find("pluralForm=other"), std::string::npos);
}

// The name gets 16 characters less the length of the suffix, then a space and the suffix.
// "de_DE-other" has 11, which leaves 5 and gives "welco"; a suffix of 16 leaves nothing, so the
// slug starts with the space. "é" counts as one character although it takes two bytes.
TEST(JobSlugs, SixteenCharactersWithTheSuffix) {
  EXPECT_EQ(jobSlug("welcome_title", "fr"), "welcome_title fr");
  EXPECT_EQ(jobSlug("welcome_title", "de_DE-other"), "welco de_DE-other");
  EXPECT_EQ(jobSlug("welcome_title", "yue_Hant_HK-one"), "w yue_Hant_HK-one");
  EXPECT_EQ(jobSlug("name", "abcdefghijklmnop"), " abcdefghijklmnop");
  EXPECT_EQ(jobSlug("élan", "fr"), "élan fr");
}

// Keeps the events in memory. The base class gets a null argument, which is enough here because
// the logging method is overridden and does not call the base.
class RecordingLogger : public TavrineLogger {
 public:
  RecordingLogger() : TavrineLogger(nullptr) {}
  void logEvent(LogEvent event, const std::exception_ptr&, std::string_view, std::string_view, std::string_view,
                int) const override {
    // Events can be logged from the networking queue while the test's thread is also at work, so
    // the list is changed under the lock. The test reads it only after the result has arrived.
    std::lock_guard lock(mutex_);
    events.push_back(event);
  }
  // Mutable because the service holds its logger as const, and the overridden method is const as
  // well.
  mutable std::vector<LogEvent> events;

 private:
  mutable std::mutex mutex_;
};

// An order with a held payment and six jobs, of which three can be sent: two in German and one in
// French. The rest cover the ways a job drops out: the key "gone" has no snapshot, fr_CA is a
// clone of French, and Italian has no mapping.
OrderViewModel paidOrder() {
  auto order = OrderViewModel::makeEmpty("ord1");
  order.authorizedPaymentId = "pi_held";
  order.orgId = "o1";
  order.projectId = "p1";
  order.brief = "Be brief.";
  // The phrase of "k1" has outer spaces and a limit of 80 characters. "k2" is plural, with its own
  // text for the form "other", and its limit of 0 stands for no limit. The checks on the sent jobs
  // read all of these back.
  order.keySnapshots = {{"k1", "welcome_title", "S", "  Hello [%d]  ", std::nullopt, "A greeting", false, 80},
                        {"k2", "items", "S2", "One item", "[%d] items", "", true, 0}};
  auto part = [](const char* localeId, std::map<std::string, TranslationJobInfoViewModel> jobs) {
    LangOrderViewModel p;
    p.language = language(localeId);
    p.jobInfos = std::move(jobs);
    return p;
  };
  order.translationsByLanguage["de_DE"] =
      part("de_DE", {{"10000", {"k1", "de_DE", PluralForm::one, 2, Decimal(1), TranslationJobStatus::submitted, std::nullopt}},
                     {"10001", {"k2", "de_DE", PluralForm::other, 2, Decimal(1), TranslationJobStatus::submitted, std::nullopt}},
                     {"10002", {"gone", "de_DE", PluralForm::one, 2, Decimal(1), TranslationJobStatus::submitted, std::nullopt}}});
  order.translationsByLanguage["fr"] =
      part("fr", {{"10003", {"k1", "fr", PluralForm::one, 2, Decimal(1), TranslationJobStatus::submitted, std::nullopt}}});
  auto clone = part("fr_CA", {{"10004", {"k1", "fr_CA", PluralForm::one, 2, Decimal(1), TranslationJobStatus::submitted, std::nullopt}}});
  // Left out because it is a clone, not for lack of a mapping: fr_CA has one below, so it must not
  // be reported among the languages left out.
  clone.cloneFrom = language("fr");
  order.translationsByLanguage["fr_CA"] = clone;
  order.translationsByLanguage["it"] =
      part("it", {{"10005", {"k1", "it", PluralForm::one, 2, Decimal(1), TranslationJobStatus::submitted, std::nullopt}}});
  order.languageMappings = ServiceProviderLanguageMappings::make(
      {{language("en"), {"en", LanguageMappingGrade::perfectMatch}},
       {language("de_DE"), {"de", LanguageMappingGrade::matchedByBaseLanguage}},
       {language("fr"), {"fr", LanguageMappingGrade::perfectMatch}},
       {language("fr_CA"), {"fr-ca", LanguageMappingGrade::perfectMatch}}},
      "v1");
  return order;
}

TEST_F(ServiceTest, SubmissionJobsCommentsAndReplies) {
  auto logger = std::make_shared<RecordingLogger>();
  auto service = std::make_shared<GengoTranslationServiceImpl>(
      dependencies(), std::make_shared<CommentGeneratorImpl>([](SupportedBaseLanguage, PluralForm) { return 2.0; }),
      std::make_shared<CallBackUrlGeneratorImpl>([] { return std::string("https://backend.test"); }), languages(), logger);
  serve(sandbox, kJobsAddress, [](const json&) {
    // The order id is a number here and becomes text in the order, the cost arrives as text, and
    // the currency is in lower case. All three have to be converted on the way into the order.
    return CannedResponse{200, R"({"opstat":"ok","response":{"order_id":123,"job_count":3,"credits_used":"12.50","currency":"usd"}})"};
  });
  auto outcome = await(service->submitJobs(paidOrder(), language("en")));
  ASSERT_TRUE(std::holds_alternative<GengoSubmission>(outcome)) << std::get<TavrineError>(outcome).what();
  const auto& submitted = std::get<GengoSubmission>(outcome);
  EXPECT_EQ(submitted.order.serviceProviderOrderId, "123");
  EXPECT_EQ(submitted.order.serviceCost.toString(), "12.5");
  EXPECT_EQ(submitted.order.usdServiceCost, submitted.order.serviceCost);
  EXPECT_EQ(submitted.order.serviceCurrency, SupportedCurrency::USD);
  EXPECT_EQ(submitted.languagesLeftOut, std::vector<KnownLanguage>{language("it")});  // reported, not only logged
  // Comparing the whole list also shows that the incomplete mappings are logged once and that
  // nothing else is logged for a submission that succeeds.
  EXPECT_EQ(logger->events, std::vector<LogEvent>{LogEvent::gengoLanguageMappingsAreInComplete});

  // The order, its held payment and its jobs; the backend places it once and captures the payment.
  const auto request = sandbox.lastRequest();
  const auto body = platform::parseJson(request.body);
  EXPECT_EQ(body.at("orderId"), "ord1");
  EXPECT_EQ(body.at("projectId"), "p1");
  EXPECT_EQ(body.at("paymentId"), "pi_held");
  const auto data = platform::parseJson(body.at("data").get<std::string>());
  EXPECT_EQ(data["jobs"].size(), 3u);  // no job for the clone, the missing snapshot or Italian
  std::set<std::int64_t> positions;
  for (const auto& [id, job] : data["jobs"].items()) {
    positions.insert(job["position"].get<std::int64_t>());
    EXPECT_EQ(job["tier"], "standard");
    EXPECT_EQ(job["type"], "text");
    EXPECT_EQ(job["auto_approve"], 1);
    EXPECT_NE(job["callback_url"].get<std::string>().find("/api/translation_job_callback/v1/gengo?orgId=o1"), std::string::npos);
  }
  // Three jobs with the positions 1 to 3: they are distinct and without gaps, so the jobs that
  // drop out do not use up a number.
  EXPECT_EQ(positions, (std::set<std::int64_t>{1, 2, 3}));
  const auto& greeting = data["jobs"]["o1|~|p1|~|ord1|~|k1|~|10000|~|de_DE|~|one"];
  // The outer spaces are removed and the placeholder gets its extra brackets, the same conversion
  // as in a quote, so the text that is ordered is the text that was priced.
  EXPECT_EQ(greeting["body_src"], "Hello [[[%d]]]");
  // The suffix "de_DE" leaves 16 - 5 = 11 characters of "welcome_title". The plural form is added
  // to the suffix only for plural keys, as in "items de_DE-other" below.
  EXPECT_EQ(greeting["slug"], "welcome_tit de_DE");
  EXPECT_EQ(greeting["max_chars"], 80);
  EXPECT_EQ(greeting["comment"], "A greeting");
  EXPECT_EQ(greeting["lc_src"], "en");
  EXPECT_EQ(greeting["lc_tgt"], "de");
  const auto& items = data["jobs"]["o1|~|p1|~|ord1|~|k2|~|10001|~|de_DE|~|other"];
  EXPECT_EQ(items["body_src"], "[[[%d]]] items");
  EXPECT_EQ(items["slug"], "items de_DE-other");
  EXPECT_FALSE(items.contains("max_chars"));
  // The key has no comment of its own, so the note on plural bundles comes first. A search from
  // the end limited to position 0 is a test for a prefix.
  EXPECT_EQ(items["comment"].get<std::string>().rfind("This job is part of a plural bundle.", 0), 0u);
  const auto comment = data["comment"].get<std::string>();
  EXPECT_EQ(comment.rfind("Be brief.\nIf a translation request is not clear", 0), 0u);
  EXPECT_NE(comment.find("\nThis order contains jobs that should be grouped"), std::string::npos);

  // The service's cost in the currency its answer names; one no order is paid in keeps the order's own.
  auto canadian = paidOrder();
  // The order's own currency differs from both answers, so it is visible which one was kept: EUR
  // is taken from the answer, while "jpy" is no supported currency and leaves CAD in place.
  canadian.currency = SupportedCurrency::CAD;
  for (const auto& [said, kept] : std::vector<std::pair<std::string, SupportedCurrency>>{
           {"EUR", SupportedCurrency::EUR}, {"jpy", SupportedCurrency::CAD}}) {
    // The capture makes its own copy of the text, because the handler may run after this pass of
    // the loop and cannot rely on the loop's variable.
    serve(sandbox, kJobsAddress, [said = said](const json&) {
      return CannedResponse{200, R"({"opstat":"ok","response":{"order_id":124,"job_count":3,"credits_used":"12.50","currency":")" +
                                     said + R"("}})"};
    });
    auto placed = await(service->submitJobs(canadian, language("en")));
    ASSERT_TRUE(std::holds_alternative<GengoSubmission>(placed)) << said;
    EXPECT_EQ(std::get<GengoSubmission>(placed).order.serviceCurrency, kept) << said;
  }

  struct Case {
    const char* name;
    CannedResponse answer;
    TavrineError::Case expected;
  };
  // A submission is stricter than a quote about status: 401 is an HTTP failure here even with a
  // readable envelope, while a quote reads on. As with quotes, an error beside a response wins. A
  // reply that accepts no job is a failure although it says "ok", since no order came of it.
  const std::vector<Case> failures = {
      {"credits", {200, R"({"opstat":"error","err":{"code":2700,"msg":"m"},"response":{"order_id":1,"job_count":1,"credits_used":"1","currency":"USD"}})"},
       TavrineError::Case::notEnoughCreditsWithGengo},
      {"other error", {200, R"({"opstat":"error","err":{"code":3,"msg":"m"}})"}, TavrineError::Case::orderResponseContainsError},
      {"order id as text", {200, R"({"opstat":"ok","response":{"order_id":"1","job_count":1,"credits_used":"1","currency":"USD"}})"},
       TavrineError::Case::orderResponseCannotBeDecoded},
      {"unauthorised", {401, R"({"opstat":"ok","response":{"order_id":1,"job_count":1,"credits_used":"1","currency":"USD"}})"},
       TavrineError::Case::httpFailureWhileSubmittingOrder},
      {"server error", {500, ""}, TavrineError::Case::httpFailureWhileSubmittingOrder},
      {"empty", {200, ""}, TavrineError::Case::httpOrderPayloadIsEmpty},
      {"neither", {200, R"({"opstat":"ok"})"}, TavrineError::Case::orderResponseIsEmpty},
      {"no accepted job", {200, R"({"opstat":"ok","response":{"order_id":1,"job_count":0,"credits_used":"0","currency":"USD"}})"},
       TavrineError::Case::unableToSubmitTranslationOrder},
      {"payment released", {402, R"({"errorNumber":402,"errorCode":"paymentCanceled","errorMessage":"pay again"})"},
       TavrineError::Case::unableToSubmitTranslationOrder},
      {"backend unreachable service", {502, R"({"errorNumber":502,"errorCode":"providerUnreachable","errorMessage":"down"})"},
       TavrineError::Case::httpFailureWhileSubmittingOrder},
  };
  for (const auto& c : failures) {
    sandbox.on("POST", kJobsAddress, c.answer);
    auto failed = await(service->submitJobs(paidOrder(), language("en")));
    ASSERT_TRUE(std::holds_alternative<TavrineError>(failed)) << c.name;
    EXPECT_EQ(std::get<TavrineError>(failed).errorCase(), c.expected) << c.name;
    // Refused orders released their payment (pay again); others keep it for a retry.
    const bool released = c.expected == TavrineError::Case::notEnoughCreditsWithGengo ||
                          c.expected == TavrineError::Case::orderResponseContainsError ||
                          c.expected == TavrineError::Case::unableToSubmitTranslationOrder;
    // The check takes an exception pointer, as a failed subscription delivers it, so the error is
    // wrapped again. Getting it wrong either way is costly: a hold taken for released makes the
    // user pay again, and a released one taken for held leads to a retry without payment.
    EXPECT_EQ(submissionReleasedPayment(std::make_exception_ptr(std::get<TavrineError>(failed))), released) << c.name;
  }
  // No answer within the wait: the order may be placed, and the text says so (the hold is kept for the Retry).
  {
    // Stands in for a request that times out, without the test waiting for it: the completion is
    // called at once, with no response and a timeout error, before the call object is even
    // returned.
    struct Silent : platform::http::HttpClient {
      struct Call : platform::http::HttpCall {
        void cancel() override {}
        void wait() override {}
      };
      std::shared_ptr<platform::http::HttpCall> start(platform::http::HttpRequest, platform::http::ResponseCompletion done) override {
        done(std::nullopt, std::make_exception_ptr(platform::http::HttpError(platform::http::HttpErrorKind::timeout, "The request timed out.")));
        return std::make_shared<Call>();
      }
    };
    auto d = dependencies();
    d.httpClient = std::make_shared<Silent>();
    auto silent = std::make_shared<GengoTranslationServiceImpl>(
        d, std::make_shared<CommentGeneratorImpl>([](SupportedBaseLanguage, PluralForm) { return 2.0; }),
        std::make_shared<CallBackUrlGeneratorImpl>([] { return std::string("https://backend.test"); }), languages(), logger);
    auto failed = await(silent->submitJobs(paidOrder(), language("en")));
    ASSERT_TRUE(std::holds_alternative<TavrineError>(failed));
    const auto& error = std::get<TavrineError>(failed);
    EXPECT_EQ(error.errorCase(), TavrineError::Case::httpFailureWhileSubmittingOrder);
    // After a timeout nobody knows whether the order went through, so the message has to say that
    // it may be placed, and the hold must count as kept for the retry.
    EXPECT_NE(error.first().value_or("").find("may already be placed"), std::string::npos) << error.first().value_or("");
    EXPECT_FALSE(submissionReleasedPayment(std::make_exception_ptr(error)));
  }
  // The service has accepted the job, so an unreadable cost or an unsupported currency must not
  // turn the placed order into a failure. The cost becomes 0 and the currency stays the order's
  // own.
  sandbox.on("POST", kJobsAddress,
             {200, R"({"opstat":"ok","response":{"order_id":7,"job_count":1,"credits_used":"lots","currency":"JPY"}})"});
  const auto odd = std::get<GengoSubmission>(await(service->submitJobs(paidOrder(), language("en"))));
  EXPECT_TRUE(odd.order.serviceCost.isZero());
  EXPECT_EQ(odd.order.serviceCurrency, SupportedCurrency::USD);

  // Without the base language's mapping nothing can be ordered, and nothing is sent.
  const auto before = sandbox.requestCount();
  // The order's mappings have no entry for Japanese, so there is no source language for any job.
  // The error names the languages left out, de_DE among them, and the unchanged request count
  // shows that nothing was sent.
  auto nothing = await(service->submitJobs(paidOrder(), language("ja")));
  EXPECT_EQ(std::get<TavrineError>(nothing).errorCase(), TavrineError::Case::unableToSubmitTranslationOrder);
  EXPECT_NE(std::get<TavrineError>(nothing).first()->find("de_DE"), std::string::npos);
  EXPECT_EQ(sandbox.requestCount(), before);

  auto pro = paidOrder();
  pro.addons = {OrderAddon::proQuality};
  // A brief of spaces counts as none: the order comment then starts with the standard text, with
  // no blank line before it.
  pro.brief = "   ";
  const auto jobs = service->convertOrderToTranslationJobs(pro, language("en"));
  for (const auto& job : jobs) EXPECT_EQ(job.tier, "pro");
  EXPECT_EQ(service->orderComment(pro).rfind("If a translation request", 0), 0u);
}

}  // namespace service_client_tests
}  // namespace tavrine
