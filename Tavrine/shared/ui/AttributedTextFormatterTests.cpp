/*
 * Checks the formatter from both ends: the ranges and formats it records for a phrase, and the
 * link text it puts into real labels. Expected link texts and colours are fetched from the same
 * sources the formatter uses, so the tests do not depend on a particular wording or shade.
 */
#include "Tavrine/shared/ui/AttributedTextFormatter.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "Tavrine/shared/ui/AppColors.h"
#include "platform/strings/Strings.h"

using tavrine::AttributedTextFormatter;

TEST(AttributedTextFormatter, StylesFirstCaseSensitiveOccurrence) {
  const AttributedTextFormatter formatter;
  const QFont base("DejaVu Sans", 11);
  // The phrase occurs at 0 and 7; a single range at 0 proves that the search stops at the first.
  const auto twice = formatter.format("go and go", base, "go", std::nullopt, QColor(Qt::red), true, std::nullopt, true);
  ASSERT_EQ(twice.ranges.size(), 1);
  EXPECT_EQ(twice.ranges[0].start, 0);
  EXPECT_EQ(twice.ranges[0].format.foreground().color(), QColor(Qt::red));
  EXPECT_EQ(twice.ranges[0].format.underlineStyle(), QTextCharFormat::SingleUnderline);
  EXPECT_EQ(twice.ranges[0].format.property(tavrine::StyledText::strokeWidthProperty).toInt(), -6);
  EXPECT_EQ(twice.base.font(), base);
  // Differs only in case, so there must be no range at all.
  EXPECT_TRUE(formatter.format("Go", base, "go").ranges.isEmpty());

  // An emoji before the part: the range counts UTF-16 units.
  const auto emoji = formatter.format(QString::fromUtf8("\xF0\x9F\x98\x80 link"), base, "link");
  ASSERT_EQ(emoji.ranges.size(), 1);
  // The emoji is four bytes in UTF-8 but two units in UTF-16; with the space, the link starts at
  // 3.
  EXPECT_EQ(emoji.ranges[0].start, 3);
  EXPECT_EQ(formatter, AttributedTextFormatter());
  EXPECT_EQ(std::hash<AttributedTextFormatter>()(formatter), std::hash<AttributedTextFormatter>()(AttributedTextFormatter()));
}

TEST(AttributedTextFormatter, LearnMore) {
  const AttributedTextFormatter formatter;
  // A space and a line break count as blank, so not even the link text is returned.
  EXPECT_TRUE(formatter.appendingLearnMore(" \n").isEmpty());
  const QString link = QString::fromStdString(platform::strings::localized("common_learn_more"));
  const auto text = formatter.appendingLearnMore("Keys are grouped.");
  EXPECT_EQ(text.string, "Keys are grouped. " + link);
  ASSERT_EQ(text.ranges.size(), 1);
  // The range starts at 18, past the sentence and the joining space, so neither is underlined.
  EXPECT_EQ(text.ranges[0].start, QString("Keys are grouped. ").size());
  EXPECT_EQ(text.ranges[0].format.foreground().color(), tavrine::primaryBlue());
  EXPECT_EQ(text.ranges[0].format.underlineColor(), tavrine::primaryBlue());

  QLabel blank("  ");
  formatter.addLearnMoreLink(&blank, nullptr, "x");
  // The two spaces survive unchanged, which shows the early return left the label alone.
  EXPECT_EQ(blank.text(), "  ");
  QLabel label("Read this.");
  formatter.addLearnMoreLink(&label, nullptr, "x");
  EXPECT_TRUE(label.text().contains(link));
  // The underline has to survive the conversion to HTML, where it appears as an inline style.
  EXPECT_TRUE(label.text().contains("text-decoration:underline"));
}
