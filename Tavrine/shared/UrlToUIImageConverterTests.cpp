/*
 * Runs the real codec and PDF renderer over small fixture files to check which inputs become an
 * image, which give nothing, and what is printed on failure. The test fixture shares one codec
 * between the PDF renderer and the converter. A grant that refuses every file replaces the default
 * one in the denial check. Standard output is captured around the failing calls because the
 * printed text is itself checked.
 */
#include "Tavrine/shared/UrlToUIImageConverter.h"

#include <gtest/gtest.h>

#include "platform/images/ImageCodecImpl.h"
#include "platform/strings/Strings.h"
#include "testsupport/TestSupport.h"

using namespace tavrine;

namespace {

class DenyAll : public FileAccessGrant {
 public:
  bool startAccessing(const std::filesystem::path&) const override { return false; }
  void stopAccessing(const std::filesystem::path&) const override {}
};

std::filesystem::path fixture(const char* name) {
  return tavrine::test::fixturePath(std::string("Tavrine/shared/testdata/") + name);
}

class Converter : public testing::Test {
 protected:
  // Must stay declared before converter: members initialise in declaration order, and converter is
  // built from this pointer.
  std::shared_ptr<platform::images::ImageCodecImpl> codec = std::make_shared<platform::images::ImageCodecImpl>();
  UrlToUIImageConverterImpl converter{std::make_shared<PdfToUIImageConverterImpl>(codec), codec};
};

}  // namespace

TEST_F(Converter, Bitmaps) {
  testing::internal::CaptureStdout();
  const auto png = converter.convert(fixture("red-4x3.png"), ImportableImageUti::png);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->width, 4);
  EXPECT_EQ(png->pixel(0, 0), 0xFF0000FFu);
  // The same file converted above gives nothing here, so the kind argument decides, not the
  // content.
  EXPECT_FALSE(converter.convert(fixture("red-4x3.png"), ImportableImageUti::unsupported));
  EXPECT_FALSE(converter.convert(fixture("not-an-image.png"), ImportableImageUti::png));
  // An unsupported kind and an undecodable bitmap fail silently, unlike broken documents.
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

  const UrlToUIImageConverterImpl denied(std::make_shared<PdfToUIImageConverterImpl>(codec), codec, std::make_shared<DenyAll>());
  EXPECT_FALSE(denied.convert(fixture("red-4x3.png"), ImportableImageUti::png));
}

TEST_F(Converter, DocumentsAndTheirErrors) {
  const auto svg = converter.convert(fixture("square.svg"), ImportableImageUti::svg);
  ASSERT_TRUE(svg);
  EXPECT_EQ(svg->width, 20);
  const auto pdf = converter.convert(fixture("two-pages.pdf"), ImportableImageUti::pdf);
  ASSERT_TRUE(pdf);
  EXPECT_EQ(pdf->width, 40);  // the first page only
  EXPECT_EQ(pdf->height, 30);

  testing::internal::CaptureStdout();
  EXPECT_FALSE(converter.convert(fixture("broken.svg"), ImportableImageUti::svg));
  EXPECT_FALSE(converter.convert(fixture("broken.pdf"), ImportableImageUti::pdf));
  const std::string out = testing::internal::GetCapturedStdout();
  // The message is looked up rather than spelled out, so rewording the translation does not break
  // the test.
  EXPECT_NE(out.find(platform::strings::localized("invalid_svg_image")), std::string::npos);
  EXPECT_NE(out.find(platform::strings::localized("invalid_pdf_document")), std::string::npos);
  EXPECT_NE(out.find("imageParsingError"), std::string::npos);
}
