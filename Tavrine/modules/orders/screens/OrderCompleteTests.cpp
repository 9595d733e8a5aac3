// The wizard's last page: the confirmation e-mail (to whom, with which name
// and figures, none for a blank address), the new brief written into the
// project once and only when it is new, a failed write said without keeping
// the page from completing, and the page in a window: Done only after the
// work, Done and Back reported to the wizard.
#include <gtest/gtest.h>

#include <unicode/locid.h>

#include <QPushButton>
#include <QTest>
#include <mutex>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/email/EmailService.h"
#include "Tavrine/modules/orders/screens/OrderCompleteScreen.h"
#include "Tavrine/orders/adapters/OrderTestSupport.h"
#include "Tavrine/settings/screens/SettingsScreenTestSupport.h"
#include "Tavrine/shared/Result.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/Spinners.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace order_complete_tests {

namespace rx = platform::rx;
namespace ui = platform::ui;
using namespace tavrine::test;

// Records each confirmation instead of mailing it. The interface's methods are const, so the list
// and its mutex are mutable; the lock is needed because a mail may be recorded on the adapter's
// queue while the test thread reads.
struct ConfirmationOutbox : EmailService {
  struct Sent {
    std::string to, receiver, cc, orderId, date, orderedBy, amount, payment;
  };
  mutable std::mutex mutex;
  mutable std::vector<Sent> sent;
  // When set, a confirmation is recorded but its Single does not answer, which holds the page in
  // its working state.
  bool hang = false;
  rx::Single<bool> sendTaskHasBeenAssignedToYou(std::string, std::string, std::string, std::string, std::string,
                                                std::string, std::string, std::string, std::string,
                                                CommunicationLanguage) const override {
    return rx::Single<bool>::just(true);
  }
  rx::Single<Result<bool>> sendInviteEmail(std::string, std::string, std::string, std::string, bool,
                                           CommunicationLanguage) const override {
    return rx::Single<Result<bool>>::just(Result<bool>::success(true));
  }
  rx::Single<bool> sendOrderConfirmation(std::string to, std::string receiver, std::string cc, std::string orderId,
                                         std::string date, std::string orderedBy, std::string amount,
                                         std::string payment, CommunicationLanguage) const override {
    std::lock_guard lock(mutex);
    // Recorded before hang is looked at, so a test can wait for the entry and know that the work
    // has reached the mail.
    sent.push_back({to, receiver, cc, orderId, date, orderedBy, amount, payment});
    if (hang) return rx::Single<bool>::never();
    return rx::Single<bool>::just(false);  // a refused mail does not stop the page
  }
  std::vector<Sent> all() const {
    std::lock_guard lock(mutex);
    return sent;
  }
};

class OrderComplete : public ::testing::Test {
 protected:
  // Runs once for the suite. The main scheduler must exist before a page observes on it, and the
  // locale is fixed because the tests expect US forms such as $12.50 and 03/15/2026.
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  // Runs before the fixture's members are destroyed, so the window and its pages go while the
  // outbox, the mutex and the counters that callbacks use still exist.
  void TearDown() override {
    window.reset();
    nav.reset();
  }
  // Makes a real adapter around fakes: project writes and selections land in the fixture's lists,
  // and completions and errors are counted. It does not call bind, so a test can still change
  // formOrder, or leave bind to the page. The callbacks capture the fixture and lock its mutex, so
  // a caller must not hold that mutex while it waits for them.
  std::shared_ptr<OrderCompleteAdapter> makeAdapter() {
    auto a = std::make_shared<OrderCompleteAdapter>(
        generic, generic, scope, permissions, outbox,
        [this](const ProjectViewModel& project, const std::string& brief) {
          std::lock_guard lock(mutex);
          // The attempt is listed even when failWrite then makes it fail.
          writes.push_back({project, brief});
          if (failWrite)
            return rx::Single<ProjectViewModel>::error(
                std::make_exception_ptr(std::runtime_error("the project could not be written")));
          return rx::Single<ProjectViewModel>::just(project);
        },
        [this](const ProjectViewModel& project) {
          std::lock_guard lock(mutex);
          selected.push_back(project);
        },
        std::make_shared<CurrencyFormatterImpl>());
    a->formOrder = placed();
    // Both counters subscribe before the adapter is handed out, so they are listening by the time
    // bind is called.
    a->postProcessingCompletedRelay.asObservable().subscribe([this](bool) {
      std::lock_guard lock(mutex);
      ++completions;
    });
    a->errorAlerts.asObservable().subscribe([this](const std::exception_ptr&) {
      std::lock_guard lock(mutex);
      ++errors;
    });
    return a;
  }
  // The order that the expected e-mail figures come from: 12.5 becomes $12.50, and the
  // confirmation code, not the id ORDER1, is what the mail shows.
  static OrderViewModel placed() {
    auto o = OrderViewModel::makeEmpty("ORDER1");
    o.confirmationCode = "ORD-77";
    o.orderedBy = "Ada Lovelace";
    o.usdAmount = Decimal::parseOrZero("12.5");
    o.billingAddress.email = "billing@seaside.test";
    o.paymentMethod.description = "Visa 4242";
    o.brief = "A puzzle game for children";
    // Noon keeps the calendar day stable: from UTC-12 (midnight) to UTC+11 (23:00) the local date
    // is still 15 March.
    o.creationDate = platform::docdb::Timestamp(1773576000, 0);  // 15 March 2026, noon UTC
    return o;
  }
  // Publishes the user through the scope that the adapter shares; the tests call it before bind.
  // The default id u1 is the one later expected as modifiedBy.
  void signIn(std::string email, bool anonymous = false, std::string id = "u1") {
    UserViewModel u;
    u.id = std::move(id);
    u.email = std::move(email);
    u.firstName = "Grace";
    u.lastName = "Hopper";
    u.isAnonymous = anonymous;
    scope->signedIn.accept(u);
  }
  int completed() {
    std::lock_guard lock(mutex);
    return completions;
  }

  // The adapter's work is queued here rather than run inside bind, which is why the tests poll
  // with eventually. Being declared first, it is destroyed after the other members.
  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("generic"));
  std::shared_ptr<SettingsScope> scope = std::make_shared<SettingsScope>();
  std::shared_ptr<AllowedPermissions> permissions = std::make_shared<AllowedPermissions>();
  std::shared_ptr<ConfirmationOutbox> outbox = std::make_shared<ConfirmationOutbox>();
  std::mutex mutex;
  std::vector<std::pair<ProjectViewModel, std::string>> writes;
  std::vector<ProjectViewModel> selected;
  int completions = 0, errors = 0;
  bool failWrite = false;
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

TEST_F(OrderComplete, TheConfirmationGoesToTheSignedInUserWithTheOrdersFigures) {
  struct Case {
    const char* name;
    std::string email;
    bool anonymous;
    std::string id;
    std::optional<std::string> receiver;  // none: no e-mail
  };
  // The anonymous user and the placeholder id carry the name Grace Hopper too, so N/A shows that
  // the name is held back, not that it is absent. The last address is whitespace without being
  // empty, which tells a trimmed check from a plain empty one.
  const Case cases[] = {{"named user", "grace@seaside.test", false, "u1", "Grace Hopper"},
                        {"anonymous user", "grace@seaside.test", true, "u1", "N/A"},
                        {"placeholder author", "grace@seaside.test", false, std::string(unknownUserId), "N/A"},
                        {"blank address", " \n\t", false, "u1", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    outbox->sent.clear();
    completions = 0;
    signIn(c.email, c.anonymous, c.id);
    auto a = makeAdapter();
    a->bind();
    // Waiting for completion first gives the empty outbox below its meaning: the work is over and
    // no mail was recorded. It also shows that a blank address does not block the page.
    ASSERT_TRUE(eventually([&] { return completed() == 1; }));
    const auto sent = outbox->all();
    if (!c.receiver) {
      EXPECT_TRUE(sent.empty());
      continue;
    }
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].to, c.email);
    EXPECT_EQ(sent[0].receiver, *c.receiver);
    EXPECT_EQ(sent[0].cc, "billing@seaside.test");
    EXPECT_EQ(sent[0].orderId, "ORD-77");
    EXPECT_EQ(sent[0].date, "03/15/2026");
    EXPECT_EQ(sent[0].orderedBy, "Ada Lovelace");
    EXPECT_EQ(sent[0].amount, "$12.50");
    EXPECT_EQ(sent[0].payment, "Visa 4242");
  }
}

TEST_F(OrderComplete, ANewBriefIsWrittenOnceAndTheSameOrNoneIsLeftAlone) {
  signIn("grace@seaside.test");
  struct Case {
    const char* name;
    std::string orderBrief, projectBrief;
    bool written;
  };
  // The third brief is two spaces: it differs from Old, yet must not overwrite it.
  const Case cases[] = {{"new brief", "A puzzle game for children", "", true},
                        {"same brief", "Same", "Same", false},
                        {"no brief", "  ", "Old", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writes.clear();
    selected.clear();
    completions = 0;
    // Starts from the scope's current project and changes the brief alone, so the comparison with
    // the order's brief is what decides each case.
    auto project = scope->project.value();
    project.brief = c.projectBrief;
    scope->project.accept(project);
    auto a = makeAdapter();
    // Must precede bind, which starts the work with the order as it stands.
    a->formOrder.brief = c.orderBrief;
    a->bind();
    ASSERT_TRUE(eventually([&] { return completed() == 1; }));
    // The page getting ready again does nothing more.
    a->formReadySubject.onNext(rx::Unit{});
    // In the first case this project still has an empty brief, which again differs from the
    // order's, so a second run would bring writes to two.
    scope->project.accept(project);
    ASSERT_TRUE(eventually([&] { return outbox->all().size() >= 1; }));
    std::lock_guard lock(mutex);
    ASSERT_EQ(writes.size(), c.written ? 1u : 0u);
    ASSERT_EQ(selected.size(), c.written ? 1u : 0u);
    if (c.written) {
      EXPECT_EQ(writes[0].second, c.orderBrief);
      EXPECT_EQ(writes[0].first.modifiedBy, "u1");
      // The fake write returns the project as it was passed in, so the new brief seen here was put
      // there by the adapter.
      EXPECT_EQ(selected[0].brief, c.orderBrief);
    }
    // Emptied so that the next case's wait for a mail is not met by this one's.
    outbox->sent.clear();
  }
  // Counted again after the loop: the repeated signals did not complete the last case a second
  // time.
  EXPECT_EQ(completed(), 1);
}

// A failed write must give one error and select no project, yet completion still arrives, so the
// user is not left on the spinner.
TEST_F(OrderComplete, AFailedBriefWriteIsSaidAndThePageStillCompletes) {
  signIn("grace@seaside.test");
  failWrite = true;
  auto a = makeAdapter();
  a->bind();
  ASSERT_TRUE(eventually([&] { return completed() == 1; }));
  std::lock_guard lock(mutex);
  EXPECT_EQ(errors, 1);
  EXPECT_TRUE(selected.empty());
}

TEST_F(OrderComplete, DoneWaitsForTheWorkAndDoneAndBackGoToTheWizard) {
  signIn("grace@seaside.test");
  auto screen = std::make_shared<OrderCompleteViewController>(generic, makeAdapter());
  std::vector<EntityPayload> sent;
  screen->orderCompleteObserver = [&](const EntityPayload& p) { sent.push_back(p); };
  nav = std::make_shared<ui::NavigationController>(screen);
  window = std::make_unique<ui::Window>(nav);
  window->resize(700, 480);
  window->makeKeyAndVisible();
  // The title pointer is null until loadView has run, so it is tested before isVisible. The title
  // shows although the outbox answers false to the mail.
  ASSERT_TRUE(waitUntil([&] { return screen->congratulationsTitle && screen->congratulationsTitle->isVisible(); }));
  EXPECT_EQ(screen->congratulationsTitle->text(), "Congratulations");
  EXPECT_FALSE(screen->loadingSpinner->isVisible());
  ASSERT_TRUE(screen->isDoneEnabled());
  saveSettledScreenshot(*window, "order-complete.png");
  QPushButton* done = screen->macStyleBottomBar->primaryButton;
  // Done goes through the real button, which showCompletion must have enabled, while Back is
  // called directly; the order of the two fixes which intent is expected first.
  QTest::mouseClick(done, Qt::LeftButton, {}, done->rect().center());
  screen->didSelectBack();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].navigationIntent, NavigationIntent::goForward);
  EXPECT_EQ(sent[1].navigationIntent, NavigationIntent::goBack);
  for (const auto& p : sent) {
    EXPECT_EQ(p.wizardStep, WizardStep::wizardComplete);
    EXPECT_EQ(p.entityType, EntityType::translationOrder);
    EXPECT_TRUE(p.data.empty());
  }
}

TEST_F(OrderComplete, DoneDoesNothingWhileTheWorkRuns) {
  // The e-mail has not answered yet: the page is still working.
  signIn("grace@seaside.test");
  outbox->hang = true;
  auto screen = std::make_shared<OrderCompleteViewController>(generic, makeAdapter());
  int reported = 0;
  screen->orderCompleteObserver = [&](const EntityPayload&) { ++reported; };
  nav = std::make_shared<ui::NavigationController>(screen);
  window = std::make_unique<ui::Window>(nav);
  window->resize(700, 480);
  window->makeKeyAndVisible();
  // Waits until the mail is recorded, so the checks below see work that is under way, not work
  // that has yet to start.
  ASSERT_TRUE(waitUntil([&] { return outbox->all().size() == 1; }));
  EXPECT_TRUE(screen->loadingSpinner->isAnimating());
  EXPECT_FALSE(screen->isDoneEnabled());
  // Tries the key and then the handler itself: didSelectDone must refuse on its own, even when no
  // disabled button stands in the way.
  QTest::keyClick(screen->view(), Qt::Key_Return);
  screen->didSelectDone();
  EXPECT_EQ(reported, 0);
}

}  // namespace order_complete_tests
}  // namespace tavrine
