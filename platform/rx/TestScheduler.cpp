/*
 * Runs scheduled work on the calling thread under a virtual clock, with no real waiting. Every way
 * of scheduling ends in scheduleAt(), which pushes onto a heap; start() and advanceTo() pop it
 * through runNext(), which moves the clock to each item's time. The mutex guards the heap and is
 * not held while work runs.
 */
#include "platform/rx/TestScheduler.h"

#include <algorithm>
#include <mutex>

#include "platform/sync/Mutex.h"

namespace platform::rx {

namespace {
class Flag final : public DisposableState {
public:
    void dispose() override { set_ = true; }
    bool isDisposed() const override { return set_; }

private:
    bool set_ = false;
};
}  // namespace

struct TestScheduler::Item {
    Time time = 0;
    uint64_t seq = 0;
    std::function<void()> work;
    std::shared_ptr<Flag> cancelled;
};

struct TestScheduler::Queue {
    Mutex mu;
    std::vector<Item> items GUARDED_BY(mu);  // a heap, earliest first
    uint64_t seq GUARDED_BY(mu) = 0;
    // The standard heap functions keep the largest element in front, so the comparison is reversed
    // to put the earliest there. Items with equal times run in the order they were scheduled.
    static bool later(const Item& a, const Item& b) { return a.time != b.time ? a.time > b.time : a.seq > b.seq; }
};

TestScheduler::TestScheduler(Time initialClock, Duration tick)
    : clock_(initialClock), tick_(tick), queue_(std::make_unique<Queue>()) {}

TestScheduler::~TestScheduler() = default;

TestScheduler::Time TestScheduler::ticks(Duration d) const {
    if (d <= Duration::zero()) {
        return 0;
    }
    // Rounds up so that work never runs early: with a 5 ms tick, 12 ms becomes 3 ticks, and any
    // positive delay at least 1.
    return (d.count() + tick_.count() - 1) / tick_.count();
}

Duration TestScheduler::now() const { return tick_ * clock_.load(); }

Disposable TestScheduler::schedule(std::function<void()> work) { return scheduleAt(clock_.load(), std::move(work)); }

Disposable TestScheduler::scheduleAfter(Duration delay, std::function<void()> work) {
    return scheduleAt(clock_.load() + ticks(delay), std::move(work));
}

Disposable TestScheduler::scheduleAt(Time time, std::function<void()> work) {
    auto flag = std::make_shared<Flag>();
    MutexLock lock(queue_->mu);
    // A time in the past is raised to the current clock, so the work runs next at the present time
    // instead of turning the clock back.
    queue_->items.push_back(Item{std::max(time, clock_.load()), queue_->seq++, std::move(work), flag});
    std::push_heap(queue_->items.begin(), queue_->items.end(), Queue::later);
    return Disposable(flag);
}

// Takes one item due at or before limit, and returns false when there is none. A cancelled item
// also returns true, so the callers' loops go on past it, but it leaves the clock alone.
bool TestScheduler::runNext(Time limit) {
    Item item;
    {
        MutexLock lock(queue_->mu);
        auto& items = queue_->items;
        if (items.empty() || items.front().time > limit) {
            return false;
        }
        std::pop_heap(items.begin(), items.end(), Queue::later);
        item = std::move(items.back());
        items.pop_back();
    }
    // Run unlocked: the work schedules more.
    if (!item.cancelled->isDisposed()) {
        clock_ = std::max(clock_.load(), item.time);
        item.work();
    }
    return true;
}

void TestScheduler::start() {
    stopped_ = false;
    // Work scheduled by running work is picked up too, so work that keeps rescheduling itself runs
    // on until stopped_ is set. The flag is tested between items, so the current one finishes.
    while (!stopped_ && runNext(std::numeric_limits<Time>::max())) {
    }
}

void TestScheduler::discardPending() {
    // Destroyed outside the queue: a dropped sink may schedule as it goes.
    std::vector<Item> dropped;
    {
        MutexLock lock(queue_->mu);
        dropped.swap(queue_->items);
    }
}

void TestScheduler::advanceTo(Time time) {
    stopped_ = false;
    while (!stopped_ && runNext(time)) {
    }
    // The last item may lie before time, or there may be none, so the clock is moved the rest of
    // the way.
    clock_ = std::max(clock_.load(), time);
}

namespace testing {
std::ostream& operator<<(std::ostream& os, const SubscriptionRecord& r) {
    os << "(" << r.subscribed << ", ";
    if (r.unsubscribed == kNever) {
        os << "never";
    } else {
        os << r.unsubscribed;
    }
    return os << ")";
}
}  // namespace testing

}  // namespace platform::rx
