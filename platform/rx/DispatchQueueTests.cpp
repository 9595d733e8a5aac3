#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

#include "platform/rx/DispatchQueue.h"

using namespace platform::rx;
using namespace std::chrono_literals;

TEST(DispatchQueueTests, SerialQueueRunsBlocksInOrderOneAtATime) {
    auto q = DispatchQueue::serial("io.tavrine.test.serial");
    std::vector<int> order;
    int running = 0;
    int overlaps = 0;
    for (int i = 0; i < 200; ++i) {
        q->async([&, i] {
            if (++running > 1) {
                ++overlaps;
            }
            order.push_back(i);
            --running;
        });
    }
    q->sync([] {});
    EXPECT_EQ(overlaps, 0);
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(order[i], i);
    }
}

TEST(DispatchQueueTests, SyncFromTheQueueItselfIsAnErrorNotADeadlock) {
    auto q = DispatchQueue::serial("io.tavrine.test.own");
    std::promise<std::string> message;
    q->async([&] {
        try {
            q->sync([] {});
            message.set_value("no error");
        } catch (const DispatchError& e) {
            message.set_value(e.what());
        }
    });
    auto text = message.get_future().get();
    EXPECT_NE(text.find("io.tavrine.test.own"), std::string::npos) << text;

    // Also through another queue's sync block, which runs on the caller's thread.
    auto other = DispatchQueue::serial("io.tavrine.test.other");
    EXPECT_THROW(q->sync([&] { other->sync([&] { q->sync([] {}); }); }), DispatchError);
}

TEST(DispatchQueueTests, SyncWaitsForEarlierBlocksAndPassesResultsAndExceptions) {
    auto q = DispatchQueue::serial("io.tavrine.test.sync");
    std::atomic<int> value{0};
    q->async([&] {
        std::this_thread::sleep_for(20ms);
        value = 1;
    });
    EXPECT_EQ(q->syncResult([&] { return value.load(); }), 1);
    EXPECT_THROW(q->sync([] { throw std::runtime_error("inside"); }), std::runtime_error);
    EXPECT_TRUE(q->syncResult([&] { return q->isCurrent() && DispatchQueue::currentLabel() == "io.tavrine.test.sync"; }));
    EXPECT_FALSE(q->isCurrent());
}

TEST(DispatchQueueTests, DelayedBlocksJoinTheOrderWhenDue) {
    auto q = DispatchQueue::serial("io.tavrine.test.after");
    std::vector<std::string> order;  // touched on the queue only
    std::promise<void> gate;
    auto held = gate.get_future().share();
    q->async([held] { held.wait(); });
    q->asyncAfter(30ms, [&] { order.push_back("late"); });
    q->asyncAfter(10ms, [&] { order.push_back("soon"); });
    q->async([&] { order.push_back("now"); });
    std::this_thread::sleep_for(50ms);  // both delayed blocks are due while the queue is held
    gate.set_value();
    // Waited for, not slept on: a late wake-up must not leave it out.
    std::promise<void> last;
    q->asyncAfter(20ms, [&] {
        order.push_back("after release");
        last.set_value();
    });
    last.get_future().wait();
    q->sync([] {});
    EXPECT_EQ(order, (std::vector<std::string>{"now", "soon", "late", "after release"}));
}

// Blocks added while the queue waits for its earliest delayed one move the entry it
// waits on (the thread sanitizer saw the wait read it freed); every block still runs.
TEST(DispatchQueueTests, DelayedBlocksAddedWhileTheQueueWaitsAllRun) {
    auto q = DispatchQueue::serial("io.tavrine.test.after.added");
    int ran = 0;  // touched on the queue only
    std::promise<void> all;
    auto one = [&] {
        if (++ran == 6) all.set_value();
    };
    q->asyncAfter(200ms, one);
    std::this_thread::sleep_for(5ms);  // the queue is then waiting for it
    for (int ms : {50, 40, 30, 20, 10}) q->asyncAfter(std::chrono::milliseconds(ms), one);
    EXPECT_EQ(all.get_future().wait_for(10s), std::future_status::ready);
    q->sync([] {});
}

TEST(DispatchQueueTests, ConcurrentQueueRunsBlocksInParallel) {
    auto q = DispatchQueue::concurrent("io.tavrine.test.concurrent", 4);
    std::atomic<int> running{0};
    std::atomic<int> peak{0};
    std::atomic<int> finished{0};
    for (int i = 0; i < 8; ++i) {
        q->async([&] {
            int now = ++running;
            int seen = peak.load();
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            std::this_thread::sleep_for(20ms);
            --running;
            ++finished;
        });
    }
    while (finished < 8) {
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_GT(peak.load(), 1);
    // sync on a concurrent queue from its own block is allowed.
    std::promise<bool> nested;
    q->async([&] {
        q->sync([] {});
        nested.set_value(true);
    });
    EXPECT_TRUE(nested.get_future().get());
}

// Blocks posted at once beside fewer idle threads all run at once, up to
// the queue's width: none waits for another to end.
TEST(DispatchQueueTests, ConcurrentQueueRunsABurstBesideIdleThreadsAtOnce) {
    auto q = DispatchQueue::concurrent("io.tavrine.test.burst", 8);
    // Each burst is larger than the threads the ones before left idle.
    for (int burst : {2, 4, 6}) {
        // Each block waits until the whole burst runs; one left queued times them out.
        std::mutex m;
        std::condition_variable cv;
        int arrived = 0;
        std::atomic<int> together{0};
        std::atomic<int> finished{0};
        for (int i = 0; i < burst; ++i) {
            q->async([&, burst] {
                {
                    std::unique_lock lock(m);
                    ++arrived;
                    cv.notify_all();
                    if (cv.wait_for(lock, 5s, [&] { return arrived == burst; })) ++together;
                }
                // Last, once the lock is let go of: the loop's next round destroys it.
                ++finished;
            });
        }
        while (finished < burst) {
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(together.load(), burst) << "burst of " << burst;
        // The threads go idle before the next burst.
        std::this_thread::sleep_for(20ms);
    }
}

TEST(DispatchQueueTests, DestroyingAQueueRunsDueBlocksAndDropsDelayedOnes) {
    std::atomic<int> ran{0};
    {
        auto q = DispatchQueue::serial("io.tavrine.test.end");
        for (int i = 0; i < 10; ++i) {
            q->async([&] { ++ran; });
        }
        q->asyncAfter(10s, [&] { ran += 100; });
    }
    EXPECT_EQ(ran.load(), 10);
}

// The end of every queue is for good, so it is tried in a process of its own.
TEST(DispatchQueueEndTests, EndAllFinishesDueWorkRefusesMoreAndLeavesNoThreadRunning) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            auto serial = DispatchQueue::serial("io.tavrine.test.end.serial");
            auto pool = DispatchQueue::concurrent("io.tavrine.test.end.pool", 3);
            std::atomic<int> ran{0};
            std::promise<void> started;
            std::promise<void> release;
            auto released = release.get_future().share();
            // Still running when the end comes: the end waits for it, and
            // what it queues afterwards is refused.
            serial->async([&, released] {
                started.set_value();
                released.wait();
                ran += 1;
                serial->async([&] { ran += 1000; });
                pool->async([&] { ran += 1000; });
            });
            for (int i = 0; i < 5; ++i) {
                pool->async([&] { ran += 10; });
            }
            serial->asyncAfter(10s, [&] { ran += 1000; });
            started.get_future().wait();
            // Let the block go once the end has begun: a queue made then takes no work.
            std::thread releaser([&] {
                for (;;) {
                    bool probed = false;
                    DispatchQueue::serial("io.tavrine.test.end.probe")->async([&] { probed = true; });
                    if (!probed) {
                        break;
                    }
                }
                release.set_value();
            });
            DispatchQueue::endAll();
            releaser.join();
            const int atTheEnd = ran.load();
            serial->async([&] { ran += 1000; });
            // A sync block still runs, on the caller.
            serial->sync([&] { ran += 100; });
            DispatchQueue::serial("io.tavrine.test.end.late")->sync([&] { ran += 100; });
            std::fprintf(stderr, "at the end %d, afterwards %d\n", atTheEnd, ran.load());
            std::_Exit(atTheEnd == 51 && ran.load() == 251 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "at the end 51, afterwards 251");
}

// A queue dropped by its own block detached its thread; the end still waits
// for what that block's captures do on their way out.
TEST(DispatchQueueEndTests, EndAllWaitsForAQueueLetGoInsideItsOwnBlock) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::atomic<int> ran{0};
            std::promise<void> detached;
            std::promise<void> release;
            auto released = release.get_future().share();
            struct LastOwner {
                std::shared_ptr<DispatchQueue> queue;
                std::promise<void>* detached = nullptr;
                std::shared_future<void> released;
                std::atomic<int>* ran = nullptr;
                ~LastOwner() {
                    queue.reset();
                    detached->set_value();
                    released.wait();
                    *ran += 1;
                }
            };
            auto queue = DispatchQueue::serial("io.tavrine.test.end.self");
            auto owner = std::make_shared<LastOwner>();
            owner->queue = queue;
            owner->detached = &detached;
            owner->released = released;
            owner->ran = &ran;
            std::promise<void> dropped;
            queue->async([owner, dropped = dropped.get_future().share()] { dropped.wait(); });
            owner.reset();
            queue.reset();
            dropped.set_value();
            detached.get_future().wait();
            std::thread releaser([&] {
                for (;;) {
                    bool probed = false;
                    DispatchQueue::serial("io.tavrine.test.end.self.probe")->async([&] { probed = true; });
                    if (!probed) {
                        break;
                    }
                }
                release.set_value();
            });
            DispatchQueue::endAll();
            const int atTheEnd = ran.load();
            releaser.join();
            std::fprintf(stderr, "at the end %d\n", atTheEnd);
            std::_Exit(atTheEnd == 1 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "at the end 1");
}
