#pragma once
// A dropped or picked file as an image: bitmaps decoded, SVG rendered, the
// first page of a PDF rendered; nothing for anything else. Reads the file
// only while access to it is granted, and never changes it. Stateless;
// safe from any thread.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/shared/coded/ImportableImageUti.h"
#include "platform/images/ImageCodec.h"
#include "platform/images/RgbaImage.h"

namespace tavrine {

// Renders page 1 of a PDF document at its media-box size, scaled down to fit maxSide.
class PdfToUIImageConverter {
 public:
  virtual ~PdfToUIImageConverter() = default;
  virtual std::optional<platform::images::RgbaImage> renderFirstPage(
      const platform::images::Bytes& document, int maxSide = platform::images::ImageCodec::kMaxSide) const = 0;
};

class PdfToUIImageConverterImpl : public PdfToUIImageConverter {
 public:
  explicit PdfToUIImageConverterImpl(std::shared_ptr<const platform::images::ImageCodec> codec);
  std::optional<platform::images::RgbaImage> renderFirstPage(
      const platform::images::Bytes& document, int maxSide = platform::images::ImageCodec::kMaxSide) const override;

 private:
  std::shared_ptr<const platform::images::ImageCodec> codec_;
};

// Access to a file the user handed over (a drop or a pick). The desktop grants
// a local, regular, readable file; a sandboxed build would ask its portal.
class FileAccessGrant {
 public:
  virtual ~FileAccessGrant() = default;
  virtual bool startAccessing(const std::filesystem::path& file) const = 0;
  virtual void stopAccessing(const std::filesystem::path& file) const = 0;
};

class LocalFileAccessGrant : public FileAccessGrant {
 public:
  bool startAccessing(const std::filesystem::path& file) const override;
  void stopAccessing(const std::filesystem::path&) const override {}
};

class UrlToUIImageConverter {
 public:
  virtual ~UrlToUIImageConverter() = default;
  virtual std::optional<platform::images::RgbaImage> convert(const std::filesystem::path& file,
                                                             ImportableImageUti kind) const = 0;
};

class UrlToUIImageConverterImpl : public UrlToUIImageConverter {
 public:
  UrlToUIImageConverterImpl(std::shared_ptr<const PdfToUIImageConverter> pdftoUIImageConverter,
                            std::shared_ptr<const platform::images::ImageCodec> codec,
                            std::shared_ptr<const FileAccessGrant> access = std::make_shared<LocalFileAccessGrant>());
  // Prints imageParsingError to standard output when a file cannot be read,
  // an SVG cannot be loaded or a PDF has no first page.
  std::optional<platform::images::RgbaImage> convert(const std::filesystem::path& file,
                                                     ImportableImageUti kind) const override;

 private:
  std::shared_ptr<const PdfToUIImageConverter> pdftoUIImageConverter_;
  std::shared_ptr<const platform::images::ImageCodec> codec_;
  std::shared_ptr<const FileAccessGrant> access_;
};

}  // namespace tavrine
