#pragma once
// Opens the discussion a mention notification points to: loads the project's
// mentions and the organisation's projects, works out which mentions the
// signed-in user has not read, and presents (or updates) the key's discussion
// over the main window through its delegate; a failed load shows the error
// screen with the key's id. While the discussion it opened stays open, later
// notifications update that one and bring its window to the front; once the
// window is closed (by its close button, Escape or its frame) the next opens
// a new one. A later notification's load replaces one still under way.
// Built once per process by the factory.
// Threads: loads and the unread-mention work on the network scheduler; the
// screens, the presentation and keyDiscussVC on the GUI thread only.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/discussions/Mention.h"
#include "Tavrine/modules/notification/NotificationHandler.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/SerialDisposable.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class BaseViewController;
class DeeplinkErrorViewController;
class KeyDiscussViewController;
class TavrineLogger;
class UnreadMentionDetector;
struct KeyIdAndUnreadMention;

// Presents a screen over whatever the main window presents last (the main screen).
class DeeplinkDelegate {
 public:
  virtual ~DeeplinkDelegate() = default;
  virtual void presentOnTopMostController(std::shared_ptr<BaseViewController> screen) = 0;
};

struct MentionsAndProjects {
  std::vector<MentionViewModel> mentions;
  std::vector<ProjectViewModel> projects;
  friend bool operator==(const MentionsAndProjects&, const MentionsAndProjects&) = default;
};

class DeeplinkManagerImpl : public DeeplinkManager, public std::enable_shared_from_this<DeeplinkManagerImpl> {
 public:
  struct Dependencies {
    std::function<std::shared_ptr<KeyDiscussViewController>(const MentionNotificationPayload&)> keyDiscussVCFactory;
    std::function<std::shared_ptr<DeeplinkErrorViewController>()> deeplinkErrorVCFactory;
    // The project's mentions, read once.
    std::function<platform::rx::Observable<std::vector<MentionViewModel>>(const std::string& projectId)> fetchMentions;
    // The organisation's projects the user reaches: the stored list, else the provider's.
    std::function<platform::rx::Observable<std::vector<ProjectViewModel>>(const std::string& userId,
                                                                         const std::string& orgId)>
        projectsOfOrganization;
    platform::rx::SchedulerPtr networkScheduler;
    std::shared_ptr<UnreadMentionDetector> unreadMentionDetector;
    platform::rx::Observable<UserViewModel> signedInUserStream = platform::rx::Observable<UserViewModel>::never();
    std::shared_ptr<const TavrineLogger> logger;
  };
  static std::shared_ptr<DeeplinkManagerImpl> make(Dependencies dependencies);

  void openKeyDiscussView(const MentionNotificationPayload& payload, const UserViewModel& signedInUser) override;
  void displayError(const DeeplinkError& error) override;

  std::weak_ptr<DeeplinkDelegate> delegate;
  const platform::rx::PublishSubject<std::shared_ptr<void>> connectedViewDismissedSubject;
  const platform::rx::PublishSubject<KeyIdAndUnreadMention> didReadMentionedMessagesSubject;
  // The discussion this manager opened, while it is open; GUI thread.
  std::shared_ptr<KeyDiscussViewController> keyDiscussVC;
  std::optional<UserViewModel> signedInUser() const;

 private:
  explicit DeeplinkManagerImpl(Dependencies dependencies);
  void bind();
  void presentKeyDiscussion(const MentionNotificationPayload& payload);
  void showDisplayError(const MentionNotificationPayload& payload, const std::exception_ptr& error);

  const Dependencies services_;
  mutable platform::Mutex mutex_;
  std::optional<UserViewModel> signedInUser_ GUARDED_BY(mutex_);
  platform::rx::SerialDisposable openingDiscussion_;
  platform::rx::DisposeBag disposeBag_;
};

}  // namespace tavrine
