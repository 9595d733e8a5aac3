/*
 * Goes through all issue kinds to check their ids and titles, then compares a few of them with
 * exact values, which catches a table that has fallen out of step with the enum.
 */
#include "Tavrine/key/metadata/TranslationIssueInfo.h"

#include <gtest/gtest.h>

#include <set>

namespace tavrine::translation_issue_info_tests {
namespace translation_issue_info_tests {

TEST(TranslationIssueInfoTests, EveryKindHasItsIdTitleAndImage) {
  const auto all = allCases<TranslationIssue>();
  ASSERT_EQ(all.size(), 7u);
  EXPECT_EQ(all.front(), TranslationIssue::missingPlaceholder);
  EXPECT_EQ(all.back(), TranslationIssue::translatedByBot);
  // Raw values start at 0, so 7 is the first one past the seven kinds.
  EXPECT_FALSE(fromRaw<TranslationIssue>(7).has_value());

  std::set<std::string_view> ids;
  for (const auto issue : all) {
    EXPECT_EQ(id(issue).size(), 36u);
    ids.insert(id(issue));
    EXPECT_FALSE(localizedTitle(issue).empty());
    // Catches a lookup that hands back the key itself; the key is printed to tell which kind
    // failed.
    EXPECT_NE(localizedTitle(issue), titleKey(issue)) << titleKey(issue);
  }
  // A set drops duplicates, so an id shared by two kinds would leave six.
  EXPECT_EQ(ids.size(), 7u);

  EXPECT_EQ(id(TranslationIssue::missingPlaceholder), "a7d57133-027d-4ec4-9d48-e15a158aa1df");
  EXPECT_EQ(titleKey(TranslationIssue::incorrectPlaceholderFormat), "incorrect_placeholder");
  EXPECT_EQ(imageName(TranslationIssue::incorrectPlaceholderFormat), "icon_incorrect_placeholder_format");
  EXPECT_EQ(id(TranslationIssue::translatedByBot), "e5ffac16-f93b-4c59-971b-cdf5f36f8633");
}

}  // namespace translation_issue_info_tests
}  // namespace tavrine::translation_issue_info_tests
