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
    explicit ForwardSink(ObserverPtr<T> down);
    void onNext(const T& v) override;
    // A value given up by its sender goes on as such: a created stream's
    // large values (lists of records) are not copied on their way out.
    void onNext(T&& v) override;
    void onError(std::exception_ptr e) override;
    void onCompleted() override;

private:
    ObserverPtr<T> down_;
};

template <class T>
ForwardSink<T>::ForwardSink(ObserverPtr<T> down) : down_(std::move(down)) {}
template <class T>
void ForwardSink<T>::onNext(const T& v) {
    if (running()) {
        down_->onNext(v);
    }
}
template <class T>
void ForwardSink<T>::onNext(T&& v) {
    if (running()) {
        down_->onNext(std::move(v));
    }
}
template <class T>
void ForwardSink<T>::onError(std::exception_ptr e) {
    if (stop()) {
        auto d = std::move(down_);
        d->onError(std::move(e));
        releaseUpstream();
    }
}
template <class T>
void ForwardSink<T>::onCompleted() {
    if (stop()) {
        auto d = std::move(down_);
        d->onCompleted();
        releaseUpstream();
    }
}

// The element-free half of LambdaSink: the error and completion handlers.
class LambdaSinkBase : public SubscriptionBase {
protected:
    LambdaSinkBase(std::function<void(std::exception_ptr)> error, std::function<void()> completed)
        : error_(std::move(error)), completed_(std::move(completed)) {}
    // After stop(), once the value handler is let go of.
    void failed(std::exception_ptr e);
    void completed();

private:
    std::function<void(std::exception_ptr)> error_;
    std::function<void()> completed_;
};

template <class T>
class LambdaSink final : public Observer<T>, public LambdaSinkBase {
public:
    LambdaSink(std::function<void(const T&)> next, std::function<void(std::exception_ptr)> error,
               std::function<void()> completed);
    void onNext(const T& v) override;
    void onError(std::exception_ptr e) override;
    void onCompleted() override;

private:
    std::function<void(const T&)> next_;
};

template <class T>
LambdaSink<T>::LambdaSink(std::function<void(const T&)> next, std::function<void(std::exception_ptr)> error,
                          std::function<void()> completed)
    : LambdaSinkBase(std::move(error), std::move(completed)), next_(std::move(next)) {}
template <class T>
void LambdaSink<T>::onNext(const T& v) {
    if (running() && next_) {
        try {
            next_(v);
        } catch (...) {
            handlerThrew();
        }
    }
}
template <class T>
void LambdaSink<T>::onError(std::exception_ptr e) {
    if (!stop()) {
        return;
    }
    next_ = nullptr;
    failed(std::move(e));
}
template <class T>
void LambdaSink<T>::onCompleted() {
    if (!stop()) {
        return;
    }
    next_ = nullptr;
    completed();
}

#define PLATFORM_RX_SINK_INSTANCES(T, E) \
    E template class ForwardSink<T>;     \
    E template class LambdaSink<T>;
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_SINK_INSTANCES, extern)

}  // namespace platform::rx::detail
