#pragma once

#include <atomic>
// A scheduler on virtual time for tests: nothing runs until the test calls
// start(), advanceTo() or advanceBy(); then work runs in time order on the
// calling thread. One tick is one millisecond of Duration unless set otherwise.
// The helpers below record events with their tick, in the style of marble
// diagrams: next(210, "a"), completed<T>(250), error<T>(230, e).

#include <cstdint>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "platform/rx/Observable.h"
#include "platform/rx/RxError.h"
#include "platform/rx/Scheduler.h"

namespace platform::rx {

class TestScheduler final : public Scheduler {
public:
    using Time = int64_t;

    explicit TestScheduler(Time initialClock = 0, Duration tick = std::chrono::milliseconds(1));
    ~TestScheduler() override;
    static std::shared_ptr<TestScheduler> make(Time initialClock = 0) {
        return std::make_shared<TestScheduler>(initialClock);
    }

    Disposable schedule(std::function<void()> work) override;
    Disposable scheduleAfter(Duration delay, std::function<void()> work) override;
    Disposable scheduleAt(Time time, std::function<void()> work);
    Duration now() const override;
    bool isSerial() const override { return true; }

    Time clock() const { return clock_.load(); }
    Time ticks(Duration d) const;
    // Runs everything scheduled (also work scheduled meanwhile) until none is left or stop().
    void start();
    void stop() { stopped_ = true; }
    void advanceTo(Time time);
    void advanceBy(Time delta) { advanceTo(clock_ + delta); }
    // Drops the work still queued, unrun. Queued work holds sinks that hold
    // this scheduler, so a test that ends with work queued keeps both (and
    // what the sinks hold) alive unless it drops it.
    void discardPending();

private:
    struct Item;
    struct Queue;
    bool runNext(Time limit);
    // Work may be scheduled from other threads (a real queue's answer
    // observed on this one) while the test runs it: the queue is locked.
    std::atomic<Time> clock_;
    Duration tick_;
    std::atomic<bool> stopped_ = false;
    std::unique_ptr<Queue> queue_;
};

namespace testing {

using Time = TestScheduler::Time;
constexpr Time kNever = std::numeric_limits<Time>::max();

template <class T>
struct Event {
    enum class Kind { next, error, completed };
    Kind kind = Kind::completed;
    std::optional<T> value;
    std::exception_ptr error;

    // Errors compare by their message.
    bool operator==(const Event& o) const {
        if (kind != o.kind) {
            return false;
        }
        if (kind == Kind::next) {
            return *value == *o.value;
        }
        return kind != Kind::error || errorMessage(error) == errorMessage(o.error);
    }
};

template <class T>
struct Recorded {
    Time time;
    Event<T> event;
    bool operator==(const Recorded& o) const { return time == o.time && event == o.event; }
};

template <class T>
Recorded<T> next(Time time, T value) {
    return Recorded<T>{time, Event<T>{Event<T>::Kind::next, std::move(value), nullptr}};
}
inline Recorded<std::string> next(Time time, const char* value) { return next(time, std::string(value)); }
template <class T>
Recorded<T> completed(Time time) {
    return Recorded<T>{time, Event<T>{Event<T>::Kind::completed, std::nullopt, nullptr}};
}
template <class T>
Recorded<T> error(Time time, std::exception_ptr e) {
    return Recorded<T>{time, Event<T>{Event<T>::Kind::error, std::nullopt, std::move(e)}};
}
// A plain error for tables: compares equal to any error with the same message.
inline std::exception_ptr testError(const std::string& message = "test error") {
    return std::make_exception_ptr(std::runtime_error(message));
}

template <class T>
std::ostream& operator<<(std::ostream& os, const Recorded<T>& r) {
    os << r.time << ":";
    switch (r.event.kind) {
        case Event<T>::Kind::next:
            if constexpr (requires(std::ostream& s, const T& v) { s << v; }) {
                os << "next(" << *r.event.value << ")";
            } else {
                os << "next(?)";
            }
            break;
        case Event<T>::Kind::error: os << "error(" << errorMessage(r.event.error) << ")"; break;
        case Event<T>::Kind::completed: os << "completed"; break;
    }
    return os;
}

struct SubscriptionRecord {
    Time subscribed;
    Time unsubscribed = kNever;
    bool operator==(const SubscriptionRecord&) const = default;
};
std::ostream& operator<<(std::ostream& os, const SubscriptionRecord& r);

// Records every event with the scheduler's clock.
template <class T>
class RecordingObserver final : public rx::Observer<T> {
public:
    explicit RecordingObserver(const TestScheduler& s) : scheduler_(s) {}
    void onNext(const T& v) override { events_.push_back(next(scheduler_.clock(), v)); }
    void onError(std::exception_ptr e) override { events_.push_back(error<T>(scheduler_.clock(), e)); }
    void onCompleted() override { events_.push_back(completed<T>(scheduler_.clock())); }
    const std::vector<Recorded<T>>& events() const { return events_; }

private:
    const TestScheduler& scheduler_;
    std::vector<Recorded<T>> events_;
};

// A source whose events sit at fixed ticks. Hot: absolute ticks, shared by
// all subscribers. Cold: ticks counted from each subscription.
template <class T>
class TestableObservable {
public:
    TestableObservable(std::shared_ptr<TestScheduler> s, std::vector<Recorded<T>> events, bool hot);
    Observable<T> asObservable() const { return observable_; }
    operator Observable<T>() const { return observable_; }
    const std::vector<SubscriptionRecord>& subscriptions() const { return state_->subscriptions; }

private:
    struct State {
        std::shared_ptr<TestScheduler> scheduler;
        std::vector<Recorded<T>> events;
        std::vector<SubscriptionRecord> subscriptions;
        std::vector<ObserverPtr<T>> observers;  // hot only; null once unsubscribed
    };
    static void deliver(const ObserverPtr<T>& o, const Event<T>& e) {
        switch (e.kind) {
            case Event<T>::Kind::next: o->onNext(*e.value); break;
            case Event<T>::Kind::error: o->onError(e.error); break;
            case Event<T>::Kind::completed: o->onCompleted(); break;
        }
    }
    std::shared_ptr<State> state_;
    Observable<T> observable_;
};

template <class T>
TestableObservable<T>::TestableObservable(std::shared_ptr<TestScheduler> s, std::vector<Recorded<T>> events, bool hot)
    : state_(std::make_shared<State>(State{s, std::move(events), {}, {}})),
      observable_(Observable<T>::create([state = state_, hot](AnyObserver<T> o) -> Disposable {
          std::weak_ptr<State> st = state;
          size_t index = state->subscriptions.size();
          state->subscriptions.push_back(SubscriptionRecord{state->scheduler->clock()});
          std::vector<Disposable> scheduled;
          if (hot) {
              state->observers.push_back(o.observer());
          } else {
              for (const auto& r : state->events) {
                  auto target = o.observer();
                  scheduled.push_back(state->scheduler->scheduleAt(
                      state->scheduler->clock() + r.time, [target, e = r.event] { deliver(target, e); }));
              }
          }
          return Disposable::create([st, index, scheduled] {
              for (const auto& d : scheduled) {
                  d.dispose();
              }
              if (auto state = st.lock()) {
                  state->subscriptions[index].unsubscribed = state->scheduler->clock();
                  if (index < state->observers.size()) {
                      state->observers[index] = nullptr;
                  }
              }
          });
      })) {
    if (hot) {
        for (const auto& r : state_->events) {
            s->scheduleAt(r.time, [st = std::weak_ptr<State>(state_), e = r.event] {
                if (auto state = st.lock()) {
                    auto observers = state->observers;
                    for (const auto& o : observers) {
                        if (o) {
                            deliver(o, e);
                        }
                    }
                }
            });
        }
    }
}

template <class T>
TestableObservable<T> hot(const std::shared_ptr<TestScheduler>& s, std::vector<Recorded<T>> events) {
    return TestableObservable<T>(s, std::move(events), true);
}
template <class T>
TestableObservable<T> cold(const std::shared_ptr<TestScheduler>& s, std::vector<Recorded<T>> events) {
    return TestableObservable<T>(s, std::move(events), false);
}

struct StartTimes {
    Time created = 100;
    Time subscribed = 200;
    Time disposed = 1000;
};

// Creates the stream at 100, subscribes at 200, disposes at 1000 (by default),
// runs the scheduler and returns what the observer saw.
template <class T>
std::vector<Recorded<T>> start(const std::shared_ptr<TestScheduler>& s, std::function<Observable<T>()> create,
                               StartTimes at = {}) {
    auto observer = std::make_shared<RecordingObserver<T>>(*s);
    std::optional<Observable<T>> source;
    Disposable subscription;
    s->scheduleAt(at.created, [&] { source.emplace(create()); });
    s->scheduleAt(at.subscribed, [&] { subscription = source->subscribe(observer); });
    s->scheduleAt(at.disposed, [&] { subscription.dispose(); });
    s->start();
    return observer->events();
}

}  // namespace testing
}  // namespace platform::rx
