#pragma once
// Observable<T>: a cold stream of values ending in at most one error or
// completion. Nothing runs until subscribe(); each subscription runs the
// source again. Copies share the source.
//
// Operators are declared here and defined in the group headers under ops/
// (Transform.h, FlatMap.h, Combine.h, Time.h, Scheduling.h, Errors.h,
// Share.h): include the group of each operator you call. Calling one whose
// header is missing fails to compile with "use of ... before deduction of auto".

#include "platform/rx/detail/Duration.h"
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/rx/Disposable.h"
#include "platform/rx/Observer.h"
#include "platform/rx/detail/Subscription.h"

namespace platform::rx {

class Scheduler;
using SchedulerPtr = std::shared_ptr<Scheduler>;
using Duration = std::chrono::nanoseconds;

template <class T> class Single;
template <class T> class Maybe;
class Completable;

template <class T>
class ObservableSource {
public:
    virtual ~ObservableSource() = default;
    // Must honour the observer contract (serialized calls, one terminal event).
    virtual Disposable subscribe(const ObserverPtr<T>& observer) const = 0;
};

// Hooks of doOn(); each one is optional.
template <class T>
struct DoHooks {
    std::function<void(const T&)> onNext = {};
    std::function<void(std::exception_ptr)> onError = {};
    std::function<void()> onCompleted = {};
    std::function<void()> onSubscribe = {};
    std::function<void()> onDispose = {};
};

template <class T>
class Observable {
public:
    using Element = T;
    using Source = ObservableSource<T>;

    explicit Observable(std::shared_ptr<const Source> source) : source_(std::move(source)) {}

    // --- creation ---
    // subscribe gets an observer and returns what stops the work.
    static Observable create(std::function<Disposable(AnyObserver<T>)> subscribe);
    static Observable just(T value);
    static Observable from(std::vector<T> values);
    static Observable empty();
    static Observable never();
    static Observable error(std::exception_ptr error);
    // factory runs on each subscription; an exception it throws becomes the error.
    static Observable deferred(std::function<Observable()> factory);

    // --- subscribing ---
    // Without onError an error is reported on stderr.
    Disposable subscribe(std::function<void(const T&)> onNext,
                         std::function<void(std::exception_ptr)> onError = {},
                         std::function<void()> onCompleted = {}) const;
    Disposable subscribe(ObserverPtr<T> observer) const;
    // For operator implementations: no protection added, the observer gets
    // the source's events as they come.
    Disposable subscribeRaw(const ObserverPtr<T>& observer) const { return source_->subscribe(observer); }

    Observable asObservable() const { return *this; }

    // --- ops/Transform.h ---
    template <class F> auto map(F f) const;          // F: const T& -> U
    template <class F> auto compactMap(F f) const;   // F: const T& -> std::optional<U>
    template <class P> auto filter(P predicate) const;
    template <class A, class F> auto scan(A seed, F accumulator) const;    // emits each step
    template <class A, class F> auto reduce(A seed, F accumulator) const;  // emits the end result
    auto toArray() const;
    auto startWith(T value) const;
    auto distinctUntilChanged() const;
    template <class Eq> auto distinctUntilChanged(Eq equal) const;
    auto take(size_t count) const;
    auto skip(size_t count) const;
    template <class U> auto takeUntil(Observable<U> other) const;
    auto doOn(DoHooks<T> hooks) const;
    template <class F> auto doOnNext(F f) const;
    template <class F> auto doOnError(F f) const;
    auto asSingle() const;   // exactly one element, else RxError
    auto asMaybe() const;    // at most one element, else RxError
    auto asCompletable() const;  // ignores elements
    auto ignoreElements() const;

    // --- ops/FlatMap.h --- F: const T& -> Observable<U> (or Single/Maybe)
    template <class F> auto flatMap(F f) const;
    template <class F> auto flatMapLatest(F f) const;
    template <class F> auto concatMap(F f) const;

    // --- ops/Combine.h ---
    template <class U> auto withLatestFrom(Observable<U> other) const;
    template <class U, class F> auto withLatestFrom(Observable<U> other, F f) const;

    // --- ops/Scheduling.h ---
    auto observeOn(SchedulerPtr scheduler) const;
    auto subscribeOn(SchedulerPtr scheduler) const;

    // --- ops/Errors.h ---
    template <class F> auto catchError(F handler) const;  // F: exception_ptr -> Observable<T>
    auto catchAndReturn(T value) const;
    auto retry(size_t maxAttempts) const;  // subscribes at most maxAttempts times in all

    // --- ops/Time.h ---
    auto debounce(Duration due, SchedulerPtr scheduler) const;
    auto throttle(Duration window, SchedulerPtr scheduler, bool latest = true) const;
    auto delay(Duration due, SchedulerPtr scheduler) const;
    auto timeout(Duration due, SchedulerPtr scheduler) const;
    auto timeout(Duration due, Observable<T> other, SchedulerPtr scheduler) const;

    // --- ops/Share.h --- one upstream subscription while anyone listens
    auto share(size_t replay = 0) const;

private:
    std::shared_ptr<const Source> source_;
};

namespace detail {

template <class T>
class CreateSource final : public ObservableSource<T> {
public:
    explicit CreateSource(std::function<Disposable(AnyObserver<T>)> f) : f_(std::move(f)) {}
    Disposable subscribe(const ObserverPtr<T>& observer) const override {
        auto sink = std::make_shared<ForwardSink<T>>(observer);
        sink->setUpstream(f_(AnyObserver<T>(sink)));
        return Disposable(sink);
    }

private:
    std::function<Disposable(AnyObserver<T>)> f_;
};

template <class T>
class FromSource final : public ObservableSource<T> {
public:
    explicit FromSource(std::vector<T> values) : values_(std::move(values)) {}
    Disposable subscribe(const ObserverPtr<T>& observer) const override {
        for (const auto& v : values_) {
            observer->onNext(v);
        }
        observer->onCompleted();
        return Disposable();
    }

private:
    std::vector<T> values_;
};

template <class T>
class EmptySource final : public ObservableSource<T> {
public:
    Disposable subscribe(const ObserverPtr<T>& observer) const override {
        observer->onCompleted();
        return Disposable();
    }
};

template <class T>
class NeverSource final : public ObservableSource<T> {
public:
    Disposable subscribe(const ObserverPtr<T>&) const override { return Disposable(); }
};

template <class T>
class ErrorSource final : public ObservableSource<T> {
public:
    explicit ErrorSource(std::exception_ptr e) : e_(std::move(e)) {}
    Disposable subscribe(const ObserverPtr<T>& observer) const override {
        observer->onError(e_);
        return Disposable();
    }

private:
    std::exception_ptr e_;
};

template <class T>
class DeferredSource final : public ObservableSource<T> {
public:
    explicit DeferredSource(std::function<Observable<T>()> f) : f_(std::move(f)) {}
    Disposable subscribe(const ObserverPtr<T>& observer) const override {
        std::optional<Observable<T>> inner;
        try {
            inner.emplace(f_());
        } catch (...) {
            observer->onError(std::current_exception());
            return Disposable();
        }
        return inner->subscribeRaw(observer);
    }

private:
    std::function<Observable<T>()> f_;
};

}  // namespace detail

template <class T>
Observable<T> Observable<T>::create(std::function<Disposable(AnyObserver<T>)> subscribe) {
    return Observable(std::make_shared<detail::CreateSource<T>>(std::move(subscribe)));
}
template <class T>
Observable<T> Observable<T>::just(T value) {
    return from(std::vector<T>{std::move(value)});
}
template <class T>
Observable<T> Observable<T>::from(std::vector<T> values) {
    return Observable(std::make_shared<detail::FromSource<T>>(std::move(values)));
}
template <class T>
Observable<T> Observable<T>::empty() {
    return Observable(std::make_shared<detail::EmptySource<T>>());
}
template <class T>
Observable<T> Observable<T>::never() {
    return Observable(std::make_shared<detail::NeverSource<T>>());
}
template <class T>
Observable<T> Observable<T>::error(std::exception_ptr error) {
    return Observable(std::make_shared<detail::ErrorSource<T>>(std::move(error)));
}
template <class T>
Observable<T> Observable<T>::deferred(std::function<Observable()> factory) {
    return Observable(std::make_shared<detail::DeferredSource<T>>(std::move(factory)));
}

template <class T>
Disposable Observable<T>::subscribe(std::function<void(const T&)> onNext,
                                    std::function<void(std::exception_ptr)> onError,
                                    std::function<void()> onCompleted) const {
    auto sink = std::make_shared<detail::LambdaSink<T>>(std::move(onNext), std::move(onError),
                                                        std::move(onCompleted));
    sink->setUpstream(source_->subscribe(sink));
    return detail::makeSubscriptionHandle(sink);
}

template <class T>
Disposable Observable<T>::subscribe(ObserverPtr<T> observer) const {
    auto sink = std::make_shared<detail::ForwardSink<T>>(std::move(observer));
    sink->setUpstream(source_->subscribe(sink));
    return detail::makeSubscriptionHandle(sink);
}

#define PLATFORM_RX_OBSERVABLE_INSTANCES(T, E)                                                        \
    E template Observable<T> Observable<T>::create(std::function<Disposable(AnyObserver<T>)>);         \
    E template Observable<T> Observable<T>::just(T);                                                   \
    E template Observable<T> Observable<T>::from(std::vector<T>);                                      \
    E template Observable<T> Observable<T>::empty();                                                   \
    E template Observable<T> Observable<T>::never();                                                   \
    E template Observable<T> Observable<T>::error(std::exception_ptr);                                 \
    E template Observable<T> Observable<T>::deferred(std::function<Observable<T>()>);                  \
    E template Disposable Observable<T>::subscribe(std::function<void(const T&)>,                      \
                                                   std::function<void(std::exception_ptr)>,            \
                                                   std::function<void()>) const;                       \
    E template Disposable Observable<T>::subscribe(ObserverPtr<T>) const;
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_OBSERVABLE_INSTANCES, extern)

template <class X>
struct IsObservable : std::false_type {};
template <class X>
struct IsObservable<Observable<X>> : std::true_type {};
// A function argument, as opposed to one more source.
template <class F>
concept NotObservable = !IsObservable<std::decay_t<F>>::value;

// Free-standing forms that deduce the element type.
template <class T>
Observable<T> just(T value) {
    return Observable<T>::just(std::move(value));
}
template <class T>
Observable<T> from(std::vector<T> values) {
    return Observable<T>::from(std::move(values));
}

}  // namespace platform::rx
