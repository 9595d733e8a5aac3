/*
 * Packs a screenshot into an activity, unpacks it again and shows it in a scroll area that can
 * zoom. viewScreenshotActivity encodes the photo under one key, and openScreenshotWindow reads
 * that key back, decodes it and hands the result to a PhotoView. Wheel, key and resize handling
 * share scale_, where a positive value is a chosen zoom that outlasts resizing. Drawing starts
 * from the full-size image_ each time, so repeated zooming does not add up scaling losses.
 */
#include "Tavrine/screenshots/screens/ScreenshotViewer.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

#include "Tavrine/ui_kit/AuxiliaryWindow.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "platform/images/ImageCodecImpl.h"
#include "platform/plist/PropertyList.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace plist = platform::plist;

namespace {

// A function-local static is built once even if two threads get here together, which matters
// because coding may run off the GUI thread.
const platform::images::ImageCodecImpl& codec() {
  static const platform::images::ImageCodecImpl instance;
  return instance;
}

QImage viewerImage(const platform::images::RgbaImage& image) {
  if (image.isEmpty()) return {};
  // QImage only wraps the pixel buffer here; copy() gives it memory of its own, so the result may
  // outlive the RgbaImage.
  return QImage(image.pixels.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888).copy();
}

}  // namespace

std::optional<std::vector<std::uint8_t>> PhotoWrapper::encode() const {
  plist::Dictionary dict;
  dict.set("id", plist::Value(id));
  if (image && !image->isEmpty()) {
    // JPEG cannot store transparency, so an image with alpha goes to PNG.
    auto data = image->hasAlphaChannel ? codec().encodePng(*image) : codec().encodeJpeg(*image, 1.0);
    if (!data) return std::nullopt;
    dict.set("image", plist::Value(std::move(*data)));
  }
  try {
    return plist::write(plist::Value(std::move(dict)));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<PhotoWrapper> PhotoWrapper::decode(const std::vector<std::uint8_t>& data) {
  plist::Value root;
  try {
    root = plist::read(std::span<const std::uint8_t>(data));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const auto* dict = root.asDictionary();
  if (!dict) return std::nullopt;
  const auto* id = dict->find("id");
  if (!id || !id->asString()) return std::nullopt;
  PhotoWrapper photo{*id->asString(), nullptr};
  if (const auto* image = dict->find("image"); image && image->asData())
    if (auto decoded = codec().decode(*image->asData()))
      photo.image = std::make_shared<const platform::images::RgbaImage>(std::move(*decoded));
  return photo;
}

UserActivity viewScreenshotActivity(const ActiveScreenshotInfo& info) {
  UserActivity activity{"viewScreenshot", {}};
  // If encoding fails the key stays absent, and openScreenshotWindow then closes its window.
  if (auto data = PhotoWrapper::of(info).encode()) activity.userInfo[kScreenshotInfoKey] = std::move(*data);
  return activity;
}

PhotoView::PhotoView(QWidget* parent) : QScrollArea(parent) {
  setObjectName("photoView");
  setAlignment(Qt::AlignCenter);
  // relayout sizes the label itself; a resizable widget would be stretched by the scroll area
  // instead.
  setWidgetResizable(false);
  setFocusPolicy(Qt::StrongFocus);
  // It holds the keyboard in its window: a screen reader says what it shows.
  setAccessibleName(QString::fromStdString(platform::strings::localized("title_screenshot")));
  label_ = new QLabel;
  label_->setObjectName("photo");
  label_->setAlignment(Qt::AlignCenter);
  setWidget(label_);
}

void PhotoView::setPhoto(const PhotoWrapper& photo) {
  image_ = photo.image ? viewerImage(*photo.image) : QImage();
  scale_ = 0;
  relayout();
}

double PhotoView::fitScale() const {
  if (image_.isNull()) return 1;
  const QSize room = viewport()->size();
  // The tighter side decides, and 1.0 keeps small photos from being enlarged: 2000 x 1000 in a
  // 1000 x 800 viewport gives min(1, 0.5, 0.8) = 0.5.
  return std::min({1.0, double(room.width()) / image_.width(), double(room.height()) / image_.height()});
}

void PhotoView::setZoomScale(double scale) {
  // With a fit scale of 0.5 the range is 0.5 to 5, so zooming out stops once the whole photo is
  // visible.
  scale_ = std::clamp(scale, std::min(fitScale(), 1.0), maximumZoomScale);
  relayout();
}

void PhotoView::relayout() {
  if (image_.isNull()) {
    label_->setPixmap({});
    label_->resize(viewport()->size());
    return;
  }
  const double scale = scale_ > 0 ? scale_ : fitScale();
  // Rounding can reach 0 on a very thin photo: 3000 x 1 at 0.1 would be 300 x 0, so each side is
  // held at 1 or more.
  const QSize size(std::max(1, int(std::lround(image_.width() * scale))), std::max(1, int(std::lround(image_.height() * scale))));
  label_->setPixmap(QPixmap::fromImage(image_.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
  label_->resize(size);
}

void PhotoView::wheelEvent(QWheelEvent* event) {
  if (!(event->modifiers() & Qt::ControlModifier)) return QScrollArea::wheelEvent(event);
  const double current = scale_ > 0 ? scale_ : fitScale();
  // The two factors are inverses (1.25 * 0.8 = 1), so a step in followed by a step out returns to
  // the same scale unless a limit was hit.
  setZoomScale(current * (event->angleDelta().y() > 0 ? 1.25 : 0.8));
  event->accept();
}

void PhotoView::keyPressEvent(QKeyEvent* event) {
  const double current = scale_ > 0 ? scale_ : fitScale();
  switch (event->key()) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: setZoomScale(current * 1.25); return;
    case Qt::Key_Minus: setZoomScale(current * 0.8); return;
    case Qt::Key_0:
      // Set directly, because setZoomScale(0) would clamp to the current fit scale and store it as
      // a fixed zoom that no longer follows the window.
      scale_ = 0;
      relayout();
      return;
    case Qt::Key_Escape: window()->close(); return;
    default: QScrollArea::keyPressEvent(event);
  }
}

void PhotoView::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  if (scale_ <= 0) relayout();
}

AuxiliaryWindow* openScreenshotWindow(const UserActivity& activity) {
  const QSize minimum(scaledPoints(1024), scaledPoints(768));
  auto* window = new AuxiliaryWindow("ScreenshotSceneDelegate", minimum, std::string("tavrine-screenshot"));
  window->setTitle({});
  std::optional<PhotoWrapper> photo;
  if (auto it = activity.userInfo.find(kScreenshotInfoKey); it != activity.userInfo.end())
    if (const auto* data = std::get_if<std::vector<std::uint8_t>>(&it->second)) photo = PhotoWrapper::decode(*data);
  // The close is queued for the event loop, so the caller still receives a live window; with the
  // window as context, the timer is dropped if the window is destroyed first.
  if (!photo) {
    // Nothing to show: the window goes before anybody sees it empty.
    QTimer::singleShot(0, window, [window] { window->close(); });
    return window;
  }
  window->setTitle(photo->id);
  auto* view = new PhotoView;
  view->setPhoto(*photo);
  window->setCentralWidget(view);
  window->resize(minimum);
  window->makeKeyAndVisible();
  view->setFocus();
  return window;
}

}  // namespace tavrine
