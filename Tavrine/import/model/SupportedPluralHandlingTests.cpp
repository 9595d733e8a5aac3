/*
 * Pins the raw numbers, the ends of the case list, and a few names and placeholder styles of the
 * plural handlings.
 */
#include <gtest/gtest.h>

#include "Tavrine/import/model/SupportedPluralHandling.h"

namespace tavrine {
namespace supported_plural_handling_tests {

TEST(SupportedPluralHandlingTest, StoredNumbersNamesAndStyles) {
  EXPECT_EQ(fromRaw<SupportedPluralHandling>(81), SupportedPluralHandling::xcodeStringCatalog);
  // No row has the number 1, though it is the position of iosStringsDict in the enumeration; a
  // lookup that merely cast the number would fail here.
  EXPECT_FALSE(fromRaw<SupportedPluralHandling>(1).has_value());
  EXPECT_EQ(toRaw(SupportedPluralHandling::android), 6);
  EXPECT_EQ(allCases<SupportedPluralHandling>().front(), SupportedPluralHandling::iosStrings);
  EXPECT_EQ(allCases<SupportedPluralHandling>().back(), SupportedPluralHandling::none);
  EXPECT_FALSE(documentationUrl(SupportedPluralHandling::none).has_value());
  EXPECT_EQ(name(SupportedPluralHandling::po), "PO (Portable Object)");
  using P = SupportedPlaceholderPattern;
  // Vector equality covers the order of the styles as well.
  EXPECT_EQ(placeholderPatterns(SupportedPluralHandling::po), (std::vector<P>{P::printfStyle, P::noPattern}));
  EXPECT_EQ(placeholderPatterns(SupportedPluralHandling::json),
            (std::vector<P>{P::printfStyle, P::tavrineStyle, P::noPattern}));
}

}  // namespace supported_plural_handling_tests
}  // namespace tavrine
