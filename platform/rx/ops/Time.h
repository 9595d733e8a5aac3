/*
 * Puts a sink between upstream and downstream for each subscription; TimedSource builds it and
 * TimedSink supplies the common parts. Upstream events, timer actions and unsubscribing all go
 * through the sink's serializer, since the sinks have no lock of their own for their state. done_
 * is the shared end mark: stop() sets it, and the handlers check it before they pass anything on.
 * Timer actions hold the sink weakly, while the Disposable given to the subscriber holds it
 * strongly. Timeout differs in two ways: it arms its timer before it subscribes, and a second
 * source may take over.
 */
#pragma once
// Operators on time, all driven by a scheduler (a TestScheduler in tests):
// debounce, throttle, delay, timeout, and the sources timer and interval.

#include <cstdint>
#include <deque>

#include "platform/rx/CompositeDisposable.h"
#include "platform/rx/RxError.h"
#include "platform/rx/Scheduler.h"
#include "platform/rx/SerialDisposable.h"
#include "platform/rx/Single.h"
#include "platform/rx/detail/Notification.h"
#include "platform/rx/detail/Serializer.h"

namespace platform::rx {
namespace detail {

// Base of the timed sinks: serializer, downstream, upstream slot and one timer.
template <class T, class Self>
class TimedSink : public Observer<T>, public std::enable_shared_from_this<Self> {
public:
    TimedSink(ObserverPtr<T> d, SchedulerPtr s) : down_(std::move(d)), scheduler_(std::move(s)) {}

    Disposable start(const Observable<T>& up) {
        auto self = this->shared_from_this();
        // Owns the sink, which keeps it alive for its weakly held timer actions. stop() runs in
        // the serializer because it writes done_, which the event handlers read there.
        auto d = Disposable::create([self] { self->ser_.run([s = self.get()] { s->stop(); }); });
        upstream_->set(up.subscribeRaw(self));
        return d;
    }

protected:
    // Runs f in the serializer after delay, unless this sink is gone by then.
    template <class F>
    Disposable after(Duration delay, F f) {
        // f gets the sink as its argument and must not capture an owning pointer to it, as that
        // would undo the weak hold.
        std::weak_ptr<Self> weak = this->weak_from_this();
        return scheduler_->scheduleAfter(delay, [weak, f] {
            if (auto self = weak.lock()) {
                self->ser_.run([s = self.get(), f] { f(*s); });
            }
        });
    }
    void stop() {
        // Set first, so that anything the two dispose calls set off finds the sink already ended.
        done_ = true;
        timer_.dispose();
        upstream_->dispose();
    }
    void fail(const std::exception_ptr& e) {
        if (!done_) {
            // Stopping comes before the call downstream, so done_ is already set if onError leads
            // back into this sink, and the end goes out once.
            stop();
            down_->onError(e);
        }
    }
    void complete() {
        if (!done_) {
            stop();
            down_->onCompleted();
        }
    }

    ObserverPtr<T> down_;
    SchedulerPtr scheduler_;
    Serializer ser_;
    SerialDisposable timer_;
    std::shared_ptr<SingleAssignmentDisposable> upstream_ = std::make_shared<SingleAssignmentDisposable>();
    bool done_ = false;
};

// Sends an element once due_ has passed without a newer one. With due_ = 100 ms and elements a at
// 0 ms and b at 60 ms, b replaces a and its timer, and only b goes out, at 160 ms.
template <class T>
class DebounceSink final : public TimedSink<T, DebounceSink<T>> {
public:
    DebounceSink(ObserverPtr<T> d, SchedulerPtr s, Duration due) : TimedSink<T, DebounceSink<T>>(std::move(d), std::move(s)), due_(due) {}
    void onNext(const T& v) override {
        this->ser_.run([this, v] {
            if (this->done_) {
                return;
            }
            pending_ = v;
            // Marks the newest element. If an older timer's action is already under way when its
            // timer is replaced, it carries a smaller id and fire() ignores it.
            uint64_t id = ++id_;
            this->timer_.set(this->after(due_, [id](DebounceSink& s) { s.fire(id); }));
        });
    }
    void onError(std::exception_ptr e) override {
        this->ser_.run([this, e] {
            // An error drops the waiting value, whereas completion still sends it.
            pending_.reset();
            this->fail(e);
        });
    }
    void onCompleted() override {
        this->ser_.run([this] {
            // The end does not wait for due_: the pending value goes out at once, followed by the
            // completion.
            if (!this->done_ && pending_) {
                auto v = std::move(*pending_);
                pending_.reset();
                this->down_->onNext(v);
            }
            this->complete();
        });
    }

private:
    void fire(uint64_t id) {
        if (!this->done_ && id == id_ && pending_) {
            auto v = std::move(*pending_);
            pending_.reset();
            this->down_->onNext(v);
        }
    }
    Duration due_;
    std::optional<T> pending_;
    uint64_t id_ = 0;
};

// Sends an element at once and then holds back others until window_ has passed. With a window of
// 100 ms and elements at 0, 30 and 60 ms, the first goes out at 0 ms; with latest_ the third
// follows at 100 ms, without it the second and third are dropped.
template <class T>
class ThrottleSink final : public TimedSink<T, ThrottleSink<T>> {
public:
    ThrottleSink(ObserverPtr<T> d, SchedulerPtr s, Duration window, bool latest)
        : TimedSink<T, ThrottleSink<T>>(std::move(d), std::move(s)), window_(window), latest_(latest) {}
    void onNext(const T& v) override {
        this->ser_.run([this, v] {
            if (this->done_) {
                return;
            }
            Duration left = Duration::zero();
            // The first element finds lastSent_ empty, so left stays zero and it is sent directly.
            // After a send at 0 ms with a window of 100 ms, an element at 30 ms gets left = 70 ms,
            // and one at 130 ms gets -30 ms and is sent directly.
            if (lastSent_) {
                left = window_ - (this->scheduler_->now() - *lastSent_);
            }
            if (left <= Duration::zero()) {
                send(v);
                return;
            }
            if (!latest_) {
                return;
            }
            // Only the first held element starts the timer. Later ones just replace the value,
            // since the running timer already ends with the window.
            bool inFlight = unsent_.has_value();
            unsent_ = v;
            if (!inFlight) {
                this->timer_.set(this->after(left, [](ThrottleSink& s) { s.propagate(); }));
            }
        });
    }
    void onError(std::exception_ptr e) override {
        this->ser_.run([this, e] {
            unsent_.reset();
            this->fail(e);
        });
    }
    void onCompleted() override {
        this->ser_.run([this] {
            // A held element postpones the completion until propagate() has sent it; completing
            // here would dispose the timer and lose the element.
            if (unsent_) {
                completed_ = true;
            } else {
                this->complete();
            }
        });
    }

private:
    void send(const T& v) {
        // Matters for direct sends too: if the timer is late and a newer element goes out first,
        // the older held one must not follow it.
        unsent_.reset();
        this->down_->onNext(v);
        lastSent_ = this->scheduler_->now();
    }
    void propagate() {
        if (this->done_) {
            return;
        }
        if (unsent_) {
            // Moved to a local first, because send() resets unsent_ before it reads its argument.
            T v = std::move(*unsent_);
            send(v);
        }
        if (completed_) {
            this->complete();
        }
    }
    Duration window_;
    bool latest_;
    std::optional<T> unsent_;
    std::optional<Duration> lastSent_;
    bool completed_ = false;
};

// Shifts elements and the completion by due_. Each notification gets its own timer, but the timers
// carry no value: fire() takes the front of the queue, which keeps the order. With due_ = 100 ms,
// elements at 0 and 30 ms go out at 100 and 130 ms.
template <class T>
class DelaySink final : public TimedSink<T, DelaySink<T>> {
public:
    DelaySink(ObserverPtr<T> d, SchedulerPtr s, Duration due) : TimedSink<T, DelaySink<T>>(std::move(d), std::move(s)), due_(due) {}
    void onNext(const T& v) override { push(Notification<T>{v, nullptr}); }
    // Queued like an element, so the end keeps its place behind what still waits.
    void onCompleted() override { push(Notification<T>{std::nullopt, nullptr}); }
    // Errors are not delayed; what waits is dropped.
    void onError(std::exception_ptr e) override {
        this->ser_.run([this, e] {
            queue_.clear();
            timers_.dispose();
            this->fail(e);
        });
    }

private:
    void push(Notification<T> n) {
        this->ser_.run([this, n = std::move(n)] {
            if (this->done_) {
                return;
            }
            queue_.push_back(n);
            timers_.add(this->after(due_, [](DelaySink& s) { s.fire(); }));
        });
    }
    void fire() {
        // stop() does not touch timers_, so an action can still arrive after an unsubscribe; done_
        // turns it away.
        if (this->done_ || queue_.empty()) {
            return;
        }
        auto n = std::move(queue_.front());
        queue_.pop_front();
        if (n.isTerminal()) {
            timers_.dispose();
            this->complete();
        } else {
            this->down_->onNext(*n.value);
        }
    }
    Duration due_;
    std::deque<Notification<T>> queue_;
    CompositeDisposable timers_;
};

// Limits the wait for the first element and the gap after each one. When the time runs out, the
// stream ends with a timeout error or, if other_ is given, goes on with that source.
template <class T>
class TimeoutSink final : public TimedSink<T, TimeoutSink<T>> {
public:
    TimeoutSink(ObserverPtr<T> d, SchedulerPtr s, Duration due, std::optional<Observable<T>> other)
        : TimedSink<T, TimeoutSink<T>>(std::move(d), std::move(s)), due_(due), other_(std::move(other)) {}
    void arm() {
        this->ser_.run([this] { rearm(); });
    }
    void onNext(const T& v) override {
        this->ser_.run([this, v] {
            if (this->done_) {
                return;
            }
            // Passed on before the countdown restarts, so the time downstream spends on an element
            // is not counted against the source.
            this->down_->onNext(v);
            rearm();
        });
    }
    void onError(std::exception_ptr e) override {
        this->ser_.run([this, e] { this->fail(e); });
    }
    void onCompleted() override {
        this->ser_.run([this] { this->complete(); });
    }
    Disposable otherSubscription() const { return switched_->asDisposable(); }

private:
    void rearm() {
        if (this->done_) {
            return;
        }
        // Outdates the previous countdown: if its action is already under way when an element
        // arrives, fire() sees a different id and returns.
        uint64_t id = ++id_;
        this->timer_.set(this->after(due_, [id](TimeoutSink& s) { s.fire(id); }));
    }
    void fire(uint64_t id) {
        if (this->done_ || id != id_) {
            return;
        }
        if (!other_) {
            this->fail(std::make_exception_ptr(RxError(RxError::Kind::timeout)));
            return;
        }
        // The source is stopped first, so that done_ keeps its late events from mixing with those
        // of other_. The latter go straight to down_ and are not timed.
        this->stop();
        switched_->set(other_->subscribeRaw(this->down_));
    }
    Duration due_;
    std::optional<Observable<T>> other_;
    std::shared_ptr<SerialDisposable> switched_ = std::make_shared<SerialDisposable>();
    uint64_t id_ = 0;
};

template <class T, class Sink, class... A>
class TimedSource final : public ObservableSource<T> {
public:
    TimedSource(Observable<T> up, SchedulerPtr s, A... args) : up_(std::move(up)), s_(std::move(s)), args_(args...) {}
    Disposable subscribe(const ObserverPtr<T>& down) const override {
        // A new sink for each subscriber, built from the stored arguments, so that subscriptions
        // share no timers, queues or ids.
        auto sink = std::apply([&](const A&... a) { return std::make_shared<Sink>(down, s_, a...); }, args_);
        if constexpr (std::is_same_v<Sink, TimeoutSink<T>>) {
            // Armed before subscribing, so that the time spent in subscribeRaw() counts towards
            // the first wait.
            sink->arm();
            auto d = sink->start(up_);
            auto other = sink->otherSubscription();
            // Both are needed: d stops the sink and its source, but the subscription of other_ is
            // kept apart in switched_.
            return Disposable::create([d, other] {
                d.dispose();
                other.dispose();
            });
        } else {
            return sink->start(up_);
        }
    }

private:
    Observable<T> up_;
    SchedulerPtr s_;
    std::tuple<A...> args_;
};

}  // namespace detail

template <class T>
auto Observable<T>::debounce(Duration due, SchedulerPtr s) const {
    return Observable<T>(std::make_shared<detail::TimedSource<T, detail::DebounceSink<T>, Duration>>(*this, std::move(s), due));
}
template <class T>
auto Observable<T>::throttle(Duration window, SchedulerPtr s, bool latest) const {
    return Observable<T>(std::make_shared<detail::TimedSource<T, detail::ThrottleSink<T>, Duration, bool>>(
        *this, std::move(s), window, latest));
}
template <class T>
auto Observable<T>::delay(Duration due, SchedulerPtr s) const {
    return Observable<T>(std::make_shared<detail::TimedSource<T, detail::DelaySink<T>, Duration>>(*this, std::move(s), due));
}
template <class T>
auto Observable<T>::timeout(Duration due, SchedulerPtr s) const {
    // Without another source, fire() takes the error branch.
    return Observable<T>(std::make_shared<detail::TimedSource<T, detail::TimeoutSink<T>, Duration, std::optional<Observable<T>>>>(
        *this, std::move(s), due, std::nullopt));
}
template <class T>
auto Observable<T>::timeout(Duration due, Observable<T> other, SchedulerPtr s) const {
    return Observable<T>(std::make_shared<detail::TimedSource<T, detail::TimeoutSink<T>, Duration, std::optional<Observable<T>>>>(
        *this, std::move(s), due, std::optional<Observable<T>>(std::move(other))));
}
template <class T>
auto Single<T>::timeout(Duration due, SchedulerPtr s) const {
    return Single<T>(source_.timeout(due, std::move(s)));
}
template <class T>
auto Single<T>::delay(Duration due, SchedulerPtr s) const {
    return Single<T>(source_.delay(due, std::move(s)));
}

// 0 after due, then the end.
Observable<int64_t> timer(Duration due, SchedulerPtr scheduler);
// 0, 1, 2, ... one every period, without end.
Observable<int64_t> interval(Duration period, SchedulerPtr scheduler);

}  // namespace platform::rx
