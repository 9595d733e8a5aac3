// The key editor's page builders: a new page with its own adapter on every
// call over the factory's shared services, the editor's page factories, and
// one deep-link manager for the whole program.

#include <gtest/gtest.h>

#include "Tavrine/app/deeplinks/DeeplinkManagerImpl.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/FactoryTestSupport.h"
#include "Tavrine/discussions/screens/KeyDiscussViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyParentViewController.h"
#include "Tavrine/modules/notification/NotificationHandler.h"
#include "Tavrine/screenshots/screens/KeyScreenshotsViewController.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {
namespace key_page_builders {

TEST(KeyPageBuilders, PagesAreNewOnEveryCallOverTheSharedServices) {
  platform::rx::bindMainSchedulerToQt();
  auto factory = test::makeBuilderTestFactory("key-page-builders");

  auto shots = factory->makeKeyScreenshotsViewController(), otherShots = factory->makeKeyScreenshotsViewController();
  ASSERT_TRUE(shots && otherShots);
  EXPECT_NE(shots->keyScreenshotsAdapter, otherShots->keyScreenshotsAdapter);
  EXPECT_EQ(shots->keyScreenshotsAdapter->services.fileCacher, otherShots->keyScreenshotsAdapter->services.fileCacher);
  EXPECT_EQ(shots->nibName(), "GenericCollectionVC");

  auto talk = factory->makeKeyDiscussViewController(), otherTalk = factory->makeKeyDiscussViewController();
  ASSERT_TRUE(talk && otherTalk);
  EXPECT_NE(talk->keyDiscussAdapter, otherTalk->keyDiscussAdapter);
  EXPECT_EQ(talk->keyDiscussAdapter->services.entityIdGenerator, otherTalk->keyDiscussAdapter->services.entityIdGenerator);
  EXPECT_TRUE(talk->keyDiscussAdapter->services.messageStream && talk->keyDiscussAdapter->services.saveMention);
  EXPECT_TRUE(talk->userDefaults) << "the composer's hint is shown once";
  EXPECT_EQ(talk->nibName(), "GenericTableVC");

  auto editor = factory->makeKeyParentViewController();
  ASSERT_TRUE(editor->keyScreenshotsVCFactory && editor->keyDiscussVCFactory);
  EXPECT_NE(editor->keyDiscussVCFactory(), editor->keyDiscussVCFactory());

  EXPECT_EQ(factory->deeplinkManager(), factory->deeplinkManager());
  EXPECT_TRUE(factory->deeplinkManager()->delegate.lock()) << "presents over the main window";
  auto handler = factory->makeNotificationHandler();
  EXPECT_TRUE(std::dynamic_pointer_cast<platform::notifications::UserNotificationCenterDelegate>(handler))
      << "the notification centre's delegate";
}

}  // namespace key_page_builders
}  // namespace tavrine
