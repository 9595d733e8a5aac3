// A list of 20,000 rows: applying its snapshot up to the first paint, scrolling
// through it, and the memory the view holds. Runs on the offscreen platform.
#include <benchmark/benchmark.h>
#include "bench/Smoke.h"

#include <QApplication>
#include <QScrollBar>
#include <chrono>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <string>

#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableSnapshot.h"
#include "platform/ui/ListCell.h"

using namespace platform::ui;

namespace {

constexpr int kRows = 20000;

struct Row {
  int id;
  std::string title;
  bool operator==(const Row&) const = default;
};

// Bytes in use on the heap (glibc), finer than the resident set.
long heapKiB() { return static_cast<long>(mallinfo2().uordblks / 1024); }

std::shared_ptr<DiffableSnapshot> makeSnapshot(int generation) {
  auto s = std::make_shared<DiffableSnapshot>();
  s->appendSections({0});
  std::vector<AnyHashable> items;
  items.reserve(kRows);
  for (int i = 0; i < kRows; ++i) items.emplace_back(Row{i + generation * kRows, "Key " + std::to_string(i)});
  s->appendItems(items);
  return s;
}

}  // namespace

template <>
struct std::hash<Row> {
  std::size_t operator()(const Row& r) const noexcept { return std::hash<int>()(r.id); }
};

namespace {

std::unique_ptr<CollectionView> makeView() {
  auto view = std::make_unique<CollectionView>();
  view->resize(800, 600);
  view->registerCell("row", [] { return new ListCell; });
  view->setCellProvider([](CollectionView& v, IndexPath p, const AnyHashable& item) {
    auto* cell = static_cast<ListCell*>(v.dequeueReusableCell("row", p));
    cell->setText(item.as<Row>()->title);
    return cell;
  });
  view->show();
  QApplication::processEvents();
  return view;
}

// Snapshot built, applied and painted once.
void BM_ApplySnapshotToFirstPaint(benchmark::State& state) {
  auto view = makeView();
  int generation = 0;
  for (auto _ : state) {
    auto snapshot = makeSnapshot(generation++);
    view->applySnapshot(snapshot);
    view->viewport()->repaint();
  }
  state.counters["rows"] = kRows;
}
BENCHMARK(BM_ApplySnapshotToFirstPaint)->Unit(benchmark::kMillisecond);

// One pass from the top to the bottom in steps of a third of a page, painting each.
void BM_ScrollThroughList(benchmark::State& state) {
  auto view = makeView();
  view->applySnapshot(makeSnapshot(0));
  QScrollBar* bar = view->verticalScrollBar();
  long steps = 0;
  for (auto _ : state) {
    for (int y = 0; y <= bar->maximum(); y += 200) {
      bar->setValue(y);
      view->viewport()->repaint();
      ++steps;
    }
    bar->setValue(0);
  }
  state.counters["steps_per_s"] = benchmark::Counter(static_cast<double>(steps), benchmark::Counter::kIsRate);
  state.counters["cells"] = view->realizedCellCount();
}
BENCHMARK(BM_ScrollThroughList)->Unit(benchmark::kMillisecond);

// Memory of the view with its 20,000-row snapshot, beyond an empty view.
void BM_MemoryOfAListOf20000Rows(benchmark::State& state) {
  for (auto _ : state) {
    auto view = makeView();
    const long before = heapKiB();
    view->applySnapshot(makeSnapshot(0));
    view->viewport()->repaint();
    state.counters["heap_KiB_added"] = static_cast<double>(heapKiB() - before);
    state.counters["cells"] = view->realizedCellCount();
  }
}
BENCHMARK(BM_MemoryOfAListOf20000Rows)->Iterations(bench::times(1))->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
