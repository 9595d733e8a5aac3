#pragma once
// A PublishSubject that only carries values and never terminates.

#include "platform/rx/detail/RelayObserver.h"

namespace platform::rx {

template <class T>
class PublishRelay {
public:
    PublishRelay() : core_(std::make_shared<detail::SubjectCore<T>>(0)) {}

    void accept(const T& value) const { core_->onNext(value); }

    Observable<T> asObservable() const {
        return Observable<T>(std::make_shared<detail::SubjectSource<T>>(core_));
    }
    // For binding a stream: its values are accepted, its end is ignored.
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
