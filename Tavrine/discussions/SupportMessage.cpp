/*
 * Converts support messages between the stored record and the screen value, and moves them between
 * the document store, the file storage and the local cache. Reading runs from a snapshot through
 * the record to a sorted list, which is passed on once the image downloads have finished. Writing
 * runs the other way, with the image going ahead of the document that refers to it. The stream and
 * listener maps are shared between calls, and observeMessages fills them under the mutex. Store
 * failures reach subscribers as TavrineError values.
 */
#include "Tavrine/discussions/SupportMessage.h"

#include <algorithm>

#include "Tavrine/data/StoreFailureText.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/RecordFields.h"
#include "Tavrine/discussions/MessageDates.h"
#include "Tavrine/storage/RemoteFileStorage.h"
#include "Tavrine/shared/BuildSettings.h"
#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::docdb::Map;

Map MessageDbModel::toDictionary() const {
  Map map{{"id", id}, {"threadId", threadId}, {"body", body}, {"type", type}, {"createdBy", createdBy},
          {"creationDate", creationDate}};
  // A blank path is left out, not stored as an empty string, so a message without an image has six
  // keys.
  if (mediaUrl && !isBlank(*mediaUrl)) map["mediaUrl"] = *mediaUrl;
  return map;
}

MessageDbModel MessageDbModel::initFromDictionary(const Map& map) {
  MessageDbModel m;
  m.id = record::text(map, "id");
  m.threadId = record::text(map, "threadId");
  m.body = record::text(map, "body");
  m.mediaUrl = record::optionalText(map, "mediaUrl");
  // A missing or non-integer type keeps the member's default, plain text, so a damaged record
  // still gives a message that can be shown.
  if (auto it = map.find("type"); it != map.end() && it->second.ifInteger()) m.type = *it->second.ifInteger();
  m.createdBy = record::text(map, "createdBy", fallbackUserId);
  m.creationDate = record::timestamp(map, "creationDate");
  return m;
}

MessageViewModel MessageDbModel::toViewModel(const FileCacher* fileCacher) const {
  std::optional<std::filesystem::path> local;
  // Without a media path or a cacher the local place stays unset, and preloadImages then skips the
  // message.
  if (mediaUrl && fileCacher) local = fileCacher->constructLocalUrl(*mediaUrl);
  return MessageViewModel::make(id, threadId, body, chatMessageTypeFromCode(type), mediaUrl.value_or(""),
                                std::move(local), std::nullopt, std::nullopt, createdBy, creationDate);
}

// Both date texts are worked out here, once. The relative one is a snapshot: a value made two
// hours after the message keeps saying so until make runs again. Equality compares these texts
// too, so the same record converted at different times can compare unequal.
MessageViewModel MessageViewModel::make(std::string id, std::string threadId, std::string body,
                                        ChatMessageType messageType, std::string iconRelativePath,
                                        std::optional<std::filesystem::path> iconFullLocalUrl,
                                        std::optional<platform::images::RgbaImage> temporaryMediaReference,
                                        std::optional<UserViewModel> messageCreator, std::string createdBy,
                                        platform::docdb::Timestamp creationDate) {
  MessageViewModel m;
  m.id = std::move(id);
  m.threadId = std::move(threadId);
  m.body = std::move(body);
  m.messageType = messageType;
  m.iconRelativePath = std::move(iconRelativePath);
  m.iconFullLocalUrl = std::move(iconFullLocalUrl);
  m.temporaryMediaReference = std::move(temporaryMediaReference);
  m.messageCreator = std::move(messageCreator);
  m.createdBy = std::move(createdBy);
  m.creationDate = creationDate;
  m.localizedRelativeCreationDateText = relativeCreationDateText(creationDate);
  m.localizedShortDeliveryDateText = shortDeliveryDateText(creationDate);
  return m;
}

// Drops what is not stored: the local path, the temporary image, the loaded creator and the two
// date texts. An empty icon path becomes an unset mediaUrl, the reverse of what toViewModel does.
MessageDbModel MessageViewModel::toDbModel() const {
  MessageDbModel m{id, threadId, body, std::nullopt, toCode(messageType), createdBy, creationDate};
  if (!iconRelativePath.empty()) m.mediaUrl = iconRelativePath;
  return m;
}

MessageProvider::MessageProvider(std::shared_ptr<rx::DispatchQueue> networkQueue,
                                 std::shared_ptr<const TavrineDataReference> reference,
                                 std::shared_ptr<RemoteFileStorageImpl> remoteFileStorage,
                                 std::shared_ptr<FileCacher> fileCacher, rx::SchedulerPtr networkScheduler)
    : BaseProvider(std::move(networkQueue)),
      reference(std::move(reference)),
      remoteFileStorage(std::move(remoteFileStorage)),
      fileCacher(std::move(fileCacher)),
      networkScheduler(std::move(networkScheduler)) {}

// A failed status gives nullopt, while a thread without messages gives an empty list. The caller
// depends on the difference: the first becomes an error on the stream, the second a normal value.
std::optional<std::vector<MessageViewModel>> MessageProvider::handleMessagesSnapshot(
    const platform::docdb::QuerySnapshot& snapshot, const platform::docdb::Status& status, const std::string& threadId,
    const FileCacher* fileCacher) {
  if (!status.ok()) return std::nullopt;
  std::vector<MessageViewModel> messages;
  messages.reserve(snapshot.documents.size());
  for (const auto& document : snapshot.documents) {
    Map data = document.data();
    // The thread ID and the document's own ID replace whatever the fields hold. Later saves and
    // deletes build their path from these two values, so they have to match the place the record
    // was read from.
    data["threadId"] = threadId;
    data["id"] = document.documentID();
    messages.push_back(MessageDbModel::initFromDictionary(data).toViewModel(fileCacher));
  }
  // The stable sort keeps messages with equal dates in snapshot order.
  std::stable_sort(messages.begin(), messages.end(),
                   [](const MessageViewModel& a, const MessageViewModel& b) { return a.creationDate < b.creationDate; });
  return messages;
}

rx::Observable<std::vector<MessageViewModel>> MessageProvider::preloadImages(
    const std::vector<MessageViewModel>& messages) const {
  // One fetch per message with an image. The fetched files themselves are not passed on; each
  // result is reduced to true because just the moment of completion matters.
  std::vector<rx::Single<bool>> fetches;
  for (const auto& message : messages) {
    // A path the cache refuses gets no download: there is nowhere safe to keep it.
    if (isBlank(message.iconRelativePath) || !message.iconFullLocalUrl || !remoteFileStorage) continue;
    fetches.push_back(remoteFileStorage->downloadAndReturnFileFailingSilently(message.iconRelativePath, message)
                          .map([](const auto&) { return true; }));
  }
  // With nothing to fetch the list goes out directly, so a thread of plain texts does not depend
  // on how zip treats an empty set.
  if (fetches.empty()) return rx::Observable<std::vector<MessageViewModel>>::from({messages});
  // Emits once, after the last fetch has finished, and hands on the list exactly as it came in.
  return rx::zip(std::move(fetches)).map([messages](const std::vector<bool>&) { return messages; }).asObservable();
}

// The thread ID is the key; the selector plays no part.
rx::Observable<std::vector<MessageViewModel>> MessageProvider::observeCollection(const std::string& key,
                                                                                const MessageViewModel&) {
  return observeMessages(key);
}

rx::Observable<std::vector<MessageViewModel>> MessageProvider::observeMessages(const std::string& threadId) {
  using Messages = std::vector<MessageViewModel>;
  if (isBlank(threadId)) return rx::Observable<Messages>::empty();
  // The lock covers the lookup, the new listener and both map entries. Two simultaneous calls for
  // one thread therefore cannot each add a listener; the second gets the stream of the first.
  platform::MutexLock lock(mutex_);
  if (auto it = identifiableCollectionObservables.find(threadId); it != identifiableCollectionObservables.end())
    return it->second;
  // Replays the latest list, so a screen that subscribes late gets the current messages without
  // waiting for the next change.
  rx::ReplaySubject<Messages> subject(1);
  // The provider keeps the listener and the stream in its own maps. Strong references in their
  // callbacks would form a cycle and keep the provider alive.
  std::weak_ptr<MessageProvider> weak = weak_from_this();
  identifiableFirestoreListeners[threadId] =
      reference->subCollection(ThreadSubCollection::messages, threadId)
          .addSnapshotListener([weak, subject, threadId](const platform::docdb::QuerySnapshot& snapshot,
                                                          const platform::docdb::Status& status) {
            auto self = weak.lock();
            if (!self) return;
            // The conversion and sorting move to the network queue, off the store's callback. The
            // task holds the provider strongly, so the cacher stays valid until it is done.
            self->networkQueue->async([self, subject, snapshot, status, threadId] {
              if (auto messages = handleMessagesSnapshot(snapshot, status, threadId, self->fileCacher.get())) {
                subject.onNext(*messages);
              } else {
                subject.onError(std::make_exception_ptr(TavrineError::cannotDownloadMessages(storeFailureText(status))));
              }
            });
          });
  // Each snapshot carries the full list, so a newer one replaces an older one whose images are
  // still loading. With lists A and then B, A is dropped if its downloads have not finished when B
  // arrives.
  auto stream = subject.asObservable().flatMapLatest([weak](const Messages& messages) {
    auto self = weak.lock();
    if (!self) return rx::Observable<Messages>::empty();
    return self->preloadImages(messages);
  });
  identifiableCollectionObservables.emplace(threadId, stream);
  return stream;
}

rx::Single<MessageViewModel> MessageProvider::save(const MessageViewModel& message) {
  const auto document = reference->subDocument(ThreadSubCollection::messages, message.threadId, message.id);
  // Only describes the write, which starts on subscription. That lets it be built first and still
  // run last, after the upload.
  auto writeDocument = rx::Single<MessageViewModel>::create([document, message](rx::SingleObserver<MessageViewModel> o) {
    try {
      document.setData(message.toDbModel().toDictionary(), false, [o, message](const platform::docdb::Status& status) {
        if (status.ok()) return o.onSuccess(message);
        o.onError(std::make_exception_ptr(TavrineError::cannotCreateOrUpdateMessage(storeFailureText(status))));
      });
    } catch (const std::exception& e) {
      // An exception thrown while the record is built or handed to the store is reported as the
      // same error case as a failed write, so callers have one case to handle.
      o.onError(std::make_exception_ptr(TavrineError::cannotCreateOrUpdateMessage(e.what())));
    }
    return rx::Disposable();
  });
  // The document is written directly when there is no new image, no path to store it under or no
  // file storage. A message loaded from the store has no temporary image, so saving it again
  // uploads nothing.
  if (!message.temporaryMediaReference || isBlank(message.iconRelativePath) || !remoteFileStorage) return writeDocument;
  // The chain captures copies of these pointers instead of the provider, so it can finish even if
  // the provider is released meanwhile.
  auto cacher = fileCacher;
  auto scheduler = networkScheduler;
  const std::string path = message.iconRelativePath;
  // The order is upload, local cache, document. A failed upload ends the chain before the write,
  // so no document then points to an image that was never stored. The path used for the upload and
  // the cache is the one the document gets as mediaUrl.
  return remoteFileStorage->upload(*message.temporaryMediaReference, path, UploadFileKind::messageImage)
      .observeOn(scheduler)
      .flatMap([cacher, path](const FileBytes& bytes) {
        // Without a cacher the step just lets the chain go on to the document.
        if (!cacher) return rx::Single<bool>::just(true);
        return cacher->saveAndFailSilently(bytes, path).map([](const auto&) { return true; });
      })
      .flatMap([writeDocument](bool) { return writeDocument; })
      .observeOn(scheduler);
}

// The message's thread ID and ID locate the document, so both must be set. On success the
// subscriber gets back the message that was passed in, which lets a screen tell which one is gone.
rx::Single<MessageViewModel> MessageProvider::deleteRecord(const MessageViewModel& message) {
  const auto document = reference->subDocument(ThreadSubCollection::messages, message.threadId, message.id);
  return rx::Single<MessageViewModel>::create([document, message](rx::SingleObserver<MessageViewModel> o) {
    document.deleteDocument([o, message](const platform::docdb::Status& status) {
      if (status.ok()) return o.onSuccess(message);
      o.onError(std::make_exception_ptr(TavrineError::cannotDeleteMessage(storeFailureText(status))));
    });
    return rx::Disposable();
  });
}

UserViewModel UnknownUserProvider::supportUser() const {
  // One clock reading serves the terms acceptance date as well as the creation and modification
  // dates, so the three are equal.
  const auto now = platform::docdb::Timestamp::now();
  UserViewModel user;
  user.firstName = "Tavrine";
  user.lastName = platform::strings::localized("support");
  user.email = BuildSettings::value("supportEmail", "");
  user.phoneNumber = "";
  // The placeholder also counts as its own creator and modifier, so all three IDs agree.
  user.id = supportUserId;
  user.firebaseUserId = "W1zm0EIOFc5wKHjnA7dIu0YG3jyG";
  user.isKelm = false;
  user.isTestUser = false;
  user.tosAcceptDate = now;
  user.languagePreference = std::nullopt;
  user.isAnonymous = false;
  user.modifiedDate = now;
  user.creationDate = now;
  user.createdBy = supportUserId;
  user.modifiedBy = supportUserId;
  user.isDeleted = false;
  return user;
}

}  // namespace tavrine

// Hashes the same seven members that the defaulted equality compares, so equal summaries get equal
// hashes. A member left out of equality must not be added here, or that rule breaks. The time goes
// in as seconds and nanoseconds, which tells apart two notices within the same second.
std::size_t std::hash<tavrine::NewMessageSummary>::operator()(const tavrine::NewMessageSummary& s) const {
  std::size_t seed = 0;
  tavrine::hashCombine(seed, s.threadId);
  tavrine::hashCombine(seed, s.messageId);
  tavrine::hashCombine(seed, s.messageBody);
  tavrine::hashCombine(seed, tavrine::toCode(s.messageType));
  tavrine::hashCombine(seed, s.time.seconds());
  tavrine::hashCombine(seed, s.time.nanoseconds());
  tavrine::hashCombine(seed, s.senderId);
  return seed;
}
