/*
 * Pins the text layout, rounding and fallbacks of the hex colour functions, and the rounding of
 * macIdiomScale.
 */
#include "Tavrine/shared/ui/ColorHex.h"

#include <gtest/gtest.h>

#include "Tavrine/shared/ui/AppColors.h"

using namespace tavrine;

TEST(ColorHex, Writing) {
  EXPECT_EQ(hexString(QColor(255, 0, 0)), "FF0000");
  EXPECT_EQ(hexString(QColor(255, 0, 0), true), "FF0000FF");
  QColor half;
  // 0.5 x 255 is 127.5, which rounds away from zero to 128, hexadecimal 80.
  half.setRgbF(1, 0, 0, 0.5f);
  EXPECT_EQ(hexString(half, true), "FF000080");
  // Grey made without a colour space keeps its level, unlike the old writer's black.
  EXPECT_EQ(hexString(QColor(Qt::white)), "FFFFFF");
  // Extended-range components are clamped to two digits.
  EXPECT_EQ(hexString(QColor::fromRgbF(1.5f, -0.2f, 0.5f).toExtendedRgb()), "FF0080");
}

TEST(ColorHex, Reading) {
  const QColor expected(0x46, 0xA2, 0xFF);
  for (const char* text : {"#46a2ff", " 46A2FF\n", "46A2FF"}) EXPECT_EQ(colorWithHex(text), expected) << text;
  EXPECT_EQ(hexString(colorWithHex("46A2FF")), "46A2FF");
  const QColor withAlpha = colorWithHex("46A2FF80");
  EXPECT_EQ(withAlpha.alpha(), 128);
  EXPECT_EQ(colorWithHex("#FFF"), QColor(0, 0, 0));
  EXPECT_FALSE(colorWithHexOrNil("#FFF"));
  EXPECT_FALSE(colorWithHexOrNil("GGGGGG"));
  EXPECT_EQ(colorWithHex("GGGGGG"), QColor(0, 0, 0));
  // Six characters select RRGGBB, but the value is just 0x00FF00: red 0, green 255, blue 0.
  EXPECT_EQ(colorWithHex("FF00ZZ"), QColor(0, 255, 0));  // only FF00 scans
  // The prefix counts toward the six characters, so 0x46A2 is read as 0x0046A2.
  EXPECT_EQ(colorWithHex("0X46A2"), QColor(0, 0x46, 0xA2));
}

TEST(MacIdiomScale, Sizes) {
  // 36 x 0.77 is 27.72 and gives 28; 0.5 comes back unchanged.
  for (auto [in, out] : {std::pair{36.0, 28.0}, {30.0, 23.0}, {48.0, 37.0}, {6.0, 5.0}, {0.5, 0.5}}) {
    EXPECT_EQ(macIdiomScale(in), out) << in;
  }
}
