/*
 * Collects handles under a spin lock and disposes them outside it, because an action may call
 * insert() or count() on the same bag and would otherwise spin on a lock its own thread holds.
 */
#include "platform/rx/DisposeBag.h"

namespace platform::rx {

DisposeBag::~DisposeBag() { disposeAll(); }

DisposeBag::DisposeBag(DisposeBag&& other) noexcept {
    detail::SpinGuard g(other.lock_);
    items_.swap(other.items_);
}

// The two locks are taken in turn, never together, so bags assigned to each other cannot deadlock.
// Being noexcept, it terminates the process if an action throws.
DisposeBag& DisposeBag::operator=(DisposeBag&& other) noexcept {
    if (this != &other) {
        disposeAll();
        std::vector<Disposable> taken;
        {
            detail::SpinGuard g(other.lock_);
            taken.swap(other.items_);
        }
        detail::SpinGuard g(lock_);
        items_.swap(taken);
    }
    return *this;
}

void DisposeBag::insert(Disposable d) {
    {
        detail::SpinGuard g(lock_);
        // Finished subscriptions leave so a long-lived bag does not grow without end.
        if (items_.size() >= 32 && items_.size() % 32 == 0) {
            std::erase_if(items_, [](const Disposable& x) { return x.isDisposed(); });
        }
        items_.push_back(std::move(d));
    }
}

// May include finished handles that no sweep has removed yet.
size_t DisposeBag::count() const {
    detail::SpinGuard g(lock_);
    return items_.size();
}

void DisposeBag::disposeAll() {
    std::vector<Disposable> taken;
    {
        detail::SpinGuard g(lock_);
        taken.swap(items_);
    }
    for (auto& d : taken) {
        d.dispose();
    }
}

}  // namespace platform::rx
