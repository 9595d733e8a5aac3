/*
 * Guards the event queue of observeOn with a spin lock and keeps at most one drain scheduled or
 * running, so events leave in the order they came.
 */
#include "platform/rx/ops/Scheduling.h"

namespace platform::rx::detail {

bool ObserveOnSinkBase::isDisposed() const {
    SpinGuard g(lock_);
    return disposed_;
}

void ObserveOnSinkBase::dispose() {
    // The dropped events are destroyed after the lock is let go of.
    EventQueue dropped = [this] {
        SpinGuard g(lock_);
        disposed_ = true;
        return queue_.takeAll();
    }();
}

void ObserveOnSinkBase::push(void* event) {
    {
        SpinGuard g(lock_);
        if (disposed_) {
            return;
        }
        queue_.pushMoving(event);
        if (scheduled_) {
            return;
        }
        scheduled_ = true;
    }
    // Called after the lock is released, because a scheduler may run the task at once and drain()
    // takes lock_ itself.
    scheduler_->schedule([self = shared_from_this()] { self->drain(); });
}

Disposable disposingSinkThenUpstream(std::shared_ptr<DisposableState> sink, Disposable upstream) {
    return Disposable::create([upstream = std::move(upstream), sink = std::move(sink)] {
        // The sink goes first, so push() drops whatever the upstream still sends while it is being
        // disposed.
        sink->dispose();
        upstream.dispose();
    });
}

Disposable disposingScheduledThenSlot(Disposable scheduled, std::shared_ptr<SingleAssignmentDisposable> slot) {
    return Disposable::create([slot = std::move(slot), scheduled = std::move(scheduled)] {
        scheduled.dispose();
        slot->dispose();
    });
}

}  // namespace platform::rx::detail
