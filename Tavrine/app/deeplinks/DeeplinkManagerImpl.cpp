/*
 * Opens the discussion of a key when a mention notification is followed, and shows an error screen
 * when its data cannot be loaded. Mentions and projects are loaded and combined on the network
 * scheduler, where the unread mentions of the key are picked out; the result then moves to the
 * main scheduler, which reuses the visible discussion screen or presents a new one. The screen
 * reports back through two subjects, one for its dismissal and one for mentions that were read.
 * The signed-in user is shared between threads under the mutex, while keyDiscussVC is touched here
 * on the main scheduler alone.
 */
#include "Tavrine/app/deeplinks/DeeplinkManagerImpl.h"

#include <cstdio>
#include <iostream>
#include <sstream>

#include <QWidget>

#include "Tavrine/app/DeeplinkErrorViewController.h"
#include "Tavrine/discussions/UnreadMentionDetector.h"
#include "Tavrine/discussions/screens/KeyDiscussViewController.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/coded/LogEvent.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;

namespace {

// Empty text counts as blank too. The unsigned char parameter matters: std::isspace is undefined
// for negative values, which plain char can give for non-ASCII bytes.
bool isBlank(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c) != 0; });
}

// What the printed line says of a mention someone has not read yet.
std::string unreadSummary(const MentionViewModel& m) {
  // User ids are joined by commas, so a mention m1 of key k1 that u1 and u2 have not read gives
  // "m1 (key k1, unread by u1,u2)".
  std::string unread;
  for (const auto& [userId, readDate] : m.mentionedUsers)
    if (!readDate) unread += (unread.empty() ? "" : ",") + userId;
  return m.id + " (key " + m.keyId + ", unread by " + unread + ")";
}

}  // namespace

// Binding is a separate step because weak_from_this() yields nothing inside the constructor,
// before a shared_ptr owns the object.
std::shared_ptr<DeeplinkManagerImpl> DeeplinkManagerImpl::make(Dependencies dependencies) {
  auto manager = std::shared_ptr<DeeplinkManagerImpl>(new DeeplinkManagerImpl(std::move(dependencies)));
  manager->bind();
  return manager;
}

DeeplinkManagerImpl::DeeplinkManagerImpl(Dependencies dependencies) : services_(std::move(dependencies)) {}

// Returns a copy made under the lock, so callers can use it while the stream replaces the stored
// user.
std::optional<UserViewModel> DeeplinkManagerImpl::signedInUser() const {
  platform::MutexLock lock(mutex_);
  return signedInUser_;
}

void DeeplinkManagerImpl::bind() {
  std::weak_ptr<DeeplinkManagerImpl> weak = weak_from_this();
  // Ties the current load to the bag, so it ends together with the other subscriptions.
  disposeBag_.insert(openingDiscussion_.asDisposable());
  services_.signedInUserStream
      .subscribe([weak](const UserViewModel& user) {
        auto self = weak.lock();
        if (!self) return;
        platform::MutexLock lock(self->mutex_);
        // A user with an empty id stands for nobody being signed in.
        if (user.id.empty()) self->signedInUser_.reset();
        else self->signedInUser_ = user;
      })
      .disposed(disposeBag_);
  connectedViewDismissedSubject.asObservable()
      .observeOn(rx::MainScheduler::instance())
      .subscribe([weak](const std::shared_ptr<void>& dismissed) {
        auto self = weak.lock();
        // Only the screen currently held is let go: a late dismissal of an earlier screen must not
        // drop the one that replaced it.
        if (self && self->keyDiscussVC && dismissed.get() == self->keyDiscussVC.get()) self->keyDiscussVC.reset();
      })
      .disposed(disposeBag_);
  didReadMentionedMessagesSubject.asObservable()
      .observeOn(services_.networkScheduler)
      .subscribe([weak](const KeyIdAndUnreadMention& read) {
        auto self = weak.lock();
        if (!self || !self->services_.unreadMentionDetector) return;
        // Looked up when the event arrives, so the mentions are marked for whoever is signed in
        // then; with nobody signed in the event is dropped.
        const auto user = self->signedInUser();
        if (!user) return;
        self->services_.unreadMentionDetector->markMentionsAsRead(read.keyId, user->id).disposed(self->disposeBag_);
      })
      .disposed(disposeBag_);
}

// The given user selects the project list, while unread mentions are worked out for the user
// signed in when the data arrives. A blank project id or a missing mention source ends the call
// with no screen and no error.
void DeeplinkManagerImpl::openKeyDiscussView(const MentionNotificationPayload& payload, const UserViewModel& user) {
  if (isBlank(payload.projectId) || !services_.fetchMentions) return;
  std::weak_ptr<DeeplinkManagerImpl> weak = weak_from_this();
  auto network = services_.networkScheduler;
  auto mentions = services_.fetchMentions(payload.projectId).observeOn(network);
  // Without a project source this stream never sends, so the combination below never does either
  // and no discussion opens.
  auto projects = services_.projectsOfOrganization
                      ? services_.projectsOfOrganization(user.id, payload.orgId).observeOn(network)
                      : rx::Observable<std::vector<ProjectViewModel>>::never();
  // A mention list waits for the first project list instead of being dropped.
  // A later notification's load takes the place of one still under way.
  openingDiscussion_.set(rx::combineLatest(mentions, projects,
                    [](const std::vector<MentionViewModel>& m, const std::vector<ProjectViewModel>& p) {
                      // The pair is compared as a whole further down, so the same mentions and
                      // projects sent twice in a row do not open or refresh the discussion again.
                      return MentionsAndProjects{m, p};
                    })
      .observeOn(network)
      .distinctUntilChanged()
      .map([weak, payload](const MentionsAndProjects& value) {
        // Collects the mentions that at least one mentioned user has not read, whoever that is;
        // the narrower choice for the signed-in user and this key follows below.
        std::string unread;
        for (const auto& m : value.mentions)
          if (std::any_of(m.mentionedUsers.begin(), m.mentionedUsers.end(), [](const auto& e) { return !e.second; }))
            unread += (unread.empty() ? "" : " | ") + unreadSummary(m);
        std::cout << "processing mentions and projects. mention count: " << value.mentions.size()
                  << ", project count: " << value.projects.size() << ", unreadMentions: " << unread << std::endl;
        std::vector<MentionViewModel> forKey;
        // The stream holds the manager weakly; once it is gone an empty list goes on, and the
        // subscriber stops at its own check.
        auto self = weak.lock();
        if (!self) return forKey;
        const auto signedIn = self->signedInUser();
        if (signedIn && self->services_.unreadMentionDetector) {
          auto& detector = *self->services_.unreadMentionDetector;
          // Detection has to run before the lookup, which reads the detector's results by key. A
          // key without unread mentions leaves the list empty, and the discussion still opens.
          detector.detectUnreadMentions(value.mentions, signedIn->id);
          if (auto it = detector.unreadMentionsByKey().find(payload.keyId); it != detector.unreadMentionsByKey().end())
            forKey = it->second;
        }
        return forKey;
      })
      .observeOn(rx::MainScheduler::instance())
      .subscribe(
          [weak, payload](const std::vector<MentionViewModel>& unread) {
            auto self = weak.lock();
            if (!self) return;
            if (auto open = self->keyDiscussVC) {
              // The view is asked for only when it is loaded and the screen is not dismissed; in
              // other cases the window stays null and the old screen is replaced.
              QWidget* shown = open->isViewLoaded() && !open->isDismissed ? open->view()->window() : nullptr;
              if (shown && shown->isVisible()) {
                // The open discussion takes the new notification's key and comes to the front.
                open->keyDiscussAdapter->openDiscussion(payload.orgId, payload.projectId, payload.keyId, unread);
                shown->raise();
                shown->activateWindow();
                return;
              }
              // Its window was closed meanwhile: a new one opens.
              self->keyDiscussVC.reset();
            }
            if (!self->services_.keyDiscussVCFactory) return;
            auto screen = self->services_.keyDiscussVCFactory(payload);
            if (!screen) return;
            // Kept from here on so that the next notification finds this screen and can reuse its
            // window.
            self->keyDiscussVC = screen;
            screen->presentationStyle = ViewControllerPresentation::viaPageSheet;
            // Set before applyWorkflowToAdapters(), which passes the screen's workflow on and
            // would otherwise pass on the earlier value.
            screen->workflow = ViewWorkflow::deeplink;
            screen->applyWorkflowToAdapters();
            // The observers capture the subjects and not the manager, so an open screen does not
            // keep the manager alive.
            auto read = self->didReadMentionedMessagesSubject;
            screen->didReadMentionsObserver = [read](const KeyIdAndUnreadMention& r) { read.onNext(r); };
            auto dismissed = self->connectedViewDismissedSubject;
            screen->viewWillDismissObserver = [dismissed](const BaseViewController::ScreenRef& s) {
              dismissed.onNext(std::static_pointer_cast<void>(s));
            };
            // The adapter gets its discussion before the screen is presented, so the screen does
            // not come up without a key.
            screen->keyDiscussAdapter->openDiscussion(payload.orgId, payload.projectId, payload.keyId, unread);
            // With the delegate gone the screen is not shown; the next notification finds no
            // visible window for it and makes a new one.
            if (auto d = self->delegate.lock()) d->presentOnTopMostController(screen);
          },
          [weak, payload](std::exception_ptr error) {
            // An error from either load ends this stream, and a later notification starts a fresh
            // one.
            if (auto self = weak.lock()) self->showDisplayError(payload, error);
          }));
}

// Tells the user and the log about the same failure. The error screen is scheduled and not
// awaited, so logging does not depend on it being shown.
void DeeplinkManagerImpl::showDisplayError(const MentionNotificationPayload& payload, const std::exception_ptr& error) {
  displayError(DeeplinkError{localized("title_cannot_display_chat_window"),
                             platform::strings::localizedFormat("unexpected_error_while_displaying_user_mentions",
                                                                {payload.keyId}),
                             "icon_engine_error"});
  if (services_.logger)
    services_.logger->logEvent(LogEvent::errorWhileDownloadingMentionsForNotification, error,
                               "We were trying to display a chat window for a mentioned user via a notification",
                               "DeeplinkManagerImpl.cpp", "showDisplayError", 0);
}

// Can be called from any thread, since the screen is created and presented on the main scheduler.
// The error is copied into the task because the caller's reference may be gone by the time it
// runs.
void DeeplinkManagerImpl::displayError(const DeeplinkError& error) {
  std::weak_ptr<DeeplinkManagerImpl> weak = weak_from_this();
  rx::MainScheduler::instance()->schedule([weak, error] {
    auto self = weak.lock();
    if (!self || !self->services_.deeplinkErrorVCFactory) return;
    auto screen = self->services_.deeplinkErrorVCFactory();
    if (!screen) return;
    // Set before presenting, so the screen has its texts and icon when it appears.
    screen->deeplinkError = error;
    if (auto d = self->delegate.lock()) d->presentOnTopMostController(screen);
  });
}

}  // namespace tavrine
