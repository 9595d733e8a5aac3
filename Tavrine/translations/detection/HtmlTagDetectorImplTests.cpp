/*
 * Pins the payload expression against a table of texts, then checks that a failed compilation and
 * a runaway search both answer false with a console line.
 */
#include <gtest/gtest.h>

#include "Tavrine/translations/detection/HtmlTagDetectorImpl.h"

namespace tavrine::html_tag_detector_impl_tests {
namespace html_tag_detector_impl_tests {

TEST(HtmlTagDetectorImplTest, TableOfTexts) {
  const HtmlTagDetectorImpl detector(HtmlTagDetectorImpl::translationPayloadHtmlTagRegex);
  EXPECT_EQ(detector.htmlTagRegex.size(), 27u);
  // A slash, letters and a later > are enough: "either/or > c" matches at "/or >", while in "1/2 >
  // 0" the digit after the slash breaks the match.
  const std::pair<const char*, bool> rows[] = {
      {"<b>bold</b>", true},
      {"a</B>", true},
      {"line<br>break", true},
      {"line<BR>break", true},
      {"line<br  >break", true},
      {"line<br/>break", true},
      {"either/or > c", true},
      {"<b>opening only", false},
      {"1/2 > 0", false},
      {"", false},
      {"\u00e9t\u00e9 </i>", true},
  };
  for (const auto& [text, expected] : rows) EXPECT_EQ(detector.containsHtmlTag(text), expected) << text;
}

TEST(HtmlTagDetectorImplTest, ExpressionThatDoesNotCompileAnswersFalse) {
  const HtmlTagDetectorImpl detector("(<br");
  testing::internal::CaptureStdout();
  EXPECT_FALSE(detector.containsHtmlTag("a<br>b"));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("html tag cannot be detected: "), std::string::npos);
}

TEST(HtmlTagDetectorImplTest, RunawaySearchAnswersFalseWithAConsoleLine) {
  const HtmlTagDetectorImpl detector(HtmlTagDetectorImpl::translationPayloadHtmlTagRegex);
  testing::internal::CaptureStdout();
  // From each start the leading \s* takes the rest of the run, finds no slash and backs off, so
  // the work grows with the square of the length.
  EXPECT_FALSE(detector.containsHtmlTag(std::string(200'000, ' ')));
  EXPECT_NE(testing::internal::GetCapturedStdout().find("took too long"), std::string::npos);
}

}  // namespace html_tag_detector_impl_tests
}  // namespace tavrine::html_tag_detector_impl_tests
