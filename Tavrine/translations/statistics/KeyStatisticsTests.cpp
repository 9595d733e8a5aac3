/*
 * Checks the calculator at two levels. The blank helper feeds one key straight into
 * partialStatistics, to test the rules for languages, plural forms and value kinds; run goes
 * through calculate, to test grouping, summing and the scheduler. Both use the fixture's project,
 * with English as the base and English, German and Chinese listed, and a stub in place of the real
 * translatability rules. Keys are built from short text entries by the key helper.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <map>

#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/projects/Feature.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/translations/statistics/KeyStatistics.h"
#include "platform/rx/ConcurrentScheduler.h"
#include "platform/rx/DispatchQueue.h"

namespace tavrine {
namespace key_statistics_tests {

namespace rx = platform::rx;
using namespace std::chrono_literals;

KnownLanguage language(const std::string& id) { return LanguageProviderImpl::shared().languageForStoredLocaleId(id); }

// A key with a feature "local" needs only German; every other key needs every language.
class GermanOnlyForLocal : public Translatability {
 public:
  std::vector<KnownLanguage> translatableLanguages(const std::vector<FeatureViewModel>& features,
                                                   const ProjectViewModel&, bool) const override {
    // Only the first feature is looked at. English is still examined for such a key, because the
    // calculator checks a listed base language without consulting these rules.
    if (!features.empty() && features.front().id == "local") return {language("de")};
    return {KnownLanguage::makeAllLanguages()};
  }
  std::string explanationFooter(const std::vector<FeatureViewModel>&, const std::vector<KnownLanguage>&,
                                const ProjectViewModel&) const override {
    return {};
  }
};

// Values as "de|~|one=text"; a text "@file" attaches a file and no phrase.
TranslationKeyViewModel key(const std::string& id, std::int64_t bucket, std::vector<std::string> values,
                            bool plural = false, const char* feature = nullptr) {
  TranslationKeyViewModel k;
  k.id = id;
  k.bucket = bucket;
  k.isPlural = plural;
  if (feature) {
    FeatureViewModel f;
    f.id = feature;
    k.mutableFeatures().push_back(f);
  }
  for (const auto& entry : values) {
    // The first '=' splits the entry, so "de|~|one=Hallo" stores the phrase "Hallo" under the id
    // "de|~|one". An entry needs its '=', even when the text is empty.
    const auto eq = entry.find('=');
    TranslationValueViewModel v;
    const std::string text = entry.substr(eq + 1);
    if (text == "@file")
      v.localizableContent = LocalizableContentViewModel{};
    else
      v.phrase = text;
    k.translationValues[entry.substr(0, eq)] = v;
  }
  return k;
}

class KeyStatisticsTest : public ::testing::Test {
 protected:
  KeyStatisticsTest() {
    project.id = "P";
    project.baseLanguage = language("en");
    // The base language is listed here on purpose: without it, a missing English value would not
    // make a key blank.
    project.additionalLanguages = {language("en"), language("de"), language("zh")};
  }
  KeyStatisticsViewModel run(const std::vector<TranslationKeyViewModel>& keys) {
    std::promise<KeyStatisticsViewModel> first;
    // A promise can be set only once and a second set_value would throw, so `done` lets just the
    // first value through.
    auto sub = calculator->calculate(keys, project).subscribe([&, done = false](const auto& s) mutable {
      if (!std::exchange(done, true)) first.set_value(s);
    });
    auto future = first.get_future();
    EXPECT_EQ(future.wait_for(5s), std::future_status::ready);
    // The stream does not complete by itself, and its callback refers to the local promise, so the
    // subscription is ended before returning.
    sub.dispose();
    return future.get();
  }
  // Subscribes without a scheduler, so the value arrives during subscribe and can be read right
  // after dispose. With one key in the group, the blank count is either 0 or 1.
  bool blank(const TranslationKeyViewModel& k) {
    bool isBlank = false;
    // It never completes: its subscription ends here.
    calculator->partialStatistics(std::make_shared<const std::vector<TranslationKeyViewModel>>(1, k), project)
        .subscribe([&](const KeyStatisticsViewModel& s) { isBlank = s.numberOfBlankKeys == 1; })
        .dispose();
    return isBlank;
  }

  ProjectViewModel project;
  // Shared ownership is required: the calculator's streams lock a weak pointer to it and would
  // emit nothing otherwise.
  std::shared_ptr<KeyStatisticsCalculatorImpl> calculator = std::make_shared<KeyStatisticsCalculatorImpl>(
      std::make_shared<GermanOnlyForLocal>(),
      rx::ConcurrentScheduler::make(rx::DispatchQueue::concurrent("io.tavrine.queue.keys_io", 4)));
};

TEST_F(KeyStatisticsTest, CountsBlankKeysByLanguageFormAndKind) {
  const std::vector<std::string> filled = {"en|~|one=Hi", "de|~|one=Hallo", "zh|~|other=Ni hao"};
  struct Case {
    const char* what;
    TranslationKeyViewModel key;
    bool blank;
  };
  // English and German take the forms one and other, Chinese only other. That is why the plural
  // key "e", with "de|~|other" absent, is blank, while "f" is complete with five values. Key "g"
  // lacks Chinese but its feature asks only for German; "h" has the same feature and lacks exactly
  // that German value.
  const std::vector<Case> cases = {
      {"every value filled", key("a", 0, filled), false},
      {"Chinese looked up under other, not one", key("b", 0, {"en|~|one=Hi", "de|~|one=Hallo", "zh|~|one=x"}), true},
      {"whitespace only", key("c", 0, {"en|~|one=Hi", "de|~|one= \n\t", "zh|~|other=x"}), true},
      {"missing base value, base listed", key("d", 0, {"de|~|one=Hallo", "zh|~|other=x"}), true},
      {"plural missing one form", key("e", 0, {"en|~|one=a", "en|~|other=b", "de|~|one=c", "zh|~|other=d"}, true), true},
      {"plural complete",
       key("f", 0, {"en|~|one=a", "en|~|other=b", "de|~|one=c", "de|~|other=c", "zh|~|other=d"}, true), false},
      {"feature leaves Chinese out", key("g", 0, {"en|~|one=Hi", "de|~|one=Hallo"}, false, "local"), false},
      {"feature keeps German", key("h", 0, {"en|~|one=Hi", "zh|~|other=x"}, false, "local"), true},
      {"text project: a file without a phrase", key("i", 0, {"en|~|one=Hi", "de|~|one=@file", "zh|~|other=x"}), true},
  };
  for (const auto& c : cases) EXPECT_EQ(blank(c.key), c.blank) << c.what;

  // In a project of assets the file counts, not the phrase.
  project.keyType = ProjectKeyType::localizableAssets;
  // The fixture is built anew for each test, so changing the key type here does not reach the
  // others.
  EXPECT_FALSE(blank(key("j", 0, {"en|~|one=@file", "de|~|one=@file", "zh|~|other=@file"})));
  EXPECT_TRUE(blank(key("k", 0, {"en|~|one=@file", "de|~|one=Text", "zh|~|other=@file"})));
}

TEST_F(KeyStatisticsTest, SumsTheGroupsAndCountsEveryKey) {
  // Even with no keys the four empty groups each emit zeros, so a result arrives instead of a
  // timeout.
  EXPECT_EQ(run({}), (KeyStatisticsViewModel{project, 0, 0}));

  const std::vector<std::string> filled = {"en|~|one=Hi", "de|~|one=Hallo", "zh|~|other=Ni hao"};
  const auto twice = key("dup", 2, {"en|~|one=Hi"});
  // By group: "a" in 0; "b" and "negative" in 1, as -3 wraps to 1; both copies of "dup" in 2; "c"
  // and "e" in 3, as 7 leaves 3. The blanks per group are 0, 2, 1 and 1.
  const auto s = run({key("a", 0, filled), key("b", 1, {}), key("c", 3, filled), twice, twice,
                      key("negative", -3, {}), key("e", 7, {"en|~|one=Hi"})});
  EXPECT_EQ(s.numberOfTotalKeys, 7);  // the negative bucket too
  EXPECT_EQ(s.numberOfBlankKeys, 4);  // b, dup once, negative, e
  EXPECT_EQ(s.projectSettings, project);

  // With no languages listed nothing is examined, so even a key without values is not blank, base
  // language included.
  project.additionalLanguages.clear();
  EXPECT_EQ(run({key("b", 1, {})}).numberOfBlankKeys, 0);
}

}  // namespace key_statistics_tests
}  // namespace tavrine
