#pragma once
// The logic of a support thread's messages: it follows the thread chosen
// last, reads its messages with their authors (the user, the users read by
// id, else the support identity), works out each row (side, sender name,
// delivered time, day heading), sends what the composer hands over (each
// image, then the text, as messages of their own), reports each stored
// message to the thread list, and keeps the unsent reply of each thread as a
// draft. A send that fails gives its text or image back with the reason.
// Threads: loading and sending run on the network scheduler, the outcome of
// each store and the table's snapshot on the generic scheduler; the state
// the screen reads from the GUI thread sits behind one lock.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Tavrine/discussions/MessageDeliveryProgress.h"
#include "Tavrine/discussions/support/SupportDrafts.h"
#include "Tavrine/discussions/support/SupportRows.h"
#include "Tavrine/screenshots/records/ScreenshotViewModel.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "platform/images/RgbaImage.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"
#include "platform/sync/Mutex.h"
#include "platform/ui/AnyHashable.h"
#include "platform/ui/IndexPath.h"

namespace tavrine {

class EntityIdGenerator;
class FileCacher;
class UrlPathEncoder;

// One item of a send: a text or an image.
using ComposedItem = std::variant<std::string, platform::images::RgbaImage>;

// A message that could not be stored, given back to the composer.
struct FailedMessage {
  std::string threadId;
  ComposedItem item;
  std::string reason;
};

class MessageAdapter : public BaseNonSpecializedAdapter, public std::enable_shared_from_this<MessageAdapter> {
 public:
  struct Dependencies {
    platform::rx::SchedulerPtr genericScheduler;
    platform::rx::SchedulerPtr networkScheduler;
    std::shared_ptr<const UserSettingsProvider> userSettingsProvider;
    // The thread's messages oldest first, again after every change.
    std::function<platform::rx::Observable<std::vector<MessageViewModel>>(const std::string& threadId)> observeMessages;
    std::function<platform::rx::Observable<std::vector<UserViewModel>>(const std::vector<std::string>&)> observeUsers;
    std::function<platform::rx::Single<MessageViewModel>(const MessageViewModel&)> saveMessage;
    std::shared_ptr<EntityIdGenerator> entityIdGenerator;
    std::shared_ptr<const UrlPathEncoder> urlPathEncoder;
    std::shared_ptr<const FileCacher> fileCacher;
    std::shared_ptr<SupportDrafts> drafts;
    UserViewModel supportUser;  // the author of messages nobody can be found for
    std::function<platform::docdb::Timestamp()> clock;  // the current time when empty
    std::chrono::milliseconds storeDelay{400};
    std::chrono::milliseconds threadDebounce{200};
  };
  explicit MessageAdapter(Dependencies dependencies);

  const Dependencies services;

  const platform::rx::ReplaySubject<bool> reloadMainView{1};
  const platform::rx::PublishRelay<int> scrollToBottomRelay;  // the row to show
  const platform::rx::PublishRelay<std::vector<ComposedItem>> addNewMessageRelay;
  const platform::rx::PublishRelay<bool> showSendingActivity;
  const platform::rx::PublishRelay<bool> newMessageArrivedRelay;
  const platform::rx::BehaviorRelay<std::optional<ActiveScreenshotInfo>> activeImageRelay{std::nullopt};
  const platform::rx::PublishRelay<NewMessageSummary> didAddNewMessage;
  const platform::rx::PublishRelay<FailedMessage> didFailToSendMessage;
  const platform::rx::ReplaySubject<std::string> threadIdSubject{1};
  // The stored draft of each thread shown, once the user is known: (thread id, text).
  const platform::rx::PublishRelay<std::pair<std::string, std::string>> draftRelay;
  platform::ui::DataSourceSlot dataSource;

  // The thread to show; an empty id stands for a thread not yet written.
  void setActiveThread(const std::string& threadId);
  // Once, from the screen's bindings.
  void load();
  void tearDown();

  std::string activeThreadId() const;
  std::vector<SupportMessageDisplayConfig> availableMessages() const;
  MessageDeliveryProgress deliveryProgress() const;
  static std::string reuseIdentifier(const SupportMessageDisplayConfig& row);
  // A drawn row's, by the message it shows.
  static std::string reuseIdentifier(platform::ui::IndexPath, const platform::ui::AnyHashable& drawn) {
    const auto* row = drawn.as<SupportMessageDisplayConfig>();
    return row ? reuseIdentifier(*row) : std::string("MessageCell");
  }

  // The reply typed in a thread and not sent yet.
  std::string draft(const std::string& threadId) const;
  void saveDraft(const std::string& threadId, const std::string& text);

  void didTapOnImage(const platform::images::RgbaImage& image, std::shared_ptr<const void> view);
  void didDismissImageViewer() { activeImageRelay.accept(std::nullopt); }

 private:
  struct Delivery {
    std::string threadId;
    std::vector<MessageViewModel> messages;
  };
  UserViewModel signedInUser() const;
  platform::rx::Observable<Delivery> resolveAuthors(const Delivery& delivery);
  void applyDisplayConfigs(std::vector<SupportMessageDisplayConfig> configs);
  void reloadData(bool animated);
  void sendMessages(const std::vector<ComposedItem>& items);
  void sendMessage(const MessageViewModel& message, const ComposedItem& item);
  void advanceDeliveryProgress();

  mutable platform::Mutex mutex_;
  UserViewModel signedInUser_ GUARDED_BY(mutex_) = UserViewModel::initEmpty();
  std::string activeThreadId_ GUARDED_BY(mutex_);
  std::vector<SupportMessageDisplayConfig> availableMessages_ GUARDED_BY(mutex_);
  MessageDeliveryProgress deliveryProgress_ GUARDED_BY(mutex_);
  bool isInitialLoad_ GUARDED_BY(mutex_) = true;
};

}  // namespace tavrine
