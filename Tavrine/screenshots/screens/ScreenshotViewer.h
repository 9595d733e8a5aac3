#pragma once
// One screenshot at full size in a window of its own: the photo travels as a
// property list under "screenshotInfo" of a "viewScreenshot" activity, and
// the window that activity opens shows it, zoomable up to five times. A
// window whose activity carries no usable photo closes at once.
// GUI thread only, except the photo's coding.

#include <QPointer>
#include <QScrollArea>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/screenshots/records/ScreenshotViewModel.h"
#include "platform/images/RgbaImage.h"

class QLabel;

namespace tavrine {

class AuxiliaryWindow;

inline constexpr const char* kScreenshotInfoKey = "screenshotInfo";

// The photo a viewer shows; equal by id.
struct PhotoWrapper {
  std::string id;
  std::shared_ptr<const platform::images::RgbaImage> image;
  friend bool operator==(const PhotoWrapper& a, const PhotoWrapper& b) { return a.id == b.id; }

  static PhotoWrapper of(const ActiveScreenshotInfo& info) { return {info.id, info.screenshotImage}; }
  // "id" and, when there is an image, "image": JPEG at full quality, or PNG
  // when it has an alpha channel. Nothing when the image cannot be encoded.
  std::optional<std::vector<std::uint8_t>> encode() const;
  // Nothing without an "id" text; an unreadable image gives a photo without one.
  static std::optional<PhotoWrapper> decode(const std::vector<std::uint8_t>& data);
};

// The activity that opens a photo's window; without payload when it cannot be encoded.
UserActivity viewScreenshotActivity(const ActiveScreenshotInfo& info);

// The zoomable image of the viewer: the wheel with Ctrl, +, - and 0 zoom; Escape closes its window.
class PhotoView : public QScrollArea {
  Q_OBJECT
 public:
  static constexpr double maximumZoomScale = 5.0;
  explicit PhotoView(QWidget* parent = nullptr);
  void setPhoto(const PhotoWrapper& photo);
  double zoomScale() const { return scale_; }
  void setZoomScale(double scale);

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  double fitScale() const;
  void relayout();
  QPointer<QLabel> label_;
  QImage image_;
  double scale_ = 0;  // 0: fit the window
};

// Opens the window for a "viewScreenshot" activity: titled with the photo's
// id, at least 1024 x 768 points scaled; closes it when the payload is unusable.
AuxiliaryWindow* openScreenshotWindow(const UserActivity& activity);

}  // namespace tavrine
