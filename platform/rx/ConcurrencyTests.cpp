/*
 * Runs subjects, relays, schedulers and operators under real threads and checks that calls to one
 * observer don't overlap, that order and final values hold, and that values aren't copied on the
 * way. Observers report into an OverlapCheck or local variables; the plain, non-atomic ones are
 * read only after the threads have joined or a promise was set. Thread timing varies between runs,
 * so the assertions are on totals and end states that don't depend on it.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/ConcurrentScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Share.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

using namespace platform::rx;
using namespace std::chrono_literals;

namespace {

// Fails the test when two calls of one observer overlap.
struct OverlapCheck {
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<long> count{0};
    long sum = 0;  // written only inside the observer; a data race here is what tsan would report
    // fetch_add returns the count before the call, so anything but 0 means another call is still
    // inside. inside is lowered last, so the update of sum is covered too.
    void enter(int v) {
        if (inside.fetch_add(1) != 0) {
            ++overlaps;
        }
        sum += v;
        ++count;
        inside.fetch_sub(1);
    }
};

// Returns only after all n threads have ended, so callers can read what body wrote without a lock.
void runThreads(int n, const std::function<void(int)>& body) {
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        threads.emplace_back(body, i);
    }
    for (auto& t : threads) {
        t.join();
    }
}

}  // namespace

TEST(ConcurrencyTests, SubjectFedFromSeveralThreadsNeverOverlapsAnObserver) {
    PublishSubject<int> subject;
    OverlapCheck a, b;
    // Declared after the checks, so it is destroyed first and the subscriptions end before the
    // objects their lambdas refer to.
    DisposeBag bag;
    subject.subscribe([&](int v) { a.enter(v); }).disposed(bag);
    subject.asObservable().map([](int v) { return v * 2; }).subscribe([&](int v) { b.enter(v); }).disposed(bag);
    constexpr int kThreads = 4, kEach = 2000;
    runThreads(kThreads, [&](int) {
        for (int i = 1; i <= kEach; ++i) {
            subject.onNext(i);
        }
    });
    EXPECT_EQ(a.overlaps.load(), 0);
    EXPECT_EQ(b.overlaps.load(), 0);
    EXPECT_EQ(a.count.load(), kThreads * kEach);
    // Each thread sends 1 to 2000, which adds up to 2,001,000; four threads give 8,004,000, and b,
    // fed doubled values, 16,008,000. A lost or repeated delivery would change these.
    EXPECT_EQ(a.sum, long(kThreads) * kEach * (kEach + 1) / 2);
    EXPECT_EQ(b.sum, 2 * a.sum);
}

TEST(ConcurrencyTests, SubscribingAndDisposingWhileOtherThreadsEmit) {
    BehaviorRelay<int> relay(0);
    std::atomic<bool> stop{false};
    std::thread feeder([&] {
        for (int i = 0; !stop; ++i) {
            relay.accept(i);
        }
    });
    runThreads(3, [&](int) {
        for (int round = 0; round < 200; ++round) {
            // Shared: a delivery that started before dispose() may still finish after it.
            auto check = std::make_shared<OverlapCheck>();
            // A relay delivers its current value on subscribe, so this thread's first delivery can
            // meet one from the feeder.
            auto d = relay.subscribe([check](int v) { check->enter(v); });
            std::this_thread::yield();
            d.dispose();
            EXPECT_EQ(check->overlaps.load(), 0);
        }
    });
    // Set only once the subscribers are done, so the feeder emits through all their rounds; it is
    // joined before relay and stop go out of scope.
    stop = true;
    feeder.join();
}

TEST(ConcurrencyTests, DisposingFromInsideAndOutsideDuringEmissionIsSafe) {
    PublishSubject<int> subject;
    std::atomic<int> received{0};
    std::vector<Disposable> subs;
    for (int i = 0; i < 20; ++i) {
        subs.push_back(subject.subscribe([&](int) { ++received; }));
    }
    std::thread disposer([&] {
        for (auto& d : subs) {
            d.dispose();
            std::this_thread::yield();
        }
    });
    for (int i = 0; i < 2000; ++i) {
        subject.onNext(i);
    }
    disposer.join();
    // No delivery is under way here: the disposer has joined, and the emitting loop ran on this
    // thread. With all 20 disposed, one more value must leave the count as it is.
    int before = received.load();
    subject.onNext(-1);
    EXPECT_EQ(received.load(), before);
    EXPECT_FALSE(subject.hasObservers());
}

TEST(ConcurrencyTests, FlatMapOverConcurrentInnersIsSerialized) {
    auto concurrent = ConcurrentScheduler::make(DispatchQueue::concurrent("io.tavrine.test.pool", 4));
    OverlapCheck check;
    std::promise<void> done;
    auto d = from(std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8})
                 .flatMap([&](int v) {
                     // subscribeOn moves each inner stream's emission to the pool, so up to four
                     // of the eight can emit at once and flatMap has to serialize them.
                     return from(std::vector<int>(200, v)).subscribeOn(concurrent);
                 })
                 .subscribe([&](int v) { check.enter(v); }, nullptr, [&] { done.set_value(); });
    // The time limit turns a missing completion into a failure rather than a hang.
    ASSERT_EQ(done.get_future().wait_for(10s), std::future_status::ready);
    EXPECT_EQ(check.overlaps.load(), 0);
    EXPECT_EQ(check.count.load(), 1600);
    // 1 to 8 add up to 36, and each comes 200 times: 7200 over 1600 values.
    EXPECT_EQ(check.sum, 200 * 36);
}

TEST(ConcurrencyTests, ObserveOnSerialSchedulerKeepsOrderAcrossTheHop) {
    auto s = SerialDispatchQueueScheduler::make(DispatchQueue::serial("io.tavrine.test.hop"));
    PublishSubject<int> subject;
    std::vector<int> seen;  // only touched on the queue
    std::promise<void> done;
    auto d = subject.asObservable().observeOn(s).subscribe([&](int v) { seen.push_back(v); }, nullptr,
                                                           [&] { done.set_value(); });
    std::thread producer([&] {
        for (int i = 0; i < 5000; ++i) {
            subject.onNext(i);
        }
        // Completion goes through the same serial queue behind the 5000 values, so once done is
        // set, seen is full and no longer written.
        subject.onCompleted();
    });
    producer.join();
    done.get_future().wait();
    ASSERT_EQ(seen.size(), 5000u);
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(seen[i], i);
    }
}

TEST(ConcurrencyTests, CombineLatestFedFromTwoThreadsEndsWithBothLatestValues) {
    PublishSubject<int> a, b;
    OverlapCheck check;
    int last = 0;  // written inside the observer only
    // y stays below 10000, so the two parts don't mix: 3000 and 3000 give 30003000.
    auto d = combineLatest(a.asObservable(), b.asObservable(), [](int x, int y) { return x * 10000 + y; })
                 .subscribe([&](int v) {
                     check.enter(v);
                     last = v;
                 });
    std::thread ta([&] {
        for (int i = 1; i <= 3000; ++i) {
            a.onNext(i);
        }
    });
    std::thread tb([&] {
        for (int i = 1; i <= 3000; ++i) {
            b.onNext(i);
        }
    });
    ta.join();
    tb.join();
    EXPECT_EQ(check.overlaps.load(), 0);
    EXPECT_EQ(last, 3000 * 10000 + 3000);  // the newest of each, never an older pair last
}

TEST(ConcurrencyTests, SharedStreamSubscribedFromManyThreadsConnectsOnce) {
    std::atomic<int> connections{0};
    PublishSubject<int> source;
    auto shared = Observable<int>::deferred([&] {
                      ++connections;
                      return source.asObservable();
                  }).share(1);
    // Holds the connection open. Without it the observer count could fall to zero between the
    // threads' bags, and the next subscribe would connect again.
    auto keep = shared.subscribe([](int) {});
    std::atomic<long> received{0};
    runThreads(4, [&](int) {
        DisposeBag bag;
        for (int i = 0; i < 100; ++i) {
            shared.subscribe([&](int) { ++received; }).disposed(bag);
            source.onNext(i);
        }
    });
    keep.dispose();
    EXPECT_EQ(connections.load(), 1);
    // How many observers each value meets depends on timing, so only a lower bound is checked.
    EXPECT_GT(received.load(), 0);
}

namespace {

// Counts its copies; moves are free.
struct Counted {
    static inline std::atomic<int> copies{0};
    int value = 0;
    Counted() = default;
    explicit Counted(int v) : value(v) {}
    Counted(const Counted& o) : value(o.value) { ++copies; }
    // The hand-written copy members suppress the implicit moves; without this default a move would
    // fall back to a counted copy.
    Counted(Counted&&) noexcept = default;
    Counted& operator=(const Counted& o) {
        value = o.value;
        ++copies;
        return *this;
    }
    Counted& operator=(Counted&&) noexcept = default;
};

}  // namespace

TEST(ConcurrencyTests, ValuesCrossSchedulersAndInnerStreamsWithoutCopies) {
    auto queue = platform::rx::DispatchQueue::serial("io.tavrine.test.moves");
    auto scheduler = platform::rx::SerialDispatchQueueScheduler::make(queue);
    Counted::copies = 0;
    std::promise<int> done;
    auto subscription = platform::rx::Observable<int>::from(std::vector<int>{1, 2})
                            .observeOn(scheduler)
                            .flatMapLatest([scheduler](int v) {
                                auto inner = platform::rx::Observable<int>::just(v)
                                                 .map([](int x) { return Counted(x * 10); })
                                                 .observeOn(scheduler);
                                // A created stream that hands on another's values.
                                return platform::rx::Observable<Counted>::create(
                                    [inner](platform::rx::AnyObserver<Counted> observer) {
                                        return inner.subscribeRaw(observer.observer());
                                    });
                            })
                            .map([](Counted c) { return c; })
                            .subscribe([&](const Counted& c) {
                                // Only 20 is awaited: flatMapLatest may drop the inner stream of 1
                                // once 2 arrives, so 10 might not come. The condition also keeps
                                // set_value() to one call, as a second would throw.
                                if (c.value == 20) done.set_value(c.value);
                            });
    EXPECT_EQ(done.get_future().get(), 20);
    subscription.dispose();
    EXPECT_EQ(Counted::copies.load(), 0);
}
