#pragma once
// Internals shared by sources and the subscribe entry points.

#include <atomic>
#include <functional>
#include <memory>

#include "platform/rx/Disposable.h"
#include "platform/rx/Observer.h"

namespace platform::rx::detail {

// Stops forwarding on dispose or on the first terminal event, and disposes
// the upstream subscription on both, so finished chains let go of their parts.
class SubscriptionBase : public DisposableState {
public:
    void setUpstream(Disposable d) { upstream_.set(std::move(d)); }
    void dispose() override;
    bool isDisposed() const override { return stopped_.load(std::memory_order_acquire); }

protected:
    bool running() const { return !stopped_.load(std::memory_order_acquire); }
    // True for the first caller only.
    bool stop() { return !stopped_.exchange(true, std::memory_order_acq_rel); }
    void releaseUpstream() { upstream_.dispose(); }

private:
    std::atomic<bool> stopped_{false};
    SingleAssignmentDisposable upstream_;
};

// What subscribe() returns: lets go of the subscriber once disposed, so the
// handlers' captures are freed even while the caller keeps the handle.
Disposable makeSubscriptionHandle(std::shared_ptr<DisposableState> subscriber);

// Reports an error that reached a subscriber without an error handler.
void reportUnhandledError(const std::exception_ptr& error);
// Handlers must not throw; this says so and stops the program.
[[noreturn]] void handlerThrew();

template <class T>
class ForwardSink final : public Observer<T>, public SubscriptionBase {
public:
    explicit ForwardSink(ObserverPtr<T> down) : down_(std::move(down)) {}
    void onNext(const T& v) override {
        if (running()) {
            down_->onNext(v);
        }
    }
    void onError(std::exception_ptr e) override {
        if (stop()) {
            auto d = std::move(down_);
            d->onError(std::move(e));
            releaseUpstream();
        }
    }
    void onCompleted() override {
        if (stop()) {
            auto d = std::move(down_);
            d->onCompleted();
            releaseUpstream();
        }
    }

private:
    ObserverPtr<T> down_;
};

template <class T>
class LambdaSink final : public Observer<T>, public SubscriptionBase {
public:
    LambdaSink(std::function<void(const T&)> next, std::function<void(std::exception_ptr)> error,
               std::function<void()> completed)
        : next_(std::move(next)), error_(std::move(error)), completed_(std::move(completed)) {}
    void onNext(const T& v) override {
        if (running() && next_) {
            try {
                next_(v);
            } catch (...) {
                handlerThrew();
            }
        }
    }
    void onError(std::exception_ptr e) override {
        if (!stop()) {
            return;
        }
        auto handler = std::move(error_);
        clear();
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
    void onCompleted() override {
        if (!stop()) {
            return;
        }
        auto handler = std::move(completed_);
        clear();
        try {
            if (handler) {
                handler();
            }
        } catch (...) {
            handlerThrew();
        }
        releaseUpstream();
    }

private:
    void clear() {
        next_ = nullptr;
        error_ = nullptr;
        completed_ = nullptr;
    }
    std::function<void(const T&)> next_;
    std::function<void(std::exception_ptr)> error_;
    std::function<void()> completed_;
};

}  // namespace platform::rx::detail
