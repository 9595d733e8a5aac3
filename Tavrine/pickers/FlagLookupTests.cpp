// The flag rule every country, language and dialing-code row shares: special
// codes first (in any letter case), then the flag package, else nothing (the rows
// show the placeholder).
#include <gtest/gtest.h>

#include "CountryDatabase/FlagDrawing.h"
#include "Tavrine/pickers/CountryRows.h"

using namespace tavrine;

TEST(FlagLookup, SpecialCodesInAnyCaseThenThePackageThenNothing) {
  struct Case {
    const char* code;
    const char* sameAs;  // null: an image of its own; "": no image at all
  } cases[] = {
      {"_w", "_W"}, {"001", "_W"}, {"ac", "SH"}, {"TA", "SH"}, {"419", "ES"}, {"EA", "ES"}, {"003", "US"},
      {"DG", "IO"}, {"aq", "AQ"},  {"150", nullptr}, {"FR", nullptr}, {"QQ", ""},  // no flag in the package (it has one for ZZ)
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    const QImage image = countryFlagImage(c.code);
    if (c.sameAs && !*c.sameAs) {
      EXPECT_TRUE(image.isNull());
      continue;
    }
    ASSERT_FALSE(image.isNull());
    if (c.sameAs) {
      EXPECT_EQ(image, countryFlagImage(c.sameAs));
    }
  }
  // Ordinary codes are the package's business, not the special table's.
  EXPECT_FALSE(countries::specialFlagImage("FR", countries::FlagDrawingStyle::roundedRect));
  EXPECT_NE(countryFlagImage("FR"), countryFlagImage("DE"));
}
