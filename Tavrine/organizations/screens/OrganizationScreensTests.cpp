// The organisation screens offscreen, each over its real adapter with the
// organisation records, the payment customer and the user settings stood in.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "Tavrine/organizations/adapter/CreateOrgAdapter.h"
#include "Tavrine/organizations/adapter/OrganizationAdaptersTestSupport.h"
#include "Tavrine/organizations/screens/CreateOrgViewController.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/users/PhoneNumberPresenter.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
namespace ui = platform::ui;
using namespace orgtest;
using platform::strings::localized;
using test::saveScreenshot;
using test::waitUntil;

// GoogleTest builds a new fixture for each test, so the recorded saves, selections and failure
// flags start afresh every time.
struct Screens : ::testing::Test {
  // Runs once, before the first screen is built. The Qt main scheduler and the colours are
  // process-wide and need no renewal per test.
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
  }
  // Two real serial queues, so screen and adapter work finishes on other threads. Tests therefore
  // poll with waitUntil before they check a result.
  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  rx::SchedulerPtr network = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.network"));
  std::shared_ptr<Settings> settings = std::make_shared<Settings>();
  std::shared_ptr<Resolver> resolver = std::make_shared<Resolver>();
  std::shared_ptr<Organizations> organizations = std::make_shared<Organizations>();
  // Shares the log of organizations, which therefore has to be declared above it.
  std::shared_ptr<Customers> customers = std::make_shared<Customers>(organizations->log);
  std::shared_ptr<Ids> ids = std::make_shared<Ids>();
  std::vector<OrganizationViewModel> selected;
  // Handed to the adapter as its selection callback. It captures this, so it is valid only as long
  // as the fixture lives.
  std::function<void(const OrganizationViewModel&)> select = [this](const OrganizationViewModel& o) {
    selected.push_back(o);
  };

  // The workflow is stored on the screen first and then passed on to the adapter; applying it
  // before the assignment would pass on the old value.
  std::shared_ptr<CreateOrgViewController> createScreen(ViewWorkflow workflow) {
    auto adapter = std::make_shared<CreateOrgAdapter>(generic, network, resolver, settings, ids, organizations,
                                                      std::make_shared<PhoneNumberPresenterImpl>(), customers, select);
    auto screen = std::make_shared<CreateOrgViewController>(generic, adapter, nullptr, nullptr, nullptr);
    screen->presentationStyle = ViewControllerPresentation::viaNavigationStack;
    screen->workflow = workflow;
    screen->applyWorkflowToAdapters();
    return screen;
  }

  // A window of its own holding the screen in a navigation stack.
  std::unique_ptr<ui::Window> show(std::shared_ptr<ui::ViewController> root, std::shared_ptr<ui::ViewController> top = {}) {
    // The optional second controller goes on the stack before the window appears, so a test starts
    // with it already on top. Waiting for exposure matters because the visibility checks and
    // screenshots need a window that is really shown. The caller owns the window and has to hold
    // the result, or it closes at once.
    auto nav = std::make_shared<ui::NavigationController>(root);
    if (top) nav->pushViewController(top, false);
    auto window = std::make_unique<ui::Window>(nav);
    window->resize(720, 520);
    window->makeKeyAndVisible();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    return window;
  }
};

// Looks at the first item of the section and gives null both when there is no cell and when it is
// of another type.
template <class Cell>
Cell* cellAt(ui::CollectionView* list, int section) {
  return dynamic_cast<Cell*>(list->cellForItem({section, 0}));
}

// Null until the list has built the name cell, which is why tests wait for it first. They look the
// field up again for each use and keep no pointer to a cell the list may replace.
QLineEdit* nameField(CreateOrgViewController& screen) {
  auto* cell = cellAt<EntityNameCCell>(screen.mainCollectionView, static_cast<int>(CreateOrgSection::orgNameTextField));
  return cell ? cell->entityName->field.data() : nullptr;
}

// Covers the path on which the adapter itself saves: customer request, then the organisation
// record, then the selection callback.
TEST_F(Screens, CreateOrganisationInAccountSetupSavesWithTheCustomerAndSelectsIt) {
  auto screen = createScreen(ViewWorkflow::accountSetup);
  auto window = show(screen);
  ui::CollectionView* list = screen->mainCollectionView;
  ASSERT_TRUE(waitUntil([&] { return nameField(*screen) != nullptr; }));
  EXPECT_EQ(screen->title(), localized("title_create_organization"));
  // A signed-up user reads why, with the learn-more link; the Mac form has no save row.
  auto* footer = cellAt<FooterCCell>(list, static_cast<int>(CreateOrgSection::createOrgExplanation));
  ASSERT_TRUE(footer);
  EXPECT_TRUE(footer->calloutIsClickable());
  EXPECT_EQ(list->numberOfItems(static_cast<int>(CreateOrgSection::saveOrg)), 0);

  QPushButton* save = screen->macStyleBottomBar->primaryButton;
  EXPECT_TRUE(save->isVisible());
  EXPECT_FALSE(save->isEnabled());
  // The surrounding spaces are deliberate: the stored name below has to be "Acme" without them.
  QTest::keyClicks(nameField(*screen), "  Acme  ");
  ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
  saveScreenshot(*window, "create-organization-account-setup.png");

  QTest::mouseClick(save, Qt::LeftButton);
  // Selection comes last on this path, so once it has arrived the saved record can be checked
  // without a further wait.
  ASSERT_TRUE(waitUntil([&] { return selected.size() == 1; }));
  ASSERT_EQ(organizations->saved.size(), 1u);
  const auto& stored = organizations->saved[0];
  EXPECT_EQ(stored.name, "Acme");
  EXPECT_EQ(stored.stripeCustomerId, "cus_1");
  // Adding the customer id must not move the modification date. If the dates differed, the
  // organisation provider would treat the record as an existing one and write no owner membership.
  EXPECT_EQ(stored.creationDate, stored.modifiedDate);  // still new
  EXPECT_EQ(stored.createdBy, "u1");
  EXPECT_EQ(selected[0].id, stored.id);
}

TEST_F(Screens, CreateOrganisationShowsAFailedWriteAndKeepsTheName) {
  // Both steps fail, but with different weight: without a customer the save is still attempted,
  // and it is the failed save that ends in the alert.
  organizations->failSaves = true;
  customers->fail = true;
  // Has to be in place before the screen is built, so that its first content is already that of a
  // guest.
  settings->signedIn.accept(user("u1", "", "", true));
  auto screen = createScreen(ViewWorkflow::accountSetup);
  auto window = show(screen);
  ASSERT_TRUE(waitUntil([&] { return nameField(*screen) != nullptr; }));
  auto* footer = cellAt<FooterCCell>(screen->mainCollectionView, static_cast<int>(CreateOrgSection::createOrgExplanation));
  ASSERT_TRUE(footer);
  EXPECT_FALSE(footer->calloutIsClickable());  // a guest gets no link

  QTest::keyClicks(nameField(*screen), "Acme");
  QPushButton* save = screen->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return screen->presentedViewController() != nullptr; }));
  auto* alert = dynamic_cast<ui::AlertController*>(screen->presentedViewController());
  ASSERT_TRUE(alert);
  saveScreenshot(*window, "create-organization-failed.png");
  ASSERT_EQ(organizations->saved.size(), 1u);
  EXPECT_EQ(organizations->saved[0].stripeCustomerId, "");  // the failed customer request left it empty
  // A failed save must not select the organisation, and the typed name stays so that the user can
  // try again.
  EXPECT_TRUE(selected.empty());
  EXPECT_EQ(nameField(*screen)->text(), "Acme");
}

// Here the screen stores nothing: it closes and passes the new organisation to its observer. The
// plain root controller gives it something to return to.
TEST_F(Screens, CreateOrganisationFromTheSwitcherHandsItBackAfterClosing) {
  auto root = std::make_shared<ui::ViewController>();
  auto screen = createScreen(ViewWorkflow::selectEntity);
  std::vector<EntityPayload> received;
  bool closedFirst = false;
  // The observer is kept by the screen itself, so capturing a shared pointer would form a cycle
  // and the screen would never be released.
  std::weak_ptr<CreateOrgViewController> weak = screen;
  screen->entityModificationObserver = [&, weak](const EntityPayload& payload) {
    auto s = weak.lock();
    // Counts as closed when the screen is gone, has left its navigation stack or is no longer on
    // top. It is set before the payload is recorded, so the wait on received also covers this
    // flag.
    closedFirst = !s || !s->navigationController() || s->navigationController()->topViewController() != s.get();
    received.push_back(payload);
  };
  auto window = show(root, screen);
  ASSERT_TRUE(waitUntil([&] { return nameField(*screen) != nullptr; }));
  EXPECT_TRUE(screen->macTitleView->isVisible());
  // The explanation belongs to account setup; in this workflow its section stays empty.
  EXPECT_EQ(screen->mainCollectionView->numberOfItems(static_cast<int>(CreateOrgSection::createOrgExplanation)), 0);
  QTest::keyClicks(nameField(*screen), "Beta");
  QPushButton* save = screen->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(waitUntil([&] { return save->isEnabled(); }));
  saveScreenshot(*window, "create-organization-from-switcher.png");
  QTest::mouseClick(save, Qt::LeftButton);
  ASSERT_TRUE(waitUntil([&] { return received.size() == 1; }));
  EXPECT_TRUE(closedFirst);
  EXPECT_TRUE(organizations->saved.empty());  // the switcher stores it
  // The payload's data is untyped, so the pointer is checked before use: it is null if the first
  // entry holds something other than an organisation.
  const auto* org = received[0].data.at(0).as<OrganizationViewModel>();
  ASSERT_TRUE(org);
  EXPECT_EQ(org->name, "Beta");
  EXPECT_EQ(received[0].transactionMode, TransactionMode::createOrUpdate);
}

}  // namespace
}  // namespace tavrine
