/*
 * Checks the batch statistics from the outside: tests build keys from short text entries, run the
 * calculator and compare its figures. A fake rule object decides which languages a key needs, so
 * the expected counts follow from the test data alone. Most tests go through run(), which waits
 * for the first result from a concurrent queue; the last one uses an immediate scheduler to
 * control exactly when the counting happens.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>

#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/modules/batch_translate/statistics/BatchStatistics.h"
#include "Tavrine/projects/Feature.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "platform/rx/ConcurrentScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/Observable.h"
#include "platform/rx/Scheduler.h"

namespace tavrine {
namespace batch_statistics_tests {

namespace rx = platform::rx;
using namespace std::chrono_literals;

KnownLanguage lang(const std::string& id) { return LanguageProviderImpl::shared().languageForStoredLocaleId(id); }

// Answers by the key's first feature id; a key without features needs every language.
class FakeTranslatability : public Translatability {
 public:
  // Every feature used in a test must be entered here, even one that needs no language, because
  // at() throws for an unknown id.
  std::map<std::string, std::vector<KnownLanguage>> byFeature;
  std::vector<KnownLanguage> translatableLanguages(const std::vector<FeatureViewModel>& features,
                                                   const ProjectViewModel&, bool) const override {
    // One special entry stands for all languages, so keys made without features are limited only
    // by the chosen targets.
    if (features.empty()) return {KnownLanguage::makeAllLanguages()};
    return byFeature.at(features.front().id);
  }
  std::string explanationFooter(const std::vector<FeatureViewModel>&, const std::vector<KnownLanguage>&,
                                const ProjectViewModel&) const override {
    return {};
  }
};

TranslationValueViewModel value(const std::string& localeId, const std::string& form, const std::string& phrase) {
  TranslationValueViewModel v;
  v.localeId = localeId;
  v.language = lang(localeId);
  // The form must be a valid raw name such as "one" or "other", as the parsed optional is
  // dereferenced directly.
  v.pluralForm = *fromRaw<PluralForm>(form);
  v.phrase = phrase;
  return v;
}

// Values as "de|~|one=text" entries.
TranslationKeyViewModel key(const std::string& id, std::int64_t bucket, std::vector<std::string> values,
                            bool plural = false) {
  TranslationKeyViewModel k;
  k.id = id;
  k.projectId = "P";
  k.bucket = bucket;
  k.isPlural = plural;
  for (const auto& entry : values) {
    // For "de|~|one=Hallo" sep is 2 and eq is 8: the locale is the first 2 characters, the form
    // the 3 characters from position 5, and the phrase everything from position 9. The first "="
    // ends the form, so a phrase may contain more of them.
    const auto sep = entry.find("|~|"), eq = entry.find('=');
    auto v = value(entry.substr(0, sep), entry.substr(sep + 3, eq - sep - 3), entry.substr(eq + 1));
    // Stored under the value's own id, which is the id the calculator looks up.
    k.translationValues[v.id()] = v;
  }
  return k;
}

// Sets up an English project with German, French, Russian and Japanese as targets. They differ in
// their plural forms, which is what the counts depend on.
class BatchStatisticsTest : public ::testing::Test {
 protected:
  BatchStatisticsTest() {
    project.id = "P";
    project.baseLanguage = lang("en");
    project.additionalLanguages = {lang("de"), lang("fr"), lang("ru"), lang("ja")};
  }

  BatchStatisticsViewModel run(const std::vector<TranslationKeyViewModel>& keys,
                               std::unordered_set<KnownLanguage> languages) {
    std::promise<BatchStatisticsViewModel> first;
    // A promise can be set only once and throws on a second attempt, so the flag lets just the
    // first result through.
    auto sub = calculator->calculate(keys, project, languages).subscribe([&, done = false](const auto& s) mutable {
      if (!std::exchange(done, true)) first.set_value(s);
    });
    auto future = first.get_future();
    // The result arrives on the queue's thread, so the test waits for it, with a limit in case
    // nothing is emitted.
    EXPECT_EQ(future.wait_for(5s), std::future_status::ready);
    // The stream does not complete by itself, so the subscription is ended here.
    sub.dispose();
    return future.get();
  }
  std::unordered_set<KnownLanguage> targets() const {
    return {project.additionalLanguages.begin(), project.additionalLanguages.end()};
  }
  // Returns 0 for a language without an entry. Tests that must prove the entry is absent therefore
  // also check the size of the map.
  std::int64_t blanks(const BatchStatisticsViewModel& s, const std::string& id) const {
    auto it = s.blankTranslationsPerLanguage.find(lang(id));
    return it == s.blankTranslationsPerLanguage.end() ? 0 : it->second;
  }

  ProjectViewModel project;
  std::shared_ptr<FakeTranslatability> rules = std::make_shared<FakeTranslatability>();
  // Declared after rules because its initialiser reads them. The concurrent queue makes the groups
  // run as they do outside the tests.
  std::shared_ptr<BatchStatisticsCalculatorImpl> calculator = std::make_shared<BatchStatisticsCalculatorImpl>(
      rules, rx::ConcurrentScheduler::make(rx::DispatchQueue::concurrent("io.tavrine.queue.keys_io", 4)));
};

// With no keys all groups are empty, yet each must still report, or the combined stream would stay
// silent and run() would time out.
TEST_F(BatchStatisticsTest, NoKeysGiveTheProjectAndZeros) {
  auto s = run({}, targets());
  EXPECT_EQ(s.projectSettings, project);
  // isEmpty() looks at the project id and not at the counts, so a result full of zeros is not
  // empty.
  EXPECT_FALSE(s.isEmpty());
  EXPECT_EQ(s.numberOfKeysThatCanBeTranslated, 0);
  EXPECT_TRUE(s.keysWithAtLeastOneBlankTranslation.empty());
  EXPECT_EQ(s.totalNumberOfBlankTranslations, 0);
  EXPECT_TRUE(s.blankTranslationsPerLanguage.empty());
  EXPECT_TRUE(s.excludedKeys.empty());
}

TEST_F(BatchStatisticsTest, KeysWithoutABaseValueAreExcludedAndCountNothing) {
  // The phrase is empty, but the task set on the next line holds the value, so the key must not be
  // excluded. The order key below does the same with a confirmation code.
  auto task = key("task", 0, {"en|~|one="});
  task.translationValues["en|~|one"].associatedTaskId = "T1";
  auto order = key("order", 0, {"en|~|one="});
  order.translationValues["en|~|one"].associatedConfirmationCode = "C1";
  const std::vector<TranslationKeyViewModel> keys{
      key("missing", 0, {}),
      key("spaces", 0, {"en|~|one= \n\t"}),
      // Plural, but the base language has "one": the base value under "other" does not count.
      key("pluralOther", 0, {"en|~|other=Items"}, true),
      task,
      order,
  };
  auto s = run(keys, targets());
  // All five keys are in bucket 0, so the excluded ones keep the order of the input.
  ASSERT_EQ(s.excludedKeys.size(), 3u);
  EXPECT_EQ(s.excludedKeys[0].id, "missing");
  EXPECT_EQ(s.excludedKeys[1].id, "spaces");
  EXPECT_EQ(s.excludedKeys[2].id, "pluralOther");
  EXPECT_EQ(s.numberOfKeysThatCanBeTranslated, 2);
  // Only the two held keys count: 4 languages each (ja under "other").
  EXPECT_EQ(s.totalNumberOfBlankTranslations, 8);
  EXPECT_EQ(s.keysWithAtLeastOneBlankTranslation.size(), 2u);
}

TEST_F(BatchStatisticsTest, BlankValuesPerLanguage) {
  // Its German value is empty but held by an order, and the other targets have text. The key can
  // be translated, yet adds no blank.
  auto held = key("held", 1, {"en|~|one=Hi", "de|~|one=", "fr|~|one=Salut", "ru|~|one=x", "ja|~|other=x"});
  held.translationValues["de|~|one"].associatedConfirmationCode = "C";
  const std::vector<TranslationKeyViewModel> keys{
      // Russian plural forms are one, few, many and other: four blanks; French
      // has one, many and other: one blank.
      key("plural", 2, {"en|~|one=Item", "en|~|other=Items", "de|~|one=A", "de|~|other=B", "fr|~|one=A",
                        "fr|~|other=B", "ja|~|other=x"},
          true),
      // Japanese has no "one": its singular value is looked up under "other".
      key("japanese", 3, {"en|~|one=Hi", "de|~|one=Hallo", "fr|~|one=Salut", "ru|~|one=x", "ja|~|one=wrong form"}),
      // Blank in two languages: listed once, counted in both.
      key("two", 0, {"en|~|one=Hi", "de|~|one= ", "ru|~|one=x", "ja|~|other=x"}),
      held,
  };
  // The keys have buckets 0 to 3, one in each group, so these figures also test the merging.
  // Russian gets 4 from "plural", Japanese 1 from "japanese", German 1 from "two", and French 1
  // each from "plural" and "two", which makes 8.
  auto s = run(keys, targets());
  EXPECT_EQ(blanks(s, "ru"), 4);
  EXPECT_EQ(blanks(s, "ja"), 1);
  EXPECT_EQ(blanks(s, "de"), 1);
  EXPECT_EQ(blanks(s, "fr"), 2);
  EXPECT_EQ(s.blankTranslationsPerLanguage.size(), 4u);
  EXPECT_EQ(s.totalNumberOfBlankTranslations, 8);
  EXPECT_EQ(s.numberOfKeysThatCanBeTranslated, 4);
  // keys[3] is the held key and must be missing from the set, although it is among the 4 that can
  // be translated.
  EXPECT_EQ(s.keysWithAtLeastOneBlankTranslation, (std::unordered_set<TranslationKeyViewModel>{keys[0], keys[1], keys[2]}));
}

TEST_F(BatchStatisticsTest, OnlyChosenTargetLanguagesThatTheKeyNeedsCount) {
  FeatureViewModel canada, everywhere, nowhere;
  canada.id = "canada";
  everywhere.id = "everywhere";
  nowhere.id = "nowhere";
  // One feature needs a single language, one needs all and one needs none, so each branch of the
  // language check is used.
  rules->byFeature = {{"canada", {lang("fr")}}, {"everywhere", {KnownLanguage::makeAllLanguages()}}, {"nowhere", {}}};
  // The keys have only a base value, so every language that is both needed and chosen gives
  // exactly one blank.
  auto k = [&](const std::string& id, const FeatureViewModel& f) {
    auto result = key(id, 0, {"en|~|one=Hi"});
    result.setFeatures({f});
    return result;
  };
  const std::vector<TranslationKeyViewModel> keys{k("canada", canada), k("everywhere", everywhere), k("nowhere", nowhere),
                                                  key("noBase", 1, {})};

  // The base language and a language the project does not have never count.
  auto s = run(keys, {lang("fr"), lang("de"), lang("en"), lang("it")});
  // French is needed by "canada" and "everywhere", German only by "everywhere", so the total is 3.
  // Russian and Japanese are targets too but were not chosen.
  EXPECT_EQ(blanks(s, "fr"), 2);
  EXPECT_EQ(blanks(s, "de"), 1);
  EXPECT_EQ(s.blankTranslationsPerLanguage.size(), 2u);
  EXPECT_EQ(s.totalNumberOfBlankTranslations, 3);
  // Only "noBase" is taken out of the 4 keys; "nowhere" still counts although it needs no
  // language.
  EXPECT_EQ(s.numberOfKeysThatCanBeTranslated, 3);

  // With no language chosen nothing can be blank, but the base value is checked first, so "noBase"
  // is still excluded.
  auto none = run(keys, {});
  EXPECT_EQ(none.totalNumberOfBlankTranslations, 0);
  EXPECT_TRUE(none.blankTranslationsPerLanguage.empty());
  ASSERT_EQ(none.excludedKeys.size(), 1u);
  EXPECT_EQ(none.excludedKeys[0].id, "noBase");
}

TEST_F(BatchStatisticsTest, ExcludedKeysAreListedGroupByGroup) {
  std::vector<TranslationKeyViewModel> keys;
  // The digit in each id is the expected group, the bucket modulo 4: 5 gives 1, 8 gives 0 and 23
  // gives 3.
  for (auto [id, bucket] : std::vector<std::pair<std::string, int>>{{"a3", 3}, {"b1", 5}, {"c0", 8}, {"d3", 23}, {"e0", 0}})
    keys.push_back(key(id, bucket, {}));
  auto s = run(keys, targets());
  std::vector<std::string> ids;
  for (const auto& k : s.excludedKeys) ids.push_back(k.id);
  // Groups come in ascending order and keep the input order inside, so "a3" is first in the input
  // but comes after "c0", "e0" and "b1" here.
  EXPECT_EQ(ids, (std::vector<std::string>{"c0", "e0", "b1", "a3", "d3"}));
}

TEST_F(BatchStatisticsTest, NothingOnceTheCalculatorIsGone) {
  // On the immediate scheduler the whole calculation runs inside subscribe.
  auto immediate = std::make_shared<BatchStatisticsCalculatorImpl>(rules, rx::ImmediateScheduler::instance());
  int values = 0;
  auto sub = immediate->calculate({key("k", 0, {"en|~|one=Hi"})}, project, targets()).subscribe([&](const auto&) { ++values; });
  // Shows that this setup does emit while the calculator exists, so the silence checked below has
  // a meaning.
  EXPECT_EQ(values, 1);
  sub.dispose();

  auto stream = immediate->calculate({key("k", 0, {"en|~|one=Hi"})}, project, targets());
  // The stream was built while the calculator existed but is subscribed to after its last owner
  // let go. Nothing may be emitted then, so the count stays at 1.
  immediate.reset();
  sub = stream.subscribe([&](const auto&) { ++values; });
  EXPECT_EQ(values, 1);
  sub.dispose();
}

}  // namespace batch_statistics_tests
}  // namespace tavrine
