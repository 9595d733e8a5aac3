/*
 * Converts support threads between store dictionaries, database records and view values, and
 * streams and writes them. Each snapshot goes from the listener to the network queue, is parsed by
 * handleThreadsSnapshot and lands in a replay subject, whose mapped stream drops deleted threads
 * and sorts the rest. Stream and listener are kept by user id under mutex_, so later callers share
 * them. All writes run through write(), which takes the data, a merge flag and a deletion flag.
 */
#include "Tavrine/discussions/SupportThread.h"

#include <algorithm>

#include "Tavrine/data/StoreFailureText.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/RecordFields.h"
#include "Tavrine/shared/TavrineError.h"
#include "platform/rx/ops/Transform.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::docdb::Map;

// The keys must match those initFromDictionary reads, including the spelling "idSeendByKelm".
// Since save() replaces the whole document, a field left out here would vanish from the store.
Map ThreadDbModel::toDictionary() const {
  return Map{{"id", id},
             {"subject", subject},
             {"lastMessageId", lastMessageId},
             {"lastMessage", lastMessage},
             {"lastMessageDate", lastMessageDate},
             {"idSeenByCreator", idSeenByCreator},
             {"idSeendByKelm", idSeendByKelm},
             {"modifiedDate", modifiedDate},
             {"creationDate", creationDate},
             {"modifiedBy", modifiedBy},
             {"createdBy", createdBy},
             {"isDeleted", isDeleted}};
}

// A missing id or user field gets a fallback id instead of failing. Snapshots put the document id
// into the map first, so their threads do not depend on the id fallback.
ThreadDbModel ThreadDbModel::initFromDictionary(const Map& map) {
  ThreadDbModel t;
  t.id = record::text(map, "id", fallbackEntityId);
  t.subject = record::text(map, "subject");
  t.lastMessageId = record::text(map, "lastMessageId");
  t.lastMessage = record::text(map, "lastMessage");
  t.lastMessageDate = record::timestamp(map, "lastMessageDate");
  t.idSeenByCreator = record::text(map, "idSeenByCreator");
  t.idSeendByKelm = record::text(map, "idSeendByKelm");
  t.creationDate = record::timestamp(map, "creationDate");
  t.modifiedDate = record::timestamp(map, "modifiedDate");
  t.createdBy = record::text(map, "createdBy", fallbackUserId);
  t.modifiedBy = record::text(map, "modifiedBy", fallbackUserId);
  t.isDeleted = record::flag(map, "isDeleted");
  return t;
}

// Values are matched to members by position, so the order must follow the struct: two swapped
// strings would still compile. std::nullopt and false fill createdByUser and isSeenByUser, which
// the record does not hold.
ThreadViewModel ThreadDbModel::toViewModel() const {
  return {id,           subject,      lastMessageId, lastMessage, lastMessageDate, std::nullopt, idSeenByCreator,
          idSeendByKelm, false,       creationDate,  modifiedDate, createdBy,      modifiedBy,   isDeleted};
}

// Also positional. createdByUser and isSeenByUser are dropped, so a round trip through the record
// loses them.
ThreadDbModel ThreadViewModel::toDbModel() const {
  return {id,           subject,       lastMessageId, lastMessage, lastMessageDate, messageIdSeenByCreator,
          messageIdSeendByKelm, creationDate, modifiedDate, createdBy, modifiedBy, isDeleted};
}

ThreadViewModel ThreadViewModel::withCreator(const UserViewModel& user, bool isSeen) const {
  ThreadViewModel copy = *this;
  copy.createdByUser = user;
  copy.isSeenByUser = isSeen;
  return copy;
}

// Changes a copy only; the mark reaches the store when that copy is passed to markSeenByCreator.
ThreadViewModel ThreadViewModel::markedSeenByCreator() const {
  ThreadViewModel copy = *this;
  copy.messageIdSeenByCreator = lastMessageId;
  return copy;
}

ThreadViewModel ThreadViewModel::markedSeenByKelm() const {
  ThreadViewModel copy = *this;
  copy.messageIdSeendByKelm = lastMessageId;
  return copy;
}

// nullopt means the listener failed, while an empty vector is a good snapshot without threads;
// observeThreads turns the first into an error and the second into an empty list. Deleted threads
// are still included here.
std::optional<std::vector<ThreadViewModel>> ThreadProvider::handleThreadsSnapshot(
    const platform::docdb::QuerySnapshot& snapshot, const platform::docdb::Status& status) {
  if (!status.ok()) return std::nullopt;
  std::vector<ThreadViewModel> threads;
  threads.reserve(snapshot.documents.size());
  for (const auto& document : snapshot.documents) {
    Map data = document.data();
    // The document's own id replaces whatever "id" field was stored in it.
    data["id"] = document.documentID();
    threads.push_back(ThreadDbModel::initFromDictionary(data).toViewModel());
  }
  std::stable_sort(threads.begin(), threads.end(),
                   [](const ThreadViewModel& a, const ThreadViewModel& b) { return a.creationDate < b.creationDate; });
  return threads;
}

// The selector is ignored, and the user built here carries nothing but the id, so isKelm keeps its
// default.
rx::Observable<std::vector<ThreadViewModel>> ThreadProvider::observeCollection(const std::string& key,
                                                                              const ThreadViewModel&) {
  UserViewModel user;
  user.id = key;
  return observeThreads(user);
}

rx::Observable<std::vector<ThreadViewModel>> ThreadProvider::observeThreads(const UserViewModel& user) {
  using Threads = std::vector<ThreadViewModel>;
  // Held until the stream is stored, so two first calls for one user cannot attach two listeners.
  // The listener callback does not take this mutex.
  platform::MutexLock lock(mutex_);
  if (auto it = identifiableCollectionObservables.find(user.id); it != identifiableCollectionObservables.end())
    return it->second;
  // Keeps the latest list, so a screen that subscribes later gets it at once instead of waiting
  // for the next change.
  rx::ReplaySubject<Threads> subject(1);
  platform::docdb::Query query = reference->mainCollection();
  if (!user.isKelm) query = query.whereFieldIsEqualTo("createdBy", user.id);
  // The listener is stored in the provider itself; a strong pointer in its callback could keep the
  // provider alive through its own member.
  std::weak_ptr<ThreadProvider> weak = weak_from_this();
  identifiableFirestoreListeners[user.id] = query.addSnapshotListener(
      [weak, subject](const platform::docdb::QuerySnapshot& snapshot, const platform::docdb::Status& status) {
        auto self = weak.lock();
        if (!self) return;
        // Snapshot and status are captured by copy because the callback's references may be gone
        // when the queue runs this.
        self->networkQueue->async([subject, snapshot, status] {
          if (auto threads = handleThreadsSnapshot(snapshot, status)) {
            subject.onNext(*threads);
          } else {
            subject.onError(std::make_exception_ptr(TavrineError::cannotDownloadThreads(storeFailureText(status))));
          }
        });
      });
  auto stream = subject.asObservable().map([](Threads threads) {
    std::erase_if(threads, [](const ThreadViewModel& t) { return t.isDeleted; });
    // The sort is stable and its input is ordered by creation, so threads with equal modifiedDate
    // stay oldest creation first.
    std::stable_sort(threads.begin(), threads.end(),
                     [](const ThreadViewModel& a, const ThreadViewModel& b) { return b.modifiedDate < a.modifiedDate; });
    return threads;
  });
  identifiableCollectionObservables.emplace(user.id, stream);
  return stream;
}

// Nothing is written until the Single is subscribed, and each subscription writes again. Success
// returns the thread as passed in, not a copy read back from the store.
rx::Single<ThreadViewModel> ThreadProvider::write(const ThreadViewModel& thread, Map data, bool merge, bool deletion) {
  auto document = reference->document(thread.id);
  return rx::Single<ThreadViewModel>::create([document, thread, data, merge, deletion](rx::SingleObserver<ThreadViewModel> o) {
    auto done = [o, thread, deletion](const platform::docdb::Status& status) {
      if (status.ok()) return o.onSuccess(thread);
      o.onError(std::make_exception_ptr(deletion ? TavrineError::cannotDeleteThread(storeFailureText(status))
                                                 : TavrineError::cannotCreateOrUpdateThread(storeFailureText(status))));
    };
    // An exception thrown by the call itself is reported as the same kind of error as a failed
    // status.
    try {
      if (deletion)
        document.deleteDocument(done);
      else
        document.setData(data, merge, done);
    } catch (const std::exception& e) {
      o.onError(std::make_exception_ptr(deletion ? TavrineError::cannotDeleteThread(e.what())
                                                 : TavrineError::cannotCreateOrUpdateThread(e.what())));
    }
    // The handle is empty, so disposing it does not cancel a write already started.
    return rx::Disposable();
  });
}

rx::Single<ThreadViewModel> ThreadProvider::save(const ThreadViewModel& thread) {
  return write(thread, thread.toDbModel().toDictionary(), false, false);
}

// The empty map and the merge flag are not used when deleting.
rx::Single<ThreadViewModel> ThreadProvider::deleteRecord(const ThreadViewModel& thread) {
  return write(thread, {}, false, true);
}

// Merging one key leaves newer messages and the other side's mark untouched, even if this copy is
// older than the store. Pass the result of markedSeenByCreator; an unmarked thread writes its old
// mark again.
rx::Single<ThreadViewModel> ThreadProvider::markSeenByCreator(const ThreadViewModel& thread) {
  return write(thread, Map{{"idSeenByCreator", thread.messageIdSeenByCreator}}, true, false);
}

rx::Single<ThreadViewModel> ThreadProvider::markSeenByKelm(const ThreadViewModel& thread) {
  return write(thread, Map{{"idSeendByKelm", thread.messageIdSeendByKelm}}, true, false);
}

}  // namespace tavrine

// Equal threads must hash equally, so mix in only fields that operator== compares.
std::size_t std::hash<tavrine::ThreadViewModel>::operator()(const tavrine::ThreadViewModel& t) const {
  std::size_t h = 0;
  auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  const std::hash<std::string> text;
  for (const std::string* s : {&t.id, &t.subject, &t.lastMessageId, &t.lastMessage, &t.messageIdSeenByCreator,
                               &t.messageIdSeendByKelm, &t.createdBy, &t.modifiedBy})
    mix(text(*s));
  for (const auto* d : {&t.lastMessageDate, &t.creationDate, &t.modifiedDate})
    mix(std::hash<std::int64_t>()(d->seconds()) ^ std::hash<std::int32_t>()(d->nanoseconds()));
  // The added 1 keeps a creator whose hash is 0 apart from no creator: they mix 1 and 0.
  mix(t.createdByUser ? 1 + std::hash<tavrine::UserViewModel>()(*t.createdByUser) : 0);
  mix(t.isSeenByUser ? 1 : 0);
  mix(t.isDeleted ? 1 : 0);
  return h;
}
