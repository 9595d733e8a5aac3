#include "Tavrine/discussions/screens/ChatParts.h"

#include <QApplication>
#include <QFile>
#include <QPainter>
#include <span>

#include "Tavrine/screenshots/screens/ScreenshotViewer.h"
#include "Tavrine/shared/ui/AppColors.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "platform/images/ImageCodecImpl.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace {

// A message's image at full size, in a sheet over the conversation.
class ChatImageViewerScreen : public BaseViewController {
 public:
  ChatImageViewerScreen(platform::rx::SchedulerPtr scheduler, PhotoWrapper photo)
      : BaseViewController(std::move(scheduler), "ImageViewer"), photo_(std::move(photo)) {}

 protected:
  void loadView() override {
    auto* view = new PhotoView;
    view->setPhoto(photo_);
    view->setMinimumSize(scaledPoints(600), scaledPoints(450));
    setView(view);
  }

 private:
  PhotoWrapper photo_;
};

}  // namespace

void ChatBubble::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(fill);
  p.drawRoundedRect(rect(), 12, 12);
}

QColor incomingBubbleColor() {
  if (auto c = namedColor("color_incoming_chat_bubble")) return *c;
  return QApplication::palette().color(QPalette::AlternateBase).darker(104);
}

QImage chatDisplayImage(const platform::images::RgbaImage& image) {
  if (image.isEmpty()) return {};
  return QImage(image.pixels.data(), image.width, image.height, image.width * 4, QImage::Format_RGBA8888).copy();
}

std::optional<platform::images::RgbaImage> chatMessageImage(
    const std::optional<platform::images::RgbaImage>& notUploaded, const std::optional<std::filesystem::path>& stored) {
  if (notUploaded) return notUploaded;
  if (!stored) return std::nullopt;
  QFile file(QString::fromStdString(stored->string()));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray bytes = file.readAll();
  static const platform::images::ImageCodecImpl codec;
  return codec.decode(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                                    static_cast<std::size_t>(bytes.size())));
}

std::shared_ptr<platform::ui::NavigationController> chatImageViewerSheet(platform::rx::SchedulerPtr scheduler,
                                                                         const ActiveScreenshotInfo& info,
                                                                         const std::optional<std::string>& title,
                                                                         std::function<void()> onDismiss) {
  auto viewer = std::make_shared<ChatImageViewerScreen>(std::move(scheduler), PhotoWrapper::of(info));
  if (title) viewer->navigationItem().setTitle(*title);
  viewer->addCloseButton(true, true, false);
  viewer->viewWillDismissObserver = [onDismiss = std::move(onDismiss)](BaseViewController::ScreenRef) {
    if (onDismiss) onDismiss();
  };
  auto navigation = std::make_shared<platform::ui::NavigationController>(viewer);
  navigation->modalPresentationStyle = platform::ui::PresentationStyle::pageSheet;
  return navigation;
}

}  // namespace tavrine
