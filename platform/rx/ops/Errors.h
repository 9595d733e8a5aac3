/*
 * Values and completion pass straight through these operators; an error either leads to a new
 * subscription or goes down. A source object keeps the upstream and the settings, and each
 * subscribe() puts a fresh sink between upstream and downstream, so two subscribers never share a
 * retry count. The sink and the Disposable given to the subscriber share the holder of the
 * replacement subscription, so disposing also reaches a stream that was started after an error.
 * Single, Maybe and Completable run the Observable operator on their source_ and wrap the result
 * again.
 */
#pragma once
// Recovering from errors: catchError (continue with another stream),
// catchAndReturn (end with a value), retry (subscribe again).

#include <atomic>

#include "platform/rx/Completable.h"
#include "platform/rx/Maybe.h"
#include "platform/rx/SerialDisposable.h"
#include "platform/rx/Single.h"
#include "platform/rx/detail/OpSink.h"

namespace platform::rx {
namespace detail {

template <class T, class F>
class CatchSink final : public Observer<T> {
public:
    CatchSink(ObserverPtr<T> d, const F& f, std::shared_ptr<SingleAssignmentDisposable> fallback)
        : down_(std::move(d)), f_(f), fallback_(std::move(fallback)) {}
    void onNext(const T& v) override { down_->onNext(v); }
    void onCompleted() override { down_->onCompleted(); }
    void onError(std::exception_ptr e) override {
        // Declared outside the try so that the subscription below stays out of it: an exception
        // from f_ replaces the original error, one from subscribing is not caught here.
        std::optional<Observable<T>> next;
        try {
            next.emplace(f_(e).asObservable());
        } catch (...) {
            down_->onError(std::current_exception());
            return;
        }
        // The next stream gets down_ itself, not this sink, so its own error goes straight down
        // and f_ is not asked again.
        fallback_->set(next->subscribeRaw(down_));
    }

private:
    ObserverPtr<T> down_;
    F f_;
    std::shared_ptr<SingleAssignmentDisposable> fallback_;
};

template <class T, class F>
class CatchSource final : public ObservableSource<T> {
public:
    CatchSource(Observable<T> up, F f) : up_(std::move(up)), f_(std::move(f)) {}
    Disposable subscribe(const ObserverPtr<T>& down) const override {
        // Made before the upstream is subscribed, because the upstream may fail inside
        // subscribeRaw() and the sink then needs the slot.
        auto fallback = std::make_shared<SingleAssignmentDisposable>();
        auto d = up_.subscribeRaw(std::make_shared<CatchSink<T, F>>(down, f_, fallback));
        return Disposable::create([d, fallback] {
            d.dispose();
            fallback->dispose();
        });
    }

private:
    Observable<T> up_;
    F f_;
};

template <class T>
class RetrySink final : public Observer<T>, public std::enable_shared_from_this<RetrySink<T>> {
public:
    RetrySink(Observable<T> up, ObserverPtr<T> d, size_t attempts)
        : up_(std::move(up)), down_(std::move(d)), left_(attempts) {}
    void onNext(const T& v) override { down_->onNext(v); }
    void onCompleted() override { down_->onCompleted(); }
    void onError(std::exception_ptr e) override {
        // fetch_sub returns the count before the subtraction. With 3 attempts the first two errors
        // read 3 and 2 and subscribe again, the third reads 1 and goes down, so attempts counts
        // subscriptions, not repeats.
        if (left_.fetch_sub(1, std::memory_order_acq_rel) <= 1 || current_.isDisposed()) {
            down_->onError(std::move(e));
            return;
        }
        resubscribe();
    }
    // Subscriptions that fail at once queue up here instead of nesting.
    void resubscribe() {
        // An error raised inside subscribeRaw() gets here while wip_ is 1, makes it 2 and returns;
        // the running loop then reads 2 and goes round once more.
        if (wip_.fetch_add(1, std::memory_order_acq_rel) != 0) {
            return;
        }
        do {
            current_.set(up_.subscribeRaw(this->shared_from_this()));
        } while (wip_.fetch_sub(1, std::memory_order_acq_rel) != 1);
    }
    Disposable disposable() const { return current_.asDisposable(); }

private:
    Observable<T> up_;
    ObserverPtr<T> down_;
    std::atomic<size_t> left_;
    std::atomic<int> wip_{0};
    SerialDisposable current_;
};

template <class T>
class RetrySource final : public ObservableSource<T> {
public:
    RetrySource(Observable<T> up, size_t attempts) : up_(std::move(up)), attempts_(attempts) {}
    Disposable subscribe(const ObserverPtr<T>& down) const override {
        auto sink = std::make_shared<RetrySink<T>>(up_, down, attempts_);
        // Refers to current_, which each attempt refills, so one Disposable serves them all.
        auto d = sink->disposable();
        sink->resubscribe();
        return d;
    }

private:
    Observable<T> up_;
    size_t attempts_;
};

}  // namespace detail

template <class T>
template <class F>
auto Observable<T>::catchError(F f) const {
    return Observable<T>(std::make_shared<detail::CatchSource<T, F>>(*this, std::move(f)));
}
template <class T>
auto Observable<T>::catchAndReturn(T value) const {
    return catchError([value = std::move(value)](const std::exception_ptr&) { return Observable<T>::just(value); });
}
template <class T>
auto Observable<T>::retry(size_t maxAttempts) const {
    // 0 becomes 1, so both mean one subscription and no retry.
    return Observable<T>(std::make_shared<detail::RetrySource<T>>(*this, maxAttempts == 0 ? 1 : maxAttempts));
}

template <class T>
template <class F>
auto Single<T>::catchError(F f) const {
    return Single<T>(source_.catchError(std::move(f)));
}
template <class T>
auto Single<T>::catchAndReturn(T value) const {
    return Single<T>(source_.catchAndReturn(std::move(value)));
}
template <class T>
auto Single<T>::retry(size_t maxAttempts) const {
    return Single<T>(source_.retry(maxAttempts));
}
template <class T>
template <class F>
auto Maybe<T>::catchError(F f) const {
    return Maybe<T>(source_.catchError(std::move(f)));
}
template <class F>
auto Completable::catchError(F f) const {
    return Completable(source_.catchError(std::move(f)));
}

}  // namespace platform::rx
