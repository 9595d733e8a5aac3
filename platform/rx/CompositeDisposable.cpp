/*
 * Keeps the members and a disposed flag in one State, which copies of the composite and its
 * asDisposable() handle share, so disposing through one of them holds for all.
 */
#include "platform/rx/CompositeDisposable.h"

namespace platform::rx {

struct CompositeDisposable::State final : DisposableState {
    mutable detail::SpinLock lock;
    bool disposed = false;
    std::vector<Disposable> items;

    void dispose() override {
        std::vector<Disposable> taken;
        {
            detail::SpinGuard g(lock);
            if (disposed) {
                return;
            }
            disposed = true;
            taken.swap(items);
        }
        // Done outside the lock, as a member's dispose() may call back into this composite. The
        // swap left items empty, so a second caller finds nothing to dispose again.
        for (auto& d : taken) {
            d.dispose();
        }
    }
    bool isDisposed() const override {
        detail::SpinGuard g(lock);
        return disposed;
    }
};

CompositeDisposable::CompositeDisposable() : state_(std::make_shared<State>()) {}

void CompositeDisposable::add(Disposable d) const {
    {
        detail::SpinGuard g(state_->lock);
        if (!state_->disposed) {
            // Drop members that finished on their own so long-lived composites stay small.
            std::erase_if(state_->items, [](const Disposable& x) { return x.isDisposed(); });
            state_->items.push_back(std::move(d));
            return;
        }
    }
    // Reached only when already disposed, after the guard has released the lock.
    d.dispose();
}

void CompositeDisposable::dispose() const { state_->dispose(); }
bool CompositeDisposable::isDisposed() const { return state_->isDisposed(); }

size_t CompositeDisposable::count() const {
    detail::SpinGuard g(state_->lock);
    // Can include members that finished since the last add(), which is where they are dropped.
    return state_->items.size();
}

Disposable CompositeDisposable::asDisposable() const { return Disposable(state_); }

}  // namespace platform::rx
