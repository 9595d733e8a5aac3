#pragma once
// The support conversations: the threads list beside the open thread's
// messages, the create-thread form, and their cells. Thin renderers of
// ThreadAdapter, CreateThreadAdapter and MessageAdapter. GUI thread only.

#include <QPointer>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/discussions/screens/ChatParts.h"
#include "Tavrine/discussions/support/adapters/CreateThreadAdapter.h"
#include "Tavrine/discussions/support/adapters/MessageAdapter.h"
#include "Tavrine/discussions/support/adapters/ThreadAdapter.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "platform/rx/PublishSubject.h"

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace platform::ui {
class NavigationController;
class SplitViewController;
}  // namespace platform::ui

namespace tavrine {

class ChatComposer;
class UrlToUIImageConverter;

// One thread: subject, last message, how long ago, and a dot while unread.
class ThreadCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  QPointer<QLabel> newMessageIndicator, threadSubject, lastMessageDate, lastMessage;
  void buildLayout();
  void configure(const StatefulThread& row);
  void prepareForReuse() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// One message of a thread: the day heading, the sender's name, the bubble, the delivered time.
class MessageCell : public ChatMessageCell {
  Q_OBJECT
 public:
  QPointer<QLabel> messageLabel;
  QPointer<QWidget> messageContainer;
  void buildLayout();
  void prepareForReuse() override;
  virtual void configure(const SupportMessageDisplayConfig& config);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  virtual void fitBubble();
  void showLabels(const SupportMessageDisplayConfig& config);
};

// An image message: the picture in place of the text; a click reports it.
class ImageMessageCell : public MessageCell {
  Q_OBJECT
 public:
  QPointer<QLabel> imageMessage;
  std::function<void(const platform::images::RgbaImage&, ImageMessageCell*)> onImageTap;
  void buildLayout();
  void prepareForReuse() override;
  void configure(const SupportMessageDisplayConfig& config) override;
  Q_INVOKABLE void reportImageTap();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void fitBubble() override {}

 private:
  std::optional<platform::images::RgbaImage> shownImage_;
};

class MessageViewController : public BaseViewController {
  Q_OBJECT
 public:
  MessageViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<MessageAdapter> adapter,
                        std::shared_ptr<const UrlToUIImageConverter> imageConverter);
  ~MessageViewController() override;

  const std::shared_ptr<MessageAdapter> messageAdapter;
  const std::shared_ptr<const UrlToUIImageConverter> urlToUiImageConverter;
  QPointer<platform::ui::CollectionView> mainView;
  QPointer<ChatComposer> messageInputBar;
  QPointer<QPushButton> sendButton, attachImageButton, attachFileButton;
  QPointer<QWidget> attachmentStrip;
  QPointer<QLabel> sendErrorLabel;
  std::function<void(bool)> willTearItselfDownObserver;
  std::function<void(const NewMessageSummary&)> newMessageAddedObserver;
  // Plays a tone: true for a received message, false for a sent one.
  std::function<void(bool received)> playTone;
  bool isDismissed = false;

  // The images waiting to go with the next send.
  const std::vector<platform::images::RgbaImage>& attachments() const { return attachments_; }
  void attach(const platform::images::RgbaImage& image);
  void removeAttachment(std::size_t index);
  void didPressSend();
  // A file picked with either button: an image, or the first page of a PDF.
  void attachDocument(const std::vector<std::string>& paths);
  void openImagePicker();
  void openDocumentPicker();
  void updateLeadingButton();
  // Beside the list, closing (Escape) leaves the support conversations as a whole.
  void closeView(QObject* sender) override;
  void viewWillDismiss() override;

 protected:
  void loadView() override;
  void setupViews() override;
  void configureBindings() override;
  void viewWillAppear(bool animated) override;

 private:
  void setupTable();
  void setupComposer();
  void reloadRows();
  void updateSendingState(bool sending);
  void didFailToSend(const FailedMessage& failed);
  void switchDraft(const std::string& threadId);
  void saveDraftNow();
  void refreshAttachments();
  void updateSendButton();
  void showPhotoViewer(const ActiveScreenshotInfo& info);
  std::vector<platform::images::RgbaImage> attachments_;
  std::string draftThreadId_;
  QTimer draftTimer_;
  bool sending_ = false;
};

class CreateThreadViewController : public GenericCreateCollectionVC {
  Q_OBJECT
 public:
  CreateThreadViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<CreateThreadAdapter> adapter);
  ~CreateThreadViewController() override;

  const std::shared_ptr<CreateThreadAdapter> createThreadAdapter;
  std::function<void(const EntityPayload&)> entityModificationObserver;

  void didSelectDone() override;
  Q_INVOKABLE void didTapSaveAndDismissButton() override { didSelectDone(); }
  void viewWillDismiss() override;

 protected:
  void setupViews() override;
  void configureBindings() override;

 private:
  void configureCollectionView();
  void updateSendButtons(const ValidForm& valid);
  void showTitle(const PermissionAwareEntity& permissions);
  bool dismissed_ = false;
};

class ThreadViewController : public BaseViewController {
  Q_OBJECT
 public:
  ThreadViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<ThreadAdapter> adapter);
  ~ThreadViewController() override;

  const std::shared_ptr<ThreadAdapter> threadAdapter;
  QPointer<platform::ui::CollectionView> mainView;
  std::function<std::shared_ptr<MessageViewController>()> messageVCFactory;
  std::function<std::shared_ptr<CreateThreadViewController>()> createThreadVCFactory;
  std::shared_ptr<MessageViewController> messageVC;
  const platform::rx::PublishSubject<bool> messageVCWillTearDownSubject;
  // Plays the alert of a reply or a new thread elsewhere.
  std::function<void()> playThreadAlertSound;

  Q_INVOKABLE void didTapAddNewThread(QObject* sender);
  // The window toolbar's "add new".
  Q_INVOKABLE void didRequestToAddNewEntity(QObject* sender) override;
  void presentCreateThread();
  void showMessages(const StatefulThread& row);
  void showSelection(const CellSelection& selection);
  // The split view folding to one column: the message screen moves onto the list's stack.
  bool collapseSecondary(platform::ui::NavigationController& secondary, platform::ui::NavigationController& primary);
  void closeView(QObject* sender) override;
  void viewWillDismiss() override;

 protected:
  void loadView() override;
  void setupViews() override;
  void configureBindings() override;

 private:
  void configureCollectionView();
  bool dismissed_ = false;
};

// The threads list beside a placeholder for the open thread, as the centre panel shows them.
std::shared_ptr<platform::ui::SplitViewController> makeSupportSplitView(std::shared_ptr<ThreadViewController> threads);

}  // namespace tavrine
