/*
 * Feeds accepted values into one SubjectCore and hands out its observable and observer views.
 * Copies of a relay share that core, so a value accepted through one reaches the subscribers of
 * another.
 */
#pragma once
// A PublishSubject that only carries values and never terminates.

#include "platform/rx/detail/RelayObserver.h"

namespace platform::rx {

template <class T>
class PublishRelay {
public:
    PublishRelay();

    void accept(const T& value) const;

    Observable<T> asObservable() const;
    // For binding a stream: its values are accepted, its end is ignored.
    ObserverPtr<T> asObserver() const;
    // Forwards its arguments unchanged, so both the handler and the observer form of
    // Observable::subscribe work here.
    template <class... A>
    Disposable subscribe(A&&... a) const {
        return asObservable().subscribe(std::forward<A>(a)...);
    }
    bool hasObservers() const;

private:
    // Views are built from the core, not from the relay object that made them.
    std::shared_ptr<detail::SubjectCore<T>> core_;
};

template <class T>
PublishRelay<T>::PublishRelay() : core_(std::make_shared<detail::SubjectCore<T>>(0)) {}
template <class T>
void PublishRelay<T>::accept(const T& value) const {
    core_->onNext(value);
}
template <class T>
Observable<T> PublishRelay<T>::asObservable() const {
    return detail::subjectObservable(core_);
}
template <class T>
ObserverPtr<T> PublishRelay<T>::asObserver() const {
    return std::make_shared<detail::RelayObserver<T>>(core_);
}
template <class T>
bool PublishRelay<T>::hasObservers() const {
    return core_->hasObservers();
}

// Other element types are instantiated where they are used, from the definitions above.
#define PLATFORM_RX_PUBLISH_RELAY_INSTANCES(T, E) E template class PublishRelay<T>;
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_PUBLISH_RELAY_INSTANCES, extern)

}  // namespace platform::rx
