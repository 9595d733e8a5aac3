/*
 * Exercises the codec end to end on pictures and documents built in memory, so the expected pixels
 * can be worked out by hand. Helpers make a gradient bitmap and a minimal PDF, and the tests pass
 * them through encoding, decoding, scaling and rendering. Lossless paths are compared for
 * equality, lossy ones through a tolerance per channel. Input that is damaged, empty or oversized
 * for decoding must give an empty optional.
 */
#include "platform/images/ImageCodecImpl.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <webp/encode.h>

#include <cstdlib>
#include <string>

using namespace platform::images;

namespace image_codec_impl_tests {

// The span borrows the string's memory. A temporary argument therefore works only when the codec
// call is part of the same full expression.
std::span<const std::uint8_t> bytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// A small picture with a gradient, so that codecs have something to lose.
RgbaImage gradient(int w, int h, bool alpha) {
  // The fill is opaque, so filled() leaves hasAlphaChannel false; the flag must be set by hand for
  // the alpha case.
  RgbaImage image = RgbaImage::filled(w, h, 0, 0, 0);
  image.hasAlphaChannel = alpha;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // With alpha, w must be at least 2, or the division is by zero. For w = 32 alpha runs from 1
      // at x = 0 to 255 at x = 31, so no pixel is fully clear.
      std::uint32_t a = alpha ? 1 + x * 254 / (w - 1) : 255;  // lossless WebP may alter fully clear pixels
      image.setPixel(x, y, std::uint32_t(x * 255 / w) << 24 | std::uint32_t(y * 255 / h) << 16 | 0x80u << 8 | a);
    }
  }
  return image;
}

// Compares the four packed bytes one by one, since a difference of the whole words would let a
// small change in red outweigh a large one in alpha.
bool closeTo(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > tolerance) return false;
  }
  return true;
}

// A PDF whose pages have the given sizes, each with a red 50 x 50 square at the origin.
std::string makePdf(const std::vector<std::pair<int, int>>& pages) {
  std::vector<std::string> objects;
  std::string kids;
  // Objects 1 and 2 are the catalog and the page tree. Page i then takes number 3 + 2i and its
  // content stream the next one, so two pages give Kids "3 0 R 5 0 R" with contents 4 and 6.
  int first = 3;
  for (size_t i = 0; i < pages.size(); ++i) {
    int page = first + int(i) * 2;
    kids += std::to_string(page) + " 0 R ";
  }
  objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  for (size_t i = 0; i < pages.size(); ++i) {
    int content = first + int(i) * 2 + 1;
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + std::to_string(pages[i].first) + " " +
                      std::to_string(pages[i].second) + "] /Contents " + std::to_string(content) + " 0 R >>");
    std::string stream = "1 0 0 rg 0 0 50 50 re f";
    // The objects must be appended in the order of the numbers computed above, as the writing loop
    // numbers them by position.
    objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream");
  }
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    // The offset is taken before the object is written, because the xref table points at its first
    // byte. Object 1 starts at 9, the length of the header line.
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  size_t xref = pdf.size();
  // The table also counts the free entry 0, hence size() + 1: two pages make 6 objects and 7
  // entries.
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t offset : offsets) {
    char line[32];
    // A PDF xref entry is exactly 20 bytes long, so the zero padding and the space before the
    // newline matter.
    std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
    pdf += line;
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

TEST(ImageCodecImpl, PngRoundTripKeepsPixelsAndAlpha) {
  ImageCodecImpl codec;
  for (bool alpha : {true, false}) {
    auto original = gradient(32, 16, alpha);
    auto png = codec.encodePng(original);
    ASSERT_TRUE(png);
    EXPECT_EQ(sniffImageFormat(*png), ImageFormat::png);
    auto decoded = codec.decode(*png);
    ASSERT_TRUE(decoded);
    // Equality covers hasAlphaChannel as well as size and pixels, so an opaque picture must not
    // come back marked as having alpha.
    EXPECT_EQ(*decoded, original) << "alpha " << alpha;
  }
  // Fully transparent pixels survive too.
  auto clear = RgbaImage::filled(4, 4, 0, 0, 0, 0);
  auto decoded = codec.decode(*codec.encodePng(clear));
  EXPECT_TRUE(decoded->hasAlphaChannel);
  EXPECT_TRUE(hasTransparentPixels(*decoded));
}

TEST(ImageCodecImpl, JpegHasNoAlphaAndFollowsQuality) {
  ImageCodecImpl codec;
  auto original = gradient(64, 64, true);
  auto best = codec.encodeJpeg(original, 1.0);
  auto worst = codec.encodeJpeg(original, 0.05);
  ASSERT_TRUE(best && worst);
  EXPECT_EQ(sniffImageFormat(*best), ImageFormat::jpeg);
  EXPECT_LT(worst->size(), best->size());
  auto decoded = codec.decode(*best);
  ASSERT_TRUE(decoded);
  EXPECT_FALSE(decoded->hasAlphaChannel);
  EXPECT_FALSE(hasTransparentPixels(*decoded));
  EXPECT_EQ(decoded->width, 64);
  // Alpha is dropped without blending. The source pixel has red 79 and alpha 81; blended over
  // black its red would be about 25, far outside the tolerance of 8. The | 0xff makes the expected
  // pixel opaque.
  EXPECT_TRUE(closeTo(decoded->pixel(20, 40), original.pixel(20, 40) | 0xff, 8));
}

TEST(ImageCodecImpl, DecodesWebpWithAndWithoutAlpha) {
  ImageCodecImpl codec;
  auto original = gradient(16, 8, true);
  uint8_t* out = nullptr;
  size_t size = WebPEncodeLosslessRGBA(original.pixels.data(), 16, 8, 16 * 4, &out);
  ASSERT_GT(size, 0u);
  // libwebp allocates the output buffer, so the bytes are copied out before WebPFree releases it.
  std::vector<std::uint8_t> lossless(out, out + size);
  WebPFree(out);
  auto decoded = codec.decode(lossless);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(sniffImageFormat(lossless), ImageFormat::webp);
  EXPECT_EQ(*decoded, original);

  // Three bytes per pixel and no alpha; 200 is 0xc8, which gives the expected 0xc8c8c8ff below.
  // The encoding is lossy, hence the tolerance.
  std::vector<std::uint8_t> rgb(16 * 8 * 3, 200);
  size = WebPEncodeRGB(rgb.data(), 16, 8, 16 * 3, 90, &out);
  std::vector<std::uint8_t> lossy(out, out + size);
  WebPFree(out);
  decoded = codec.decode(lossy);
  ASSERT_TRUE(decoded);
  EXPECT_FALSE(decoded->hasAlphaChannel);
  EXPECT_TRUE(closeTo(decoded->pixel(3, 3), 0xc8c8c8ff, 4));
}

TEST(ImageCodecImpl, RefusesWhatIsNoImage) {
  ImageCodecImpl codec;
  auto png = *codec.encodePng(gradient(32, 32, false));
  auto jpeg = *codec.encodeJpeg(gradient(32, 32, false), 0.9);
  // Both cut files keep their leading signature, so recognising the format is not enough to pass:
  // the decoder has to notice the missing data.
  std::vector<std::uint8_t> cutPng(png.begin(), png.begin() + png.size() / 2);
  std::vector<std::uint8_t> cutJpeg(jpeg.begin(), jpeg.begin() + 20);
  auto vec = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
  // The explicit length keeps the zero bytes; built from the literal alone, the string would end
  // after 5 characters.
  auto fakeWebp = vec(std::string("RIFF\x10\0\0\0WEBPVP8 garbage", 22));
  for (const auto& bad : {std::vector<std::uint8_t>{}, cutPng, cutJpeg, fakeWebp, vec("just text, named like a .png")}) {
    EXPECT_FALSE(codec.decode(bad)) << bad.size();
  }
  // Too large a side is refused before any pixel memory is taken.
  auto wide = codec.encodePng(RgbaImage::filled(ImageCodec::kMaxSide + 1, 1, 1, 2, 3));
  ASSERT_TRUE(wide);
  EXPECT_FALSE(codec.decode(*wide));
  EXPECT_FALSE(codec.encodePng(RgbaImage{}));
  // A 2x2 image needs 16 bytes but has 3, so the encoder must compare the buffer with the
  // dimensions.
  RgbaImage broken{2, 2, Bytes(3), false};
  EXPECT_FALSE(codec.encodeJpeg(broken, 1.0));
}

TEST(ImageCodecImpl, ScalesDownToFitKeepingTheAspectRatio) {
  ImageCodecImpl codec;
  // The cases cover a limit on either side, rounding (1000 * 2048 / 3000 = 682.67 becomes 683), a
  // picture that already fits and is not enlarged, and a height of 0.01 that is kept at 1.
  struct Case {
    int w, h, maxW, maxH, wantW, wantH;
  } cases[] = {
      {400, 200, 100, 100, 100, 50}, {200, 400, 100, 100, 50, 100}, {3000, 1000, 2048, 2048, 2048, 683},
      {50, 40, 100, 100, 50, 40},    {1000, 1, 10, 10, 10, 1},
  };
  for (const auto& c : cases) {
    auto scaled = codec.scaledToFit(RgbaImage::filled(c.w, c.h, 10, 200, 30, 255), c.maxW, c.maxH);
    ASSERT_TRUE(scaled);
    EXPECT_EQ(scaled->width, c.wantW) << c.w << "x" << c.h;
    EXPECT_EQ(scaled->height, c.wantH) << c.w << "x" << c.h;
    EXPECT_TRUE(closeTo(scaled->pixel(0, 0), 0x0ac81eff, 1));
  }
  auto translucent = codec.scaledToFit(RgbaImage::filled(40, 40, 255, 0, 0, 128), 10, 10);
  EXPECT_TRUE(translucent->hasAlphaChannel);
  // Red stays at 255 beside alpha 128, so the result is straight alpha; premultiplied, red would
  // be about 128.
  EXPECT_TRUE(closeTo(translucent->pixel(5, 5), 0xff000080, 2));
  EXPECT_FALSE(codec.scaledToFit(gradient(4, 4, false), 0, 10));
}

TEST(ImageCodecImpl, RendersSvgDocuments) {
  ImageCodecImpl codec;
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="20">
    <rect x="0" y="0" width="20" height="20" fill="#0000ff"/></svg>)";
  auto image = codec.renderSvg(bytesOf(svg));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 40);
  EXPECT_EQ(image->height, 20);
  EXPECT_TRUE(image->hasAlphaChannel);
  EXPECT_EQ(image->pixel(10, 10), 0x0000ffffu);
  // Only alpha is checked, as the colour beneath a fully clear pixel has no visible meaning.
  EXPECT_EQ(image->pixel(30, 10) & 0xff, 0u);

  EXPECT_FALSE(codec.renderSvg(bytesOf("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\"><rect")));
  EXPECT_FALSE(codec.renderSvg(bytesOf("not svg")));
  // A huge declared size renders scaled down to the cap.
  auto huge = codec.renderSvg(bytesOf(R"(<svg xmlns="http://www.w3.org/2000/svg" width="100000" height="10"/>)"));
  ASSERT_TRUE(huge);
  EXPECT_EQ(huge->width, ImageCodec::kMaxSide);
  auto capped = codec.renderSvg(bytesOf(svg), 10);
  ASSERT_TRUE(capped);
  EXPECT_EQ(capped->width, 10);
  EXPECT_EQ(capped->height, 5);
}

TEST(ImageCodecImpl, SvgDrawsNothingFromOutsideTheDocument) {
  ImageCodecImpl codec;
  // Despite its name, this is the path of a file holding white pixels.
  const std::string red = (std::filesystem::temp_directory_path() / "tavrine-svg-outside.png").string();
  RgbaImage outside;
  outside.width = outside.height = 4;
  outside.pixels.assign(4 * 4 * 4, 0xff);  // opaque white
  auto png = codec.encodePng(outside);
  ASSERT_TRUE(png);
  // The temporary stream closes at the end of this statement, so the file is complete before
  // rendering. It has to exist, or the blank areas would prove nothing.
  std::ofstream(red, std::ios::binary).write(reinterpret_cast<const char*>(png->data()),
                                             static_cast<std::streamsize>(png->size()));
  // The file is referenced twice, as a plain path in xlink:href and as a file URL in href, and
  // each image covers its own half of the 20x10 picture.
  const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink"
      width="20" height="10"><image x="0" y="0" width="10" height="10" xlink:href=")" + red + R"("/>
      <image x="10" y="0" width="10" height="10" href="file://)" + red + R"("/>
      <script>alert(1)</script><rect x="0" y="0" width="1" height="1" fill="#00ff00"/></svg>)";
  auto image = codec.renderSvg(bytesOf(svg));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixel(5, 5) & 0xff, 0u);  // nothing drawn where the file would be
  EXPECT_EQ(image->pixel(15, 5) & 0xff, 0u);
  EXPECT_EQ(image->pixel(0, 0), 0x00ff00ffu);  // the document's own shapes stay
  std::filesystem::remove(red);
}

TEST(ImageCodecImpl, RendersTheFirstPdfPageOnly) {
  ImageCodecImpl codec;
  // The pages differ in size, so a result of 200x100 shows which one was drawn, at one pixel per
  // PDF unit.
  auto image = codec.renderPdfFirstPage(bytesOf(makePdf({{200, 100}, {300, 300}})));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width, 200);
  EXPECT_EQ(image->height, 100);
  // The square sits at the page's bottom left; the rest stays transparent.
  EXPECT_TRUE(closeTo(image->pixel(10, 90), 0xff0000ff, 2));
  // PDF counts y from the bottom, so the square fills rows 50 to 99 and columns 0 to 49; this
  // point lies outside it.
  EXPECT_EQ(image->pixel(150, 20) & 0xff, 0u);

  EXPECT_FALSE(codec.renderPdfFirstPage(bytesOf(makePdf({}))));
  EXPECT_FALSE(codec.renderPdfFirstPage(bytesOf("%PDF-1.4\nbroken")));
  EXPECT_FALSE(codec.renderPdfFirstPage(bytesOf("")));
}

}  // namespace image_codec_impl_tests
