#pragma once
// The key editor's discussion page: the key's messages oldest first above a
// composer in which "@" offers the project's members to mention, and Return
// (or the send button) sends. A message's image opens in a viewer sheet. Also
// opened on its own by a mention notification, then with a close and a
// reload button. A thin renderer of KeyDiscussAdapter. GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/discussions/screens/ChatParts.h"
#include "Tavrine/discussions/adapters/KeyDiscussAdapter.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/BaseViewController.h"

class QHBoxLayout;
class QLabel;
class QListWidget;
class QPushButton;

namespace platform::prefs {
class UserDefaults;
}

namespace tavrine {

// One message row: a day heading, the sender's name, the bubble, the delivered time.
class MessageCell2 : public ChatMessageCell {
  Q_OBJECT
 public:
  QPointer<QLabel> textMessage, imageMessage;
  QPointer<QWidget> textMessageContainer, imageMessageContainer;
  std::optional<MessageDisplayConfig> config;
  std::function<void(const platform::images::RgbaImage&, MessageCell2*)> onImageTap;

  void buildLayout();
  void prepareForReuse() override;
  void configure(const MessageDisplayConfig& config);
  Q_INVOKABLE void reportImageTap();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void fitBubble();
  std::optional<platform::images::RgbaImage> shownImage_;
};

class KeyDiscussViewController : public BaseViewController {
  Q_OBJECT
 public:
  KeyDiscussViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<KeyDiscussAdapter> adapter);
  ~KeyDiscussViewController() override;

  const std::shared_ptr<KeyDiscussAdapter> keyDiscussAdapter;
  QPointer<platform::ui::CollectionView> mainView;
  QPointer<ChatComposer> messageInputBar;
  QPointer<QPushButton> sendButton;
  QPointer<QListWidget> mentionSuggestions;
  std::shared_ptr<platform::ui::BarButtonItem> reloadMessagesButton;
  std::function<void(bool)> willTearItselfDownObserver;
  std::function<void(const KeyIdAndUnreadMention&)> didReadMentionsObserver;
  std::function<void(const NewKeyMessageSummary&)> newMessageAddedObserver;
  static constexpr const char* kDiscussionTooltipShown = "did_we_show_tooltip_on_discussion";
  // Where the composer's hint remembers it was shown; no hint without.
  std::shared_ptr<platform::prefs::UserDefaults> userDefaults;
  // Plays a tone: true for a received message, false for a sent one.
  std::function<void(bool received)> playTone;
  bool isDismissed = false;

  void sendComposedMessage();
  void showMentionSuggestions(bool visible);
  void presentImageViewer(const ActiveScreenshotInfo& info);
  Q_INVOKABLE void didSelectSync(QObject* sender) override;
  void viewWillDismiss() override;

 protected:
  void loadView() override;
  void setupViews() override;
  void configureBindings() override;

 private:
  void configureMessagesTable();
  void configureComposer();
  void configureTitle();
  void updateSendingState(bool sending);
  void reloadRows();
  void refreshMentionSuggestions();
  bool handleSuggestionKey(QKeyEvent* event);
  void completeMention(int row);
  std::vector<MessageDisplayConfig> rows_;
};

}  // namespace tavrine
