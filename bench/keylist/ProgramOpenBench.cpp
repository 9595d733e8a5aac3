// The key list opened as the program opens it, offscreen: the factory's key
// provider with its quiet time and its listeners on the project's records,
// the screen the project's "keys" card opens, in a window of its own, timed
// from the card's click to the first painted rows. The project's keys (27
// languages each, stored as the program stores them) are in the local cache
// and synced, as on any open but the first: one open before the timed ones
// caches and syncs them. The goal's figure is the first open of a process
// started afresh over that folder, as a user's first click after starting
// the program; the opens after it in one process are `open_ms`. A member's
// first open, which syncs every key into an empty cache of its own, is timed
// in processes of its own over the same backend (`sync_open_ms`).
#include <benchmark/benchmark.h>
#include "bench/Smoke.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QProgressBar>
#include <QTest>
#include <algorithm>
#include <functional>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <thread>
#include <time.h>
#include <unistd.h>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/data/RemoteSync.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/ProjectActionScreens.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/translations/keys/TranslationKeyDbModel.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/PluralCategories.h"
#include "Tavrine/shared/HeapArenas.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/EventLoopGapRecorder.h"
#include "Tavrine/ui_kit/Spinners.h"
#include "bench/ProgramFactory.h"
#include "bench/ResidentMemory.h"
#include "bench/ProcessStats.h"
#include "platform/cloud/RemoteConfigSource.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/docdb/WriteBatch.h"
#include "platform/docdb/internal/Codec.h"
#include "platform/docdb/internal/DocumentStore.h"
#include "platform/docdb/internal/WireFormat.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/UserDefaultsImpl.h"
#include "platform/rx/qt/QtMainLoop.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Window.h"

using namespace tavrine;
namespace docdb = platform::docdb;
namespace ui = platform::ui;

namespace {

constexpr int kLanguages = 27;

using bench::cpuMs;
using bench::writtenBytes;

// Waits until the process spends under 5% of a core and writes under 64 KB
// over 300 ms (60 s at most), and returns how long that took. A compaction
// waits on the disk for much of its time, so its writes tell it apart.
double waitUntilQuiet() {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 200; ++i) {
    const double cpuBefore = cpuMs(CLOCK_PROCESS_CPUTIME_ID), writtenBefore = writtenBytes();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuBefore < 15 && writtenBytes() - writtenBefore < 64 * 1024) break;
  }
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// One open's wall time and the CPU it took: the calling (GUI) thread's and the whole process's.
struct OpenTimes {
  double wallMs = 0;
  double threadCpuMs = 0;
  double processCpuMs = 0;
  // The first rows painted, which a list may show before it holds every key.
  double firstRowsMs = 0;
  // Those first rows were the stored first rows, shown before every key was in.
  bool firstRowsOnly = false;
  // The process's resident peak (since the caller reset it) and its size once every key is in.
  double peakMB = 0;
  double afterMB = 0;
  // Of afterMB: the heap and other private memory, and the files mapped (the stores' tables).
  double afterAnonMB = 0;
  double afterFileMB = 0;
  // The pane showed its spinner before the rows came.
  bool progressShown = false;
};

// A factory over a database of its own, with a project of `keys` keys in its
// cache (written through it, so acknowledged and cached as the program has them).
struct Project {
  std::filesystem::path dir;
  std::shared_ptr<DIFactory> factory;
  ProjectActionViewController::Factories screens;

  // Seeds a new folder; with `existing`, opens that folder as it was left;
  // with `client` too, a member's own cache and settings in that folder over
  // the backend of `existing`.
  // With `languages`, the project has the languages its keys are written in, as a real one
  // has; the filter's criteria on translations look at those only. Keys have ids as the
  // program makes them (20 letters and digits at random), or with `namedIds` "key.N",
  // which a search can name.
  explicit Project(int keys, const std::filesystem::path& existing = {}, const std::filesystem::path& client = {},
                   bool languages = false, bool namedIds = false)
      : namedIds(namedIds) {
    dir = !existing.empty() ? existing
                            : std::filesystem::temp_directory_path() /
                                  ("keylist_program_bench_" + std::to_string(::getpid()) + "_" + std::to_string(keys));
    if (existing.empty()) std::filesystem::remove_all(dir);
    factory = client.empty() ? bench::programFactory(dir) : bench::programFactory(client, dir / "backend");
    ProjectViewModel project = ProjectViewModel::makeEmpty();
    project.id = "P";
    if (languages) {
      const auto locales = seededLocales();
      project.baseLanguage = LanguageProviderImpl::shared().supportedLanguages().at(locales.front());
      for (std::size_t i = 1; i < locales.size(); ++i)
        project.additionalLanguages.push_back(LanguageProviderImpl::shared().supportedLanguages().at(locales[i]));
    }
    bench::signInOwner(*factory, project);
    setProjectActionScreenFactories(factory->projectActionScreenInputs(), screens);
    if (existing.empty()) seed(keys);
    keep = !existing.empty();
  }
  ~Project() {
    close();
    std::error_code ignored;
    if (!keep) std::filesystem::remove_all(dir, ignored);
  }
  // Lets the folder go, for another process to open.
  void close() {
    screens = {};
    factory.reset();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }
  bool keep = false;
  bool namedIds = false;
  Project(const Project&) = delete;
  Project& operator=(const Project&) = delete;

  static std::vector<std::string> seededLocales() {
    std::vector<std::string> locales;
    for (const auto& [id, language] : LanguageProviderImpl::shared().supportedLanguages()) {
      if (locales.size() == kLanguages) break;
      locales.push_back(id);
    }
    return locales;
  }

  // The n-th of a run of ids as the program makes them, the same in every run.
  static std::string programId(std::uint64_t n) {
    static constexpr std::string_view kChars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string id;
    for (std::uint64_t i = 0; i < 20; ++i) {
      std::uint64_t z = (n * 32 + i + 1) * 0x9E3779B97F4A7C15ull;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
      id += kChars[(z ^ (z >> 31)) % kChars.size()];
    }
    return id;
  }

  void seed(int keys) {
    const auto locales = seededLocales();
    auto& ref = *factory->firestoreReference;
    const docdb::Timestamp old(1600000000, 0);
    // Written in id order, as the named ones were about: a cache's records
    // hold what each batch wrote, and a read of the keys in id order over
    // keys written in another order reads its records all over. With
    // TAVRINE_BENCH_KEY_ORDER=made they are written in the order made, as an
    // owner's import writes them.
    std::vector<std::string> ids;
    if (!namedIds) {
      for (int i = 0; i < keys; ++i) ids.push_back(programId(static_cast<std::uint64_t>(i)));
      const char* order = std::getenv("TAVRINE_BENCH_KEY_ORDER");
      if (!order || std::strcmp(order, "made") != 0) std::sort(ids.begin(), ids.end());
    }
    // Written by the batches' completions, which come before the pending writes are done.
    auto refused = std::make_shared<std::string>();
    for (int start = 0; start < keys; start += 500) {
      auto batch = ref.batchWriteProvider->writeBatch();
      for (int i = start; i < std::min(keys, start + 500); ++i) {
        // Every field the program writes for a key and its values.
        TranslationKeyDbModel key;
        key.id = namedIds ? "key." + std::to_string(i) : ids[static_cast<std::size_t>(i)];
        key.projectId = "P";
        key.basePhrase = "Text " + std::to_string(i);
        key.bucket = i % 24;
        key.modifiedDate = old;
        key.creationDate = old;
        key.createdBy = "U";
        key.modifiedBy = "U";
        for (const auto& locale : locales) {
          TranslationValueDbModel value;
          value.isBase = locale == locales.front();
          value.localeId = locale;
          // A key that is not plural has each language's singular form, as the program writes it.
          value.pluralForm = std::string(toRaw(singularForm(LanguageProviderImpl::shared().supportedLanguages().at(locale))));
          value.phrase = "Translated text of key " + std::to_string(i);
          value.creationDate = old;
          value.modifiedDate = old;
          value.createdBy = "U";
          value.modifiedBy = "U";
          key.translations.emplace(value.id(), value);
        }
        batch.setData(ref.projectReference.subDocument(ProjectSubCollection::translationKeys, "P", key.id),
                      key.toDictionary());
      }
      batch.commit([refused](const docdb::Status& status) {
        if (!status.ok() && refused->empty()) *refused = status.message();
      });
    }
    std::promise<void> done;
    ref.firestoreDb->waitForPendingWrites([&](const docdb::Status&) { done.set_value(); });
    done.get_future().wait();
    // A refused batch is rolled back: the open would wait for keys that never come.
    if (!refused->empty()) {
      std::fprintf(stderr, "keylist_program_bench: the backend refused the seeded keys: %s\n", refused->c_str());
      std::exit(2);
    }
  }

  void drainQueues() {
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    for (const auto& queue :
         {factory->genericScheduler, factory->networkScheduler, factory->keysIoScheduler, factory->computationScheduler}) {
      std::promise<void> drained;
      queue->schedule([&] { drained.set_value(); });
      drained.get_future().wait();
    }
  }

  // The card's click: the screen made as the card makes it, shown in its window, until
  // the list holds every key and its first rows are painted. `whileOpen`, when given,
  // runs then, with the list still open, before the peak and what stays are measured.
  OpenTimes open(int keys, const std::function<void()>& whileOpen = {}) {
    const double threadStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double processStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const auto start = std::chrono::steady_clock::now();
    auto screen = screens.keys(std::nullopt);
    auto window = std::make_unique<ui::Window>(std::make_shared<ui::NavigationController>(screen));
    window->resize(1000, 720);
    window->makeKeyAndVisible();
    ManageKeysViewController* list = nullptr;
    bool progressShown = false;
    OpenTimes times;
    auto sinceStart = [&] {
      return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    while (!list || list->mainView->numberOfItems(0) != keys) {
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
      if (!list) list = window->findChild<ManageKeysViewController*>();
      if (list && ((list->loadingSpinner && list->loadingSpinner->isVisible()) ||
                   (list->loadingBar && list->loadingBar->isVisible())))
        progressShown = true;
      if (list && times.firstRowsMs == 0 && list->mainView->numberOfItems(0) > 0) {
        list->mainView->viewport()->repaint();
        times.firstRowsMs = sinceStart();
        times.firstRowsOnly = list->currentSnapshot().firstRowsOnly;
      }
    }
    list->mainView->viewport()->repaint();
    times.wallMs = sinceStart();
    if (times.firstRowsMs == 0) times.firstRowsMs = times.wallMs;
    if (whileOpen) whileOpen();
    times.peakMB = bench::peakResidentMegabytes();
    times.threadCpuMs = cpuMs(CLOCK_THREAD_CPUTIME_ID) - threadStart;
    times.processCpuMs = cpuMs(CLOCK_PROCESS_CPUTIME_ID) - processStart;
    times.progressShown = progressShown;
    // What the process holds with the list open once the open's work is done and its
    // freed memory handed back.
    drainQueues();
    ::malloc_trim(0);
    times.afterMB = bench::residentMegabytes();
    times.afterAnonMB = bench::statusMegabytes("RssAnon:");
    times.afterFileMB = bench::statusMegabytes("RssFile:");
    screen->viewWillDismiss();
    window.reset();
    screen.reset();
    // The keys and the screen go before the next open: the factory's queues
    // finish what the closed list left them (freeing its keys among it).
    drainQueues();
    // A block begun before the marker on a pool (the freeing of the keys) may still run:
    // it ends before the next open, whose CPU clock would count it.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    return times;
  }
};

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// args: keys, goal in milliseconds.
void BM_ClickToFirstPaintedRows(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  const double goalMs = static_cast<double>(state.range(1));
  static std::map<int, std::unique_ptr<Project>> projects;
  auto& project = projects[keys];
  if (!project) project = std::make_unique<Project>(keys);
  project->open(keys);  // syncs: every later open finds the keys cached
  std::vector<double> walls, firstRows, threadCpu, processCpu, firstOpens, firstOpenRows, openPeaks, afterOpens;
  int withProgress = 0, withFirstRows = 0;
  for (auto _ : state) {
    const OpenTimes times = project->open(keys);
    walls.push_back(times.wallMs);
    firstRows.push_back(times.firstRowsMs);
    threadCpu.push_back(times.threadCpuMs);
    processCpu.push_back(times.processCpuMs);
    withProgress += times.progressShown ? 1 : 0;
    state.SetIterationTime(times.firstRowsMs / 1000);
  }
  // The first open of a process started afresh over the folder. The
  // program that synced the project runs on after it while leveldb merges
  // what the sync wrote into its tables (seconds at 100,000 keys): a user's
  // next start finds that done. A process started at once would find it
  // half done, and each, closed before it ends, would leave it to the next.
  const double settleMs = waitUntilQuiet();
  project->close();
  const std::string child = std::filesystem::read_symlink("/proc/self/exe").string() + " --first-open " +
                            project->dir.string() + " " + std::to_string(keys);
  for (int i = 0; i < 5; ++i) {
    FILE* out = ::popen(child.c_str(), "r");
    if (!out) break;
    double ms = -1, rowsMs = -1, rowsOnly = 0, peak = 0, after = 0;
    char line[256];
    while (std::fgets(line, sizeof line, out)) {
      std::sscanf(line, "all_keys_ms=%lf", &ms);
      std::sscanf(line, "first_rows_ms=%lf", &rowsMs);
      std::sscanf(line, "first_rows_only=%lf", &rowsOnly);
      std::sscanf(line, "open_peak_MB=%lf", &peak);
      std::sscanf(line, "after_open_MB=%lf", &after);
    }
    if (::pclose(out) == 0 && ms >= 0 && rowsMs >= 0) {
      firstOpens.push_back(ms);
      firstOpenRows.push_back(rowsMs);
      withFirstRows += rowsOnly > 0 ? 1 : 0;
      openPeaks.push_back(peak);
      afterOpens.push_back(after);
    }
  }
  if (firstOpens.size() != 5) state.SkipWithError("the first open in a new process did not end");
  // A member's first open of the project: a process of its own with an
  // empty cache and no last sync, over the backend the row seeded, so that
  // every key comes from the backend and is written into the new cache.
  std::map<std::string, std::vector<double>> syncs;
  for (int i = 0; i < 3; ++i) {
    const auto client = project->dir / ("member_" + std::to_string(i));
    std::filesystem::remove_all(client);
    FILE* out = ::popen((std::filesystem::read_symlink("/proc/self/exe").string() + " --sync-open " +
                         project->dir.string() + " " + std::to_string(keys) + " " + client.string())
                            .c_str(),
                        "r");
    if (!out) break;
    std::map<std::string, double> one;
    char line[256];
    while (std::fgets(line, sizeof line, out))
      if (const char* eq = std::strchr(line, '=')) one[std::string(line, static_cast<std::size_t>(eq - line))] = std::atof(eq + 1);
    const bool ok = ::pclose(out) == 0 && one.count("sync_open_ms");
    std::error_code ignored;
    std::filesystem::remove_all(client, ignored);
    if (!ok) continue;
    for (const auto& [name, value] : one) syncs[name].push_back(value);
  }
  if (syncs["sync_open_ms"].size() != 3) state.SkipWithError("a syncing first open in a new process did not end");
  // Beside it, its floor: the same documents read from the backend's store
  // by a scan that decodes each and written to a fresh store in one batch.
  for (int i = 0; i < 3; ++i) {
    const auto fresh = project->dir / ("floor_" + std::to_string(i));
    std::filesystem::remove_all(fresh);
    FILE* out = ::popen((std::filesystem::read_symlink("/proc/self/exe").string() + " --sync-floor " +
                         project->dir.string() + " " + std::to_string(keys) + " " + fresh.string())
                            .c_str(),
                        "r");
    if (!out) break;
    std::map<std::string, double> one;
    char line[256];
    while (std::fgets(line, sizeof line, out))
      if (const char* eq = std::strchr(line, '=')) one[std::string(line, static_cast<std::size_t>(eq - line))] = std::atof(eq + 1);
    const bool ok = ::pclose(out) == 0 && one["sync_floor_documents"] == keys && one["sync_floor_bad"] == 0;
    std::error_code ignored;
    std::filesystem::remove_all(fresh, ignored);
    if (ok) {
      syncs["sync_floor_ms"].push_back(one["sync_floor_ms"]);
      syncs["sync_floor_scan_ms"].push_back(one["sync_floor_scan_ms"]);
    }
  }
  if (syncs["sync_floor_ms"].size() != 3) state.SkipWithError("the sync's floor did not read every key");
  const double syncMs = median(syncs["sync_open_ms"]);
  const double syncPeak = median(syncs["sync_peak_MB"]);
  const double afterSync = median(syncs["after_sync_MB"]);
  const double beforeSync = median(syncs["before_sync_MB"]);
  const double syncAllMs = median(syncs["sync_all_keys_ms"]), floorMs = median(syncs["sync_floor_ms"]);
  state.counters["sync_all_keys_ms"] = syncAllMs;
  // Until the cache holds every key and the sync's date is stored, behind the list.
  state.counters["sync_cached_ms"] = median(syncs["sync_cached_ms"]);
  state.counters["sync_floor_ms"] = floorMs;
  state.counters["sync_floor_scan_ms"] = median(syncs["sync_floor_scan_ms"]);
  // Every key of the sync in within twice its floor, and within 1.5 s at
  // 100,000 keys and 4 s at 250,000.
  if (floorMs > 0) state.counters["sync_floor_ratio"] = syncAllMs / floorMs;
  state.counters["sync_floor_goal"] = 2;
  const std::map<int, double> syncGoalMs = {{100000, 1500}, {250000, 4000}};
  if (syncGoalMs.count(keys)) state.counters["sync_all_keys_ratio"] = syncAllMs / syncGoalMs.at(keys);
  const double ms = median(firstRows);
  const double firstMs = median(firstOpenRows);
  state.counters["keys"] = keys;
  // The timed figure: click to the first painted rows, in a process started afresh.
  state.counters["first_rows_ms"] = firstMs;
  // Beside it: until the list holds every key, and the share of those opens whose first
  // rows were the stored ones, shown before every key was in.
  state.counters["all_keys_ms"] = median(firstOpens);
  state.counters["first_rows_shown"] =
      firstOpens.empty() ? 0 : static_cast<double>(withFirstRows) / static_cast<double>(firstOpens.size());
  // The same opens' resident peak, and what the process holds once every key is in.
  const double openPeak = median(openPeaks), afterOpen = median(afterOpens);
  state.counters["open_peak_MB"] = openPeak;
  state.counters["after_open_MB"] = afterOpen;
  if (afterOpen > 0) state.counters["open_peak_ratio"] = openPeak / afterOpen;
  state.counters["open_peak_goal"] = 1.5;
  // The opens in the seeding process, its caches warm: first rows, and every key.
  state.counters["open_ms"] = ms;
  state.counters["open_all_keys_ms"] = median(walls);
  state.counters["before_sync_MB"] = beforeSync;
  state.counters["sync_peak_MB"] = syncPeak;
  state.counters["sync_open_ms"] = syncMs;
  state.counters["after_sync_MB"] = afterSync;
  state.counters["settle_ms"] = settleMs;
  state.counters["gui_cpu_ms"] = median(threadCpu);
  state.counters["process_cpu_ms"] = median(processCpu);
  // Opens whose pane showed progress while the keys loaded, of all timed ones (1: every one).
  state.counters["progress_shown"] = walls.empty() ? 0 : static_cast<double>(withProgress) / static_cast<double>(walls.size());
  // The machine is shared: the load beside the row tells which figures compare.
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load_avg"] = load[0];
  state.counters["ratio"] = firstMs / goalMs;
  state.counters["repeat_ratio"] = ms / goalMs;
  state.counters["goal"] = 1;
  // The syncing first open: at most a second, its peak within 1.5 times
  // what the cache and the list hold after it.
  state.counters["sync_open_ratio"] = syncMs / 1000;
  if (afterSync > 0) state.counters["sync_peak_ratio"] = syncPeak / afterSync;
  state.counters["sync_peak_goal"] = 1.5;
  // The seeded folders are large: gone with the row.
  project.reset();
}
BENCHMARK(BM_ClickToFirstPaintedRows)
    ->Args({20000, 300})
    ->Args({100000, 150})
    ->Args({250000, 400})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::times(5));


// What the open program holds for a project's keys: the resident size of a
// process started afresh over a synced folder (as `--first-open` above),
// once the list holds every key and the open's freed memory is handed back,
// over what it held before the click, per key. Goal: 4 KB a key (`ratio`
// over it, `goal` 1), with the open's resident peak at most 1.3 times what
// it holds after (`peak_ratio`, `peak_goal`). Medians of three processes.
void BM_ResidentAfterTheOpen(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  constexpr double kGoalKB = 4, kPeakGoal = 1.3;
  auto project = std::make_unique<Project>(keys);
  project->open(keys);  // syncs, as the row above
  waitUntilQuiet();
  project->close();
  const std::string child = std::filesystem::read_symlink("/proc/self/exe").string() + " --first-open " +
                            project->dir.string() + " " + std::to_string(keys);
  std::map<std::string, std::vector<double>> runs;
  for (auto _ : state) {
    FILE* out = ::popen(child.c_str(), "r");
    if (!out) break;
    std::map<std::string, double> one;
    char line[256];
    while (std::fgets(line, sizeof line, out))
      if (const char* eq = std::strchr(line, '=')) one[std::string(line, static_cast<std::size_t>(eq - line))] = std::atof(eq + 1);
    if (::pclose(out) != 0 || !one.count("after_open_MB")) {
      state.SkipWithError("the first open in a new process did not end");
      break;
    }
    for (const auto& [name, value] : one) runs[name].push_back(value);
    state.SetIterationTime(one["all_keys_ms"] / 1000);
  }
  const double before = median(runs["before_open_MB"]), after = median(runs["after_open_MB"]);
  const double peak = median(runs["open_peak_MB"]);
  const double perKeyKB = (after - before) * 1024 / keys;
  state.counters["keys"] = keys;
  state.counters["before_open_MB"] = before;
  state.counters["after_open_MB"] = after;
  // Of what it holds after: private memory (the heap) and mapped files (the program, the stores' tables).
  state.counters["after_open_anon_MB"] = median(runs["after_open_anon_MB"]);
  state.counters["after_open_file_MB"] = median(runs["after_open_file_MB"]);
  state.counters["open_peak_MB"] = peak;
  state.counters["resident_per_key_KB"] = perKeyKB;
  state.counters["ratio"] = perKeyKB / kGoalKB;
  state.counters["goal"] = 1;
  if (after > 0) state.counters["peak_ratio"] = peak / after;
  state.counters["peak_goal"] = kPeakGoal;
  state.counters["all_keys_ms"] = median(runs["all_keys_ms"]);
  double load[1] = {0};
  if (getloadavg(load, 1) == 1) state.counters["load_avg"] = load[0];
  project->keep = false;
  project.reset();
}
BENCHMARK(BM_ResidentAfterTheOpen)
    ->Arg(20000)
    ->Arg(100000)
    ->Arg(250000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::times(3));

// The GUI thread's longest gap between two turns of its event loop (a timer's
// ticks, 2 ms apart, served late) while the program does something large with
// 100,000 keys x 27 languages: the key list's open (click to painted rows,
// the keys cached and synced), a filter of two criteria over the open list
// (chosen to the list showing its result), and one keystroke in its search
// field (typed to the narrowed list painted). Goal: 50 ms, `ratio` over it.
enum class GapCase { open, filter, keystroke };

std::unique_ptr<Project> gapProject;
constexpr int kGapKeys = 100000;
constexpr double kGapGoalMs = 50;
constexpr int kGapFilterKeys = 1111;

void BM_LongestGuiGap(benchmark::State& state, GapCase what) {
  if (!gapProject) {
    gapProject = std::make_unique<Project>(kGapKeys, std::filesystem::path(), std::filesystem::path(), true, true);
    gapProject->open(kGapKeys);  // syncs: the measured opens find the keys cached
  }
  auto& project = *gapProject;
  EventLoopGapRecorder recorder;
  std::vector<double> gaps, walls;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (what == GapCase::open) recorder.start();
    auto screen = project.screens.keys(std::nullopt);
    auto window = std::make_unique<ui::Window>(std::make_shared<ui::NavigationController>(screen));
    window->resize(1000, 720);
    window->makeKeyAndVisible();
    ManageKeysViewController* list = nullptr;
    auto rows = [&] { return list ? list->mainView->numberOfItems(0) : -1; };
    auto waitUntil = [&](auto done) {
      while (!done()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (!list) list = window->findChild<ManageKeysViewController*>();
      }
      list->mainView->viewport()->repaint();
    };
    waitUntil([&] { return rows() == kGapKeys; });
    if (what == GapCase::filter) {
      FilterViewModel filter;
      filter.id = "F";
      filter.name = "F";
      filter.translation = QueryBasedFilter{FilteringMethod::contains, "key 42"};
      filter.isBlank = MethodBasedFilter{FilteringMethod::isNot};
      EntityPayload payload;
      payload.data = {filter};
      payload.entityType = EntityType::filter;
      recorder.start();
      list->manageKeysAdapter->selectedFilterSubject.onNext(payload);
      waitUntil([&] { return rows() != kGapKeys; });
      // Key 42, 420-429, 4200-4299 and 42000-42999.
      if (rows() != kGapFilterKeys) state.SkipWithError("the filter did not show its keys");
    } else if (what == GapCase::keystroke) {
      QLineEdit* field = list->searchBar->field();
      field->setFocus();
      QTest::keyClicks(field, "key.4");
      waitUntil([&] { return rows() != kGapKeys; });
      const int before = rows();
      recorder.start();
      QTest::keyClick(field, '2');
      waitUntil([&] { return rows() != before; });
    }
    const double gap = recorder.longestGapMs();
    recorder.stop();
    gaps.push_back(gap);
    walls.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    state.SetIterationTime(gap / 1000);
    screen->viewWillDismiss();
    window.reset();
    screen.reset();
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
    for (const auto& queue : {project.factory->genericScheduler, project.factory->computationScheduler}) {
      std::promise<void> drained;
      queue->schedule([&] { drained.set_value(); });
      drained.get_future().wait();
    }
  }
  const double gapMs = median(gaps);
  state.counters["keys"] = kGapKeys;
  state.counters["longest_gap_ms"] = gapMs;
  state.counters["worst_gap_ms"] = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
  state.counters["wall_ms"] = median(walls);
  state.counters["goal_ms"] = kGapGoalMs;
  state.counters["ratio"] = gapMs / kGapGoalMs;
  state.counters["goal"] = 1;
  if (what == GapCase::keystroke) gapProject.reset();
}
BENCHMARK_CAPTURE(BM_LongestGuiGap, open, GapCase::open)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::times(5));
BENCHMARK_CAPTURE(BM_LongestGuiGap, filter, GapCase::filter)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::times(5));
BENCHMARK_CAPTURE(BM_LongestGuiGap, keystroke, GapCase::keystroke)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(bench::times(5));

}  // namespace

int main(int argc, char** argv) {
  tavrine::limitHeapArenas();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  platform::rx::bindMainSchedulerToQt();
  // The row's child: one open over a folder the row left, its time on standard output.
  // With a member's folder a --sync-open left, that member's next open.
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--first-open") == 0) {
    const int keys = std::atoi(argv[3]);
    OpenTimes times;
    double before = 0;
    {
      Project project(keys, argv[2], argc == 5 ? argv[4] : "");
      // The project's screen, before the click, has looked up its languages.
      LanguageProviderImpl::shared().languageForStoredLocaleId("en");
      bench::resetPeakResident();
      before = bench::residentMegabytes();
      times = project.open(keys);
    }
    std::printf("all_keys_ms=%.3f\nfirst_rows_ms=%.3f\nfirst_rows_only=%d\nopen_peak_MB=%.1f\nafter_open_MB=%.1f\n"
                "before_open_MB=%.1f\nafter_open_anon_MB=%.1f\nafter_open_file_MB=%.1f\n",
                times.wallMs, times.firstRowsMs, times.firstRowsOnly ? 1 : 0, times.peakMB, times.afterMB, before,
                times.afterAnonMB, times.afterFileMB);
    std::fflush(stdout);
    return 0;
  }
  // A synced folder left for a profiler's runs of --first-open and --sync-open: its path on standard output.
  if (argc == 3 && std::strcmp(argv[1], "--seed") == 0) {
    const int keys = std::atoi(argv[2]);
    Project project(keys);
    project.open(keys);
    waitUntilQuiet();
    project.close();
    project.keep = true;
    std::printf("%s\n", project.dir.string().c_str());
    return 0;
  }
  // The floor of a member's sync: the project's key documents read from the
  // backend's store by a scan that decodes each, and written to a fresh store
  // in one batch; its time on standard output.
  if (argc == 5 && std::strcmp(argv[1], "--sync-floor") == 0) {
    namespace internal = platform::docdb::internal;
    std::string prefix;
    {
      // The keys' path from a bare client of the backend: a signed-in
      // program's factory may still hold the backend's store just after it
      // is let go, and the scan below opens that store itself.
      const std::filesystem::path paths = std::string(argv[4]) + "-paths";
      FirestoreReference ref(
          docdb::Database::open({paths, docdb::EmbeddedBackend::open(std::filesystem::path(argv[2]) / "backend")}));
      auto key = ref.projectReference.subDocument(ProjectSubCollection::translationKeys, "P", "k");
      prefix = internal::DocumentStore::collectionPrefix(key.resourcePath().parent());
    }
    std::filesystem::remove_all(std::string(argv[4]) + "-paths");
    auto backend = internal::DocumentStore::open(std::filesystem::path(argv[2]) / "backend", "backend");
    const auto start = std::chrono::steady_clock::now();
    auto fresh = internal::DocumentStore::open(argv[4], "cache");
    // Each range of the scan into a batch of its own, then all in one: a
    // batch shared under a lock held every range's thread waiting while
    // one grew it.
    std::vector<leveldb::WriteBatch> parts(internal::DocumentStore::scanThreads());
    std::atomic<int> documents{0}, bad{0};
    backend->scanInParts(prefix, parts.size(), [&](size_t part, std::string_view key, std::string_view v) {
      std::string_view document;
      internal::RawDocument d;
      platform::docdb::Map fields;
      if (internal::unsealStoredDocument(v, &document) == internal::StoredRecord::Damaged ||
          !internal::readRawDocument(document, &d) || !internal::decodeFields(d.fields, fields)) {
        ++bad;
        return;
      }
      ++documents;
      parts[part].Put(leveldb::Slice(key.data(), key.size()), leveldb::Slice(d.fields.data(), d.fields.size()));
    });
    leveldb::WriteBatch batch;
    for (auto& part : parts) {
      batch.Append(part);
      part = leveldb::WriteBatch();
    }
    const double scanMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    fresh->write(batch, true);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("sync_floor_ms=%.3f\nsync_floor_scan_ms=%.3f\nsync_floor_documents=%d\nsync_floor_bad=%d\n", ms, scanMs,
                documents.load(), bad.load());
    std::fflush(stdout);
    return 0;
  }
  // A member's syncing first open: an empty cache of its own over the seeded backend.
  if (argc == 5 && std::strcmp(argv[1], "--sync-open") == 0) {
    const int keys = std::atoi(argv[3]);
    OpenTimes times;
    double before = 0, peak = 0, after = 0, cachedMs = 0;
    {
      Project project(keys, argv[2], argv[4]);
      LanguageProviderImpl::shared().languageForStoredLocaleId("en");
      ::malloc_trim(0);
      before = bench::residentMegabytes();
      bench::resetPeakResident();
      const auto click = std::chrono::steady_clock::now();
      // The cache takes the pages behind the list: the peak and what stays
      // are measured once it holds them all and the sync's date is stored,
      // the list still open (as the user has it).
      const auto& remoteSync = project.factory->remoteSync;
      times = project.open(keys, [&] {
        while (!remoteSync->lastTranslationKeysSyncDate("P")) {
          QApplication::processEvents();
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        cachedMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - click).count();
      });
      peak = times.peakMB;
      after = times.afterMB;
    }
    std::printf("sync_open_ms=%.3f\nsync_all_keys_ms=%.3f\nbefore_sync_MB=%.1f\nsync_peak_MB=%.1f\nafter_sync_MB=%.1f\n"
                "sync_cached_ms=%.3f\n",
                times.firstRowsMs, times.wallMs, before, peak, after, cachedMs);
    std::fflush(stdout);
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  gapProject.reset();  // its folder goes while the event loop is still there
  benchmark::Shutdown();
  return 0;
}
