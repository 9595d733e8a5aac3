#pragma once
// What the key discussion and the support conversation draw their messages with: the
// bubble and its colour, a message's image, the sheet that shows an image at full
// size, and the composer under the messages. GUI thread.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/ui_kit/BaseCells.h"
#include "platform/images/RgbaImage.h"
#include "platform/rx/Scheduler.h"

class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QPaintEvent;
class QPushButton;
class QVBoxLayout;

namespace platform::ui {
class CollectionView;
class NavigationController;
struct IndexPath;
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

// A label of a row's small print (dates, names): dimmed, a little smaller.
QLabel* chatSmallLabel(QWidget* parent, const char* objectName);

// The frame of a message row: the day heading and the sender's name above
// the row the bubble keeps to its side in, the delivered time below.
class ChatMessageCell : public BaseTableViewCell {
  Q_OBJECT
 public:
  QPointer<QLabel> relativeDayLabel, senderNameLabel, deliveredTimeLabel;

 protected:
  // The labels and the (empty) bubble row in place.
  void buildFrame();
  // The labels empty and hidden.
  void clearFrame();
  // `bubble` alone in the row, on the right for an outgoing message.
  void placeBubble(QWidget* bubble, bool outgoing);
  // The labels given, on the message's side; the others stay hidden.
  void showFrameTexts(bool outgoing, const std::optional<std::string>& relativeDay,
                      const std::optional<std::string>& sender, const std::optional<std::string>& delivered);
  // A text bubble in the fill of its side, its text white on an outgoing one.
  static void colourTextBubble(QWidget* bubble, QLabel* text, bool outgoing);
  // The bubbles keep to their side and leave a quarter of the row free on the
  // other; a wrapping text asks for little width, so a short one stays on one line.
  void fitTextBubble(std::initializer_list<QWidget*> bubbles, QLabel* text);

  QHBoxLayout* bubbleRow_ = nullptr;
};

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

// The composer: Return sends, Shift+Return breaks the line, a completed
// mention is removed whole by Backspace. It grows with its text up to five lines.
class ChatComposer : public QTextEdit {
  Q_OBJECT
 public:
  explicit ChatComposer(QWidget* parent = nullptr);
  std::function<void()> onSend;
  std::function<bool(QKeyEvent*)> onKey;  // true: taken by the mention list
  // The member ids of the completed mentions in the text, in order.
  std::vector<std::string> mentionedMemberIds() const;
  void insertMention(const std::string& text, const std::string& memberId);
  // The text after the "@" being typed, or nothing when no mention is being typed.
  std::optional<QString> mentionPrefix() const;
  // Fits the height to the text; the composer does it itself on every change it reports.
  void fitHeight();

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// The area under a conversation's messages: what a page shows above the row
// goes into `stack` before the row, buttons before the composer into `row`.
struct ChatComposerArea {
  QWidget* area = nullptr;
  QVBoxLayout* stack = nullptr;
  QHBoxLayout* row = nullptr;
  ChatComposer* composer = nullptr;
  QPushButton* sendButton = nullptr;
};
ChatComposerArea makeChatComposerArea(QWidget* parent);

// The table of a message list: rows of 90 points with room for the composer
// below the last, nothing selected, the arrows walking the messages from the
// latest (each heard as the focus), and Return or Space on a row calling
// `openImage` with it, as a click on its image does.
void configureChatMessageTable(platform::ui::CollectionView& table, std::function<void(platform::ui::IndexPath)> openImage);

}  // namespace tavrine
