// The window of an offline import's 5,000 texts a colleague changed
// meanwhile (ten changes of 500 rows, as the import's batches), offscreen:
// one answer, from the click on Keep mine to the window painted again with
// the next row selected; and a range of 500 rows answered at once.
#include <benchmark/benchmark.h>
#include "bench/Smoke.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <cstdlib>
#include <memory>
#include <string>

#include "Tavrine/modules/heldchanges/adapters/HeldChangesAdapter.h"
#include "Tavrine/modules/heldchanges/screens/HeldChangesWindow.h"

using namespace tavrine;
using platform::docdb::HeldWriteAnswer;
using platform::docdb::HeldWriteConflict;
using platform::docdb::Timestamp;
using platform::docdb::Value;

namespace {

constexpr int kChanges = 10;
constexpr int kRowsEach = 500;

// Builds the adapter with all the changes, opens the window on it and offers the clicks the
// benchmarks make. The adapter is declared before the window, so the window is destroyed first.
struct Window {
  std::shared_ptr<HeldChangesAdapter> adapter;
  std::unique_ptr<HeldChangesWindow> window;
  Window() {
    HeldChangeNaming naming;
    naming.nameOf = [](const std::string&) { return std::string("Grace Hopper"); };
    naming.dateText = [](const Timestamp&) { return std::string("03/01/2027 14:23"); };
    // No store stands behind this: the callback accepts each answer and leaves Sent uncalled, so
    // only the work of the adapter and the window is measured.
    adapter = std::make_shared<HeldChangesAdapter>(
        naming, [](int64_t, const HeldWriteAnswer&, HeldChangesAdapter::Sent) { return true; });
    for (int c = 0; c < kChanges; ++c) {
      HeldWriteConflict conflict{c + 1, {}};
      for (int i = 0; i < kRowsEach; ++i) {
        // The number runs on across the changes, so no two texts share a document: c = 3 and i = 7
        // give 3 * 500 + 7 = 1507.
        const std::string doc = "projects/p/translationKeys/screen." + std::to_string(c * kRowsEach + i) + ".title";
        conflict.fields.push_back({doc, "translations.fr|~|other.phrase", Value("Bienvenue, hors ligne " + std::to_string(i)),
                                   Value("Bienvenue " + std::to_string(i))});
        conflict.fields.push_back({doc, "translations.fr|~|other.modifiedBy", Value("me"), Value("u2")});
        conflict.fields.push_back({doc, "translations.fr|~|other.modifiedDate", Value(Timestamp(1, 0)), Value(Timestamp(2, 0))});
      }
      adapter->add(conflict);
    }
    window = std::make_unique<HeldChangesWindow>(adapter);
    adapter->changed = [w = window.get()] { w->refreshSoon(); };
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
    QApplication::processEvents();
  }
  QTableWidget* table() const { return window->table(); }
  // The row is scrolled into view first, because visualRect gives a position in the viewport and
  // the click goes to that position.
  void selectRow(int row, Qt::KeyboardModifiers modifiers = {}) const {
    table()->scrollToItem(table()->item(row, 0));
    const QRect cell = table()->visualRect(table()->model()->index(row, 2));
    QTest::mouseClick(table()->viewport(), Qt::LeftButton, modifiers, cell.center());
  }
  // The click on `name` up to the window painted again, in ms.
  double answer(const char* name) const {
    auto* button = window->findChild<QPushButton*>(name);
    QElapsedTimer timer;
    timer.start();
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    // Runs the events the click has queued; repaint then paints at once instead of queuing, so
    // both fall inside the measured time.
    QApplication::processEvents();
    window->repaint();
    return double(timer.nsecsElapsed()) / 1e6;
  }
};

void BM_OneAnswerInAWindowOf5000Rows(benchmark::State& state) {
  Window w;
  int n = 0;
  for (auto _ : state) {
    // Steps of 37 spread the answers over the table, and rowCount is read anew on each pass. n has
    // already gone up when the button is chosen, so the first pass answers row 0 with
    // keepMineButton and the second row 37 with takeTheirsButton.
    w.selectRow((n++ * 37) % w.table()->rowCount());
    // answer gives milliseconds, SetIterationTime takes seconds.
    state.SetIterationTime(w.answer(n % 2 ? "keepMineButton" : "takeTheirsButton") / 1000);
  }
  state.counters["rows"] = kChanges * kRowsEach;
  state.counters["next_row_selected"] = w.table()->selectionModel()->selectedRows().size() == 1;
}
BENCHMARK(BM_OneAnswerInAWindowOf5000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(15));

void BM_ARangeOf500RowsInAWindowOf5000Rows(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    // Each pass starts from a full window, built while the timer is paused. The Shift click
    // extends the selection from row 1000 to 1499, both included, which makes 500 rows.
    Window w;
    w.selectRow(1000);
    w.selectRow(1499, Qt::ShiftModifier);
    state.ResumeTiming();
    state.SetIterationTime(w.answer("takeTheirsButton") / 1000);
  }
  state.counters["rows"] = kChanges * kRowsEach;
}
BENCHMARK(BM_ARangeOf500RowsInAWindowOf5000Rows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(bench::times(5));

}  // namespace

int main(int argc, char** argv) {
  // The platform plugin is chosen when QApplication is constructed, so this has to come first. The
  // 0 keeps a value already set in the environment, for instance to watch the run on a screen.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
