#pragma once
// Passes each event to the observers attached at that moment. Handles share
// one subject. Safe to feed from several threads; an observer never sees two
// events at once, and events sent from inside a handler follow the current one.

#include "platform/rx/detail/SubjectCore.h"

namespace platform::rx {

template <class T>
class PublishSubject {
public:
    PublishSubject() : core_(std::make_shared<detail::SubjectCore<T>>(0)) {}

    void onNext(const T& value) const { core_->onNext(value); }
    void onError(std::exception_ptr error) const { core_->onError(std::move(error)); }
    void onCompleted() const { core_->onCompleted(); }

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
