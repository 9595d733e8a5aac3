#pragma once
// Replays the last bufferSize values to each new observer, then passes on
// every later event; after a terminal event it replays the buffer and then
// that event. Thread rules as PublishSubject.

#include "platform/rx/detail/SubjectCore.h"

namespace platform::rx {

template <class T>
class ReplaySubject {
public:
    explicit ReplaySubject(size_t bufferSize) : core_(std::make_shared<detail::SubjectCore<T>>(bufferSize)) {}
    static ReplaySubject create(size_t bufferSize) { return ReplaySubject(bufferSize); }
    static ReplaySubject createUnbounded() { return ReplaySubject(std::numeric_limits<size_t>::max()); }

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
