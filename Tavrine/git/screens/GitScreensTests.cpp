// The Git integration screens in a window, over the embedded backend and a
// fake Git host: the wizard walked through every step to a stored
// integration, the errors of a refused token and of a rate limit, and the
// list's cards with their edit, run and delete.
#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <unicode/locid.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QApplication>
#include <QTest>
#include <QToolButton>
#include <QAccessible>
#include <QVBoxLayout>

#include <set>

#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/git/screens/CreateGitIntegrationViewController.h"
#include "Tavrine/git/screens/GitIntegrationCell.h"
#include "Tavrine/git/screens/IntegrationsViewController.h"
#include "Tavrine/git/screens/ProgressWindow.h"
#include "Tavrine/settings/SettingsTestSupport.h"
#include "Tavrine/shared/BuildSettings.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/SegmentedControl.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "platform/backend/InProcessBackendClient.h"
#include "platform/backend/tests/BackendTestSupport.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/http/testserver/FakeServer.h"
#include "platform/plist/Coding.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace git_screens_tests {

namespace rx = platform::rx;
namespace ui = platform::ui;
namespace be = platform::backend;
using platform::http::test::CannedResponse;
using platform::strings::localized;

// Given to the build settings by the fixture's installPage member; the tests compare the link and
// the copied text with this same constant.
constexpr const char* kInstallPage = "https://git.example/apps/tavrine-dev/installations/new";
// Part of the backend's Git settings. The sign-in test expects the address that the wizard opens
// to begin with it, followed by "/open?".
constexpr const char* kCallback = "https://backend.example/api/github/v1/connections/callback";

// The Git app's key, made fresh for the run.
struct AppKey {
  // Generates a 2048-bit RSA key and writes it as unencrypted PEM into a memory BIO, the form in
  // which the backend's settings take it.
  AppKey() {
    key = EVP_RSA_gen(2048);
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    // The pointer leads into the BIO's own buffer, so the text has to be copied into pem before
    // the BIO is freed.
    const long n = BIO_get_mem_data(bio, &data);
    pem.assign(data, n);
    BIO_free(bio);
  }
  // The raw key has one owner and is freed once, so an AppKey must not be copied.
  ~AppKey() { EVP_PKEY_free(key); }
  EVP_PKEY* key = nullptr;
  std::string pem;
};

// A deployment setting for the test's life.
struct Setting {
  // The value goes in through the process environment, under the name BuildSettings derives from
  // the setting's name, and replaces a value already there. It has to be in place before the code
  // under test reads the setting.
  Setting(const char* name, const std::string& value) : env(BuildSettings::environmentName(name)) {
    setenv(env.c_str(), value.c_str(), 1);
  }
  // Removes the variable and doesn't bring back an earlier value. When a test nests a second
  // Setting of the same name, the outer value is not in force again after the inner one ends.
  ~Setting() { unsetenv(env.c_str()); }
  std::string env;
};

// Makes a JSON export template of project p1. The delivery is the part that counts here: the
// wizard refuses zipArchive and takes gitRepository.
ExportTemplateViewModel rule(const std::string& id, const std::string& name, ExportFileDelivery delivery) {
  auto t = ExportTemplateViewModel::initEmpty();
  t.id = id;
  t.projectId = "p1";
  t.name = name;
  t.fileFormat = SupportedExportFile::json;
  t.fileDeliveryOptions.fileDelivery = delivery;
  return t;
}

// Stands in for the export templates list, which stands above these screens.
class RulePicker : public BaseViewController {
 public:
  RulePicker(rx::SchedulerPtr scheduler, std::vector<ExportTemplateViewModel> rules,
             std::function<void(const ExportTemplateViewModel&)> picked)
      : BaseViewController(std::move(scheduler), "RulePicker"), rules_(std::move(rules)), picked_(std::move(picked)) {}

  // The buttons in the order of the rules, for a test to find by text. The picker's view owns
  // them, so these pointers end with the view.
  std::vector<QPushButton*> cards;

  void setupViews() override {
    auto* layout = new QVBoxLayout(view());
    for (const auto& r : rules_) {
      auto* card = new QPushButton(QString::fromStdString(r.name), view());
      layout->addWidget(card);
      cards.push_back(card);
      // The rule is captured by value because the click comes long after the loop variable is
      // gone. With the view as context, the connection ends when the view does.
      QObject::connect(card, &QPushButton::clicked, view(), [this, r] {
        // The list starts to close before it reports its rule, so whatever the wizard does in
        // answer, such as the alert for a zip rule, comes after the dismissal has begun.
        viewWillDismiss();
        dismissOrPop();
        picked_(r);
      });
    }
  }

 private:
  std::vector<ExportTemplateViewModel> rules_;
  std::function<void(const ExportTemplateViewModel&)> picked_;
};

// An active integration of ada's personal account in the organisation and project that the fixture
// sets up. The tests change single fields of it to get their variants.
GitIntegrationViewModel stored(const std::string& id, const std::string& name) {
  auto v = GitIntegrationViewModel::initEmpty();
  v.id = id;
  v.orgId = "o1";
  v.projectId = "p1";
  v.name = name;
  v.accountName = "ada";
  v.gitAccountType = GitAccountType::user;
  v.exportRule = rule("r-git", "Strings to Git", ExportFileDelivery::gitRepository);
  v.isActive = true;
  // Repository 42 and branch main at commit c0 are the same as in the fake host's answers, so a
  // wizard opened to edit this integration finds its stored choices among those offered.
  v.githubIntegration = GithubIntegrationViewModel{
      "Translations", {"l10n"}, "tavrine_l10n", {42, "https://git.example/ada/app", "app", "ada", true, "main"},
      {std::nullopt, std::nullopt, "main", "c0", true, "https://git.example/c0"}, std::nullopt,
      GitMergingStrategy::openPullRequests};
  return v;
}

// Whether a stored value holds the text anywhere inside it.
bool holdsText(const platform::docdb::Value& v, const std::string& text) {
  using T = platform::docdb::Value::Type;
  // A substring is enough for a match, so a token would also be found inside a longer text such as
  // a header or an address.
  if (v.type() == T::String) return v.stringValue().find(text) != std::string::npos;
  if (v.type() == T::Array)
    return std::any_of(v.arrayValue().begin(), v.arrayValue().end(), [&](const auto& e) { return holdsText(e, text); });
  // Only the values of a map are searched, not its keys, and nested maps and arrays are followed
  // to their end. Types other than string, array and map count as not holding the text.
  if (v.type() == T::Map)
    return std::any_of(v.mapValue().begin(), v.mapValue().end(), [&](const auto& e) { return holdsText(e.second, text); });
  return false;
}

QPoint middle(QWidget* w) { return w->rect().center(); }
// Presses and releases in the widget's centre and returns once both events are handled. Slots
// connected directly have then run, which is why many tests look at the next step right after a
// click without waiting.
void click(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, middle(w)); }

// Runs the real screens, adapters and Git services against a backend in the same process, which in
// turn calls a fake Git host over HTTP. Stored integrations take another way, through the provider
// and its own test database. A test puts a screen up with show and then works it by clicks and
// keys; network answers arrive on other queues, so what depends on them is awaited with waitUntil.
class GitScreens : public ::testing::Test {
 protected:
  // Done once, before the first screen is made: the screens need the main scheduler and the named
  // colours. The locale is fixed because several tests look for English words such as "refused" or
  // "wait".
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }

  GitScreens() : db(dbBackend.client("c")) {
    // The settings must be complete before env.make() below builds the backend from them. The fake
    // host serves both as the host's API and as its sign-in site, so its address appears twice.
    env.settings.github = {"1234", appKey.pem, host.url(), "Iv1.client", "client-secret", host.url(), kCallback};
    // The project leads to organisation o1, in which the test's user is a developer. The
    // integrations in these tests use the same two ids.
    env.store->put("projects/p1", {{"organizationId", "o1"}});
    be::test::addMember(*env.store, "dev", "o1", "p1", tavrine::access::Role::developer);
    // ada's installation was connected to o1 through the host's sign-in.
    env.store->put("gitConnections/7", {{"orgId", "o1"}, {"account", "ada"}, {"kind", "user"}});
    // The backend works on the store of env, so a test may still change its documents afterwards.
    // Changed settings, by contrast, take a new backend attached in its place.
    backendClient->attach(std::make_shared<const be::Backend>(env.make()));
    // The backend trades its app key for this installation token before it lists repositories and
    // branches. The wizard test later checks that the token doesn't turn up in the stored
    // integration.
    host.onRequest("POST", "/app/installations/7/access_tokens", [](const platform::http::test::RecordedRequest&) {
      return CannedResponse{201, R"({"token": "ghs_installation", "expires_at": "2026-12-28T00:00:00Z"})"};
    });
    // The id 7 ties three things together: this answer, the seeded connection gitConnections/7 and
    // the path of the token request above.
    host.on("GET", "/users/ada/installation", {200, R"({"id": 7, "account": {"login": "ada"}})"});
    // Two repositories, app before site. The order matters, since the wizard preselects the first
    // and the tests expect "app".
    host.on("GET", "/installation/repositories",
            {200, R"({"total_count": 2, "repositories": [
              {"id": 42, "name": "app", "html_url": "https://git.example/ada/app", "private": true,
               "default_branch": "main", "owner": {"login": "ada"}},
              {"id": 43, "name": "site", "html_url": "https://git.example/ada/site", "private": false,
               "default_branch": "main", "owner": {"login": "ada"}}]})"});
    // Branches are answered for repository 42 only, so a test that chose site would need a route
    // of its own. Main comes first and is therefore the branch preselected in step 6.
    host.on("GET", "/repositories/42/branches",
            {200, R"([{"name": "main", "commit": {"sha": "c0", "url": "https://git.example/c0"}, "protected": true},
                      {"name": "develop", "commit": {"sha": "c1", "url": "https://git.example/c1"}, "protected": false}])"});
  }
  // The order counts: the window goes before the navigation it shows, then the scene handlers that
  // tests registered are dropped. The last line waits for writes still under way, while the
  // database members they use exist.
  ~GitScreens() override {
    window.reset();
    nav.reset();
    SceneRouter::unregisterAll();
    test::waitForPendingWrites(*db.db);
  }

  // What both GitHub services need for a request. They share one backend client and one serial
  // queue, and the id token is ready at once, so no sign-in comes between the wizard and the
  // backend.
  BackendCall call() const {
    BackendCall c;
    c.httpClient = backendClient;
    c.networkingQueue = queue;
    c.networkScheduler = network;
    c.idToken = [] { return rx::Single<std::optional<std::string>>::just(std::string("token-dev")); };
    c.buildConfig = BuildConfig::devDebug;
    c.unknownBuildConfigIsError = true;
    return c;
  }

  // The export templates list as the wizard sees it: a card per rule, which
  // reports its rule and closes the list.
  std::shared_ptr<RulePicker> templates(std::function<void(const ExportTemplateViewModel&)> picked) {
    // One rule of each delivery kind, so a test can have the first refused and the second taken.
    return std::make_shared<RulePicker>(
        generic,
        std::vector{rule("r-zip", "Strings as a zip", ExportFileDelivery::zipArchive),
                    rule("r-git", "Strings to Git", ExportFileDelivery::gitRepository)},
        std::move(picked));
  }

  // A wizard with its real adapter and services; only the ids and the list of export templates are
  // replaced.
  std::shared_ptr<CreateGitIntegrationViewController> wizard() {
    auto adapter = std::make_shared<CreateGitIntegrationAdapter>(
        generic, network, permissions, scope, std::make_shared<test::FixedIds>(),
        std::make_shared<GithubRepoServiceImpl>(call()), std::make_shared<GithubBranchServiceImpl>(call()),
        [](const std::string&, const std::string&) {
          // The lookup of an export template finds none here, so the rule in the form comes from
          // the picker or from the integration being edited.
          return rx::Single<std::optional<ExportTemplateViewModel>>::just(std::nullopt);
        });
    // The closure holds the fixture by pointer. That works because the destructor drops the window
    // and the navigation before the fixture's members go.
    auto screen = std::make_shared<CreateGitIntegrationViewController>(generic, adapter, BuildConfig::devDebug,
                                                                       [this](auto picked) { return templates(std::move(picked)); });
    lastWizard = screen;
    return screen;
  }

  // The factory given to the list makes a new wizard at each call, so a test that opens it twice
  // doesn't see the first one's input.
  std::shared_ptr<IntegrationsViewController> list() {
    auto adapter = std::make_shared<IntegrationsAdapter>(generic, db.networkScheduler, provider, scope, permissions);
    return std::make_shared<IntegrationsViewController>(generic, adapter, [this] { return wizard(); }, nullptr);
  }

  // Puts a screen at the root of a new navigation in a visible window. The size is fixed so that
  // layouts and screenshots don't depend on the screen the test runs on.
  void show(std::shared_ptr<BaseViewController> root) {
    nav = std::make_shared<ui::NavigationController>(root);
    window = std::make_unique<ui::Window>(nav);
    window->resize(900, 640);
    window->makeKeyAndVisible();
  }
  void screenshot(const char* name) { test::saveScreenshot(*window, name); }

  // Null while another screen is on top, so it serves both as the condition to wait for and as the
  // way to get at the wizard.
  CreateGitIntegrationViewController* openWizard() {
    auto* w = dynamic_cast<CreateGitIntegrationViewController*>(nav->topViewController());
    return w;
  }
  // Null when the screen presents nothing or presents something other than an alert.
  ui::AlertController* alertOn(ui::ViewController& screen) {
    return dynamic_cast<ui::AlertController*>(screen.presentedViewController());
  }
  // Presses the button with the given title and waits until the alert is gone, so that a following
  // alertOn can't pick up the old one. A failed ASSERT leaves only this helper, not the test that
  // called it.
  void closeAlert(ui::ViewController& screen, const std::string& action = localized("common_ok")) {
    auto* alert = alertOn(screen);
    ASSERT_TRUE(alert);
    QPushButton* button = alert->buttonFor(action);
    ASSERT_TRUE(button);
    click(button);
    ASSERT_TRUE(test::waitUntil([&] { return screen.presentedViewController() == nullptr; }));
  }
  // Reads the integrations back through the provider and not from the screen, to see what was
  // stored.
  std::vector<GitIntegrationViewModel> storedIntegrations() {
    DbQueryParams p;
    p.orgId = "o1";
    p.projectId = "p1";
    test::Events<std::vector<GitIntegrationViewModel>> events(provider->fetchEntities(p, false));
    EXPECT_TRUE(events.waitForValues(1));
    // The fetch goes on giving values as the records change. After the first, 100 ms are left for
    // later ones and the last counts, so an early, outdated list isn't taken for the result.
    auto values = events.settle(std::chrono::milliseconds(100));
    return values.empty() ? std::vector<GitIntegrationViewModel>{} : values.back();
  }
  // Walks steps 1 to 4 with an account name and presses verify.
  void walkToVerification(CreateGitIntegrationViewController* w, const char* account) {
    // Only the first step needs waiting for, as it comes with the screen. Steps 2 to 4 are made
    // within the click on the step before, so they are asserted at once.
    ASSERT_TRUE(test::waitUntil([&] { return w->step0View && w->step0View->isVisible(); }));
    click(w->step0View->nextButton);
    ASSERT_TRUE(w->step1View);
    click(w->step1View->stepCompletedButton);
    ASSERT_TRUE(w->step2View);
    // Segment 1 is the personal account, the kind that ada has.
    click(w->step2View->accountTypeSegment->segmentButton(1));
    click(w->step2View->nextButton);
    ASSERT_TRUE(w->step3View);
    // The field may already hold a name from an earlier run or an edited integration, and
    // keyClicks adds to the text that is there.
    w->step3View->accountName->clear();
    QTest::keyClicks(w->step3View->accountName, account);
    // Return starts the verification and the helper ends without its answer. The caller waits for
    // what it expects: step 5, an alert or the connect button.
    QTest::keyClick(w->step3View->accountName, Qt::Key_Return);
  }

  // The two settings stand first among the members: they are in force before the rest is built and
  // are removed only after the rest is gone.
  Setting backendHost{"development.backendHost", std::string(be::kEmbeddedBackendHost)};
  Setting installPage{"development.gitAppInstallationPage", kInstallPage};
  AppKey appKey;
  platform::http::test::FakeServer host;
  be::test::TestBackend env;
  std::shared_ptr<be::InProcessBackendClient> backendClient =
      std::make_shared<be::InProcessBackendClient>(std::make_shared<platform::http::HttpClientImpl>());
  std::shared_ptr<rx::DispatchQueue> queue = rx::DispatchQueue::serial("io.tavrine.queue.network");
  // Built on the queue declared just above. Members are initialised in the order of their
  // declaration, so these two lines must keep theirs.
  rx::SchedulerPtr network = rx::SerialDispatchQueueScheduler::make(queue);
  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("generic"));
  std::shared_ptr<test::SettingsScope> scope = std::make_shared<test::SettingsScope>();
  std::shared_ptr<test::SettingsPermissions> permissions = std::make_shared<test::SettingsPermissions>();
  // The database's backend stands before the client, which the constructor makes from it, and the
  // provider follows because it takes its queues from that client.
  test::Backend dbBackend;
  test::Client db;
  std::shared_ptr<GitIntegrationProvider> provider = std::make_shared<GitIntegrationProvider>(
      db.networkQueue, db.networkScheduler, db.organizations, std::make_shared<test::FakeRemoteSync>());
  std::weak_ptr<CreateGitIntegrationViewController> lastWizard;
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

// The whole path by mouse and typing: from the empty list through nine steps to the stored record.
// Each step is checked twice, once for what it offers when it comes and once for being locked when
// it is done.
TEST_F(GitScreens, WizardWalksEveryStepToAStoredIntegration) {
  auto screen = list();
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  // Section 0 holds the integrations and section 1 the create card. One item in section 1 shows
  // that the list has loaded and that the user may add to it.
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfSections() == 2 && view->numberOfItems(1) == 1; }));
  EXPECT_EQ(view->numberOfItems(0), 0);
  screenshot("git-integrations-empty.png");
  auto* card = dynamic_cast<CreateNewCCell*>(view->cellForItem({1, 0}));
  ASSERT_TRUE(card);
  click(card->createNewButtonContainer);
  ASSERT_TRUE(test::waitUntil([&] { return openWizard() != nullptr; }));
  auto* w = openWizard();

  // 1: GitHub only.
  ASSERT_TRUE(test::waitUntil([&] { return w->step0View && w->step0View->isVisible(); }));
  EXPECT_EQ(w->step0View->companyTypeSegment->numberOfSegments(), 1);
  // The bar's main button is the one that saves at the end; it stays off until the steps are
  // complete.
  EXPECT_FALSE(w->macStyleBottomBar->primaryButton->isEnabled());
  screenshot("git-wizard-1-provider.png");
  click(w->step0View->nextButton);
  // A completed step locks its controls, so its answer can't change under the steps built on it.
  EXPECT_FALSE(w->step0View->nextButton->isEnabled());

  // 2: the installation page, linked and copied.
  ASSERT_TRUE(w->step1View);
  EXPECT_TRUE(w->step1View->instructions->text().contains(QString("href=\"") + kInstallPage));
  click(w->step1View->copyToClipboardButton);
  EXPECT_EQ(ui::Pasteboard::string(), kInstallPage);
  screenshot("git-wizard-2-app.png");
  click(w->step1View->stepCompletedButton);
  EXPECT_FALSE(w->step1View->stepCompletedButton->isEnabled());
  // Copying the link changes no answer, so that button stays usable after the step is done.
  EXPECT_TRUE(w->step1View->copyToClipboardButton->isEnabled());

  // 3: a personal account.
  ASSERT_TRUE(w->step2View);
  click(w->step2View->accountTypeSegment->segmentButton(1));
  screenshot("git-wizard-3-account-type.png");
  click(w->step2View->nextButton);

  // 4: the name needs two characters; Return verifies it with the host.
  ASSERT_TRUE(w->step3View);
  // One character is too few, so verifying stays off. The next keys add to the field: "a" and then
  // "da" make "ada", and with that the button comes on.
  QTest::keyClicks(w->step3View->accountName, "a");
  EXPECT_FALSE(w->step3View->verifyButton->isEnabled());
  QTest::keyClicks(w->step3View->accountName, "da");
  EXPECT_TRUE(w->step3View->verifyButton->isEnabled());
  screenshot("git-wizard-4-account.png");
  QTest::keyClick(w->step3View->accountName, Qt::Key_Return);
  // Checked right after Return, before an answer from the host can be handled: the field is locked
  // as soon as the request starts.
  EXPECT_FALSE(w->step3View->accountName->isEnabled());
  ASSERT_TRUE(test::waitUntil([&] { return w->step4View != nullptr; }));
  EXPECT_TRUE(w->step3View->verifiedLabel->isVisible());
  EXPECT_FALSE(w->step3View->verifyButton->isVisible());

  // 5: the first repository is chosen; the other is in the menu.
  GithubIntStep4View* repos = w->step4View;
  // The host named app first and site second; the button shows the first and the menu holds both.
  EXPECT_EQ(repos->repositorySelector->text(), "app");
  ASSERT_EQ(repos->repositorySelector->menu()->actions().size(), 2);
  EXPECT_TRUE(repos->nextButton->isVisible());
  screenshot("git-wizard-5-repository.png");
  click(repos->nextButton);
  EXPECT_FALSE(repos->repositorySelector->isEnabled());
  // The branches are fetched only now, for the chosen repository, so step 6 has to be waited for.
  ASSERT_TRUE(test::waitUntil([&] { return w->step5View != nullptr; }));

  // 6: the first branch; next once the title and the new branch have two characters.
  GithubIntStep5View* pr = w->step5View;
  EXPECT_EQ(pr->selectBranchButton->text(), "main");
  EXPECT_FALSE(pr->projectNameStack->isVisible());
  EXPECT_FALSE(pr->nextButton->isEnabled());
  QTest::keyClicks(pr->prTitleTextField, "Translations");
  QTest::keyClicks(pr->newBranchTextField, "t");
  // That something stays off can't be waited for, so the test gives the check 50 ms to run and
  // then looks.
  QTest::qWait(50);
  EXPECT_FALSE(pr->nextButton->isEnabled());
  // Adds to the "t" already typed, which makes "tavrine_l10n".
  QTest::keyClicks(pr->newBranchTextField, "avrine_l10n");
  // The doubled comma and the blank are deliberate. The stored labels must be exactly "l10n" and
  // "bot": the empty entry is dropped and the space before "bot" trimmed.
  QTest::keyClicks(pr->labelsTextField, "l10n,, bot");
  ASSERT_TRUE(test::waitUntil([&] { return pr->nextButton->isEnabled(); }));
  screenshot("git-wizard-6-pull-request.png");
  click(pr->nextButton);

  // 7: a zip rule is refused, the Git rule taken.
  ASSERT_TRUE(w->step6View);
  // Opens the list of rules, clicks the card with the given name and waits until the wizard is on
  // top again. It is used twice, as a refused rule leaves the step open for another choice.
  auto pick = [&](const char* name) {
    click(w->step6View->selectTemplateButton);
    ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<RulePicker*>(nav->topViewController()); }));
    auto* picker = static_cast<RulePicker*>(nav->topViewController());
    // The list is told that it was opened from the wizard, so that a click picks a rule.
    EXPECT_EQ(picker->workflow, ViewWorkflow::integrationCreation);
    ASSERT_EQ(picker->cards.size(), 2u);
    for (auto* c : picker->cards)
      if (c->text() == QString::fromUtf8(name)) click(c);
    ASSERT_TRUE(test::waitUntil([&] { return nav->topViewController() == w; }));
  };
  pick("Strings as a zip");
  ASSERT_TRUE(test::waitUntil([&] { return alertOn(*w) != nullptr; }));
  EXPECT_EQ(alertOn(*w)->alertTitle(), localized("title_unsupported_export_rule"));
  closeAlert(*w);
  // The refused rule leaves no trace: the part of the step that shows a chosen rule is still
  // hidden.
  EXPECT_FALSE(w->step6View->templateContainer->isVisible());
  pick("Strings to Git");
  ASSERT_TRUE(test::waitUntil([&] { return w->step6View->templateContainer->isVisible(); }));
  EXPECT_EQ(w->step6View->templateNameLabel->text(), "Strings to Git");
  screenshot("git-wizard-7-export-rule.png");
  click(w->step6View->nextButton);

  // 8: the name, then 9 and save.
  ASSERT_TRUE(w->step7View);
  QTest::keyClicks(w->step7View->integrationNameTextField, "Release delivery");
  screenshot("git-wizard-8-name.png");
  EXPECT_EQ(test::unnamedControls(window.get()).join("; ").toStdString(), "") << "the steps' fields are named by their questions";
  QTest::keyClick(w->step7View->integrationNameTextField, Qt::Key_Return);
  ASSERT_TRUE(w->step8View);
  // Looks for a second effect of the same Return. If the key also reached the save button, the
  // wizard would close within this time.
  QTest::qWait(100);
  EXPECT_EQ(nav->topViewController(), w) << "Return completes the name step only";
  QPushButton* done = w->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(test::waitUntil([&] { return done->isEnabled(); }));
  screenshot("git-wizard-9-done.png");
  // Finished steps stay on the page, so all nine are there at the end.
  EXPECT_EQ(w->steps().size(), 9u);
  click(done);

  // Waits for both effects of saving: the wizard has left and the list shows the new card.
  ASSERT_TRUE(test::waitUntil([&] { return nav->topViewController() == screen.get() && view->numberOfItems(0) == 1; }));
  auto* saved = dynamic_cast<GitIntegrationCell*>(view->cellForItem({0, 0}));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->integrationTitle->text(), "Release delivery");
  EXPECT_EQ(saved->repoValue->text(), "app");
  EXPECT_EQ(saved->sourceBranchValue->text(), "main");
  screenshot("git-integrations-list.png");
  {
    // The create card stands under the integration's card, as wide as it.
    auto* create = dynamic_cast<CreateNewCCell*>(view->cellForItem({1, 0}));
    ASSERT_TRUE(create);
    // The two cards sit in different cells, so their own coordinates can't be compared. Both
    // frames are mapped into the list's viewport first.
    auto frameOf = [&](QWidget* w) { return QRect(w->mapTo(view->viewport(), QPoint()), w->size()); };
    const QRect card = frameOf(saved->cardBackground), add = frameOf(create->createNewButtonContainer);
    EXPECT_EQ(add.left(), card.left());
    EXPECT_EQ(add.width(), card.width());
    // QRect's bottom is the last row inside the rectangle, so a greater top means that the cards
    // don't overlap.
    EXPECT_GT(add.top(), card.bottom());
  }

  // The card shows only part of the integration; the rest, such as the labels and the new branch,
  // is checked on the stored record.
  const auto records = storedIntegrations();
  ASSERT_EQ(records.size(), 1u);
  const auto& r = records.front();
  EXPECT_EQ(r.accountName, "ada");
  EXPECT_EQ(r.gitAccountType, GitAccountType::user);
  EXPECT_TRUE(r.isActive);
  ASSERT_TRUE(r.githubIntegration);
  EXPECT_EQ(r.githubIntegration->repository.id, 42);
  EXPECT_EQ(r.githubIntegration->prNewBranch, "tavrine_l10n");
  EXPECT_EQ(r.githubIntegration->prLabels, (std::vector<std::string>{"l10n", "bot"}));
  EXPECT_EQ(r.exportRule.id, "r-git");
  // The host's installation token stays with the backend.
  EXPECT_FALSE(holdsText(platform::docdb::Value(r.toDbModel().toDictionary()), "ghs_installation"));
}

TEST_F(GitScreens, WithoutTheInstallationPageTheStepSaysSoInPlainWords) {
  // Overrides the fixture's page with an empty one for this test. It has to stand before the
  // wizard is opened, since the step takes its text from the setting.
  Setting none{"development.gitAppInstallationPage", ""};
  auto screen = list();
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfSections() == 2 && view->numberOfItems(1) == 1; }));
  click(dynamic_cast<CreateNewCCell*>(view->cellForItem({1, 0}))->createNewButtonContainer);
  ASSERT_TRUE(test::waitUntil([&] { return openWizard() != nullptr; }));
  auto* w = openWizard();
  ASSERT_TRUE(test::waitUntil([&] { return w->step0View && w->step0View->isVisible(); }));
  click(w->step0View->nextButton);
  ASSERT_TRUE(w->step1View);
  const QString shown = w->step1View->instructions->text();
  // The instructions can hold a link and are therefore HTML, so the expected sentence is escaped
  // in the same way before the two are compared.
  EXPECT_EQ(shown, QString::fromStdString(localized("github_app_installation_page_unknown")).toHtmlEscaped());
  EXPECT_FALSE(shown.contains("href")) << shown.toStdString();
  // A blank on both sides of a comma would be the gap left in a sentence whose address is missing.
  EXPECT_FALSE(shown.contains(" , ")) << shown.toStdString();
  EXPECT_FALSE(w->step1View->copyToClipboardButton->isEnabled()) << "nothing to copy";
  screenshot("git-wizard-2-app-without-its-page.png");
  // The step still goes on: the user can install the app from GitHub.
  click(w->step1View->stepCompletedButton);
  EXPECT_TRUE(w->step2View);
}

// Two failures at different steps, each followed by a look at what the user had entered. The same
// wizard then goes on after the first error and starts again after the second, which shows that
// neither leaves it stuck.
TEST_F(GitScreens, RefusedTokenAndRateLimitShowAPlainErrorAndKeepTheInput) {
  // Replaces the fixture's answer for the same route. The connection in the store still exists, so
  // the refusal comes from the host itself.
  host.on("GET", "/users/ada/installation", {401, R"({"message": "Bad credentials"})"});
  auto w = wizard();
  show(w);
  walkToVerification(w.get(), "ada");
  ASSERT_TRUE(test::waitUntil([&] { return alertOn(*w) != nullptr; }));
  const auto refused = alertOn(*w)->message().value_or("");
  EXPECT_NE(refused.find("refused"), std::string::npos) << refused;
  test::saveScreenshot(*alertOn(*w)->view()->window(), "git-wizard-refused.png");
  closeAlert(*w);
  // After the alert the step is as it was before verifying: the name is still there and the field
  // and button work again.
  EXPECT_EQ(w->step3View->accountName->text(), "ada");
  EXPECT_TRUE(w->step3View->accountName->isEnabled());
  EXPECT_TRUE(w->step3View->verifyButton->isEnabled());
  EXPECT_FALSE(w->step4View);

  // Accepted now; the branches are rate-limited.
  host.on("GET", "/users/ada/installation", {200, R"({"id": 7, "account": {"login": "ada"}})"});
  // The answer carries a Retry-After of 3600 seconds, and the message has to tell the user to
  // wait.
  host.on("GET", "/repositories/42/branches", {429, R"({"message": "rate limit"})", "application/json", {{"Retry-After", "3600"}}});
  // Verifying again without typing shows that the kept name is really used and not only displayed.
  click(w->step3View->verifyButton);
  ASSERT_TRUE(test::waitUntil([&] { return w->step4View != nullptr; }));
  click(w->step4View->nextButton);
  ASSERT_TRUE(test::waitUntil([&] { return alertOn(*w) != nullptr; }));
  const auto limited = alertOn(*w)->message().value_or("");
  EXPECT_NE(limited.find("wait"), std::string::npos) << limited;
  test::saveScreenshot(*alertOn(*w)->view()->window(), "git-wizard-rate-limited.png");
  closeAlert(*w);
  EXPECT_TRUE(w->step4View->nextButton->isEnabled());
  EXPECT_TRUE(w->step4View->repositorySelector->isEnabled());
  // The form, not only the view, must still hold the repository and the account, since the next
  // attempt and the restart are filled from it.
  ASSERT_TRUE(w->adapter->form().selectedRepo);
  EXPECT_EQ(w->adapter->form().selectedRepo->name, "app");
  EXPECT_EQ(w->adapter->form().accountOwnersName, "ada");
  EXPECT_FALSE(w->step5View);

  // A restart starts again at step 1 with the choices kept.
  w->didRequestToRestartProcess(nullptr);
  // The restart removes the views of the later steps but not the form behind them, so each step
  // that comes back shows its former choice.
  ASSERT_EQ(w->steps().size(), 1u);
  EXPECT_FALSE(w->step4View);
  click(w->step0View->nextButton);
  click(w->step1View->stepCompletedButton);
  EXPECT_EQ(w->step2View->accountTypeSegment->selectedSegmentIndex(), 1);
  click(w->step2View->nextButton);
  EXPECT_EQ(w->step3View->accountName->text(), "ada");
  EXPECT_TRUE(w->step3View->verifyButton->isEnabled());
}

// Plays both sides of connecting an account: the wizard, which opens a sign-in page and waits, and
// the browser, which follows the redirects to the backend's confirmation. Only then does verifying
// a second time lead on.
TEST_F(GitScreens, AnAccountNotYetConnectedIsConnectedBySigningInWithTheHost) {
  // Takes away the seeded connection. The backend reads the same store, so it needn't be attached
  // again to find the account unconnected.
  env.store->docs.erase("gitConnections/7");
  // The host's sign-in: the code of ada's admin buys a token that reaches ada's installation.
  host.onRequest("POST", "/login/oauth/access_token", [](const platform::http::test::RecordedRequest& r) {
    // Both the person's code and the app's client secret have to be in the request. Otherwise the
    // host answers as GitHub does, with status 200 and an error in the body.
    if (r.body.find("code=ada-code") == std::string::npos || r.body.find("client_secret=client-secret") == std::string::npos)
      return CannedResponse{200, R"({"error": "bad_verification_code"})"};
    return CannedResponse{200, R"({"access_token": "ghu_ada", "token_type": "bearer"})"};
  });
  host.onRequest("GET", "/user/installations", [](const platform::http::test::RecordedRequest& r) {
    // The installations are listed only for the token bought with the code, so this passes only if
    // the backend uses that one and not its own app's.
    if (r.header("Authorization").value_or("") != "Bearer ghu_ada") return CannedResponse{401, R"({"message": "Bad credentials"})"};
    return CannedResponse{200, R"({"total_count": 1, "installations": [{"id": 7, "account": {"login": "ada", "id": 1001, "type": "User"}, "suspended_at": null}]})"};
  });
  // Signed in as the personal account itself, who manages its installation.
  host.on("GET", "/user", {200, R"({"login": "ada", "id": 1001, "type": "User"})"});
  auto w = wizard();
  std::vector<std::string> opened;
  // Takes the place of opening a browser and notes the address, which the test then follows
  // itself.
  w->openSignInPage = [&](const std::string& url) { opened.push_back(url); };
  show(w);
  walkToVerification(w.get(), "ada");
  auto* step = w->step3View.data();
  // The answer that the account isn't connected comes from the backend, so the button appears only
  // after a moment.
  ASSERT_TRUE(test::waitUntil([&] { return step->connectButton->isVisible(); }));
  EXPECT_FALSE(alertOn(*w)) << "not connected is a step of the wizard, not an error";
  EXPECT_TRUE(step->connectLabel->text().contains("ada is not connected"));
  // The window's focus widget: the window need not be the active one for that.
  EXPECT_EQ(step->window()->focusWidget(), step->connectButton.data());
  EXPECT_FALSE(step->connectButton->accessibleName().isEmpty());
  // Verifying stays possible, because pressing it again is how the user goes on after signing in.
  EXPECT_TRUE(step->verifyButton->isEnabled());
  EXPECT_FALSE(w->step4View);
  screenshot("git-wizard-4-not-connected.png");

  // Space on the focused button opens the host's sign-in in the browser.
  QTest::keyClick(step->connectButton, Qt::Key_Space);
  ASSERT_TRUE(test::waitUntil([&] { return !opened.empty(); }));
  ASSERT_EQ(opened.size(), 1u);
  // The backend's own address, which binds the sign-in to the browser that opens it.
  EXPECT_EQ(opened[0].rfind(std::string(kCallback) + "/open?", 0), 0u) << opened[0];
  EXPECT_TRUE(step->connectLabel->text().contains("browser"));
  screenshot("git-wizard-4-sign-in-opened.png");
  // A second backend made from the same settings and store as the one the wizard talks to. The
  // requests below go straight to it, in the place of the browser.
  const auto backend = env.make();
  be::BackendRequest opening;
  opening.path = "/api/github/v1/connections/callback/open";
  // Everything after the question mark is passed on unchanged, so the backend sees the query
  // exactly as it wrote it.
  opening.query = opened[0].substr(opened[0].find('?') + 1);
  const auto sent = backend.handle(opening);
  // The backend answers with a redirect to the host and a cookie. The cookie marks this browser,
  // and the later requests must bring it along.
  ASSERT_EQ(sent.status, 303) << sent.body;
  const std::string signIn = platform::http::findHeader(sent.headers, "Location").value_or("");
  EXPECT_EQ(signIn.rfind(host.url() + "/login/oauth/authorize?", 0), 0u) << signIn;
  std::string cookie = platform::http::findHeader(sent.headers, "Set-Cookie").value_or("");
  // A browser sends back only the name and value, so the attributes from the first semicolon on
  // are cut off.
  cookie = cookie.substr(0, cookie.find(';'));

  // The browser comes back to the backend with the host's code and the state.
  const auto at = signIn.find("state=");
  ASSERT_NE(at, std::string::npos);
  // "state=" has six characters, so the value begins at at + 6 and runs to the next "&". If none
  // follows, find gives npos and substr stops at the end of the text.
  const std::string state = signIn.substr(at + 6, signIn.find('&', at) - at - 6);
  be::BackendRequest back;
  back.path = "/api/github/v1/connections/callback";
  back.query = "code=ada-code&state=" + state;
  back.headers = {{"Cookie", cookie}};
  const auto asked = backend.handle(back);
  // Coming back isn't enough to connect the account: the answer is a page that asks for
  // confirmation.
  ASSERT_EQ(asked.status, 200) << asked.body;
  // The signed-in person confirms the organisation the page names.
  const std::string mark = "name=\"confirmation\" value=\"";
  const auto from = asked.body.find(mark);
  ASSERT_NE(from, std::string::npos) << asked.body;
  be::BackendRequest confirm;
  confirm.method = platform::http::Method::post;
  confirm.path = "/api/github/v1/connections/callback/confirm";
  confirm.headers = {{"Cookie", cookie}};
  // Cuts the hidden field's value out of the page, from the end of the mark to the next quote, and
  // sends it back as a form would.
  confirm.body = "confirmation=" + asked.body.substr(from + mark.size(), asked.body.find('"', from + mark.size()) - from - mark.size());
  const auto page = backend.handle(confirm);
  ASSERT_EQ(page.status, 200) << page.body;

  // The same button and name as before; the account is connected now, so the step completes and
  // the offer to connect goes away.
  click(step->verifyButton);
  ASSERT_TRUE(test::waitUntil([&] { return w->step4View != nullptr; }));
  EXPECT_FALSE(step->connectButton->isVisible());
  EXPECT_TRUE(step->verifiedLabel->isVisible());
}

TEST_F(GitScreens, ABackendWithoutGitSettingsSaysSoWithoutCallingItUnexpected) {
  // Empties the app's id, key and sign-in data and leaves only the host's address, like a backend
  // that was never set up for Git.
  env.settings.github = {"", "", host.url(), "", "", host.url(), ""};
  // The backend attached by the fixture was made with the full settings, so a new one has to take
  // its place.
  backendClient->attach(std::make_shared<const be::Backend>(env.make()));
  auto w = wizard();
  show(w);
  walkToVerification(w.get(), "ada");
  ASSERT_TRUE(test::waitUntil([&] { return alertOn(*w) != nullptr; }));
  const auto message = alertOn(*w)->message().value_or("");
  EXPECT_NE(message.find("Git delivery is not set up"), std::string::npos) << message;
  // The text for unexpected errors must not appear in the message either, as a missing setup is a
  // known state with its own explanation.
  EXPECT_EQ(message.find(localized("unexpected_error")), std::string::npos) << message;
  test::saveScreenshot(*alertOn(*w)->view()->window(), "git-wizard-backend-not-set-up.png");
  closeAlert(*w);
  EXPECT_EQ(w->step3View->accountName->text(), "ada");
}

// Takes two stored integrations through everything a card offers. They differ on purpose, so that
// host icon, repository and reference flag each show both of their cases.
TEST_F(GitScreens, CardsShowTheirIntegrationAndRunEditAndDeleteIt) {
  // A GitLab integration without GitHub settings: its card must show an empty repository, and its
  // run button must do nothing.
  auto legacy = stored("i2", "Legacy strings");
  legacy.company = GitCompany::gitlab;
  legacy.githubIntegration.reset();
  legacy.useExportRuleAsReference = true;
  for (const auto& v : {stored("i1", "Android strings"), legacy}) {
    // Each save is waited for before the next begins, so both are stored before the list is
    // opened.
    test::Events<GitIntegrationViewModel> saved(provider->save(v).asObservable());
    ASSERT_TRUE(saved.waitForValues(1));
  }
  std::vector<UserActivity> opened;
  // Takes the place of the progress window: the request to open it is noted and no run starts.
  SceneRouter::registerScene(sceneConfigurationName(SceneActivityType::trackProgress),
                             [&](const UserActivity& activity) { opened.push_back(activity); });
  auto screen = list();
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfSections() == 2 && view->numberOfItems(0) == 2; }));
  // Fetches the card anew at each call, because the list may give another cell after its data
  // changes. For the same reason the tests below don't keep a card.
  auto cardAt = [&](int i) { return dynamic_cast<GitIntegrationCell*>(view->cellForItem({0, i})); };
  ASSERT_TRUE(cardAt(0) && cardAt(1));
  struct Row {
    const char* name;
    const char* icon;
    const char* repo;
    const char* reference;
  };
  const Row rows[] = {{"Android strings", "icon_action_github", "app", "false"},
                      {"Legacy strings", "icon_action_gitlab", "", "true"}};
  for (int i = 0; i < 2; ++i) {
    auto* c = cardAt(i);
    EXPECT_EQ(c->integrationTitle->text(), rows[i].name);
    EXPECT_EQ(c->gitIntegrationIcon->imageName(), rows[i].icon);
    EXPECT_EQ(c->repoValue->text(), rows[i].repo);
    EXPECT_EQ(c->useRuleAsRefValue->text(), rows[i].reference);
    EXPECT_EQ(c->exportRuleValue->text(), "Strings to Git");
    // The captions of the value rows end in a colon; that of the active control doesn't.
    EXPECT_TRUE(c->accountTitle->text().endsWith(':'));
    EXPECT_FALSE(c->isActiveTitle->text().endsWith(':'));
    EXPECT_EQ(c->contextMenuCommands().size(), 3u);
  }
  screenshot("git-integrations-cards.png");

  // A run with GitHub settings opens the progress window; one without does nothing.
  click(cardAt(0)->runButton);
  ASSERT_TRUE(test::waitUntil([&] { return opened.size() == 1; }));
  // Compares the complete set of keys, so an entry too many fails the test just as a missing one
  // does.
  std::set<std::string> keys;
  for (const auto& [key, value] : opened[0].userInfo) keys.insert(key);
  EXPECT_EQ(keys, (std::set<std::string>{"git_integration", "current_project", "current_user"}));
  const auto& bytes = std::get<std::vector<std::uint8_t>>(opened[0].userInfo.at("git_integration"));
  // The integration goes to the other window as encoded bytes; decoding them shows that it was the
  // first card's.
  EXPECT_EQ(platform::plist::decode<GitIntegrationViewModel>(bytes).id, "i1");
  click(cardAt(1)->runButton);
  // Nothing should happen here, so the test waits a fixed time and then checks that the count is
  // still one.
  QTest::qWait(200);
  EXPECT_EQ(opened.size(), 1u);

  // The switch saves the changed copy.
  click(cardAt(0)->isActiveCheckbox);
  // Waits for the stored record and not for the check box, which changes at once with the click.
  ASSERT_TRUE(test::waitUntil([&] {
    auto records = storedIntegrations();
    return !records.empty() && records.front().id == "i1" && !records.front().isActive;
  }));

  // Edit opens the wizard with the stored values; its steps preselect them.
  ASSERT_TRUE(test::waitUntil([&] { return cardAt(0) && !cardAt(0)->isActiveCheckbox->isChecked(); }));
  click(cardAt(0)->editButton);
  ASSERT_TRUE(test::waitUntil([&] { return openWizard() != nullptr; }));
  auto* w = openWizard();
  // The form is filled before any step is walked, so its values come from the card's integration.
  EXPECT_EQ(w->adapter->form().integrationName, "Android strings");
  ASSERT_TRUE(test::waitUntil([&] { return w->step0View && w->step0View->isVisible(); }));
  click(w->step0View->nextButton);
  click(w->step1View->stepCompletedButton);
  EXPECT_EQ(w->step2View->accountTypeSegment->selectedSegmentIndex(), 1);
  click(w->step2View->nextButton);
  EXPECT_EQ(w->step3View->accountName->text(), "ada");
  EXPECT_TRUE(w->step3View->verifyButton->isEnabled());
  // The name is already in the field, but the account is still verified with the host before the
  // repositories come.
  click(w->step3View->verifyButton);
  ASSERT_TRUE(test::waitUntil([&] { return w->step4View != nullptr; }));
  EXPECT_EQ(w->step4View->repositorySelector->text(), "app");
  screenshot("git-wizard-edit.png");

  // Delete asks first: cancel keeps it, delete marks it deleted and closes the wizard.
  ASSERT_TRUE(w->macStyleBottomBar->deleteButton->isVisible());
  click(w->macStyleBottomBar->deleteButton);
  ASSERT_TRUE(test::waitUntil([&] { return alertOn(*w) != nullptr; }));
  EXPECT_EQ(alertOn(*w)->alertTitle(), localized("common_confirm_delete"));
  closeAlert(*w, localized("common_cancel"));
  // Cancel closes only the question; the wizard stays open, and the next click asks again.
  EXPECT_EQ(nav->topViewController(), w);
  click(w->macStyleBottomBar->deleteButton);
  ASSERT_TRUE(test::waitUntil([&] { return alertOn(*w) != nullptr; }));
  click(alertOn(*w)->buttonFor(localized("common_delete")));
  // The deleted integration leaves the list, so the GitLab card moves up to index 0.
  ASSERT_TRUE(test::waitUntil([&] { return nav->topViewController() == screen.get() && view->numberOfItems(0) == 1; }));
  EXPECT_EQ(cardAt(0)->integrationTitle->text(), "Legacy strings");

  // The card's own delete asks on the list.
  cardAt(0)->didRequestToDeleteEntity();
  // This time the question stands on the list, since no wizard is open.
  ASSERT_TRUE(test::waitUntil([&] { return alertOn(*screen) != nullptr; }));
  closeAlert(*screen, localized("common_cancel"));
  QTest::qWait(100);
  EXPECT_EQ(view->numberOfItems(0), 1);
}

// "role name" of a focus told, as a screen reader hears it.
QString heard(const test::AccessibleEventLog::Told& t) { return QStringLiteral("%1 %2").arg(int(t.role)).arg(t.name); }

// Every focus told since the log began names a focused object a screen reader can say:
// no unnamed pane, no object told without its focused state.
void expectEveryFocusNamed(const test::AccessibleEventLog& log, const char* where) {
  // Checks all focus events of the log and not just the last, so a wrong one on the way is found
  // too.
  for (const auto& t : log.focusEvents()) {
    EXPECT_FALSE(t.name.trimmed().isEmpty()) << where << ": unnamed " << int(t.role);
    EXPECT_NE(t.role, QAccessible::Client) << where << ": a pane " << t.name.toStdString();
    EXPECT_TRUE(t.state.focused) << where << ": told unfocused " << heard(t).toStdString();
  }
}

// The list is one Tab stop: the arrows frame each integration card and the create card, each
// told as the focus; Return edits the framed integration, Return and Space open the create card.
TEST_F(GitScreens, TheArrowsFrameTheCardsAndTheCreateCardWhichReturnAndSpaceOpen) {
  test::Events<GitIntegrationViewModel> saved(provider->save(stored("i1", "Android strings")).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  auto screen = list();
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfItems(0) == 1 && view->cellForItem({1, 0}); }));
  const QString createTitle = QString::fromStdString(localized("create_a_new_git_integration_title"));
  const auto backToList = [&] {
    nav->popViewController(false);
    ASSERT_TRUE(test::waitUntil([&] { return nav->topViewController() == screen.get(); }));
  };
  // One round for each key that opens the create card. Each begins from the list with a log of its
  // own, so neither depends on the other's events.
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Space");
    // Qt gives the keyboard focus only within the active window, so it is activated again after
    // each return from the wizard.
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    test::AccessibleEventLog log;
    view->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view, Qt::Key_Down);
    // Moves up until the first integration is framed. The limit of four presses makes a list that
    // doesn't move fail the test instead of hanging it.
    for (int i = 0; i < 4 && view->currentIndexPath() != ui::IndexPath{0, 0}; ++i) QTest::keyClick(view, Qt::Key_Up);
    // The frame inside the list must be told as a focused list item, though the widget with the
    // focus is still the list itself.
    ASSERT_TRUE(test::waitUntil([&] { return log.lastFocus() && log.lastFocus()->role == QAccessible::ListItem; }))
        << (log.lastFocus() ? heard(*log.lastFocus()).toStdString() : "nothing told") << " "
        << (view->currentIndexPath() ? view->currentIndexPath()->section : -1);
    EXPECT_TRUE(log.lastFocus()->name.contains("Android strings")) << log.lastFocus()->name.toStdString();
    QTest::keyClick(view, Qt::Key_Down);
    ASSERT_EQ(view->currentIndexPath(), (ui::IndexPath{1, 0})) << "Down frames the create card";
    ASSERT_TRUE(log.lastFocus());
    EXPECT_EQ(log.lastFocus()->role, QAccessible::ListItem);
    EXPECT_TRUE(log.lastFocus()->name.startsWith(createTitle)) << log.lastFocus()->name.toStdString();
    EXPECT_TRUE(log.lastFocus()->state.focused);
    expectEveryFocusNamed(log, "arrows");
    if (key == Qt::Key_Return) screenshot("git-integrations-create-card-framed.png");
    QTest::keyClick(view, key);
    ASSERT_TRUE(test::waitUntil([&] { return openWizard() != nullptr; }));
    // An empty name shows that the create card opened a new integration and not the framed one.
    EXPECT_FALSE(openWizard()->adapter->form().integrationName.size()) << "a new integration";
    backToList();
  }
  // Return on an integration's card edits it.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  view->setFocus(Qt::TabFocusReason);
  for (int i = 0; i < 4 && view->currentIndexPath() != ui::IndexPath{0, 0}; ++i) QTest::keyClick(view, Qt::Key_Up);
  QTest::keyClick(view, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return openWizard() != nullptr; }));
  EXPECT_EQ(openWizard()->adapter->form().integrationName, "Android strings");
  backToList();

  // Tab from the list goes through the card's own controls, never onto the create card, which
  // is a row of the list; around the window, every stop is named.
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  QWidget* createCard = view->cellForItem({1, 0});
  QWidget* integration = view->cellForItem({0, 0});
  // From here the Tab key moves through real widgets, unlike the arrows, which only move the frame
  // within the list.
  view->setFocus(Qt::TabFocusReason);
  test::AccessibleEventLog log;
  bool crossedTheCard = false;
  // Twenty presses go well beyond the card's few controls, so the walk passes the place where the
  // create card would come.
  for (int i = 0; i < 20; ++i) {
    // The key goes to the widget that has the focus at that moment, as a real key press would.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_FALSE(test::focusIsWithin(createCard)) << "Tab " << i;
    crossedTheCard = crossedTheCard || test::focusIsWithin(integration);
  }
  // Without this the loop would also pass if Tab never entered the list's cards at all.
  EXPECT_TRUE(crossedTheCard);
  expectEveryFocusNamed(log, "Tab");
  // A click on the create card's middle opens it too.
  click(dynamic_cast<CreateNewCCell*>(view->cellForItem({1, 0}))->createNewButtonContainer);
  ASSERT_TRUE(test::waitUntil([&] { return openWizard() != nullptr; }));
}

// The wizard by keys alone, from the list's create card to Done: each step that comes takes the
// keyboard on its first control, told once as the focus; no key leaves the focus nowhere or
// on an unnamed pane; Tab and Backtab around the finished page stop only at named controls.
TEST_F(GitScreens, EveryStepIsWalkedByKeysAndHeardOnItsFirstControl) {
  auto screen = list();
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return view->cellForItem({1, 0}) != nullptr; }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  // Held by pointer so that it can be ended before the wizard is saved and closed; the events of
  // leaving are then not recorded.
  auto log = std::make_unique<test::AccessibleEventLog>();
  view->setFocus(Qt::TabFocusReason);
  QTest::keyClick(view, Qt::Key_Down);
  ASSERT_EQ(view->currentIndexPath(), (ui::IndexPath{1, 0}));
  // Forgets what was told while moving in the list, so the check after opening covers only the
  // wizard's events.
  log->clear();
  QTest::keyClick(view, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return openWizard() != nullptr; }));
  auto* w = openWizard();
  ASSERT_TRUE(test::waitUntil([&] { return w->step0View && w->step0View->isVisible(); }));
  QWidget* github = w->step0View->companyTypeSegment->segmentButton(0);
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == github; }))
      << "opened, the wizard gives the keyboard to the provider's choice";
  ASSERT_TRUE(log->lastFocus());
  // The last event must be about the widget that has the focus, so what is spoken and where the
  // keys go agree.
  EXPECT_EQ(log->lastFocus()->object, github);
  EXPECT_EQ(log->lastFocus()->name, "GitHub");
  expectEveryFocusNamed(*log, "opening");
  EXPECT_EQ(w->step0View->githubIcon->accessibleName(), "GitHub");
  EXPECT_EQ(test::spokenFocus().toStdString(), heard(*log->lastFocus()).toStdString());

  const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
  // Tab to `target` within the wizard.
  const auto tabTo = [&](QWidget* target) {
    // Gives up after 20 presses; the assertion then fails if the control can't be reached by Tab.
    for (int i = 0; i < 20 && QApplication::focusWidget() != target; ++i) press(Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), target);
  };
  // Return on the focused control completes its step: the next one shows with the keyboard on
  // its first control, told once and as focused; nothing else is told on the way.
  const auto completes = [&](Qt::Key key, const std::function<GithubIntStepView*()>& next, const char* step) {
    SCOPED_TRACE(step);
    log->clear();
    press(key);
    // The next step is asked for through a function because its pointer is null until the step is
    // made. The wait ends when the focus is inside that step and the last event told names the
    // same widget.
    ASSERT_TRUE(test::waitUntil([&] {
      GithubIntStepView* s = next();
      return s && QApplication::focusWidget() && s->isAncestorOf(QApplication::focusWidget()) && log->lastFocus() &&
             log->lastFocus()->object == QApplication::focusWidget();
    })) << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing focused");
    expectEveryFocusNamed(*log, step);
    EXPECT_EQ(test::spokenFocus().toStdString(), heard(*log->lastFocus()).toStdString());
  };

  // A fatal failure inside a lambda leaves only the lambda. The macro passes it on, so the test
  // stops here and doesn't go on with the focus in the wrong place.
  ASSERT_NO_FATAL_FAILURE(tabTo(w->step0View->nextButton));
  ASSERT_NO_FATAL_FAILURE(completes(Qt::Key_Return, [&] { return w->step1View.data(); }, "1 to 2"));
  EXPECT_EQ(log->focusEvents().size(), 1u) << "the new step alone is told";
  screenshot("git-wizard-keys-2-app.png");
  EXPECT_EQ(w->step1View->copyToClipboardButton->accessibleName().toStdString(), localized("copy_installation_link"));
  ASSERT_NO_FATAL_FAILURE(tabTo(w->step1View->stepCompletedButton));
  ASSERT_NO_FATAL_FAILURE(completes(Qt::Key_Space, [&] { return w->step2View.data(); }, "2 to 3"));
  // A personal account: its choice by Tab and Space.
  ASSERT_NO_FATAL_FAILURE(tabTo(w->step2View->accountTypeSegment->segmentButton(1)));
  // Space chooses the segment under the focus without completing the step, which takes the next
  // button.
  press(Qt::Key_Space);
  ASSERT_EQ(w->step2View->accountTypeSegment->selectedSegmentIndex(), 1);
  ASSERT_NO_FATAL_FAILURE(tabTo(w->step2View->nextButton));
  ASSERT_NO_FATAL_FAILURE(completes(Qt::Key_Return, [&] { return w->step3View.data(); }, "3 to 4"));
  EXPECT_EQ(QApplication::focusWidget(), w->step3View->accountName.data()) << "the account's field, not the ?";
  // Typed into the widget that has the focus and not into a named field, so the text arrives only
  // if the step really took the keyboard.
  QTest::keyClicks(QApplication::focusWidget(), "ada");
  // Verified by the host a moment later: the keyboard waits on the spinner, then goes on.
  ASSERT_NO_FATAL_FAILURE(completes(Qt::Key_Return, [&] { return w->step4View.data(); }, "4 to 5"));
  EXPECT_EQ(QApplication::focusWidget(), w->step4View->repositorySelector.data());
  ASSERT_NO_FATAL_FAILURE(tabTo(w->step4View->nextButton));
  ASSERT_NO_FATAL_FAILURE(completes(Qt::Key_Return, [&] { return w->step5View.data(); }, "5 to 6"));
  EXPECT_EQ(QApplication::focusWidget(), w->step5View->selectBranchButton.data());
  // The new branch comes before the title in the Tab order, so the fields are filled in that order
  // to go forward only.
  ASSERT_NO_FATAL_FAILURE(tabTo(w->step5View->newBranchTextField));
  QTest::keyClicks(QApplication::focusWidget(), "tavrine_l10n");
  ASSERT_NO_FATAL_FAILURE(tabTo(w->step5View->prTitleTextField));
  QTest::keyClicks(QApplication::focusWidget(), "Translations");
  // The button comes on a moment after the last key, and Tab would pass over it while it is
  // disabled.
  ASSERT_TRUE(test::waitUntil([&] { return w->step5View->nextButton->isEnabled(); }));
  ASSERT_NO_FATAL_FAILURE(tabTo(w->step5View->nextButton));
  ASSERT_NO_FATAL_FAILURE(completes(Qt::Key_Return, [&] { return w->step6View.data(); }, "6 to 7"));
  EXPECT_EQ(QApplication::focusWidget(), w->step6View->selectTemplateButton.data());
  // The rule from the list it opens (a stand-in here), then on.
  press(Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] { return dynamic_cast<RulePicker*>(nav->topViewController()); }));
  for (auto* c : static_cast<RulePicker*>(nav->topViewController())->cards)
    if (c->text() == "Strings to Git") QTest::keyClick(c, Qt::Key_Space);
  // Waits for the return to the wizard and for the next button too, which shows only once a rule
  // has been taken.
  ASSERT_TRUE(test::waitUntil([&] { return nav->topViewController() == w && w->step6View->nextButton->isVisible(); }));
  window->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() && w->view()->isAncestorOf(QApplication::focusWidget()); }))
      << "back from the rules, the keyboard is in the wizard again";
  ASSERT_NO_FATAL_FAILURE(tabTo(w->step6View->nextButton));
  ASSERT_NO_FATAL_FAILURE(completes(Qt::Key_Return, [&] { return w->step7View.data(); }, "7 to 8"));
  EXPECT_EQ(QApplication::focusWidget(), w->step7View->integrationNameTextField.data());
  // Backtab reaches the question's info button, heard by what it informs about.
  log->clear();
  press(Qt::Key_Backtab);
  ASSERT_EQ(QApplication::focusWidget(), w->step7View->infoButton.data());
  ASSERT_TRUE(log->lastFocus());
  EXPECT_EQ(log->lastFocus()->role, QAccessible::Button);
  EXPECT_EQ(log->lastFocus()->name.toStdString(),
            platform::strings::localizedFormat("more_info_about", {localized("title_integration_name")}));
  press(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), w->step7View->integrationNameTextField.data());
  QTest::keyClicks(QApplication::focusWidget(), "Release delivery");
  ASSERT_NO_FATAL_FAILURE(completes(Qt::Key_Return, [&] { return w->step8View.data(); }, "8 to 9"));
  QPushButton* done = w->macStyleBottomBar->primaryButton;
  // With the last step there is nothing left to fill in, so the keyboard moves on to the save
  // button as soon as that is enabled.
  ASSERT_TRUE(test::waitUntil([&] { return QApplication::focusWidget() == done; })) << "then Done, once it can save";
  EXPECT_EQ(log->lastFocus()->object, done);
  expectEveryFocusNamed(*log, "done");
  screenshot("git-wizard-keys-9-done.png");

  // Every step's info button is heard by the row or step it informs about, with its sentence as
  // the description, not as "?".
  struct Info {
    QToolButton* button;
    const char* subject;
    const char* sentence;
  };
  // Each row names a button, the subject it must be announced with and the sentence it explains.
  // They are checked together at the end, as finished steps stay on the page.
  const Info infos[] = {
      {w->step1View->infoButton, "title_github_apps", "why_do_i_need_to_install_tavrine_github_app"},
      {w->step3View->infoButton, "provide_github_account_name", "github_account_name_verification"},
      {w->step4View->infoButton, "select_repository_name", "one_integration_one_repository_info"},
      {w->step5View->sourceBranchInfoButton, "title_target_branch", "tavrine_integration_pr_target_branch_info"},
      {w->step5View->newBranchInfoButton, "title_new_branch_name", "tavrine_integration_pr_new_branch_info"},
      {w->step5View->prTitleInfoButton, "title_title", "tavrine_integration_pr_title_info"},
      {w->step5View->labelInfoButton, "title_label", "tavrine_integration_pr_label_info"},
      {w->step5View->milestoneInfoButton, "title_project_name", "tavrine_integration_pr_project_info"},
      {w->step6View->infoButton, "select_or_create_export_rule", "tavrine_integration_export_rule_necessary_info"},
      {w->step6View->useRuleAsReferenceInfo, "use_rule_as_reference", "tavrine_integration_export_rule_as_reference_info"},
      {w->step7View->infoButton, "title_integration_name", "tavrine_integration_name_info"},
  };
  for (const Info& info : infos) {
    SCOPED_TRACE(info.subject);
    // Asks the accessibility interface, which is what a screen reader gets, and not the widget's
    // own properties.
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(info.button);
    ASSERT_TRUE(told);
    EXPECT_EQ(told->role(), QAccessible::Button);
    EXPECT_EQ(told->text(QAccessible::Name).toStdString(),
              platform::strings::localizedFormat("more_info_about", {localized(info.subject)}));
    EXPECT_EQ(told->text(QAccessible::Description).toStdString(), localized(info.sentence));
  }
  for (QToolButton* b : w->view()->findChildren<QToolButton*>()) {
    // Skips buttons in hidden parts of the page. isVisibleTo looks at the hiding below the page
    // itself, so a button that is merely scrolled out of sight is still checked.
    if (!b->isVisibleTo(w->view())) continue;
    EXPECT_NE(QAccessible::queryAccessibleInterface(b)->text(QAccessible::Name), "?") << "a ? unnamed";
  }

  // Around the window both ways: only named controls, never the page itself.
  for (const Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
    SCOPED_TRACE(key == Qt::Key_Tab ? "Tab" : "Backtab");
    log->clear();
    // Forty presses are meant to take the focus around the window and past its end in each
    // direction; it must not get lost or stop on the scroll area.
    for (int i = 0; i < 40; ++i) {
      press(key);
      ASSERT_TRUE(QApplication::focusWidget()) << "after " << i;
      EXPECT_NE(QApplication::focusWidget(), w->mainScrollView.data());
    }
    expectEveryFocusNamed(*log, "around");
  }
  log.reset();
  // Done by Return saves it.
  done->setFocus(Qt::OtherFocusReason);
  press(Qt::Key_Return);
  // Saving by key must have the same result as by mouse: the wizard leaves and the list shows the
  // new integration.
  ASSERT_TRUE(test::waitUntil([&] { return nav->topViewController() == screen.get() && view->numberOfItems(0) == 1; }));
}

// A user who may only read sees the same card with its controls off and without commands, and gets
// no way to create an integration.
TEST_F(GitScreens, ReaderSeesTheCardsWithoutTheirControls) {
  test::Events<GitIntegrationViewModel> saved(provider->save(stored("i1", "Android strings")).asObservable());
  ASSERT_TRUE(saved.waitForValues(1));
  // Set before the list is made, so the screen comes up with the reading right from the start.
  permissions->mayWrite = false;
  auto screen = list();
  show(screen);
  ui::CollectionView* view = screen->mainCollectionView;
  ASSERT_TRUE(test::waitUntil([&] { return view->numberOfSections() == 2 && view->numberOfItems(0) == 1; }));
  // Section 1 still exists but is empty: the create card is left out and not merely disabled.
  EXPECT_EQ(view->numberOfItems(1), 0);
  auto* card = dynamic_cast<GitIntegrationCell*>(view->cellForItem({0, 0}));
  ASSERT_TRUE(card);
  for (QWidget* control : std::initializer_list<QWidget*>{card->isActiveCheckbox, card->editButton, card->runButton})
    EXPECT_FALSE(control->isEnabled());
  EXPECT_TRUE(card->contextMenuCommands().empty());
  // The bar's add button, unlike the create card, stays in place and is disabled.
  ASSERT_TRUE(screen->addNewBarButton);
  EXPECT_FALSE(screen->addNewBarButton->isEnabled());
}

}  // namespace git_screens_tests
}  // namespace tavrine
