/*
 * Feeds a support conversation to a table and sends composed items to storage. Choosing a thread
 * pushes its id into a replaying subject; the chain built by load() turns that id and the
 * signed-in user into messages, then authors, then rows, and finally a snapshot. Sending is a
 * separate path that never touches the rows: a sent message shows up once observeMessages delivers
 * it. State shared between the schedulers is guarded by one mutex, which is released before any
 * relay or subject is signalled.
 */
#include "Tavrine/discussions/support/adapters/MessageAdapter.h"

#include <algorithm>
#include <iostream>

#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::docdb::Timestamp;

namespace {

// True for an empty string as well; the unsigned char parameter keeps non-ASCII bytes within the
// range isspace accepts.
bool isBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// Rebuilds the message with another author but leaves createdBy as it was, so the real writer's id
// survives even when the support identity is shown instead.
MessageViewModel withCreator(const MessageViewModel& m, const UserViewModel& author) {
  return MessageViewModel::make(m.id, m.threadId, m.body, m.messageType, m.iconRelativePath, m.iconFullLocalUrl,
                                m.temporaryMediaReference, author, m.createdBy, m.creationDate);
}

}  // namespace

MessageAdapter::MessageAdapter(Dependencies dependencies) : services(std::move(dependencies)) {
  workflow_ = ViewWorkflow::manageEntity;
}

std::string MessageAdapter::activeThreadId() const {
  platform::MutexLock lock(mutex_);
  return activeThreadId_;
}

std::vector<SupportMessageDisplayConfig> MessageAdapter::availableMessages() const {
  // The rows are returned as a copy, so a caller can walk them while a new delivery replaces the
  // list.
  platform::MutexLock lock(mutex_);
  return availableMessages_;
}

MessageDeliveryProgress MessageAdapter::deliveryProgress() const {
  platform::MutexLock lock(mutex_);
  return deliveryProgress_;
}

UserViewModel MessageAdapter::signedInUser() const {
  platform::MutexLock lock(mutex_);
  return signedInUser_;
}

std::string MessageAdapter::reuseIdentifier(const SupportMessageDisplayConfig& row) {
  return row.message.messageType == ChatMessageType::image ? "ImageMessageCell" : "MessageCell";
}

void MessageAdapter::setActiveThread(const std::string& threadId) {
  std::string id = threadId;
  // A thread not yet written gets its id here, so replies and image paths have something to refer
  // to. Without a generator the id stays empty, and load() filters it out before reading messages.
  if (id.empty() && services.entityIdGenerator) id = services.entityIdGenerator->newDocumentId();
  {
    platform::MutexLock lock(mutex_);
    isInitialLoad_ = true;
    activeThreadId_ = id;
  }
  // The subject replays its last value, so a thread chosen before load() is still picked up.
  // Signalling outside the lock lets subscribers call the locking getters.
  threadIdSubject.onNext(id);
}

std::string MessageAdapter::draft(const std::string& threadId) const {
  if (!services.drafts) return {};
  // Drafts are keyed by user and thread. Before the user arrives, signedInUser() is the empty
  // placeholder user, so the lookup runs under that user's id.
  return services.drafts->reply(signedInUser().id, threadId);
}

void MessageAdapter::saveDraft(const std::string& threadId, const std::string& text) {
  if (services.drafts) services.drafts->setReply(signedInUser().id, threadId, text);
}

void MessageAdapter::load() {
  std::weak_ptr<MessageAdapter> weak = weak_from_this();
  auto generic = services.genericScheduler;
  auto network = services.networkScheduler;
  reloadMainView.asObservable()
      .observeOn(generic)
      .subscribe([weak](bool animated) {
        if (auto self = weak.lock()) self->reloadData(animated);
      })
      .disposed(disposeBag);
  addNewMessageRelay.asObservable()
      .observeOn(network)
      .subscribe([weak](const std::vector<ComposedItem>& items) {
        if (auto self = weak.lock()) self->sendMessages(items);
      })
      .disposed(disposeBag);
  // Emits once both the user and a thread are known, then again when either changes. It is not
  // debounced like the message chain below, so quickly passing over several threads announces each
  // one's draft; the thread id in the pair tells the receiver where the text belongs.
  rx::combineLatest(services.userSettingsProvider->signedInUser(), threadIdSubject.asObservable())
      .observeOn(network)
      .subscribe([weak](const std::tuple<UserViewModel, std::string>& latest) {
        auto self = weak.lock();
        if (!self || !self->services.drafts) return;
        const auto& [user, threadId] = latest;
        self->draftRelay.accept({threadId, self->services.drafts->reply(user.id, threadId)});
      })
      .disposed(disposeBag);
  auto ids = threadIdSubject.asObservable().observeOn(network);
  // With 200 ms, choosing A at 0 ms and B at 100 ms loads only B, at about 300 ms. A zero delay
  // skips the debounce altogether.
  if (services.threadDebounce.count() > 0) ids = ids.debounce(services.threadDebounce, network);
  // Filtering comes after the debounce so that an empty id still supersedes an earlier one: A
  // followed quickly by "" loads nothing.
  auto threadIds = ids.filter([](const std::string& id) { return !id.empty(); });
  services.userSettingsProvider->signedInUser()
      .observeOn(network)
      .doOnNext([weak](const UserViewModel& user) {
        auto self = weak.lock();
        if (!self) return;
        platform::MutexLock lock(self->mutex_);
        // Stored before the rest of the chain runs, because resolveAuthors and the row building
        // read it back through signedInUser(). A new user also resubscribes to the thread ids, and
        // the replayed id loads the current thread again.
        self->signedInUser_ = user;
      })
      .flatMapLatest([threadIds](const UserViewModel&) { return threadIds; })
      .flatMapLatest([weak, network](const std::string& threadId) {
        // flatMapLatest drops the previous thread's stream when the id changes, so late messages
        // of the old thread cannot overwrite the new rows.
        auto self = weak.lock();
        if (!self || !self->services.observeMessages) return rx::Observable<Delivery>::empty();
        return self->services.observeMessages(threadId).observeOn(network).map(
            [threadId](const std::vector<MessageViewModel>& messages) { return Delivery{threadId, messages}; });
      })
      .flatMapLatest([weak](const Delivery& delivery) {
        // The same rule applies to author lookups: a newer delivery replaces one whose authors are
        // still being read.
        auto self = weak.lock();
        return self ? self->resolveAuthors(delivery) : rx::Observable<Delivery>::empty();
      })
      .subscribe(
          [weak](const Delivery& delivery) {
            auto self = weak.lock();
            if (!self) return;
            self->applyDisplayConfigs(makeSupportDisplayConfigs(delivery.messages, self->signedInUser().id));
          },
          [weak](std::exception_ptr error) {
            // In Rx an error terminates the stream, so nothing more comes through this
            // subscription after the alert.
            if (auto self = weak.lock()) self->errorAlerts.accept(error);
          })
      .disposed(disposeBag);
}

void MessageAdapter::tearDown() {
  // Cleared first, so a reload already under way finds no source and returns. Replacing the bag
  // then drops the subscriptions of load() and those of sends still in progress, whose outcomes
  // are no longer reported.
  dataSource.reset();
  disposeBag = rx::DisposeBag();
}

rx::Observable<MessageAdapter::Delivery> MessageAdapter::resolveAuthors(const Delivery& delivery) {
  const UserViewModel me = signedInUser();
  std::vector<std::string> others;
  // Collects each foreign author once. With the user as u1, messages by u1, u2, u2, u3 give [u2,
  // u3].
  for (const auto& m : delivery.messages)
    if (m.createdBy != me.id && std::find(others.begin(), others.end(), m.createdBy) == others.end())
      others.push_back(m.createdBy);
  // With nobody to look up, an empty list is still emitted. The delivery therefore goes on, and a
  // thread without messages clears the rows of the one before.
  auto users = others.empty() || !services.observeUsers ? rx::Observable<std::vector<UserViewModel>>::just({})
                                                        : services.observeUsers(others);
  // Copied so that the mapping below depends on nothing in the adapter, which may be gone by the
  // time the users arrive.
  const UserViewModel support = services.supportUser;
  return users.observeOn(services.networkScheduler).map([delivery, me, support](const std::vector<UserViewModel>& found) {
    Delivery resolved{delivery.threadId, {}};
    resolved.messages.reserve(delivery.messages.size());
    for (const auto& m : delivery.messages) {
      // Support is the fallback, kept when the writer is neither the signed-in user nor among the
      // users found.
      const UserViewModel* author = &support;
      if (m.createdBy == me.id) {
        author = &me;
      } else {
        auto it = std::find_if(found.begin(), found.end(), [&](const UserViewModel& u) { return u.id == m.createdBy; });
        if (it != found.end()) author = &*it;
      }
      resolved.messages.push_back(withCreator(m, *author));
    }
    return resolved;
  });
}

void MessageAdapter::applyDisplayConfigs(std::vector<SupportMessageDisplayConfig> configs) {
  bool arrived = false;
  {
    platform::MutexLock lock(mutex_);
    // A reference to the current rows, not a copy, so the comparison has to finish before they are
    // replaced below. Going from [m1, m2] to [m1, m2, m3] with m3 incoming signals an arrival. A
    // first load does not, since the previous list is empty; a switch of thread does not, since
    // the first ids differ; an edit of m2 does not, since the last id stays the same.
    const auto& previous = availableMessages_;
    // Only a new last message of the same conversation, written by somebody else, rings.
    arrived = !previous.empty() && !configs.empty() && previous.front().message.id == configs.front().message.id &&
              !configs.back().isOutgoingMessage && configs.back().message.id != previous.back().message.id;
    availableMessages_ = std::move(configs);
    isInitialLoad_ = false;
  }
  // Outside the lock, and after the rows are stored, so a listener that reads availableMessages()
  // already finds the new message.
  if (arrived) newMessageArrivedRelay.accept(true);
  reloadMainView.onNext(false);
}

void MessageAdapter::reloadData(bool animated) {
  // Rows are read when the reload runs, not when it was requested, so a delayed request shows the
  // latest state.
  const auto rows = availableMessages();
  platform::ui::DiffableSnapshot snapshot;
  snapshot.appendSections({platform::ui::AnyHashable(MessagesSection::messages)});
  std::vector<platform::ui::AnyHashable> items(rows.begin(), rows.end());
  snapshot.appendItems(items, platform::ui::AnyHashable(MessagesSection::messages));
  auto source = dataSource.get();
  if (!source) return;
  std::weak_ptr<MessageAdapter> weak = weak_from_this();
  const int count = static_cast<int>(rows.size());
  // Scrolling waits for the snapshot's completion, because the target row may not exist in the
  // table before then. Three rows scroll to index 2; an empty table is left alone, as its index
  // would be -1.
  source->apply(std::move(snapshot), animated, [weak, count] {
    if (auto self = weak.lock(); self && count > 0) self->scrollToBottomRelay.accept(count - 1);
  });
}

void MessageAdapter::sendMessages(const std::vector<ComposedItem>& composed) {
  std::vector<ComposedItem> items;
  for (const auto& item : composed) {
    // Dropped items must go before the count is taken, or the progress would wait for messages
    // that are never sent.
    if (const auto* text = std::get_if<std::string>(&item); text && isBlank(*text)) continue;
    if (const auto* image = std::get_if<platform::images::RgbaImage>(&item); image && image->isEmpty()) continue;
    items.push_back(item);
  }
  // Nothing to store: no sending state either.
  if (items.empty()) return;
  // User, thread and time are fixed once for the whole batch, so switching threads midway does not
  // split it and its messages all carry the same creation date.
  const UserViewModel me = signedInUser();
  const std::string threadId = activeThreadId();
  {
    platform::MutexLock lock(mutex_);
    // Reset before the first item is sent, as each outcome advances these numbers.
    deliveryProgress_ = {static_cast<int>(items.size()), 0};
  }
  showSendingActivity.accept(true);
  const Timestamp now = services.clock ? services.clock() : Timestamp::now();
  for (const auto& item : items) {
    // Drawn before the message is built, because an image's storage path is derived from it.
    const std::string id = services.entityIdGenerator->newDocumentId();
    if (const auto* text = std::get_if<std::string>(&item)) {
      sendMessage(MessageViewModel::make(id, threadId, *text, ChatMessageType::plainText, "", std::nullopt, std::nullopt,
                                         me, me.id, now),
                  item);
    } else {
      const auto& image = std::get<platform::images::RgbaImage>(item);
      const std::string path = services.urlPathEncoder ? services.urlPathEncoder->threadImagePath(threadId, id) : "";
      // Without an encoder the path is empty, and without a path or a cacher there is no local
      // URL. The image itself still travels in the message as its temporary media reference.
      auto local = path.empty() || !services.fileCacher ? std::nullopt : services.fileCacher->constructLocalUrl(path);
      sendMessage(MessageViewModel::make(id, threadId, "", ChatMessageType::image, path, local, image, me, me.id, now),
                  item);
    }
  }
}

void MessageAdapter::sendMessage(const MessageViewModel& message, const ComposedItem& item) {
  std::weak_ptr<MessageAdapter> weak = weak_from_this();
  auto network = services.networkScheduler;
  auto started = rx::Observable<bool>::just(true);
  if (services.storeDelay.count() > 0) started = started.delay(services.storeDelay, network);
  // The take(1) in this chain gives a message at most one stored result, so it advances the batch
  // progress no more than once.
  started
      .flatMap([weak, message](bool) {
        auto self = weak.lock();
        if (!self || !self->services.saveMessage) return rx::Observable<MessageViewModel>::never();
        return self->services.saveMessage(message).asObservable();
      })
      .observeOn(network)
      .take(1)
      .observeOn(services.genericScheduler)
      .subscribe(
          [weak](const MessageViewModel& stored) {
            auto self = weak.lock();
            if (!self) return;
            // Progress moves before the announcement, so a listener that reads deliveryProgress()
            // sees this message counted.
            self->advanceDeliveryProgress();
            self->didAddNewMessage.accept(NewMessageSummary{stored.threadId, stored.id, stored.body, stored.messageType,
                                                            stored.creationDate, stored.createdBy});
          },
          [weak, message, item](std::exception_ptr error) {
            auto self = weak.lock();
            if (!self) return;
            // A failure counts as processed too; otherwise the sending indicator would stay on
            // after the last item.
            self->advanceDeliveryProgress();
            // The composer gets it back: nothing the user wrote is dropped.
            self->didFailToSendMessage.accept(FailedMessage{message.threadId, item, localizedDescription(error)});
          })
      .disposed(disposeBag);
}

void MessageAdapter::advanceDeliveryProgress() {
  bool done = false;
  {
    platform::MutexLock lock(mutex_);
    // The index starts at 0 and stops at the last item. For three messages the first two outcomes
    // move it to 1 and 2, and the third leaves it at 2 and ends the sending state.
    if (deliveryProgress_.currentlyProcessedMessageIndex + 1 < deliveryProgress_.numberOfMessagesBeingSent)
      ++deliveryProgress_.currentlyProcessedMessageIndex;
    else
      done = true;
  }
  if (done) showSendingActivity.accept(false);
}

void MessageAdapter::didTapOnImage(const platform::images::RgbaImage& image, std::shared_ptr<const void> view) {
  ActiveScreenshotInfo info;
  // This is the id of the thread on show, not of the tapped message.
  info.id = activeThreadId();
  info.referencingView = std::move(view);
  // The image is copied into shared ownership, since the relay holds its value beyond this call,
  // until didDismissImageViewer resets it. The referencing view is kept alive for the same span.
  info.screenshotImage = std::make_shared<const platform::images::RgbaImage>(image);
  activeImageRelay.accept(info);
}

}  // namespace tavrine
