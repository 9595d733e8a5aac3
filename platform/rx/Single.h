/*
 * Narrows an Observable to a single result by wrapping it and offering only success or error.
 * Producers go through SingleObserver, which turns one success into a value followed by
 * completion. Consumers subscribe to the wrapped stream directly, so its threading and disposal
 * apply unchanged.
 */
#pragma once
// Single<T>: a cold stream of exactly one value or one error.
// Operators: the same group headers as Observable (ops/*.h).

#include "platform/rx/Observable.h"

namespace platform::rx {

template <class T>
class SingleObserver {
public:
    explicit SingleObserver(ObserverPtr<T> o) : o_(std::move(o)) {}
    // Sends the value and the completion together, so a producer cannot forget to end the stream.
    // It should call either this or onError(), once.
    void onSuccess(const T& value) const {
        o_->onNext(value);
        o_->onCompleted();
    }
    void onError(std::exception_ptr error) const { o_->onError(std::move(error)); }

private:
    ObserverPtr<T> o_;
};

template <class T>
class Single {
public:
    using Element = T;
    // The stream must emit one value and complete, or fail.
    explicit Single(Observable<T> source) : source_(std::move(source)) {}

    static Single create(std::function<Disposable(SingleObserver<T>)> subscribe) {
        // Adapts the observer only; the Disposable returned by the caller's function is passed on
        // as the subscription's own.
        return Single(Observable<T>::create(
            [f = std::move(subscribe)](AnyObserver<T> o) { return f(SingleObserver<T>(o.observer())); }));
    }
    static Single just(T value) { return Single(Observable<T>::just(std::move(value))); }
    static Single error(std::exception_ptr e) { return Single(Observable<T>::error(std::move(e))); }
    static Single never() { return Single(Observable<T>::never()); }
    static Single deferred(std::function<Single()> factory) {
        // The factory is called when the stream is subscribed to, not here, and its Single is
        // unwrapped into the stream beneath it.
        return Single(Observable<T>::deferred([f = std::move(factory)] { return f().asObservable(); }));
    }

    Disposable subscribe(std::function<void(const T&)> onSuccess,
                         std::function<void(std::exception_ptr)> onError = {}) const {
        // onSuccess takes the place of the value handler. No completion handler is passed, as
        // success already implies the end.
        return source_.subscribe(std::move(onSuccess), std::move(onError));
    }
    Disposable subscribe(ObserverPtr<T> observer) const { return source_.subscribe(std::move(observer)); }

    const Observable<T>& asObservable() const { return source_; }

    // The operators return auto, so a caller must include the header named beside each one; until
    // its body is seen, the return type is unknown and the call does not compile.
    template <class F> auto map(F f) const;                 // ops/Transform.h
    auto asMaybe() const;                                   // ops/Transform.h
    auto asCompletable() const;                             // ops/Transform.h
    auto doOn(DoHooks<T> hooks) const;                      // ops/Transform.h
    template <class F> auto doOnSuccess(F f) const;         // ops/Transform.h
    template <class F> auto doOnError(F f) const;           // ops/Transform.h
    template <class F> auto flatMap(F f) const;             // ops/FlatMap.h, F -> Single<U>
    template <class F> auto flatMapMaybe(F f) const;        // ops/FlatMap.h, F -> Maybe<U>
    template <class F> auto flatMapCompletable(F f) const;  // ops/FlatMap.h, F -> Completable
    template <class F> auto flatMapObservable(F f) const;   // ops/FlatMap.h, F -> Observable<U>
    auto observeOn(SchedulerPtr scheduler) const;           // ops/Scheduling.h
    auto subscribeOn(SchedulerPtr scheduler) const;         // ops/Scheduling.h
    template <class F> auto catchError(F handler) const;    // ops/Errors.h, F -> Single<T>
    auto catchAndReturn(T value) const;                     // ops/Errors.h
    auto retry(size_t maxAttempts) const;                   // ops/Errors.h
    auto timeout(Duration due, SchedulerPtr scheduler) const;  // ops/Time.h
    auto delay(Duration due, SchedulerPtr scheduler) const;    // ops/Time.h

private:
    Observable<T> source_;
};

}  // namespace platform::rx
