/*
 * Passes events to a shared SubjectCore seeded with the initial value, and reads the current value
 * back from it. Copies of a subject act on the same core, so an error or completion sent through
 * one ends them all.
 */
#pragma once
// Holds a current value: a new observer receives it at once, then every
// later event. Thread rules as PublishSubject.

#include "platform/rx/detail/SubjectCore.h"

namespace platform::rx {

template <class T>
class BehaviorSubject {
public:
    explicit BehaviorSubject(T initial);

    void onNext(const T& value) const;
    void onError(std::exception_ptr error) const;
    void onCompleted() const;

    // The latest value sent; rethrows the error once the subject failed.
    T value() const;

    Observable<T> asObservable() const;
    // Hands out the core itself: events sent to it, errors and completion included, act on this
    // subject, and the holder keeps the core alive after the subject is gone.
    ObserverPtr<T> asObserver() const { return core_; }
    template <class... A>
    Disposable subscribe(A&&... a) const {
        return asObservable().subscribe(std::forward<A>(a)...);
    }
    bool hasObservers() const;

private:
    std::shared_ptr<detail::SubjectCore<T>> core_;
};

template <class T>
BehaviorSubject<T>::BehaviorSubject(T initial)
    : core_(std::make_shared<detail::SubjectCore<T>>(1, std::move(initial))) {}
template <class T>
void BehaviorSubject<T>::onNext(const T& value) const {
    core_->onNext(value);
}
template <class T>
void BehaviorSubject<T>::onError(std::exception_ptr error) const {
    core_->onError(std::move(error));
}
template <class T>
void BehaviorSubject<T>::onCompleted() const {
    core_->onCompleted();
}
template <class T>
T BehaviorSubject<T>::value() const {
    // The error is checked first, so a failed subject throws even though it held a value before.
    if (auto e = core_->terminalError()) {
        std::rethrow_exception(e);
    }
    return *core_->latest();
}
template <class T>
Observable<T> BehaviorSubject<T>::asObservable() const {
    return detail::subjectObservable(core_);
}
template <class T>
bool BehaviorSubject<T>::hasObservers() const {
    return core_->hasObservers();
}

// A type added to the common list needs a matching definition, made with E empty, or linking
// fails.
#define PLATFORM_RX_BEHAVIOR_SUBJECT_INSTANCES(T, E) E template class BehaviorSubject<T>;
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_BEHAVIOR_SUBJECT_INSTANCES, extern)

}  // namespace platform::rx
