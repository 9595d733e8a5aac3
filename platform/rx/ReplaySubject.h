/*
 * Hands one buffered event core to both sides of a stream: events go in through the methods or
 * asObserver(), and come out through subscribe() or asObservable(). The subject holds nothing but
 * a shared pointer to that core, so copies of it feed and observe the same stream, and the event
 * methods can be const.
 */
#pragma once
// Replays the last bufferSize values to each new observer, then passes on
// every later event; after a terminal event it replays the buffer and then
// that event. Thread rules as PublishSubject.

#include "platform/rx/detail/SubjectCore.h"

namespace platform::rx {

template <class T>
class ReplaySubject {
public:
    explicit ReplaySubject(size_t bufferSize);
    static ReplaySubject create(size_t bufferSize) { return ReplaySubject(bufferSize); }
    // The largest size_t stands for no limit, so in practice no value is pushed out and memory
    // grows with the number of values sent.
    static ReplaySubject createUnbounded() { return ReplaySubject(std::numeric_limits<size_t>::max()); }

    void onNext(const T& value) const;
    void onError(std::exception_ptr error) const;
    void onCompleted() const;

    Observable<T> asObservable() const;
    // This is the core itself, so events sent through the observer take the same path as onNext()
    // and the others.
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
ReplaySubject<T>::ReplaySubject(size_t bufferSize) : core_(std::make_shared<detail::SubjectCore<T>>(bufferSize)) {}
template <class T>
void ReplaySubject<T>::onNext(const T& value) const {
    core_->onNext(value);
}
template <class T>
void ReplaySubject<T>::onError(std::exception_ptr error) const {
    core_->onError(std::move(error));
}
template <class T>
void ReplaySubject<T>::onCompleted() const {
    core_->onCompleted();
}
template <class T>
Observable<T> ReplaySubject<T>::asObservable() const {
    return detail::subjectObservable(core_);
}
template <class T>
bool ReplaySubject<T>::hasObservers() const {
    return core_->hasObservers();
}

// With E given as extern, including files do not instantiate the class for the listed types, so
// the program needs one matching explicit instantiation for each.
#define PLATFORM_RX_REPLAY_SUBJECT_INSTANCES(T, E) E template class ReplaySubject<T>;
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_REPLAY_SUBJECT_INSTANCES, extern)

}  // namespace platform::rx
