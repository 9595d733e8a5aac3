/*
 * Ends subscriptions and orders the work around them, without needing the element type. A terminal
 * event reaches failed() or completed(), which run one handler and then release the upstream; a
 * handler that throws ends the program through handlerThrew(). Serializer and EmitterLock supply
 * the ordering: the first runs queued calls one after the other, the second makes threads wait for
 * their ticket.
 */
#include "platform/rx/detail/Subscription.h"

#include <cstdio>
#include <cstdlib>

#include "platform/rx/RxError.h"

namespace platform::rx::detail {

void SubscriptionBase::dispose() {
    // Set first, so that values sent while the upstream is being disposed are no longer forwarded.
    stopped_.store(true, std::memory_order_release);
    upstream_.dispose();
}

namespace {

class SubscriptionHandle final : public DisposableState {
public:
    explicit SubscriptionHandle(std::shared_ptr<DisposableState> target) : target_(std::move(target)) {}
    void dispose() override {
        std::shared_ptr<DisposableState> t;
        {
            // Only the swap happens under the lock: dispose() may run foreign code, and a second
            // call finds null and does nothing.
            SpinGuard g(lock_);
            t.swap(target_);
        }
        if (t) {
            t->dispose();
        }
    }
    bool isDisposed() const override {
        SpinGuard g(lock_);
        return !target_ || target_->isDisposed();
    }

private:
    mutable SpinLock lock_;
    std::shared_ptr<DisposableState> target_;
};

}  // namespace

Disposable makeSubscriptionHandle(std::shared_ptr<DisposableState> subscriber) {
    return Disposable(std::make_shared<SubscriptionHandle>(std::move(subscriber)));
}

void LambdaSinkBase::failed(std::exception_ptr e) {
    // Moved to a local, so the captures are freed on return even if the sink lives on; error_ is
    // cleared too, since a moved-from std::function has an unspecified value.
    auto handler = std::move(error_);
    error_ = nullptr;
    completed_ = nullptr;
    try {
        if (handler) {
            handler(e);
        } else {
            reportUnhandledError(e);
        }
    } catch (...) {
        handlerThrew();
    }
    releaseUpstream();
}

void LambdaSinkBase::completed() {
    auto handler = std::move(completed_);
    error_ = nullptr;
    completed_ = nullptr;
    try {
        if (handler) {
            handler();
        }
    } catch (...) {
        handlerThrew();
    }
    releaseUpstream();
}

void reportUnhandledError(const std::exception_ptr& error) {
    std::fprintf(stderr, "rx: unhandled error: %s\n", errorMessage(error).c_str());
}

void handlerThrew() {
    std::fprintf(stderr, "rx: a subscriber's handler threw: %s\n",
                 errorMessage(std::current_exception()).c_str());
    std::abort();
}

}  // namespace platform::rx::detail

#include "platform/rx/detail/RelayObserver.h"

namespace platform::rx::detail {

void reportErrorBoundToRelay(const std::exception_ptr& error) {
    std::fprintf(stderr, "rx: error bound to a relay (relays never fail): %s\n", errorMessage(error).c_str());
}

}  // namespace platform::rx::detail

#include "platform/rx/detail/Serializer.h"

namespace platform::rx::detail {

void Serializer::drain() {
    for (;;) {
        std::function<void()> next;
        {
            SpinGuard g(lock_);
            if (pending_.empty()) {
                // Found empty and marked idle in one step under lock_, so an entry added under it
                // is either seen here or finds busy_ false.
                busy_ = false;
                return;
            }
            next = std::move(pending_.front());
            pending_.pop_front();
        }
        next();
    }
}

}  // namespace platform::rx::detail

#include <thread>

#include "platform/rx/detail/EmitterLock.h"

namespace platform::rx::detail {

void EmitterLock::waitTurn(uint32_t ticket) const noexcept {
    for (unsigned i = 0; serving_.load(std::memory_order_acquire) != ticket; ++i) {
        // Tries 0 to 63 spin, 64 to 1999 yield, 2000 to 9999 sleep 20 microseconds each (at least
        // 0.16 s in all), later ones 200.
        if (i < 64) {
            continue;
        }
        if (i < 2000) {
            std::this_thread::yield();
        } else {
            // A long handler on the other thread: check now and then.
            std::this_thread::sleep_for(std::chrono::microseconds(i < 10000 ? 20 : 200));
        }
    }
}

}  // namespace platform::rx::detail
