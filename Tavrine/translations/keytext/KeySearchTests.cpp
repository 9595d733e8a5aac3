/*
 * Exercises the key search from the outside in: whole keys against word lists, single words
 * against texts under different locales, byte ranges of loose matches, and the colouring of
 * placeholders and terms. The first tests share one sample key whose fields hold distinct words,
 * so a hit can be traced to its field. Matching and highlighting follow different rules, since
 * matching respects diacritics and highlighting ignores them, and several expectations rest on
 * that difference.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include "Tavrine/translations/keytext/KeySearchUtils.h"
#include "Tavrine/translations/keytext/TranslationValueHighlighter.h"
#include "Tavrine/projects/LanguageProvider.h"

namespace tavrine {
namespace key_search_tests {

// "café" is in both the base phrase and the German value, but it is the German value that makes
// the key match, because the search does not test the base phrase itself.
TranslationKeyViewModel sampleKey() {
  TranslationKeyViewModel key;
  key.id = "checkout.title";
  key.key = AttributedText("checkout.title");
  key.basePhrase = AttributedText("Café checkout");
  key.secondaryId = "zzsecret";
  key.description = AttributedText("Shown above the basket");
  TranslationValueViewModel fr;
  fr.localeId = "fr";
  fr.phrase = AttributedText("Passer à la caisse");
  key.translationValues["fr|~|other"] = fr;
  TranslationValueViewModel de;
  de.localeId = "de";
  de.phrase = AttributedText("Kasse café");
  key.translationValues["de|~|other"] = de;
  TagViewModel tag;
  tag.name = "Payments";
  key.setTags({tag});
  MilestoneViewModel milestone;
  milestone.namingStyle = MilestoneNamingStyle::majorMinorPatch;
  milestone.major = "2";
  milestone.minor = "1";
  milestone.patch = "3";
  key.setMilestones({milestone});
  key.setCustomAttributes({{"ownerTeam", "growth"}});
  return key;
}

// Two words may be found in different fields, as "basket" in the description and "payments" in the
// tag, but one word found nowhere rejects the key. An empty list rejects nothing, so it matches.
TEST(KeySearchTest, WordsCombineByAndFieldsByOr) {
  const KeySearchUtilsImpl search;
  const auto key = sampleKey();
  struct Row {
    std::vector<std::string> words;
    bool matches;
  };
  const Row rows[] = {
      {{"CAISSE"}, true},                  // case-insensitive in a value
      {{"cafe"}, false},                   // diacritics count: only "café" is in the key
      {{"café"}, true},
      {{"ownerteam"}, true},               // a custom attribute's name
      {{"growth"}, true},                  // and its value
      {{"basket", "payments"}, true},      // description and tag
      {{"basket", "nowhere"}, false},
      {{"2.1"}, true},                     // milestone display name
      {{"2.1.3"}, true},
      {{"zzsecret"}, false},               // the secondary id is not searched
      {{}, true},
  };
  for (const auto& row : rows) {
    std::string label;
    for (const auto& w : row.words) label += w + " ";
    EXPECT_EQ(search.matchingKey(row.words, key).has_value(), row.matches) << label;
  }
}

TEST(KeySearchTest, HighlightsTheFirstLooseOccurrenceInNameAndBasePhrase) {
  const KeySearchUtilsImpl search;
  auto key = sampleKey();
  // The bold run must be gone from the result, because the highlighted text is built anew from the
  // plain string.
  key.key = AttributedText("cafe.cafe", {{0, 2, "font", "bold"}});
  // "café" matches through a value; the highlight ignores the accent, so the name's "cafe" is marked, once.
  const auto found = search.matchingKey(std::vector<std::string>{"café"}, key);
  ASSERT_TRUE(found);
  // The name holds "cafe" at bytes 0 and 5; only the one at 0 gets the two runs of the mark.
  const std::vector<AttributeRun> nameRuns{{0, 4, "backgroundColor", "color_search_text_background"},
                                           {0, 4, "strokeWidth", "-3"}};
  EXPECT_EQ(found->key, AttributedText("cafe.cafe", nameRuns));
  ASSERT_EQ(found->basePhrase.runs.size(), 2u);
  EXPECT_EQ(found->basePhrase.runs[0].start, 0u);
  EXPECT_EQ(found->basePhrase.runs[0].length, 5u);  // "Café" is five bytes
  // The values come back without marks, although "Kasse café" is what made the key match.
  EXPECT_EQ(found->translationValues, key.translationValues);

  // Matched through the tag only: returned with plain texts.
  const auto byTag = search.matchingKey(std::vector<std::string>{"payments"}, key);
  ASSERT_TRUE(byTag);
  EXPECT_TRUE(byTag->key.runs.empty());
  EXPECT_EQ(byTag->key.string, "cafe.cafe");
}

// A SearchWord takes its folding rules from the default locale when it is constructed, so a new
// one is built after each change of locale. The default belongs to the whole process and has to be
// put back at the end, or later tests would run under another locale.
TEST(KeySearchTest, TurkishDottedAndDotlessIFollowTheLocale) {
  const icu::Locale saved = icu::Locale::getDefault();
  UErrorCode status = U_ZERO_ERROR;
  TranslationKeyViewModel key;
  key.key = AttributedText("ISTANBUL");
  icu::Locale::setDefault(icu::Locale("tr_TR"), status);
  EXPECT_FALSE(SearchWord("istanbul").isContainedIn("ISTANBUL"));  // in Turkish, I is the capital of ı
  EXPECT_TRUE(SearchWord("ıstanbul").isContainedIn("ISTANBUL"));
  EXPECT_TRUE(SearchWord("istanbul").isContainedIn("İSTANBUL"));
  icu::Locale::setDefault(icu::Locale("en_US"), status);
  EXPECT_TRUE(SearchWord("istanbul").isContainedIn("ISTANBUL"));
  EXPECT_TRUE(SearchWord("strasse").isContainedIn("Hauptstraße"));  // ß folds to ss
  icu::Locale::setDefault(saved, status);
}

TEST(KeySearchTest, AsciiWordsAnywhereInAnyText) {
  struct Row {
    const char* word;
    const char* text;
    bool found;
  };
  // The rows cover the byte search, its early exits and the full fold. For "aab" in "aaab" the
  // first window ends in "a", which moves the search on by one, where it matches. "ss" in "Grüße"
  // fails on bytes and is found only after ß is folded.
  const Row rows[] = {
      {"ab", "AB", true},          {"aab", "aaab", true},           {"abc", "xxabx abc", true},
      {"abc", "ab", false},        {"msg", "Message", false},       {"ge", "Grüße genau", true},
      {"ss", "Grüße", true},       {"kelvin", "\xE2\x84\xAA" "elvin", true},  // the Kelvin sign folds to k
      {"zz", "日本語のテキスト", false}, {"s.", "Keys. More", true},
  };
  for (const auto& row : rows) EXPECT_EQ(SearchWord(row.word).isContainedIn(row.text), row.found) << row.word << " in " << row.text;
  EXPECT_EQ(caseFoldedSortKey("Screen.A"), "screen.a");
  // Both keys are "strasse", though one comes from the ASCII branch and the other from the Unicode
  // folding.
  EXPECT_EQ(caseFoldedSortKey("STRASSE"), caseFoldedSortKey("Straße"));
}

// The emoji takes 4 UTF-16 units but 8 bytes, so with the space "Grüße" starts at unit 5 and at
// byte 9. An offset left in UTF-16 units would cut the wrong piece out of the text.
TEST(KeySearchTest, RangesAreBytesOfTheTextAlsoAfterEmoji) {
  const std::string text = "\xF0\x9F\x91\x8B\xF0\x9F\x8F\xBD Grüße";  // waving hand with skin tone, then "Grüße"
  const auto match = firstLooseMatch(text, "GRUSSE");
  ASSERT_TRUE(match);
  EXPECT_EQ(text.substr(match->start, match->end - match->start), "Grüße");
  EXPECT_FALSE(firstLooseMatch(text, "hello"));
  // Containment compares code points, not user-perceived characters, so the hand is found without
  // its skin tone.
  EXPECT_TRUE(SearchWord("\xF0\x9F\x91\x8B").isContainedIn(text));
}

// Returns the same preset terms whatever it is asked, which leaves the highlighter as the only
// thing under test.
class FixedTerms : public TermDetector {
 public:
  std::vector<TermComponents> found;
  std::vector<TermComponents> detectTerms(std::string_view, bool, const KnownLanguage&,
                                          const std::vector<TermViewModel>&) const override {
    return found;
  }
};

// A text carries runs of several attributes in one list; this keeps those of one name in their
// order, so indexes in the tests count only that attribute.
std::vector<AttributeRun> runsNamed(const AttributedText& text, const std::string& name) {
  std::vector<AttributeRun> out;
  for (const auto& run : text.runs)
    if (run.name == name) out.push_back(run);
  return out;
}

TEST(TranslationValueHighlighterTest, PlaceholdersCycleThroughThreeColoursInTextOrder) {
  // No terms are highlighted in this test, so it can do without a detector.
  const TranslationValueHighlighterImpl highlighter(nullptr);
  EXPECT_EQ(highlighter.highlightPlaceholders(""), AttributedText(""));
  // Each placeholder is four bytes long and followed by a space, so they start at 0, 5, 10 and 15.
  // The fourth takes the first colour again.
  const auto out = highlighter.highlightPlaceholders("[%s] [%d] [%f] [%@]");
  const auto colours = runsNamed(out, "backgroundColor");
  ASSERT_EQ(colours.size(), 4u);
  EXPECT_EQ(colours[0].value, "color_secondary_blue@0.4");
  EXPECT_EQ(colours[0].start, 0u);
  EXPECT_EQ(colours[1].value, "color_placeholder_purple@0.4");
  EXPECT_EQ(colours[2].value, "color_accent@0.4");
  EXPECT_EQ(colours[3].value, "color_secondary_blue@0.4");
  EXPECT_EQ(colours[3].start, 15u);
}

TEST(TranslationValueHighlighterTest, TermsLinkInTheBaseValueAndAreColouredElsewhere) {
  auto detector = std::make_shared<FixedTerms>();
  TermComponents term;
  term.term.id = "T1234567890123456789";
  // Covers "Cart", the first four bytes of the texts highlighted below.
  term.range = {0, 4};
  detector->found = {term};
  const TranslationValueHighlighterImpl highlighter(detector);
  const std::vector<TermViewModel> terms{term.term};
  const auto english = LanguageProviderImpl::makeKnownLanguage("en", SupportedBaseLanguage::English);
  const auto hebrew = LanguageProviderImpl::makeKnownLanguage("he", SupportedBaseLanguage::Hebrew);
  const auto uyghur = LanguageProviderImpl::makeKnownLanguage("ug", SupportedBaseLanguage::Uyghur);

  const auto base = highlighter.highlightTerms("Cart [%s]", true, english, terms);
  ASSERT_EQ(runsNamed(base, "link").size(), 1u);
  EXPECT_TRUE(runsNamed(base, "link")[0].value.ends_with("?value=T1234567890123456789"));
  EXPECT_EQ(runsNamed(base, "paragraphAlignment")[0].value, "left");

  // The same term in a value that is not the base gets a background instead of a link, and that
  // background is expected to be the last one in the list.
  const auto translated = highlighter.highlightTerms("Cart [%s]", false, hebrew, terms);
  EXPECT_TRUE(runsNamed(translated, "link").empty());
  EXPECT_EQ(runsNamed(translated, "backgroundColor").back().value, "color_term_highlight");
  EXPECT_EQ(runsNamed(translated, "paragraphAlignment")[0].value, "right");
  EXPECT_EQ(runsNamed(highlighter.highlightTerms("x", false, uyghur, terms), "paragraphAlignment")[0].value, "left");
}

}  // namespace key_search_tests
}  // namespace tavrine
