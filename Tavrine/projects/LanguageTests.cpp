/*
 * Exercises base languages, plural rules, known languages and their providers, stored mappings,
 * the picker's payload, wizard steps and the environment's locale. Display names depend on ICU's
 * default locale, so the fixture sets it to en_US before each of its tests. The shared provider's
 * tables keep the names of their first build for the rest of the process, which is why the test
 * that switches to Arabic builds its own entry. That test also puts back the environment and
 * default locale it changed.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "Tavrine/projects/LangMappingsDbModel.h"
#include "Tavrine/projects/LangSelectionPayload.h"
#include "Tavrine/projects/KnownLocaleIds.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/projects/WizardProgress.h"
#include "Tavrine/shared/Locales.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace {

using platform::strings::localized;
using PF = PluralForm;
using SBL = SupportedBaseLanguage;

// Expected names such as "French (Canada)" are English, so they hold only under this default
// locale. It must be set before a test first touches the shared provider, whose entries are not
// rebuilt.
class LanguageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
};

// Each row pins one base language's raw value, plural forms in order, singular form, country codes
// and group. The forms are compared as vectors, so a change of order fails as well as a missing
// form.
TEST_F(LanguageTest, BaseLanguageTableRows) {
  struct Row {
    SBL language;
    std::string_view raw;
    std::vector<PF> forms;
    PF singular;
    CountryCodes country;
    int group;
  };
  const std::vector<Row> rows{
      {SBL::AllLanguages, "all_langauges", {PF::other}, PF::other, {"_W", "_WW"}, 26},
      {SBL::Arabic, "ar", {PF::zero, PF::one, PF::two, PF::few, PF::many, PF::other}, PF::one, {"SA", "SAU"}, 0},
      {SBL::Welsh, "cy", {PF::zero, PF::one, PF::two, PF::few, PF::many, PF::other}, PF::one, {"GB", "GBR"}, 22},
      {SBL::Hebrew, "he", {PF::one, PF::two, PF::other}, PF::one, {"IL", "ISR"}, 0},
      {SBL::Slovenian, "sl", {PF::one, PF::two, PF::few, PF::other}, PF::one, {"SI", "SVN"}, 1},
      {SBL::Maltese, "mt", {PF::one, PF::two, PF::few, PF::many, PF::other}, PF::one, {"MT", "MLT"}, 0},
      // ICU's rules, where ICU has them; the table's own for the others.
      {SBL::French, "fr", {PF::one, PF::many, PF::other}, PF::one, {"FR", "FRA"}, 2},
      {SBL::Kinyarwanda, "rw", {PF::one, PF::other}, PF::one, {"RW", "RWA"}, 18},
      {SBL::Japanese, "ja", {PF::other}, PF::other, {"JP", "JPN"}, 6},
      {SBL::Norwegian, "nb", {PF::one, PF::other}, PF::one, {"NO", "NOR"}, 3},
      {SBL::Kurdish_Sorani, "ckb", {PF::one, PF::other}, PF::one, {"IQ", "IRQ"}, 14},
      {SBL::Swahili, "sw", {PF::one, PF::other}, PF::one, {"TZ", "TZA"}, 18},
      {SBL::Papiamento, "pap", {PF::one, PF::other}, PF::one, {"AW", "ABW"}, 25},
      {SBL::Unsupported, "n/a", {PF::other}, PF::other, {"_U", "_UK"}, 26},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::string(row.raw));
    EXPECT_EQ(toRaw(row.language), row.raw);
    EXPECT_EQ(fromRaw<SBL>(row.raw), row.language);
    EXPECT_EQ(pluralForms(row.language), row.forms);
    EXPECT_EQ(singularForm(row.language), row.singular);
    EXPECT_EQ(representativeCountry(row.language), row.country);
    EXPECT_EQ(languageGroup(row.language), row.group);
  }
  // The number of cases and the two ends of the list are fixed here: adding a base language means
  // updating the count, and the two pseudo entries have to stay first and last.
  auto all = allCases<SBL>();
  EXPECT_EQ(all.size(), 95u);
  EXPECT_EQ(all.front(), SBL::AllLanguages);
  EXPECT_EQ(all.back(), SBL::Unsupported);
  // Counts the cases whose singular form is "other", as for Japanese, which has no separate "one".
  // A new language of that sort changes this number too.
  EXPECT_EQ(std::count_if(all.begin(), all.end(), [](SBL l) { return singularForm(l) == PF::other; }), 19);
  // fromRaw takes exact raw values only. The raw value of AllLanguages is spelt "all_langauges",
  // so the other spelling gives none, as do upper case and full locale ids.
  for (auto text : {"all_languages", "zh_Hant_TW", "EN", "en-US"}) EXPECT_FALSE(fromRaw<SBL>(text)) << text;
}

// A language's categories come from ICU's rules for its own locale, also for
// languages without a base language of their own (Catalan, Basque).
TEST_F(LanguageTest, PluralCategoriesFollowIcuForEveryLocale) {
  // Catalan and Basque have the base language Unsupported, whose own row in the table above lists
  // just "other". Their richer forms here show that the locale decides first, and Dari shows the
  // fallback to the table.
  const struct {
    const char* locale;
    SBL base;
    std::vector<PF> forms;
    PF singular;
  } rows[] = {
      {"ca", SBL::Unsupported, {PF::one, PF::many, PF::other}, PF::one},
      {"eu", SBL::Unsupported, {PF::one, PF::other}, PF::one},
      {"cs", SBL::Czech, {PF::one, PF::few, PF::many, PF::other}, PF::one},
      {"he", SBL::Hebrew, {PF::one, PF::two, PF::other}, PF::one},
      {"ja", SBL::Japanese, {PF::other}, PF::other},
      {"prs", SBL::Dari, {PF::one, PF::other}, PF::one},  // no rules in ICU: the table's
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.locale);
    const auto language = LanguageProviderImpl::makeKnownLanguage(row.locale, row.base);
    EXPECT_EQ(pluralForms(language), row.forms);
    EXPECT_EQ(singularForm(language), row.singular);
  }
  // German has "one" and "other"; the explicit zero goes in front of them.
  const auto withZero = pluralFormsWithExplicitZero(LanguageProviderImpl::makeKnownLanguage("de", SBL::German));
  EXPECT_EQ(withZero, (std::vector<PF>{PF::zero, PF::one, PF::other}));
}

// The gettext formula written for a language picks, for every whole number,
// the index of the category ICU selects; fraction-only categories get none.
TEST_F(LanguageTest, GettextRulesAgreeWithIcu) {
  // Czech loses "many" and Russian loses "other" against their full category lists, since no whole
  // number selects those. The position in forms is the number the formula yields, so the order
  // matters.
  const struct {
    const char* locale;
    std::size_t count;
    std::vector<PF> forms;
  } rows[] = {
      {"cs", 3, {PF::one, PF::few, PF::other}},
      {"he", 3, {PF::one, PF::two, PF::other}},
      {"ru", 3, {PF::one, PF::few, PF::many}},
      {"ar", 6, {PF::zero, PF::one, PF::two, PF::few, PF::many, PF::other}},
      {"fr", 3, {PF::one, PF::many, PF::other}},
      {"en", 2, {PF::one, PF::other}},
      {"ja", 1, {PF::other}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.locale);
    const auto rule = gettextPluralRule(row.locale);
    EXPECT_EQ(rule.forms, row.forms);
    ASSERT_TRUE(rule.header.starts_with("nplurals=" + std::to_string(row.count) + "; plural=")) << rule.header;
    // The search cannot stop inside "nplurals=", where an "s" follows "plural", so it finds the
    // formula itself; 7 is the length of "plural=".
    const auto expression = rule.header.substr(rule.header.find("plural=") + 7);
    // The samples sit on the rules' edges: in Russian 21 and 101 take "one" but 11 and 111 take
    // "many", and 1000000 is the one value here for which French selects "many".
    for (std::uint64_t n : {0, 1, 2, 3, 5, 11, 21, 22, 25, 101, 111, 1000000}) {
      // Drops the closing semicolon of the header, because the evaluator refuses text left over
      // after an expression.
      const auto index = evaluatePluralExpression(expression.substr(0, expression.size() - 1), n);
      ASSERT_TRUE(index) << rule.header;
      // Has to stop the test on failure, as the next line indexes the forms with this value.
      ASSERT_LT(*index, rule.forms.size());
      EXPECT_EQ(rule.forms[*index], pluralFormOf(row.locale, n)) << n << " " << rule.header;
    }
  }
}

// Comparisons yield 0 or 1 as in C. For 21 the long rule gives 0, as 21%10 is 1 and 21%100 is not
// 11. For 12 it gives 2: 12%10 is within 2 to 4, but 12%100 is neither below 10 nor at least 20.
// The mixed expression at 4 is 1*3 + 2 - 1 = 4. A remainder by zero, an incomplete conditional,
// trailing text and empty input give no result.
TEST_F(LanguageTest, PluralExpressionsEvaluateLikeC) {
  const struct {
    const char* expression;
    std::uint64_t n;
    std::optional<std::uint64_t> result;
  } rows[] = {
      {"n != 1", 1, 0},
      {"(n != 1)", 5, 1},
      {"n>1", 1, 0},
      {"n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2", 21, 0},
      {"n%10==1 && n%100!=11 ? 0 : n%10>=2 && n%10<=4 && (n%100<10 || n%100>=20) ? 1 : 2", 12, 2},
      {"(n==1) ? 0 : (n>=2 && n<=4) ? 1 : 2", 3, 1},
      {"!(n == 2) * 3 + n / 2 - 1", 4, 4},
      {"n % 0", 3, std::nullopt},
      {"n ? 1", 3, std::nullopt},
      {"n == 1 junk", 1, std::nullopt},
      {"", 1, std::nullopt},
  };
  for (const auto& row : rows) EXPECT_EQ(evaluatePluralExpression(row.expression, row.n), row.result) << row.expression;
  // The brackets balance, but nesting 5000 deep must end in no result, not in a value.
  EXPECT_FALSE(evaluatePluralExpression(std::string(5000, '(') + "n" + std::string(5000, ')'), 1));
}

// Sorting goes by English name, not by enumerator: Bengali is named "Bangla" and so comes before
// Belarusian. In the resolution, the script decides between the Chinese variants, while
// "sr_Latn_BA" is plain Serbian. "all_langauges" is a raw value but no locale id, so it resolves
// to Unsupported.
TEST_F(LanguageTest, BaseLanguageOrderAndResolution) {
  EXPECT_EQ(englishName(SBL::Bengali), "Bangla");
  EXPECT_TRUE(englishNameLess(SBL::Bengali, SBL::Belarusian));
  EXPECT_TRUE(englishNameLess(SBL::Belarusian, SBL::Bosnian));
  EXPECT_TRUE(englishNameLess(SBL::Bosnian, SBL::Bulgarian));
  EXPECT_TRUE(englishNameLess(SBL::Chinese, SBL::Chinese_Simplified));
  EXPECT_EQ(resolveBaseLanguage("zh_Hant_TW"), SBL::Chinese_Traditional);
  EXPECT_EQ(resolveBaseLanguage("sr_Latn_BA"), SBL::Serbian);
  EXPECT_EQ(resolveBaseLanguage("fil_PH"), SBL::Filipino);
  EXPECT_EQ(resolveBaseLanguage("en"), SBL::English);
  EXPECT_EQ(resolveBaseLanguage("xx_YY"), SBL::Unsupported);
  EXPECT_EQ(resolveBaseLanguage("all_langauges"), SBL::Unsupported);
}

// Follows ids with one, two and three parts through the builder. A missing country or script stays
// an empty optional, and only the localized country gets a placeholder text.
TEST_F(LanguageTest, LanguagesBuiltFromLocaleIdentifiers) {
  auto fr = LanguageProviderImpl::makeKnownLanguage("fr", SBL::French);
  EXPECT_FALSE(fr.countryCode);
  EXPECT_FALSE(fr.scriptCode);
  EXPECT_EQ(fr.localizedCountry, localized("unknown_country"));
  EXPECT_EQ(fr.localizedNameAndIdentifier, "French (fr)");
  EXPECT_EQ(fr.name(), fr.localizedNameAndIdentifier);
  EXPECT_EQ(fr.description(), "");
  EXPECT_EQ(fr.debugDescription(),
            "id: fr, languageCode: fr, countryCode: --, scriptCode: --, localizedName: French, baseLanguage: fr");

  auto frCA = LanguageProviderImpl::makeKnownLanguage("fr_CA", SBL::French);
  EXPECT_EQ(frCA.localizedNameAndCountry, "French (Canada)");
  EXPECT_EQ(frCA.countryCode, "CA");
  EXPECT_EQ(frCA.localizedCountry, "Canada");

  auto zh = LanguageProviderImpl::makeKnownLanguage("zh_Hant_TW", SBL::Chinese_Traditional);
  EXPECT_EQ(zh.localizedName, "Chinese");
  EXPECT_EQ(zh.scriptCode, "Hant");
  // The short name comes from "zh" alone, the longer one from the whole id, so script and country
  // appear only in the latter.
  EXPECT_NE(zh.localizedNameAndCountry, zh.localizedName);
  EXPECT_TRUE(zh.localizedNameAndIdentifier.ends_with(" (zh_Hant_TW)"));
  EXPECT_TRUE(zh.localizedNameCountryAndIdentifier.ends_with(" (zh_Hant_TW)"));

  // Changes just the base language, to show that both equality and the hash take it into account.
  auto other = fr;
  other.baseLanguage = SBL::Unsupported;
  EXPECT_NE(fr, other);
  EXPECT_NE(std::hash<KnownLanguage>{}(fr), std::hash<KnownLanguage>{}(other));

  // The expected order is that of the ids. By English name, German would come after both English
  // entries.
  std::vector<KnownLanguage> list{LanguageProviderImpl::makeKnownLanguage("en_US", SBL::English),
                                  LanguageProviderImpl::makeKnownLanguage("de", SBL::German),
                                  LanguageProviderImpl::makeKnownLanguage("en_GB", SBL::English)};
  std::sort(list.begin(), list.end());
  EXPECT_EQ(list[0].localeId, "de");
  EXPECT_EQ(list[1].localeId, "en_GB");
  EXPECT_EQ(list[2].localeId, "en_US");
}

// The two entries that stand for no real locale. The unknown one shows localized texts where
// others show their id, and "_all_" fills the id, language, country and script of the other.
// Separate calls must give equal values.
TEST_F(LanguageTest, PseudoLanguages) {
  auto unknown = KnownLanguage::makeUnknown();
  EXPECT_EQ(unknown.localeId, "!@#$%^&*()");
  EXPECT_EQ(unknown.localizedNameAndIdentifier, localized("unknown_language"));
  EXPECT_EQ(unknown.localizedNameCountryAndIdentifier,
            localized("unknown_language") + " (" + localized("not_available") + ")");
  EXPECT_TRUE(unknown.isUnknown());
  EXPECT_FALSE(unknown.isAllLanguages());

  auto all = KnownLanguage::makeAllLanguages();
  EXPECT_EQ(all.countryCode, "_all_");
  EXPECT_EQ(all.debugDescription(), "id: _all_, languageCode: _all_, countryCode: _all_, scriptCode: _all_, localizedName: " +
                                        localized("common_all") + ", baseLanguage: all_langauges");
  EXPECT_EQ(all, KnownLanguage::makeAllLanguages());
}

// Absent optionals are left out of the encoded text altogether, and decoding must bring them back
// as absent for the round trip to compare equal.
TEST_F(LanguageTest, CodingRoundTripAndFailures) {
  auto fr = LanguageProviderImpl::makeKnownLanguage("fr", SBL::French);
  std::string text = encodeKnownLanguage(fr);
  EXPECT_EQ(text.find("countryCode"), std::string::npos);
  EXPECT_EQ(text.find("scriptCode"), std::string::npos);
  EXPECT_EQ(decodeKnownLanguage(text), fr);
  auto all = KnownLanguage::makeAllLanguages();
  EXPECT_EQ(decodeKnownLanguage(encodeKnownLanguage(all)), all);

  std::string badBase = text;
  // The 19 characters are the whole pair "baseLanguage":"fr" with its quotes and colon. Should the
  // encoder's format change so that the pair is not found, replace throws on npos and the test
  // fails instead of passing by accident.
  badBase.replace(badBase.find("\"baseLanguage\":\"fr\""), 19, "\"baseLanguage\":\"xx\"");
  // An unknown base language is an error when decoding; it is not turned into Unsupported. Missing
  // fields fail in the same way.
  EXPECT_THROW(decodeKnownLanguage(badBase), DecodingError);
  EXPECT_THROW(decodeKnownLanguage(R"({"id":"fr"})"), DecodingError);
}

TEST_F(LanguageTest, ProviderTables) {
  const auto& provider = LanguageProviderImpl::shared();
  // The size comparison further down also requires that the pinned ids hold no duplicate, no empty
  // id and no "en_US_POSIX", since the table would drop those and come out smaller.
  const auto& all = provider.allKnownLanguages();
  EXPECT_FALSE(all.contains("en_US_POSIX"));
  ASSERT_TRUE(all.contains("fr_CA"));
  EXPECT_EQ(all.at("fr_CA").baseLanguage, SBL::French);
  // The supported table must be a pure subset: the same entries under the same ids, with nothing
  // rebuilt differently.
  for (const auto& [id, language] : provider.supportedLanguages()) {
    EXPECT_NE(language.baseLanguage, SBL::Unsupported) << id;
    EXPECT_EQ(language, all.at(id)) << id;
  }
  // The pinned table, not the host's locale list: every id is there, whatever ICU lists.
  EXPECT_EQ(all.size(), knownLocaleIds().size());
  ASSERT_TRUE(all.contains("gsw_CH"));
  EXPECT_EQ(all.at("gsw_CH").baseLanguage, SBL::Unsupported);
  EXPECT_FALSE(provider.supportedLanguages().contains("gsw_CH"));
  for (const char* id : {"zh_Hant_TW", "zh_Hant_HK"})
    EXPECT_EQ(provider.supportedLanguages().at(id).baseLanguage, SBL::Chinese_Traditional) << id;
  EXPECT_EQ(provider.supportedLanguages().at("zh_Hans_CN").baseLanguage, SBL::Chinese_Simplified);
  // Without a script, the country does not select a Chinese variant: the result is the general
  // one.
  EXPECT_EQ(resolveBaseLanguage("zh_SG"), SBL::Chinese);
  // Stored ids pass through the index: "pt-BR" is found as "pt_BR", "_all_" has an entry of its
  // own, and an id it lacks gives the unknown language, not an empty result.
  EXPECT_EQ(provider.languageForStoredLocaleId("pt-BR")->localeId, "pt_BR");
  EXPECT_TRUE(provider.languageForStoredLocaleId("_all_")->isAllLanguages());
  EXPECT_TRUE(provider.languageForStoredLocaleId("qq_ZZ")->isUnknown());
}

// A lookup of one language builds it alone, equal to the table's entry,
// before and after the table is built; ids outside the table have none.
TEST_F(LanguageTest, OneLanguageLookedUpAlone) {
  // A new instance starts with no single entries of its own. The whole table is static, so another
  // test may already have built it; either way both paths must agree.
  const LanguageProviderImpl fresh;
  for (const char* id : {"de", "fr_CA", "zh_Hant_TW", "gsw_CH"}) {
    const auto found = fresh.knownLanguage(id);
    ASSERT_TRUE(found) << id;
    EXPECT_EQ(*found, fresh.allKnownLanguages().at(id)) << id;
    // The second call is answered from the entry kept by the first.
    EXPECT_EQ(fresh.knownLanguage(id), found) << id;
  }
  // This lookup is strict, unlike the one for stored ids: no "-" is converted, case counts, and
  // "_all_" is not a table entry.
  for (const char* id : {"", "en_US_POSIX", "de-DE", "qq_ZZ", "_all_", "DE"}) EXPECT_FALSE(fresh.knownLanguage(id)) << id;
  // FixedLanguageProvider does not override knownLanguage, so this covers the base class's search
  // in the table.
  const FixedLanguageProvider fixed({{"de", fresh.allKnownLanguages().at("de")}});
  EXPECT_EQ(fixed.knownLanguage("de"), fresh.knownLanguage("de"));
  EXPECT_FALSE(fixed.knownLanguage("fr"));
}

// Equal languages share one entry, from any thread; a different language,
// even one differing in a display name only, has its own.
TEST_F(LanguageTest, SharedLanguageEntries) {
  const auto& provider = LanguageProviderImpl::shared();
  // Addresses are compared here because equal contents would not prove that the entry is shared.
  // The provider's index holds a reference to this one.
  const KnownLanguage* fromProvider = &*provider.languageForStoredLocaleId("fr_CA");
  EXPECT_EQ(*fromProvider, provider.allKnownLanguages().at("fr_CA"));
  EXPECT_EQ(&*LanguageRef(provider.allKnownLanguages().at("fr_CA")), fromProvider);
  EXPECT_EQ(&*provider.languageForStoredLocaleId("fr-CA"), fromProvider);

  // The id stays "fr_CA" and just a display name changes, so sharing keyed by id alone would fail
  // here.
  auto renamed = provider.allKnownLanguages().at("fr_CA");
  renamed.localizedName += "!";
  EXPECT_NE(LanguageRef(renamed), provider.languageForStoredLocaleId("fr_CA"));
  EXPECT_EQ(LanguageRef(renamed), LanguageRef(renamed));
  EXPECT_EQ(LanguageRef(), KnownLanguage::makeUnknown());

  std::vector<const KnownLanguage*> seen(4);
  std::vector<std::thread> threads;
  // Each thread writes to its own element. The capture refers to that element, not to the loop
  // variable, and seen is never resized, so it stays valid until the join. The entries may be read
  // only after all threads are joined.
  for (auto& entry : seen) {
    threads.emplace_back([&entry, &renamed] {
      for (int i = 0; i < 100; ++i) entry = &*LanguageRef(renamed);
    });
  }
  for (auto& t : threads) t.join();
  for (const auto* entry : seen) EXPECT_EQ(entry, &*LanguageRef(renamed));
}

TEST_F(LanguageTest, LanguageMappingsReadTolerantly) {
  // "de" has a number where text is expected: that pair alone is dropped and "fr_CA" survives. The
  // missing version is read as "v1".
  platform::docdb::Map stored{{"gengoMappings", platform::docdb::Map{{"fr_CA", "fr-ca|~|0"}, {"de", 5}}}};
  auto model = LangMappingsDbModel::initFromDictionary(stored);
  EXPECT_EQ(model.version, "v1");
  EXPECT_EQ(model.gengoMappings, (std::map<std::string, std::string>{{"fr_CA", "fr-ca|~|0"}}));
  EXPECT_EQ(LangMappingsDbModel::initFromDictionary(model.toDictionary()), model);
  // A list in place of the map gives empty mappings, not an error.
  auto listShaped = LangMappingsDbModel::initFromDictionary({{"gengoMappings", platform::docdb::Array{"x"}}});
  EXPECT_TRUE(listShaped.gengoMappings.empty());

  auto isCode = [](std::string_view code) { return code == "fr-ca" || code == "pt-br"; };
  const auto& provider = LanguageProviderImpl::shared();
  // The key is read like any stored locale id, so "pt-BR" becomes "pt_BR". The value splits at
  // "|~|" into a code, checked by the callback, and a grade, where 2 means
  // matchedByRegionalDialect.
  auto entry = LangMappingsDbModel::readEntry("pt-BR", "pt-br|~|2", provider, isCode);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->first.localeId, "pt_BR");
  EXPECT_EQ(entry->second.grade, LanguageMappingGrade::matchedByRegionalDialect);
  // Refused in turn: the two pseudo languages as keys, too many parts, too few, grades outside the
  // range on either side, an empty grade, and a code the callback does not accept.
  for (auto [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"_all_", "fr-ca|~|0"}, {"qq_ZZ", "fr-ca|~|0"}, {"fr_CA", "fr-ca|~|0|~|1"}, {"fr_CA", "fr-ca"},
           {"fr_CA", "fr-ca|~|3"}, {"fr_CA", "fr-ca|~|-1"}, {"fr_CA", "fr-ca|~|"}, {"fr_CA", "xx|~|0"}}) {
    EXPECT_FALSE(LangMappingsDbModel::readEntry(key, value, provider, isCode)) << key << " " << value;
  }
}

// The order of the chosen languages is part of the value, and so is the requester. For the hash
// only the necessary rule is tested: a copy hashes like its source.
TEST_F(LanguageTest, SelectionPayloadEquality) {
  auto de = LanguageProviderImpl::makeKnownLanguage("de", SBL::German);
  auto fr = LanguageProviderImpl::makeKnownLanguage("fr", SBL::French);
  LangSelectionPayload a{{de, fr}, LanguageSelectionPurpose::fileImport, std::nullopt};
  LangSelectionPayload b{{fr, de}, LanguageSelectionPurpose::fileImport, std::nullopt};
  EXPECT_NE(a, b);
  auto c = a;
  c.requester = "import";
  EXPECT_NE(a, c);
  EXPECT_EQ(std::hash<LangSelectionPayload>{}(a), std::hash<LangSelectionPayload>{}(LangSelectionPayload(a)));
}

// Asking for the next step also moves the highlight, so the calls on one object depend on each
// other and cannot be reordered.
TEST(WizardProgressTest, NextStep) {
  using WS = WizardStep;
  WizardProgress empty;
  empty.highlightedStep = WS::selectScope;
  // With no steps the wizard ends, and the highlight is left alone.
  EXPECT_EQ(empty.nextWizardStep(WS::selectScope), WS::endWizard);
  EXPECT_EQ(empty.highlightedStep, WS::selectScope);

  // selectLanguage occurs twice; asking from it gives selectScope, the step after its first
  // occurrence.
  WizardProgress p{{WS::selectLanguage, WS::selectScope, WS::selectLanguage, WS::endWizard}, WS::selectLanguage};
  EXPECT_EQ(p.nextWizardStep(WS::selectLanguage), WS::selectScope);
  EXPECT_EQ(p.highlightedStep, WS::selectScope);
  // A step that is not in the list ends the wizard without touching the highlight, whereas asking
  // from the last step, below, clears it.
  EXPECT_EQ(p.nextWizardStep(WS::notAStep), WS::endWizard);
  EXPECT_EQ(p.highlightedStep, WS::selectScope);
  EXPECT_EQ(p.nextWizardStep(WS::selectScope), WS::selectLanguage);
  EXPECT_EQ(p.nextWizardStep(WS::endWizard), WS::endWizard);
  EXPECT_EQ(p.highlightedStep, std::nullopt);

  WizardProgress single{{WS::chooseFileFormat}, WS::chooseFileFormat};
  EXPECT_EQ(single.nextWizardStep(WS::chooseFileFormat), WS::endWizard);
  EXPECT_EQ(single.highlightedStep, std::nullopt);
}


// The locale for names as POSIX reads the environment: an empty LC_ALL (as a desktop
// session may export) is no locale, and the codeset is not part of it.
TEST(EnvironmentLocale, IsReadInPosixOrderSkippingEmptyValues) {
  struct Case {
    std::map<std::string, std::string> env;
    std::optional<std::string> id;
  };
  // LC_ALL wins over LC_MESSAGES, which wins over LANG, and an empty value passes the choice on.
  // "sr_RS.UTF-8@latin" is cut to "sr_RS", and "C" names no language, so it gives none.
  const Case cases[] = {
      {{{"LC_ALL", ""}, {"LANG", "ar_EG.UTF-8"}}, "ar_EG"},
      {{{"LC_ALL", "de_DE.UTF-8"}, {"LANG", "ar_EG.UTF-8"}}, "de_DE"},
      {{{"LC_ALL", ""}, {"LC_MESSAGES", "fr_CA.UTF-8"}, {"LANG", "ar_EG.UTF-8"}}, "fr_CA"},
      {{{"LANG", "sr_RS.UTF-8@latin"}}, "sr_RS"},
      {{{"LANG", "C.UTF-8"}}, std::nullopt},
      {{{"LC_ALL", ""}, {"LANG", ""}}, std::nullopt},
  };
  for (const Case& c : cases) {
    // Answers like getenv, with null for an unset name, so unset and empty stay distinct. The
    // pointers lead into c.env, which outlives the call.
    const auto id = environmentLocaleId([&](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    });
    EXPECT_EQ(id, c.id) << (c.env.count("LANG") ? c.env.at("LANG") : "");
  }
}

// Under an Arabic LANG with LC_ALL set to nothing, languages are named in Arabic once the
// program adopted the environment's locale, not "Unknown language".
TEST(EnvironmentLocale, AnArabicSessionNamesLanguagesInArabic) {
  const icu::Locale before = icu::Locale::getDefault();
  // Copies the text, since a pointer from getenv may become invalid once setenv changes the
  // variable. None records that the name was unset.
  const auto keep = [](const char* name) -> std::optional<std::string> {
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
  };
  const auto all = keep("LC_ALL"), messages = keep("LC_MESSAGES"), lang = keep("LANG");
  setenv("LC_ALL", "", 1);
  unsetenv("LC_MESSAGES");
  setenv("LANG", "ar_EG.UTF-8", 1);
  adoptEnvironmentLocale();
  // Built directly, not looked up in the shared provider, whose names may already be fixed in
  // English.
  const auto english = LanguageProviderImpl::makeKnownLanguage("en", SBL::English);
  // A variable that was unset is removed again, not set to empty, so later tests see the same
  // environment as before.
  const auto restore = [](const char* name, const std::optional<std::string>& v) {
    if (v) setenv(name, v->c_str(), 1);
    else unsetenv(name);
  };
  restore("LC_ALL", all);
  restore("LC_MESSAGES", messages);
  restore("LANG", lang);
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale::setDefault(before, status);
  EXPECT_NE(english.localizedName, localized("unknown_language"));
  EXPECT_EQ(english.localizedName, "\u0627\u0644\u0625\u0646\u062c\u0644\u064a\u0632\u064a\u0629");
  EXPECT_EQ(english.localizedNameAndIdentifier, english.localizedName + " (en)");
}

}  // namespace
}  // namespace tavrine
