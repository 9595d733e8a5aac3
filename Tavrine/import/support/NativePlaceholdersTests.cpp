/*
 * Compares the one-pass bracketing with the detector's matches put through bracketPlaceholders,
 * for the same sample texts in all three styles.
 */
#include <gtest/gtest.h>

#include "Tavrine/import/formats/AndroidStringsXmlPlaceholderPattern.h"
#include "Tavrine/import/importers/FormatImporter.h"
#include "Tavrine/import/support/NativePlaceholders.h"
#include "Tavrine/translations/detection/BasePlaceholderDetector.h"

namespace tavrine {
namespace native_placeholders_tests {

// The one-pass bracketing gives what the detector's matches give.
TEST(NativePlaceholders, AgreeWithTheDetector) {
  // The samples include cut-off conversions, doubled percent signs and flags. The two with Arabic
  // digits inside a placeholder reach the fallback to the detector, while the non-ASCII letters in
  // the German greeting stand outside any placeholder and must not disturb the scan.
  const char* texts[] = {
      "", "plain", "100%", "%", "%%d", "%d of %d", "%1$s and %2$s", "%s %@ %1$@ %2$d", "%ld %lld %lu %li %lx",
      "%.2f %1$.2f %.f %1$.f %f %F", "%12$ld%3$u%I%D%U", "%1$", "%1$l", "%1$ls", "%.", "%.2", "%l", "50% off %",
      "%١$s %1$s", "%.٢f", "Grüße %@, %d neue", "%1$@%2$@%%", "%d%s%f%@%i", "%$s %-5d %05.1f",
      "%1$d %2$D %D %S %x %1$f %1$.2f %1$.f %1$ld", "Hallo %1$s, du hast %2$d Nachrichten", "%3$.2f%%",
  };
  for (const char* text : texts) {
    const std::string s(text);
    EXPECT_EQ(bracketNativePlaceholders(s, NativePlaceholderStyle::printf),
              bracketPlaceholders(s, detectPrintfStylePlaceholders(s)))
        << text;
    EXPECT_EQ(bracketNativePlaceholders(s, NativePlaceholderStyle::stringsFile),
              bracketPlaceholders(s, detectStringsFileStylePlaceholders(s)))
        << text;
    EXPECT_EQ(bracketNativePlaceholders(s, NativePlaceholderStyle::android),
              bracketPlaceholders(s, detectAndroidStylePlaceholders(s)))
        << text;
  }
  // A literal expectation, because the comparisons above would also hold if both sides made the
  // same mistake.
  EXPECT_EQ(bracketNativePlaceholders("%d of %d", NativePlaceholderStyle::printf), "[%d] of [%d]");
}

}  // namespace native_placeholders_tests
}  // namespace tavrine
