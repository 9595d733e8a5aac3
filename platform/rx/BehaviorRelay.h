#pragma once
// A BehaviorSubject that only carries values and never terminates;
// value() is the latest value accepted.

#include "platform/rx/detail/RelayObserver.h"

namespace platform::rx {

template <class T>
class BehaviorRelay {
public:
    explicit BehaviorRelay(T initial)
        : core_(std::make_shared<detail::SubjectCore<T>>(1, std::move(initial))) {}

    void accept(const T& value) const { core_->onNext(value); }
    T value() const { return *core_->latest(); }

    Observable<T> asObservable() const {
        return Observable<T>(std::make_shared<detail::SubjectSource<T>>(core_));
    }
    ObserverPtr<T> asObserver() const { return std::make_shared<detail::RelayObserver<T>>(core_); }
    template <class... A>
    Disposable subscribe(A&&... a) const {
        return asObservable().subscribe(std::forward<A>(a)...);
    }
    bool hasObservers() const { return core_->hasObservers(); }

private:
    std::shared_ptr<detail::SubjectCore<T>> core_;
};

}  // namespace platform::rx
