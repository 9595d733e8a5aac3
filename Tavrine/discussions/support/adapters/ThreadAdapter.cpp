/*
 * Keeps the rows of the threads list and writes changes to threads. Lists for the signed-in user
 * pass through resolveCreators, which adds creators and read states and rings for news, to
 * didLoadThreads, which stores them; the reload then becomes a snapshot and, once that is applied,
 * the selection is restored. Taps, payloads and new messages come in from the other side and lead
 * to markSeen or saveThread. The rows, activeItemId_ and the load flags are shared under mutex_,
 * and relays fire after it is released.
 */
#include "Tavrine/discussions/support/adapters/ThreadAdapter.h"

#include <algorithm>
#include <iostream>
#include <set>

#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;

namespace {

// The reference points into t, so t has to outlive it. One side has read the thread when its mark
// equals lastMessageId.
const std::string& seenBy(const ThreadViewModel& t, bool kelmSide) {
  return kelmSide ? t.messageIdSeendByKelm : t.messageIdSeenByCreator;
}

}  // namespace

// The list never asks the base for permissions: the resolver stays empty.
ThreadAdapter::ThreadAdapter(Dependencies dependencies)
    : BaseViewAdapter(dependencies.genericScheduler, dependencies.networkScheduler, dependencies.primaryDataProvider,
                      dependencies.userSettingsProvider, nullptr),
      services(std::move(dependencies)) {}

ThreadAdapter::~ThreadAdapter() = default;

// The subscriptions sit in the adapter's own disposeBag, so a strong capture would keep the
// adapter alive through itself. shared_from_this needs an owning shared_ptr, so this cannot be
// called from the constructor.
std::weak_ptr<ThreadAdapter> ThreadAdapter::weakSelf() {
  return std::static_pointer_cast<ThreadAdapter>(shared_from_this());
}

// Call it with mutex_ held. Both lists get the same rows, and the copy has to come before the
// move, which gives rows away.
void ThreadAdapter::setRows(std::vector<StatefulThread> rows) {
  filteredEntityList_ = rows;
  primaryEntityList_ = std::move(rows);
}

// Returns a copy taken under the lock, so the caller can go on while a new list replaces the rows.
// A path left over from a longer list gives nullopt.
std::optional<StatefulThread> ThreadAdapter::row(platform::ui::IndexPath path) const {
  platform::MutexLock lock(mutex_);
  if (path.section != 0 || path.item < 0 || path.item >= static_cast<int>(primaryEntityList_.size())) return std::nullopt;
  return primaryEntityList_[static_cast<std::size_t>(path.item)];
}

// Reads activeItemId_ without locking, so the caller holds mutex_.
StatefulThread ThreadAdapter::makeRow(const ThreadViewModel& thread) const {
  StatefulThread row{thread.id, thread, {}};
  row.state.selected = activeItemId_ && *activeItemId_ == thread.id;
  row.state.workflow = ViewWorkflow::manageEntity;
  row.state.userInteractionStatus = UserInteractionStatus::interactionEnabled;
  row.state.displayTagColor = true;
  return row;
}

void ThreadAdapter::configureBindings() {
  std::weak_ptr<ThreadAdapter> weak = weakSelf();
  auto generic = services.genericScheduler;
  auto network = services.networkScheduler;
  // Bound before the list, which may deliver its first rows while it is being subscribed to below;
  // their reload would otherwise be missed.
  reloadDataRelay.asObservable()
      .observeOn(generic)
      .subscribe([weak](bool animated) {
        if (auto self = weak.lock()) self->applySnapshot(animated);
      })
      .disposed(disposeBag);
  viewRestorationRelay.asObservable()
      .observeOn(generic)
      .subscribe([weak](bool) {
        if (auto self = weak.lock()) self->restoreSelections();
      })
      .disposed(disposeBag);

  services.userSettingsProvider->signedInUser()
      .observeOn(network)
      .doOnNext([weak](const UserViewModel& user) {
        auto self = weak.lock();
        if (!self) return;
        platform::MutexLock lock(self->mutex_);
        self->signedInUser_ = user;
        self->shouldScrollToItemAfterSelectionsRestored_ = true;
      })
      .flatMapLatest([weak, network](const UserViewModel& user) {
        auto self = weak.lock();
        if (!self) return rx::Observable<Loaded>::empty();
        // Two latest-only steps are nested here: a change of user drops the former user's lists,
        // and a newer list drops a creators query still running for the older one.
        return self->services.observeThreads(user)
            .observeOn(network)
            .flatMapLatest([weak, user](const std::vector<ThreadViewModel>& threads) {
              auto self = weak.lock();
              return self ? self->resolveCreators(user, threads) : rx::Observable<Loaded>::empty();
            });
      })
      .observeOn(generic)
      .subscribe(
          [weak](const Loaded& loaded) {
            if (auto self = weak.lock()) self->didLoadThreads(loaded.rows);
          },
          [weak](std::exception_ptr error) {
            if (auto self = weak.lock()) self->errorAlerts.accept(error);
          })
      .disposed(disposeBag);

  entityModificationSubject.asObservable()
      .observeOn(generic)
      .subscribe([weak](const EntityPayload& payload) {
        if (auto self = weak.lock()) self->didReceiveEntityPayload(payload);
      })
      .disposed(disposeBag);
  newMessageAddedSubject.asObservable()
      .observeOn(generic)
      .subscribe([weak](const NewMessageSummary& summary) {
        if (auto self = weak.lock()) self->didAddNewMessage(summary);
      })
      .disposed(disposeBag);
  markAsReadRelay.asObservable()
      .observeOn(network)
      .subscribe([](const ThreadViewModel& t) {
        std::cout << "recently viewed thread last message id: " << t.lastMessageId
                  << ". isSeenByCreator: " << t.messageIdSeenByCreator << ", isSeenByKelm: " << t.messageIdSeendByKelm
                  << std::endl;
      })
      .disposed(disposeBag);
}

void ThreadAdapter::tearDown() {
  dataSource.reset();
  disposeBag = rx::DisposeBag();
}

rx::Observable<ThreadAdapter::Loaded> ThreadAdapter::resolveCreators(const UserViewModel& user,
                                                                     const std::vector<ThreadViewModel>& threads) {
  using Users = std::vector<UserViewModel>;
  rx::Observable<Users> creators = rx::Observable<Users>::just({});
  if (user.isKelm && services.observeUsers) {
    std::vector<std::string> ids;
    // The set drops repeats while ids keeps the list order: creators C1, GONE, C1 give a query for
    // C1 and GONE.
    std::set<std::string> seen;
    for (const auto& t : threads)
      if (seen.insert(t.createdBy).second) ids.push_back(t.createdBy);
    if (!ids.empty()) creators = services.observeUsers(ids);
  }
  std::weak_ptr<ThreadAdapter> weak = weakSelf();
  const UserViewModel support = services.supportUser;
  return creators.observeOn(services.networkScheduler).compactMap([weak, user, threads, support](const Users& found)
                                                                      -> std::optional<Loaded> {
    auto self = weak.lock();
    if (!self) return std::nullopt;
    std::vector<StatefulThread> shown;
    {
      platform::MutexLock lock(self->mutex_);
      // These are the rows of the former list, which the new threads are compared with. They are
      // copied so that annotateThread, which can call the write services, runs without the lock.
      shown = self->primaryEntityList_;
    }
    Loaded loaded{user, {}};
    // Set by single threads but fired once below, so three replies in one list make one ring.
    bool newThread = false, reply = false;
    std::vector<ThreadViewModel> annotated;
    annotated.reserve(threads.size());
    for (const auto& t : threads) annotated.push_back(self->annotateThread(t, user, found, support, shown, newThread, reply));
    {
      platform::MutexLock lock(self->mutex_);
      for (const auto& t : annotated) loaded.rows.push_back(self->makeRow(t));
    }
    // The rings go out before didLoadThreads stores the rows, so a subscriber that reads the list
    // now still sees the former one.
    if (newThread) self->newThreadHasBeenInitiatedRelay.accept(true);
    if (reply) self->replyArrivedToANonFocusedThread.accept(true);
    return loaded;
  });
}

ThreadViewModel ThreadAdapter::annotateThread(const ThreadViewModel& t, const UserViewModel& user,
                                              const std::vector<UserViewModel>& creators, const UserViewModel& support,
                                              const std::vector<StatefulThread>& shown, bool& newThread, bool& reply) {
  const bool kelmSide = user.isKelm;
  bool isSeen = false;
  // The open thread counts as read whatever its mark says, and it does not ring. If the mark is
  // behind, a write brings it up to date.
  if (activeItemId() == t.id) {
    if (t.lastMessageId != seenBy(t, kelmSide))
      markSeen(kelmSide ? t.markedSeenByKelm() : t.markedSeenByCreator(), kelmSide, services.markAsReadDelay);
    isSeen = true;
  } else {
    isSeen = t.lastMessageId == seenBy(t, kelmSide);
    auto it = std::find_if(shown.begin(), shown.end(), [&](const StatefulThread& r) { return r.id == t.id; });
    // While no rows are shown each thread would look new, so the first list rings nothing. Later a
    // thread counts as new if it is not shown and somebody else started it.
    if (it == shown.end() && !shown.empty() && t.createdBy != user.id) newThread = true;
    // Only a later date counts: a thread shown with 12:00:10 and arriving with 12:00:50 rings, one
    // with the same date does not.
    if (it != shown.end() && it->thread.modifiedDate < t.modifiedDate) reply = true;
  }
  UserViewModel creator = user;
  if (user.isKelm) {
    auto found = std::find_if(creators.begin(), creators.end(), [&](const UserViewModel& u) { return u.id == t.createdBy; });
    creator = found != creators.end() ? *found : support;
  }
  return t.withCreator(creator, isSeen);
}

void ThreadAdapter::markSeen(const ThreadViewModel& thread, bool kelmSide, std::chrono::milliseconds delay) {
  auto write = kelmSide ? services.markSeenByKelm : services.markSeenByCreator;
  if (!write) return;
  std::weak_ptr<ThreadAdapter> weak = weakSelf();
  auto written = write(thread).asObservable().observeOn(services.networkScheduler);
  if (delay.count() > 0) written = written.delay(delay, services.networkScheduler);
  // A failed write ends quietly: the next list writes again while the thread is open.
  written
      .subscribe(
          [weak](const ThreadViewModel& t) {
            if (auto self = weak.lock()) self->markAsReadRelay.accept(t);
          },
          [](std::exception_ptr) {})
      .disposed(disposeBag);
}

void ThreadAdapter::didLoadThreads(std::vector<StatefulThread> rows) {
  bool initial = false;
  {
    platform::MutexLock lock(mutex_);
    setRows(std::move(rows));
    initial = isInitialLoad_;
    isInitialLoad_ = false;
  }
  // Fired after the lock is released, since on an immediate scheduler it can lead straight to
  // restoreSelections, which takes mutex_ itself. The first load asks for no animation.
  reloadDataRelay.accept(!initial);
}

void ThreadAdapter::applySnapshot(bool animated) {
  platform::ui::DiffableSnapshot snapshot;
  snapshot.appendSections({platform::ui::AnyHashable(ThreadsSection::threads)});
  std::vector<platform::ui::AnyHashable> items;
  for (const auto& r : rows()) items.emplace_back(r);
  snapshot.appendItems(items, platform::ui::AnyHashable(ThreadsSection::threads));
  auto source = dataSource.get();
  if (!source) return;
  std::weak_ptr<ThreadAdapter> weak = weakSelf();
  // Index paths fit the view only once it shows the new rows, so the selection waits for the end
  // of the update.
  source->apply(std::move(snapshot), animated, [weak] {
    if (auto self = weak.lock()) self->viewRestorationRelay.accept(true);
  });
}

void ThreadAdapter::restoreSelections() {
  std::optional<CellSelection> selection;
  {
    platform::MutexLock lock(mutex_);
    // Runs once until didReceiveEntityPayload or didAddNewMessage clears the flag, so ordinary
    // reloads do not select or scroll again.
    if (areSelectionsRestored_) return;
    areSelectionsRestored_ = true;
    if (!activeItemId_) return;
    for (std::size_t i = 0; i < primaryEntityList_.size(); ++i)
      if (primaryEntityList_[i].id == *activeItemId_) {
        selection = CellSelection{platform::ui::IndexPath{0, static_cast<int>(i)}, true, SelectionStyle::programmatic,
                                  shouldScrollToItemAfterSelectionsRestored_, std::nullopt};
        break;
      }
  }
  if (selection) selectionSubject.accept(*selection);
}

void ThreadAdapter::didSelectItem(platform::ui::IndexPath path) {
  auto tapped = row(path);
  if (!tapped) return;
  const ThreadViewModel& t = tapped->thread;
  // The side of a tap is the creator's when the user started the thread.
  const bool kelmSide = t.createdBy != signedInUser().id;
  if (t.lastMessageId == seenBy(t, kelmSide)) {
    std::cout << "this user has seen this message id before: " << seenBy(t, kelmSide) << std::endl;
  } else {
    const ThreadViewModel marked = kelmSide ? t.markedSeenByKelm() : t.markedSeenByCreator();
    markSeen(marked, kelmSide, std::chrono::milliseconds(0));
    platform::MutexLock lock(mutex_);
    std::vector<StatefulThread> rows = primaryEntityList_;
    // Looked up by id and not by path, as a new list may have moved the row since the tap was
    // read.
    auto it = std::find_if(rows.begin(), rows.end(), [&](const StatefulThread& r) { return r.id == t.id; });
    if (it != rows.end()) it->thread = marked;
    setRows(std::move(rows));
  }
  // Goes out before selectSingleRow, so subscribers run while activeItemId_ still names the
  // previous selection.
  didIndicateToSelectEntity.accept(*tapped);
  selectSingleRow(path);
}

void ThreadAdapter::selectSingleRow(platform::ui::IndexPath path) {
  {
    platform::MutexLock lock(mutex_);
    std::vector<StatefulThread> rows = primaryEntityList_;
    if (path.item < 0 || path.item >= static_cast<int>(rows.size())) return;
    for (auto& r : rows) r.state.selected = false;
    rows[static_cast<std::size_t>(path.item)].state.selected = true;
    activeItemId_ = rows[static_cast<std::size_t>(path.item)].id;
    setRows(std::move(rows));
  }
  selectionSubject.accept(CellSelection{path, true, SelectionStyle::userInitiated, false, std::nullopt});
}

void ThreadAdapter::didReceiveEntityPayload(const EntityPayload& payload) {
  const auto* thread = payload.first<ThreadViewModel>();
  if (!thread || payload.isEphemeralEntity) return;
  if (payload.transactionMode == TransactionMode::delete_) {
    // Without a delete service the thread passes through as done. The rows are not touched here;
    // they change with the next list.
    auto done = services.deleteThread ? services.deleteThread(*thread) : rx::Single<ThreadViewModel>::just(*thread);
    std::weak_ptr<ThreadAdapter> weak = weakSelf();
    done.subscribeOn(services.networkScheduler)
        .observeOn(services.genericScheduler)
        .subscribe([](const ThreadViewModel&) {},
                   [weak](std::exception_ptr e) {
                     if (auto self = weak.lock()) self->errorAlerts.accept(e);
                   })
        .disposed(disposeBag);
    return;
  }
  if (payload.transactionMode != TransactionMode::createOrUpdate) return;
  saveThread(*thread);
  platform::MutexLock lock(mutex_);
  // Cleared so that the next applied snapshot selects the row named by activeItemId_, if the list
  // has it.
  areSelectionsRestored_ = false;
  activeItemId_ = thread->id;
}

void ThreadAdapter::didAddNewMessage(const NewMessageSummary& summary) {
  std::optional<ThreadViewModel> updated;
  {
    platform::MutexLock lock(mutex_);
    areSelectionsRestored_ = false;
    activeItemId_ = summary.threadId;
    const auto& rows = primaryEntityList_;
    auto it = std::find_if(rows.begin(), rows.end(), [&](const StatefulThread& r) { return r.id == summary.threadId; });
    // For a thread that is not among the rows the write is skipped, though it has already become
    // the active one.
    if (it == rows.end()) return;
    ThreadViewModel t = it->thread;
    t.lastMessageId = summary.messageId;
    t.lastMessage = summary.messageBody;
    t.lastMessageDate = summary.time;
    t.modifiedDate = summary.time;
    t.modifiedBy = summary.senderId;
    // The sender has read their own message, so one mark moves along: the creator's if the creator
    // wrote it, the staff's for anyone else.
    if (summary.senderId == t.createdBy)
      t.messageIdSeenByCreator = summary.messageId;
    else
      t.messageIdSeendByKelm = summary.messageId;
    t.isSeenByUser = true;
    updated = t;
  }
  saveThread(*updated);
}

void ThreadAdapter::saveThread(const ThreadViewModel& thread) {
  std::weak_ptr<ThreadAdapter> weak = weakSelf();
  auto network = services.networkScheduler;
  auto generic = services.genericScheduler;
  auto fail = [weak](std::exception_ptr e) {
    if (auto self = weak.lock()) self->errorAlerts.accept(e);
  };
  // Equal dates mean a new thread. One built at 12:00:00 has that time in both and goes on below;
  // after a message at 12:01:39 the dates differ and the thread is written alone.
  if (thread.creationDate != thread.modifiedDate) {
    services.saveThread(thread).subscribeOn(network).observeOn(generic).subscribe([](const ThreadViewModel&) {}, fail)
        .disposed(disposeBag);
    return;
  }
  // The message is written only after the thread was stored, and an error in either step skips the
  // rest and reaches fail. A thread without a first message is filtered out and ends here without
  // being opened.
  services.saveThread(thread)
      .asObservable()
      .observeOn(network)
      .map([](const ThreadViewModel& saved) { return makeNewThread(saved); })
      .filter([](const NewThread& n) { return !n.isEmpty(); })
      .flatMap([weak, network](const NewThread& n) {
        auto self = weak.lock();
        if (!self || !self->services.saveMessage) return rx::Observable<NewThread>::empty();
        return self->services.saveMessage(n.newMessage)
            .asObservable()
            .observeOn(network)
            .map([n](const MessageViewModel& stored) { return NewThread{n.newThread, stored}; });
      })
      .observeOn(generic)
      .subscribe(
          [weak](const NewThread& stored) {
            auto self = weak.lock();
            if (!self) return;
            // Reached only after both writes, so a draft cleared by this hook is not lost when an
            // attempt fails.
            if (self->services.didStoreNewThread) self->services.didStoreNewThread(stored);
            StatefulThread row;
            {
              platform::MutexLock lock(self->mutex_);
              row = self->makeRow(stored.newThread);
            }
            // didReceiveEntityPayload sets activeItemId_ after saveThread returns, and on an
            // immediate scheduler this code runs before that, so makeRow alone may leave the row
            // unselected.
            row.state.selected = true;
            self->didIndicateToSelectEntity.accept(row);
          },
          fail)
      .disposed(disposeBag);
}

}  // namespace tavrine
