/*
 * Wraps an Observable and narrows it to a single outcome: a value followed by completion,
 * completion alone, or an error. MaybeObserver turns a producer's one call into those events, and
 * subscribe() turns them back into exactly one kind of success or completion callback. The
 * factories and asObservable() only wrap or unwrap the source.
 */
#pragma once
// Maybe<T>: a cold stream of one value, or nothing, or one error.

#include "platform/rx/Observable.h"

namespace platform::rx {

template <class T>
class MaybeObserver {
public:
    explicit MaybeObserver(ObserverPtr<T> o) : o_(std::move(o)) {}
    // Sends the completion too, so a producer must not call onCompleted() after it.
    void onSuccess(const T& value) const {
        o_->onNext(value);
        o_->onCompleted();
    }
    void onCompleted() const { o_->onCompleted(); }
    void onError(std::exception_ptr error) const { o_->onError(std::move(error)); }

private:
    ObserverPtr<T> o_;
};

template <class T>
class Maybe {
public:
    using Element = T;
    // The stream must emit at most one value.
    explicit Maybe(Observable<T> source) : source_(std::move(source)) {}

    static Maybe create(std::function<Disposable(MaybeObserver<T>)> subscribe) {
        return Maybe(Observable<T>::create(
            [f = std::move(subscribe)](AnyObserver<T> o) { return f(MaybeObserver<T>(o.observer())); }));
    }
    static Maybe just(T value) { return Maybe(Observable<T>::just(std::move(value))); }
    static Maybe empty() { return Maybe(Observable<T>::empty()); }
    static Maybe error(std::exception_ptr e) { return Maybe(Observable<T>::error(std::move(e))); }
    static Maybe never() { return Maybe(Observable<T>::never()); }
    static Maybe deferred(std::function<Maybe()> factory) {
        return Maybe(Observable<T>::deferred([f = std::move(factory)] { return f().asObservable(); }));
    }

    // The flag is made per call, so subscriptions do not affect each other, and shared because two
    // separate callbacks use it after this returns. With just(7), the value sets it and onSuccess
    // gets 7, then the completion is swallowed; with empty() it stays false and onCompleted runs.
    Disposable subscribe(std::function<void(const T&)> onSuccess, std::function<void(std::exception_ptr)> onError = {},
                         std::function<void()> onCompleted = {}) const {
        // onCompleted only when no value came.
        auto got = std::make_shared<bool>(false);
        return source_.subscribe(
            [got, f = std::move(onSuccess)](const T& v) {
                *got = true;
                // The flag is set before this test, so a value suppresses onCompleted even when no
                // onSuccess was given.
                if (f) {
                    f(v);
                }
            },
            std::move(onError),
            [got, f = std::move(onCompleted)] {
                if (!*got && f) {
                    f();
                }
            });
    }

    const Observable<T>& asObservable() const { return source_; }

    // These return deduced types, so a caller must include the named ops header, where the body
    // is, before using one.
    template <class F> auto map(F f) const;               // ops/Transform.h
    template <class P> auto filter(P predicate) const;    // ops/Transform.h
    auto asSingle() const;                                // ops/Transform.h, nothing -> RxError noElements
    template <class F> auto flatMap(F f) const;           // ops/FlatMap.h, F -> Maybe<U>
    auto observeOn(SchedulerPtr scheduler) const;         // ops/Scheduling.h
    auto subscribeOn(SchedulerPtr scheduler) const;       // ops/Scheduling.h
    template <class F> auto catchError(F handler) const;  // ops/Errors.h, F -> Maybe<T>

private:
    Observable<T> source_;
};

}  // namespace platform::rx
