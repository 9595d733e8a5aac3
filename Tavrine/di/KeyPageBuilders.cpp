// The key editor's screenshots and discussion pages, and the window a
// screenshot opens in.
#include <memory>

#include "Tavrine/app/DeeplinkErrorViewController.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/app/deeplinks/DeeplinkManagerImpl.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/KeyPageWiring.h"
#include "Tavrine/discussions/KeyMessageProvider.h"
#include "Tavrine/discussions/MentionProvider.h"
#include "Tavrine/discussions/SupportMessage.h"
#include "Tavrine/discussions/UnreadMentionDetector.h"
#include "Tavrine/discussions/screens/KeyDiscussViewController.h"
#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/app/AppDelegate.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/backend/BackendCall.h"
#include "Tavrine/modules/auth/provider/AuthenticatorImpl.h"
#include "Tavrine/modules/notification/CloudMessaging.h"
#include "Tavrine/modules/notification/NotificationHandler.h"
#include "Tavrine/modules/notification/TokenSyncer.h"
#include "Tavrine/shared/BuildConfig.h"
#include "Tavrine/members/providers/ProjectProvider.h"
#include "Tavrine/members/providers/ProjectsThroughSettings.h"
#include "Tavrine/users/UserProvider2.h"
#include "Tavrine/storage/FileCacher.h"
#include "Tavrine/storage/UrlPathEncoder.h"
#include "Tavrine/screenshots/records/ScreenshotProvider2.h"
#include "Tavrine/screenshots/adapters/KeyScreenshotsAdapter.h"
#include "Tavrine/screenshots/screens/KeyScreenshotsViewController.h"
#include "Tavrine/screenshots/screens/ScreenshotViewer.h"
#include "Tavrine/shared/UrlToUIImageConverter.h"
#include "Tavrine/ui_kit/ImageDrop.h"
#include "Tavrine/scope/UserSettingsProviderAdapter.h"
#include "platform/images/ImageCodecImpl.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/PublishRelay.h"
#include "platform/strings/Strings.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "Tavrine/di/ScreenCatalogue.h"

namespace tavrine {

namespace {

// The screens this file builds (see ScreenCatalogue.h).
const CataloguedScreens keyPageScreensCatalogued{
    {"key-screenshots", &KeyScreenshotsViewController::staticMetaObject},
    {"key-discussion", &KeyDiscussViewController::staticMetaObject},
    {"screenshot-viewer", &PhotoView::staticMetaObject},
};

}  // namespace

namespace {

// The PDF converter and the outer converter share one codec, which both hold as const. Each call
// makes a new converter, so two screenshots adapters have separate ones.
std::shared_ptr<UrlToUIImageConverterImpl> makeImageConverter() {
  auto codec = std::make_shared<const platform::images::ImageCodecImpl>();
  return std::make_shared<UrlToUIImageConverterImpl>(std::make_shared<PdfToUIImageConverterImpl>(codec), codec);
}

// "mentioned_user_while_in_chat": the mention requests of a sent message, to the key lists.
const platform::rx::PublishRelay<std::vector<std::any>>& mentionedUserInChat() {
  // Built on first use and shared by the whole process. The discussions post to it and
  // relayMentionRequests() subscribes key lists to it, so neither side needs a reference to the
  // other.
  static const platform::rx::PublishRelay<std::vector<std::any>> events;
  return events;
}

// The deep links present over the main window that was opened last.
class LatestMainWindow : public DeeplinkDelegate {
 public:
  void presentOnTopMostController(std::shared_ptr<BaseViewController> screen) override {
    const auto windows = MainWindow::openMainWindows();
    // back() on an empty vector is undefined, so emptiness has to be tested first. With no window
    // open, or a last window that has no main view controller yet, the screen is dropped and
    // nothing is presented.
    if (windows.empty() || !windows.back()->mainViewController()) return;
    windows.back()->mainViewController()->presentOnTopMostController(std::move(screen));
  }
};

// The memberships as the push handler checks them.
class ResolverMemberships : public MembershipSource {
 public:
  explicit ResolverMemberships(std::shared_ptr<PermissionResolverImpl> resolver) : resolver_(std::move(resolver)) {}
  platform::rx::Observable<bool> membershipReady() const override { return resolver_->membershipReady(); }
  // Translates each of the resolver's records and leaves none out: deleted and unaccepted
  // memberships come through as flags, and the reader has to check them. For example, a membership
  // whose invitation is still pending arrives with false as its last value. The values are given
  // by position, so their order has to follow MembershipGrant's fields.
  std::vector<MembershipGrant> allMembershipInfo() const override {
    std::vector<MembershipGrant> grants;
    for (const auto& m : resolver_->allMembershipInfo())
      grants.push_back({m.role, m.orgId, m.projectId, m.isDeleted, m.invitationStatus == InvitationStatus::accepted});
    return grants;
  }

 private:
  std::shared_ptr<PermissionResolverImpl> resolver_;
};

// The desktop has no push identity client: tokens and remote payloads stop here.
class NoIdentityPushClient : public IdentityPushClient {
 public:
  void setDeviceToken(const std::vector<std::uint8_t>&, TokenType) override {}
  bool canHandleNotification(const platform::notifications::UserInfo&) override { return false; }
};

}  // namespace

// Each call gives a new handler, but all of them share the factory's one deep-link manager, which
// this call builds if nothing has asked for it yet.
std::shared_ptr<NotificationHandlerImpl> DIFactory::makeNotificationHandler() const {
  return std::make_shared<NotificationHandlerImpl>(
      std::make_shared<NoIdentityPushClient>(),
      std::make_shared<UserSettingsNotificationSource<AppUserSettingsProvider>>(userSettingsProvider),
      std::make_shared<ResolverMemberships>(permissionResolver), deeplinkManager(), genericScheduler,
      BuildConfig::current());
}

// The plain services are copied as shared pointers, while the screenshot, message and mention
// providers go in as closures. Filling the inputs therefore builds none of these providers; that
// waits until a page asks for one.
KeyPageInputs DIFactory::keyPageInputs() const {
  KeyPageInputs in;
  in.genericScheduler = genericScheduler;
  in.networkScheduler = networkScheduler;
  in.userSettingsProvider = userSettingsProvider;
  in.permissionResolver = permissionResolver;
  in.entityIdGenerator = entityIdGenerator;
  in.fileCacher = fileCacher;
  in.logger = tavrineLogger;
  in.userDefaults = userDefaults;
  in.users = userProvider2;
  // The factory outlives its wiring: the lazy members and builders are read through it.
  in.screenshots = [this] { return screenshotProvider2(); };
  in.keyMessages = [this] { return keyMessageProvider(); };
  in.mentions = [this] { return mentionProvider(); };
  in.makeUrlPathEncoder = [this] { return makeUrlPathEncoder(); };
  // An open discussion holds the factory weakly, and lists nobody once it is gone.
  std::weak_ptr<const DIFactory> weak = weak_from_this();
  // Unlike the closures above, this one travels into each discussion adapter, which may live
  // longer than the factory, so it must not capture this. Once the lock fails it returns never(),
  // a stream that sends no value, error or completion, so the subscriber sees neither an empty
  // list nor a failure.
  in.projectMembers = [weak](const std::string& orgId, const std::string& projectId) {
    auto self = weak.lock();
    return self ? self->observeProjectMembers(orgId, projectId, false)
                : platform::rx::Observable<std::vector<ProjectMemberViewModel>>::never();
  };
  return in;
}

const KeyPageWiring& DIFactory::keyPages() const {
  // The lambda runs when the wiring is first asked for. The returned reference points into the
  // object keyPages_ holds, so callers must not keep it beyond the factory's life.
  return *keyPages_.get([this] { return std::make_shared<KeyPageWiring>(keyPageInputs()); });
}

// in_ is const, so pages made later read the same inputs as the first. The builders below have to
// copy from it and cannot move out of it.
KeyPageWiring::KeyPageWiring(KeyPageInputs inputs) : in_(std::move(inputs)) {}

// Every call asks the inputs for the screenshot provider and for a URL path encoder, so two
// adapters mean two requests of each. The settings wrapper is also new each time, but it stands
// over the one shared settings provider, so all adapters see the same settings.
std::shared_ptr<KeyScreenshotsAdapter> KeyPageWiring::makeKeyScreenshotsAdapter() const {
  KeyScreenshotsAdapter::Dependencies d;
  d.screenshotProvider = std::make_shared<ProviderScreenshotStore>(in_.screenshots(), in_.networkScheduler);
  d.genericScheduler = in_.genericScheduler;
  d.networkScheduler = in_.networkScheduler;
  d.urlToUiImageConverter = makeImageConverter();
  d.entityIdGenerator = in_.entityIdGenerator;
  d.urlPathEncoder = in_.makeUrlPathEncoder();
  d.userSettingsProvider = std::make_shared<UserSettingsProviderAdapter<AppUserSettingsProvider>>(in_.userSettingsProvider);
  d.permissionResolver = in_.permissionResolver;
  d.fileCacher = in_.fileCacher;
  return std::make_shared<KeyScreenshotsAdapter>(std::move(d));
}

std::shared_ptr<KeyScreenshotsViewController> KeyPageWiring::makeKeyScreenshotsViewController() const {
  return std::make_shared<KeyScreenshotsViewController>(in_.genericScheduler, makeKeyScreenshotsAdapter(),
                                                        std::make_shared<ImageFileTypeIdentifierImpl>());
}

// Reduces the message, mention and user providers to the few functions a discussion needs. Those
// closures hold their providers by shared pointer, so an open discussion keeps them alive after
// this wiring is gone; only the member list depends on the factory itself.
std::shared_ptr<KeyDiscussAdapter> KeyPageWiring::makeKeyDiscussAdapter() const {
  KeyDiscussAdapter::Dependencies d;
  d.genericScheduler = in_.genericScheduler;
  d.networkScheduler = in_.networkScheduler;
  d.userSettingsProvider = std::make_shared<UserSettingsProviderAdapter<AppUserSettingsProvider>>(in_.userSettingsProvider);
  d.projectMembers = in_.projectMembers;
  auto messages = in_.keyMessages();
  // The stream and the one-off fetch build their parameters here, so both select the same
  // messages. Project "p1" with key "k1" leaves out a message written to "k2" of the same project.
  // A change to the selection made in only one of them would let the two disagree.
  auto query = [](const std::string& projectId, const std::string& keyId) {
    DbQueryParams params;
    params.projectId = projectId;
    params.keyId = keyId;
    return params;
  };
  d.messageStream = [messages, query](const std::string& projectId, const std::string& keyId) {
    return messages->messageStream(query(projectId, keyId));
  };
  d.fetchMessages = [messages, query](const std::string& projectId, const std::string& keyId) {
    return messages->fetchEntities(query(projectId, keyId), true);
  };
  d.saveMessage = [messages](const KeyMessageViewModel& m) { return messages->save(m); };
  auto mentions = in_.mentions();
  d.saveMention = [mentions](const MentionViewModel& m) { return mentions->save(m); };
  auto users = in_.users;
  d.fetchUsers = [users](const std::vector<std::string>& ids) {
    DbQueryParams params;
    params.batchOfUserIds = ids;
    return users->observeUsers(params, false);
  };
  // Captures nothing and applies no filter: the requests reach each key list subscribed at that
  // moment, whether the discussion was opened from the key editor or from a deep link.
  d.postMentionRequests = [](const std::vector<std::any>& userInfo) { mentionedUserInChat().accept(userInfo); };
  d.entityIdGenerator = in_.entityIdGenerator;
  d.urlPathEncoder = in_.makeUrlPathEncoder();
  d.fileCacher = in_.fileCacher;
  d.logger = in_.logger;
  d.supportUser = UnknownUserProvider().supportUser();
  return std::make_shared<KeyDiscussAdapter>(std::move(d));
}

// The defaults are set on the finished page, not passed to its constructor, so a page constructed
// elsewhere would lack them. The key editor and the deep links both get their discussions from
// here.
std::shared_ptr<KeyDiscussViewController> KeyPageWiring::makeKeyDiscussViewController() const {
  auto page = std::make_shared<KeyDiscussViewController>(in_.genericScheduler, makeKeyDiscussAdapter());
  page->userDefaults = in_.userDefaults;
  return page;
}

// The subscription lives in the adapter's own dispose bag and ends with it. A strong capture would
// make a cycle from adapter to bag to closure and back, and the adapter would never be freed. The
// list must already have its adapter, since the bag is read through it unchecked. Calling this
// twice for one list delivers every request twice.
void KeyPageWiring::relayMentionRequests(ManageKeysViewController& list) const {
  std::weak_ptr<ManageKeysAdapter> adapter = list.manageKeysAdapter;
  mentionedUserInChat()
      .asObservable()
      .observeOn(in_.genericScheduler)
      .subscribe([adapter](const std::vector<std::any>& userInfo) {
        // Delivery is moved to the generic scheduler, so the adapter can be gone between the
        // posting and this call; the request is then dropped.
        if (auto a = adapter.lock()) a->didMentionUser(userInfo);
      })
      .disposed(list.manageKeysAdapter->disposeBag);
}

const std::shared_ptr<CloudMessaging>& DIFactory::cloudMessaging() const {
  return cloudMessaging_.get([this] {
    CloudMessaging::Dependencies d;
    const BackendCall call = makeBackendCall();
    d.registerInstallation = [call](const std::string& held) {
      return sendToBackend(call, platform::http::Method::post, "/api/messaging/v1/registration",
                           {{"Content-Type", "application/json"}}, CloudMessaging::registrationRequest(held))
          .map([](const BackendAnswer& answer) {
            // A failed call arrives as an ordinary answer carrying its error. Rethrowing it inside
            // map turns it into an error of the stream, so that a failure is not parsed as a
            // registration token.
            if (answer.error) std::rethrow_exception(answer.error);
            return CloudMessaging::registrationToken(answer.response ? answer.response->body : std::string());
          });
    };
    d.db = firestoreReference->firestoreDb;
    // Shown from the GUI thread, where the centre listens for the desktop's answers.
    d.deliver = [](const platform::notifications::NotificationContent& content) {
      // The content is copied into the scheduled closure because the reference received here may
      // no longer be valid when the GUI thread runs it.
      platform::rx::MainScheduler::instance()->schedule([content] { AppDelegate::notificationCenter().deliver(content); });
    };
    d.mentionTitle = [](const std::string& author) {
      return platform::strings::localizedFormat("mention_notification_title", {author});
    };
    auto messaging = std::make_shared<CloudMessaging>(std::move(d));
    auto settings = userSettingsProvider;
    // Follows the user id of the current session: no session, or a session without a Firebase
    // user, counts as nobody signed in. The second function reads the stored token when called,
    // not now, and gives an empty string when none is stored.
    messaging->follow(sharedAuthenticator->currentUserSession().asObservable().map(
                          [](const std::optional<UserSession>& session) -> std::optional<std::string> {
                            if (!session || !session->firebaseUser) return std::nullopt;
                            return session->firebaseUser->uid();
                          }),
                      [settings] { return settings->cloudMessagingToken().value_or(std::string()); });
    return messaging;
  });
}

const std::shared_ptr<DeeplinkManagerImpl>& DIFactory::deeplinkManager() const {
  // The factory keeps the manager, so the manager's closures hold the factory weakly; a strong
  // pointer would keep both alive for ever. After the factory is gone, the two screen factories
  // return null.
  return deeplinkManager_.get([this] {
    std::weak_ptr<const DIFactory> weak = shared_from_this();
    DeeplinkManagerImpl::Dependencies d;
    d.keyDiscussVCFactory = [weak](const MentionNotificationPayload&) -> std::shared_ptr<KeyDiscussViewController> {
      auto self = weak.lock();
      return self ? self->keyPages().makeKeyDiscussViewController() : nullptr;
    };
    d.deeplinkErrorVCFactory = [weak]() -> std::shared_ptr<DeeplinkErrorViewController> {
      auto self = weak.lock();
      return self ? self->makeDeeplinkErrorViewController() : nullptr;
    };
    auto mentions = mentionProvider();
    d.fetchMentions = [mentions](const std::string& projectId) {
      DbQueryParams params;
      params.projectId = projectId;
      return mentions->fetchEntities(params, false);
    };
    auto settings = userSettingsProvider;
    // The settings are held strongly and the factory weakly, so a call made after the factory is
    // gone still passes the settings on, with a null project provider.
    d.projectsOfOrganization = [weak, settings](const std::string& userId, const std::string& orgId) {
      auto self = weak.lock();
      return projectsOfOrganizationThroughSettings(self ? self->projectProvider() : nullptr, settings, userId, orgId);
    };
    d.networkScheduler = networkScheduler;
    // Reads the same mention provider as fetchMentions above, so both work from one source.
    d.unreadMentionDetector = std::make_shared<UnreadMentionDetectorImpl>(mentions, networkScheduler);
    d.signedInUserStream = userSettingsProvider->observableSignedInUser.asObservable();
    d.logger = tavrineLogger;
    auto manager = DeeplinkManagerImpl::make(std::move(d));
    // The manager holds its delegate weakly: the program keeps this one.
    static const auto latestMainWindow = std::make_shared<LatestMainWindow>();
    manager->delegate = latestMainWindow;
    return manager;
  });
}

// The handler captures nothing, so the registration keeps neither this wiring nor the factory
// alive.
void KeyPageWiring::registerScreenshotScene() const {
  SceneRouter::registerScene(sceneConfigurationName(SceneActivityType::viewScreenshot),
                             [](const UserActivity& activity) { openScreenshotWindow(activity); });
}

}  // namespace tavrine
