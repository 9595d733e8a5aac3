/*
 * Pins down the enum tables and expressions of the placeholder styles: raw values, ids,
 * string-table keys, data types and the text of the expressions. Each test walks or samples the
 * cases and compares them with values written out by hand, so a change to a table has to be
 * repeated here. The expressions are compared as strings or by length; none is run against a text.
 * The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>


#include "Tavrine/translations/detection/IcuPlaceholderPattern.h"
#include "Tavrine/translations/detection/PrintfPlaceholderPattern.h"
#include "Tavrine/translations/detection/StringsFilePlaceholderPattern.h"
#include "Tavrine/translations/detection/SupportedPlaceholderPattern.h"
#include "Tavrine/translations/detection/TavrinePlaceholderPattern.h"

namespace tavrine::placeholder_pattern_tests {
namespace placeholder_pattern_tests {

TEST(SupportedPlaceholderPatternTest, RawValuesAndIdentifiersInDeclarationOrder) {
  // One expected case, spelled out apart from the table under test. Raw values are what gets
  // stored, so changing one there must fail here.
  struct Row {
    int raw;
    const char* id;
    const char* nameKey;
    const char* descriptionKey;
    bool hasLink;
  };
  const Row rows[] = {
      {98, "Kd12eHIu2J7sA1Zt6u82", "title_ios_style", "placeholder_pattern_ios_style", true},
      {66, "uZ5TGHAW04OVJBqEbCUW", "title_android_style", "placeholder_pattern_android_style", true},
      {75, "i8Sz6RYPIT8f9FJzkJxX", "title_tavrine_style", "placeholder_pattern_tavrine_style", true},
      {3, "FErJboXZAm1RrsvODS5U", "title_printf_style", "placeholder_pattern_printf_style", true},
      {40, "zdJ1KHwgmkbNCViSJZiH", "title_icu_style", "placeholder_pattern_icu_style", true},
      {0, "tdEiKuIhh4qHLI9nOZ2k", "title_no_placeholder_pattern", "placeholder_pattern_none", false},
  };
  const auto all = allCases<SupportedPlaceholderPattern>();
  // Stops the test on a size mismatch, because the loop uses the same index for both lists and
  // would otherwise read past the end of rows.
  ASSERT_EQ(all.size(), std::size(rows));
  for (std::size_t i = 0; i < all.size(); ++i) {
    // Adds the raw value to the message of a failure inside the loop, which tells the rows apart.
    SCOPED_TRACE(rows[i].raw);
    EXPECT_EQ(toRaw(all[i]), rows[i].raw);
    EXPECT_EQ(fromRaw<SupportedPlaceholderPattern>(rows[i].raw), all[i]);
    EXPECT_EQ(decodeRaw<SupportedPlaceholderPattern>(rows[i].raw), all[i]);
    EXPECT_EQ(identity(all[i]), rows[i].id);
    EXPECT_EQ(nameKey(all[i]), rows[i].nameKey);
    EXPECT_EQ(descriptionKey(all[i]), rows[i].descriptionKey);
    // Every style has a text of its own in the string table, not the bare key.
    EXPECT_NE(name(all[i]), rows[i].nameKey);
    EXPECT_NE(description(all[i]), rows[i].descriptionKey);
    // Compares only whether there is a link, not its address; noPattern is the one row without.
    EXPECT_EQ(documentationUrl(all[i]).has_value(), rows[i].hasLink);
  }
}

TEST(SupportedPlaceholderPatternTest, UnknownRawValuesGiveNoCaseAndFailToDecode) {
  // 1 and 4 would be valid positions in the six-row table, so these two lines show that the lookup
  // goes by raw value and not by index.
  EXPECT_EQ(fromRaw<SupportedPlaceholderPattern>(1), std::nullopt);
  EXPECT_EQ(fromRaw<SupportedPlaceholderPattern>(4), std::nullopt);
  EXPECT_EQ(fromRaw<SupportedPlaceholderPattern>(75), SupportedPlaceholderPattern::tavrineStyle);
  EXPECT_EQ(fromRaw<SupportedPlaceholderPattern>(0), SupportedPlaceholderPattern::noPattern);
  // The same kind of input that gives an empty optional from fromRaw makes decodeRaw throw. The
  // list has gaps between raw values, a negative number and 99, one above the highest raw value.
  for (int stored : {1, 4, -1, 99}) {
    EXPECT_THROW(decodeRaw<SupportedPlaceholderPattern>(stored), DecodingError) << stored;
  }
}

TEST(PlaceholderDataTypeTest, RawValues) {
  EXPECT_EQ(fromRaw<PlaceholderDataType>(0), PlaceholderDataType::freeFormText);
  EXPECT_EQ(fromRaw<PlaceholderDataType>(3), PlaceholderDataType::dateTime);
  // The values end at 3, so 4 is the first number past the range.
  EXPECT_EQ(fromRaw<PlaceholderDataType>(4), std::nullopt);
  EXPECT_EQ(fromRaw<PlaceholderDataType>(-1), std::nullopt);
}

// The expression lengths double as a check that every expression was copied exactly.
TEST(TavrinePlaceholderPatternTest, ExpressionLengthsAndDataTypes) {
  // Counts include the four characters of "(?i)" and each backslash. The third one,
  // (?i)\[\%(?:s|@)\], is 4 + 2 + 2 + 7 + 2 = 17.
  const std::size_t lengths[] = {26, 22, 17, 21, 34, 30, 25, 29, 31, 26, 22, 27, 17, 21, 49, 45, 40, 44};
  const auto cases = allCases<TavrinePlaceholderPattern>();
  ASSERT_EQ(cases.size(), 18u);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // Raw value and position must agree, since dataTypeRegex uses the raw value as an array index.
    EXPECT_EQ(toRaw(cases[i]), static_cast<int>(i));
    EXPECT_EQ(regex(cases[i]).size(), lengths[i]) << regex(cases[i]);
    EXPECT_TRUE(regex(cases[i]).starts_with("(?i)"));
    EXPECT_TRUE(dataTypeRegex(cases[i]).starts_with("(?i)"));
    // The kinds are grouped by type: 0 to 3 text, 4 to 7 integer, 8 to 13 floating point, 14 to 17
    // date and time. A kind inserted in the middle shifts these limits.
    const PlaceholderDataType expected = i <= 3    ? PlaceholderDataType::freeFormText
                                         : i <= 7  ? PlaceholderDataType::integer
                                         : i <= 13 ? PlaceholderDataType::floatingPointNumber
                                                   : PlaceholderDataType::dateTime;
    EXPECT_EQ(dataType(cases[i]), expected) << i;
  }
  EXPECT_EQ(fromRaw<TavrinePlaceholderPattern>(17), TavrinePlaceholderPattern::labeledUnorderedDateTime);
  EXPECT_EQ(fromRaw<TavrinePlaceholderPattern>(18), std::nullopt);
  // A length does not notice one letter swapped for another, so two expressions are also compared
  // in full.
  EXPECT_EQ(regex(TavrinePlaceholderPattern::unorderedDateTime), R"((?i)\[\%(?:dt|dts|dtm|dtl|dtf|dtc".+")\])");
  EXPECT_EQ(dataTypeRegex(TavrinePlaceholderPattern::orderedFloatWithDecimals), R"((?i)\d+l{0,1}f\])");
}

TEST(NativePlaceholderPatternTest, StringsFileAndPrintfDifferOnlyInLetters) {
  const auto strings = allCases<StringsFilePlaceholderPattern>();
  const auto printf = allCases<PrintfPlaceholderPattern>();
  // Both sizes are asserted first because the loops below index the two lists up to 6.
  ASSERT_EQ(strings.size(), 7u);
  ASSERT_EQ(printf.size(), 7u);
  // The integer kinds accept slightly different letters: the printf list also has a capital I, and
  // its order differs.
  EXPECT_EQ(regex(StringsFilePlaceholderPattern::orderedInteger), R"(\%\d+\$l?(?:i|d|D|u|U))");
  EXPECT_EQ(regex(PrintfPlaceholderPattern::orderedInteger), R"(\%\d+\$l?(?:i|d|u|I|D|U))");
  EXPECT_EQ(regex(PrintfPlaceholderPattern::unorderedString), R"(\%s)");
  EXPECT_EQ(regex(StringsFilePlaceholderPattern::unorderedString), R"(\%@)");
  // Positions 4 to 6 are the floating-point kinds, whose expressions are identical in both styles.
  for (std::size_t i = 4; i < 7; ++i) EXPECT_EQ(regex(strings[i]), regex(printf[i]));
  for (std::size_t i = 0; i < 7; ++i) EXPECT_EQ(dataType(strings[i]), dataType(printf[i]));
  EXPECT_EQ(fromRaw<PrintfPlaceholderPattern>(7), std::nullopt);
}

TEST(IcuPlaceholderPatternTest, KindsAndDataTypes) {
  const auto cases = allCases<IcuPlaceholderPattern>();
  ASSERT_EQ(cases.size(), 4u);
  EXPECT_EQ(dataType(IcuPlaceholderPattern::labeledUnorderedNumber), PlaceholderDataType::integer);
  // Dates and times in this style count as free-form text, not as dateTime; only the number kind
  // has a type of its own.
  EXPECT_EQ(dataType(IcuPlaceholderPattern::labeledUnorderedDate), PlaceholderDataType::freeFormText);
  EXPECT_EQ(dataType(IcuPlaceholderPattern::labeledUnorderedTime), PlaceholderDataType::freeFormText);
  // Whitespace is optional on both sides of the name, so { name } fits as well as {name}.
  EXPECT_EQ(regex(IcuPlaceholderPattern::unorderedString), R"(\{\s*[[:graph:]]+\s*\})");
}

}  // namespace placeholder_pattern_tests
}  // namespace tavrine::placeholder_pattern_tests
