/*
 * Keeps the current disposable and a disposed flag in a state shared by all copies and by the
 * handle from asDisposable(). A spin lock guards only the swap.
 */
#include "platform/rx/SerialDisposable.h"

namespace platform::rx {

struct SerialDisposable::State final : DisposableState {
    mutable detail::SpinLock lock;
    bool disposed = false;
    Disposable current;

    void dispose() override {
        Disposable taken;
        {
            detail::SpinGuard g(lock);
            if (disposed) {
                return;
            }
            disposed = true;
            taken = std::move(current);
            current = Disposable();
        }
        // Disposing runs outside code that may call back into this object, so it must happen after
        // the lock is released.
        taken.dispose();
    }
    bool isDisposed() const override {
        detail::SpinGuard g(lock);
        return disposed;
    }
};

SerialDisposable::SerialDisposable() : state_(std::make_shared<State>()) {}

void SerialDisposable::set(Disposable d) const {
    Disposable previous;
    {
        detail::SpinGuard g(state_->lock);
        if (!state_->disposed) {
            previous = std::move(state_->current);
            state_->current = std::move(d);
        } else {
            // Whichever disposable is not kept lands in previous: after set(a), set(b) disposes a,
            // and once disposed, set(c) disposes c itself.
            previous = std::move(d);
        }
    }
    previous.dispose();
}

void SerialDisposable::dispose() const { state_->dispose(); }
bool SerialDisposable::isDisposed() const { return state_->isDisposed(); }
Disposable SerialDisposable::asDisposable() const { return Disposable(state_); }

}  // namespace platform::rx
