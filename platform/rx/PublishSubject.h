#pragma once
// Passes each event to the observers attached at that moment. Handles share
// one subject. Safe to feed from several threads; an observer never sees two
// events at once, and events sent from inside a handler follow the current one.

#include "platform/rx/detail/SubjectCore.h"

namespace platform::rx {

template <class T>
class PublishSubject {
public:
    PublishSubject();

    void onNext(const T& value) const;
    void onError(std::exception_ptr error) const;
    void onCompleted() const;

    Observable<T> asObservable() const;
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
PublishSubject<T>::PublishSubject() : core_(std::make_shared<detail::SubjectCore<T>>(0)) {}
template <class T>
void PublishSubject<T>::onNext(const T& value) const {
    core_->onNext(value);
}
template <class T>
void PublishSubject<T>::onError(std::exception_ptr error) const {
    core_->onError(std::move(error));
}
template <class T>
void PublishSubject<T>::onCompleted() const {
    core_->onCompleted();
}
template <class T>
Observable<T> PublishSubject<T>::asObservable() const {
    return detail::subjectObservable(core_);
}
template <class T>
bool PublishSubject<T>::hasObservers() const {
    return core_->hasObservers();
}

#define PLATFORM_RX_PUBLISH_SUBJECT_INSTANCES(T, E) E template class PublishSubject<T>;
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_PUBLISH_SUBJECT_INSTANCES, extern)

}  // namespace platform::rx
