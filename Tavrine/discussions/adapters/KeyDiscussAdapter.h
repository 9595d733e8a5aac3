#pragma once
// The logic of a key's discussion page: it loads the project's members (the
// ones a message can mention), follows the key the page shows, reads the
// key's messages with their authors, works out how each row looks, sends what
// the composer hands over (images, then the text with its mention record),
// announces one mention request per mentioned member, and reports the key's
// unread mentions once they have been shown.
// Threads: loading, sending and the row work run on the network scheduler,
// the outcome of each store on the generic scheduler; the state the page
// reads from the GUI thread (members, rows, key) is guarded by one lock.

#include <any>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/data/TimelessDate.h"
#include "Tavrine/discussions/KeyMessage.h"
#include "Tavrine/discussions/Mention.h"
#include "Tavrine/discussions/MessageDeliveryProgress.h"
#include "Tavrine/discussions/MentionService.h"
#include "Tavrine/discussions/Mention.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/members/providers/ProjectMemberViewModel.h"
#include "Tavrine/screenshots/records/ScreenshotViewModel.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/images/RgbaImage.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class EntityIdGenerator;
class FileCacher;
class TavrineLogger;
class UrlPathEncoder;
class UserSettingsProvider;

// What the composer hands over when the user sends.
struct ChatMessage {
  std::optional<std::string> plainText;
  std::vector<platform::images::RgbaImage> attachedImages;
  std::set<std::string> mentionedUserIds;  // each mentioned member's user id, once
  friend bool operator==(const ChatMessage&, const ChatMessage&) = default;
};

// One message with how its row looks.
struct MessageDisplayConfig {
  KeyMessageViewModel message;
  bool isOutgoingMessage = false;
  bool shouldShowSenderName = false;
  bool shouldShowDeliveredDate = false;
  bool shouldShowRelativeDate = false;
  friend bool operator==(const MessageDisplayConfig&, const MessageDisplayConfig&) = default;
};

// The author's name as a row shows it: "not_available" for no author, a guest or the placeholder user.
std::string senderDisplayName(const std::optional<UserViewModel>& author);
// The rows of a list oldest first: sides, names, delivered times and day headings.
std::vector<MessageDisplayConfig> makeDisplayConfigs(const std::vector<KeyMessageViewModel>& messages,
                                                     const std::string& signedInUserId);

class KeyDiscussAdapter : public BaseNonSpecializedAdapter, public std::enable_shared_from_this<KeyDiscussAdapter> {
 public:
  struct Dependencies {
    platform::rx::SchedulerPtr genericScheduler;
    platform::rx::SchedulerPtr networkScheduler;
    std::shared_ptr<const UserSettingsProvider> userSettingsProvider;
    // The project's accepted and invited members.
    std::function<platform::rx::Observable<std::vector<ProjectMemberViewModel>>(const std::string& orgId,
                                                                              const std::string& projectId)>
        projectMembers;
    // The key's messages oldest first, again after every change.
    std::function<platform::rx::Observable<std::vector<KeyMessageViewModel>>(const std::string& projectId,
                                                                           const std::string& keyId)>
        messageStream;
    // The key's messages read once from the server.
    std::function<platform::rx::Observable<std::vector<KeyMessageViewModel>>(const std::string& projectId,
                                                                           const std::string& keyId)>
        fetchMessages;
    std::function<platform::rx::Observable<std::vector<UserViewModel>>(const std::vector<std::string>& userIds)> fetchUsers;
    std::function<platform::rx::Single<KeyMessageViewModel>(const KeyMessageViewModel&)> saveMessage;
    std::function<platform::rx::Single<MentionViewModel>(const MentionViewModel&)> saveMention;
    // Posts "mentioned_user_while_in_chat": one MentionRequest per mentioned member.
    std::function<void(const std::vector<std::any>&)> postMentionRequests;
    std::shared_ptr<EntityIdGenerator> entityIdGenerator;
    std::shared_ptr<const UrlPathEncoder> urlPathEncoder;
    std::shared_ptr<const FileCacher> fileCacher;
    std::shared_ptr<const TavrineLogger> logger;
    UserViewModel supportUser;  // the author of messages nobody can be found for
    std::function<platform::docdb::Timestamp()> clock;  // the current time when empty
  };
  explicit KeyDiscussAdapter(Dependencies dependencies);

  const Dependencies services;
  static constexpr const char* memberIdKey = "memberId";

  const platform::rx::PublishRelay<bool> showMentionsViewRelay;
  const platform::rx::PublishRelay<int> scrollToBottomRelay;  // the row to show
  const platform::rx::PublishRelay<ChatMessage> addNewMessageRelay;
  const platform::rx::PublishRelay<bool> showSendingActivity;
  const platform::rx::PublishRelay<bool> newMessageArrivedRelay;
  const platform::rx::BehaviorRelay<std::optional<ActiveScreenshotInfo>> activeImageRelay{std::nullopt};
  const platform::rx::PublishRelay<NewKeyMessageSummary> didAddNewMessage;
  const platform::rx::PublishRelay<KeyIdAndUnreadMention> didReadUnreadMentionsRelay;
  const platform::rx::ReplaySubject<KeyIdAndUnreadMention> keyIdSubject{1};
  // The page is ready: members load from here on (replayed).
  const platform::rx::ReplaySubject<bool> formReadySubject{1};
  // The rows changed: the page redraws from availableMessages().
  const platform::rx::PublishRelay<bool> reloadDataRelay;

  // The send subscription and the loading pipeline; once, from the page's bindings.
  void bind();
  void tearDown();

  // The key editor's registration of a key, and the deep link's (with its organisation and project).
  void registerKey(const std::string& keyId, std::vector<MentionViewModel> unreadMentions);
  void openDiscussion(const std::string& orgId, const std::string& projectId, const std::string& keyId,
                      std::vector<MentionViewModel> unreadMentions);
  void reloadMessages();

  // The composer's mention completion.
  struct MentionCompletion {
    std::string text;
    std::string memberId;
  };
  std::vector<MentionCompletion> mentionCompletions() const;
  void setShowsMentionSuggestions(bool visible) { showMentionsViewRelay.accept(visible); }
  // The user id of the member a completed mention names; nothing for a member no longer in the project.
  std::optional<std::string> mentionedUserId(const std::string& memberId) const;

  void didTapOnImage(const platform::images::RgbaImage& image, std::shared_ptr<const void> view);
  void didDismissImageViewer() { activeImageRelay.accept(std::nullopt); }

  std::string activeKeyId() const;
  std::vector<MessageDisplayConfig> availableMessages() const;
  std::vector<ProjectMemberViewModel> membersWithinProject() const;
  MessageDeliveryProgress deliveryProgress() const;

 private:
  struct Scope {
    UserViewModel user = UserViewModel::initEmpty();
    OrganizationViewModel org;
    ProjectViewModel project = ProjectViewModel::makeEmpty();
  };
  struct Delivery {
    std::string keyId;
    std::vector<MentionViewModel> unreadMentions;
    std::vector<KeyMessageViewModel> messages;
  };
  Scope scope() const;
  void registerProjectMembers(const std::vector<ProjectMemberViewModel>& members);
  platform::rx::Observable<Delivery> withResolvedAuthors(const Delivery& delivery);
  void display(const platform::rx::Observable<Delivery>& deliveries);
  void applyDisplayConfigs(const Delivery& delivery, std::vector<MessageDisplayConfig> configs);
  void sendMessages(const ChatMessage& message);
  void sendMessage(const KeyMessageViewModel& message, std::optional<MentionViewModel> mention);
  void didStoreMessage(const KeyMessageViewModel& message);
  void advanceDeliveryProgress();
  void announceMentions(const KeyMessageViewModel& message, const MentionViewModel& mention);

  mutable platform::Mutex mutex_;
  Scope scope_ GUARDED_BY(mutex_);
  std::optional<std::string> deeplinkedOrgId_ GUARDED_BY(mutex_);
  std::optional<std::string> deeplinkedProjectId_ GUARDED_BY(mutex_);
  std::string activeKeyId_ GUARDED_BY(mutex_);
  std::vector<MentionViewModel> preregisteredMentions_ GUARDED_BY(mutex_);
  std::vector<ProjectMemberViewModel> membersWithinProject_ GUARDED_BY(mutex_);
  std::vector<UserViewModel> usersWithinProject_ GUARDED_BY(mutex_);
  std::vector<MessageDisplayConfig> availableMessages_ GUARDED_BY(mutex_);
  MessageDeliveryProgress deliveryProgress_ GUARDED_BY(mutex_);
};

}  // namespace tavrine
