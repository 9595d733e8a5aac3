#pragma once
// Completable: a cold piece of work that completes or fails, without a value.

#include "platform/rx/Observable.h"

namespace platform::rx {

class CompletableObserver {
public:
    explicit CompletableObserver(ObserverPtr<Unit> o) : o_(std::move(o)) {}
    void onCompleted() const { o_->onCompleted(); }
    void onError(std::exception_ptr error) const { o_->onError(std::move(error)); }

private:
    ObserverPtr<Unit> o_;
};

class Completable {
public:
    // The stream must carry no values (Observable::asCompletable() drops them).
    explicit Completable(Observable<Unit> source);

    static Completable create(std::function<Disposable(CompletableObserver)> subscribe);
    static Completable empty();
    static Completable error(std::exception_ptr e);
    static Completable never();
    static Completable deferred(std::function<Completable()> factory);

    Disposable subscribe(std::function<void()> onCompleted, std::function<void(std::exception_ptr)> onError = {}) const;

    const Observable<Unit>& asObservable() const { return source_; }

    // Then the next one, after this completed (ops/FlatMap.h).
    Completable andThen(Completable next) const;
    template <class U> Single<U> andThen(Single<U> next) const;
    template <class U> Observable<U> andThen(Observable<U> next) const;

    auto observeOn(SchedulerPtr scheduler) const;         // ops/Scheduling.h
    auto subscribeOn(SchedulerPtr scheduler) const;       // ops/Scheduling.h
    template <class F> auto catchError(F handler) const;  // ops/Errors.h, F -> Completable
    auto doOn(DoHooks<Unit> hooks) const;                 // ops/Transform.h

private:
    Observable<Unit> source_;
};

}  // namespace platform::rx
