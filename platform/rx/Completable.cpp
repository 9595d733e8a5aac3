/*
 * Wraps a stream of Unit that carries no values: the factories build such a stream, and
 * subscribe() listens only for its end.
 */
#include "platform/rx/Completable.h"

namespace platform::rx {

Completable::Completable(Observable<Unit> source) : source_(std::move(source)) {}

Completable Completable::create(std::function<Disposable(CompletableObserver)> subscribe) {
    return Completable(Observable<Unit>::create(
        [f = std::move(subscribe)](AnyObserver<Unit> o) { return f(CompletableObserver(o.observer())); }));
}
Completable Completable::empty() { return Completable(Observable<Unit>::empty()); }
Completable Completable::error(std::exception_ptr e) { return Completable(Observable<Unit>::error(std::move(e))); }
Completable Completable::never() { return Completable(Observable<Unit>::never()); }
Completable Completable::deferred(std::function<Completable()> factory) {
    // The factory runs at each subscription, not here, and its result is unwrapped to the stream
    // inside.
    return Completable(Observable<Unit>::deferred([f = std::move(factory)] { return f().asObservable(); }));
}

Disposable Completable::subscribe(std::function<void()> onCompleted, std::function<void(std::exception_ptr)> onError) const {
    // No value handler, since source_ carries none; the two callbacks swap places to match
    // Observable::subscribe.
    return source_.subscribe(nullptr, std::move(onError), std::move(onCompleted));
}

}  // namespace platform::rx
