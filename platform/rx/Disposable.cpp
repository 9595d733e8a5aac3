/*
 * Runs a stop action once through shared handles, and holds an inner handle that may arrive late.
 * Both kinds of state mark themselves disposed before they run outside code, one with an atomic
 * exchange, the other under a spin lock it releases first. An action can therefore call back into
 * the same object without deadlocking.
 */
#include "platform/rx/Disposable.h"

#include <thread>

#include "platform/rx/DisposeBag.h"

namespace platform::rx {

// Only watches the flag, so the caller must still take the lock after this returns. The first 65
// looks (i from 0 to 64) spin; later ones yield so the holder can run.
void detail::SpinLock::wait() noexcept {
    for (int i = 0; flag_.load(std::memory_order_relaxed); ++i) {
        if (i > 64) {
            std::this_thread::yield();
        }
    }
}

namespace {

class ActionDisposable final : public DisposableState {
public:
    explicit ActionDisposable(std::function<void()> action) : action_(std::move(action)) {}

    void dispose() override {
        if (disposed_.exchange(true, std::memory_order_acq_rel)) {
            return;
        }
        // Only the first caller gets here, so action_ is ours alone.
        auto action = std::move(action_);
        // A moved-from std::function is in an unspecified state, so it is cleared explicitly. The
        // captures then die with the local, even while handles keep this state alive.
        action_ = nullptr;
        if (action) {
            action();
        }
    }
    bool isDisposed() const override { return disposed_.load(std::memory_order_acquire); }

private:
    std::atomic<bool> disposed_{false};
    std::function<void()> action_;
};

}  // namespace

Disposable Disposable::create(std::function<void()> action) {
    return Disposable(std::make_shared<ActionDisposable>(std::move(action)));
}

Disposable Disposable::create() { return create(nullptr); }

void Disposable::dispose() const {
    if (state_) {
        state_->dispose();
    }
}

// An empty handle answers false, even after dispose().
bool Disposable::isDisposed() const { return state_ && state_->isDisposed(); }

void Disposable::disposed(DisposeBag& bag) const { bag.insert(*this); }

void SingleAssignmentDisposable::set(Disposable d) {
    {
        detail::SpinGuard g(lock_);
        if (!disposed_) {
            current_ = std::move(d);
            return;
        }
    }
    // Reached only when already disposed.
    d.dispose();
}

void SingleAssignmentDisposable::dispose() {
    Disposable d;
    {
        detail::SpinGuard g(lock_);
        if (disposed_) {
            return;
        }
        disposed_ = true;
        d = std::move(current_);
        current_ = Disposable();
    }
    d.dispose();
}

bool SingleAssignmentDisposable::isDisposed() const {
    detail::SpinGuard g(lock_);
    return disposed_;
}

}  // namespace platform::rx
