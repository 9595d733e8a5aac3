/*
 * Checks which keys a FilterApplicatorImpl selects, running it with the real blank-value
 * generator, translatability rules and language provider. The fixture sets up an English project
 * with French and German targets; tests build keys and criteria in memory and mostly ask through
 * `matches`, which passes on the fixture's `project` and `milestones` as they stand at the call.
 * Criteria left unset take no part and the default technique is matchAll, so `f = {}` between
 * groups clears earlier criteria that would otherwise still count. The generator receives the
 * project at construction, so a test that changes the target languages builds the applicator
 * again.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/batch_translate/rules/CountryAssociation.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/translations/detection/BasePlaceholderDetector.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/translations/keys/TranslationValueViewModel.h"
#include "Tavrine/projects/Feature.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/SupportedBaseLanguage.h"
#include "Tavrine/projects/TavrineCountry.h"

namespace tavrine {
namespace {

using FM = FilteringMethod;
using platform::docdb::Timestamp;

KnownLanguage language(const std::string& localeId) {
  return LanguageProviderImpl::shared().languageForStoredLocaleId(localeId);
}

// GoogleTest constructs a new fixture for each test, so changes to `project`, `milestones` or
// `applicator` do not carry over. Process-wide state such as TZ does, and a test has to restore it
// itself.
class FilterApplicatorTest : public ::testing::Test {
 protected:
  FilterApplicatorTest() {
    project.id = "p";
    project.baseLanguage = language("en");
    project.additionalLanguages = {language("fr"), language("de")};
    applicator = std::make_unique<FilterApplicatorImpl>(
        std::make_shared<EmptyTranslationsGeneratorImpl>(project, "u"),
        std::make_shared<TranslatabilityImpl>(LegacyCountryProviderImpl::shared(), LanguageProviderImpl::shared(),
                                              std::make_shared<CountryAssociationImpl>()));
  }

  // The name doubles as id and key text, so it is also what the `key` criterion compares. No
  // values are stored yet: each target language counts as missing until `setValue` adds one.
  TranslationKeyViewModel key(const std::string& name) {
    TranslationKeyViewModel k;
    k.id = name;
    k.projectId = "p";
    k.key = name;
    return k;
  }

  // The map key comes from the value's own fields, so id() has to be called after they are set.
  // French in the singular gives "fr|~|one"; a second call for the same locale replaces the first
  // value.
  static void setValue(TranslationKeyViewModel& k, const std::string& localeId, const std::string& text,
                       bool base = false) {
    TranslationValueViewModel v;
    v.isBaseValue = base;
    v.localeId = localeId;
    v.language = language(localeId);
    v.pluralForm = singularForm(v.language->baseLanguage);
    v.phrase = text;
    k.translationValues[v.id()] = v;
  }

  bool matches(const TranslationKeyViewModel& k, const FilterViewModel& f) {
    return applicator->keyMatchesFilter(k, f, milestones, project);
  }

  ProjectViewModel project;
  std::vector<MilestoneViewModel> milestones;
  std::unique_ptr<FilterApplicatorImpl> applicator;
};

TEST_F(FilterApplicatorTest, TechniqueDecidesWhenNothingContributes) {
  FilterViewModel f;
  auto k = key("a");
  EXPECT_TRUE(matches(k, f));
  f.technique = FilterTechnique::matchAny;
  EXPECT_FALSE(matches(k, f));
  // Criteria nobody evaluates, or methods a check does not handle, change nothing.
  f.keyModifiedDate = DateBasedFilter{FM::onOrBefore, Timestamp(1'000, 0)};
  f.hasAutoTranslation = MethodBasedFilter{FM::is};
  f.descriptionText = QueryBasedFilter{FM::equals, "x"};
  // An ignored criterion must count neither as a pass nor as a failure: a pass would turn matchAny
  // true here, a failure would turn matchAll false below.
  EXPECT_FALSE(matches(k, f));
  f.technique = FilterTechnique::matchAll;
  EXPECT_TRUE(matches(k, f));
}

// The name passes because case is ignored, while the plural check fails, so the two techniques
// must disagree on this key.
TEST_F(FilterApplicatorTest, AllNeedsEveryCheckAnyNeedsOne) {
  auto k = key("Welcome_Title");
  k.isPlural = false;
  FilterViewModel f;
  f.key = QueryBasedFilter{FM::startsWith, "welcome"};
  f.isPlural = MethodBasedFilter{FM::is};
  EXPECT_FALSE(matches(k, f));
  f.technique = FilterTechnique::matchAny;
  EXPECT_TRUE(matches(k, f));
}

TEST_F(FilterApplicatorTest, TextComparison) {
  struct Case {
    FM method;
    const char* subject;
    const char* query;
    bool expected;
  };
  // An empty query is contained in nothing, yet it is a prefix and a suffix of any text;
  // doesNotContain is the plain negation of contains and so holds for it. Trailing spaces are
  // significant, case is not.
  const Case cases[] = {
      {FM::startsWith, "Welcome_Title", "welcome", true},
      {FM::contains, "Welcome_Title", "welcome", true},
      {FM::equals, "Welcome_Title", "welcome", false},
      {FM::equals, "Welcome_Title", "WELCOME_TITLE", true},
      {FM::contains, "Welcome_Title", "", false},
      {FM::doesNotContain, "Welcome_Title", "", true},
      {FM::startsWith, "Welcome_Title", "", true},
      {FM::endsWith, "Welcome_Title", "", true},
      {FM::equals, "Welcome", "welcome ", false},
      {FM::doesNotEqual, "a", "b", true},
      // Case folding beyond ASCII, canonical equivalence, and no match inside a character.
      {FM::equals, "\xC3\x89T\xC3\x89", "\xC3\xA9t\xC3\xA9", true},
      {FM::equals, "cafe\xCC\x81", "caf\xC3\xA9", true},
      {FM::startsWith, "e\xCC\x81t\xC3\xA9", "e", false},
  };
  for (const Case& c : cases) {
    FilterViewModel f;
    f.key = QueryBasedFilter{c.method, c.query};
    EXPECT_EQ(matches(key(c.subject), f), c.expected) << c.subject << " / " << c.query;
  }
}

TEST_F(FilterApplicatorTest, KeyAttributeChecks) {
  auto k = key("a");
  k.setTags({TagViewModel{}});
  k.mutableTags()[0].id = "t1";
  k.setCustomAttributes({{"colour", "red"}});
  k.charLimit = 0;
  FilterViewModel f;
  f.tag = IdBasedFilter{FM::doesHave, {"t1"}};
  EXPECT_TRUE(matches(k, f));
  // doesHave asks for all listed ids, not just one: the key has t1 but lacks t2, so the pair
  // fails.
  f.tag = IdBasedFilter{FM::doesHave, {"t1", "t2"}};
  EXPECT_FALSE(matches(k, f));
  f.tag = IdBasedFilter{FM::doesNotHave, {"t2"}};
  EXPECT_TRUE(matches(k, f));
  // The tag criterion is still set and passes, so the false result comes from the limit of 0,
  // which counts as having no limit.
  f.hasCharLimit = MethodBasedFilter{FM::doesHave};
  EXPECT_FALSE(matches(k, f));
  f = {};
  // The attribute text runs across its separators.
  f.customAttributes = QueryBasedFilter{FM::contains, "colour|~|re"};
  EXPECT_TRUE(matches(k, f));
  f.customAttributes = QueryBasedFilter{FM::doesNotContain, "blue"};
  EXPECT_TRUE(matches(k, f));
}

TEST_F(FilterApplicatorTest, MilestoneChecks) {
  auto milestone = [](std::string id, std::string name, Timestamp date, MilestoneDesignation status) {
    MilestoneViewModel m;
    m.id = std::move(id);
    m.freeFormName = std::move(name);
    m.estimatedReleaseDate = date;
    m.releaseStatus = status;
    return m;
  };
  const auto m1 = milestone("m1", "One", Timestamp(100, 0), MilestoneDesignation::current);
  const auto m2 = milestone("m2", "Two", Timestamp(200, 0), MilestoneDesignation::next);
  const auto m3 = milestone("m3", "Three", Timestamp(300, 0), MilestoneDesignation::none);
  milestones = {m1, m2, m3};
  auto k = key("a");
  // The key sits at dates 100 and 300, on both sides of m2 at 200.
  k.setMilestones({m1, m3});
  FilterViewModel f;
  // Both of the key's dates, 100 and 300, must lie within the bound; m3 itself is at 300, so this
  // also shows the anchor's own date is included.
  f.milestoneAnchor = IdBasedFilter{FM::onOrBefore, {"m3"}};
  EXPECT_TRUE(matches(k, f));
  // One milestone before the anchor and one after fails both directions.
  f.milestoneAnchor = IdBasedFilter{FM::onOrBefore, {"m2"}};
  EXPECT_FALSE(matches(k, f));
  f.milestoneAnchor = IdBasedFilter{FM::onOrAfter, {"m2"}};
  EXPECT_FALSE(matches(k, f));
  f = {};
  f.milestoneDesignation = MethodBasedFilter{FM::currentMilestone};
  EXPECT_TRUE(matches(k, f));
  // m2 is the project's next milestone, but the key is not assigned to it.
  f.milestoneDesignation = MethodBasedFilter{FM::nextMilestone};
  EXPECT_FALSE(matches(k, f));
  // The key still carries m1 with its current status, but that alone is not enough: with an empty
  // project list no designation can match.
  milestones.clear();
  f.technique = FilterTechnique::matchAny;
  f.milestoneDesignation = MethodBasedFilter{FM::currentMilestone};
  EXPECT_FALSE(matches(k, f));
}

TEST_F(FilterApplicatorTest, CalendarDaysInTheUsersZone) {
  const char* old = std::getenv("TZ");
  // Copied because setenv may invalidate the text getenv points to. Later `old` is only tested for
  // null, which tells an unset TZ from an empty one.
  std::string saved = old ? old : "";
  setenv("TZ", "UTC", 1);
  tzset();
  auto k = key("a");
  k.modifiedDate = Timestamp(1'709'508'600, 0);  // 2024-03-03 23:30 UTC
  FilterViewModel f;
  // Overwrites the criterion in the shared `f` on each call. The two moments are 23 hours 20
  // minutes apart but fall on one UTC date, so only `on` may hold.
  auto day = [&](FM method) {
    f.keyModifiedDate = DateBasedFilter{method, Timestamp(1'709'424'600, 0)};  // 2024-03-03 00:10 UTC
    return matches(k, f);
  };
  EXPECT_TRUE(day(FM::on));
  EXPECT_FALSE(day(FM::before));
  EXPECT_FALSE(day(FM::after));
  // Tokyo is nine hours ahead: 23:30 becomes 08:30 on 4 March, and 00:10 becomes 09:10 on 3 March.
  setenv("TZ", "Asia/Tokyo", 1);  // the key's moment is on 4 March there, the criterion's still 3 March
  tzset();
  EXPECT_TRUE(day(FM::after));
  f.keyModifiedDate = DateBasedFilter{FM::on, std::nullopt};
  f.technique = FilterTechnique::matchAny;
  EXPECT_FALSE(matches(k, f));
  // TZ belongs to the whole process, so later tests would inherit Tokyo time. EXPECT failures do
  // not leave the function, so this still runs after one.
  if (old) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST_F(FilterApplicatorTest, ValuesInScopeStandInForMissingTranslations) {
  auto k = key("a");
  setValue(k, "en", "Hello [%s]", true);
  setValue(k, "fr", "Bonjour");
  FilterViewModel f;
  // English is the base language and stays out; the stored French value and a blank German one
  // make two.
  auto values = applicator->valuesInScope(k, f, project, true);
  ASSERT_EQ(values.size(), 2u);
  f.isBlank = MethodBasedFilter{FM::is};
  EXPECT_TRUE(matches(k, f));  // de has no value
  f.scopedLanguages = IdBasedFilter{FM::is, {"fr"}};
  EXPECT_FALSE(matches(k, f));
  // A present scope without ids means no language for the values in scope.
  f.scopedLanguages = IdBasedFilter{FM::is, {}};
  EXPECT_TRUE(applicator->valuesInScope(k, f, project, true).empty());
  // An empty scope is no vacuous success: without a value to examine, nothing is blank.
  EXPECT_FALSE(matches(k, f));

  f = {};
  f.baseValueHasPlaceholder = MethodBasedFilter{FM::doesHave};
  EXPECT_TRUE(matches(k, f));
  // Only the English base text holds "[%s]", and this check looks at target values alone.
  f.hasPlaceholder = MethodBasedFilter{FM::doesHave};
  EXPECT_FALSE(matches(k, f));
  f = {};
  // `setValue` assigns no status, and a value without one counts as different from s1.
  f.translationStatus = IdBasedFilter{FM::doesNotEqual, {"s1"}};
  EXPECT_TRUE(matches(k, f));
  f.translation = QueryBasedFilter{FM::equals, ""};  // satisfied by the blank de value
  EXPECT_TRUE(matches(k, f));
}

// A device's text and a substitution's forms are values in scope beside the
// language's own; a language scoped out takes its variants with it.
TEST_F(FilterApplicatorTest, VariantsAreValuesInScope) {
  auto k = key("a");
  setValue(k, "en", "Tap", true);
  setValue(k, "fr", "Toucher");
  setValue(k, "de", "Tippen");
  auto variant = k.translationValues.at("fr|~|one");
  // Set before id() is called, so the copy gets an entry of its own instead of replacing the plain
  // French value.
  variant.variant = "device:mac";
  variant.phrase = "Cliquer";
  k.translationValues[variant.id()] = variant;
  FilterViewModel f;
  EXPECT_EQ(applicator->valuesInScope(k, f, project, true).size(), 3u);
  f.translation = QueryBasedFilter{FM::equals, "cliquer"};
  EXPECT_TRUE(matches(k, f));
  // The variant keeps the locale fr, so scoping to German drops it together with "Toucher".
  f.scopedLanguages = IdBasedFilter{FM::is, {"de"}};
  EXPECT_FALSE(matches(k, f));
  f = {};
  f.isBlank = MethodBasedFilter{FM::is};
  EXPECT_FALSE(matches(k, f));
  // Changes the stored entry, not the local copy. One blank value among the three is enough for a
  // match.
  k.translationValues[variant.id()].phrase = "";
  EXPECT_TRUE(matches(k, f));
}

// The applicator's quick scan must agree with the detector.
TEST_F(FilterApplicatorTest, PlaceholderCheckAgreesWithTheDetector) {
  for (const char* text : {"[%s]", "a [%1$@] b", "[%lld:count]", "[%2$LLU]", "[%x]", "[%1$]", "[%s:]", "[%lllu]",
                           "[%.2f]", "[%dt]", "100 [%", "[%d"}) {
    auto k = key("a");
    setValue(k, "en", text, true);
    FilterViewModel f;
    f.baseValueHasPlaceholder = MethodBasedFilter{FM::doesHave};
    // The detector's answer serves as the expected result, so a change to the accepted syntax on
    // one side only shows up here.
    EXPECT_EQ(matches(k, f), !detectTavrineStylePlaceholders(text).empty()) << text;
  }
}

TEST_F(FilterApplicatorTest, TranslatabilityNarrowsTheScope) {
  project.additionalLanguages = {language("fr_CA"), language("de_DE")};
  applicator = std::make_unique<FilterApplicatorImpl>(
      std::make_shared<EmptyTranslationsGeneratorImpl>(project, "u"),
      std::make_shared<TranslatabilityImpl>(LegacyCountryProviderImpl::shared(), LanguageProviderImpl::shared(),
                                            std::make_shared<CountryAssociationImpl>()));
  auto k = key("a");
  FeatureViewModel canada;
  canada.availableIn = {LegacyCountryProviderImpl::shared().countryByAlpha2("CA")};
  k.setFeatures({canada});
  setValue(k, "fr_CA", "Bonjour");
  FilterViewModel f;
  f.isBlank = MethodBasedFilter{FM::is};
  EXPECT_FALSE(matches(k, f));  // the blank de_DE value is not needed
  // With translatability off, the blank de_DE value returns beside the stored fr_CA one.
  EXPECT_EQ(applicator->valuesInScope(k, f, project, false).size(), 2u);
}

// A large pass runs on several threads; it must select what the key-by-key
// predicate selects, in input order.
TEST_F(FilterApplicatorTest, LargePassSelectsLikeTheKeyByKeyPredicate) {
  std::vector<TranslationKeyViewModel> keys;
  StatusViewModel review;
  review.id = "review";
  FeatureViewModel canada;
  canada.availableIn = {LegacyCountryProviderImpl::shared().countryByAlpha2("CA")};
  // The differing divisors mix the properties. Key 1 is untagged with "Ouvrir [%s]" and "Offen",
  // so it meets all four criteria below; key 12 is tagged and has only blank targets, so it meets
  // none.
  for (int i = 0; i < 45'000; ++i) {
    auto k = key("key_" + std::to_string(i));
    if (i % 3 == 0) k.setTags({TagViewModel{}});
    if (i % 11 == 0) k.setFeatures({canada});
    k.isPlural = i % 13 == 0;
    setValue(k, "en", i % 5 ? "Open [%s]" : "Open", true);
    if (i % 7) setValue(k, "fr", i % 4 ? "Ouvrir [%s]" : "");
    if (i % 2) setValue(k, "de", "Offen");
    // English is stored for every key, so begin() has an element to refer to.
    if (i % 9 == 0) k.translationValues.begin()->second.translationStatus = review;
    keys.push_back(std::move(k));
  }
  FilterViewModel f;
  f.translation = QueryBasedFilter{FM::contains, "OUV"};
  f.isBlank = MethodBasedFilter{FM::isNot};
  f.hasPlaceholder = MethodBasedFilter{FM::doesHave};
  f.hasTag = MethodBasedFilter{FM::doesNotHave};
  for (auto technique : {FilterTechnique::matchAll, FilterTechnique::matchAny}) {
    f.technique = technique;
    std::vector<const TranslationKeyViewModel*> expected;
    for (const auto& k : keys) {
      if (matches(k, f)) expected.push_back(&k);
    }
    // Compares addresses within `keys`, so both the selection and its order must agree; `keys`
    // must not grow once pointers are taken.
    EXPECT_EQ(applicator->keysMatchingFilter(keys, f, milestones, project), expected);
    // Guards against trivial agreement, where both sides select nothing or everything.
    EXPECT_GT(expected.size(), 100u);
    EXPECT_LT(expected.size(), keys.size());
  }
}

}  // namespace
}  // namespace tavrine
