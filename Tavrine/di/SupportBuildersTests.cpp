// The support conversations as the home screen's side menu opens them, over
// the factory's real thread and message providers: a thread started from the
// form is written with its first message, listed, opened and answered.

#include <gtest/gtest.h>

#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/FactoryForTests.h"
#include "Tavrine/discussions/SupportThread.h"
#include "Tavrine/discussions/screens/KeyDiscussViewController.h"
#include "Tavrine/discussions/support/screens/SupportScreens.h"
#include "Tavrine/members/PermissionResolverImpl.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SplitViewController.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace support_builders {

namespace ui = platform::ui;
using test::waitUntil;

// Drives one factory from sign-in to an answered thread. The split screen comes from the home
// controller's factory, the list is found at the root of its primary column, and the form comes
// from the list. What the form and the reply save comes back to the screens through the providers'
// streams, not as a return value, so each such step polls with waitUntil before the next one reads
// its result. The ASSERT checks stop the test where a later line would follow a null pointer or
// index an empty list.
TEST(DIFactorySupport, TheSideMenuOpensSupportWhereAThreadIsStartedListedAndAnswered) {
  installQtMainScheduler();
  auto factory = test::makeBuilderTestFactory("support-road");
  auto user = UserViewModel::initEmpty();
  user.id = "u-ada";
  user.firstName = "Ada";
  user.lastName = "Lind";
  factory->userSettingsProvider->saveSignedInUser(user);
  // Home is reached with the memberships read; the forms wait for them.
  factory->userSettingsProvider->saveMemberships({MembershipViewModel()});
  ASSERT_TRUE(waitUntil([&] { return factory->permissionResolver->membershipInfoLoaded(); }));
  auto home = factory->makeHomeViewController();
  ASSERT_TRUE(home->supportVCFactory);
  auto screen = home->supportVCFactory();
  auto split = std::dynamic_pointer_cast<ui::SplitViewController>(screen);
  ASSERT_TRUE(split);
  // The split controller hands out a plain pointer and keeps the column itself, so primary is good
  // only while split is held.
  auto* primary = dynamic_cast<ui::NavigationController*>(split->viewController(ui::SplitViewController::Column::primary));
  ASSERT_TRUE(primary);
  auto threads = std::dynamic_pointer_cast<ThreadViewController>(primary->viewControllers().front());
  ASSERT_TRUE(threads);
  EXPECT_EQ(threads->threadAdapter->primaryDataProvider, factory->threadProvider()) << "the list's record provider";
  auto window = std::make_unique<ui::Window>(std::make_shared<ui::NavigationController>(screen));
  window->resize(1000, 640);
  window->makeKeyAndVisible();

  auto form = threads->createThreadVCFactory();
  ASSERT_TRUE(form);
  // The form is built straight from its factory, so the test joins its saves to the list's subject
  // by hand. The subject is captured by value, which leaves the closure without a reference to
  // this local.
  auto subject = threads->threadAdapter->entityModificationSubject;
  form->entityModificationObserver = [subject](const EntityPayload& p) { subject.onNext(p); };
  // The form is never put in a window here, so its view is loaded by hand before its adapter is
  // used.
  form->loadViewIfNeeded();
  auto& adapter = *form->createThreadAdapter;
  ASSERT_TRUE(waitUntil([&] { return adapter.signedInUser().id == "u-ada"; }));
  adapter.didChangeName("Sign-in loops", TextFieldPurpose::name);
  adapter.didChangeText("After the update the sign-in window comes back.", false);
  // Validity is polled after both fields are set, and saveThread() follows only once the form
  // reports itself savable.
  ASSERT_TRUE(waitUntil([&] { return adapter.validFormRelay().value().isSavable(); }));
  adapter.saveThread();

  // The listener lists the thread; the new thread opens with its first message from the store.
  ASSERT_TRUE(waitUntil([&] { return threads->mainView->numberOfItems(0) == 1; }));
  // messageVC is null until a thread is open, so the pointer is tested before its rows are
  // counted.
  ASSERT_TRUE(waitUntil([&] { return threads->messageVC && threads->messageVC->mainView->numberOfItems(0) == 1; }));
  auto page = threads->messageVC;
  EXPECT_EQ(page->messageAdapter->availableMessages()[0].message.body, "After the update the sign-in window comes back.");
  EXPECT_TRUE(page->messageAdapter->availableMessages()[0].isOutgoingMessage);

  // The reply goes through the input bar and the send action, the path a user takes. The count of
  // two is the form's first message plus this reply.
  page->messageInputBar->setPlainText("It happens with the desktop portal only.");
  page->didPressSend();
  ASSERT_TRUE(waitUntil([&] { return page->mainView->numberOfItems(0) == 2; }));
  ASSERT_TRUE(waitUntil([&] {
    // The rows are read afresh on every poll, and the size is checked before rows[0] is touched.
    const auto rows = threads->threadAdapter->rows();
    return rows.size() == 1 && rows[0].thread.lastMessage == "It happens with the desktop portal only.";
  })) << "the thread's last message follows the reply";
  test::saveScreenshot(*window, "support-road.png");
  // The list is closed while its window still exists, and the window goes last.
  threads->closeView(nullptr);
  window.reset();
}

}  // namespace support_builders
}  // namespace tavrine
