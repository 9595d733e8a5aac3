/*
 * Checks the reason enums' raw numbers, the texts looked up through them, and the order and hash
 * of the rows for left-out values. The expected texts come partly from the same localization calls
 * and partly from literal strings, so the latter also depend on the string table the tests run
 * with.
 */
#include "Tavrine/translations/eligibility/MachineTranslationEligibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "platform/strings/Strings.h"

namespace tavrine {
namespace machine_translation_eligibility_tests {

using E = MachineTranslationEligibility;

TEST(MachineTranslationEligibility, RawValues) {
  EXPECT_EQ(fromRaw<E>(9), E::notSupportedByChatGpt);
  EXPECT_EQ(fromRaw<E>(0), E::phraseNotEmpty);
  // 10 and -1 lie just outside the ten cases, and converting them yields nothing instead of a
  // nearby reason.
  EXPECT_FALSE(fromRaw<E>(10));
  EXPECT_FALSE(fromRaw<E>(-1));
  EXPECT_EQ(allCases<E>().size(), 10u);
  // The text table is indexed by these numbers, so a shifted value would pair a reason with
  // another one's title.
  EXPECT_EQ(toRaw(E::excludedFromTranslationJob), 8);
  EXPECT_FALSE(fromRaw<CannotTranslateReason>(5));
  EXPECT_EQ(fromRaw<CannotTranslateReason>(3), CannotTranslateReason::notTranslatableBasedOnFeatures);
}

TEST(MachineTranslationEligibility, TitlesAndDescriptions) {
  using platform::strings::localized;
  using platform::strings::localizedFormat;
  EXPECT_EQ(name(E::notSupportedByDeepl), localizedFormat("not_supported_by_something", {"DeepL"}));
  EXPECT_EQ(description(E::notSupportedByDeepl), localizedFormat("description_not_supported_by_something", {"DeepL"}));
  // Literal text proves that the provider name really lands in the sentence, which comparing two
  // lookups cannot show.
  EXPECT_EQ(name(E::notSupportedByGoogle), "Not supported by Google");
  EXPECT_EQ(name(E::notSupportedByChatGpt), "Not supported by ChatGPT");
  EXPECT_EQ(name(E::phraseNotEmpty), localized("phrase_not_empty"));
  EXPECT_EQ(description(E::pendingOrder), localized("description_target_is_part_of_an_order"));
  EXPECT_EQ(localizedText(CannotTranslateReason::unknownReason), localized("unknown_reason"));
}

TEST(ExcludedTranslationViewModel, SortsByKeyThenPluralForm) {
  // The other fields keep their defaults, so these rows differ by key text and plural form alone.
  auto row = [](std::string key, PluralForm form) {
    ExcludedTranslationViewModel r;
    r.key = AttributedText(std::move(key));
    r.pluralForm = form;
    return r;
  };
  std::vector<ExcludedTranslationViewModel> rows{row("beta", PluralForm::other), row("alpha", PluralForm::other),
                                                 row("alpha", PluralForm::one)};
  std::sort(rows.begin(), rows.end());
  // The two alpha rows tie on text and fall back to weights, one (1) before other (1000).
  EXPECT_EQ(rows, (std::vector{row("alpha", PluralForm::one), row("alpha", PluralForm::other),
                               row("beta", PluralForm::other)}));
  // few (5) sorts before many (10), which sorts before other.
  EXPECT_LT(row("a", PluralForm::few), row("a", PluralForm::many));
  EXPECT_LT(row("a", PluralForm::two), row("a", PluralForm::few));
  std::unordered_set<ExcludedTranslationViewModel> set(rows.begin(), rows.end());
  EXPECT_EQ(set.size(), 3u);
}

}  // namespace machine_translation_eligibility_tests
}  // namespace tavrine
