/*
 * Checks ordering, cancellation and thread placement for the queue, main, virtual-time and
 * immediate schedulers. Tests on real queues hold the queue behind a promise while they schedule
 * or dispose, which makes the outcome independent of timing. They then flush the queue with an
 * empty sync block, or wait on a future, before reading results. The main-scheduler tests share
 * one process-wide run loop, so each has to leave it without waiting work or a poster.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <thread>

#include "platform/rx/ConcurrentScheduler.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/rx/TestScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"

using namespace platform::rx;
using namespace std::chrono_literals;

TEST(SchedulerTests, SerialSchedulerSharesTheOrderOfItsQueue) {
    auto q = DispatchQueue::serial("io.tavrine.queue.network");
    auto s = SerialDispatchQueueScheduler::make(q);
    std::vector<std::string> order;  // touched only on the queue
    // The queue waits until everything is scheduled, so the cancelled task
    // cannot run before it is disposed.
    std::promise<void> gate;
    std::shared_future<void> open = gate.get_future().share();
    q->async([open] { open.wait(); });
    q->async([&] { order.push_back("queue 1"); });
    s->schedule([&] { order.push_back("scheduler 1"); });
    q->async([&] { order.push_back("queue 2"); });
    auto cancelled = s->schedule([&] { order.push_back("cancelled"); });
    cancelled.dispose();
    s->schedule([&] { order.push_back("scheduler 2"); });
    gate.set_value();
    // The empty block queues behind all the others, so once it returns they have finished and
    // order can be read from the test thread.
    q->sync([] {});
    EXPECT_EQ(order, (std::vector<std::string>{"queue 1", "scheduler 1", "queue 2", "scheduler 2"}));
    // A concurrent queue would break the promise of one piece of work at a time, so the
    // constructor throws.
    EXPECT_THROW(SerialDispatchQueueScheduler(DispatchQueue::concurrent("c", 2)), DispatchError);
}

// The value 1 starts on the serial queue, passes map() on a concurrent one and comes back. The
// last observeOn decides where the observer runs, hence the same label twice.
TEST(SchedulerTests, ObserveOnAndSubscribeOnMoveWorkToTheScheduler) {
    auto q = DispatchQueue::serial("io.tavrine.test.observe");
    auto s = SerialDispatchQueueScheduler::make(q);
    std::promise<std::vector<std::string>> result;
    std::vector<std::string> labels;
    auto source = Observable<int>::create([&](AnyObserver<int> o) {
        labels.push_back("subscribed on " + DispatchQueue::currentLabel());
        o.onNext(1);
        o.onCompleted();
        return Disposable();
    });
    auto d = source.subscribeOn(s)
                 .observeOn(ConcurrentScheduler::make())
                 .map([](int v) { return v; })
                 .observeOn(s)
                 .subscribe([&](int) { labels.push_back("observed on " + DispatchQueue::currentLabel()); },
                            nullptr, [&] { result.set_value(labels); });
    EXPECT_EQ(result.get_future().get(), (std::vector<std::string>{"subscribed on io.tavrine.test.observe",
                                                                   "observed on io.tavrine.test.observe"}));
}

TEST(SchedulerTests, DisposingObserveOnDropsQueuedEvents) {
    auto q = DispatchQueue::serial("io.tavrine.test.drop");
    auto s = SerialDispatchQueueScheduler::make(q);
    PublishSubject<int> subject;
    std::atomic<int> seen{0};
    std::promise<void> gate;
    auto blocked = gate.get_future().share();
    q->async([blocked] { blocked.wait(); });  // holds the queue
    auto d = subject.asObservable().observeOn(s).subscribe([&](int) { ++seen; });
    subject.onNext(1);
    subject.onNext(2);
    // Both events are already waiting behind the blocked block here. Disposing before the gate
    // opens means neither may reach the observer, so seen stays 0.
    d.dispose();
    gate.set_value();
    q->sync([] {});
    EXPECT_EQ(seen.load(), 0);
}

TEST(SchedulerTests, MainSchedulerRunLoopIsPumpedByTheMainThread) {
    EXPECT_TRUE(MainScheduler::isMainThread());
    auto main = MainScheduler::instance();
    std::vector<std::string> order;
    std::atomic<bool> fromWorker{false};
    // Scheduled first but due last: the loop sorts by due time, so "soon" and "from worker"
    // overtake it.
    main->scheduleAfter(200ms, [&] { order.push_back("later"); });
    main->schedule([&] { order.push_back("soon"); });
    main->schedule([&] { order.push_back("never"); }).dispose();
    std::thread worker([&] {
        EXPECT_FALSE(MainScheduler::isMainThread());
        main->schedule([&] {
            fromWorker = MainScheduler::isMainThread();
            order.push_back("from worker");
        });
    });
    // Joining makes sure the worker's item is queued before the loop is pumped. Its work still
    // runs on the main thread, so order needs no lock.
    worker.join();
    EXPECT_TRUE(MainScheduler::runUntil([&] { return order.size() == 3; }, 2s));
    EXPECT_EQ(order, (std::vector<std::string>{"soon", "from worker", "later"}));
    EXPECT_TRUE(fromWorker.load());
}

TEST(SchedulerTests, MainSchedulerHandsWorkToAnInstalledPoster) {
    std::vector<std::function<void()>> posted;
    MainScheduler::instance()->schedule([] {});  // waits in the run loop
    // Installing the poster hands over the item already waiting, which becomes posted[0]. The next
    // schedule() goes straight to the poster as posted[1].
    MainScheduler::setPoster([&](Duration, std::function<void()> work) { posted.push_back(std::move(work)); });
    int ran = 0;
    MainScheduler::instance()->schedule([&] { ++ran; });
    // The poster refers to a local vector, so it must be removed before the test ends; later work
    // then goes to the run loop again.
    MainScheduler::setPoster(nullptr);
    ASSERT_EQ(posted.size(), 2u);
    for (auto& w : posted) {
        w();
    }
    EXPECT_EQ(ran, 1);
}

TEST(SchedulerTests, TestSchedulerRunsWorkInVirtualTimeOrder) {
    auto s = TestScheduler::make();
    std::vector<std::pair<TestScheduler::Time, std::string>> log;
    s->scheduleAt(30, [&] { log.push_back({s->clock(), "c"}); });
    s->scheduleAt(10, [&] {
        log.push_back({s->clock(), "a"});
        s->scheduleAfter(5ms, [&] { log.push_back({s->clock(), "b"}); });
    });
    s->scheduleAt(40, [&] { log.push_back({s->clock(), "cancelled"}); }).dispose();
    // Runs "a" at 10, which schedules "b" at 10 + 5 = 15. That is still within 20, so both are
    // logged before the clock settles at 20.
    s->advanceTo(20);
    EXPECT_EQ(log.size(), 2u);
    EXPECT_EQ(s->clock(), 20);
    s->start();
    EXPECT_EQ(log, (std::vector<std::pair<TestScheduler::Time, std::string>>{{10, "a"}, {15, "b"}, {30, "c"}}));
    // The cancelled item at 40 is taken off the queue without moving the clock, so time stays at
    // 30, where "c" ran.
    EXPECT_EQ(s->now(), 30ms);
}

TEST(SchedulerTests, ImmediateSchedulerRunsInPlace) {
    int ran = 0;
    ImmediateScheduler::instance()->schedule([&] { ++ran; });
    EXPECT_EQ(ran, 1);
    std::vector<int> seen;
    // No waiting is needed: each value is delivered inside the subscribe() call.
    from(std::vector<int>{1, 2}).observeOn(ImmediateScheduler::instance()).subscribe([&](int v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}
