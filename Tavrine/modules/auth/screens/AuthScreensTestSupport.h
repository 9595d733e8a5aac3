/*
 * Sets up real authentication objects over embedded services and gives tests the means to show a
 * screen and operate it. The fixture's members build the services in dependency order, SetUp joins
 * them into the authenticator and the outbox, and TearDown waits until background work has let go
 * of them. Onboarding events are collected in a list that tests query. The waiting helpers run
 * Qt's event loop rather than block it, so results queued for the GUI thread can arrive meanwhile.
 */
#pragma once
// The services under the account screens in their tests: a fresh embedded
// identity service with its outbox, the embedded database as the user store,
// the authenticator over both, and helpers that show a screen inside a
// navigation stack and drive it.

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <gtest/gtest.h>
#include <memory>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/modules/auth/provider/AuthTypes.h"
#include "Tavrine/modules/auth/provider/AuthenticatorImpl.h"
#include "Tavrine/modules/auth/screens/AuthScreenParts.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "Tavrine/users/UserProvider.h"
#include "Tavrine/users/UserProvider2.h"
#include "platform/cloud/AnalyticsRecorder.h"
#include "platform/cloud/CrashReporterRecorder.h"
#include "platform/identity/tests/IdentityTestSupport.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/NavigationController.h"
#include "testsupport/AwaitSingle.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
// The program's authenticator is compiled once, in the auth library; a test
// unit that compiled it again spent a fifth of its time on it.
extern template class AuthenticatorImpl<AuthTypes>;
}  // namespace tavrine

namespace tavrine::test {

// Gives predictable ids in the order asked for, so a test can name a record beforehand.
class ScreenIds : public EntityIdGenerator {
 public:
  std::string newDocumentId() override {
    char id[32];
    // The counter is raised before use, so the first id is screenRecordId000001. The atomic keeps
    // ids distinct when several threads ask.
    std::snprintf(id, sizeof id, "screenRecordId%06d", ++next_);
    return id;
  }

 private:
  std::atomic<int> next_{0};
};

// Accepts the signed-in user's details and discards them, so a test leaves nothing stored.
class NoAccountDetails : public AuthenticatedUserDetailsStore {
 public:
  void saveAuthenticatedUserDetails(const std::optional<AuthenticatedUserDetails>&) override {}
};

// The profile form's scope: the given user, no organisation or project, every action allowed.
class OwnScope : public UserSettingsProvider, public PermissionResolver {
 public:
  // Set this before the form asks for signedInUser(), which makes its one-value stream from the
  // field as it stands at that call.
  UserViewModel user;
  platform::rx::Observable<UserViewModel> signedInUser() const override {
    return platform::rx::Observable<UserViewModel>::just(user);
  }
  platform::rx::Observable<OrganizationViewModel> selectedOrganization() const override {
    return platform::rx::Observable<OrganizationViewModel>::just({});
  }
  platform::rx::Observable<ProjectViewModel> selectedProject() const override {
    return platform::rx::Observable<ProjectViewModel>::just({});
  }
  platform::rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return platform::rx::Observable<std::map<std::string, OrganizationViewModel>>::just({});
  }
  platform::rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId()
      const override {
    return platform::rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::just({});
  }
  // Ready from the start, so a form that waits for memberships goes ahead at once.
  platform::rx::Observable<bool> membershipReady() const override { return platform::rx::Observable<bool>::just(true); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return true; }
};

// GoogleTest makes a new object for each test, so no test sees another's users or events. Members
// are initialised in the order they are declared, and later ones use earlier ones: the client
// needs the backend, and the user providers need the client and the batches. Keep that order when
// adding a member.
class AccountServicesFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    installQtMainScheduler();
    // A pause of two seconds becomes 20 ms. The scale is static and is not put back here, so it
    // stays in force for later suites in the same process.
    Pacing::scale = 0.01;
  }

  platform::identity::test::ServiceFixture f;
  std::shared_ptr<platform::identity::Auth> auth =
      platform::identity::test::makeClient(f, std::make_shared<platform::prefs::InMemoryKeychain>());
  Backend backend;
  Client client = backend.client("member");
  std::shared_ptr<const TavrineDataReference> usersRef = client.topLevel("users");
  std::shared_ptr<UserBatchCreator> batches = std::make_shared<UserBatchCreator>(10);
  std::shared_ptr<UserProvider> users =
      std::make_shared<UserProvider>(usersRef, client.networkQueue, client.networkScheduler, batches);
  std::shared_ptr<UserProvider2> users2 = std::make_shared<UserProvider2>(
      client.networkQueue, client.networkScheduler, usersRef, std::make_shared<FakeRemoteSync>(), batches);
  std::shared_ptr<OnboardingState> onboarding = std::make_shared<OnboardingState>();
  platform::rx::SchedulerPtr generic =
      platform::rx::SerialDispatchQueueScheduler::make(platform::rx::DispatchQueue::serial("io.tavrine.queue.generic"));
  std::shared_ptr<ScreenIds> ids = std::make_shared<ScreenIds>();
  std::shared_ptr<AppAuthenticatorImpl> authenticator;
  std::shared_ptr<LocalOutbox> outbox;
  std::vector<std::string> events;
  platform::rx::DisposeBag bag;

  void SetUp() override {
    authenticator = AppAuthenticatorImpl::make(
        auth, std::make_shared<platform::identity::PhoneAuthProvider>(auth), users, client.networkScheduler,
        std::make_shared<TavrineLogger>(std::make_shared<platform::cloud::CrashReporterRecorder>()), onboarding,
        client.networkQueue, std::make_shared<NoAccountDetails>(), nullptr,
        std::make_shared<platform::cloud::AnalyticsRecorder>());
    outbox = std::make_shared<LocalOutbox>(f.folder / "outbox", auth);
    onboarding->eventStream.asObservable()
        .subscribe([this](const OnboardingEvent& e) { events.push_back(e.rawValue()); })
        .disposed(bag);
  }
  void TearDown() override {
    // The subscription goes first, because its callback writes to this fixture's event list
    // through a plain `this`.
    bag = platform::rx::DisposeBag();
    // Watches the authenticator without keeping it alive. Queued work may still hold references
    // after the reset below.
    std::weak_ptr<AppAuthenticatorImpl> gone = authenticator;
    authenticator.reset();
    // Ends after three rounds in a row with the authenticator gone. If it is freed in the third
    // round, the count runs 0, 0, 1, 2, 3. Each round lets GUI events run, then empties the
    // network queue, then waits for the identity client, since each of these can hand work to
    // another. There is no time limit, so a test that keeps its own reference to the authenticator
    // waits here forever.
    for (int quiet = 0; quiet < 3;) {
      QTest::qWait(5);
      client.networkQueue->sync([] {});
      auth->waitUntilIdle();
      quiet = gone.expired() ? quiet + 1 : 0;
    }
  }

  bool sawEvent(const std::string& raw) const { return std::find(events.begin(), events.end(), raw) != events.end(); }
  // The events take up to ten seconds here: identity calls, record writes.
  template <class Done>
  static bool eventually(Done done) {
    for (int i = 0; i < 1000 && !done(); ++i) QTest::qWait(10);
    // Asked once more after the loop, so a condition that came true during the last wait still
    // counts.
    return done();
  }
};

// A screen at the root of a navigation stack, shown at a panel's usual size.
struct Shown {
  // Keep the returned value for as long as the widget is used: `widget` is a plain pointer to this
  // controller's view.
  std::shared_ptr<platform::ui::NavigationController> nav;
  QWidget* widget = nullptr;
};
inline Shown showInStack(std::shared_ptr<platform::ui::ViewController> screen, QSize size = QSize(620, 600)) {
  Shown s;
  s.nav = std::make_shared<platform::ui::NavigationController>(std::move(screen));
  s.widget = s.nav->view();
  s.widget->resize(size);
  s.widget->show();
  // Lets the show and layout events be handled, so that sizes and focus are settled before the
  // test looks at them.
  QTest::qWait(20);
  return s;
}

inline void typeInto(QLineEdit* field, const QString& text) {
  field->setFocus();
  field->clear();
  // Sends real key events, so the field reports edits as it does for a user, which setText would
  // not do. The text replaces what was there, because the field is cleared first.
  QTest::keyClicks(field, text);
}

}  // namespace tavrine::test
