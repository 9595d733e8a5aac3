/*
 * Turns a file on disk into an RGBA image according to the kind the caller names. convert asks the
 * access grant for the file, reads it whole into memory, passes the bytes to the codec or, for
 * PDF, to the PDF converter, and then ends the access. Failure is an empty result; a reason goes
 * at most to standard output, so the caller cannot tell failures apart.
 */
#include "Tavrine/shared/UrlToUIImageConverter.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "platform/images/ImageCodec.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

// An empty file gives an empty buffer, not std::nullopt; `why` is written only on failure.
std::optional<platform::images::Bytes> readAll(const std::filesystem::path& file, std::string* why) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    *why = std::strerror(errno);
    return std::nullopt;
  }
  platform::images::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    *why = "the file could not be read";
    return std::nullopt;
  }
  return bytes;
}

// Prints whatever the build configuration is, and sends nothing to the crash reporter.
void printParsingError(const std::string& text) {
  const std::string line = errorText(std::make_exception_ptr(TavrineError::imageParsingError(text)));
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

}  // namespace

PdfToUIImageConverterImpl::PdfToUIImageConverterImpl(std::shared_ptr<const platform::images::ImageCodec> codec)
    : codec_(std::move(codec)) {}

std::optional<platform::images::RgbaImage> PdfToUIImageConverterImpl::renderFirstPage(
    const platform::images::Bytes& document, int maxSide) const {
  return codec_->renderPdfFirstPage(document, maxSide);
}

// The error_code overload turns a file system error into false instead of an exception. Relative
// paths and directories are refused.
bool LocalFileAccessGrant::startAccessing(const std::filesystem::path& file) const {
  std::error_code ec;
  return file.is_absolute() && std::filesystem::is_regular_file(file, ec);
}

UrlToUIImageConverterImpl::UrlToUIImageConverterImpl(std::shared_ptr<const PdfToUIImageConverter> pdftoUIImageConverter,
                                                     std::shared_ptr<const platform::images::ImageCodec> codec,
                                                     std::shared_ptr<const FileAccessGrant> access)
    : pdftoUIImageConverter_(std::move(pdftoUIImageConverter)), codec_(std::move(codec)), access_(std::move(access)) {}

std::optional<platform::images::RgbaImage> UrlToUIImageConverterImpl::convert(const std::filesystem::path& file,
                                                                              ImportableImageUti kind) const {
  // A refused file returns before the switch, so stopAccessing is called only after access was
  // granted.
  if (!access_->startAccessing(file)) return std::nullopt;
  std::optional<platform::images::RgbaImage> image;
  std::string why;
  switch (kind) {
    case ImportableImageUti::png:
    case ImportableImageUti::jpeg:
    case ImportableImageUti::jpeg2000:
      // The printed line here covers a failed read only; an empty result from the codec is passed
      // on without one.
      if (auto bytes = readAll(file, &why)) {
        image = codec_->decode(*bytes);
      } else {
        printParsingError(why);
      }
      break;
    case ImportableImageUti::svg: {
      auto bytes = readAll(file, &why);
      if (bytes) image = codec_->renderSvg(*bytes);
      // A failed read and a failed rendering end here alike and print the same localized message.
      if (!image) printParsingError(platform::strings::localized("invalid_svg_image"));
      break;
    }
    case ImportableImageUti::pdf: {
      auto bytes = readAll(file, &why);
      if (bytes) image = pdftoUIImageConverter_->renderFirstPage(*bytes);
      if (!image) printParsingError(platform::strings::localized("invalid_pdf_document"));
      break;
    }
    case ImportableImageUti::unsupported:
      break;
  }
  // The cases break instead of returning so that control comes through here; a return inside the
  // switch would leave the access open.
  access_->stopAccessing(file);
  return image;
}

}  // namespace tavrine
