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
// thread; the state they share sits behind the list base's lock.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/discussions/support/SupportRows.h"
#include "Tavrine/data/BaseProvider.h"
#include "Tavrine/scope/BaseViewAdapter.h"
#include "Tavrine/shared/coded/EntityType.h"
#include "Tavrine/shared/coded/NavigationIntent.h"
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

class ThreadAdapter : public BaseViewAdapter<ThreadViewModel, StatefulThread, ThreadsSection> {
 public:
  struct Dependencies {
    platform::rx::SchedulerPtr genericScheduler;
    platform::rx::SchedulerPtr networkScheduler;
    std::shared_ptr<const UserSettingsProvider> userSettingsProvider;
    // The list's record provider (the thread provider); the writes below go through it.
    std::shared_ptr<BaseProvider<ThreadViewModel>> primaryDataProvider;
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
  ~ThreadAdapter() override;

  const Dependencies services;

  // Input of the screen, beside the base's entityModificationSubject.
  const platform::rx::PublishSubject<NewMessageSummary> newMessageAddedSubject;

  // Outputs for the screen, beside the base's selection, open-thread and reload relays.
  const platform::rx::PublishRelay<bool> replyArrivedToANonFocusedThread;
  const platform::rx::PublishRelay<bool> newThreadHasBeenInitiatedRelay;
  const platform::rx::PublishRelay<ThreadViewModel> markAsReadRelay;

  // Once, from the screen's bindings.
  void configureBindings();
  void tearDown();

  EntityType entityType() const override { return EntityType::thread; }
  std::string reuseIdentifier(platform::ui::IndexPath) const override { return "ThreadCell"; }
  // The row shown at a position, if any.
  std::optional<StatefulThread> row(platform::ui::IndexPath path) const;
  std::vector<StatefulThread> rows() const { return primaryEntityList(); }

  // A row the user chose.
  void didSelectItem(platform::ui::IndexPath path);
  void applySnapshot(bool animated) override;
  void restoreSelections() override;
  // A thread from the list's change messages: written, the navigation intent unused.
  void performTransaction(const ThreadViewModel& thread, NavigationIntent) override { saveThread(thread); }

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
  std::weak_ptr<ThreadAdapter> weakSelf();
  // Both row lists are always the same in this list; set them together.
  void setRows(std::vector<StatefulThread> rows) EXCLUSIVE_LOCKS_REQUIRED(mutex_);
};

}  // namespace tavrine
