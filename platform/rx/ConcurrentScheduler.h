#pragma once
// A scheduler over a concurrent DispatchQueue: pieces of work may run at
// the same time on different threads.

#include "platform/rx/DispatchQueue.h"
#include "platform/rx/Scheduler.h"

namespace platform::rx {

class ConcurrentScheduler final : public Scheduler {
public:
    // Without a queue: the process-wide global queue.
    explicit ConcurrentScheduler(std::shared_ptr<DispatchQueue> queue = DispatchQueue::global());
    static std::shared_ptr<ConcurrentScheduler> make(std::shared_ptr<DispatchQueue> queue = DispatchQueue::global());

    Disposable schedule(std::function<void()> work) override;
    Disposable scheduleAfter(Duration delay, std::function<void()> work) override;

private:
    std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace platform::rx
