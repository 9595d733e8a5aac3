/*
 * Checks that the locale decides the order of a name's two parts while the script of the letters
 * decides the spacing. The first test runs the free function over a table of names; the second
 * goes through PersonNameFormatterImpl, which passes its own locale on to that function.
 */
#include "Tavrine/shared/PersonName.h"

#include <gtest/gtest.h>

namespace tavrine {
namespace {

// Order and spacing are separate decisions: "Grace", "Hopper" under zh_Hans_CN gives "Hopper
// Grace", family name first yet spaced. A missing part must leave no stray space.
TEST(PersonName, TheLocaleDecidesWhichPartComesFirst) {
  const struct {
    const char* locale;
    const char* first;
    const char* last;
    const char* shown;
  } cases[] = {
      {"en_US", "Grace", "Hopper", "Grace Hopper"},
      {"de_DE", "Anna", "Berg", "Anna Berg"},
      {"hu_HU", "Ern\u0151", "Rubik", "Rubik Ern\u0151"},
      {"vi_VN", "Minh", "Nguy\u1EC5n", "Nguy\u1EC5n Minh"},
      {"ja_JP", "\u592A\u90CE", "\u5C71\u7530", "\u5C71\u7530\u592A\u90CE"},   // run together
      {"ko_KR", "\uAE38\uB3D9", "\uD64D", "\uD64D\uAE38\uB3D9"},
      {"zh_Hans_CN", "Grace", "Hopper", "Hopper Grace"},                 // Latin letters keep their space
      {"ja_JP", "", "\u5C71\u7530", "\u5C71\u7530"},
      {"en_US", "Grace", "", "Grace"},
      {"ko_KR", "", "", ""},
  };
  // The locale is printed on a mismatch, and the loop goes on to the remaining rows.
  for (const auto& c : cases) EXPECT_EQ(personDisplayName(c.first, c.last, c.locale), c.shown) << c.locale;
}

TEST(PersonName, TheFormatterWritesNamesAsItsLocaleDoes) {
  const PersonNameFormatterImpl english(PersonNameComponentsFormatter{"en_GB"});
  const PersonNameFormatterImpl hungarian(PersonNameComponentsFormatter{"hu_HU"});
  const PersonNameFormatterImpl japanese(PersonNameComponentsFormatter{"ja_JP"});
  EXPECT_EQ(english.format("Grace", "Hopper"), "Grace Hopper");
  EXPECT_EQ(hungarian.format("Ern\u0151", "Rubik"), "Rubik Ern\u0151");
  EXPECT_EQ(japanese.format("\u592A\u90CE", "\u5C71\u7530"), "\u5C71\u7530\u592A\u90CE");
  EXPECT_EQ(english.format("", ""), "");
  // Without a locale of its own it follows the process's, as the free function does.
  EXPECT_EQ(PersonNameFormatterImpl().format("Grace", "Hopper"), personDisplayName("Grace", "Hopper"));
}

}  // namespace
}  // namespace tavrine
