/*
 * Checks the small parts behind the option lists and text output: raw values and ids, options made
 * from text, escaping, joining with a limit, and platform exceptions turned into error values.
 * Each test builds its own data, so none depends on another having run first.
 */
#include <gtest/gtest.h>

#include "Tavrine/import/options/CapitalizationOption.h"
#include "Tavrine/import/options/CharacterEscaper.h"
#include "Tavrine/import/options/IndentationOption.h"
#include "Tavrine/import/options/NewLine.h"
#include "Tavrine/import/support/ExceptionCatcher.h"
#include "Tavrine/shared/coded/TextOption.h"

namespace tavrine {
namespace options_tests {

TEST(ExportOptions, RawValuesAreTheStoredOnes) {
  // 1 lies in a gap between the numbers and has to give no option, not a neighbour or
  // notApplicable.
  EXPECT_EQ(fromRaw<IndentationOption>(1), std::nullopt);
  EXPECT_EQ(fromRaw<IndentationOption>(22), IndentationOption::indentByTwoSpaces);
  EXPECT_EQ(fromRaw<NewLine>(3), std::nullopt);
  EXPECT_EQ(fromRaw<NewLine>(2), NewLine::windowsStyle);
  EXPECT_EQ(lineBreak(NewLine::windowsStyle), "\r\n");
  // A file with no preference still needs its lines ended, and gets the Unix break.
  EXPECT_EQ(lineBreak(NewLine::doesntMatter), "\n");
  EXPECT_EQ(fromRaw<CapitalizationOption>(68), CapitalizationOption::upperCase);
  // Unlike for indentation and line endings, 0 is not a capitalization value.
  EXPECT_EQ(fromRaw<CapitalizationOption>(0), std::nullopt);
  EXPECT_EQ(optionId(CapitalizationOption::original), "S1V9jYCiUdA11nw8a36I");
  EXPECT_EQ(name(NewLine::doesntMatter), "");
  // The wording depends on the localized strings, so only its presence is checked.
  EXPECT_FALSE(name(IndentationOption::indentByTab).empty());
}

TEST(ExportOptions, TableNameAndEscapeCharacterFromText) {
  EXPECT_TRUE(TableNameOption("").isNotApplicable());
  EXPECT_EQ(TableNameOption("").rawValue(), "");
  EXPECT_EQ(TableNameOption("").id(), "w331SWEjKP12H5sOtk56");
  // The table name is part of the id, so options with different names have different ids.
  EXPECT_EQ(TableNameOption("Main").id(), "xfXop3XbkS2g6Tv7J7Pa - Main");

  EXPECT_EQ(OptionalEscapeCharacter("\"").scalar(), U'"');
  // Two UTF-8 bytes but one character; a check that counted bytes would find no scalar here.
  EXPECT_EQ(OptionalEscapeCharacter("\xC3\xA9").scalar(), U'\u00E9');
  const OptionalEscapeCharacter two("ab");
  // Two characters leave the option set but without a scalar, so a missing scalar does not by
  // itself mean not applicable.
  EXPECT_FALSE(two.isNotApplicable());
  EXPECT_EQ(two.scalar(), std::nullopt);
  EXPECT_EQ(OptionalEscapeCharacter().scalar(), std::nullopt);
}

TEST(CharacterEscaper, EscapesPerStyle) {
  CharacterEscaperImpl escaper;
  struct Case {
    TextEscaping escaping;
    std::string in, out;
  } cases[] = {
      {TextEscaping::backslashAndQuote, "a\\\"b", "a\\\\\\\"b"},
      {TextEscaping::doubledQuote, "say \"hi\"", "say \"\"hi\"\""},
      {TextEscaping::doubledQuote, "plain", "plain"},
      {TextEscaping::xmlEntities, "a & \"b\" < c", "a &amp; &quot;b&quot; &lt; c"},
      {TextEscaping::xmlEntities, "&amp;'>", "&amp;amp;&apos;&gt;"},
      {TextEscaping::none, "a\"\\&<", "a\"\\&<"},
      {TextEscaping::none, "<b>", "<b>"},
  };
  // The input is printed on failure to show which row it was.
  for (const auto& c : cases) EXPECT_EQ(escaper.escape(c.in, c.escaping), c.out) << c.in;
}

TEST(JoinedWithLimit, TakesUpToTheLimit) {
  const std::vector<std::string> three{"a", "b", "c"};
  EXPECT_EQ(joinedWithLimit(", ", "[", "]", -1, "...", three), "[a, b, c]");
  EXPECT_EQ(joinedWithLimit(", ", "[", "]", 3, "...", three), "[a, b, c]");
  EXPECT_EQ(joinedWithLimit(", ", "[", "]", 2, "...", three), "[a, b...");
  EXPECT_EQ(joinedWithLimit(", ", "[", "]", 0, "...", three), "[...");
  // With no elements nothing is left out, so even limit 0 ends in the suffix and not in the
  // truncation.
  EXPECT_EQ(joinedWithLimit(", ", "[", "]", 0, "...", {}), "[]");
}

TEST(ExceptionCatcher, TurnsPlatformExceptionsIntoErrors) {
  std::optional<CaughtError> error;
  int ran = 0;
  // false reports the exception; the counter shows that the block ran once and was not retried.
  EXPECT_FALSE(ExceptionCatcher::catchException(
      [&] {
        ++ran;
        throw PlatformException("NSInvalidArgumentException", "bad", {{"line", "3"}});
      },
      error));
  EXPECT_EQ(ran, 1);
  ASSERT_TRUE(error);
  EXPECT_EQ(error->domain, "NSInvalidArgumentException");
  EXPECT_EQ(error->code, 0);
  EXPECT_EQ(error->userInfo.at("line"), "3");

  EXPECT_TRUE(ExceptionCatcher::catchException([] {}, error));
  EXPECT_EQ(error->domain, "NSInvalidArgumentException");  // left as it was

  // Other exception types pass through, so callers still have to expect a throw.
  EXPECT_THROW(ExceptionCatcher::catchException([] { throw std::runtime_error("other"); }, error),
               std::runtime_error);
}

}  // namespace options_tests
}  // namespace tavrine
