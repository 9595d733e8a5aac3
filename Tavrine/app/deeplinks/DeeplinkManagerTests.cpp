// Deep links: a mention notification the user opens reaches the key's
// discussion over the main window; later ones update it; failures show the
// error screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QTest>

#include "Tavrine/app/DeeplinkErrorViewController.h"
#include "Tavrine/app/deeplinks/DeeplinkManagerImpl.h"
#include "Tavrine/discussions/UnreadMentionDetector.h"
#include "Tavrine/discussions/screens/KeyDiscussTestSupport.h"
#include "Tavrine/discussions/screens/KeyDiscussViewController.h"
#include "Tavrine/modules/notification/TokenSyncer.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "platform/notifications/UserNotificationCenter.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/PublishSubject.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace deeplink_manager_tests {

namespace rx = platform::rx;
namespace pn = platform::notifications;
using namespace discussion_testing;
using platform::strings::localized;

class RecordingDetector : public UnreadMentionDetector {
 public:
  std::map<std::string, std::vector<MentionViewModel>> unread;
  std::vector<std::pair<std::string, std::string>> marked;  // key, user
  void detectUnreadMentions(const std::vector<MentionViewModel>& mentions, const std::string& userId) override {
    // Each detection replaces the result of the one before: after a load with n1 and n2, a later
    // load holding just n2 leaves no entry for n1's key.
    unread.clear();
    for (const auto& m : mentions)
      if (m.isUnreadBy(userId)) unread[m.keyId].push_back(m);
  }
  void didReadMentions(const std::vector<MentionViewModel>&, const std::string& keyId) override { unread.erase(keyId); }
  rx::Disposable markMentionsAsRead(const std::string& keyId, const std::string& userId) override {
    // Marking is recorded and nothing more; the unread map changes through detectUnreadMentions
    // and didReadMentions alone. Nothing is under way afterwards, so the returned Disposable is
    // empty.
    marked.emplace_back(keyId, userId);
    return rx::Disposable();
  }
  const std::map<std::string, std::vector<MentionViewModel>>& unreadMentionsByKey() const override { return unread; }
};

// Shows each screen as a plain widget without a presenting window and keeps it alive through
// `presented`. No window closes these screens, so a test or TearDown has to call viewWillDismiss
// itself.
class RecordingDelegate : public DeeplinkDelegate {
 public:
  std::vector<std::shared_ptr<BaseViewController>> presented;
  void presentOnTopMostController(std::shared_ptr<BaseViewController> screen) override {
    presented.push_back(screen);
    // The view has to be loaded here, since it is resized and shown straight away; tests using
    // this delegate can therefore read the page's mainView without checking it first.
    screen->loadViewIfNeeded();
    screen->view()->resize(520, 560);
    screen->view()->show();
  }
};

// Presents as the main window does: in a navigation sheet over the window.
class SheetDelegate : public DeeplinkDelegate {
 public:
  // Declared before `window`, which is initialised from it; members are built in declaration
  // order, so swapping the two would hand the window an unset pointer.
  std::shared_ptr<platform::ui::ViewController> main = std::make_shared<platform::ui::ViewController>();
  platform::ui::Window window{main};
  int presented = 0;
  SheetDelegate() { window.makeKeyAndVisible(); }
  void presentOnTopMostController(std::shared_ptr<BaseViewController> screen) override {
    // Counts presentations rather than open sheets: closing a sheet does not lower it, so 2 means
    // a second sheet was opened at some point.
    ++presented;
    auto navigation = std::make_shared<platform::ui::NavigationController>(screen);
    navigation->modalPresentationStyle = platform::ui::PresentationStyle::formSheet;
    main->present(navigation, true);
  }
  // The widget of the sheet now open, or null when nothing is presented. Tests send it the Escape
  // key and compare the pointer to tell whether the same window is still there.
  QWidget* sheet() const {
    return main->presentedViewController() ? main->presentedViewController()->presentationHost() : nullptr;
  }
};

// The default project "P1" is the one projectsOfOrganization returns and MemberOfP1 grants, so a
// test names a project just when it wants a different outcome.
MentionNotificationPayload payload(const std::string& keyId, const std::string& projectId = "P1") {
  return {"n1", "O1", projectId, keyId, "Una@example.com", ""};
}

// Builds a manager whose loads the test controls: opening a discussion starts a load, and the test
// then ends it by emitting on `mentions`. Everything runs on the main scheduler, so results arrive
// while the test waits, and checks on them go through waitUntil.
struct DeeplinkTest : ::testing::Test {
  DiscussionServices services;
  // A publish subject gives an item just to those subscribed at that moment. Tests must therefore
  // call openKeyDiscussView first and emit afterwards; an item sent earlier would be lost and the
  // load would never end.
  rx::PublishSubject<std::vector<MentionViewModel>> mentions;
  std::shared_ptr<RecordingDetector> detector = std::make_shared<RecordingDetector>();
  std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
  std::shared_ptr<DeeplinkManagerImpl> manager;
  std::vector<std::string> mentionReads;
  int screensBuilt = 0;

  void SetUp() override {
    installQtMainScheduler();
    DeeplinkManagerImpl::Dependencies d;
    d.keyDiscussVCFactory = [this](const MentionNotificationPayload&) {
      // Counted apart from the presentations, so a screen that was built but never shown would
      // still be noticed.
      ++screensBuilt;
      return std::make_shared<KeyDiscussViewController>(rx::MainScheduler::instance(),
                                                        services.adapter(rx::MainScheduler::instance()));
    };
    d.deeplinkErrorVCFactory = [] { return std::make_shared<DeeplinkErrorViewController>(rx::MainScheduler::instance()); };
    d.fetchMentions = [this](const std::string& projectId) {
      // Noted when the load is requested, before any mentions arrive, which lets a test see that a
      // load began or that none did.
      mentionReads.push_back(projectId);
      return mentions.asObservable();
    };
    d.projectsOfOrganization = [](const std::string&, const std::string&) {
      auto p = ProjectViewModel::makeEmpty();
      p.id = "P1";
      return rx::Observable<std::vector<ProjectViewModel>>::just({p});
    };
    // The main scheduler stands in for the network one, so the recorders and counters here are
    // touched on one thread and need no lock.
    d.networkScheduler = rx::MainScheduler::instance();
    d.unreadMentionDetector = detector;
    d.signedInUserStream = rx::Observable<UserViewModel>::just(services.me);
    manager = DeeplinkManagerImpl::make(std::move(d));
    // The manager holds its delegate weakly, so the fixture, or the test that replaces it, must
    // keep the owning pointer for as long as screens are to be presented.
    manager->delegate = delegate;
  }
  void TearDown() override {
    // Dismiss first, then release the screens and the manager, then let the event loop run for 20
    // ms: work already queued may still use the services and the lambdas that captured this
    // fixture, and must finish before they are destroyed.
    for (auto& s : delegate->presented) s->viewWillDismiss();
    delegate->presented.clear();
    manager.reset();
    QTest::qWait(20);
  }
  // Null both when fewer screens were presented and when the one at `i` is of another kind, such
  // as the error screen.
  KeyDiscussViewController* discussion(std::size_t i = 0) const {
    return i < delegate->presented.size() ? dynamic_cast<KeyDiscussViewController*>(delegate->presented[i].get()) : nullptr;
  }
};

TEST_F(DeeplinkTest, TwoNotificationsForOneKeyOpenOneDiscussionWithItsUnreadMentions) {
  // Sent before the page exists, yet the page shows it below: the list stream has to hand its
  // latest value to a late subscriber.
  services.list("greeting.title").onNext({message("1", "UB", kNoon, "@Una Ulm can you check this?", "greeting.title")});
  manager->openKeyDiscussView(payload("greeting.title"), services.me);
  // Both keys have an unread mention, but the payload's key decides which discussion opens.
  mentions.onNext({unreadMention("n1", "greeting.title"), unreadMention("n2", "other.key")});
  ASSERT_TRUE(test::waitUntil([&] { return delegate->presented.size() == 1; }));
  auto* page = discussion();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->workflow, ViewWorkflow::deeplink);
  EXPECT_EQ(page->presentationStyle, ViewControllerPresentation::viaPageSheet);
  EXPECT_EQ(page->keyDiscussAdapter->activeKeyId(), "greeting.title");
  EXPECT_TRUE(page->reloadMessagesButton) << "a discussion of its own reloads itself";
  ASSERT_TRUE(test::waitUntil([&] { return page->mainView->numberOfItems(0) == 1; }));
  // The shown mention is marked read for the signed-in user.
  ASSERT_TRUE(test::waitUntil([&] { return !detector->marked.empty(); }));
  EXPECT_EQ(detector->marked[0], (std::pair<std::string, std::string>{"greeting.title", "U1"}));
  QTest::qWait(50);
  test::saveScreenshot(*page->view(), "deeplink-discussion.png");

  services.list("other.key").onNext({message("2", "UB", kNoon, "and this one", "other.key")});
  manager->openKeyDiscussView(payload("other.key"), services.me);
  mentions.onNext({unreadMention("n2", "other.key")});
  // The number of presented screens stays at 1 here, so the active key is what tells that the
  // second notification has arrived.
  ASSERT_TRUE(test::waitUntil([&] { return page->keyDiscussAdapter->activeKeyId() == "other.key"; }));
  EXPECT_EQ(delegate->presented.size(), 1u) << "the open discussion is updated, not opened again";
  EXPECT_EQ(screensBuilt, 1);

  // Once it is closed, the next notification opens a new one.
  page->viewWillDismiss();
  // The manager lets the screen go a little later than the dismissal. Opening again before
  // keyDiscussVC is empty would find the closed discussion still held.
  ASSERT_TRUE(test::waitUntil([&] { return !manager->keyDiscussVC; }));
  manager->openKeyDiscussView(payload("greeting.title"), services.me);
  // An empty list still completes the load: the discussion opens even when the user has no unread
  // mention.
  mentions.onNext({});
  ASSERT_TRUE(test::waitUntil([&] { return delegate->presented.size() == 2; }));
  EXPECT_EQ(screensBuilt, 2);
}

// The member closes the discussion's window while messages keep arriving;
// the next mention opens it again, and one more while it is open comes to it.
TEST_F(DeeplinkTest, AClosedDiscussionWindowTakesNoMoreMessagesAndTheNextMentionOpensItAgain) {
  auto sheets = std::make_shared<SheetDelegate>();
  // Replaces the fixture's delegate, so `delegate->presented` stays empty and TearDown has no
  // screen to dismiss; this test closes its last sheet itself.
  manager->delegate = sheets;
  services.list("greeting.title").onNext({message("1", "UB", kNoon, "@Una Ulm can you check this?", "greeting.title")});
  manager->openKeyDiscussView(payload("greeting.title"), services.me);
  mentions.onNext({unreadMention("n1", "greeting.title")});
  ASSERT_TRUE(test::waitUntil([&] { return sheets->sheet() && manager->keyDiscussVC; }));
  // This reference keeps the closed screen alive while the next message list is sent, so the
  // update meets a dismissed screen and not one already destroyed.
  auto first = manager->keyDiscussVC;
  // mainView is checked first because this delegate, unlike RecordingDelegate, does not load the
  // view itself.
  ASSERT_TRUE(test::waitUntil([&] { return first->mainView && first->mainView->numberOfItems(0) == 1; }));

  // Closed by its window; a reply lands in the discussion meanwhile.
  QTest::keyClick(sheets->sheet(), Qt::Key_Escape);
  EXPECT_EQ(sheets->sheet(), nullptr);
  services.list("greeting.title").onNext({message("1", "UB", kNoon, "@Una Ulm can you check this?", "greeting.title"),
                                          message("2", "U1", kNoon, "on it", "greeting.title")});
  QTest::qWait(30);
  ASSERT_TRUE(test::waitUntil([&] { return !manager->keyDiscussVC; })) << "the manager lets the closed one go";
  first.reset();

  // The next mention opens the discussion in a window again...
  manager->openKeyDiscussView(payload("greeting.title"), services.me);
  mentions.onNext({unreadMention("n3", "greeting.title")});
  ASSERT_TRUE(test::waitUntil([&] { return sheets->presented == 2 && sheets->sheet(); }));
  auto second = manager->keyDiscussVC;
  ASSERT_TRUE(second);
  // Two items, against one in the first window: the new screen reads the list as it stands now,
  // including the reply sent while no window was open.
  ASSERT_TRUE(test::waitUntil([&] { return second->mainView && second->mainView->numberOfItems(0) == 2; }));
  QWidget* shown = sheets->sheet();

  // ...and a further one reaches that window instead of opening another.
  manager->openKeyDiscussView(payload("greeting.title"), services.me);
  mentions.onNext({unreadMention("n4", "greeting.title")});
  // A fixed wait, since the checks below expect that nothing new happens and there is no condition
  // to wait for.
  QTest::qWait(50);
  EXPECT_EQ(sheets->presented, 2);
  EXPECT_EQ(manager->keyDiscussVC, second);
  EXPECT_EQ(sheets->sheet(), shown);
  EXPECT_EQ(screensBuilt, 2);
  QTest::keyClick(sheets->sheet(), Qt::Key_Escape);
}

TEST_F(DeeplinkTest, ABlankProjectOpensNothingAndAFailedLoadShowsTheError) {
  // Two spaces instead of an empty text, so the project must be judged by its content and not by
  // its length. The empty mentionReads then shows that it was turned away before any load.
  manager->openKeyDiscussView(payload("greeting.title", "  "), services.me);
  QTest::qWait(50);
  EXPECT_TRUE(mentionReads.empty());
  EXPECT_TRUE(delegate->presented.empty());

  manager->openKeyDiscussView(payload("greeting.title"), services.me);
  // An error ends the subject for good, so no further load can succeed in this test; the next test
  // gets a fresh fixture.
  mentions.onError(std::make_exception_ptr(std::runtime_error("offline")));
  ASSERT_TRUE(test::waitUntil([&] { return delegate->presented.size() == 1; }));
  auto* error = dynamic_cast<DeeplinkErrorViewController*>(delegate->presented[0].get());
  ASSERT_TRUE(error && error->deeplinkError);
  EXPECT_EQ(error->deeplinkError->title, localized("title_cannot_display_chat_window"));
  EXPECT_EQ(error->deeplinkError->message,
            platform::strings::localizedFormat("unexpected_error_while_displaying_user_mentions", {"greeting.title"}));
  EXPECT_EQ(error->deeplinkError->iconName, "icon_engine_error");
  // The error screen is not kept as the open discussion, so a later notification would not try to
  // update it.
  EXPECT_FALSE(manager->keyDiscussVC);
}

// The user's path: the notification shown on the desktop, opened, checked and followed.
class FakeSink : public pn::DesktopNotificationSink {
 public:
  std::function<void(std::uint32_t)> opened;
  // The fixed number 7 identifies the shown notification; the test passes the same number to
  // `opened` to follow it.
  std::optional<std::uint32_t> show(const pn::NotificationContent&, bool) override { return 7; }
  void setOpenedHandler(std::function<void(std::uint32_t)> handler) override { opened = std::move(handler); }
};

class SignedInAs : public NotificationUserSettings {
 public:
  explicit SignedInAs(UserViewModel u) : user(std::move(u)) {}
  UserViewModel user;
  rx::Observable<UserViewModel> observableSignedInUser() const override { return rx::Observable<UserViewModel>::just(user); }
  rx::Observable<std::string> observableCloudMessagingToken() const override { return rx::Observable<std::string>::never(); }
  std::optional<std::string> cloudMessagingToken() const override { return std::nullopt; }
  std::optional<UserViewModel> signedInUser() const override { return user; }
};

class MemberOfP1 : public MembershipSource {
 public:
  rx::Observable<bool> membershipReady() const override { return rx::Observable<bool>::just(true); }
  std::vector<MembershipGrant> allMembershipInfo() const override {
    // The organisation and project match the ones in the delivered notification's user info.
    return {MembershipGrant{TavrineRole::translator, "O1", "P1", false, true}};
  }
};

// Claims no notification as its own, leaving the mention to the handler under test.
class NoPushClient : public IdentityPushClient {
 public:
  void setDeviceToken(const std::vector<std::uint8_t>&, TokenType) override {}
  bool canHandleNotification(const pn::UserInfo&) override { return false; }
};

TEST_F(DeeplinkTest, OpeningAMentionNotificationShowsTheKeysDiscussion) {
  services.list("greeting.title").onNext({message("1", "UB", kNoon, "@Una Ulm please look", "greeting.title")});
  auto handler = std::make_shared<NotificationHandlerImpl>(std::make_shared<NoPushClient>(),
                                                           std::make_shared<SignedInAs>(services.me),
                                                           std::make_shared<MemberOfP1>(), manager,
                                                           rx::MainScheduler::instance(), BuildConfig::current());
  auto sink = std::make_unique<FakeSink>();
  // The center takes ownership of the sink, so this plain pointer is valid just as long as
  // `center` lives.
  auto* sinkView = sink.get();
  pn::UserNotificationCenter center(std::move(sink));
  // Set before delivering, so that the handler is already there when the notification is shown.
  center.setDelegate(handler);
  center.deliver({kMentionNotificationCategory, "Bea mentioned you", "@Una Ulm please look",
                  pn::UserInfo{{"MentionId", std::string("n1")},
                               {"OrgId", std::string("O1")},
                               {"ProjectId", std::string("P1")},
                               {"KeyId", std::string("greeting.title")},
                               {"MentionedUsersEmail", std::string("Una@example.com")},
                               {"MentionedUsersPhone", std::string("")}}});
  ASSERT_TRUE(sinkView->opened);
  // Shown in front, the notification is followed already (once the memberships are known)...
  ASSERT_TRUE(test::waitUntil([&] { return mentionReads.size() == 1; }));
  // ...and opening it from the desktop's list goes to the same discussion.
  sinkView->opened(7);
  // Waiting for the second read before emitting means both requests have been made, and the single
  // emission must still lead to one screen.
  ASSERT_TRUE(test::waitUntil([&] { return mentionReads.size() == 2; }));
  mentions.onNext({unreadMention("n1", "greeting.title")});
  ASSERT_TRUE(test::waitUntil([&] { return !delegate->presented.empty(); }));
  QTest::qWait(20);
  EXPECT_EQ(delegate->presented.size(), 1u);
  EXPECT_EQ(screensBuilt, 1);
  auto* page = discussion();
  ASSERT_TRUE(page);
  EXPECT_EQ(page->keyDiscussAdapter->activeKeyId(), "greeting.title");
  ASSERT_TRUE(test::waitUntil([&] { return page->mainView->numberOfItems(0) == 1; }));
}

}  // namespace deeplink_manager_tests
}  // namespace tavrine
