// Placeholder detection over 100,000 real-looking values of each style.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "Tavrine/translations/detection/BasePlaceholderDetector.h"

namespace {

// Size of each style's value set, and so the number of values one timed pass scans.
constexpr int kValues = 100'000;

// Deterministic values built from templates, with varying numbers and words.
std::vector<std::string> makeValues(const std::vector<std::string>& templates) {
  // The index below is taken modulo 7, so it must change with the length of this list.
  static const char* words[] = {"Settings", "Mise à jour", "Übersicht", "設定", "Inbox", "Cuenta", "😀 Done"};
  std::vector<std::string> values;
  values.reserve(kValues);
  for (int i = 0; i < kValues; ++i) {
    // Needs at least one template, as the index is a remainder by their number. With six
    // templates, i = 8 takes template 2, word 1 and the suffix " #8".
    std::string v = templates[static_cast<std::size_t>(i) % templates.size()];
    v += " — ";
    v += words[i % 7];
    v += " #" + std::to_string(i);
    values.push_back(std::move(v));
  }
  return values;
}

template <class Detect>
void run(benchmark::State& state, const std::vector<std::string>& values, Detect detect) {
  std::size_t found = 0;
  for (auto _ : state) {
    for (const std::string& v : values) found += detect(v).size();
  }
  // Using the total keeps the optimiser from dropping the detection whose result nothing else
  // reads.
  benchmark::DoNotOptimize(found);
  // Items are values scanned, not placeholders found: 10 iterations count as 1,000,000.
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(values.size()));
}

void BM_OwnStyle(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the values are built once, before the timed loop.
  static const auto values = makeValues({
      "Hello [%1$s:name], you have [%2$d:count] new messages",
      "Total: [%.2f] <b>incl. tax</b>",
      "Uploaded [%lld] of [%lld] files<br/>",
      "Last seen [%1$dts:when] by [%2$@]",
      "No placeholder in this one, just <i>text</i>",
      "[%s] liked your photo",
  });
  run(state, values, tavrine::detectTavrineStylePlaceholders);
}

void BM_Printf(benchmark::State& state) {
  // The doubled percent sign is printf's escape for a literal one, next to a real conversion.
  static const auto values = makeValues({
      "%1$s has %2$d items",
      "Saving %s… %.1f%% done",
      "Found %d matches in %s",
      "Plain text without any placeholder",
      "%1$.2f MB of %2$.2f MB",
  });
  run(state, values, tavrine::detectPrintfStylePlaceholders);
}

void BM_StringsFile(benchmark::State& state) {
  static const auto values = makeValues({
      "See articles in “%@”",
      "%1$@ of %2$@ selected",
      "%lu unread articles",
      "Download %.1f MB?",
      "Mark all as read",
  });
  run(state, values, tavrine::detectStringsFileStylePlaceholders);
}

void BM_Icu(benchmark::State& state) {
  // One template in five has no placeholder, so 20,000 of the values measure plain text.
  static const auto values = makeValues({
      "Hello {name}, you have {count, number} messages",
      "Sent on {d, date, short} at {t, time, short}",
      "{price, number, ::currency/EUR} per month",
      "<b>{user}</b> joined",
      "Nothing to replace here",
  });
  run(state, values, tavrine::detectIcuStylePlaceholders);
}

}  // namespace

// A row's time is for one pass over the whole set: 50 ms would be 0.5 µs a value.
BENCHMARK(BM_OwnStyle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Printf)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StringsFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Icu)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
