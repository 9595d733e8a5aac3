#pragma once
// Runs the handlers of a multi-source operator one at a time. The caller that
// finds it idle runs its handler at once (no allocation); handlers that arrive
// meanwhile, from other threads or from inside a handler, are queued and run
// by that caller in order. No lock is held while a handler runs.

#include <deque>
#include <functional>

#include "platform/rx/detail/SpinLock.h"

namespace platform::rx::detail {

class Serializer {
public:
    template <class F>
    void run(F&& f) {
        {
            SpinGuard g(lock_);
            if (busy_) {
                pending_.emplace_back(std::forward<F>(f));
                return;
            }
            busy_ = true;
        }
        f();
        drain();
    }

    // Runs `now` at once when nothing else runs; else queues the task that
    // `later` makes (outside the lock), so callers copy a value only when
    // it has to wait.
    template <class Now, class Later>
    void runOrQueue(Now&& now, Later&& later) {
        bool idle = false;
        {
            SpinGuard g(lock_);
            if (!busy_) {
                busy_ = true;
                idle = true;
            }
        }
        if (!idle) {
            run(later());
            return;
        }
        now();
        drain();
    }

private:
    void drain();
    SpinLock lock_;
    bool busy_ = false;
    std::deque<std::function<void()>> pending_;
};

}  // namespace platform::rx::detail
