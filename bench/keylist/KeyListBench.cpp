// The key list of 20,000 keys with 27 languages, offscreen: the project
// opened from the local cache to the first painted screen of rows, the loaded
// keys to the first painted screen, one search keystroke to the repaint, and
// the heap the list holds for the keys.
#include <benchmark/benchmark.h>
#include "bench/Smoke.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "PanelLayout/Lattiva.h"
#include "Tavrine/modules/keylist/adapters/KeyListTestSupport.h"
#include "bench/keys/LocalKeyCache.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/translations/keytext/KeySearchUtils.h"
#include "Tavrine/shared/HeapArenas.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Transform.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/SearchBar.h"

using namespace tavrine;
using namespace tavrine::keylist_test;

namespace {

constexpr int kKeys = 20000;
constexpr int kLanguages = 27;

long heapKiB() { return static_cast<long>(mallinfo2().uordblks / 1024); }

const std::vector<TranslationKeyViewModel>& projectKeys() {
  static const auto keys = [] {
    std::vector<TranslationKeyViewModel> keys;
    keys.reserve(kKeys);
    for (int i = 0; i < kKeys; ++i) {
      char id[40];
      std::snprintf(id, sizeof id, "screen.%05d.title", i);
      auto key = makeKey(id, "Welcome back, [%s]! You have " + std::to_string(i) + " new messages");
      for (int l = 1; l < kLanguages; ++l) {
        TranslationValueViewModel value;
        value.localeId = "l" + std::to_string(l);
        value.phrase = AttributedText("Bienvenue [%s], vous avez " + std::to_string(i) + " nouveaux messages " +
                                      std::to_string(l));
        key.translationValues[value.localeId + "|~|other"] = value;
      }
      PlatformViewModel platform;
      platform.name = i % 2 ? "iOS" : "Android";
      key.setPlatforms({platform});
      keys.push_back(std::move(key));
    }
    return keys;
  }();
  return keys;
}

// The keys as the provider hands them over: a fresh array of its own per load,
// which the list may take over.
class HandedOverKeys : public FakeRecords {
 public:
  rx::PublishSubject<std::shared_ptr<std::vector<TranslationKeyViewModel>>> loads;
  rx::Observable<std::vector<TranslationKeyViewModel>> keysWithAttributes(const std::string&, const std::string&) override {
    return loads.asObservable().map([](const std::shared_ptr<std::vector<TranslationKeyViewModel>>& keys) {
      return std::move(*keys);
    });
  }
  void load(const std::vector<TranslationKeyViewModel>& keys) {
    loads.onNext(std::make_shared<std::vector<TranslationKeyViewModel>>(keys));
  }
};

// Waits as the program's event loop does, asleep until an event comes, rather than
// spinning a core the loading threads need.
void waitForRows(const ManageKeysViewController& screen, int count) {
  while (screen.mainView->numberOfItems(0) != count) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

struct KeyList {
  std::shared_ptr<HandedOverKeys> records = std::make_shared<HandedOverKeys>();
  std::shared_ptr<ManageKeysAdapter> adapter;
  std::unique_ptr<ManageKeysViewController> screen;

  KeyList() {
    auto now = platform::rx::ImmediateScheduler::instance();
    adapter = std::make_shared<ManageKeysAdapter>(ManageKeysAdapter::Dependencies{
        now, now, now, records, std::make_shared<NameFilter>(), std::make_shared<KeySearchUtilsImpl>(),
        std::make_shared<FakeDetector>(), nullptr});
    adapter->currentProject.id = "p1";
    screen = std::make_unique<ManageKeysViewController>(adapter, platform::rx::MainScheduler::instance());
    screen->resize(720, 900);
    screen->viewDidLoad();
    screen->show();
    QApplication::processEvents();
  }
  int rows() const { return screen->mainView->numberOfItems(0); }
  void waitFor(int count) const { waitForRows(*screen, count); }
  void paint() const { screen->mainView->viewport()->repaint(); }
};

// The provider's keys handed to the list, sorted, put into rows and painted.
void BM_LoadedKeysToFirstPaint(benchmark::State& state) {
  const auto& keys = projectKeys();
  for (auto _ : state) {
    state.PauseTiming();
    KeyList list;
    auto load = std::make_shared<std::vector<TranslationKeyViewModel>>(keys);
    state.ResumeTiming();
    list.records->loads.onNext(load);
    list.waitFor(kKeys);
    list.paint();
    state.PauseTiming();
    list.screen.reset();
    list.adapter.reset();
    state.ResumeTiming();
  }
  state.counters["keys"] = kKeys;
}
BENCHMARK(BM_LoadedKeysToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(bench::times(7));

// The whole open from the local cache: the list screen made and loaded, the
// key provider reading the project's keys from the cache (its server delta
// finds nothing new), the list sorting them and painting the first rows.
class CachedKeyRecords : public FakeRecords {
 public:
  explicit CachedKeyRecords(std::shared_ptr<TranslationKeyProvider2> provider) : provider_(std::move(provider)) {}
  rx::Observable<std::vector<TranslationKeyViewModel>> keysWithAttributes(const std::string& projectId,
                                                                          const std::string& orgId) override {
    return provider_->keysWithAttributes(projectId, orgId);
  }

 private:
  std::shared_ptr<TranslationKeyProvider2> provider_;
};

void BM_OpenFromLocalCacheToFirstPaint(benchmark::State& state) {
  static bench_keys::World cache("keylist_bench");
  for (auto _ : state) {
    cache.sync->date = platform::docdb::Timestamp::now();
    auto records = std::make_shared<CachedKeyRecords>(cache.provider);
    auto now = platform::rx::ImmediateScheduler::instance();
    auto adapter = std::make_shared<ManageKeysAdapter>(ManageKeysAdapter::Dependencies{
        now, now, now, records, std::make_shared<NameFilter>(), std::make_shared<KeySearchUtilsImpl>(),
        std::make_shared<FakeDetector>(), nullptr});
    adapter->currentProject.id = "P";
    adapter->currentOrg.id = "O";
    auto screen = std::make_unique<ManageKeysViewController>(adapter, platform::rx::MainScheduler::instance());
    screen->resize(720, 900);
    screen->viewDidLoad();
    screen->show();
    waitForRows(*screen, bench_keys::kKeys);
    screen->mainView->viewport()->repaint();
    state.PauseTiming();
    screen->viewWillDismiss();
    screen.reset();
    adapter.reset();
    QApplication::processEvents();
    state.ResumeTiming();
  }
  state.counters["keys"] = bench_keys::kKeys;
}
BENCHMARK(BM_OpenFromLocalCacheToFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

// One key typed into the search field (the typing pause shortened to 1 ms)
// until the matching rows are painted: "screen.0004" to "screen.00042".
void BM_SearchKeystrokeToRepaint(benchmark::State& state) {
  KeyList list;
  list.records->load(projectKeys());
  list.waitFor(kKeys);
  list.screen->searchBar->setDebounceMs(1);
  QLineEdit* field = list.screen->searchBar->field();
  field->setFocus();
  for (auto _ : state) {
    state.PauseTiming();
    field->clear();
    QTest::keyClicks(field, "screen.0004");
    list.waitFor(10);
    list.paint();
    state.ResumeTiming();
    QTest::keyClick(field, '2');
    list.waitFor(1);
    list.paint();
  }
}
BENCHMARK(BM_SearchKeystrokeToRepaint)->Unit(benchmark::kMillisecond)->Iterations(bench::times(15));

// A query that does not narrow the last one ("screen.0004" replaced by "00042"):
// a pass over every key and its 27 values, to the repaint.
void BM_NewQueryToRepaint(benchmark::State& state) {
  KeyList list;
  list.records->load(projectKeys());
  list.waitFor(kKeys);
  list.screen->searchBar->setDebounceMs(1);
  QLineEdit* field = list.screen->searchBar->field();
  field->setFocus();
  for (auto _ : state) {
    state.PauseTiming();
    field->clear();
    QTest::keyClicks(field, "screen.0004");
    list.waitFor(10);
    list.paint();
    state.ResumeTiming();
    field->selectAll();
    QTest::keyClicks(field, "00042");
    list.waitFor(1);
    list.paint();
  }
}
BENCHMARK(BM_NewQueryToRepaint)->Unit(benchmark::kMillisecond)->Iterations(bench::times(15));

// The list opened as the project's actions open it: in the navigation panel, sliding in beside
// the centre (a layout of panels as the main window's, 1000 x 720), the keys handed over as it
// comes, until the panel is at rest and its rows are painted. Every frame the list paints is
// kept by the size it is painted at: the first one must already be the list's final layout
// (`first_frame_final`: the share of opens whose first painted frame had the size the list
// keeps, goal 1), never a column a few pixels wide that grows before the rows. `first_frame_ms`:
// the click to that frame; `first_rows_ms` (the time): to the first painted frame with rows.
void BM_FirstFrameInItsPanel(benchmark::State& state) {
  const auto& keys = projectKeys();
  struct Frames : QObject {
    QElapsedTimer clock;
    std::vector<std::pair<double, QSize>> painted;
    double firstRowsMs = -1;
    const platform::ui::CollectionView* list = nullptr;
    bool eventFilter(QObject* watched, QEvent* event) override {
      // The list itself, or its rows (which cover it once they fill it).
      if (event->type() != QEvent::Paint || !list || !watched->isWidgetType()) return false;
      QWidget* viewport = list->viewport();
      if (watched != viewport && !viewport->isAncestorOf(static_cast<QWidget*>(watched))) return false;
      const double ms = static_cast<double>(clock.nsecsElapsed()) / 1e6;
      painted.emplace_back(ms, viewport->size());
      if (firstRowsMs < 0 && !list->indexPathsForVisibleItems().empty()) firstRowsMs = ms;
      return false;
    }
  };
  int final = 0, opens = 0;
  std::vector<double> firstFrame, firstRows;
  for (auto _ : state) {
    panels::Lattiva layout;
    layout.model().show(std::make_shared<platform::ui::ViewController>(), panels::Panel::center());
    layout.resize(1000, 720);
    layout.show();
    if (!QTest::qWaitForWindowExposed(&layout)) {
      state.SkipWithError("the window did not show");
      break;
    }
    auto records = std::make_shared<HandedOverKeys>();
    auto now = platform::rx::ImmediateScheduler::instance();
    auto adapter = std::make_shared<ManageKeysAdapter>(ManageKeysAdapter::Dependencies{
        now, now, now, records, std::make_shared<NameFilter>(), std::make_shared<KeySearchUtilsImpl>(),
        std::make_shared<FakeDetector>(), nullptr});
    adapter->currentProject.id = "p1";
    Frames frames;
    frames.clock.start();
    auto* screen = new ManageKeysViewController(adapter, platform::rx::MainScheduler::instance());
    screen->viewDidLoad();
    frames.list = screen->mainView;
    qApp->installEventFilter(&frames);
    layout.model().showHostedView(screen, panels::Panel::navigation(), true);
    // The list binds its adapter as it shows; the keys come after, as the provider's do.
    QApplication::processEvents();
    records->load(keys);
    QElapsedTimer waited;
    waited.start();
    while ((screen->mainView->numberOfItems(0) != kKeys || !layout.dividerWidget(panels::Panel::navigation()) ||
            frames.firstRowsMs < 0) &&
           waited.elapsed() < 30000)
      QApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QApplication::processEvents();
    qApp->removeEventFilter(&frames);
    if (frames.firstRowsMs < 0 || screen->mainView->numberOfItems(0) != kKeys) {
      state.SkipWithError("the list did not paint its rows");
      break;
    }
    ++opens;
    final += !frames.painted.empty() && frames.painted.front().second == screen->mainView->viewport()->size() ? 1 : 0;
    firstFrame.push_back(frames.painted.empty() ? 0 : frames.painted.front().first);
    firstRows.push_back(frames.firstRowsMs);
    state.SetIterationTime(frames.firstRowsMs / 1000);
    // The screen goes with the layout that holds it.
    layout.model().hidePanel(panels::Panel::navigation(), panels::Trilean::yes);
    QApplication::processEvents();
  }
  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
  };
  state.counters["keys"] = kKeys;
  state.counters["first_frame_ms"] = median(firstFrame);
  state.counters["first_rows_ms"] = median(firstRows);
  state.counters["first_frame_final"] = opens ? static_cast<double>(final) / opens : 0;
  state.counters["goal"] = 1;
}
BENCHMARK(BM_FirstFrameInItsPanel)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

// The heap the list adds for the project's keys: the adapter's lists and the
// rows on screen, beyond the keys as the provider hands them over.
void BM_HeapOfTheKeyList(benchmark::State& state) {
  const auto& keys = projectKeys();
  for (auto _ : state) {
    KeyList list;
    auto load = std::make_shared<std::vector<TranslationKeyViewModel>>(keys);
    const long before = heapKiB();
    list.records->loads.onNext(load);
    list.waitFor(kKeys);
    list.paint();
    state.counters["heap_KiB_added"] = static_cast<double>(heapKiB() - before);
    state.counters["cells"] = list.screen->mainView->realizedCellCount();
  }
}
BENCHMARK(BM_HeapOfTheKeyList)->Iterations(bench::times(1))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  tavrine::limitHeapArenas();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  installQtMainScheduler();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
