#pragma once
// Images dropped onto a drop area: the drop interaction that accepts PNG, JPEG,
// JPEG 2000, SVG and PDF files, the dropped file that renders itself into an image,
// and the interfaces through which drop areas and their forms hear of drops.
// Rendering runs on the thread pool, capped in bytes and pixels; an SVG draws only
// itself (no other files, addresses or scripts). Everything else on the GUI thread.

#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/shared/coded/ImportableImageUti.h"
#include "Tavrine/ui_kit/ImageReceiving.h"
#include "platform/images/RgbaImage.h"

class QMimeData;
class QWidget;

namespace platform::images {
class ImageCodec;
}

namespace tavrine {

class PdfToUIImageConverter;

// The image kind of a type identifier (a MIME type).
class ImageFileTypeIdentifier {
 public:
  virtual ~ImageFileTypeIdentifier() = default;
  virtual ImportableImageUti imageKind(const std::string& typeIdentifier) const = 0;
};

class ImageFileTypeIdentifierImpl : public ImageFileTypeIdentifier {
 public:
  ImportableImageUti imageKind(const std::string& typeIdentifier) const override;
};

class DropImageFile {
 public:
  // Larger files are not read; larger renderings are scaled down to fit.
  static constexpr std::size_t maxFileBytes = 64u << 20;
  static constexpr int maxSide = 4096;
  // One per image kind, in kind order: PNG, JPEG, JPEG 2000, SVG, PDF.
  static const std::vector<std::string>& readableTypeIdentifiers();
  static DropImageFile object(platform::images::Bytes data, std::string typeIdentifier);

  void injectServices(std::shared_ptr<const PdfToUIImageConverter> pdfToUIImageConverter,
                      std::shared_ptr<const ImageFileTypeIdentifier> fileTypeIdentifier);
  // Never empty: "icon_unrecognized_image" when the file cannot be rendered. Safe off
  // the GUI thread.
  QImage image() const;

  platform::images::Bytes fileData;
  std::string typeIdentifier;
  ImportableImageUti type = ImportableImageUti::unsupported;
  std::shared_ptr<const PdfToUIImageConverter> pdfToUIImageConverter;
  std::shared_ptr<const ImageFileTypeIdentifier> fileTypeIdentifier;
};

// The image shown for a file that could not be rendered.
QImage unrecognizedImage();

class ImageDropInteraction : public QObject {
  Q_OBJECT
 public:
  ImageDropInteraction(std::shared_ptr<const PdfToUIImageConverter> pdfToUIImageConverter,
                       std::shared_ptr<const ImageFileTypeIdentifier> fileTypeIdentifier);
  ~ImageDropInteraction() override;

  // Carries the drops of `view` from now on (one view at a time).
  void attach(QWidget* view);
  QWidget* view() const;
  // The drop area; `lifetime` is the object whose end ends the delegate.
  void setDelegate(DropFileInteractionDelegate* delegate, QObject* lifetime);
  bool hasDelegate() const { return lifetime_ && delegate_; }

  QPointF dropPoint;
  bool canHandle(const QMimeData& data) const;
  // Takes the first readable file of the drop, renders it off the GUI thread and
  // reports it; the others are ignored. Also the path tests take.
  void performDrop(const QMimeData& data, QPointF location);
  // Waits until the drop being rendered has been reported (tests).
  bool waitForRendering(int timeoutMs = 5000);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::shared_ptr<const PdfToUIImageConverter> pdf_;
  std::shared_ptr<const ImageFileTypeIdentifier> types_;
  QPointer<QWidget> view_;
  QPointer<QObject> lifetime_;
  DropFileInteractionDelegate* delegate_ = nullptr;
  int rendering_ = 0;
};

}  // namespace tavrine
