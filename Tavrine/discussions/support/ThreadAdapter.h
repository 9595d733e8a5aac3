#pragma once
// The logic of the support threads list: the threads the signed-in user may
// see (staff: every thread; others: their own), newest change first, each
// with its creator and whether the user has read its last message; the open
// thread marked read by the user's side; a thread from the create-thread
// form written with its first message and opened; a message sent from the
// messages screen written into its thread as the last one; and the cues for
// the alert sound (a reply in a thread that is not open, a thread somebody
// else started).
// Threads: the list pipeline runs on the network scheduler, the rows, the
// snapshot and the payloads on the generic scheduler, row taps on the GUI
// thread; the state they share sits behind one lock.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/discussions/support/SupportRows.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/ui_kit/CellSelection.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/IndexPath.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

class ThreadAdapter : public BaseNonSpecializedAdapter, public std::enable_shared_from_this<ThreadAdapter> {
 public:
  struct Dependencies {
    platform::rx::SchedulerPtr genericScheduler;
    platform::rx::SchedulerPtr networkScheduler;
    std::shared_ptr<const UserSettingsProvider> userSettingsProvider;
    // The threads the user may see, newest change first, again after every change.
    std::function<platform::rx::Observable<std::vector<ThreadViewModel>>(const UserViewModel&)> observeThreads;
    std::function<platform::rx::Observable<std::vector<UserViewModel>>(const std::vector<std::string>&)> observeUsers;
    std::function<platform::rx::Single<ThreadViewModel>(const ThreadViewModel&)> saveThread;
    std::function<platform::rx::Single<ThreadViewModel>(const ThreadViewModel&)> deleteThread;
    std::function<platform::rx::Single<ThreadViewModel>(const ThreadViewModel&)> markSeenByCreator;
    std::function<platform::rx::Single<ThreadViewModel>(const ThreadViewModel&)> markSeenByKelm;
    std::function<platform::rx::Single<MessageViewModel>(const MessageViewModel&)> saveMessage;
    // Told once a new thread and its first message are written.
    std::function<void(const NewThread&)> didStoreNewThread;
    UserViewModel supportUser;  // the creator shown when the creator's record is not found
    std::chrono::milliseconds markAsReadDelay{400};
  };
  explicit ThreadAdapter(Dependencies dependencies);

  const Dependencies services;

  // Inputs of the screen.
  const platform::rx::PublishSubject<NewMessageSummary> newMessageAddedSubject;
  const platform::rx::PublishSubject<EntityPayload> entityModificationSubject;
  platform::ui::DataSourceSlot dataSource;

  // Outputs for the screen.
  const platform::rx::PublishRelay<StatefulThread> didIndicateToSelectEntity;
  const platform::rx::PublishRelay<CellSelection> selectionSubject;
  const platform::rx::PublishRelay<bool> replyArrivedToANonFocusedThread;
  const platform::rx::PublishRelay<bool> newThreadHasBeenInitiatedRelay;
  const platform::rx::PublishRelay<ThreadViewModel> markAsReadRelay;
  const platform::rx::PublishRelay<bool> reloadDataRelay;
  const platform::rx::PublishRelay<bool> viewRestorationRelay;

  // Once, from the screen's bindings.
  void configureBindings();
  void tearDown();

  static std::string reuseIdentifier(platform::ui::IndexPath) { return "ThreadCell"; }
  // The row shown at a position, if any.
  std::optional<StatefulThread> row(platform::ui::IndexPath path) const;
  std::vector<StatefulThread> rows() const;
  std::optional<std::string> activeItemId() const;
  UserViewModel signedInUser() const;

  // A row the user chose.
  void didSelectItem(platform::ui::IndexPath path);
  void applySnapshot(bool animated);
  void restoreSelections();

 private:
  struct Loaded {
    UserViewModel user;
    std::vector<StatefulThread> rows;
  };
  platform::rx::Observable<Loaded> resolveCreators(const UserViewModel& user, const std::vector<ThreadViewModel>& threads);
  ThreadViewModel annotateThread(const ThreadViewModel& thread, const UserViewModel& user,
                                 const std::vector<UserViewModel>& creators, const UserViewModel& support,
                                 const std::vector<StatefulThread>& shown, bool& newThread, bool& reply);
  StatefulThread makeRow(const ThreadViewModel& thread) const EXCLUSIVE_LOCKS_REQUIRED(mutex_);
  void didLoadThreads(std::vector<StatefulThread> rows);
  void markSeen(const ThreadViewModel& thread, bool kelmSide, std::chrono::milliseconds delay);
  void didReceiveEntityPayload(const EntityPayload& payload);
  void didAddNewMessage(const NewMessageSummary& summary);
  void saveThread(const ThreadViewModel& thread);
  void selectSingleRow(platform::ui::IndexPath path);

  mutable platform::Mutex mutex_;
  UserViewModel signedInUser_ GUARDED_BY(mutex_) = UserViewModel::initEmpty();
  std::optional<std::string> activeItemId_ GUARDED_BY(mutex_);
  std::vector<StatefulThread> rows_ GUARDED_BY(mutex_);
  bool areSelectionsRestored_ GUARDED_BY(mutex_) = false;
  bool shouldScrollToItemAfterSelectionsRestored_ GUARDED_BY(mutex_) = false;
  bool isInitialLoad_ GUARDED_BY(mutex_) = true;
};

}  // namespace tavrine
