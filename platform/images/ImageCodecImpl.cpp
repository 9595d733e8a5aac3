/*
 * Decodes, encodes, scales and renders images through Qt, libwebp and poppler, with RgbaImage as
 * the common form: tightly packed RGBA rows with unmultiplied alpha. Decoding picks its reader by
 * signature and checks the declared size before it decodes pixels. Encoding and scaling enter Qt
 * through toQImage, which refuses a buffer that does not match its dimensions, and Qt results
 * return through fromQImage. The renderers settle the fitted size before they draw. Nothing is
 * kept between calls except poppler's silenced message handler.
 */
#include "platform/images/ImageCodecImpl.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page-renderer.h>
#include <poppler/cpp/poppler-page.h>
#include <webp/decode.h>

namespace platform::images {

namespace {

constexpr int kMaxSide = ImageCodec::kMaxSide;

// Also turns away the invalid size, -1 x -1, that Qt reports when a reader cannot tell the
// dimensions.
bool acceptableSize(int width, int height) {
  return width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
}

// Width and height of `w` x `h` scaled down, keeping the aspect ratio, to fit `maxW` x `maxH`.
std::pair<int, int> fitSize(double w, double h, double maxW, double maxH) {
  // The 1.0 keeps small images from being enlarged. 4000 x 1000 into 1000 x 1000 gives min(1,
  // 0.25, 1) = 0.25, so 1000 x 250.
  double scale = std::min({1.0, maxW / w, maxH / h});
  // A very thin image keeps at least one pixel: 10000 x 3 into 100 x 100 has a height of 0.03,
  // which rounds to 0 and is raised to 1.
  return {std::max(1, static_cast<int>(std::lround(w * scale))), std::max(1, static_cast<int>(std::lround(h * scale)))};
}

// The document with every element that would reach outside it removed: images and
// uses that name another file or address (only "data:" images and "#" uses stay),
// scripts, foreign objects and the document type with its entity declarations.
std::optional<QByteArray> withoutExternalReferences(const QByteArray& svg) {
  QXmlStreamReader in(svg);
  QByteArray out;
  QXmlStreamWriter writer(&out);
  // Counts the open elements inside a dropped one, itself included; 0 means tokens are being
  // copied.
  int skipDepth = 0;
  auto external = [&in] {
    const QStringView name = in.name();
    const auto attrs = in.attributes();
    // The xlink form wins when both are present; the plain href is the fallback.
    QString href = attrs.value("http://www.w3.org/1999/xlink", "href").toString();
    if (href.isEmpty()) href = attrs.value("href").toString();
    href = href.trimmed();
    if (name == u"script" || name == u"foreignObject") return true;
    if (name == u"image" || name == u"feImage") return !href.isEmpty() && !href.startsWith("data:", Qt::CaseInsensitive);
    if (name == u"use" || name == u"tref") return !href.isEmpty() && !href.startsWith('#');
    return false;
  };
  while (!in.atEnd()) {
    in.readNext();
    // A dropped element with one child runs 1, 2, 1, 0. The end tag that reaches 0 is skipped as
    // well, so the writer never gets an end without its start.
    if (skipDepth > 0) {
      if (in.isStartElement()) ++skipDepth;
      if (in.isEndElement()) --skipDepth;
      continue;
    }
    if (in.isStartElement() && external()) {
      skipDepth = 1;
      continue;
    }
    // Entity references go together with the DTD, since their declarations would be missing from
    // the output.
    if (in.tokenType() == QXmlStreamReader::DTD || in.tokenType() == QXmlStreamReader::EntityReference) continue;
    writer.writeCurrentToken(in);
  }
  // The loop also ends at a syntax error, with the output cut short there, so the whole document
  // is refused.
  if (in.hasError()) return std::nullopt;
  return out;
}

RgbaImage fromQImage(const QImage& source, bool hasAlpha) {
  // The conversion also undoes premultiplied alpha, which the scaling and SVG canvases use.
  QImage converted = source.convertToFormat(QImage::Format_RGBA8888);
  RgbaImage out;
  out.width = converted.width();
  out.height = converted.height();
  out.hasAlphaChannel = hasAlpha;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
  const size_t row = static_cast<size_t>(out.width) * 4;
  for (int y = 0; y < out.height; ++y) std::memcpy(out.pixels.data() + y * row, converted.constScanLine(y), row);
  return out;
}

// A deep copy; without an alpha channel the alpha bytes are ignored.
std::optional<QImage> toQImage(const RgbaImage& image) {
  // The QImage below reads the caller's buffer by these dimensions, so a shorter one would be read
  // past its end.
  if (image.isEmpty() || image.pixels.size() != static_cast<size_t>(image.width) * image.height * 4) {
    return std::nullopt;
  }
  QImage view(image.pixels.data(), image.width, image.height, image.width * 4,
              image.hasAlphaChannel ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
  // `view` only borrows image.pixels; the copy owns its pixels and can outlive the argument.
  QImage copy = view.copy();
  if (!image.hasAlphaChannel) {
    // RGBX requires opaque alpha bytes.
    for (int y = 0; y < copy.height(); ++y) {
      auto* p = copy.scanLine(y);
      for (int x = 0; x < copy.width(); ++x) p[x * 4 + 3] = 255;
    }
  }
  return copy;
}

std::optional<Bytes> encodeWith(const RgbaImage& image, const char* format, int quality) {
  auto qimage = toQImage(image);
  if (!qimage) return std::nullopt;
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  // A negative quality leaves the writer's default, as encodePng asks for.
  if (quality >= 0) writer.setQuality(quality);
  if (!writer.write(*qimage)) return std::nullopt;
  return Bytes(data.begin(), data.end());
}

std::optional<RgbaImage> decodeWebp(std::span<const std::uint8_t> bytes) {
  WebPBitstreamFeatures features;
  // Reads only the header, so an oversized image is refused before its pixels are allocated.
  if (WebPGetFeatures(bytes.data(), bytes.size(), &features) != VP8_STATUS_OK) return std::nullopt;
  if (!acceptableSize(features.width, features.height)) return std::nullopt;
  int width = 0, height = 0;
  // libwebp allocated this buffer, so it has to be released with WebPFree.
  std::unique_ptr<uint8_t, void (*)(void*)> decoded(WebPDecodeRGBA(bytes.data(), bytes.size(), &width, &height),
                                                    &WebPFree);
  if (!decoded) return std::nullopt;
  RgbaImage out;
  out.width = width;
  out.height = height;
  // The decoder always delivers four channels; whether the file had alpha is known only from its
  // header.
  out.hasAlphaChannel = features.has_alpha != 0;
  out.pixels.assign(decoded.get(), decoded.get() + static_cast<size_t>(width) * height * 4);
  return out;
}

std::optional<RgbaImage> decodeWithQt(std::span<const std::uint8_t> bytes, const char* format) {
  // Wraps the bytes without copying them, so `bytes` must stay valid until the read below is done.
  QByteArray data = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()),
                                            static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  QSize size = reader.size();
  if (!acceptableSize(size.width(), size.height())) return std::nullopt;
  QImage image = reader.read();
  if (image.isNull()) return std::nullopt;
  return fromQImage(image, image.hasAlphaChannel());
}

void silencePoppler() {
  // Poppler's error function is process-wide, so call_once keeps concurrent renderings from
  // setting it at the same time.
  static std::once_flag once;
  std::call_once(once, [] { poppler::set_debug_error_function([](const std::string&, void*) {}, nullptr); });
}

}  // namespace

std::optional<RgbaImage> ImageCodecImpl::decode(std::span<const std::uint8_t> bytes) const {
  switch (sniffImageFormat(bytes)) {
    case ImageFormat::png: return decodeWithQt(bytes, "png");
    case ImageFormat::jpeg: return decodeWithQt(bytes, "jpeg");
    case ImageFormat::webp: return decodeWebp(bytes);
    case ImageFormat::unknown: return std::nullopt;
  }
  return std::nullopt;
}

std::optional<Bytes> ImageCodecImpl::encodePng(const RgbaImage& image) const { return encodeWith(image, "png", -1); }

std::optional<Bytes> ImageCodecImpl::encodeJpeg(const RgbaImage& image, double quality) const {
  RgbaImage opaque = image;
  // Makes toQImage set each alpha byte to 255. Colours under transparent pixels are kept as
  // stored, not blended with a background.
  opaque.hasAlphaChannel = false;
  // Rounds because 0.29 * 100 falls just below 29 in floating point and would truncate to 28.
  // Values outside 0 to 1 are clamped, so 1.5 becomes 100.
  return encodeWith(opaque, "jpeg", static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100)));
}

std::optional<RgbaImage> ImageCodecImpl::scaledToFit(const RgbaImage& image, int maxWidth, int maxHeight) const {
  if (maxWidth <= 0 || maxHeight <= 0) return std::nullopt;
  if (image.width <= maxWidth && image.height <= maxHeight) {
    // An empty image fits within any limit, so it has to be caught here.
    if (image.isEmpty()) return std::nullopt;
    return image;
  }
  auto qimage = toQImage(image);
  if (!qimage) return std::nullopt;
  // The aspect ratio is settled here, which is why the scaling below is told to ignore it and hit
  // w x h exactly.
  auto [w, h] = fitSize(image.width, image.height, maxWidth, maxHeight);
  // Premultiplied scaling keeps colours of transparent pixels from bleeding.
  QImage scaled = qimage->convertToFormat(QImage::Format_ARGB32_Premultiplied)
                      .scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return fromQImage(scaled, image.hasAlphaChannel);
}

std::optional<RgbaImage> ImageCodecImpl::renderSvg(std::span<const std::uint8_t> document, int maxSide) const {
  // Filtering comes before the renderer is built, so the renderer never sees the references that
  // were removed.
  const std::optional<QByteArray> selfContained = withoutExternalReferences(
      QByteArray(reinterpret_cast<const char*>(document.data()), static_cast<qsizetype>(document.size())));
  if (!selfContained) return std::nullopt;
  QSvgRenderer renderer(*selfContained);
  if (!renderer.isValid()) return std::nullopt;
  QSize size = renderer.defaultSize();
  if (size.isEmpty()) return std::nullopt;
  // A limit of 0 or less becomes 1, and one above kMaxSide becomes kMaxSide.
  const int side = std::clamp(maxSide, 1, kMaxSide);
  auto [w, h] = fitSize(size.width(), size.height(), side, side);
  QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
  canvas.fill(Qt::transparent);
  QPainter painter(&canvas);
  painter.setRenderHint(QPainter::Antialiasing);
  renderer.render(&painter);
  // Finishes painting before the canvas is read below.
  painter.end();
  return fromQImage(canvas, true);
}

std::optional<RgbaImage> ImageCodecImpl::renderPdfFirstPage(std::span<const std::uint8_t> document,
                                                            int maxSide) const {
  silencePoppler();
  // Poppler takes the length as an int, so a larger document cannot be passed on.
  if (document.empty() || document.size() > static_cast<size_t>(INT32_MAX)) return std::nullopt;
  // The document is loaded over the caller's bytes without a copy, so `document` has to stay valid
  // while `doc` and its page are in use.
  std::unique_ptr<poppler::document> doc(poppler::document::load_from_raw_data(
      reinterpret_cast<const char*>(document.data()), static_cast<int>(document.size())));
  if (!doc || doc->is_locked() || doc->pages() < 1) return std::nullopt;
  std::unique_ptr<poppler::page> page(doc->create_page(0));
  if (!page) return std::nullopt;
  poppler::rectf box = page->page_rect(poppler::media_box);
  // Written as a negated comparison so that NaN is refused too.
  if (!(box.width() > 0) || !(box.height() > 0)) return std::nullopt;
  const int side = std::clamp(maxSide, 1, kMaxSide);
  auto [w, h] = fitSize(box.width(), box.height(), side, side);
  // A point is 1/72 inch, so 72 dpi gives one pixel a point. A 600 x 800 page with maxSide 400
  // becomes 300 x 400, hence 72 * 300 / 600 = 36 dpi.
  double dpi = 72.0 * w / box.width();

  // The renderer paints an opaque paper; rendering on white and on black
  // recovers the page's own transparency.
  auto render = [&](poppler::argb paper) {
    poppler::page_renderer renderer;
    renderer.set_render_hint(poppler::page_renderer::antialiasing);
    renderer.set_render_hint(poppler::page_renderer::text_antialiasing);
    renderer.set_paper_color(paper);
    renderer.set_image_format(poppler::image::format_argb32);
    return renderer.render_page(page.get(), dpi, dpi);
  };
  poppler::image onWhite = render(0xffffffff);
  poppler::image onBlack = render(0xff000000);
  if (!onWhite.is_valid() || !onBlack.is_valid() || onWhite.width() != onBlack.width() ||
      onWhite.height() != onBlack.height()) {
    return std::nullopt;
  }
  RgbaImage out;
  // Takes the size poppler produced, which rounding may make differ slightly from w x h.
  out.width = onWhite.width();
  out.height = onWhite.height();
  out.hasAlphaChannel = true;
  out.pixels.resize(static_cast<size_t>(out.width) * out.height * 4);
  for (int y = 0; y < out.height; ++y) {
    // Steps by bytes_per_row because a row may be longer than its pixels.
    const auto* white = reinterpret_cast<const std::uint32_t*>(onWhite.const_data() + y * onWhite.bytes_per_row());
    const auto* black = reinterpret_cast<const std::uint32_t*>(onBlack.const_data() + y * onBlack.bytes_per_row());
    for (int x = 0; x < out.width; ++x) {
      // White paper adds 255 - alpha to each channel and black adds nothing, so the gap between
      // the two gives the alpha. Half-transparent red is (255,127,127) on white and (128,0,0) on
      // black: the gap is 127 and alpha 128. The largest gap of the three channels is used.
      int difference = 0;
      for (int shift : {16, 8, 0}) {
        difference = std::max(difference, int((white[x] >> shift) & 0xff) - int((black[x] >> shift) & 0xff));
      }
      int alpha = std::clamp(255 - difference, 0, 255);
      auto* p = &out.pixels[(static_cast<size_t>(y) * out.width + x) * 4];
      for (int c = 0; c < 3; ++c) {
        // On black a channel holds colour times alpha. The shifts 16, 8 and 0 take red, green and
        // blue out of the ARGB word in the order RgbaImage stores them.
        int value = int((black[x] >> (16 - 8 * c)) & 0xff);
        // Divides the alpha back out: 128 * 255 / 128 = 255 for that red. Alpha 0 would divide by
        // zero and has no colour to recover, and the cap absorbs rounding that would overflow the
        // byte.
        p[c] = alpha == 0 ? 0 : static_cast<std::uint8_t>(std::min(255, value * 255 / alpha));
      }
      p[3] = static_cast<std::uint8_t>(alpha);
    }
  }
  return out;
}

}  // namespace platform::images
