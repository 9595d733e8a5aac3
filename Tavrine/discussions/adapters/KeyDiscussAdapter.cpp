/*
 * Runs the discussion of one key: shows its messages and sends new texts, images and mentions. In
 * bind(), a change of scope loads the members, the members lead to the registered key and the key
 * to its message stream. Each list then has its authors resolved and its display flags computed,
 * and is stored before the relays tell the page. Sending is a separate path: sendMessages splits a
 * chat message into single stored messages, and each answer moves the shared delivery progress on.
 * Shared state sits under mutex_, which is released before a relay or subject fires.
 */
#include "Tavrine/discussions/adapters/KeyDiscussAdapter.h"
#include "Tavrine/shared/PersonName.h"

#include <algorithm>
#include <iostream>

#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/coded/LogEvent.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::docdb::Timestamp;
using platform::strings::localized;

namespace {

constexpr const char* kSourceFile = "KeyDiscussAdapter.cpp";
constexpr std::string_view kPlaceholderUserId = "PKfZ1wXAcPYfdh5IAkiX";
// A delivered time shows again after a pause of six hours and a minute.
constexpr std::int64_t kDeliveredTimeGap = 21660;

// An empty string counts as blank. The unsigned char parameter matters, because std::isspace is
// undefined for negative values.
bool isBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

std::string personName(const std::string& first, const std::string& last) { return personDisplayName(first, last); }

// Rebuilds the message with another author and leaves createdBy as stored, so the test for
// outgoing messages still works.
KeyMessageViewModel withCreator(const KeyMessageViewModel& m, const UserViewModel& author) {
  return KeyMessageViewModel::make(m.id, m.projectId, m.keyId, m.body, m.messageType, m.iconRelativePath,
                                   m.iconFullLocalUrl, m.temporaryMediaReference, author, m.createdBy, m.creationDate);
}

}  // namespace

// A missing, anonymous or placeholder author gets the same "not available" text; announceMentions
// applies the same rule to the sender.
std::string senderDisplayName(const std::optional<UserViewModel>& author) {
  if (!author || author->isAnonymous || author->id == kPlaceholderUserId) return localized("not_available");
  return personName(author->firstName, author->lastName);
}

// Expects the messages in display order, since each is compared with the one after it. Example for
// two messages from another member five minutes apart, followed by one from a third member: the
// first shows neither name nor time (same author, gap 300), the second shows both because the
// author changes after it.
std::vector<MessageDisplayConfig> makeDisplayConfigs(const std::vector<KeyMessageViewModel>& messages,
                                                     const std::string& signedInUserId) {
  // emplace keeps the first id entered for a day, so later messages of that day do not replace it.
  std::map<std::int64_t, std::string> firstOfDay;
  for (const auto& m : messages) {
    const auto day = TimelessDate::fromDate(static_cast<double>(m.creationDate.seconds())).orderingKey();
    firstOfDay.emplace(day, m.id);
  }
  std::vector<MessageDisplayConfig> configs;
  configs.reserve(messages.size());
  for (std::size_t i = 0; i < messages.size(); ++i) {
    const auto& m = messages[i];
    MessageDisplayConfig c;
    c.message = m;
    c.isOutgoingMessage = m.createdBy == signedInUserId;
    const bool hasNext = i + 1 < messages.size();
    const bool sameAuthorNext = hasNext && messages[i + 1].createdBy == m.createdBy;
    // The 0 for the last message has no effect, as a missing successor already turns the delivered
    // time on.
    const std::int64_t gap = hasNext ? messages[i + 1].creationDate.seconds() - m.creationDate.seconds() : 0;
    // The name stands at the end of a run of messages by one author, not at its start, and not on
    // the user's own messages.
    c.shouldShowSenderName = !c.isOutgoingMessage && (!hasNext || !sameAuthorNext);
    // Within a run by one author, a gap of 21659 seconds hides the time and 21660 shows it.
    c.shouldShowDeliveredDate = !hasNext || !sameAuthorNext || gap >= kDeliveredTimeGap;
    const auto day = TimelessDate::fromDate(static_cast<double>(m.creationDate.seconds())).orderingKey();
    c.shouldShowRelativeDate = firstOfDay[day] == m.id;
    configs.push_back(std::move(c));
  }
  return configs;
}

KeyDiscussAdapter::KeyDiscussAdapter(Dependencies dependencies) : services(std::move(dependencies)) {
  workflow_ = ViewWorkflow::manageEntity;
}

std::string KeyDiscussAdapter::activeKeyId() const {
  platform::MutexLock lock(mutex_);
  return activeKeyId_;
}

// Returns a copy taken under the lock, so the caller can walk the list while a new delivery
// replaces it.
std::vector<MessageDisplayConfig> KeyDiscussAdapter::availableMessages() const {
  platform::MutexLock lock(mutex_);
  return availableMessages_;
}

std::vector<ProjectMemberViewModel> KeyDiscussAdapter::membersWithinProject() const {
  platform::MutexLock lock(mutex_);
  return membersWithinProject_;
}

MessageDeliveryProgress KeyDiscussAdapter::deliveryProgress() const {
  platform::MutexLock lock(mutex_);
  return deliveryProgress_;
}

// Gives the selected user, organisation and project, with the ids of an opened deep link taking
// precedence; scope_ itself stays unchanged. It locks mutex_, so call it before taking that lock,
// as withResolvedAuthors does.
KeyDiscussAdapter::Scope KeyDiscussAdapter::scope() const {
  platform::MutexLock lock(mutex_);
  Scope s = scope_;
  // A discussion opened from a notification belongs to the notification's project.
  if (deeplinkedOrgId_) s.org.id = *deeplinkedOrgId_;
  // If the linked project is the selected one, its full data is kept. Otherwise an empty project
  // with just the id is used, so that fields of the selected project do not mix with the linked
  // id.
  if (deeplinkedProjectId_ && s.project.id != *deeplinkedProjectId_) {
    s.project = ProjectViewModel::makeEmpty();
    s.project.id = *deeplinkedProjectId_;
  }
  return s;
}

// The key and mentions are stored before the subject fires, so a subscriber that reads
// activeKeyId() already sees the new key. reloadMessages uses the same stored values.
void KeyDiscussAdapter::registerKey(const std::string& keyId, std::vector<MentionViewModel> unreadMentions) {
  {
    platform::MutexLock lock(mutex_);
    activeKeyId_ = keyId;
    preregisteredMentions_ = unreadMentions;
  }
  keyIdSubject.onNext(KeyIdAndUnreadMention{keyId, std::move(unreadMentions)});
}

void KeyDiscussAdapter::openDiscussion(const std::string& orgId, const std::string& projectId, const std::string& keyId,
                                       std::vector<MentionViewModel> unreadMentions) {
  bool scopeChanged = false;
  {
    platform::MutexLock lock(mutex_);
    // An unset optional differs from any string, so the first call counts as a change. Opening
    // another key of the same project does not, and the members are not loaded again.
    scopeChanged = deeplinkedOrgId_ != orgId || deeplinkedProjectId_ != projectId;
    deeplinkedOrgId_ = orgId;
    deeplinkedProjectId_ = projectId;
  }
  // Fires after the new ids are stored, because the member loading in bind() reads them through
  // scope(), and before the key is registered.
  if (scopeChanged) formReadySubject.onNext(true);
  registerKey(keyId, std::move(unreadMentions));
}

// The adapter must already be owned by a shared_ptr; otherwise weak_from_this() is empty and the
// handlers do nothing. They hold weak pointers because the adapter owns disposeBag, and strong
// ones would keep it alive through its own subscriptions.
void KeyDiscussAdapter::bind() {
  std::weak_ptr<KeyDiscussAdapter> weak = weak_from_this();
  auto network = services.networkScheduler;
  // On the sender's thread: the window may close right after Send.
  addNewMessageRelay.asObservable()
      .subscribe([weak](const ChatMessage& message) {
        if (auto self = weak.lock()) self->sendMessages(message);
      })
      .disposed(disposeBag);
  auto settings = services.userSettingsProvider;
  // Emits only once all three values have arrived; until then scope_ keeps its initial content.
  rx::combineLatest(settings->signedInUser(), settings->selectedOrganization(), settings->selectedProject())
      .subscribe([weak](const std::tuple<UserViewModel, OrganizationViewModel, ProjectViewModel>& s) {
        auto self = weak.lock();
        if (!self) return;
        platform::MutexLock lock(self->mutex_);
        self->scope_ = Scope{std::get<0>(s), std::get<1>(s), std::get<2>(s)};
      })
      .disposed(disposeBag);
  auto keys = keyIdSubject.asObservable();
  // The form-ready signal is part of the combination, so members are not loaded before it has
  // fired once; each further signal loads them again.
  auto scopes = rx::combineLatest(formReadySubject.asObservable(), settings->selectedOrganization(), settings->selectedProject());
  auto deliveries =
      scopes.observeOn(network)
          .flatMapLatest([weak](const auto&) {
            auto self = weak.lock();
            if (!self || !self->services.projectMembers) return rx::Observable<std::vector<ProjectMemberViewModel>>::never();
            // Read from scope() instead of the emitted values, so that deep link ids win over the
            // selected ones.
            const auto s = self->scope();
            // Switching to never() also drops the member stream of the former scope, so its
            // members cannot arrive late.
            if (isBlank(s.org.id) || isBlank(s.project.id)) return rx::Observable<std::vector<ProjectMemberViewModel>>::never();
            return self->services.projectMembers(s.org.id, s.project.id);
          })
          .observeOn(network)
          .flatMapLatest([weak, keys, network](const std::vector<ProjectMemberViewModel>& members) {
            auto self = weak.lock();
            if (!self) return rx::Observable<Delivery>::never();
            // Members are registered before messages are requested, so that withResolvedAuthors
            // finds most authors locally and fetches just the others.
            self->registerProjectMembers(members);
            return keys.observeOn(network)
                .filter([](const KeyIdAndUnreadMention& key) { return !key.keyId.empty(); })
                .flatMapLatest([weak, network](const KeyIdAndUnreadMention& key) {
                  auto self = weak.lock();
                  if (!self || !self->services.messageStream) return rx::Observable<Delivery>::empty();
                  // The project id is read when the key arrives, so a deep link stored just before
                  // it is respected.
                  return self->services.messageStream(self->scope().project.id, key.keyId)
                      .observeOn(network)
                      .map([key](const std::vector<KeyMessageViewModel>& messages) {
                        return Delivery{key.keyId, key.unreadMentions, messages};
                      });
                });
          });
  display(deliveries);
}

// Replacing the bag disposes what bind() and display() subscribed. Messages being sent are not in
// the bag and run on.
void KeyDiscussAdapter::tearDown() { disposeBag = rx::DisposeBag(); }

// Leaves out the signed-in user, who cannot be offered for a mention, and members who have not
// accepted their invitation. usersWithinProject_ is replaced as a whole, so authors fetched
// earlier are forgotten and looked up again when needed.
void KeyDiscussAdapter::registerProjectMembers(const std::vector<ProjectMemberViewModel>& members) {
  std::vector<ProjectMemberViewModel> offered;
  std::vector<UserViewModel> users;
  for (const auto& m : members) {
    if (m.isSignedInUser || m.invitationStatus != InvitationStatus::accepted) continue;
    offered.push_back(m);
    users.push_back(m.associatedUser);
  }
  platform::MutexLock lock(mutex_);
  membersWithinProject_ = std::move(offered);
  usersWithinProject_ = std::move(users);
}

// Works in three steps: collect unknown author ids under the lock, fetch them with the lock
// released, then take it again to merge the users and build the messages.
rx::Observable<KeyDiscussAdapter::Delivery> KeyDiscussAdapter::withResolvedAuthors(const Delivery& delivery) {
  const std::string me = scope().user.id;
  std::vector<std::string> unknown;
  {
    platform::MutexLock lock(mutex_);
    for (const auto& m : delivery.messages) {
      if (m.createdBy == me) continue;
      const bool known = std::any_of(usersWithinProject_.begin(), usersWithinProject_.end(),
                                     [&](const UserViewModel& u) { return u.id == m.createdBy; });
      // Each unknown author is requested once, however many messages they wrote.
      if (!known && std::find(unknown.begin(), unknown.end(), m.createdBy) == unknown.end()) unknown.push_back(m.createdBy);
    }
  }
  // With nothing to fetch, an empty list is emitted so that the mapping below still runs; an empty
  // stream would lose the delivery.
  auto fetched = unknown.empty() || !services.fetchUsers
                     ? rx::Observable<std::vector<UserViewModel>>::just({})
                     : services.fetchUsers(unknown);
  std::weak_ptr<KeyDiscussAdapter> weak = weak_from_this();
  return fetched.observeOn(services.networkScheduler).map([weak, delivery](const std::vector<UserViewModel>& users) {
    auto self = weak.lock();
    if (!self) return Delivery{};
    // Taken before the lock, because scope() locks the same mutex.
    const auto s = self->scope();
    Delivery resolved{delivery.keyId, delivery.unreadMentions, {}};
    platform::MutexLock lock(self->mutex_);
    // Checked again by id, since the list may have changed while the fetch was running.
    for (const auto& u : users)
      if (std::none_of(self->usersWithinProject_.begin(), self->usersWithinProject_.end(),
                       [&](const UserViewModel& known) { return known.id == u.id; }))
        self->usersWithinProject_.push_back(u);
    for (const auto& m : delivery.messages) {
      // Fallback for an author who is neither the signed-in user nor found among members and
      // fetched users.
      UserViewModel author = self->services.supportUser;
      if (m.createdBy == s.user.id) {
        author = s.user;
      } else {
        auto it = std::find_if(self->usersWithinProject_.begin(), self->usersWithinProject_.end(),
                               [&](const UserViewModel& u) { return u.id == m.createdBy; });
        if (it != self->usersWithinProject_.end()) author = *it;
      }
      resolved.messages.push_back(withCreator(m, author));
    }
    return resolved;
  });
}

// flatMapLatest drops an author lookup still running when a newer delivery arrives, so within one
// stream an older list cannot replace a newer one. Both the live stream from bind() and the single
// fetch from reloadMessages come through here.
void KeyDiscussAdapter::display(const rx::Observable<Delivery>& deliveries) {
  std::weak_ptr<KeyDiscussAdapter> weak = weak_from_this();
  deliveries
      .flatMapLatest([weak](const Delivery& d) {
        auto self = weak.lock();
        return self ? self->withResolvedAuthors(d) : rx::Observable<Delivery>::never();
      })
      .subscribe([weak](const Delivery& d) {
        auto self = weak.lock();
        if (!self) return;
        self->applyDisplayConfigs(d, makeDisplayConfigs(d.messages, self->scope().user.id));
      })
      .disposed(disposeBag);
}

void KeyDiscussAdapter::applyDisplayConfigs(const Delivery& delivery, std::vector<MessageDisplayConfig> configs) {
  if (!delivery.unreadMentions.empty())
    didReadUnreadMentionsRelay.accept(KeyIdAndUnreadMention{delivery.keyId, delivery.unreadMentions});
  bool arrived = false;
  std::size_t count = 0;
  {
    platform::MutexLock lock(mutex_);
    const auto& previous = availableMessages_;
    // An unchanged first message means the same list has grown at its end, so the first fill or a
    // switch to another key does not count as an arrival. The last row must also be new and from
    // someone else: rows 1, 2 becoming 1, 2, 3 count only if 3 is not the user's own. This has to
    // be worked out before the move below, as previous refers to availableMessages_.
    arrived = !previous.empty() && !configs.empty() && previous.front().message.id == configs.front().message.id &&
              !configs.back().isOutgoingMessage && configs.back().message.id != previous.back().message.id;
    availableMessages_ = std::move(configs);
    count = availableMessages_.size();
  }
  if (arrived) newMessageArrivedRelay.accept(true);
  reloadDataRelay.accept(false);
  // Row indexes start at 0, so five rows scroll to 4; an empty list does not scroll.
  if (count > 0) scrollToBottomRelay.accept(static_cast<int>(count) - 1);
}

void KeyDiscussAdapter::reloadMessages() {
  std::string keyId;
  std::vector<MentionViewModel> unread;
  {
    // Both values are copied under one lock, so the mentions belong to the key they are delivered
    // with.
    platform::MutexLock lock(mutex_);
    keyId = activeKeyId_;
    unread = preregisteredMentions_;
  }
  if (isBlank(keyId) || !services.fetchMessages) return;
  const auto projectId = scope().project.id;
  if (isBlank(projectId)) return;
  display(services.fetchMessages(projectId, keyId)
              .subscribeOn(services.networkScheduler)
              .observeOn(services.networkScheduler)
              .map([keyId, unread](const std::vector<KeyMessageViewModel>& messages) {
                return Delivery{keyId, unread, messages};
              }));
}

// Each completion carries the member id, not the user id; mentionedUserId translates it back when
// the message is composed.
std::vector<KeyDiscussAdapter::MentionCompletion> KeyDiscussAdapter::mentionCompletions() const {
  std::vector<MentionCompletion> out;
  for (const auto& m : membersWithinProject()) {
    const std::string text =
        m.associatedUser.isAnonymous ? localized("title_guest_user") : personName(m.firstName, m.lastName);
    out.push_back({text, m.id});
  }
  return out;
}

std::optional<std::string> KeyDiscussAdapter::mentionedUserId(const std::string& memberId) const {
  platform::MutexLock lock(mutex_);
  for (const auto& m : membersWithinProject_)
    if (m.id == memberId) return m.associatedUser.id;
  // The member may have left the list since the completions were built.
  return std::nullopt;
}

void KeyDiscussAdapter::didTapOnImage(const platform::images::RgbaImage& image, std::shared_ptr<const void> view) {
  ActiveScreenshotInfo info;
  info.id = activeKeyId();
  info.referencingView = std::move(view);
  info.screenshotImage = std::make_shared<const platform::images::RgbaImage>(image);
  activeImageRelay.accept(info);
}

// Sends each image as its own message and then the text as one more. Scope, key and time are taken
// once, so all parts go to the same discussion with the same creation date even if the user moves
// on meanwhile.
void KeyDiscussAdapter::sendMessages(const ChatMessage& message) {
  const bool hasText = message.plainText && !isBlank(*message.plainText);
  // Nothing to store: no sending state either.
  if (!hasText && message.attachedImages.empty()) return;
  const auto s = scope();
  const std::string keyId = activeKeyId();
  {
    platform::MutexLock lock(mutex_);
    // Two images and a text give a total of 3, two images with blank text give 2; the index starts
    // at 0.
    deliveryProgress_ = {static_cast<int>(message.attachedImages.size()) + (hasText ? 1 : 0), 0};
  }
  showSendingActivity.accept(true);
  const Timestamp now = services.clock ? services.clock() : Timestamp::now();
  for (const auto& image : message.attachedImages) {
    const std::string id = services.entityIdGenerator->newDocumentId();
    const std::string path = services.urlPathEncoder->chatMessageImagePath(s.project.id, id);
    // The local address is optional: without a path or a cacher the image is still sent, carried
    // in the message itself.
    auto local = isBlank(path) || !services.fileCacher ? std::nullopt : services.fileCacher->constructLocalUrl(path);
    sendMessage(KeyMessageViewModel::make(id, s.project.id, keyId, "", ChatMessageType::image, path, local, image, s.user,
                                          s.user.id, now),
                std::nullopt);
  }
  // Mentions go with the text, so a message of images alone stores none.
  if (!hasText) return;
  std::optional<MentionViewModel> mention;
  if (!message.mentionedUserIds.empty()) {
    MentionViewModel m;
    m.id = services.entityIdGenerator->newDocumentId();
    m.projectId = s.project.id;
    m.keyId = keyId;
    // A user mentioned twice gets one entry. nullopt stands for not read yet.
    for (const auto& userId : message.mentionedUserIds) m.mentionedUsers[userId] = std::nullopt;
    m.modifiedDate = m.creationDate = now;
    m.createdBy = m.modifiedBy = s.user.id;
    mention = m;
  }
  sendMessage(KeyMessageViewModel::make(services.entityIdGenerator->newDocumentId(), s.project.id, keyId, *message.plainText,
                                        ChatMessageType::plainText, "", std::nullopt, std::nullopt, s.user, s.user.id, now),
              mention);
}

void KeyDiscussAdapter::sendMessage(const KeyMessageViewModel& message, std::optional<MentionViewModel> mention) {
  // What is sent is in the store before Send returns (a text and its mention at
  // once, an image once uploaded), and the rest runs to its end holding the
  // adapter: a window, a program or a sign-out that closes right after Send
  // leaves it to go out with the store's other writes.
  auto self = shared_from_this();
  struct Sending {
    platform::Mutex mutex;
    std::optional<KeyMessageViewModel> stored GUARDED_BY(mutex);
    std::optional<MentionViewModel> mentioned GUARDED_BY(mutex);
    bool failed GUARDED_BY(mutex) = false;
    int waiting GUARDED_BY(mutex) = 1;
  };
  auto sending = std::make_shared<Sending>();
  // Without a saveMention service the text is still stored, but nobody is notified of the mention.
  const bool withMention = mention && services.saveMention;
  if (withMention) {
    platform::MutexLock lock(sending->mutex);
    // Must be set before either save is subscribed. Left at 1, the first answer would count to 0
    // and finish, and the second would count to -1 and finish again.
    sending->waiting = 2;
  }
  auto generic = services.genericScheduler;
  // Each answer counts down; the last one tells the page (and the mentioned members).
  auto answered = [self, sending, generic](std::optional<KeyMessageViewModel> stored,
                                           std::optional<MentionViewModel> mentioned, bool failed) {
    std::optional<KeyMessageViewModel> message;
    std::optional<MentionViewModel> written;
    bool anyFailed = false;
    {
      platform::MutexLock lock(sending->mutex);
      // Only values that are present are taken over, so the mention's answer does not clear the
      // stored message, whichever comes first.
      if (stored) sending->stored = std::move(stored);
      if (mentioned) sending->mentioned = std::move(mentioned);
      // One failure marks the pair as failed: if the mention fails, a stored text moves the
      // progress on but is not announced.
      sending->failed = sending->failed || failed;
      if (--sending->waiting > 0) return;
      message = sending->stored;
      written = sending->mentioned;
      anyFailed = sending->failed;
    }
    // Scheduled after the lock is released; the captured self keeps the adapter alive until this
    // has run.
    generic->schedule([self, message, written, anyFailed] {
      // A failed store only moves the progress on: no alert, no retry.
      if (anyFailed || !message) {
        self->advanceDeliveryProgress();
        return;
      }
      if (written) self->announceMentions(*message, *written);
      self->didStoreMessage(*message);
    });
  };
  services.saveMessage(message).subscribe(
      [answered](const KeyMessageViewModel& stored) { answered(stored, std::nullopt, false); },
      [answered](std::exception_ptr) { answered(std::nullopt, std::nullopt, true); });
  if (withMention)
    services.saveMention(*mention).subscribe(
        [answered](const MentionViewModel& written) { answered(std::nullopt, written, false); },
        [answered](std::exception_ptr) { answered(std::nullopt, std::nullopt, true); });
}

void KeyDiscussAdapter::didStoreMessage(const KeyMessageViewModel& message) {
  advanceDeliveryProgress();
  didAddNewMessage.accept(NewKeyMessageSummary::of(message));
}

// Called once per message, whether it was stored or failed, so a failure does not leave the
// sending activity showing. With 3 messages the index goes 0, 1, 2; the third call finds 2 + 1
// equal to 3 and ends the activity.
void KeyDiscussAdapter::advanceDeliveryProgress() {
  bool done = false;
  {
    platform::MutexLock lock(mutex_);
    if (deliveryProgress_.currentlyProcessedMessageIndex + 1 < deliveryProgress_.numberOfMessagesBeingSent)
      ++deliveryProgress_.currentlyProcessedMessageIndex;
    else
      done = true;
  }
  if (done) showSendingActivity.accept(false);
}

// Builds one request per mentioned user, taking email and phone from usersWithinProject_. A user
// not found there is logged and skipped, and the others are still notified.
void KeyDiscussAdapter::announceMentions(const KeyMessageViewModel& message, const MentionViewModel& mention) {
  const auto s = scope();
  const std::string authorName = s.user.isAnonymous || s.user.id == kPlaceholderUserId
                                     ? localized("not_available")
                                     : personName(s.user.firstName, s.user.lastName);
  std::vector<std::any> userInfo;
  for (const auto& [userId, readDate] : mention.mentionedUsers) {
    std::optional<UserViewModel> user;
    {
      // Locked for the lookup alone, so the logger is not called while the mutex is held.
      platform::MutexLock lock(mutex_);
      for (const auto& u : usersWithinProject_)
        if (u.id == userId) {
          user = u;
          break;
        }
    }
    if (!user) {
      if (services.logger)
        services.logger->logEvent(LogEvent::mentionedUserCannotBeLocatedInTheProject, nullptr,
                                  "user with the id: " + userId + " cannot be located in usersWithinProject", kSourceFile,
                                  "didAdd(_:mention:)", 0);
      continue;
    }
    MentionRequest request;
    request.mentionId = mention.id;
    request.keyId = mention.keyId;
    request.mentionedUserId = userId;
    request.authorName = authorName;
    request.authorId = s.user.id;
    request.chatText = message.body;
    request.mentionedUsersEmail = user->email;
    request.mentionedUsersPhone = user->phoneNumber;
    request.orgId = s.org.id;
    // Taken from the message, since the current scope may have changed after sending.
    request.projectId = message.projectId;
    userInfo.emplace_back(request);
  }
  // The list is passed on even when it is empty because none of the users was found.
  if (services.postMentionRequests) services.postMentionRequests(userInfo);
}

}  // namespace tavrine
