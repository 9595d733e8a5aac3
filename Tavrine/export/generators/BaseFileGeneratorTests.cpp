/*
 * Checks placeholder conversion and capitalization through the public functions, mostly as tables
 * of small texts. The last test runs placeholdersOf and the detector on the same texts and
 * compares what they report. It guards the shortcut that placeholdersOf takes for common forms: a
 * change to one reader that the other does not share shows up there.
 */
#include <gtest/gtest.h>

#include "Tavrine/export/generators/BaseFileGenerator.h"
#include "Tavrine/translations/detection/BasePlaceholderDetector.h"

#include <algorithm>

namespace tavrine::base_file_generator_tests {
namespace base_file_generator_tests {

// Sets the pattern on otherwise default options, so the rows differ in text and style alone.
std::string convert(const std::string& text, SupportedPlaceholderPattern style) {
  ExportFileSpecsViewModel options;
  options.placeHolderPattern = style;
  return BaseFileGeneratorImpl().convertPlaceholders(text, options);
}

TEST(BaseFileGenerator, ConvertsBracketedPlaceholdersPerStyle) {
  using S = SupportedPlaceholderPattern;
  // Several rows pin down details that are easy to undo. '[%0$s]' loses its position, '[%.0f]'
  // keeps its zero precision and '[%S]' gives a small 's'. '[%1$f]' stays as it is in iOS style,
  // because it is not read as a placeholder. '[{0}]' loses its brackets in ICU style but keeps
  // them in printf style.
  struct Row {
    std::string text;
    S style;
    std::string expected;
  } rows[] = {
      {"Hello", S::iosStyle, "Hello"},
      {"Hello", S::icuStyle, "Hello"},
      {"[%1$s:name] has [%d] items", S::tavrineStyle, "[%1$s:name] has [%d] items"},
      {"[%1$s:name] has [%d] items", S::noPattern, "[%1$s:name] has [%d] items"},
      {"[%1$s:name] has [%2$d:count] items", S::iosStyle, "%1$@ has %2$d items"},
      {"[%1$s:name] has [%2$d:count] items", S::androidStyle, "%1$s has %2$d items"},
      {"[%1$s:name] has [%2$d:count] items", S::icuStyle, "{name} has {count, number} items"},
      // Length and sign as written: a long or unsigned argument read as int is a corrupted format.
      {"[%2$lld:total]", S::printfStyle, "%2$lld"},
      {"[%ld] [%li] [%lu] [%u] [%i]", S::printfStyle, "%ld %li %lu %u %i"},
      {"[%1$lu] of [%2$lld:n]", S::iosStyle, "%1$lu of %2$lld"},
      {"[%lu] [%.2lf]", S::androidStyle, "%d %.2f"},
      {"[%.2f] and [%f]", S::printfStyle, "%.2f and %f"},
      {"[%.0f] [%lf]", S::printfStyle, "%.0f %lf"},
      // Brackets that were in the file stay.
      {"trap_list[[%d]] and [[%1$s]]", S::printfStyle, "trap_list[%d] and [%1$s]"},
      {"[[%s]]", S::icuStyle, "[{placeholder}]"},
      {"[%dts]", S::iosStyle, "%@"},
      {"[%dts]", S::androidStyle, "%s"},
      {"[%0$s]", S::iosStyle, "%@"},
      {"[%S]", S::printfStyle, "%s"},
      {"[%DTS:when]", S::icuStyle, "{when, date, short}"},
      {"[%d]", S::icuStyle, "{count, number}"},
      {"'[{0}]' of [{name}] [x]", S::icuStyle, "'{0}' of {name} [x]"},
      {"'[{0}]'", S::printfStyle, "'[{0}]'"},
      {"[%.1f:distance]", S::icuStyle, "{distance, number}"},
      {"[%dtl:due]", S::icuStyle, "{due, date, long}"},
      {"[%dtf]", S::icuStyle, "{placeholder, date, full}"},
      {"[%s]", S::icuStyle, "{placeholder}"},
      {"[%dtc\"yyyy-MM-dd\":due]", S::icuStyle, "{due, date, yyyy-MM-dd}"},
      {"[%1$f] and [note]", S::iosStyle, "[%1$f] and [note]"},
      {"\xC3\xA9 [%s] \xC3\xA8 [%d]", S::iosStyle, "\xC3\xA9 %@ \xC3\xA8 %d"},
  };
  // EXPECT lets the remaining rows run after a mismatch, and the streamed text tells which row
  // failed.
  for (const auto& row : rows) EXPECT_EQ(convert(row.text, row.style), row.expected) << row.text;
}

TEST(BaseFileGenerator, CapitalizesOutsidePlaceholders) {
  const BaseFileGeneratorImpl generator;
  EXPECT_EQ(generator.capitalize("hello [%d] world", CapitalizationOption::upperCase, "en"), "HELLO [%d] WORLD");
  // '[%S]' keeps its capital while the word before it is lower-cased.
  EXPECT_EQ(generator.capitalize("HeLLo [%S]", CapitalizationOption::lowerCase, "en"), "hello [%S]");
  EXPECT_EQ(generator.capitalize("good day", CapitalizationOption::capitalizeEachWord, "en"), "Good Day");
  EXPECT_EQ(generator.capitalize("As Is", CapitalizationOption::original, "en"), "As Is");
}

// The direct reading of the common forms must agree with the detector.
TEST(BaseFileGenerator, PlaceholderReadingAgreesWithTheDetector) {
  // Mixes texts the direct reader accepts with ones it must hand over: '[%1$s:]' has an empty
  // label, '[%lllu]' one 'l' too many, '[%12345678901$s]' too many digits, and '[%d' no closing
  // bracket.
  for (const char* text :
       {"[%s]", "a [%1$@] b [%2$d]", "[%lld:count] [%LLU]", "[%3$S:name]", "[%1$s:]", "[%x]", "[%1$]", "[%lllu]",
        "[%.2f] and [%s]", "[%dt]", "100 [%", "[%d", "[%[%s]]", "[%12345678901$s]", "[%1$s:név]", "[%d:a_b1]",
        "Grüße [%1$@], [%2$ld] neu", "[[%s]]", "[%i][%u]"}) {
    SCOPED_TRACE(text);
    auto expected = detectTavrineStylePlaceholders(text);
    auto actual = placeholdersOf(text);
    // The order in which a reader reports placeholders is not under test, so both lists are sorted
    // by start.
    const auto byStart = [](const auto& a, const auto& b) { return a.range.start < b.range.start; };
    std::sort(expected.begin(), expected.end(), byStart);
    std::sort(actual.begin(), actual.end(), byStart);
    // This has to be an ASSERT because the loop indexes both lists. A mismatch ends the whole
    // test, and SCOPED_TRACE names the text at fault.
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i) {
      EXPECT_EQ(actual[i].range, expected[i].range);
      EXPECT_EQ(actual[i].order, expected[i].order);
      EXPECT_EQ(actual[i].dataType, expected[i].dataType);
      EXPECT_EQ(actual[i].label, expected[i].label);
      EXPECT_EQ(actual[i].decimalPlaces, expected[i].decimalPlaces);
    }
  }
}

}  // namespace base_file_generator_tests
}  // namespace tavrine::base_file_generator_tests
