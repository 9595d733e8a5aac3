/*
 * Runs the term detector on short texts and checks which terms it finds, where and in what order.
 * Small builders make languages and terms, and a helper turns the result into strings such as
 * "a@3-6", so that one comparison covers term, place and order. Further tests look at the three
 * kinds of offset, the time limit and calls from several threads.
 */
#include <gtest/gtest.h>

#include <thread>

#include "Tavrine/translations/detection/TermDetectorImpl.h"

namespace tavrine::term_detector_impl_tests {
namespace term_detector_impl_tests {

// Fills the name fields with the locale id, so two languages from different ids differ in several
// fields, and two from the same id are equal.
KnownLanguage language(const std::string& localeId) {
  KnownLanguage l;
  l.id = l.localeId = l.localizedName = l.localizedNameAndCountry = localeId;
  l.languageCode = localeId.substr(0, 2);
  return l;
}

const KnownLanguage english = language("en");
const KnownLanguage french = language("fr");

TermViewModel term(std::string id, std::string name, bool translatable = false,
                   std::vector<std::pair<KnownLanguage, std::string>> translations = {}) {
  TermViewModel t;
  t.id = std::move(id);
  t.name = std::move(name);
  t.translatable = translatable;
  for (auto& [lang, text] : translations) {
    TermTranslationViewModel tr;
    // The number of translations added so far makes the id unique within its term: t0, t1 and so
    // on.
    tr.id = "t" + std::to_string(t.translations.size());
    tr.localeId = lang.localeId;
    tr.language = lang;
    tr.translation = text;
    t.translations.push_back(tr);
  }
  return t;
}

// The found occurrences as "id@start-end" in UTF-16 units, last first.
std::vector<std::string> found(std::string_view text, const std::vector<TermViewModel>& terms, bool isBase = true,
                               const KnownLanguage& lang = english) {
  std::vector<std::string> out;
  for (const TermComponents& c : TermDetectorImpl().detectTerms(text, isBase, lang, terms)) {
    // substr cuts at the end of the text, so the sizes agree only if the byte range lies inside
    // it.
    EXPECT_EQ(c.range.end - c.range.start, text.substr(c.range.start, c.range.end - c.range.start).size());
    // nsRange holds a location and a length; their sum gives the end shown in the string.
    out.push_back(c.term.id + "@" + std::to_string(c.nsRange.location) + "-" +
                  std::to_string(c.nsRange.location + c.nsRange.length));
  }
  return out;
}

using Found = std::vector<std::string>;

TEST(TermDetectorImplTest, NothingToFind) {
  EXPECT_EQ(found("", {term("a", "cat")}), Found{});
  EXPECT_EQ(found("a cat", {}), Found{});
  // A no-break space and a line feed count as blank too, so neither term is searched although the
  // text contains a space.
  EXPECT_EQ(found("a cat", {term("a", "   "), term("b", " \u00a0\n")}), Found{});
}

TEST(TermDetectorImplTest, MatchesLiterallyCaseSensitivelyWithoutWordBoundaries) {
  EXPECT_EQ(found("concatenate", {term("a", "cat")}), (Found{"a@3-6"}));
  EXPECT_EQ(found("Cat", {term("a", "cat")}), Found{});
  // The accented letter is a different character from e, so the first word is passed over. It
  // takes one UTF-16 unit, which puts the second word at 5.
  EXPECT_EQ(found("caf\u00e9 cafe", {term("a", "cafe")}), (Found{"a@5-9"}));
  EXPECT_EQ(found("cat cat", {term("a", "cat")}), (Found{"a@4-7", "a@0-3"}));
  // Expression characters are text: no "C++" in "CCC", no "e.g." in "edge".
  EXPECT_EQ(found("CCC and C++", {term("a", "C++")}), (Found{"a@8-11"}));
  EXPECT_EQ(found("edge", {term("a", "e.g.")}), Found{});
  EXPECT_EQ(found("the (beta build", {term("a", "(beta"), term("b", "build")}), (Found{"b@10-15", "a@4-9"}));
  // As an expression, \E would be an escape and [x] a set matching just the x. Taken literally,
  // they cover two and three characters.
  EXPECT_EQ(found("a\\Eb [x]", {term("a", "\\E"), term("b", "[x]")}), (Found{"b@5-8", "a@1-3"}));
}

TEST(TermDetectorImplTest, SpacesOfTheTermAreSearched) {
  // The trailing space belongs to the term: "catalog" has no space after its first three letters,
  // so only the places at 0 and 12 are found.
  EXPECT_EQ(found("cat catalog cat ", {term("a", "cat ")}), (Found{"a@12-16", "a@0-4"}));
}

TEST(TermDetectorImplTest, OverlapsAndSameRanges) {
  // Both terms end at 15 but start at 11 and 7. The ranges differ, so neither replaces the other.
  EXPECT_EQ(found("I love New York", {term("ny", "New York"), term("y", "York")}), (Found{"y@11-15", "ny@7-15"}));
  // The later of two terms found at the same place wins.
  EXPECT_EQ(found("an app here", {term("first", "app"), term("second", "app")}), (Found{"second@3-6"}));
}

TEST(TermDetectorImplTest, TextSearchedDependsOnValueLanguage) {
  const std::vector<TermViewModel> terms = {
      term("translated", "Dashboard", true, {{english, "Dashboard"}, {french, "Tableau de bord"}}),
      term("noFrench", "Inbox", true, {{english, "Inbox"}}),
      term("fixed", "Tavrine"),
  };
  // A base value is searched for term names, whatever translations exist.
  EXPECT_EQ(found("Dashboard, Inbox, Tavrine", terms, true, english),
            (Found{"fixed@18-25", "noFrench@11-16", "translated@0-9"}));
  // The translated term is found by its French text at 0 and not by "Dashboard" at 17. "Inbox" is
  // in the text as well, but its term has no French entry and is not searched. The untranslatable
  // term is still found by name.
  EXPECT_EQ(found("Tableau de bord, Dashboard, Inbox, Tavrine", terms, false, french),
            (Found{"fixed@35-42", "translated@0-15"}));
  // The first French entry counts, even when another follows.
  const std::vector<TermViewModel> twice = {term("t", "Save", true, {{french, "Enregistrer"}, {french, "Sauver"}})};
  EXPECT_EQ(found("Sauver ou Enregistrer", twice, false, french), (Found{"t@10-21"}));
  // Languages compare by every field, not by locale id alone.
  KnownLanguage otherFrench = french;
  // One changed field makes the language unequal to the French of the entry, so the translation is
  // not picked.
  otherFrench.localizedNameAndCountry = "French (France)";
  EXPECT_EQ(found("Tableau de bord", terms, false, otherFrench), Found{});
}

TEST(TermDetectorImplTest, RangesInCharactersUtf16AndBytes) {
  // The emoji takes two UTF-16 units but counts as one character, and so does e with its combining
  // accent. The second term therefore starts at unit 2 + 1 + 5 + 1 + 2 = 11 but at character 1 + 1
  // + 5 + 1 + 1 = 9.
  const std::string text = "\U0001F600 na\u00efve e\u0301t\u00e9";
  auto result = TermDetectorImpl().detectTerms(text, true, english, {term("a", "na\u00efve"), term("b", "t\u00e9")});
  ASSERT_EQ(result.size(), 2u);
  EXPECT_EQ(result[0].term.id, "b");
  EXPECT_EQ(result[0].nsRange, (Utf16Range{11, 2}));
  EXPECT_EQ(result[0].intRange, (IntRange{9, 11}));
  EXPECT_EQ(result[1].nsRange, (Utf16Range{3, 5}));
  // IntRange holds a start and an end, unlike Utf16Range: five characters from 2 give {2, 7}.
  EXPECT_EQ(result[1].intRange, (IntRange{2, 7}));
  EXPECT_EQ(text.substr(result[1].range.start, result[1].range.end - result[1].range.start), "na\u00efve");
}

TEST(TermDetectorImplTest, SearchThatRunsOutOfTimeKeepsTheOtherTerms) {
  // The text has no "ab", so the search must pass over the whole run of letters, far more than a
  // limit of 1 allows.
  std::string text(4'000'000, 'a');
  text += " cat";
  // The message about the stopped search goes to standard output, so capturing has to start before
  // the call.
  testing::internal::CaptureStdout();
  auto result = TermDetectorImpl(1).detectTerms(text, true, english, {term("slow", "ab"), term("cat", "cat")});
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("took too long"), std::string::npos) << out;
  for (const auto& c : result) EXPECT_NE(c.term.id, "slow");
}

TEST(TermDetectorImplTest, ConcurrentCallsAgree) {
  const std::vector<TermViewModel> terms = {term("a", "cat"), term("b", "dog")};
  const std::string text = "cat and dog and cat";
  const auto expected = TermDetectorImpl().detectTerms(text, true, english, terms);
  // "cat" at 0 and 16 and "dog" at 8. Checking the count first makes sure the threads do not
  // merely agree on an empty result.
  ASSERT_EQ(expected.size(), 3u);
  // Atomic because the four threads may add to it at the same time.
  std::atomic<int> mismatches{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // The threads use the locals by reference and only read the text, the terms and the expected
    // result.
    threads.emplace_back([&] {
      for (int i = 0; i < 200; ++i) {
        if (TermDetectorImpl().detectTerms(text, true, english, terms) != expected) ++mismatches;
      }
    });
  }
  // Joining must come before the counter is read and before the locals go out of scope; destroying
  // a thread that is still joinable would end the program.
  for (auto& t : threads) t.join();
  EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace term_detector_impl_tests
}  // namespace tavrine::term_detector_impl_tests
