#pragma once
// What the key discussion and the support conversation draw their messages with: the
// bubble and its colour, a message's image, and the sheet that shows an image at full
// size. GUI thread.

#include <QColor>
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/images/RgbaImage.h"
#include "platform/rx/Scheduler.h"

class QPaintEvent;

namespace platform::ui {
class NavigationController;
}

namespace tavrine {

struct ActiveScreenshotInfo;

// The rounded bubble behind a message.
class ChatBubble : public QWidget {
 public:
  explicit ChatBubble(QWidget* parent) : QWidget(parent) {}
  QColor fill;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// The fill of a bubble of another member's message.
QColor incomingBubbleColor();

QImage chatDisplayImage(const platform::images::RgbaImage& image);

// A message's image: the one not uploaded yet, else its stored file decoded; nothing when
// there is neither or the file does not read.
std::optional<platform::images::RgbaImage> chatMessageImage(
    const std::optional<platform::images::RgbaImage>& notUploaded, const std::optional<std::filesystem::path>& stored);

// A sheet showing `info`'s image at full size, titled `title` when given, with a close
// button; `onDismiss` runs when it goes.
std::shared_ptr<platform::ui::NavigationController> chatImageViewerSheet(platform::rx::SchedulerPtr scheduler,
                                                                         const ActiveScreenshotInfo& info,
                                                                         const std::optional<std::string>& title,
                                                                         std::function<void()> onDismiss);

}  // namespace tavrine
