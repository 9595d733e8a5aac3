// The batch machine-translation screens in a window: setting up a job and
// running it from the screen through the real backend in this process (a
// local fake server plays the translation provider) down to the stored values,
// cancelling it, a failing job and the results screen's blocks.

#include <gtest/gtest.h>

#include <QLabel>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <condition_variable>
#include <mutex>
#include <nlohmann/json.hpp>

#include "Tavrine/scope/tests/AdapterServices.h"
#include "Tavrine/modules/batch_translate/adapters/tests/KeyStoreFixture.h"
#include "Tavrine/modules/batch_translate/jobs/ChainedBatchJobCreator.h"
#include "Tavrine/modules/batch_translate/payloads/MtTestFixture.h"
#include "Tavrine/batch_translate/providers/LanguageConverters.h"
#include "Tavrine/modules/batch_translate/requests/TranslationJson.h"
#include "Tavrine/modules/batch_translate/screens/BatchResultViewController.h"
#include "Tavrine/modules/batch_translate/screens/BatchTranslateViewController.h"
#include "Tavrine/modules/batch_translate/screens/ProgressViewController.h"
#include "Tavrine/modules/batch_translate/service/BatchTranslateServiceImpl.h"
#include "Tavrine/modules/batch_translate/service/ServiceTestSupport.h"
#include "Tavrine/modules/batch_translate/statistics/BatchStatistics.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "platform/backend/Backend.h"
#include "platform/backend/InProcessBackendClient.h"
#include "platform/backend/tests/BackendTestSupport.h"
#include "platform/http/HttpClientImpl.h"
#include "platform/rx/ConcurrentScheduler.h"
#include "platform/strings/Strings.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"
#include "platform/json/ParseJson.h"

namespace tavrine {
namespace {
namespace screens {

namespace rx = platform::rx;
namespace ui = platform::ui;
using nlohmann::json;
using platform::strings::localized;
using Section = BatchTranslateSection;
// The backend is given only the fake server's base URL, so the handlers must be registered under
// the path that the backend appends to it.
constexpr const char* kProviderPath = "/language/translate/v2";

// Rounds to whole percent, so 0.256 becomes "26 %", and ignores the locale, which keeps the
// progress text the same on every machine.
class Percent : public PercentFormatter {
 public:
  std::string format(double value) const override { return std::to_string(std::lround(value * 100)) + " %"; }
};

// Stands in for the project's key list and ignores both arguments. The member is read when the
// screen asks, so a test has to change it before opening the screen.
class FixedKeys : public ProjectKeysSource {
 public:
  std::vector<TranslationKeyViewModel> keys;
  rx::Observable<std::vector<TranslationKeyViewModel>> keysWithAttributes(const std::string&, const std::string&) override {
    return rx::Observable<std::vector<TranslationKeyViewModel>>::just(keys);
  }
};

// Holds every batch request until the test opens the gate.
struct Gate {
  // Guards open and waiting, which are touched by the thread answering a request and by the test's
  // thread.
  std::mutex mutex;
  std::condition_variable changed;
  bool open = false;
  int waiting = 0;
  // Called from the server's handler: counts the request, then blocks until the gate is open. The
  // predicate covers spurious wake-ups and a gate opened beforehand, in which case the request
  // goes straight through.
  void pass() {
    std::unique_lock lock(mutex);
    ++waiting;
    changed.notify_all();
    changed.wait(lock, [&] { return open; });
  }
  // The gate stays open from here on, so batches sent later are not held.
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
  // The count is never lowered, so this says that a request has arrived at some time, not that one
  // is blocked right now. Tests poll it to know that the job is under way.
  bool hasWaiter() {
    std::lock_guard lock(mutex);
    return waiting > 0;
  }
};

// The translation provider behind the backend: every text translated as
// "<target>:<text>".
json providerAnswer(const std::string& requestBody) {
  // Gives one answer per entry of q, in the same order. With target "fr" and q holding "Hello 0",
  // the answer is "fr:Hello 0", so a stored value shows both the language and the text it was made
  // from.
  const json body = platform::parseJson(requestBody);
  json translations = json::array();
  for (const auto& text : body["q"]) translations.push_back({{"translatedText", body["target"].get<std::string>() + ":" + text.get<std::string>()}});
  return {{"data", {{"translations", translations}}}};
}

// Wires the chain from screen to store: screens, adapters and service run as in the program,
// requests go to a real backend in this process, and that backend calls the fake server over HTTP.
// Each test registers the provider's answer, opens the screen and then checks the store or the
// screen on top.
class BatchScreensTest : public test::KeyStoreFixture {
 protected:
  // Runs once before the first test, so that the scheduler and the colours are in place before any
  // screen is built.
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
  }

  void SetUp() override {
    // The base set-up comes first, because the store(k) calls below go through the base fixture.
    KeyStoreFixture::SetUp();
    // The settings object was built from project before this line, which is why the backend record
    // below takes its id from settings and not from this variable.
    project.id = "P";
    // One serial queue serves both as the service's queue and behind its scheduler, so the
    // service's work on it runs one step at a time.
    auto queue = rx::DispatchQueue::serial("io.tavrine.queue.network.service");
    // The program's client reaches the real backend in this process; the
    // fake server plays the provider behind it.
    platform::backend::test::addMember(*records, "1", "org-1", "", tavrine::access::Role::owner);
    // The job names the project its settings hold.
    records->put("projects/" + settings->project.id,
                 {{"organizationId", "org-1"}, {"googleCloudLabel", project.googleCloudLabel}});
    platform::backend::BackendSettings backendSettings;
    backendSettings.google.apiKey = "google-key";
    backendSettings.google.url = server.url();
    platform::backend::BackendServices services;
    // Accepts a single token and maps it to user "1", the same id that was added as owner of org-1
    // above. If the two differed, the backend would not find the caller among the members.
    services.verifyIdToken = [](const std::string& token) {
      if (token != "id-token-1") throw std::runtime_error("invalid token");
      return std::string("1");
    };
    services.store = records;
    // A real HTTP client, so the backend's calls to the provider travel to the fake server's URL.
    services.http = std::make_shared<platform::http::HttpClientImpl>();
    // Until a backend is attached, the in-process client has nothing to hand the requests to; this
    // makes it the other end of the service's calls.
    http->attach(std::make_shared<platform::backend::Backend>(backendSettings, services));
    service = std::make_shared<BatchTranslateServiceImpl>(
        queue, rx::SerialDispatchQueueScheduler::make(queue), http, std::make_shared<mt_testing::FixedIdToken>(),
        BatchTranslateServiceImpl::Parsers{std::make_shared<GoogleTranslateResponseParserImpl>(),
                                           std::make_shared<DeeplTranslateResponseParserImpl>(),
                                           std::make_shared<ChatGptTranslateResponseParserImpl>()},
        mt_testing::payloadGenerator(project));
    // Makes k0 to k2 with the texts "Hello 0" to "Hello 2". Each key goes to two places: the
    // store, where the job's results are written and checked, and the source from which the screen
    // lists its keys.
    for (int i = 0; i < 3; ++i) {
      auto k = mt_testing::key("k" + std::to_string(i), "Hello " + std::to_string(i));
      k.key = AttributedText("greeting_" + std::to_string(i));
      k.projectId = project.id;
      k.bucket = i;
      store(k);
      keys->keys.push_back(k);
    }
  }
  void TearDown() override {
    // Opened first, since a test that stops at a failed assertion may leave a request blocked in
    // pass, and that thread could then never finish. The window goes before the navigation
    // controller it shows.
    gate.release();
    window.reset();
    nav.reset();
  }

  void answerThroughGate() {
    // Each batch is held before its answer is built, so a test can look at the progress screen, or
    // cancel, while the job is surely unfinished.
    server.onRequest("POST", kProviderPath, [this](const platform::http::test::RecordedRequest& request) {
      gate.pass();
      return platform::http::test::CannedResponse{200, providerAnswer(request.body).dump()};
    });
  }

  // Reads service at the moment of the call, so a test may replace it as long as it does so before
  // pressing Start. The creator is kept in the fixture so that the cancel test can query its
  // progress.
  std::shared_ptr<ProgressViewController> makeProgressScreen() {
    creator = std::make_shared<ChainedBatchJobCreatorImpl>(service, networkScheduler, std::make_shared<Percent>());
    creator->setDelayBetweenBatches(10);
    auto adapter = std::make_shared<ProgressAdapter>(generic, networkScheduler, settings, permissions, creator, writer,
                                                     std::make_shared<Percent>());
    // A local copy, so the nested factories hold the scheduler itself and do not depend on the
    // fixture.
    auto scheduler = generic;
    return std::make_shared<ProgressViewController>(generic, adapter, [scheduler] {
      return std::make_shared<BatchResultViewController>(
          scheduler, [scheduler](const std::vector<FailedTranslateResponse>& failed) {
            return makeFailedKeysScreen(scheduler, failed);
          });
    });
  }

  std::shared_ptr<BatchTranslateViewController> makeBatchScreen() {
    auto adapter = std::make_shared<BatchTranslateAdapter>(
        generic, networkScheduler, settings, permissions, std::make_shared<GoogleLanguageConverterImpl>(),
        std::make_shared<DeeplLanguageConverterImpl>(), std::make_shared<ChatGptLanguageConverterImpl>(), keys,
        std::make_shared<BatchStatisticsCalculatorImpl>(std::make_shared<mt_testing::FixedTranslatability>(),
                                                        rx::ConcurrentScheduler::make(keysIo)),
        writer);
    // The progress factory runs only when the screen needs it and stores its result in progress.
    // That pointer is therefore null until a job starts, and the waits below test it first. The
    // debug configuration is what brings out the erase button.
    auto screen = std::make_shared<BatchTranslateViewController>(
        generic, adapter, [this] { return progress = makeProgressScreen(); }, nullptr,
        BuildConfig(BuildConfig::devDebug));
    // Has to be set before applyWorkflowToAdapters, which passes it on.
    screen->workflow = ViewWorkflow::manageEntity;
    screen->applyWorkflowToAdapters();
    // Leaves keysAfterJob empty unless the screen reports updated keys, so the cancelled and
    // failed jobs can be told from one that returned an empty list.
    screen->didFinishUpdatingTranslationKeysObserver = [this](const std::vector<TranslationKeyViewModel>& after) {
      keysAfterJob = after;
    };
    return screen;
  }

  // Puts the screen in a real window, because isVisible is true for a widget only when its
  // ancestors are shown too.
  void show(std::shared_ptr<ui::ViewController> root, QSize size = {900, 720}) {
    nav = std::make_shared<ui::NavigationController>(root);
    window = std::make_unique<ui::Window>(nav);
    window->resize(size);
    window->makeKeyAndVisible();
  }

  std::shared_ptr<BatchTranslateViewController> openBatchScreen() {
    auto screen = makeBatchScreen();
    show(screen);
    // Keys and statistics load asynchronously, and Start is enabled only afterwards; clicking
    // earlier would do nothing. On a timeout the check fails, but the screen is still returned.
    EXPECT_TRUE(test::waitUntil([&] { return screen->macStyleBottomBar->primaryButton->isEnabled(); }));
    return screen;
  }

  // Null when there is no navigation stack or another screen is on top, so it can be polled. The
  // pointer is borrowed from the stack and holds only while the screen stays there.
  BatchResultViewController* resultsOnTop() const {
    return nav ? dynamic_cast<BatchResultViewController*>(nav->topViewController()) : nullptr;
  }

  platform::http::test::FakeServer server;  // the translation provider
  mt_testing::DevelopmentBackend backendHost{std::string(platform::backend::kEmbeddedBackendHost)};
  std::shared_ptr<platform::backend::test::MemoryStore> records = std::make_shared<platform::backend::test::MemoryStore>();
  std::shared_ptr<platform::backend::InProcessBackendClient> http =
      std::make_shared<platform::backend::InProcessBackendClient>(std::make_shared<platform::http::HttpClientImpl>());
  // Declared before settings, whose initialiser reads it; members are initialised in order of
  // declaration.
  ProjectViewModel project = mt_testing::project();
  std::shared_ptr<test::FixedSettings> settings = std::make_shared<test::FixedSettings>(project);
  std::shared_ptr<test::FixedPermissions> permissions = std::make_shared<test::FixedPermissions>();
  rx::SchedulerPtr generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  std::shared_ptr<rx::DispatchQueue> keysIo = rx::DispatchQueue::concurrent("io.tavrine.queue.keys_io");
  std::shared_ptr<FixedKeys> keys = std::make_shared<FixedKeys>();
  std::shared_ptr<BatchTranslateServiceImpl> service;
  std::shared_ptr<ChainedBatchJobCreatorImpl> creator;
  std::shared_ptr<ProgressViewController> progress;
  std::optional<std::vector<TranslationKeyViewModel>> keysAfterJob;
  Gate gate;
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
};

TEST_F(BatchScreensTest, StartsAJobFromTheScreenAndStoresTheTranslations) {
  answerThroughGate();
  auto screen = openBatchScreen();
  ui::CollectionView& list = *screen->mainCollectionView;
  // Both target languages offered and preselected, the three providers, the debug-only erase button.
  // The list's snapshot comes in a turn of its own, which may follow the button's.
  EXPECT_TRUE(test::waitUntil([&] { return list.numberOfItems(static_cast<int>(Section::projectLanguages)) == 2; }));
  // The start section of the list is empty in this layout, because Start is in the bottom bar.
  EXPECT_EQ(list.numberOfItems(static_cast<int>(Section::translationProvider)), 3);
  EXPECT_EQ(list.numberOfItems(static_cast<int>(Section::startTranslateButton)), 0);
  EXPECT_TRUE(screen->macStyleBottomBar->deleteButton->isVisible());
  EXPECT_EQ(screen->macStyleBottomBar->primaryButton->text().toStdString(), localized("title_start"));
  test::saveScreenshot(*window, "batch-translate.png");

  screen->macStyleBottomBar->primaryButton->click();
  // A held request proves that the job has reached the provider. This is an assertion because the
  // lines below dereference progress.
  ASSERT_TRUE(test::waitUntil([&] { return progress && gate.hasWaiter(); }));
  EXPECT_EQ(nav->topViewController(), progress.get());
  EXPECT_EQ(progress->titleLabel->text().toStdString(), localized("progress_translating"));
  QTest::qWait(500);  // the push's animation
  test::saveScreenshot(*window, "batch-progress.png");
  gate.release();

  ASSERT_TRUE(test::waitUntil([&] { return resultsOnTop() != nullptr; }));
  EXPECT_GT(progress->progressView->value(), 0);  // the batches' reports reached the bar
  // phrase reads from the store, so this shows that the values were written and not merely
  // displayed. Key k1, for example, must hold "fr:Hello 1" and "de:Hello 1".
  for (int i = 0; i < 3; ++i) {
    const std::string id = "k" + std::to_string(i);
    EXPECT_EQ(phrase(id, "fr|~|one"), "fr:Hello " + std::to_string(i));
    EXPECT_EQ(phrase(id, "de|~|one"), "de:Hello " + std::to_string(i));
  }
  ASSERT_TRUE(keysAfterJob);
  EXPECT_EQ(keysAfterJob->size(), 3u);
  EXPECT_EQ(progress->progressView->value(), progress->progressView->maximum());
  auto* results = resultsOnTop();
  // Three keys in two languages make six translations.
  EXPECT_TRUE(results->numberOfTranslationsPerformedLabel->text().contains("6"));
  EXPECT_FALSE(results->numberOfFailuresContainer->isVisible());
  QTest::qWait(500);
  test::saveScreenshot(*window, "batch-results.png");
}

TEST_F(BatchScreensTest, CancellingClosesTheProgressAndWritesNothing) {
  answerThroughGate();
  auto screen = openBatchScreen();
  screen->macStyleBottomBar->primaryButton->click();
  // Waits for a request in flight, so that the cancel meets a running job and not one yet to
  // start.
  ASSERT_TRUE(test::waitUntil([&] { return progress && gate.hasWaiter(); }));
  QPushButton* cancel = progress->macStyleBottomBar->cancelButton;
  EXPECT_EQ(cancel->text().toStdString(), localized("common_cancel"));
  cancel->click();
  // Checked right after the click without waiting: cancelling marks the progress at once, while
  // the screen closes in a later turn.
  EXPECT_TRUE(creator->batchProgress()->isCancelled());
  EXPECT_TRUE(test::waitUntil([&] { return nav->topViewController() == screen.get(); }));
  // Lets the provider's answer arrive after the cancel, the case in which a late result could
  // still be written.
  gate.release();
  // Something that must not happen cannot be polled for, so the late answer gets a fixed time to
  // do harm before the checks.
  QTest::qWait(300);
  EXPECT_EQ(nav->topViewController(), screen.get());
  EXPECT_FALSE(keysAfterJob);
  // The text phrase gives for a value that is not there.
  EXPECT_EQ(phrase("k0", "fr|~|one"), "<no value>");
}

TEST_F(BatchScreensTest, AFailedJobShowsItsErrorAndAWayBack) {
  // The provider refuses the backend's key: the whole job fails.
  server.on("POST", kProviderPath, {403, R"({"error": {"message": "API key not valid"}})"});
  auto screen = openBatchScreen();
  screen->macStyleBottomBar->primaryButton->click();
  ASSERT_TRUE(test::waitUntil([&] { return progress && progress->errorContainer->isVisible(); }));
  // The wording comes from the backend, not from the provider: the canned answer does not contain
  // it.
  EXPECT_TRUE(progress->errorLabel->text().contains("refused the backend's key")) << progress->errorLabel->text().toStdString();
  QPushButton* back = progress->macStyleBottomBar->cancelButton;
  // The button that cancelled the running job now leads back, so its caption has to change from
  // cancel to go back.
  EXPECT_EQ(back->text().toStdString(), localized("go_back"));
  EXPECT_TRUE(back->isEnabled());
  QTest::qWait(500);
  test::saveScreenshot(*window, "batch-progress-error.png");
  back->click();
  EXPECT_TRUE(test::waitUntil([&] { return nav->topViewController() == screen.get(); }));
  EXPECT_FALSE(keysAfterJob);
}

// Offline the service does not answer at all: the screen says so in plain
// words, and no longer that it is translating.
TEST_F(BatchScreensTest, AJobThatCannotReachTheServiceSaysSoPlainly) {
  auto queue = rx::DispatchQueue::serial("io.tavrine.queue.network.offline");
  // Takes the place of the fixture's client and has no backend attached. The new service must be
  // in place before Start is pressed, as makeProgressScreen hands it to the job creator then.
  auto offline = std::make_shared<platform::backend::InProcessBackendClient>(std::make_shared<platform::http::HttpClientImpl>());
  // The reason contains the word "refused" so that the check below can show that this technical
  // text does not reach the screen.
  offline->setUnavailable("connect to 127.0.0.1 port 9: Connection refused");
  service = std::make_shared<BatchTranslateServiceImpl>(
      queue, rx::SerialDispatchQueueScheduler::make(queue), offline, std::make_shared<mt_testing::FixedIdToken>(),
      BatchTranslateServiceImpl::Parsers{std::make_shared<GoogleTranslateResponseParserImpl>(),
                                         std::make_shared<DeeplTranslateResponseParserImpl>(),
                                         std::make_shared<ChatGptTranslateResponseParserImpl>()},
      mt_testing::payloadGenerator(project));
  auto screen = openBatchScreen();
  // Sends real mouse events to the centre of the button, where click() would call the button
  // directly.
  QTest::mouseClick(screen->macStyleBottomBar->primaryButton, Qt::LeftButton, {},
                    screen->macStyleBottomBar->primaryButton->rect().center());
  ASSERT_TRUE(test::waitUntil([&] { return progress && progress->errorContainer->isVisible(); }));
  EXPECT_EQ(progress->errorLabel->text().toStdString(), localized("batch_translate_unreachable"));
  EXPECT_FALSE(progress->errorLabel->text().contains("refused"));
  // A bar or completion text left visible would suggest that the job is still going on.
  EXPECT_FALSE(progress->progressView->isVisible());
  EXPECT_FALSE(progress->completionLabel->isVisible());
  EXPECT_EQ(progress->titleLabel->text().toStdString(), localized("batch_translate_failed_title"));
  QTest::qWait(300);
  test::saveScreenshot(*window, "batch-progress-offline.png");
  QPushButton* back = progress->macStyleBottomBar->cancelButton;
  QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
  EXPECT_TRUE(test::waitUntil([&] { return nav->topViewController() == screen.get(); }));
  EXPECT_FALSE(keysAfterJob);
}

TEST_F(BatchScreensTest, EraseAsksFirstAndCancelLeavesTheValues) {
  auto k = keys->keys[0];
  // Gives k0 a French value in both the store and the screen's source, so the erase has something
  // to remove and the two agree.
  k.translationValues["fr|~|one"] = mt_testing::value("fr", PluralForm::one, "Bonjour");
  store(k);
  keys->keys[0] = k;
  auto screen = openBatchScreen();
  screen->macStyleBottomBar->deleteButton->click();
  ui::AlertController* alert = nullptr;
  // The cast gives null while nothing, or something other than an alert, is presented, so the wait
  // goes on until the alert is there and leaves it in the variable.
  ASSERT_TRUE(test::waitUntil(
      [&] { return (alert = dynamic_cast<ui::AlertController*>(screen->presentedViewController())) != nullptr; }));
  EXPECT_EQ(alert->message(), localized("you_are_about_to_delete_translations"));
  alert->tapAction(localized("common_cancel"));
  // Leaves time for an erase that ignored the answer to show up in the store.
  QTest::qWait(200);
  EXPECT_EQ(phrase("k0", "fr|~|one"), "Bonjour");
}

// For three failures, f0 gets a language and a message, f1 neither, and f2 a message with a wait
// of 90 seconds. The first branch wins when both apply, so a single failure would carry no wait;
// with zero the list is empty.
BatchTranslateResults sampleResults(int failures, std::map<MachineTranslationEligibility, std::int64_t> skipped) {
  BatchTranslateResults r;
  r.numberOfTranslationsPerformed = 7;
  r.translationProvider = MachineTranslationProvider::deepl;
  r.inScopeLanguages = {mt_testing::lang("fr"), mt_testing::lang("de")};
  // The first key failed in one language with the provider's words, the
  // others whole, the last asked to wait.
  for (int i = 0; i < failures; ++i) {
    FailedTranslateResponse f;
    f.key = mt_testing::key("f" + std::to_string(i));
    f.key.key = AttributedText("failed_key_" + std::to_string(i));
    if (i == 0) {
      f.languageCode = "FR";
      f.message = "DeepL refused the request (400): Value for 'target_lang' not supported.";
    } else if (i == failures - 1) {
      f.message = "DeepL asks to wait before the next request.";
      f.retryAfterSeconds = 90;
    }
    r.allFailedKeys.push_back(f);
  }
  r.skippedTranslations = std::move(skipped);
  // Five keys in the snapshot but one considered for translation, so a label counting the wrong
  // list would show 1 instead of 5.
  for (int i = 0; i < 5; ++i) r.keysSnapshotAfterTheJob.push_back(mt_testing::key("s" + std::to_string(i)));
  r.keysThatAreConsideredForTranslations = {r.keysSnapshotAfterTheJob[0]};
  return r;
}

TEST_F(BatchScreensTest, ResultsShowFailuresAndSkippedPhrasesByReason) {
  using E = MachineTranslationEligibility;
  // A plain screen at the bottom of the stack, on which each case pushes its results screen and
  // from which it pops it again.
  auto host = std::make_shared<ui::ViewController>();
  show(host);
  struct Case {
    int failures;
    std::map<E, std::int64_t> skipped;
    bool failuresShown, skippedShown;
    int reasonRows;
    const char* screenshot;
  };
  // In the first case three reasons yield two rows, since the excluded one is left out. In the
  // third that reason stands alone: the block is visible but has no rows.
  const std::vector<Case> cases{
      {3, {{E::pendingTask, 2}, {E::phraseNotEmpty, 4}, {E::excludedFromTranslationJob, 9}}, true, true, 2,
       "batch-results-failures.png"},
      {0, {}, false, false, 0, nullptr},
      {0, {{E::excludedFromTranslationJob, 1}}, false, true, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failures);
    auto results = std::make_shared<BatchResultViewController>(
        generic, [this](const std::vector<FailedTranslateResponse>& failed) { return makeFailedKeysScreen(generic, failed); });
    // Set before the push, because filling the view reads the results without checking that they
    // are there.
    results->bulkTranslateResults = sampleResults(c.failures, c.skipped);
    nav->pushViewController(results, false);
    // The visibility checks below mean nothing until the whole page is shown, as a child of a
    // hidden page always reports false.
    ASSERT_TRUE(test::waitUntil([&] { return results->isViewLoaded() && results->view()->isVisible(); }));
    EXPECT_EQ(results->numberOfFailuresContainer->isVisible(), c.failuresShown);
    // Shares the failures' flag because the sample data sets a wait whenever it has three failures
    // and none when it has no failures.
    EXPECT_EQ(results->resumeHintLabel->isVisible(), c.failuresShown);
    EXPECT_EQ(results->skippedPhrasesStackView->isVisible(), c.skippedShown);
    EXPECT_EQ(results->skippedPhrasesSeparator->isVisible(), c.skippedShown);
    // Counts layout items, and each reason adds exactly one row.
    EXPECT_EQ(results->machineEligibilityCasesStackView->layout()->count(), c.reasonRows);
    // Keys of the snapshot after the job, not only those written to.
    EXPECT_TRUE(results->numberOfTranslatedKeysLabel->text().contains("5"));
    EXPECT_EQ(results->inScopeLanguagesStackView->layout()->count(), 2);
    EXPECT_TRUE(results->translationProviderLabel->text().endsWith("DeepL"));
    if (c.screenshot) test::saveScreenshot(*window, c.screenshot);
    if (c.failuresShown) {
      EXPECT_TRUE(results->numberOfFailuresLabel->text().contains("3"));
      // The provider's wait is said, with the time from which to go on.
      ASSERT_TRUE(results->resumeHintLabel->isVisible());
      // The 90 seconds come from the last failure, the only one of the three with a wait.
      EXPECT_TRUE(results->resumeHintLabel->text().contains("90 s")) << results->resumeHintLabel->text().toStdString();
      EXPECT_TRUE(results->resumeHintLabel->text().startsWith("DeepL"));
      QTest::mouseClick(results->numberOfFailuresDetailButton, Qt::LeftButton, {},
                        results->numberOfFailuresDetailButton->rect().center());
      // showFailedKeys wraps the list in a navigation controller, so the list itself is found one
      // level down.
      auto* sheet = dynamic_cast<ui::NavigationController*>(results->presentedViewController());
      ASSERT_TRUE(sheet);
      auto* list = dynamic_cast<FreeFormTextViewController*>(sheet->topViewController());
      ASSERT_TRUE(list);
      // Shows the three shapes of a line: key with language and message, key alone, and key with
      // message but no language.
      EXPECT_EQ(list->textToDisplay,
                "failed_key_0 (FR): DeepL refused the request (400): Value for 'target_lang' not supported.\n"
                "failed_key_1\nfailed_key_2: DeepL asks to wait before the next request.\n");
      ASSERT_TRUE(test::waitUntil([&] { return list->isViewLoaded() && list->view()->isVisible(); }));
      test::saveScreenshot(*list->view()->window(), "batch-results-failure-reasons.png");
      // Closed without animation, because the next step reads presentedViewController and expects
      // the alert there, not this sheet.
      sheet->dismiss(false);
      // The info button of the second row explains its own reason.
      results->showEligibilityInfo(static_cast<int>(E::pendingTask));
      auto* alert = dynamic_cast<ui::AlertController*>(results->presentedViewController());
      ASSERT_TRUE(alert);
      EXPECT_EQ(alert->alertTitle(), name(E::pendingTask));
      EXPECT_EQ(alert->actions().size(), 1u);
      alert->tapAction(localized("common_ok"));
      // Ten is the first index out of range. Finding nothing presented also confirms that the OK
      // tap above closed the earlier alert.
      results->showEligibilityInfo(10);
      EXPECT_EQ(results->presentedViewController(), nullptr);
    }
    // Returns to the plain host, so that the next case starts from the same stack.
    nav->popViewController(false);
  }
}

}  // namespace screens
}  // namespace
}  // namespace tavrine
