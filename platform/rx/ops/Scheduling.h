/*
 * Moves either the delivery of events or the act of subscribing onto a scheduler. For observeOn,
 * the sink wraps each upstream event as a Notification and queues it with push(), and a scheduled
 * drain() takes the events out one by one and hands them to the downstream. For subscribeOn there
 * is no sink: a scheduled task subscribes the downstream directly to the upstream. The queue and
 * its two flags are shared between the sending and the draining thread and are read and written
 * under lock_.
 */
#pragma once
// observeOn: deliver events on a scheduler (in order, one at a time, even on
// a concurrent scheduler). subscribeOn: subscribe (and so start the work) on
// a scheduler.

#include "platform/rx/Completable.h"
#include "platform/rx/Maybe.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"
#include "platform/rx/detail/EventQueue.h"
#include "platform/rx/detail/Notification.h"

namespace platform::rx {
namespace detail {

// The element-free half of ObserveOnSink: the queue of pending events and the
// state of the scheduled drain.
class ObserveOnSinkBase : public DisposableState, public std::enable_shared_from_this<ObserveOnSinkBase> {
public:
    bool isDisposed() const override;
    void dispose() override;

protected:
    ObserveOnSinkBase(SchedulerPtr s, EventQueue queue) : queue_(std::move(queue)), scheduler_(std::move(s)) {}
    // Queues the event (moving it) and schedules drain() unless it is on its way.
    void push(void* event);
    virtual void drain() = 0;

    mutable SpinLock lock_;
    EventQueue queue_;
    // True from the push that schedules a drain until that drain finds the queue empty or the sink
    // disposed. Pushes in between only add their event.
    bool scheduled_ = false;
    bool disposed_ = false;

private:
    SchedulerPtr scheduler_;
};

// Ends the sink, then the upstream subscription.
Disposable disposingSinkThenUpstream(std::shared_ptr<DisposableState> sink, Disposable upstream);
// Cancels the scheduled subscription, then ends the one it made.
Disposable disposingScheduledThenSlot(Disposable scheduled, std::shared_ptr<SingleAssignmentDisposable> slot);

template <class T>
class ObserveOnSink final : public Observer<T>, public ObserveOnSinkBase {
public:
    ObserveOnSink(ObserverPtr<T> d, SchedulerPtr s);
    void onNext(const T& v) override;
    void onNext(T&& v) override;
    void onError(std::exception_ptr e) override;
    void onCompleted() override;

private:
    void drain() override;

    ObserverPtr<T> down_;
};

// The base handles events as void*, so the queue learns the concrete type here. It must be the
// same type that drain() casts back to.
template <class T>
ObserveOnSink<T>::ObserveOnSink(ObserverPtr<T> d, SchedulerPtr s)
    : ObserveOnSinkBase(std::move(s), EventQueue::of<Notification<T>>()), down_(std::move(d)) {}
template <class T>
void ObserveOnSink<T>::onNext(const T& v) {
    // A Notification holds an optional value and an error: a value means next, no value with an
    // error means failure, and neither means completion. push() moves it out during the call, so a
    // local is enough.
    Notification<T> n{v, nullptr};
    push(&n);
}
template <class T>
void ObserveOnSink<T>::onNext(T&& v) {
    Notification<T> n{std::move(v), nullptr};
    push(&n);
}
template <class T>
void ObserveOnSink<T>::onError(std::exception_ptr e) {
    Notification<T> n{std::nullopt, std::move(e)};
    push(&n);
}
template <class T>
void ObserveOnSink<T>::onCompleted() {
    Notification<T> n{std::nullopt, nullptr};
    push(&n);
}
template <class T>
void ObserveOnSink<T>::drain() {
    for (;;) {
        Notification<T> n;
        {
            SpinGuard g(lock_);
            // The check and the reset of scheduled_ share one locked step. A push before it leaves
            // an event for this loop to find; a push after it sees false and schedules a new
            // drain. Split in two, an event could be left in the queue with no drain coming.
            if (queue_.empty() || disposed_) {
                scheduled_ = false;
                return;
            }
            auto* front = static_cast<Notification<T>*>(queue_.front());
            n = std::move(*front);
            // Moving from the event does not end its lifetime, so it is destroyed by hand before
            // its place in the queue is given up.
            front->~Notification<T>();
            queue_.dropFront();
        }
        // Delivered without the lock, so the handler may itself push an event or dispose the sink,
        // both of which take lock_.
        n.deliverMoving(*down_);
    }
}

template <class T>
class ObserveOnSource final : public ObservableSource<T> {
public:
    ObserveOnSource(Observable<T> up, SchedulerPtr s);
    Disposable subscribe(const ObserverPtr<T>& down) const override;

private:
    Observable<T> up_;
    SchedulerPtr s_;
};

template <class T>
ObserveOnSource<T>::ObserveOnSource(Observable<T> up, SchedulerPtr s) : up_(std::move(up)), s_(std::move(s)) {}
template <class T>
Disposable ObserveOnSource<T>::subscribe(const ObserverPtr<T>& down) const {
    auto sink = std::make_shared<ObserveOnSink<T>>(down, s_);
    // The upstream is subscribed on the calling thread; only the delivery moves to the scheduler.
    auto d = up_.subscribeRaw(sink);
    return disposingSinkThenUpstream(std::move(sink), std::move(d));
}

template <class T>
class SubscribeOnSource final : public ObservableSource<T> {
public:
    SubscribeOnSource(Observable<T> up, SchedulerPtr s);
    Disposable subscribe(const ObserverPtr<T>& down) const override;

private:
    Observable<T> up_;
    SchedulerPtr s_;
};

template <class T>
SubscribeOnSource<T>::SubscribeOnSource(Observable<T> up, SchedulerPtr s) : up_(std::move(up)), s_(std::move(s)) {}
template <class T>
Disposable SubscribeOnSource<T>::subscribe(const ObserverPtr<T>& down) const {
    // The upstream subscription does not exist until the task has run, so the task and the
    // returned Disposable share this slot. Disposing cancels the task and also ends the
    // subscription if the task has already made it.
    auto slot = std::make_shared<SingleAssignmentDisposable>();
    auto scheduled = s_->schedule([slot, up = up_, down] { slot->set(up.subscribeRaw(down)); });
    return disposingScheduledThenSlot(std::move(scheduled), std::move(slot));
}

template <class T>
Observable<T> observeOn(const Observable<T>& up, SchedulerPtr s) {
    return Observable<T>(std::make_shared<ObserveOnSource<T>>(up, std::move(s)));
}
template <class T>
Observable<T> subscribeOn(const Observable<T>& up, SchedulerPtr s) {
    return Observable<T>(std::make_shared<SubscribeOnSource<T>>(up, std::move(s)));
}

// Covers the two factory functions as well as the classes, so for the common types the members
// below only call code instantiated elsewhere.
#define PLATFORM_RX_SCHEDULING_INSTANCES(T, E)                            \
    E template class ObserveOnSink<T>;                                    \
    E template class ObserveOnSource<T>;                                  \
    E template class SubscribeOnSource<T>;                                \
    E template Observable<T> observeOn(const Observable<T>&, SchedulerPtr); \
    E template Observable<T> subscribeOn(const Observable<T>&, SchedulerPtr);
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_SCHEDULING_INSTANCES, extern)

}  // namespace detail

template <class T>
auto Observable<T>::observeOn(SchedulerPtr s) const {
    // The detail:: prefix is needed: inside the member, the plain name would find the member
    // itself and hide the free function.
    return detail::observeOn(*this, std::move(s));
}
template <class T>
auto Observable<T>::subscribeOn(SchedulerPtr s) const {
    return detail::subscribeOn(*this, std::move(s));
}
template <class T>
auto Single<T>::observeOn(SchedulerPtr s) const {
    return Single<T>(source_.observeOn(std::move(s)));
}
template <class T>
auto Single<T>::subscribeOn(SchedulerPtr s) const {
    return Single<T>(source_.subscribeOn(std::move(s)));
}
template <class T>
auto Maybe<T>::observeOn(SchedulerPtr s) const {
    return Maybe<T>(source_.observeOn(std::move(s)));
}
template <class T>
auto Maybe<T>::subscribeOn(SchedulerPtr s) const {
    return Maybe<T>(source_.subscribeOn(std::move(s)));
}
inline auto Completable::observeOn(SchedulerPtr s) const { return Completable(source_.observeOn(std::move(s))); }
inline auto Completable::subscribeOn(SchedulerPtr s) const { return Completable(source_.subscribeOn(std::move(s))); }

}  // namespace platform::rx
