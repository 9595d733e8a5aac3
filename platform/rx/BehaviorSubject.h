#pragma once
// Holds a current value: a new observer receives it at once, then every
// later event. Thread rules as PublishSubject.

#include "platform/rx/detail/SubjectCore.h"

namespace platform::rx {

template <class T>
class BehaviorSubject {
public:
    explicit BehaviorSubject(T initial)
        : core_(std::make_shared<detail::SubjectCore<T>>(1, std::move(initial))) {}

    void onNext(const T& value) const { core_->onNext(value); }
    void onError(std::exception_ptr error) const { core_->onError(std::move(error)); }
    void onCompleted() const { core_->onCompleted(); }

    // The latest value sent; rethrows the error once the subject failed.
    T value() const {
        if (auto e = core_->terminalError()) {
            std::rethrow_exception(e);
        }
        return *core_->latest();
    }

    Observable<T> asObservable() const {
        return Observable<T>(std::make_shared<detail::SubjectSource<T>>(core_));
    }
    ObserverPtr<T> asObserver() const { return core_; }
    template <class... A>
    Disposable subscribe(A&&... a) const {
        return asObservable().subscribe(std::forward<A>(a)...);
    }
    bool hasObservers() const { return core_->hasObservers(); }

private:
    std::shared_ptr<detail::SubjectCore<T>> core_;
};

}  // namespace platform::rx
