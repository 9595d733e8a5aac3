/*
 * Hands out adapters whose services are closures over one SupportServices object. A test pushes
 * lists into threads or list(id), the adapter reads them through its observe functions, and what
 * it writes goes through answer into vectors that the test then checks. The closures hold a plain
 * this pointer, so the object must outlive its adapters and stay where it is once one is made.
 * With the default immediate scheduler and the zero delays of the thread and message adapters,
 * their work is done when the triggering call returns.
 */
#pragma once
// Test support: the support screens' adapters over lists and stores the test
// holds, for the signed-in user U1 (Una Ulm), who is staff when `staff` is set.

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Tavrine/discussions/support/adapters/CreateThreadAdapter.h"
#include "Tavrine/discussions/support/adapters/MessageAdapter.h"
#include "Tavrine/discussions/support/adapters/ThreadAdapter.h"
#include "Tavrine/scope/tests/AdapterServices.h"
#include "Tavrine/shared/TextUtils.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "platform/prefs/InMemoryUserDefaults.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/ops/Transform.h"

namespace tavrine::support_testing {

namespace rx = platform::rx;
using platform::docdb::Timestamp;

inline constexpr std::int64_t kNoon = 1765540800;  // 2025-12-12 12:00 UTC

inline UserViewModel user(const std::string& id, const std::string& first, const std::string& last) {
  auto u = UserViewModel::initEmpty();
  u.id = id;
  u.firstName = first;
  u.lastName = last;
  return u;
}

// By default the creator has read the last message, m1 on both, and the staff have not, as their
// mark is empty.
inline ThreadViewModel thread(const std::string& id, const std::string& createdBy, std::int64_t modified,
                              const std::string& lastMessageId = "m1", const std::string& seenByCreator = "m1",
                              const std::string& seenByKelm = "") {
  ThreadViewModel t;
  t.id = id;
  t.subject = "Subject " + id;
  t.lastMessageId = lastMessageId;
  t.lastMessage = "Last of " + id;
  t.lastMessageDate = Timestamp(modified, 0);
  t.messageIdSeenByCreator = seenByCreator;
  t.messageIdSeendByKelm = seenByKelm;
  // A day before kNoon, so with the modified times used in the tests the two dates differ and
  // ThreadAdapter::saveThread takes the thread for an existing one.
  t.creationDate = Timestamp(kNoon - 86400, 0);
  t.modifiedDate = Timestamp(modified, 0);
  t.createdBy = createdBy;
  t.modifiedBy = createdBy;
  return t;
}

inline MessageViewModel message(const std::string& id, const std::string& author, std::int64_t at,
                                const std::string& body = "hello", const std::string& threadId = "T1") {
  return MessageViewModel::make(id, threadId, body, ChatMessageType::plainText, "", std::nullopt, std::nullopt,
                                std::nullopt, author, Timestamp(at, 0));
}

// Gives N1, N2 and so on. Each instance counts from its own zero, so two adapters made by one
// SupportServices both begin with N1 and their ids can clash.
class SequentialIds : public EntityIdGenerator {
 public:
  int next = 0;
  std::string newDocumentId() override { return "N" + std::to_string(++next); }
};

struct SupportServices {
  std::shared_ptr<test::FixedSettings> settings;
  std::shared_ptr<platform::prefs::InMemoryUserDefaults> defaults = std::make_shared<platform::prefs::InMemoryUserDefaults>();
  // Members are initialised in the order they stand here, so drafts has to follow defaults.
  std::shared_ptr<SupportDrafts> drafts = std::make_shared<SupportDrafts>(defaults);
  // Keeps the last list, so an adapter bound after a push still gets it.
  rx::ReplaySubject<std::vector<ThreadViewModel>> threads{1};
  std::map<std::string, std::shared_ptr<rx::ReplaySubject<std::vector<MessageViewModel>>>> messages;
  std::map<std::string, UserViewModel> directory;  // users the user query finds
  std::vector<std::vector<std::string>> userQueries;
  std::vector<ThreadViewModel> savedThreads, seenByCreator, seenByKelm, deleted;
  std::vector<MessageViewModel> savedMessages;
  std::vector<NewThread> storedNewThreads;
  // Read at the moment of each write, so a test can switch them between two steps on the same
  // adapter.
  bool failThreadSaves = false, failMessageSaves = false;
  UserViewModel me = user("U1", "Una", "Ulm");

  explicit SupportServices(bool staff = false) {
    me.isKelm = staff;
    settings = std::make_shared<test::FixedSettings>(ProjectViewModel::makeEmpty());
    settings->user = me;
  }
  // Makes the subject on first use, whether the test or the adapter asks first, so both get the
  // same one. The map holds it by pointer, and the reference stays good while that entry exists.
  rx::ReplaySubject<std::vector<MessageViewModel>>& list(const std::string& threadId) {
    auto& slot = messages[threadId];
    if (!slot) slot = std::make_shared<rx::ReplaySubject<std::vector<MessageViewModel>>>(1);
    return *slot;
  }
  std::function<rx::Observable<std::vector<UserViewModel>>(const std::vector<std::string>&)> usersQuery() {
    // Logs the ids asked for, then answers at once. Unknown ids are left out, so the result can be
    // shorter than the question: with C1 alone in the directory, GONE and C1 give one user.
    return [this](const std::vector<std::string>& ids) {
      userQueries.push_back(ids);
      std::vector<UserViewModel> found;
      for (const auto& id : ids)
        if (auto it = directory.find(id); it != directory.end()) found.push_back(it->second);
      return rx::Observable<std::vector<UserViewModel>>::just(found);
    };
  }
  // The outcome is settled when the adapter calls the service, not when it subscribes: a success
  // is added to the vector right away, a failure leaves it untouched.
  template <class T>
  static rx::Single<T> answer(std::vector<T>& into, const T& value, bool fail) {
    if (fail) return rx::Single<T>::error(std::make_exception_ptr(std::runtime_error("the server is unreachable")));
    into.push_back(value);
    return rx::Single<T>::just(value);
  }

  std::shared_ptr<ThreadAdapter> threadAdapter(rx::SchedulerPtr scheduler = rx::ImmediateScheduler::instance()) {
    ThreadAdapter::Dependencies d;
    d.genericScheduler = d.networkScheduler = scheduler;
    d.userSettingsProvider = settings;
    d.observeThreads = [this](const UserViewModel&) { return threads.asObservable(); };
    d.observeUsers = usersQuery();
    d.saveThread = [this](const ThreadViewModel& t) { return answer(savedThreads, t, failThreadSaves); };
    d.deleteThread = [this](const ThreadViewModel& t) { return answer(deleted, t, false); };
    d.markSeenByCreator = [this](const ThreadViewModel& t) { return answer(seenByCreator, t, false); };
    d.markSeenByKelm = [this](const ThreadViewModel& t) { return answer(seenByKelm, t, false); };
    d.saveMessage = [this](const MessageViewModel& m) { return answer(savedMessages, m, failMessageSaves); };
    // Storing empty texts is how the draft is cleared, so the tests can see when the new thread
    // was fully written.
    d.didStoreNewThread = [this](const NewThread& n) {
      storedNewThreads.push_back(n);
      drafts->setNewThread(me.id, {});
    };
    d.supportUser = user("SUPPORT", "Support", "Team");
    d.markAsReadDelay = std::chrono::milliseconds(0);
    return std::make_shared<ThreadAdapter>(std::move(d));
  }

  std::shared_ptr<MessageAdapter> messageAdapter(rx::SchedulerPtr scheduler = rx::ImmediateScheduler::instance()) {
    MessageAdapter::Dependencies d;
    d.genericScheduler = d.networkScheduler = scheduler;
    d.userSettingsProvider = settings;
    d.observeMessages = [this](const std::string& threadId) { return list(threadId).asObservable(); };
    d.observeUsers = usersQuery();
    d.saveMessage = [this](const MessageViewModel& m) { return answer(savedMessages, m, failMessageSaves); };
    d.entityIdGenerator = std::make_shared<SequentialIds>();
    d.urlPathEncoder = std::make_shared<UrlPathEncoderImpl>(std::make_shared<TextUtilsImpl>());
    d.drafts = drafts;
    d.supportUser = user("SUPPORT", "Support", "Team");
    d.clock = [] { return Timestamp(kNoon, 0); };
    d.storeDelay = std::chrono::milliseconds(0);
    d.threadDebounce = std::chrono::milliseconds(0);
    return std::make_shared<MessageAdapter>(std::move(d));
  }

  std::shared_ptr<CreateThreadAdapter> createThreadAdapter(rx::SchedulerPtr scheduler = rx::ImmediateScheduler::instance()) {
    auto a = std::make_shared<CreateThreadAdapter>(scheduler, scheduler, std::make_shared<test::FixedPermissions>(),
                                                   std::make_shared<SupportScopeSettings>(settings),
                                                   std::make_shared<SequentialIds>(), drafts);
    // With a fixed time a built thread gets equal creation and modified dates, which is how
    // ThreadAdapter knows a new thread.
    a->clock = [] { return Timestamp(kNoon, 0); };
    a->draftDelay = std::chrono::milliseconds(1);
    return a;
  }
};

}  // namespace tavrine::support_testing
