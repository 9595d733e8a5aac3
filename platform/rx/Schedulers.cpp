/*
 * Implements the schedulers that run on real time: in place, on a dispatch queue, or on the main
 * thread. Apart from the immediate one, each wraps its work with a shared cancel flag, queues the
 * wrapper and returns the flag as the Disposable. Main-thread work goes either to an installed
 * poster or into one process-wide list sorted by due time, which runPending() and runUntil()
 * drain. The list, the poster and the main thread's id share one mutex, which is released before
 * outside code is called.
 */
#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/rx/ConcurrentScheduler.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/sync/Mutex.h"

namespace platform::rx {

namespace {

// A one-way flag. It is atomic because the thread that disposes is often not the one about to run
// the work.
class CancelFlag final : public DisposableState {
public:
    void dispose() override { cancelled_.store(true, std::memory_order_release); }
    bool isDisposed() const override { return cancelled_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> cancelled_{false};
};

// Wraps work so that disposing the returned flag skips it if it has not started.
std::pair<std::function<void()>, Disposable> cancellable(std::function<void()> work) {
    auto flag = std::make_shared<CancelFlag>();
    // The wrapper and the Disposable share the flag, so either may outlive the other. Cancelled
    // work keeps its place in the queue and does nothing when its turn comes; disposing neither
    // removes it nor waits for work already running.
    std::function<void()> wrapped = [flag, work = std::move(work)] {
        if (!flag->isDisposed()) {
            work();
        }
    };
    return {std::move(wrapped), Disposable(flag)};
}

}  // namespace

Duration Scheduler::now() const {
    // The steady clock does not jump when the system time is set. Its epoch is arbitrary, so only
    // differences between two readings mean anything.
    return std::chrono::duration_cast<Duration>(std::chrono::steady_clock::now().time_since_epoch());
}

// --- immediate

std::shared_ptr<ImmediateScheduler> ImmediateScheduler::instance() {
    // Never destroyed, as the main one below.
    static auto* s = new std::shared_ptr<ImmediateScheduler>(std::make_shared<ImmediateScheduler>());
    return *s;
}

Disposable ImmediateScheduler::schedule(std::function<void()> work) {
    work();
    // The work has finished by now, so there is nothing left to cancel.
    return Disposable();
}

Disposable ImmediateScheduler::scheduleAfter(Duration delay, std::function<void()> work) {
    // Blocks the caller for the whole delay; the Disposable comes back too late to cancel the
    // wait.
    std::this_thread::sleep_for(delay);
    work();
    return Disposable();
}

// --- serial queue

SerialDispatchQueueScheduler::SerialDispatchQueueScheduler(std::shared_ptr<DispatchQueue> queue)
    : queue_(std::move(queue)) {
    // Tests the member, as the parameter has been moved from.
    if (queue_->kind() != DispatchQueue::Kind::serial) {
        throw DispatchError("SerialDispatchQueueScheduler needs a serial queue, \"" + queue_->label() + "\" is not");
    }
}

SerialDispatchQueueScheduler::SerialDispatchQueueScheduler(std::string label)
    : SerialDispatchQueueScheduler(DispatchQueue::serial(std::move(label))) {}

std::shared_ptr<SerialDispatchQueueScheduler> SerialDispatchQueueScheduler::make(
    std::shared_ptr<DispatchQueue> queue) {
    return std::make_shared<SerialDispatchQueueScheduler>(std::move(queue));
}

Disposable SerialDispatchQueueScheduler::schedule(std::function<void()> work) {
    auto [w, d] = cancellable(std::move(work));
    queue_->async(std::move(w));
    return d;
}

Disposable SerialDispatchQueueScheduler::scheduleAfter(Duration delay, std::function<void()> work) {
    auto [w, d] = cancellable(std::move(work));
    queue_->asyncAfter(delay, std::move(w));
    return d;
}

// --- concurrent

ConcurrentScheduler::ConcurrentScheduler(std::shared_ptr<DispatchQueue> queue) : queue_(std::move(queue)) {}

std::shared_ptr<ConcurrentScheduler> ConcurrentScheduler::make(std::shared_ptr<DispatchQueue> queue) {
    return std::make_shared<ConcurrentScheduler>(std::move(queue));
}

// Unlike the serial scheduler, no queue kind is checked here. On a concurrent queue two pieces of
// work may overlap, so state they share needs its own protection.
Disposable ConcurrentScheduler::schedule(std::function<void()> work) {
    auto [w, d] = cancellable(std::move(work));
    queue_->async(std::move(w));
    return d;
}

Disposable ConcurrentScheduler::scheduleAfter(Duration delay, std::function<void()> work) {
    auto [w, d] = cancellable(std::move(work));
    queue_->asyncAfter(delay, std::move(w));
    return d;
}

// --- main

namespace {

// The state behind every MainScheduler call. Work waits in items only while no poster is
// installed.
struct MainLoop {
    using Clock = std::chrono::steady_clock;
    struct Item {
        Clock::time_point due;
        uint64_t seq;
        std::function<void()> work;
    };
    Mutex m;
    CondVar cv;
    std::vector<Item> items GUARDED_BY(m);  // sorted by (due, seq)
    uint64_t seq GUARDED_BY(m) = 0;
    MainScheduler::Poster poster GUARDED_BY(m);
    // Starts as the thread that first calls get(), which is why get() is also called during static
    // initialization; bindMainThread() can replace it later.
    std::thread::id mainThread GUARDED_BY(m) = std::this_thread::get_id();

    static MainLoop& get() {
        static auto* loop = new MainLoop();  // outlives every static user
        return *loop;
    }
    void add(Duration delay, std::function<void()> work) {
        {
            MutexLock lk(m);
            if (poster) {
                // The poster is copied and called after unlocking, so it may itself schedule work
                // without blocking on this mutex.
                auto p = poster;
                lk.unlock();
                p(delay, std::move(work));
                return;
            }
            // A negative delay counts as zero, so such work cannot jump ahead of work that is
            // already due.
            Item item{Clock::now() + std::max(delay, Duration::zero()), seq++, std::move(work)};
            // Keeps items sorted by due time, then by order of scheduling. With items due at 10,
            // 20 and 20, a new one due at 20 goes last, as its seq is the highest.
            auto at = std::upper_bound(items.begin(), items.end(), item, [](const Item& a, const Item& b) {
                return a.due != b.due ? a.due < b.due : a.seq < b.seq;
            });
            items.insert(at, std::move(item));
        }
        // Wakes runUntil(), which may be sleeping towards a later due time than the new item's.
        cv.notifyAll();
    }
};

// Registered before main() so that the main thread is the one that starts the process.
const bool mainThreadBound = (MainLoop::get(), true);

}  // namespace

std::shared_ptr<MainScheduler> MainScheduler::instance() {
    // Never destroyed: threads still at work when the program ends schedule onto
    // it after static destruction has begun (a destroyed scheduler there was the
    // "pure virtual method called" of an import running at exit).
    static auto* s = new std::shared_ptr<MainScheduler>(std::make_shared<MainScheduler>());
    return *s;
}

// Installing a poster moves the waiting work to it with the delay that remains: an item due in 150
// ms is posted with 150 ms, an overdue one with zero. Passing null sends later work to the run
// loop again; work already posted stays with the old poster.
void MainScheduler::setPoster(Poster poster) {
    auto& loop = MainLoop::get();
    std::vector<MainLoop::Item> waiting;
    {
        MutexLock lk(loop.m);
        loop.poster = poster;
        if (loop.poster) {
            waiting.swap(loop.items);
        }
    }
    auto now = MainLoop::Clock::now();
    // Runs unlocked, as the poster may call back into the scheduler. The list is empty when a null
    // poster was passed, so null is never called.
    for (auto& item : waiting) {
        poster(std::max(item.due - now, MainLoop::Clock::duration::zero()), std::move(item.work));
    }
}

bool MainScheduler::isMainThread() {
    auto& loop = MainLoop::get();
    MutexLock lk(loop.m);
    return loop.mainThread == std::this_thread::get_id();
}

void MainScheduler::bindMainThread() {
    auto& loop = MainLoop::get();
    MutexLock lk(loop.m);
    loop.mainThread = std::this_thread::get_id();
}

// Runs the work that is due on the calling thread and returns how many items it took, cancelled
// ones included. The clock is read anew for each item, so work that falls due meanwhile is run by
// the same call.
size_t MainScheduler::runPending() {
    auto& loop = MainLoop::get();
    size_t count = 0;
    for (;;) {
        std::function<void()> work;
        {
            MutexLock lk(loop.m);
            if (loop.items.empty() || loop.items.front().due > MainLoop::Clock::now()) {
                return count;
            }
            // The item leaves the list before it runs, and runs unlocked, so it can schedule more
            // work or pump the loop itself.
            work = std::move(loop.items.front().work);
            loop.items.erase(loop.items.begin());
        }
        work();
        ++count;
    }
}

// Pumps the loop until done() holds or the timeout passes. Due work is run and done() tested
// before the deadline is looked at, so even a zero timeout makes one full pass. A long piece of
// work can overrun the deadline, as it is not interrupted.
bool MainScheduler::runUntil(const std::function<bool()>& done, Duration timeout) {
    auto& loop = MainLoop::get();
    auto deadline = MainLoop::Clock::now() + timeout;
    for (;;) {
        runPending();
        if (done()) {
            return true;
        }
        auto now = MainLoop::Clock::now();
        if (now >= deadline) {
            return false;
        }
        MutexLock lk(loop.m);
        // Sleeps until the nearest of three times: with the deadline 2 s away, an item due in 2 ms
        // gives a 2 ms wait, and one due in 200 ms gives 5 ms.
        auto wake = deadline;
        if (!loop.items.empty()) {
            wake = std::min(wake, loop.items.front().due);
        }
        // Short waits: done() may turn true through work on other threads.
        wake = std::min(wake, now + std::chrono::milliseconds(5));
        loop.cv.waitUntil(loop.m, wake);
    }
}

// Zero delay still goes through the list or the poster, so work is not run in place even when
// called on the main thread.
Disposable MainScheduler::schedule(std::function<void()> work) { return scheduleAfter(Duration::zero(), std::move(work)); }

Disposable MainScheduler::scheduleAfter(Duration delay, std::function<void()> work) {
    auto [w, d] = cancellable(std::move(work));
    MainLoop::get().add(delay, std::move(w));
    return d;
}

}  // namespace platform::rx
