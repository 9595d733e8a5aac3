/*
 * Watches a widget's drag events and turns the first usable image of a drop into a QImage for a
 * delegate. On a drop, firstReadable picks the source on the calling thread, a pool worker loads
 * the bytes and lets a DropImageFile render them, and the result is queued back to the
 * application's thread. The rendering_ count rises in performDrop and falls in that queued step,
 * so it needs no lock. Bytes that cannot be loaded or rendered still produce a report, carrying
 * the placeholder image. A view and a delegate have to be set before a drop leads to anything.
 */
#include "Tavrine/ui_kit/ImageDrop.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QMimeData>
#include <QMimeDatabase>
#include <QThreadPool>
#include <QUrl>
#include <QWidget>

#include "Tavrine/shared/ImportableImageTypes.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "platform/images/ImageCodecImpl.h"

namespace tavrine {

namespace {

// Pool workers share this one instance. The language makes its first construction thread-safe, and
// only const calls reach it.
const platform::images::ImageCodecImpl& codec() {
  static const platform::images::ImageCodecImpl instance;
  return instance;
}

QImage toQImage(const std::optional<platform::images::RgbaImage>& image) {
  if (!image || image->width <= 0 || image->height <= 0) return {};
  // This QImage constructor merely wraps the pixel buffer, so copy() is needed for the result to
  // outlive `image`. Rows are tightly packed at four bytes a pixel: a width of 10 gives a stride
  // of 40.
  return QImage(image->pixels.data(), image->width, image->height, image->width * 4, QImage::Format_RGBA8888).copy();
}

QImage decodeBitmap(const platform::images::Bytes& bytes, const char* format) {
  QByteArray data(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // With true here the reader would ignore `format` and choose a decoder from the bytes alone.
  reader.setDecideFormatFromContent(false);
  const QSize size = reader.size();
  // Scaling is requested before read(), so the result already fits. 8192 x 2048 becomes 4096 x
  // 1024, while an image within the limit on both sides keeps its size.
  if (size.isValid() && (size.width() > DropImageFile::maxSide || size.height() > DropImageFile::maxSide))
    reader.setScaledSize(size.scaled(DropImageFile::maxSide, DropImageFile::maxSide, Qt::KeepAspectRatio));
  return reader.read();
}

// The first readable file of a drop: a local file, else data of a readable type.
struct DroppedImage {
  // A non-empty path marks a file still to be read; otherwise `data` holds the content. Only files
  // carry a suggested name.
  QString path;
  QByteArray data;
  std::string typeIdentifier;
  std::optional<std::string> suggestedName;
};

std::optional<DroppedImage> firstReadable(const QMimeData& mime) {
  const auto& readable = DropImageFile::readableTypeIdentifiers();
  auto isReadable = [&](const std::string& type) {
    return std::find(readable.begin(), readable.end(), type) != readable.end();
  };
  const QMimeDatabase types;
  // Files win over raw data whatever the order of formats. Remote URLs, directories and unreadable
  // types are passed over, not treated as a reason to refuse the drop.
  for (const QUrl& url : mime.urls()) {
    if (!url.isLocalFile()) continue;
    const QString path = url.toLocalFile();
    const std::string type = types.mimeTypeForFile(path).name().toStdString();
    if (QFileInfo(path).isFile() && isReadable(type))
      return DroppedImage{path, {}, type, QFileInfo(path).fileName().toStdString()};
  }
  // The order of the list decides when a drop offers several formats: with both PNG and SVG data,
  // PNG is taken.
  for (const std::string& type : readable) {
    const QString format = QString::fromStdString(type);
    if (mime.hasFormat(format)) return DroppedImage{{}, mime.data(format), type, std::nullopt};
  }
  return std::nullopt;
}

std::optional<platform::images::Bytes> readCapped(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Asking for one byte more than the limit detects an oversized file without loading it whole. A
  // file of exactly 67108864 bytes passes; one byte more gives nullopt.
  const QByteArray bytes = file.read(static_cast<qint64>(DropImageFile::maxFileBytes) + 1);
  if (static_cast<std::size_t>(bytes.size()) > DropImageFile::maxFileBytes) return std::nullopt;
  return platform::images::Bytes(bytes.begin(), bytes.end());
}

}  // namespace

ImportableImageUti ImageFileTypeIdentifierImpl::imageKind(const std::string& typeIdentifier) const {
  const auto& readable = DropImageFile::readableTypeIdentifiers();
  for (std::size_t i = 0; i < readable.size(); ++i) {
    // The position in the list is the enumerator's value, so the list and ImportableImageUti must
    // keep the same order.
    if (readable[i] == typeIdentifier) return static_cast<ImportableImageUti>(i);
  }
  return ImportableImageUti::unsupported;
}

const std::vector<std::string>& DropImageFile::readableTypeIdentifiers() {
  return acceptedImageTypeIdentifiers();
}

// The result still has type `unsupported`; image() yields the placeholder until injectServices has
// set the kind.
DropImageFile DropImageFile::object(platform::images::Bytes data, std::string typeIdentifier) {
  DropImageFile file;
  file.fileData = std::move(data);
  file.typeIdentifier = std::move(typeIdentifier);
  return file;
}

void DropImageFile::injectServices(std::shared_ptr<const PdfToUIImageConverter> converter,
                                   std::shared_ptr<const ImageFileTypeIdentifier> identifier) {
  pdfToUIImageConverter = std::move(converter);
  fileTypeIdentifier = std::move(identifier);
  // Reads the members, since the parameters have been moved from. A null identifier leaves the
  // kind unsupported.
  type = fileTypeIdentifier ? fileTypeIdentifier->imageKind(typeIdentifier) : ImportableImageUti::unsupported;
}

QImage unrecognizedImage() { return assetImage("icon_unrecognized_image", 64).toImage(); }

QImage DropImageFile::image() const {
  QImage rendered;
  switch (type) {
    case ImportableImageUti::svg: rendered = toQImage(codec().renderSvg(fileData, maxSide)); break;
    case ImportableImageUti::pdf:
      if (pdfToUIImageConverter) rendered = toQImage(pdfToUIImageConverter->renderFirstPage(fileData, maxSide));
      break;
    case ImportableImageUti::png: rendered = decodeBitmap(fileData, "png"); break;
    case ImportableImageUti::jpeg: rendered = decodeBitmap(fileData, "jpeg"); break;
    case ImportableImageUti::jpeg2000: rendered = decodeBitmap(fileData, "jp2"); break;
    case ImportableImageUti::unsupported: break;
  }
  // Every failure ends here as a null image: an undecodable file, a PDF without a converter or an
  // unsupported kind.
  return rendered.isNull() ? unrecognizedImage() : rendered;
}

ImageDropInteraction::ImageDropInteraction(std::shared_ptr<const PdfToUIImageConverter> pdfToUIImageConverter,
                                           std::shared_ptr<const ImageFileTypeIdentifier> fileTypeIdentifier)
    : pdf_(std::move(pdfToUIImageConverter)), types_(std::move(fileTypeIdentifier)) {}

ImageDropInteraction::~ImageDropInteraction() {
  if (view_) view_->removeEventFilter(this);
}

QWidget* ImageDropInteraction::view() const { return view_; }

void ImageDropInteraction::attach(QWidget* view) {
  // Without this the previous view would go on reporting its drops here. Passing null just
  // detaches.
  if (view_) view_->removeEventFilter(this);
  view_ = view;
  if (!view) return;
  view->setAcceptDrops(true);
  view->installEventFilter(this);
}

void ImageDropInteraction::setDelegate(DropFileInteractionDelegate* delegate, QObject* lifetime) {
  // The delegate is a raw pointer; `lifetime_` becomes null when its object is destroyed, and
  // hasDelegate() then stops calls through the stale address.
  delegate_ = delegate;
  lifetime_ = lifetime;
}

bool ImageDropInteraction::canHandle(const QMimeData& data) const { return firstReadable(data).has_value(); }

void ImageDropInteraction::performDrop(const QMimeData& data, QPointF location) {
  // The mime data is read only here, before the worker starts, as it belongs to the drop event and
  // may not outlive it.
  std::optional<DroppedImage> dropped = firstReadable(data);
  if (!dropped || !view_) return;
  dropPoint = location;
  if (!hasDelegate()) return;  // nobody to show it to: nothing is rendered
  ++rendering_;
  QPointer<ImageDropInteraction> self(this);
  // The worker gets its own references to the services, so it never reads members of an
  // interaction that may be destroyed meanwhile.
  auto pdf = pdf_;
  auto types = types_;
  QThreadPool::globalInstance()->start([self, pdf, types, dropped = std::move(*dropped)] {
    std::optional<platform::images::Bytes> bytes;
    if (!dropped.path.isEmpty()) bytes = readCapped(dropped.path);
    else if (static_cast<std::size_t>(dropped.data.size()) <= DropImageFile::maxFileBytes)
      bytes = platform::images::Bytes(dropped.data.begin(), dropped.data.end());
    DropImageFile file = DropImageFile::object(bytes.value_or(platform::images::Bytes{}), dropped.typeIdentifier);
    // Without bytes the kind stays unsupported, so a file that is too large is reported as the
    // placeholder.
    if (bytes) file.injectServices(pdf, types);
    QImage image = file.image();
    // Posted to the application object because the interaction may be gone by then; `self` is
    // examined only once back on that thread.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, image = std::move(image), name = dropped.suggestedName] {
          if (!self) return;
          // Counted down before the delegate check, so a delegate that vanished during rendering
          // cannot leave the count raised.
          --self->rendering_;
          if (self->hasDelegate()) self->delegate_->didDropImage(image, name);
        },
        Qt::QueuedConnection);
  });
}

bool ImageDropInteraction::waitForRendering(int timeoutMs) {
  // Events have to be processed while waiting, because the queued report is what lowers the count.
  // A timeout of 0 simply tells whether anything is pending.
  QDeadlineTimer deadline(timeoutMs);
  while (rendering_ > 0 && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return rendering_ == 0;
}

bool ImageDropInteraction::eventFilter(QObject* watched, QEvent* event) {
  auto report = [this](void (DropFileInteractionDelegate::*op)()) {
    if (hasDelegate()) (delegate_->*op)();
  };
  switch (event->type()) {
    case QEvent::DragEnter: {
      auto* e = static_cast<QDragEnterEvent*>(event);
      // Returning false leaves an unsuitable drag to the view's own handling; the handled cases
      // return true and keep the event from it.
      if (!canHandle(*e->mimeData())) return false;
      e->setDropAction(Qt::CopyAction);
      e->accept();
      report(&DropFileInteractionDelegate::dropSessionDidEnter);
      return true;
    }
    case QEvent::DragMove: {
      auto* e = static_cast<QDragMoveEvent*>(event);
      e->setDropAction(Qt::CopyAction);
      e->accept();
      return true;
    }
    case QEvent::DragLeave:
      report(&DropFileInteractionDelegate::dropSessionDidExit);
      report(&DropFileInteractionDelegate::dropSessionDidEnd);
      return true;
    case QEvent::Drop: {
      auto* e = static_cast<QDropEvent*>(event);
      e->setDropAction(Qt::CopyAction);
      e->accept();
      // The image is only queued here, so the delegate hears dropSessionDidEnd before
      // didDropImage.
      performDrop(*e->mimeData(), e->position());
      report(&DropFileInteractionDelegate::dropSessionDidEnd);
      return true;
    }
    default: return QObject::eventFilter(watched, event);
  }
}

}  // namespace tavrine
