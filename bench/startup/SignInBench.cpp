// Where a sign-in's time goes before Home shows, part by part: the password
// check as the embedded identity service makes it (Argon2id at the cost it
// hashes with), the keyring's round trip for the session the client keeps
// (the desktop's Secret Service where one is reachable; run it under
// scripts/run-tests' session for a private one), and the whole sign-in as the
// user sees it: the sign-in button clicked in the program's window, signed
// out, to Home painted with the account's project, in processes of their own.
#include <benchmark/benchmark.h>
#include "bench/Smoke.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <future>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <vector>

#include "PanelLayout/Lattiva.h"
#include "Tavrine/app/HomeViewController.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/DIFactory.h"
#include "bench/ProgramFactory.h"
#include "Tavrine/modules/auth/AccountRecords.h"
#include "Tavrine/modules/auth/onboarding/OnboardingEvent.h"
#include "Tavrine/modules/auth/onboarding/OnboardingScreen.h"
#include "Tavrine/modules/auth/screens/SignInViewController.h"
#include "Tavrine/modules/auth/screens/WelcomeViewController.h"
#include "Tavrine/modules/home/adapters/HomeAdapter.h"
#include "Tavrine/modules/home/screens/HomeCards.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/di/AccountWiring.h"
#include "Tavrine/organizations/providers/OrganizationProvider2.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/shared/HeapArenas.h"
#include "Tavrine/tasks/TaskViewModel.h"
#include "Tavrine/tasks/TaskRecord.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "platform/cloud/RemoteConfigSource.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/WriteBatch.h"
#include "platform/identity/Account.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/identity/MessageOutbox.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/KeychainImpl.h"
#include "platform/prefs/UserDefaults.h"
#include "platform/prefs/UserDefaultsImpl.h"
#include "platform/rx/Disposable.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/ui/CollectionView.h"
#include "bench/ProcessStats.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

using bench::cpuMs;
using bench::writtenBytes;

// Until the process spends under 5% of a core and writes under 64 KB over
// 300 ms (120 s at most): the stores' merges of the seed's writes, which wait
// on the disk for much of their time, end before the timed runs.
void waitUntilQuiet() {
  for (int i = 0; i < 400; ++i) {
    const double cpuBefore = cpuMs(CLOCK_PROCESS_CPUTIME_ID), writtenBefore = writtenBytes();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore < 15 && writtenBytes() - writtenBefore < 64 * 1024) break;
  }
}

// One sign-in with e-mail and password at the service's own cost.
void BM_SignInPasswordCheck(benchmark::State& state) {
  namespace identity = platform::identity;
  const auto folder = std::filesystem::temp_directory_path() / ("signin_bench_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::vector<double> times;
  {
    identity::EmbeddedIdentityOptions options;
    options.folder = folder;
    identity::EmbeddedIdentityService service(options);
    service.createAccount("member@example.com", "a long enough password");
    identity::Credential credential;
    credential.email = "member@example.com";
    credential.password = "a long enough password";
    for (auto _ : state) {
      const auto start = Clock::now();
      benchmark::DoNotOptimize(service.signInWithCredential(credential));
      times.push_back(msSince(start));
      state.SetIterationTime(times.back() / 1000);
    }
  }
  std::filesystem::remove_all(folder);
  state.counters["password_check_ms"] = median(times);
}
BENCHMARK(BM_SignInPasswordCheck)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

// The session's item stored and read back, as a sign-in and the next start do.
void BM_SignInKeyringRoundTrip(benchmark::State& state) {
  platform::prefs::KeychainImpl keychain;
  const std::string key = "signin-bench-" + std::to_string(::getpid());
  const std::string item(1500, 's');
  std::vector<double> stores, reads;
  for (auto _ : state) {
    auto start = Clock::now();
    keychain.store(key, item);
    stores.push_back(msSince(start));
    start = Clock::now();
    benchmark::DoNotOptimize(keychain.read(key));
    reads.push_back(msSince(start));
    state.SetIterationTime((stores.back() + reads.back()) / 1000);
  }
  keychain.remove(key);
  state.counters["store_ms"] = median(stores);
  state.counters["read_ms"] = median(reads);
  // 0: no Secret Service was reachable and the item stayed in memory.
  state.counters["persistent"] = keychain.isPersistent() ? 1 : 0;
}
BENCHMARK(BM_SignInKeyringRoundTrip)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

// ---- the whole sign-in, click to Home painted

using namespace tavrine;
namespace docdb = platform::docdb;
namespace identity = platform::identity;

constexpr int kLanguages = 27;
const char* const kEmail = "member@example.com";
const char* const kPassword = "a long enough password";
// The sign-in screen's pause before it asks the identity service, and the
// organisations' quiet time before the main window decides on Home; then
// Home's reload, debounced too. Fixed by the sign-in's design.
constexpr double kSignInPauseMs = 2000, kOrganizationsQuietMs = 2000, kHomeReloadQuietMs = 500;

// Calls' wall time, summed, while `active` is set.
struct CallTimes {
  std::mutex mutex;
  double totalMs = 0;
  int calls = 0;
  // Of calls: the settings set to the value they already held.
  int unchanged = 0;
  std::optional<Clock::time_point> firstStart, lastEnd;
  // Of totalMs: the calls made on the GUI thread, which block the window meanwhile.
  double guiMs = 0;
  void add(Clock::time_point start) {
    const auto end = Clock::now();
    const bool onGui = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    std::lock_guard<std::mutex> lock(mutex);
    totalMs += std::chrono::duration<double, std::milli>(end - start).count();
    if (onGui) guiMs += std::chrono::duration<double, std::milli>(end - start).count();
    ++calls;
    if (!firstStart) firstStart = start;
    lastEnd = end;
  }
};

// The program's identity service, its password checks timed.
class TimedIdentityService final : public identity::IdentityService {
 public:
  TimedIdentityService(std::shared_ptr<identity::IdentityService> inner, CallTimes& times)
      : inner_(std::move(inner)), times_(times) {}
  identity::TokenGrant signInAnonymously() override { return inner_->signInAnonymously(); }
  identity::TokenGrant createAccount(const std::string& email, const std::string& password) override {
    return inner_->createAccount(email, password);
  }
  identity::TokenGrant signInWithCredential(const identity::Credential& credential) override {
    const auto start = Clock::now();
    auto grant = inner_->signInWithCredential(credential);
    times_.add(start);
    return grant;
  }
  std::string sendPhoneVerificationCode(const std::string& phone) override {
    return inner_->sendPhoneVerificationCode(phone);
  }
  identity::TokenGrant refresh(const std::string& token) override { return inner_->refresh(token); }
  void revokeRefreshToken(const std::string& token) override { inner_->revokeRefreshToken(token); }
  identity::IdTokenClaims verifyIdToken(const std::string& token) override { return inner_->verifyIdToken(token); }
  identity::AccountInfo lookup(const std::string& token) override { return inner_->lookup(token); }
  identity::TokenGrant reauthenticate(const std::string& token, const identity::Credential& c) override {
    return inner_->reauthenticate(token, c);
  }
  identity::TokenGrant linkCredential(const std::string& token, const identity::Credential& c) override {
    return inner_->linkCredential(token, c);
  }
  identity::AccountInfo unlinkProvider(const std::string& token, const std::string& provider) override {
    return inner_->unlinkProvider(token, provider);
  }
  identity::AccountInfo updateDisplayName(const std::string& token, const std::string& name) override {
    return inner_->updateDisplayName(token, name);
  }
  identity::TokenGrant updatePassword(const std::string& token, const std::string& password) override {
    return inner_->updatePassword(token, password);
  }
  void sendEmailVerification(const std::string& token) override { inner_->sendEmailVerification(token); }
  void sendVerifyBeforeUpdateEmail(const std::string& token, const std::string& email) override {
    inner_->sendVerifyBeforeUpdateEmail(token, email);
  }
  void deleteAccount(const std::string& token) override { inner_->deleteAccount(token); }
  void sendPasswordReset(const std::string& email) override { inner_->sendPasswordReset(email); }
  void confirmPasswordReset(const std::string& code, const std::string& password) override {
    inner_->confirmPasswordReset(code, password);
  }
  identity::ActionCodeResult applyActionCode(const std::string& code) override { return inner_->applyActionCode(code); }

 private:
  std::shared_ptr<identity::IdentityService> inner_;
  CallTimes& times_;
};

// The program's keyring, every call timed; what it stored is removed at the
// end, so that the next process starts signed out.
class TimedKeychain final : public platform::prefs::Keychain {
 public:
  TimedKeychain(std::shared_ptr<platform::prefs::Keychain> inner, CallTimes& times)
      : inner_(std::move(inner)), times_(times) {}
  ~TimedKeychain() override {
    for (const auto& key : stored_) inner_->remove(key);
  }
  Status store(std::string_view key, std::string_view secret) override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stored_.emplace_back(key);
    }
    const auto start = Clock::now();
    auto status = inner_->store(key, secret);
    times_.add(start);
    return status;
  }
  ReadResult read(std::string_view key) const override {
    const auto start = Clock::now();
    auto result = inner_->read(key);
    times_.add(start);
    return result;
  }
  Status remove(std::string_view key) override {
    const auto start = Clock::now();
    auto status = inner_->remove(key);
    times_.add(start);
    return status;
  }
  bool isPersistent() const override { return inner_->isPersistent(); }

 private:
  std::shared_ptr<platform::prefs::Keychain> inner_;
  CallTimes& times_;
  mutable std::mutex mutex_;
  std::vector<std::string> stored_;
};

// The program's settings file, every change (written to disk at once) timed.
class TimedUserDefaults final : public platform::prefs::UserDefaults {
 public:
  TimedUserDefaults(std::shared_ptr<platform::prefs::UserDefaults> inner, CallTimes& times)
      : inner_(std::move(inner)), times_(times) {}
  std::optional<platform::plist::Value> value(std::string_view key) const override { return inner_->value(key); }
  void set(std::string_view key, platform::plist::Value value) override {
    const bool same = inner_->value(key) == value;
    const auto start = Clock::now();
    inner_->set(key, std::move(value));
    times_.add(start);
    if (same) {
      std::lock_guard<std::mutex> lock(times_.mutex);
      ++times_.unchanged;
    }
  }
  void remove(std::string_view key) override {
    const auto start = Clock::now();
    inner_->remove(key);
    times_.add(start);
  }
  platform::plist::Dictionary dictionaryRepresentation() const override { return inner_->dictionaryRepresentation(); }

 private:
  std::shared_ptr<platform::prefs::UserDefaults> inner_;
  CallTimes& times_;
};

std::vector<std::string> seededLocales() {
  std::vector<std::string> locales;
  for (const auto& [id, language] : LanguageProviderImpl::shared().supportedLanguages()) {
    if (locales.size() == kLanguages) break;
    locales.push_back(id);
  }
  return locales;
}

struct Program {
  std::shared_ptr<DIFactory> factory;
  std::shared_ptr<TimedKeychain> keychain;
  std::shared_ptr<identity::EmbeddedIdentityService> identity;
};

// The program's factory over the bench's folder, as the program makes it:
// the identity service at its own cost, the keyring of the desktop when
// `keyring` (else in memory), the settings in a file.
Program makeProgram(const std::filesystem::path& dir, bool keyring, CallTimes& passwordChecks, CallTimes& keyringCalls,
                    CallTimes* settingsWrites = nullptr) {
  DIFactory::Options options;
  options.db = docdb::Database::open({dir / "cache", docdb::EmbeddedBackend::open(dir / "backend")});
  options.remoteConfigSource = std::make_shared<platform::cloud::InMemoryRemoteConfigSource>();
  options.userDefaults = std::make_shared<platform::prefs::UserDefaultsImpl>(dir / "defaults.json");
  if (settingsWrites) options.userDefaults = std::make_shared<TimedUserDefaults>(options.userDefaults, *settingsWrites);
  std::shared_ptr<platform::prefs::Keychain> inner;
  if (keyring)
    inner = std::make_shared<platform::prefs::KeychainImpl>();
  else
    inner = std::make_shared<platform::prefs::InMemoryKeychain>();
  Program program;
  program.keychain = std::make_shared<TimedKeychain>(inner, keyringCalls);
  options.keychain = program.keychain;
  identity::EmbeddedIdentityOptions service;
  service.folder = dir / "identity";
  program.identity = std::make_shared<identity::EmbeddedIdentityService>(service);
  options.identityService = std::make_shared<TimedIdentityService>(program.identity, passwordChecks);
  options.identityOutbox = dir / "identity" / "outbox";
  program.factory = DIFactory::make(options);
  return program;
}

void waitForWrites(DIFactory& factory) {
  std::promise<void> done;
  factory.firestoreReference->firestoreDb->waitForPendingWrites([&](const docdb::Status&) { done.set_value(); });
  done.get_future().wait();
}

// An account with a verified address and accepted terms, owner of
// organisation "O", whose project "P" holds `keys` keys of 27 languages.
void seed(const std::filesystem::path& dir, int keys) {
  CallTimes ignored, ignoredToo;
  auto program = makeProgram(dir, false, ignored, ignoredToo);
  auto& factory = *program.factory;
  // The account, made and its address verified through the service the program holds.
  auto grant = program.identity->createAccount(kEmail, kPassword);
  program.identity->sendEmailVerification(grant.idToken);
  identity::FolderMessageOutbox outbox(dir / "identity" / "outbox");
  for (const auto& message : outbox.messages())
    if (message.kind == identity::OutboxMessage::Kind::verifyEmail) program.identity->applyActionCode(message.code);

  auto& ref = *factory.firestoreReference;
  const auto now = docdb::Timestamp::now();
  UserViewModel user = newAccountRecord("U", grant.account.uid, now);
  user.firstName = "Grace";
  user.lastName = "Member";
  user.email = kEmail;
  OrganizationViewModel org = OrganizationViewModel::initEmpty();
  org.id = "O";
  org.name = "Bench organisation";
  org.creationDate = org.modifiedDate = now;
  org.createdBy = org.modifiedBy = "U";
  const auto owner = OrganizationWrites::ownerMembership(org, user, "M");
  const auto locales = seededLocales();
  ProjectViewModel project = ProjectViewModel::makeEmpty();
  project.id = "P";
  project.name = "Bench project";
  project.organizationId = "O";
  project.baseLanguage = LanguageProviderImpl::shared().supportedLanguages().at(locales.front());
  for (std::size_t i = 1; i < locales.size(); ++i)
    project.additionalLanguages.push_back(LanguageProviderImpl::shared().supportedLanguages().at(locales[i]));
  project.keysCount = keys;
  project.creationDate = project.modifiedDate = now;
  project.createdBy = project.modifiedBy = "U";
  // The backend judges the seed by the team's access rules: it is written by
  // the account signed in, each record after those its rules read.
  bench::awaitOrExit("signing the seeded account in", [&](auto done) {
    factory.firebaseAuth->signIn(kEmail, kPassword, [done](auto result, std::exception_ptr error) {
      done(result ? "" : error ? platform::rx::errorMessage(error) : "no session");
    });
  });
  using Record = std::pair<docdb::DocumentReference, docdb::Map>;
  for (const Record& record :
       {Record{ref.userReference.mainCollection().document(user.id), user.toDbModel().toDictionary()},
        Record{ref.organizationReference.mainCollection().document(org.id), org.toDbModel().toDictionary()},
        Record{ref.membershipReference.mainCollection().document(owner.id), owner.toDbModel().toDictionary()},
        Record{ref.projectReference.mainCollection().document(project.id), project.toDbModel().toDictionary()}})
    bench::awaitOrExit(("writing " + record.first.path()).c_str(), [&](auto done) {
      auto batch = ref.batchWriteProvider->writeBatch();
      batch.setData(record.first, record.second);
      batch.commit([done](const docdb::Status& status) { done(status.ok() ? "" : status.message()); });
    });
  // The first refusal of the keys' and the task's batches, if any.
  auto refused = std::make_shared<std::string>();
  auto mutex = std::make_shared<std::mutex>();
  const auto note = [refused, mutex](const docdb::Status& status) {
    std::lock_guard<std::mutex> lock(*mutex);
    if (!status.ok() && refused->empty()) *refused = status.message();
  };
  const docdb::Timestamp old(1600000000, 0);
  for (int start = 0; start < keys; start += 500) {
    auto batch = ref.batchWriteProvider->writeBatch();
    for (int i = start; i < std::min(keys, start + 500); ++i) {
      TranslationKeyDbModel key;
      key.id = "key." + std::to_string(i);
      key.projectId = "P";
      key.basePhrase = "Text " + std::to_string(i);
      key.bucket = i % 24;
      key.modifiedDate = key.creationDate = old;
      key.createdBy = key.modifiedBy = "U";
      for (const auto& locale : locales) {
        TranslationValueDbModel value;
        value.isBase = locale == locales.front();
        value.localeId = locale;
        value.pluralForm =
            std::string(toRaw(singularForm(LanguageProviderImpl::shared().supportedLanguages().at(locale))));
        value.phrase = "Translated text of key " + std::to_string(i);
        value.modifiedDate = value.creationDate = old;
        value.createdBy = value.modifiedBy = "U";
        key.translations.emplace(value.id(), value);
      }
      batch.setData(ref.projectReference.subDocument(ProjectSubCollection::translationKeys, "P", key.id),
                    key.toDictionary());
    }
    batch.commit(note);
  }
  // A task of the member's: its card's remaining count follows the project's keys.
  TaskViewModel task = TaskViewModel::makeEmpty();
  task.id = "T";
  task.projectId = "P";
  task.orgId = "O";
  task.name = "Bench task";
  task.dueDate = now.addingSeconds(7 * 24 * 3600);
  task.createdBy = task.modifiedBy = "U";
  for (int i = 0; i < std::min(keys, 50); ++i) {
    TaskJobViewModel job;
    job.id = "J" + std::to_string(i);
    job.keyId = "key." + std::to_string(i);
    job.language = LanguageProviderImpl::shared().supportedLanguages().at(locales.at(1));
    job.pluralForm = singularForm(job.language);
    job.assigneeId = "U";
    task.jobs.emplace(job.id, job);
  }
  {
    auto batch = ref.batchWriteProvider->writeBatch();
    batch.setData(ref.taskReference.mainCollection().document(task.id), task.toDbModel().toDictionary());
    batch.commit(note);
  }
  waitForWrites(factory);
  waitUntilQuiet();
  std::lock_guard<std::mutex> lock(*mutex);
  if (!refused->empty()) {
    std::fprintf(stderr, "bench: seeding the project failed: %s\n", refused->c_str());
    std::exit(2);
  }
}

platform::ui::ViewController* centerOf(MainWindow* window) {
  return window->mainViewController()->layout()->model().topViewController(panels::Panel::center());
}

// Runs the event loop until `done` or `seconds` pass, waking every 2 ms so
// that what other threads finish is seen at once.
bool runUntil(const std::function<bool()>& done, double seconds) {
  QTimer tick;
  tick.start(2);
  const auto start = Clock::now();
  while (!done()) {
    if (msSince(start) > seconds * 1000) return false;
    QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  return true;
}

// The key count the card of "Bench project" shows, "" while there is none.
QString shownKeyCount(HomeViewController* home) {
  for (auto* card : home->view()->findChildren<ProjectOverviewCell*>())
    if (card->isVisible() && card->projectName && card->projectName->text() == "Bench project" &&
        card->numberOfKeysInProject)
      return card->numberOfKeysInProject->text();
  return {};
}

// One sign-in in this process: the program started signed out over the
// seeded folder, the sign-in screen filled in, the button clicked; the parts'
// times on standard output.
int signInOnce(const std::filesystem::path& dir, bool keyring, const char* picture) {
  std::error_code ignored;
  // A signed-out program: its settings cleared, its cache kept.
  std::filesystem::remove(dir / "defaults.json", ignored);
  CallTimes passwordChecks, keyringCalls, settingsWrites;
  auto program = makeProgram(dir, keyring, passwordChecks, keyringCalls, &settingsWrites);
  auto factory = program.factory;
  factory->accounts().registerAccountScenes();

  std::mutex mutex;
  std::optional<Clock::time_point> succeeded, decided;
  platform::rx::DisposeBag bag;
  factory->sharedOnboardingState->eventStream.asObservable()
      .subscribe([&](const OnboardingEvent& event) {
        std::lock_guard<std::mutex> lock(mutex);
        if (event.kind() == OnboardingEvent::Kind::signInRequestSucceeded && !succeeded) succeeded = Clock::now();
      })
      .disposed(bag);
  factory->sharedOnboardingState->takeUserToThisScreenSubject.asObservable()
      .subscribe([&](const OnboardingScreen& screen) {
        std::lock_guard<std::mutex> lock(mutex);
        if (screen.kind == OnboardingScreen::Kind::home && !decided) decided = Clock::now();
      })
      .disposed(bag);

  MainWindow::setRootFactory([factory] { return factory->makeMainViewController(); });
  MainWindow* window = MainWindow::open(nullptr);
  window->resize(1280, 800);
  int failed = 0;
  WelcomeViewController* welcome = nullptr;
  SignInViewController* signIn = nullptr;
  if (!runUntil([&] { return (welcome = dynamic_cast<WelcomeViewController*>(centerOf(window))) != nullptr; }, 30)) {
    std::fprintf(stderr, "no welcome screen\n");
    return 1;
  }
  QTest::mouseClick(welcome->signInWithEmailOrPhone, Qt::LeftButton);
  if (!runUntil([&] { return (signIn = dynamic_cast<SignInViewController*>(centerOf(window))) != nullptr; }, 30)) {
    std::fprintf(stderr, "no sign-in screen\n");
    return 1;
  }
  signIn->usernameTextField->setFocus();
  QTest::keyClicks(signIn->usernameTextField, kEmail);
  signIn->passwordTextField->setFocus();
  QTest::keyClicks(signIn->passwordTextField, kPassword);
  runUntil([&] { return signIn->signInButtonMac->isEnabled(); }, 30);
  // The screens' fades over, the window idle, as a user's click finds it.
  QTest::qWait(500);

  {
    std::lock_guard<std::mutex> lock(settingsWrites.mutex);
    settingsWrites.totalMs = settingsWrites.guiMs = 0;
    settingsWrites.calls = settingsWrites.unchanged = 0;
  }
  const double cpuStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID), guiCpuStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
  const auto start = Clock::now();
  QTest::mouseClick(signIn->signInButtonMac, Qt::LeftButton);
  HomeViewController* home = nullptr;
  std::optional<Clock::time_point> homeShown, projectsIn;
  const bool painted = runUntil(
      [&] {
        if (!home) {
          home = dynamic_cast<HomeViewController*>(centerOf(window));
          if (home) homeShown = Clock::now();
        }
        if (home && !projectsIn && home->homeAdapter && !home->homeAdapter->availableProjects().empty())
          projectsIn = Clock::now();
        return home && !shownKeyCount(home).isEmpty();
      },
      60);
  if (painted) home->view()->repaint();
  const double totalMs = msSince(start);
  const double cpu = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuStart, guiCpu = cpuMs(CLOCK_THREAD_CPUTIME_ID) - guiCpuStart;
  if (!painted) {
    std::fprintf(stderr, "Home did not show the project's card\n");
    failed = 1;
  }
  if (picture && painted) window->grab().save(picture);
  auto since = [&](const std::optional<Clock::time_point>& t) {
    return t ? std::chrono::duration<double, std::milli>(*t - start).count() : -1;
  };
  {
    std::lock_guard<std::mutex> lock(mutex);
    std::lock_guard<std::mutex> checks(passwordChecks.mutex);
    std::lock_guard<std::mutex> calls(keyringCalls.mutex);
    std::lock_guard<std::mutex> writes(settingsWrites.mutex);
    std::printf("signin:total_ms=%.3f\n", totalMs);
    std::printf("signin:identity_asked_ms=%.3f\n", since(passwordChecks.firstStart));
    std::printf("signin:password_check_ms=%.3f\n", passwordChecks.totalMs);
    std::printf("signin:keyring_ms=%.3f\n", keyringCalls.totalMs);
    std::printf("signin:keyring_calls=%d\n", keyringCalls.calls);
    std::printf("signin:keyring_gui_ms=%.3f\n", keyringCalls.guiMs);
    std::printf("signin:settings_writes_gui_ms=%.3f\n", settingsWrites.guiMs);
    std::printf("signin:keyring_persistent=%d\n", program.keychain->isPersistent() ? 1 : 0);
    std::printf("signin:settings_writes_ms=%.3f\n", settingsWrites.totalMs);
    std::printf("signin:settings_writes=%d\n", settingsWrites.calls);
    std::printf("signin:settings_unchanged_writes=%d\n", settingsWrites.unchanged);
    std::printf("signin:succeeded_ms=%.3f\n", since(succeeded));
    std::printf("signin:decided_ms=%.3f\n", since(decided));
    std::printf("signin:home_shown_ms=%.3f\n", since(homeShown));
    std::printf("signin:projects_in_ms=%.3f\n", since(projectsIn));
    std::printf("signin:process_cpu_ms=%.3f\n", cpu);
    std::printf("signin:gui_cpu_ms=%.3f\n", guiCpu);
  }
  std::fflush(stdout);
  bag = platform::rx::DisposeBag();
  delete window;
  MainWindow::setRootFactory(nullptr);
  program = {};
  factory.reset();
  for (int i = 0; i < 20; ++i) QApplication::processEvents();
  return failed;
}

std::map<std::string, double> runChild(const std::string& command) {
  std::map<std::string, double> values;
  FILE* out = ::popen(command.c_str(), "r");
  if (!out) return values;
  char line[4096];
  while (std::fgets(line, sizeof line, out)) {
    if (std::strncmp(line, "signin:", 7) != 0) continue;
    if (const char* eq = std::strchr(line, '='))
      values[std::string(line + 7, static_cast<std::size_t>(eq - line - 7))] = std::atof(eq + 1);
  }
  if (::pclose(out) != 0) values.clear();
  return values;
}

// args: keys, goal in milliseconds.
void BM_SignInToHomePainted(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  const double goalMs = static_cast<double>(state.range(1));
  const auto dir = std::filesystem::temp_directory_path() /
                   ("signin_bench_home_" + std::to_string(::getpid()) + "_" + std::to_string(keys));
  std::filesystem::remove_all(dir);
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  const bool keyring = std::getenv("SIGNIN_BENCH_KEYRING") != nullptr;
  const std::string mode = keyring ? " keyring" : " memory";
  if (std::system((self + " --seed " + dir.string() + " " + std::to_string(keys) + " >/dev/null").c_str()) != 0) {
    state.SkipWithError("the account could not be seeded");
    return;
  }
  // A first sign-in leaves what a user who signed out had: the account's
  // records read from the server once.
  runChild(self + " --sign-in " + dir.string() + mode + " 2>/dev/null");
  std::map<std::string, std::vector<double>> runs;
  for (auto _ : state) {
    std::string command = self + " --sign-in " + dir.string() + mode;
    if (const char* shots = std::getenv("TAVRINE_SCREENSHOT_DIR"))
      command += std::string(" ") + shots + "/signin-bench-home-" + std::to_string(keys) + ".png";
    const auto one = runChild(command + " 2>/dev/null");
    if (!one.count("total_ms")) {
      state.SkipWithError("a sign-in did not reach Home");
      break;
    }
    for (const auto& [name, value] : one) runs[name].push_back(value);
    state.SetIterationTime(one.at("total_ms") / 1000);
  }
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  if (runs.empty()) return;
  const double total = median(runs["total_ms"]);
  const double asked = median(runs["identity_asked_ms"]), password = median(runs["password_check_ms"]);
  const double succeeded = median(runs["succeeded_ms"]), decided = median(runs["decided_ms"]);
  const double shown = median(runs["home_shown_ms"]), projects = median(runs["projects_in_ms"]);
  const double fixed = kSignInPauseMs + kOrganizationsQuietMs + kHomeReloadQuietMs;
  state.counters["total_ms"] = total;
  state.counters["fixed_delays_ms"] = fixed;
  // From the click to the identity service's call: the pause, and what runs before it.
  state.counters["before_identity_ms"] = asked;
  state.counters["password_check_ms"] = password;
  state.counters["keyring_ms"] = median(runs["keyring_ms"]);
  state.counters["keyring_gui_ms"] = median(runs["keyring_gui_ms"]);
  state.counters["settings_writes_gui_ms"] = median(runs["settings_writes_gui_ms"]);
  state.counters["keyring_persistent"] = median(runs["keyring_persistent"]);
  // The identity service's answer to the screen's success: the keyring, the user's record.
  state.counters["session_ms"] = succeeded - asked - password;
  // The memberships and organisations read, without their quiet time.
  state.counters["organisations_ms"] = decided - succeeded - kOrganizationsQuietMs;
  state.counters["home_build_ms"] = shown - decided;
  // Home's projects read, then its reload's quiet time and the cards' first paint.
  state.counters["projects_ms"] = projects - shown;
  state.counters["first_paint_ms"] = total - projects - kHomeReloadQuietMs;
  // The settings file written on each change, on the settings queue; the
  // decision's reads of the settings wait for the writes queued before them.
  state.counters["settings_writes_ms"] = median(runs["settings_writes_ms"]);
  state.counters["settings_writes"] = median(runs["settings_writes"]);
  // Of those, the values set equal to the ones held: no file written for them.
  state.counters["settings_unchanged_writes"] = median(runs["settings_unchanged_writes"]);
  state.counters["process_cpu_ms"] = median(runs["process_cpu_ms"]);
  state.counters["gui_cpu_ms"] = median(runs["gui_cpu_ms"]);
  state.counters["ratio"] = (total - fixed) / goalMs;
  state.counters["goal"] = 1;
}
BENCHMARK(BM_SignInToHomePainted)
    ->Args({14, 1000})
    ->Args({100000, 1500})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::times(5));

}  // namespace

int main(int argc, char** argv) {
  tavrine::limitHeapArenas();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  QApplication::setQuitOnLastWindowClosed(false);
  platform::rx::bindMainSchedulerToQt();
  if (argc == 4 && std::strcmp(argv[1], "--seed") == 0) {
    seed(argv[2], std::atoi(argv[3]));
    return 0;
  }
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--sign-in") == 0)
    return signInOnce(argv[2], std::strcmp(argv[3], "keyring") == 0, argc == 5 ? argv[4] : nullptr);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
