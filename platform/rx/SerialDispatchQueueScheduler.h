#pragma once
// A serial scheduler over a DispatchQueue: its work and the queue's own
// blocks share one order, so state touched by both needs no lock.

#include <string>

#include "platform/rx/DispatchQueue.h"
#include "platform/rx/Scheduler.h"

namespace platform::rx {

class SerialDispatchQueueScheduler final : public Scheduler {
public:
    explicit SerialDispatchQueueScheduler(std::shared_ptr<DispatchQueue> queue);
    // Makes a serial queue of that label.
    explicit SerialDispatchQueueScheduler(std::string label);
    static std::shared_ptr<SerialDispatchQueueScheduler> make(std::shared_ptr<DispatchQueue> queue);

    Disposable schedule(std::function<void()> work) override;
    Disposable scheduleAfter(Duration delay, std::function<void()> work) override;
    bool isSerial() const override { return true; }

    const std::shared_ptr<DispatchQueue>& queue() const { return queue_; }

private:
    std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace platform::rx
