/*
 * Builds two number sources whose events are sent from scheduler actions. timer() needs a single
 * action, while interval() uses a Ticker that books its next action after each number; the
 * Disposable it returns owns that Ticker.
 */
#include "platform/rx/ops/Time.h"

namespace platform::rx {

Observable<int64_t> timer(Duration due, SchedulerPtr scheduler) {
    return Observable<int64_t>::create([due, scheduler](AnyObserver<int64_t> o) {
        return scheduler->scheduleAfter(due, [o] {
            o.onNext(0);
            o.onCompleted();
        });
    });
}

namespace {
struct Ticker : std::enable_shared_from_this<Ticker> {
    Ticker(AnyObserver<int64_t> o, Duration p, SchedulerPtr s) : observer(std::move(o)), period(p), scheduler(std::move(s)) {}
    void schedule() {
        // Held weakly, because a strong pointer could let the waiting action and the Ticker keep
        // each other alive.
        std::weak_ptr<Ticker> weak = weak_from_this();
        next.set(scheduler->scheduleAfter(period, [weak] {
            if (auto self = weak.lock()) {
                self->observer.onNext(self->count++);
                // Booked after onNext returns: with a period of 10 ms and an observer that takes 4
                // ms, numbers come about 14 ms apart.
                self->schedule();
            }
        }));
    }
    AnyObserver<int64_t> observer;
    Duration period;
    SchedulerPtr scheduler;
    SerialDisposable next;
    int64_t count = 0;
};
}  // namespace

Observable<int64_t> interval(Duration period, SchedulerPtr scheduler) {
    return Observable<int64_t>::create([period, scheduler](AnyObserver<int64_t> o) {
        auto ticker = std::make_shared<Ticker>(o, period, scheduler);
        ticker->schedule();
        return Disposable::create([ticker] { ticker->next.dispose(); });
    });
}

}  // namespace platform::rx
