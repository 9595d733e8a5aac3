/*
 * Checks that progress and the image object both count when sample items are compared, and that
 * the two float zeros give one item.
 */
#include "Tavrine/key/metadata/PlaceholderContentViewModel.h"

#include <gtest/gtest.h>

namespace tavrine::placeholder_content_view_model_tests {
namespace placeholder_content_view_model_tests {

TEST(PlaceholderContentViewModelTests, ProgressAndImageDecideIdentity) {
  const auto image = std::make_shared<const platform::images::RgbaImage>(platform::images::RgbaImage::filled(1, 1, 0, 0, 0));
  const PlaceholderContentViewModel half{"t", "d", image, 0.5f};
  const PlaceholderContentViewModel quarter{"t", "d", image, 0.25f};
  EXPECT_NE(half, quarter);

  const PlaceholderContentViewModel zero{"t", "d", image, 0.0f};
  // -0.0f == 0.0f holds for floats, so the items are equal and their hashes have to agree.
  const PlaceholderContentViewModel negativeZero{"t", "d", image, -0.0f};
  EXPECT_EQ(zero, negativeZero);
  EXPECT_EQ(std::hash<PlaceholderContentViewModel>{}(zero), std::hash<PlaceholderContentViewModel>{}(negativeZero));

  // Another image object with the same pixels is another image.
  const auto copy = std::make_shared<const platform::images::RgbaImage>(*image);
  // Texts and progress match `zero`, so only the pointer can differ. The outer parentheses keep
  // the commas from splitting the macro's arguments.
  EXPECT_NE(zero, (PlaceholderContentViewModel{"t", "d", copy, 0.0f}));
}

}  // namespace placeholder_content_view_model_tests
}  // namespace tavrine::placeholder_content_view_model_tests
