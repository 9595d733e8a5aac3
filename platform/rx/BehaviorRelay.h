/*
 * Forwards to a shared SubjectCore, through which values are accepted, read and observed. Copies
 * of a relay share that core, and so its value and observers.
 */
#pragma once
// A BehaviorSubject that only carries values and never terminates;
// value() is the latest value accepted.

#include "platform/rx/detail/RelayObserver.h"

namespace platform::rx {

template <class T>
class BehaviorRelay {
public:
    explicit BehaviorRelay(T initial);

    // Const, because only the core behind the pointer changes.
    void accept(const T& value) const;
    T value() const;

    Observable<T> asObservable() const;
    ObserverPtr<T> asObserver() const;
    template <class... A>
    Disposable subscribe(A&&... a) const {
        return asObservable().subscribe(std::forward<A>(a)...);
    }
    bool hasObservers() const;

private:
    std::shared_ptr<detail::SubjectCore<T>> core_;
};

template <class T>
BehaviorRelay<T>::BehaviorRelay(T initial) : core_(std::make_shared<detail::SubjectCore<T>>(1, std::move(initial))) {}
template <class T>
void BehaviorRelay<T>::accept(const T& value) const {
    core_->onNext(value);
}
template <class T>
T BehaviorRelay<T>::value() const {
    // Dereferenced unchecked: the constructor seeds the core, so there is a value from the start.
    return *core_->latest();
}
template <class T>
Observable<T> BehaviorRelay<T>::asObservable() const {
    return detail::subjectObservable(core_);
}
template <class T>
ObserverPtr<T> BehaviorRelay<T>::asObserver() const {
    // Unlike BehaviorSubject, this wraps the core instead of handing it out.
    return std::make_shared<detail::RelayObserver<T>>(core_);
}
template <class T>
bool BehaviorRelay<T>::hasObservers() const {
    return core_->hasObservers();
}

// With E as extern, including files reuse instantiations that must be defined once elsewhere.
#define PLATFORM_RX_BEHAVIOR_RELAY_INSTANCES(T, E) E template class BehaviorRelay<T>;
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_BEHAVIOR_RELAY_INSTANCES, extern)

}  // namespace platform::rx
