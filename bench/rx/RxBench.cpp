// Events per second through subject -> map -> filter -> observer, and through a
// hop onto a serial queue, each beside the same work written with plain callbacks.

#include <benchmark/benchmark.h>

#include <atomic>
#include <functional>
#include <vector>

#include "platform/rx/PublishSubject.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

using namespace platform::rx;

namespace {

// The callback form of a subject: listeners called in turn.
struct CallbackSource {
    std::vector<std::function<void(int)>> listeners;
    void send(int v) {
        for (auto& l : listeners) {
            l(v);
        }
    }
};

void CallbackChain(benchmark::State& state) {
    long sum = 0;
    std::function<void(int)> sink = [&](int v) { sum += v; };
    std::function<void(int)> filter = [&](int v) {
        if (v % 3 != 0) {
            sink(v);
        }
    };
    std::function<void(int)> map = [&](int v) { filter(v * 2); };
    CallbackSource source;
    source.listeners.push_back(map);
    int i = 0;
    for (auto _ : state) {
        source.send(i++);
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(CallbackChain);

void RxChain(benchmark::State& state) {
    long sum = 0;
    PublishSubject<int> subject;
    auto d = subject.asObservable()
                 .map([](int v) { return v * 2; })
                 .filter([](int v) { return v % 3 != 0; })
                 .subscribe([&](int v) { sum += v; });
    int i = 0;
    for (auto _ : state) {
        subject.onNext(i++);
    }
    d.dispose();
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(RxChain);

constexpr int kBatch = 10000;

void CallbackSerialHop(benchmark::State& state) {
    auto queue = DispatchQueue::serial("io.tavrine.bench.callbacks");
    long sum = 0;  // touched on the queue only
    std::function<void(int)> sink = [&](int v) { sum += v; };
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            queue->async([&sink, i] { sink(i); });
        }
        queue->sync([] {});
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(CallbackSerialHop)->UseRealTime();

void RxSerialHop(benchmark::State& state) {
    auto scheduler = SerialDispatchQueueScheduler::make(DispatchQueue::serial("io.tavrine.bench.rx"));
    PublishSubject<int> subject;
    long sum = 0;  // touched on the queue only
    auto d = subject.asObservable().observeOn(scheduler).subscribe([&](int v) { sum += v; });
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            subject.onNext(i);
        }
        scheduler->queue()->sync([] {});
    }
    d.dispose();
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(RxSerialHop)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
