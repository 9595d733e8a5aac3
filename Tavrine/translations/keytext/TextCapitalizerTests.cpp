/*
 * Checks the capitalizer and the singular/plural switcher against small tables of inputs. The
 * capitalizer tests cover both of its routes, with and without placeholders, and the Turkish
 * letters that tell them apart. The switcher tests build a source value with item, expand it with
 * toPlural into the plural forms of its language, and look up the resulting states by value id.
 * The last test feeds such values back to get singular ones.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "Tavrine/translations/keytext/SingularPluralSwitcher.h"
#include "Tavrine/translations/keytext/TextCapitalizer.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine {
namespace text_capitalizer_tests {

using C = CapitalizationOption;

TEST(TextCapitalizerTest, ChangesCaseOutsideTheBracketedPlaceholders) {
  const TextCapitalizerImpl capitalizer;
  struct Row {
    std::string text;
    C option;
    std::string expected;
  };
  // The rows cover the unchanged option, both per-character cases and the title-case repair.
  // "[%LLD:CountOf]" needs that repair, because title casing alone would lower the letters after
  // the first L.
  const Row rows[] = {
      {"Hello [%D] World", C::original, "Hello [%D] World"},
      {"Hello [%d] World", C::upperCase, "HELLO [%d] WORLD"},
      {"Hello [%D] World", C::lowerCase, "hello [%D] world"},
      {"total: [%1$s:GrandTotal] items", C::upperCase, "TOTAL: [%1$s:GrandTotal] ITEMS"},
      {"sum is [%1$.2lf:Total] today", C::capitalizeEachWord, "Sum Is [%1$.2lf:Total] Today"},
      {"you have [%LLD:CountOf] new MESSAGES", C::capitalizeEachWord, "You Have [%LLD:CountOf] New Messages"},
      {"no placeholder HERE", C::capitalizeEachWord, "No Placeholder Here"},
      // Emoji count as one character each in the per-character path.
      {"\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB ab [%s] cd", C::upperCase,
       "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x92\xBB AB [%s] CD"},
  };
  for (const auto& row : rows) EXPECT_EQ(capitalizer.capitalize(row.text, "en_US", row.option), row.expected) << row.text;
}

// A lone "I" is lowered by Turkish rules to the dotless letter. Adding "[%s]" switches to the root
// mapping, which gives a plain "i".
TEST(TextCapitalizerTest, TurkishUsesTheLocaleOnlyWithoutPlaceholders) {
  const TextCapitalizerImpl capitalizer;
  EXPECT_EQ(capitalizer.capitalize("I", "tr_TR", C::lowerCase), "\xC4\xB1");  // dotless i
  EXPECT_EQ(capitalizer.capitalize("I [%s]", "tr_TR", C::lowerCase), "i [%s]");
  EXPECT_EQ(capitalizer.capitalize("i", "tr_TR", C::upperCase), "\xC4\xB0");  // dotted capital I
}

TEST(TextCapitalizerTest, RecognisesEveryBracketedKindAndNothingElse) {
  const TextCapitalizerImpl capitalizer;
  for (const char* text : {"[%s]", "[%1$@]", "[%@:name]", "[%2$s:x]", "[%lli]", "[%3$u]", "[%.2f]", "[%1$.3lf:p]",
                           "[%f]", "[%lf:x]", "[%dt]", "[%1$dtc\"yyyy\":when]"})
    EXPECT_TRUE(capitalizer.containsTavrineStylePlaceholder(std::string("a ") + text + " b")) << text;
  // Near misses: no brackets, an unsupported letter, no percent sign, another bracket style, and a
  // position number without its "$".
  for (const char* text : {"", "%s", "[%x]", "[s]", "{0}", "[%1s]"})
    EXPECT_FALSE(capitalizer.containsTavrineStylePlaceholder(text)) << text;
}

TEST(TextCapitalizerTest, ValueComesBackAsPlainTextInItsLanguage) {
  const TextCapitalizerImpl capitalizer;
  TranslationValueViewModel value;
  value.language = LanguageProviderImpl::makeKnownLanguage("tr", SupportedBaseLanguage::Turkish);
  // The dotless "ı" in the result shows that the locale came from the language object, since
  // localeId is left at its default here. Comparing with a value that has no runs also proves that
  // the background run is gone.
  value.phrase = AttributedText("KIŞ", {{0, 1, "backgroundColor", "x"}});
  const auto out = capitalizer.capitalizeValue(value, C::lowerCase);
  EXPECT_EQ(out.phrase, AttributedText("kış"));
  EXPECT_EQ(out.localeId, value.localeId);
}

TranslationAndItsState item(const std::string& locale, SupportedBaseLanguage base, PluralForm form) {
  TranslationAndItsState out;
  out.translation.language = LanguageProviderImpl::makeKnownLanguage(locale, base);
  out.translation.localeId = locale;
  out.translation.pluralForm = form;
  out.translation.phrase = AttributedText("text");
  // The status is engaged, though default-built, so that tests can tell a status handed on from
  // one left out by has_value alone.
  out.translation.translationStatus = StatusViewModel{};
  out.state.selected = true;
  return out;
}

// Calls the switcher once per plural form of the source's language, in the order pluralForms
// gives. States are added to the caller's map, so one map can gather several languages.
std::vector<TranslationValueViewModel> toPlural(const TranslationAndItsState& source,
                                                std::map<std::string, UiState>& states) {
  const SingularPluralSwitcherImpl switcher;
  std::vector<TranslationValueViewModel> values;
  for (auto form : pluralForms(source.translation.language->baseLanguage))
    switcher.makePluralValues(source, form, values, states);
  return values;
}

TEST(SingularPluralSwitcherTest, PluralValuesFollowTheLanguageAndKeepStatusFromTheFirstForm) {
  struct Row {
    std::string locale;
    SupportedBaseLanguage base;
    std::size_t count;
  };
  const Row rows[] = {{"en", SupportedBaseLanguage::English, 2},
                      {"ru", SupportedBaseLanguage::Russian, 4},
                      {"ja", SupportedBaseLanguage::Japanese, 1},
                      {"ar", SupportedBaseLanguage::Arabic, 6}};
  for (const auto& row : rows) {
    std::map<std::string, UiState> states;
    const auto source = item(row.locale, row.base, PluralForm::one);
    const auto values = toPlural(source, states);
    ASSERT_EQ(values.size(), row.count) << row.locale;
    // As many states as values means that no two forms share an id.
    EXPECT_EQ(states.size(), row.count);
    for (const auto& v : values) {
      EXPECT_EQ(v.phrase.string, "text");
      EXPECT_TRUE(states.at(v.id()).selected);
    }
    // English and Russian start at "one", so their singular value hands its status on; Arabic starts at zero.
    const bool firstIsOne = pluralForms(row.base).front() == PluralForm::one;
    // Arabic and Japanese do not start at "one", so their values are expected to carry no status
    // at all, even though the source had one.
    for (const auto& v : values) EXPECT_EQ(v.translationStatus.has_value(), firstIsOne) << row.locale;
  }
}

TEST(SingularPluralSwitcherTest, SingularKeepsOnlyTheSingularFormAndRoundTrips) {
  const SingularPluralSwitcherImpl switcher;
  std::map<std::string, UiState> states;
  auto plural = toPlural(item("en", SupportedBaseLanguage::English, PluralForm::one), states);
  auto japanese = toPlural(item("ja", SupportedBaseLanguage::Japanese, PluralForm::other), states);
  // The combined list is English one, English other, Japanese other, at indexes 0, 1 and 2.
  plural.insert(plural.end(), japanese.begin(), japanese.end());
  // Marks the English plural with a text of its own, so that its appearance in the singular result
  // would be noticed.
  plural[1] = plural[1].withPlainPhrase("typed in other", TranslationProvidedBy::human, "u");
  std::vector<TranslationAndItsState> items;
  // The lookup throws if an id is absent, so it also relies on the edited value keeping its id.
  for (const auto& v : plural) items.push_back({v, states.at(v.id())});
  const auto singular = switcher.makeSingularValues(items);
  // Three values shrink to two, one per language: English keeps "one" with its old text, Japanese
  // keeps "other".
  ASSERT_EQ(singular.values.size(), 2u);
  EXPECT_EQ(singular.values[0].pluralForm, PluralForm::one);
  EXPECT_EQ(singular.values[0].phrase.string, "text");
  EXPECT_EQ(singular.values[1].pluralForm, PluralForm::other);
  EXPECT_TRUE(switcher.makeSingularValues({}).values.empty());
}

}  // namespace text_capitalizer_tests
}  // namespace tavrine
