/*
 * Covers search marking, the HTML made from styled ranges, and label heights. The height tests
 * compare measurements with each other rather than with fixed pixel numbers, which would depend on
 * the font.
 */
#include <gtest/gtest.h>

#include "platform/ui/ColorAssets.h"

#include <QFont>

#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/StyledText.h"
#include "Tavrine/shared/ui/LabelDimensionCalculator.h"
#include "Tavrine/shared/ui/TextHighlighter.h"

using namespace tavrine;

TEST(TextHighlighter, CaseAndAccentInsensitiveFirstMatch) {
  // The highlighter looks its colours up by name, so they are registered before it is used.
  platform::ui::registerColor("color_primary_blue", 0x46A2FF);
  platform::ui::registerColor("color_search_text_background", 0xFFE066);
  platform::ui::registerColor("color_highlighted_cell", 0xD6E9FF);
  const TextHighlighterImpl highlighter;
  // Ranges follow the order of the terms, not of the text: "cafe" is found at 3, "un" at 0, and
  // "absent" leaves no range. The second "un café" stays unmarked.
  const auto marked = highlighter.highlight("Un Café, un café", {"cafe", "absent", "un"});
  ASSERT_EQ(marked.ranges.size(), 2);
  EXPECT_EQ(marked.ranges[0].start, 3);
  EXPECT_EQ(marked.ranges[0].length, 4);
  EXPECT_EQ(marked.ranges[0].format.background().color(), searchTextBackground());
  EXPECT_EQ(marked.ranges[0].format.property(StyledText::strokeWidthProperty).toInt(), -3);
  EXPECT_EQ(marked.ranges[1].start, 0);
  EXPECT_TRUE(highlighter.highlight("text", {}).ranges.isEmpty());

  const auto whole = highlighter.highlightWholeText("abc", std::nullopt);
  ASSERT_EQ(whole.ranges.size(), 1);
  EXPECT_EQ(whole.ranges[0].length, 3);
  // No colour was passed, so the registered blue is used at a tenth of its opacity.
  EXPECT_NEAR(whole.ranges[0].format.background().color().alphaF(), 0.1, 0.01);
}

TEST(StyledText, HtmlKeepsTextEscaped) {
  StyledText text{"a <b> c", {}, {}};
  QTextLayout::FormatRange range;
  // Units 2 to 4 are "<b>", which must come out as text and not as a tag.
  range.start = 2;
  range.length = 3;
  range.format.setFontUnderline(true);
  text.ranges.append(range);
  EXPECT_EQ(toHtml(text), "a <span style=\"text-decoration:underline\">&lt;b&gt;</span> c");
}

TEST(LabelDimensionCalculator, GrowsWithLinesUpToTheLimit) {
  const LabelDimensionCalculatorImpl calculator;
  const QFont font("DejaVu Sans", 12);
  const QString words = "word word word word word word word word word word word word word word word word";
  const double one = calculator.height("word", font, 0, 400);
  const double unlimited = calculator.height(words, font, 0, 100);
  EXPECT_GT(one, 0);
  EXPECT_GT(unlimited, 2 * one);
  // A single line adds no leading, so the limited height equals that of one short word.
  EXPECT_EQ(calculator.height(words, font, 1, 100), one);
  EXPECT_LT(calculator.height(words, font, 2, 100), unlimited);
}
