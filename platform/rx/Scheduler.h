#pragma once
// Where and when work runs. schedule() runs work soon, scheduleAfter() after
// a delay; both return a Disposable that cancels work not yet started.
// now() is the scheduler's clock (virtual time for TestScheduler).

#include "platform/rx/detail/Duration.h"
#include <functional>
#include <memory>

#include "platform/rx/Disposable.h"

namespace platform::rx {

using Duration = std::chrono::nanoseconds;

class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual Disposable schedule(std::function<void()> work) = 0;
    virtual Disposable scheduleAfter(Duration delay, std::function<void()> work) = 0;
    // Time since the scheduler's epoch.
    virtual Duration now() const;
    // True when work of this scheduler runs one piece at a time, in order.
    virtual bool isSerial() const { return false; }
};

using SchedulerPtr = std::shared_ptr<Scheduler>;

// Runs work at once on the calling thread; scheduleAfter waits on it first.
class ImmediateScheduler final : public Scheduler {
public:
    static std::shared_ptr<ImmediateScheduler> instance();
    Disposable schedule(std::function<void()> work) override;
    Disposable scheduleAfter(Duration delay, std::function<void()> work) override;
};

}  // namespace platform::rx
