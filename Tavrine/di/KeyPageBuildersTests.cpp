// The key editor's page builders: a new page with its own adapter on every
// call over the services of its inputs, the editor's page factories, and one
// deep-link manager for the whole program.

#include <gtest/gtest.h>

#include "Tavrine/app/deeplinks/DeeplinkManagerImpl.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/KeyEditorWiring.h"
#include "Tavrine/di/KeyPageWiring.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/di/WiringTestSupport.h"
#include "Tavrine/discussions/KeyMessageProvider.h"
#include "Tavrine/discussions/screens/KeyDiscussViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/di/KeyListWiring.h"
#include "platform/rx/Observable.h"
#include "Tavrine/modules/notification/NotificationHandler.h"
#include "Tavrine/screenshots/screens/KeyScreenshotsViewController.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "testsupport/QtTestSupport.h"
#include "testsupport/TestSupport.h"

#include <atomic>
#include <mutex>

namespace tavrine {
namespace key_page_builders {

TEST(KeyPageBuilders, TheEditorsPagesAreNewOnEveryCallAndOneDeepLinkManagerServesTheProgram) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("key-page-builders");

  auto editor = factory->keyEditor().makeKeyParentViewController();
  // Stops the test here if either factory is unset, because calling an empty std::function on the
  // next line would throw instead of reporting a failed check.
  ASSERT_TRUE(editor->keyScreenshotsVCFactory && editor->keyDiscussVCFactory);
  // Both pages exist until the comparison is done, so different addresses really mean two pages
  // and not one address used twice.
  EXPECT_NE(editor->keyDiscussVCFactory(), editor->keyDiscussVCFactory());

  EXPECT_EQ(factory->deeplinkManager(), factory->deeplinkManager());
  // The manager holds its delegate weakly, so the lock succeeds only while something else owns the
  // delegate; this also checks that the owner outlasts the building of the manager.
  EXPECT_TRUE(factory->deeplinkManager()->delegate.lock()) << "presents over the main window";
  auto handler = factory->makeNotificationHandler();
  EXPECT_TRUE(std::dynamic_pointer_cast<platform::notifications::UserNotificationCenterDelegate>(handler))
      << "the notification centre's delegate";
}

// The key editor's wiring over inputs of the test's own: the container opens
// the pages they give, and the editor it attaches to a key list relays that
// list's mentions through them.
TEST(KeyPageBuilders, TheEditorReadsOnlyItsInputs) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("key-editor-inputs");
  auto in = factory->keyEditorInputs();
  int shots = 0, talks = 0;
  // The original factory is copied into make before the assignment replaces the field. Reading the
  // field at call time would make the wrapper call itself without end.
  in.screenshotsPage = [&shots, make = in.screenshotsPage] {
    ++shots;
    return make();
  };
  in.discussionPage = [&talks, make = in.discussionPage] {
    ++talks;
    return make();
  };
  std::vector<const ManageKeysViewController*> relayed;
  // Replaces the real relay with one that records the list's address, so the test can tell which
  // list was attached and how often.
  in.relayMentionRequests = [&](ManageKeysViewController& list) { relayed.push_back(&list); };
  auto editor = std::make_shared<KeyEditorWiring>(std::move(in));
  auto container = editor->makeKeyParentViewController();
  EXPECT_TRUE(container->keyScreenshotsVCFactory());
  EXPECT_TRUE(container->keyDiscussVCFactory());
  EXPECT_TRUE(container->keyDiscussVCFactory());
  // One screenshots page and two discussions were asked for above, so counts of 1 and 2 show that
  // building the container opened no page by itself and that no page was reused.
  EXPECT_EQ(shots, 1);
  EXPECT_EQ(talks, 2);
  auto list = factory->keyList().makeManageKeysViewController();
  editor->attachKeyEditor(*list);
  // Comparing the whole vector checks two things: the relay ran for this list, and it ran exactly
  // once.
  EXPECT_EQ(relayed, std::vector<const ManageKeysViewController*>{list.get()});
}

// A key page wiring over inputs of the test's own: every call a new page with a
// new adapter, each reading the providers given; a discussion lists the
// members they give and tells the composer's hint to their defaults.
TEST(KeyPageBuilders, AKeyPageWiringOverGivenInputsReadsThem) {
  platform::rx::bindMainSchedulerToQt();
  int screenshots = 0, messages = 0, mentions = 0, encoders = 0;
  // The permission resolver, file cacher, logger and user provider stay null. The builders only
  // copy these pointers into the adapters' dependencies, and this test calls nothing that reads
  // them.
  KeyPageInputs in;
  in.genericScheduler = in.networkScheduler = test::now();
  in.userSettingsProvider = test::inMemoryAppSettings();
  in.entityIdGenerator = std::make_shared<test::FixedIds>();
  auto defaults = std::make_shared<platform::prefs::InMemoryUserDefaults>();
  in.userDefaults = defaults;
  in.screenshots = test::counting<ScreenshotProvider2>(screenshots);
  in.keyMessages = test::counting<KeyMessageProvider>(messages);
  in.mentions = test::counting<MentionProvider>(mentions);
  in.makeUrlPathEncoder = test::counting<UrlPathEncoder>(encoders);
  auto ada = ProjectMemberViewModel::makeEmpty();
  ada.id = "ada";
  std::vector<std::pair<std::string, std::string>> asked;
  in.projectMembers = [&](const std::string& orgId, const std::string& projectId) {
    asked.emplace_back(orgId, projectId);
    return platform::rx::Observable<std::vector<ProjectMemberViewModel>>::just({ada});
  };
  const KeyPageWiring wiring(std::move(in));

  auto shots = wiring.makeKeyScreenshotsViewController(), otherShots = wiring.makeKeyScreenshotsViewController();
  ASSERT_TRUE(shots && otherShots);
  EXPECT_NE(shots->keyScreenshotsAdapter, otherShots->keyScreenshotsAdapter);
  EXPECT_EQ(shots->nibName(), "GenericCollectionVC");
  // Each page builds one adapter, and each adapter asks once for the provider and once for an
  // encoder, so two pages give 2 and 2.
  EXPECT_EQ(screenshots, 2);
  EXPECT_EQ(encoders, 2);

  auto talk = wiring.makeKeyDiscussViewController(), otherTalk = wiring.makeKeyDiscussViewController();
  ASSERT_TRUE(talk && otherTalk);
  EXPECT_NE(talk->keyDiscussAdapter, otherTalk->keyDiscussAdapter);
  EXPECT_TRUE(talk->keyDiscussAdapter->services.messageStream && talk->keyDiscussAdapter->services.saveMention);
  EXPECT_EQ(talk->userDefaults, defaults) << "the composer's hint is shown once";
  EXPECT_EQ(talk->nibName(), "GenericTableVC");
  EXPECT_EQ(messages, 2);
  EXPECT_EQ(mentions, 2);
  // The encoder count runs on from the screenshots pages: 2 from there and 2 from the discussions
  // make 4.
  EXPECT_EQ(encoders, 4);
  std::vector<std::string> listed;
  // The service is the very function given in the inputs, and just() delivers during subscribe, so
  // the results can be checked on the next lines without waiting.
  talk->keyDiscussAdapter->services.projectMembers("o1", "p1").subscribe(
      [&](const std::vector<ProjectMemberViewModel>& members) {
        for (const auto& m : members) listed.push_back(m.id);
      });
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{"o1", "p1"}}));
  EXPECT_EQ(listed, std::vector<std::string>{"ada"});
}

// A member's open discussion of a key shows the messages other members write
// to it, and only to it.
TEST(KeyPageBuilders, AnOpenDiscussionShowsWhatAnotherMemberWritesToTheKey) {
  // Both factories open their own cache over one shared backend, so a message saved by one can
  // reach the other only through that backend, as between two members' machines.
  const auto dir = test::makeTempDir("key-message-arrivals");
  auto backend = platform::docdb::EmbeddedBackend::open(dir / "backend");
  auto on = [&](const char* cache) {
    // The cache name is captured by value because it is a parameter of the outer lambda and is
    // gone when that returns; the directory and the backend belong to the test and outlive both
    // factories.
    return [&, cache](DIFactory::Options& o) { o.db = platform::docdb::Database::open({dir / cache, backend}); };
  };
  auto mine = test::makeBuilderTestFactory("key-message-arrivals-mine", on("mine"));
  auto elsewhere = test::makeBuilderTestFactory("key-message-arrivals-elsewhere", on("elsewhere"));

  std::mutex mutex;
  std::vector<std::string> seen;
  int deliveries = 0;
  auto stream = mine->keyPages().makeKeyDiscussViewController()->keyDiscussAdapter->services.messageStream("p1", "k1");
  auto subscription = stream.subscribe([&](const std::vector<KeyMessageViewModel>& messages) {
    std::lock_guard lock(mutex);
    ++deliveries;
    // Each delivery carries the whole discussion, not just what is new. Without clearing, the
    // second message's arrival would leave the first one listed twice.
    seen.clear();
    for (const auto& m : messages) seen.push_back(m.body);
  });
  // Waiting for the first delivery makes sure the later messages arrive as changes to a discussion
  // already open, and are not simply part of its first read.
  ASSERT_TRUE(test::waitUntil([&] {
    std::lock_guard lock(mutex);
    return deliveries > 0;
  })) << "the empty discussion is read first";

  // Saves through the other factory and returns only when the save has reported back, so the
  // messages are written strictly one after another.
  auto write = [&](const std::string& id, const std::string& keyId, const std::string& body, int at) {
    std::atomic<bool> saved = false;
    auto message = KeyMessageViewModel::make(id, "p1", keyId, body, ChatMessageType::plainText, "", std::nullopt,
                                             std::nullopt, std::nullopt, "u2", platform::docdb::Timestamp(at, 0));
    elsewhere->keyMessageProvider()->save(message).subscribe([&](const KeyMessageViewModel&) { saved = true; },
                                                             [](std::exception_ptr) {});
    ASSERT_TRUE(test::waitUntil([&] { return saved.load(); }));
  };
  write("m1", "k1", "Is it formal?", 10);
  EXPECT_TRUE(test::waitUntil([&] {
    std::lock_guard lock(mutex);
    return seen == std::vector<std::string>{"Is it formal?"};
  })) << "another member's message shows while the discussion is open";
  // The message to "k2" is saved before the reply to "k1". If the stream let it through, the list
  // would hold three entries and the comparison below would never match.
  write("m2", "k2", "Another key", 20);
  write("m3", "k1", "Informal, like the rest", 30);
  EXPECT_TRUE(test::waitUntil([&] {
    std::lock_guard lock(mutex);
    return seen == std::vector<std::string>{"Is it formal?", "Informal, like the rest"};
  })) << "the reply follows; the other key's message is not this discussion's";
  // Ends the deliveries while the mutex, the list and the counter that the callback refers to
  // still exist.
  subscription.dispose();
}

}  // namespace key_page_builders
}  // namespace tavrine
