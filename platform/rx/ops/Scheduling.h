#pragma once
// observeOn: deliver events on a scheduler (in order, one at a time, even on
// a concurrent scheduler). subscribeOn: subscribe (and so start the work) on
// a scheduler.

#include <deque>

#include "platform/rx/Completable.h"
#include "platform/rx/Maybe.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/Single.h"
#include "platform/rx/detail/Notification.h"

namespace platform::rx {
namespace detail {

// The element-free half of ObserveOnSink: the state of the scheduled drain.
class ObserveOnSinkBase : public DisposableState, public std::enable_shared_from_this<ObserveOnSinkBase> {
public:
    bool isDisposed() const override;

protected:
    explicit ObserveOnSinkBase(SchedulerPtr s) : scheduler_(std::move(s)) {}
    // Schedules drain() on the scheduler.
    void scheduleDrain();
    virtual void drain() = 0;

    mutable SpinLock lock_;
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
    ObserveOnSink(ObserverPtr<T> d, SchedulerPtr s) : ObserveOnSinkBase(std::move(s)), down_(std::move(d)) {}
    void onNext(const T& v) override { push(Notification<T>{v, nullptr}); }
    void onNext(T&& v) override { push(Notification<T>{std::move(v), nullptr}); }
    void onError(std::exception_ptr e) override { push(Notification<T>{std::nullopt, std::move(e)}); }
    void onCompleted() override { push(Notification<T>{std::nullopt, nullptr}); }
    void dispose() override {
        std::deque<Notification<T>> dropped;
        SpinGuard g(lock_);
        disposed_ = true;
        dropped.swap(queue_);
    }

private:
    void push(Notification<T> n) {
        {
            SpinGuard g(lock_);
            if (disposed_) {
                return;
            }
            queue_.push_back(std::move(n));
            if (scheduled_) {
                return;
            }
            scheduled_ = true;
        }
        scheduleDrain();
    }
    void drain() override {
        for (;;) {
            Notification<T> n;
            {
                SpinGuard g(lock_);
                if (queue_.empty() || disposed_) {
                    scheduled_ = false;
                    return;
                }
                n = std::move(queue_.front());
                queue_.pop_front();
            }
            n.deliverMoving(*down_);
        }
    }

    ObserverPtr<T> down_;
    std::deque<Notification<T>> queue_;
};

template <class T>
class ObserveOnSource final : public ObservableSource<T> {
public:
    ObserveOnSource(Observable<T> up, SchedulerPtr s) : up_(std::move(up)), s_(std::move(s)) {}
    Disposable subscribe(const ObserverPtr<T>& down) const override {
        auto sink = std::make_shared<ObserveOnSink<T>>(down, s_);
        auto d = up_.subscribeRaw(sink);
        return disposingSinkThenUpstream(std::move(sink), std::move(d));
    }

private:
    Observable<T> up_;
    SchedulerPtr s_;
};

template <class T>
class SubscribeOnSource final : public ObservableSource<T> {
public:
    SubscribeOnSource(Observable<T> up, SchedulerPtr s) : up_(std::move(up)), s_(std::move(s)) {}
    Disposable subscribe(const ObserverPtr<T>& down) const override {
        auto slot = std::make_shared<SingleAssignmentDisposable>();
        auto scheduled = s_->schedule([slot, up = up_, down] { slot->set(up.subscribeRaw(down)); });
        return disposingScheduledThenSlot(std::move(scheduled), std::move(slot));
    }

private:
    Observable<T> up_;
    SchedulerPtr s_;
};

}  // namespace detail

template <class T>
auto Observable<T>::observeOn(SchedulerPtr s) const {
    return Observable<T>(std::make_shared<detail::ObserveOnSource<T>>(*this, std::move(s)));
}
template <class T>
auto Observable<T>::subscribeOn(SchedulerPtr s) const {
    return Observable<T>(std::make_shared<detail::SubscribeOnSource<T>>(*this, std::move(s)));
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
