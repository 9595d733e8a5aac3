/*
 * Runs the compressor with the real codec on generated images and decodes the results to check
 * their dimensions. The cases cover fitting, the first pass that is good enough, and the two
 * searches, by JPEG quality and by PNG resolution.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "Tavrine/storage/ImageCompressor.h"
#include "platform/images/ImageCodecImpl.h"

namespace tavrine {
namespace {

using platform::images::RgbaImage;

// A gradient under pixel noise: it compresses, but not to nothing.
RgbaImage noisyImage(int width, int height) {
  RgbaImage image{width, height, {}};
  image.pixels.resize(std::size_t(width) * height * 4);
  // A fixed seed gives the same pixels, and so the same sizes, on every run.
  std::uint32_t seed = 12345;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &image.pixels[(std::size_t(y) * width + x) * 4];
      for (int c = 0; c < 3; ++c) {
        seed = seed * 1664525u + 1013904223u;
        // Stays within a byte: the gradient part reaches at most (254 + 120) / 2 = 187, and the
        // top six bits of the seed add at most 63, which makes 250.
        p[c] = std::uint8_t((x * 255 / width + c * 60) / 2 + (seed >> 26));
      }
      p[3] = 255;
    }
  }
  return image;
}

class ImageCompressorTest : public ::testing::Test {
 protected:
  std::shared_ptr<platform::images::ImageCodecImpl> codec = std::make_shared<platform::images::ImageCodecImpl>();
  ImageCompressorImpl compressor{codec};

  RgbaImage decoded(const platform::images::Bytes& bytes) const {
    auto image = codec->decode(bytes);
    EXPECT_TRUE(image);
    // An undecodable result is reported above and then stands in as an empty image, so the
    // caller's checks fail instead of reading an absent value.
    return image.value_or(RgbaImage{});
  }
};

TEST_F(ImageCompressorTest, FittingKeepsTheAspectRatioWithinTheLongestSide) {
  struct Row {
    int width, height, fittedWidth, fittedHeight;
  } rows[] = {{4000, 3000, 2048, 1536}, {1000, 3000, 683, 2048}, {3000, 3000, 2048, 2048}, {800, 600, 800, 600}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.width);
    const auto jpeg = compressor.resizedJpegData(noisyImage(row.width, row.height), 2048, 2048, 0.5);
    ASSERT_TRUE(jpeg);
    const auto image = decoded(*jpeg);
    EXPECT_EQ(image.width, row.fittedWidth);
    EXPECT_EQ(image.height, row.fittedHeight);
  }
}

TEST_F(ImageCompressorTest, SmallImageIsTheFirstPassAndNonImageKindsGiveNothing) {
  const auto small = noisyImage(64, 48);
  const auto jpeg = compressor.compress(small, UploadFileKind::screenshot, 512);
  ASSERT_TRUE(jpeg);
  // JPEG input is redrawn even when it fits, so equal bytes also show that drawing at the same
  // size leaves the pixels as they were.
  EXPECT_EQ(*jpeg, *codec->encodeJpeg(small, 0.85));
  const auto png = compressor.compress(small, UploadFileKind::projectIcon, 128);
  ASSERT_TRUE(png);
  EXPECT_EQ(*png, *codec->encodePng(small));

  EXPECT_FALSE(compressor.compress(small, UploadFileKind::zipArchive, 512));
  EXPECT_FALSE(compressor.compress(RgbaImage{}, UploadFileKind::screenshot, 512));
}

TEST_F(ImageCompressorTest, LargeJpegSearchesQualityIntoTheBudgetBand) {
  const auto image = noisyImage(1600, 1200);
  // A budget that a middling quality of the search's start reaches, so the band is within reach.
  const auto middling = codec->encodeJpeg(decoded(*codec->encodeJpeg(image, 0.5)), 0.25);
  ASSERT_TRUE(middling);
  // Rounding down to whole KB puts the middling size less than 1024 bytes above the target, within
  // the tolerance once the budget is 5 KB or more.
  const std::int64_t budget = std::int64_t(middling->size()) / 1024;
  // The first pass is over the band, so the search runs.
  ASSERT_GT(std::int64_t(codec->encodeJpeg(image, 0.85)->size()), budget * 1024 + (budget / 5) * 1024);
  const auto out = compressor.compress(image, UploadFileKind::messageImage, budget);
  ASSERT_TRUE(out);
  const auto n = std::int64_t(out->size());
  EXPECT_GE(n, budget * 1024 - (budget / 5) * 1024);
  EXPECT_LE(n, budget * 1024 + (budget / 5) * 1024);
  // The JPEG search changes quality only, so the width that fitted at first is kept.
  EXPECT_EQ(decoded(*out).width, 1600);
}

TEST_F(ImageCompressorTest, LargeIconShrinksByResolutionAndStaysPng) {
  const auto image = noisyImage(3000, 2000);
  const auto out = compressor.compress(image, UploadFileKind::platformIcon, 128);
  ASSERT_TRUE(out);
  ASSERT_GE(out->size(), 8u);
  EXPECT_EQ((*out)[1], 'P');  // a PNG signature
  const auto result = decoded(*out);
  // The search starts from a PNG bounded to 1024 x 1024 and cannot grow beyond it.
  EXPECT_LE(result.width, 1024);
  // Whole pixels shift the ratio slightly: 3000 x 2000 bounded to 1024 gives 1024 x 683, or 1.499.
  EXPECT_NEAR(double(result.width) / result.height, 1.5, 0.01);
  // Compared with the first pass, which fits the image to 2048 x 1365. The band itself is not
  // checked, as the search may end outside it after six tries.
  EXPECT_LT(out->size(), codec->encodePng(*codec->scaledToFit(image, 2048, 1365))->size());
}

}  // namespace
}  // namespace tavrine
