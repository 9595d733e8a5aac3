/*
 * Tests Observable's creation, disposal, element, error, retry and flatMap operators. Sources that
 * emit inside subscribe() are drained through collect(), while timed ones run on a TestScheduler's
 * virtual clock. There start() subscribes at tick 200 and disposes at tick 1000, so expected lists
 * hold only what arrives in between, compared by value and by tick. Operators that need just one
 * input and one output are rows of MarbleCase run by runCases(), and the others drive their
 * sources by hand.
 */
#include <gtest/gtest.h>

#include "platform/rx/PublishSubject.h"
#include "platform/rx/TestScheduler.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Transform.h"

using namespace platform::rx;
using namespace platform::rx::testing;

namespace observable_tests {

// Subscribes and returns the values seen so far. The handlers capture locals and the caller's
// pointers by reference, so use it only with sources that do all their emitting before subscribe()
// returns.
template <class T>
std::vector<T> collect(const Observable<T>& o, bool* completed = nullptr, std::exception_ptr* error = nullptr) {
    std::vector<T> out;
    o.subscribe([&](const T& v) { out.push_back(v); },
                [&](std::exception_ptr e) {
                    // The handler is installed even when the caller passes no error pointer,
                    // because a subscription without one reports the error on stderr.
                    if (error) {
                        *error = e;
                    }
                },
                [&] {
                    // The flag is only ever set, never cleared, so a caller that reuses one must
                    // reset it before the next call.
                    if (completed) {
                        *completed = true;
                    }
                });
    return out;
}

using Op = std::function<Observable<int>(Observable<int>, std::shared_ptr<TestScheduler>)>;
using Events = std::vector<Recorded<int>>;

struct MarbleCase {
    // The default for subs lets a row stop after its expected events.
    MarbleCase(const char* n, Events in, Op o, Events out, std::vector<SubscriptionRecord> subs = {})
        : name(n), input(std::move(in)), op(std::move(o)), expected(std::move(out)), subscriptions(std::move(subs)) {}
    const char* name;
    Events input;  // hot, absolute ticks
    // The scheduler is passed for operators that take one; the rows in these tables ignore it.
    Op op;
    Events expected;
    std::vector<SubscriptionRecord> subscriptions;  // empty: not checked
};

// Uses non-fatal checks, so one failing row does not hide the rows after it; the trace puts the
// row's name in the failure message.
void runCases(const std::vector<MarbleCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scheduler per row keeps the virtual clock and pending events of one row out of the
        // next.
        auto s = TestScheduler::make();
        auto source = hot(s, c.input);
        auto events = start<int>(s, [&] { return c.op(source.asObservable(), s); });
        EXPECT_EQ(events, c.expected);
        // Because an empty list means unchecked, a row cannot state that its source was never
        // subscribed to.
        if (!c.subscriptions.empty()) {
            EXPECT_EQ(source.subscriptions(), c.subscriptions);
        }
    }
}


TEST(ObservableTests, CreationOperatorsEmitTheirEvents) {
    bool completed = false;
    EXPECT_EQ(collect(Observable<int>::just(7), &completed), std::vector<int>{7});
    EXPECT_TRUE(completed);
    EXPECT_EQ(collect(from(std::vector<int>{1, 2, 3})), (std::vector<int>{1, 2, 3}));

    completed = false;
    EXPECT_TRUE(collect(Observable<int>::empty(), &completed).empty());
    EXPECT_TRUE(completed);

    completed = false;
    // never() returns without calling the observer, so no value and no completion is the expected
    // result.
    EXPECT_TRUE(collect(Observable<int>::never(), &completed).empty());
    EXPECT_FALSE(completed);

    std::exception_ptr error;
    collect(Observable<int>::error(testError("boom")), nullptr, &error);
    EXPECT_EQ(errorMessage(error), "boom");
}

TEST(ObservableTests, CreateIsColdAndStopsAfterTheFirstTerminalEvent) {
    int subscriptions = 0;
    int disposals = 0;
    auto o = Observable<int>::create([&](AnyObserver<int> obs) {
        ++subscriptions;
        obs.onNext(1);
        obs.onCompleted();
        obs.onNext(2);                    // dropped
        obs.onError(testError("late"));   // dropped
        // All events above are sent before this handle exists, so the subscription has already
        // ended when it receives the handle. The disposal must still run then, not only when the
        // end comes later.
        return Disposable::create([&] { ++disposals; });
    });
    EXPECT_EQ(subscriptions, 0);
    bool completed = false;
    std::exception_ptr error;
    EXPECT_EQ(collect(o, &completed, &error), std::vector<int>{1});
    EXPECT_TRUE(completed);
    EXPECT_FALSE(error);
    // A second subscription runs the function again from the start, which gives the same value and
    // raises both counters to 2.
    EXPECT_EQ(collect(o), std::vector<int>{1});
    EXPECT_EQ(subscriptions, 2);
    EXPECT_EQ(disposals, 2);  // a finished subscription frees its resources
}

TEST(ObservableTests, DeferredRunsTheFactoryPerSubscriptionAndTurnsThrowsIntoErrors) {
    int calls = 0;
    // The counter is read when the factory runs, so results 1 and then 2 show that the first inner
    // stream is not reused.
    auto o = Observable<int>::deferred([&] { return Observable<int>::just(++calls); });
    EXPECT_EQ(collect(o), std::vector<int>{1});
    EXPECT_EQ(collect(o), std::vector<int>{2});

    // The return type is spelled out because a body that only throws would deduce void, which does
    // not convert to the factory type.
    auto failing = Observable<int>::deferred([]() -> Observable<int> { throw std::runtime_error("no source"); });
    std::exception_ptr error;
    collect(failing, nullptr, &error);
    EXPECT_EQ(errorMessage(error), "no source");
}

TEST(ObservableTests, DisposingStopsDeliveryAndRunsTheSourcesDisposal) {
    PublishSubject<int> subject;
    std::vector<int> seen;
    auto d = subject.subscribe([&](int v) { seen.push_back(v); });
    subject.onNext(1);
    d.dispose();
    // The subject itself has not ended; this value is missed only because the observer is
    // detached.
    subject.onNext(2);
    EXPECT_EQ(seen, std::vector<int>{1});
    EXPECT_FALSE(subject.hasObservers());
    EXPECT_TRUE(d.isDisposed());
}

TEST(ObservableTests, SubscriberHandlesAreReleasedWhenDisposed) {
    PublishSubject<int> subject;
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> weak = token;
    // The handler owns a copy of the token, so the weak pointer shows when the handler itself is
    // destroyed.
    auto d = subject.subscribe([token](int) {});
    // From here the handler's copy is the only owner left.
    token.reset();
    EXPECT_FALSE(weak.expired());
    d.dispose();
    EXPECT_TRUE(weak.expired());  // though d is still held
}

TEST(ObservableTests, ElementOperators) {
    // Turns a generic lambda into an Op, which fixes its auto parameters to the source and
    // scheduler types.
    auto s = [](const Op& op) { return op; };
    // In the "map" row the value at 150 comes before the subscription at 200, so the hot source
    // does not deliver it. "scan" emits 1, 1+2=3 and 3+3=6, while "reduce" emits only 10+1+2+3=16,
    // at the tick of completion. "take" completes at 220 together with its second value, without
    // waiting for a third. "dispose before the end" has a value at 1100, past the disposal at
    // 1000, so its output has no terminal event.
    runCases({
        {"map",
         {next(150, 1), next(210, 2), next(220, 3), completed<int>(230)},
         s([](auto o, auto) { return o.map([](int v) { return v * 10; }); }),
         {next(210, 20), next(220, 30), completed<int>(230)},
         {{200, 230}}},
        {"map throws",
         {next(210, 1), next(220, 2), next(230, 3)},
         s([](auto o, auto) {
             return o.map([](int v) {
                 // The exception becomes an error at 220, the tick of the value that caused it,
                 // and the source is released then, so 3 at 230 is not mapped.
                 if (v == 2) {
                     throw std::runtime_error("bad 2");
                 }
                 return v;
             });
         }),
         {next(210, 1), error<int>(220, testError("bad 2"))},
         {{200, 220}}},
        {"filter",
         {next(210, 1), next(220, 2), next(230, 3), next(240, 4), error<int>(250, testError())},
         s([](auto o, auto) { return o.filter([](int v) { return v % 2 == 0; }); }),
         {next(220, 2), next(240, 4), error<int>(250, testError())}},
        {"compactMap",
         {next(210, 1), next(220, 2), completed<int>(230)},
         s([](auto o, auto) {
             // Both branches must have one type, so the empty optional is written out. The value 1
             // is dropped and 2 passes unwrapped.
             return o.compactMap([](int v) { return v == 1 ? std::optional<int>() : std::optional<int>(v); });
         }),
         {next(220, 2), completed<int>(230)}},
        {"scan",
         {next(210, 1), next(220, 2), next(230, 3), completed<int>(240)},
         s([](auto o, auto) { return o.scan(0, [](int a, int v) { return a + v; }); }),
         {next(210, 1), next(220, 3), next(230, 6), completed<int>(240)}},
        {"reduce",
         {next(210, 1), next(220, 2), next(230, 3), completed<int>(240)},
         s([](auto o, auto) { return o.reduce(10, [](int a, int v) { return a + v; }); }),
         {next(240, 16), completed<int>(240)}},
        {"reduce on error",
         {next(210, 1), error<int>(220, testError())},
         s([](auto o, auto) { return o.reduce(0, [](int a, int v) { return a + v; }); }),
         {error<int>(220, testError())}},
        {"startWith",
         {next(210, 1), completed<int>(220)},
         s([](auto o, auto) { return o.startWith(0); }),
         {next(200, 0), next(210, 1), completed<int>(220)}},
        {"distinctUntilChanged",
         {next(210, 1), next(220, 1), next(230, 2), next(240, 1), next(250, 1), completed<int>(260)},
         s([](auto o, auto) { return o.distinctUntilChanged(); }),
         {next(210, 1), next(230, 2), next(240, 1), completed<int>(260)}},
        {"distinctUntilChanged with comparator",
         {next(210, 1), next(220, 11), next(230, 2), completed<int>(240)},
         s([](auto o, auto) { return o.distinctUntilChanged([](int a, int b) { return a % 10 == b % 10; }); }),
         {next(210, 1), next(230, 2), completed<int>(240)}},
        {"take ends early and unsubscribes",
         {next(210, 1), next(220, 2), next(230, 3)},
         s([](auto o, auto) { return o.take(2); }),
         {next(210, 1), next(220, 2), completed<int>(220)},
         {{200, 220}}},
        {"take 0",
         {next(210, 1)},
         s([](auto o, auto) { return o.take(0); }),
         {completed<int>(200)}},
        {"skip",
         {next(210, 1), next(220, 2), next(230, 3), completed<int>(240)},
         s([](auto o, auto) { return o.skip(2); }),
         {next(230, 3), completed<int>(240)}},
        {"dispose before the end",
         {next(210, 1), next(1100, 2)},
         s([](auto o, auto) { return o.map([](int v) { return v; }); }),
         {next(210, 1)},
         {{200, 1000}}},
    });
}

TEST(ObservableTests, ToArrayCollectsUntilCompletion) {
    auto out = collect(from(std::vector<int>{3, 1, 2}).toArray());
    // Fatal, because the next line indexes the first element.
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0], (std::vector<int>{3, 1, 2}));
}

TEST(ObservableTests, DoHooksRunInOrderAroundTheStream) {
    std::vector<std::string> log;
    DoHooks<int> hooks;
    hooks.onSubscribe = [&] { log.push_back("subscribe"); };
    hooks.onNext = [&](int v) { log.push_back("next " + std::to_string(v)); };
    hooks.onCompleted = [&] { log.push_back("completed"); };
    hooks.onDispose = [&] { log.push_back("dispose"); };
    collect(from(std::vector<int>{1, 2}).doOn(hooks));
    // The subscribe hook must come before the first value although the source emits at once, and
    // the dispose hook runs after a natural completion too.
    EXPECT_EQ(log, (std::vector<std::string>{"subscribe", "next 1", "next 2", "completed", "dispose"}));

    log.clear();
    auto failing = Observable<int>::error(testError("x")).doOnError([&](std::exception_ptr e) {
        log.push_back("error " + errorMessage(e));
    });
    collect(failing);
    EXPECT_EQ(log, std::vector<std::string>{"error x"});
}

TEST(ObservableTests, ErrorOperators) {
    auto s = [](const Op& op) { return op; };
    runCases({
        {"catchError switches to the fallback",
         {next(210, 1), error<int>(220, testError())},
         s([](auto o, auto) {
             // The fallback emits everything as it is subscribed, so 8, 9 and the completion all
             // carry tick 220, when the error arrived.
             return o.catchError([](std::exception_ptr) { return from(std::vector<int>{8, 9}); });
         }),
         {next(210, 1), next(220, 8), next(220, 9), completed<int>(220)}},
        {"catchError handler that throws",
         {error<int>(220, testError())},
         s([](auto o, auto) {
             // What the handler throws replaces the original error, at the same tick.
             return o.catchError([](std::exception_ptr) -> Observable<int> { throw std::runtime_error("again"); });
         }),
         {error<int>(220, testError("again"))}},
        {"catchAndReturn",
         {next(210, 1), error<int>(220, testError())},
         s([](auto o, auto) { return o.catchAndReturn(-1); }),
         {next(210, 1), next(220, -1), completed<int>(220)}},
        {"catchAndReturn passes completion",
         {next(210, 1), completed<int>(220)},
         s([](auto o, auto) { return o.catchAndReturn(-1); }),
         {next(210, 1), completed<int>(220)}},
    });
}

TEST(ObservableTests, RetrySubscribesAgainUpToTheLimit) {
    auto s = TestScheduler::make();
    // Ticks of a cold source count from each subscription: subscribed at 200, it emits at 210 and
    // fails at 220.
    auto source = cold(s, Events{next(10, 1), error<int>(20, testError())});
    // The limit counts the first subscription as well, so 3 means two repeats. Each starts at the
    // tick of the previous error, and the third error, at 260, is passed on.
    auto events = start<int>(s, [&] { return source.asObservable().retry(3); });
    EXPECT_EQ(events, (Events{next(210, 1), next(230, 1), next(250, 1), error<int>(260, testError())}));
    EXPECT_EQ(source.subscriptions(),
              (std::vector<SubscriptionRecord>{{200, 220}, {220, 240}, {240, 260}}));

    int attempts = 0;
    auto flaky = Observable<int>::create([&](AnyObserver<int> o) {
        // The counter lives outside the stream, so it survives resubscription: attempts 1 and 2
        // fail, and the third emits 3 and completes with two of the five unused.
        if (++attempts < 3) {
            o.onError(testError());
        } else {
            o.onNext(attempts);
            o.onCompleted();
        }
        return Disposable();
    });
    EXPECT_EQ(collect(flaky.retry(5)), std::vector<int>{3});
}

TEST(ObservableTests, FlatMapFamilies) {
    auto s = TestScheduler::make();
    // Each outer value v starts an inner stream of v, v+1 spaced 15 ticks apart.
    auto inner = [&s](int v) {
        // Being cold, each inner stream starts its ticks when the operator subscribes to it, which
        // is what tells the three operators apart.
        return cold(s, Events{next(15, v), next(30, v + 1), completed<int>(31)}).asObservable();
    };
    auto input = Events{next(210, 10), next(220, 20), completed<int>(230)};

    // Both inner streams run at once: 10 starts at 210 and emits at 225 and 240, 20 starts at 220
    // and emits at 235 and 250. The outer stream completes at 230, but the result waits for the
    // last inner one, at 220+31=251.
    auto merged = start<int>(s, [&] { return hot(s, input).asObservable().flatMap(inner); });
    EXPECT_EQ(merged, (Events{next(225, 10), next(235, 20), next(240, 11), next(250, 21), completed<int>(251)}));

    // The inner lambda captures this variable by reference, so assigning it also moves the inner
    // streams to the new scheduler.
    s = TestScheduler::make();
    // The stream for 10 is replaced at 220, before its first value is due at 225, so nothing of it
    // appears.
    auto latest = start<int>(s, [&] { return hot(s, input).asObservable().flatMapLatest(inner); });
    EXPECT_EQ(latest, (Events{next(235, 20), next(250, 21), completed<int>(251)}));

    s = TestScheduler::make();
    // The stream for 20 has to wait until the first one completes at 210+31=241, so it emits at
    // 241+15=256 and 241+30=271 and completes at 272.
    auto concat = start<int>(s, [&] { return hot(s, input).asObservable().concatMap(inner); });
    EXPECT_EQ(concat, (Events{next(225, 10), next(240, 11), next(256, 20), next(271, 21), completed<int>(272)}));
}

TEST(ObservableTests, FlatMapLatestDisposesTheReplacedInnerAndErrorsEndAll) {
    auto s = TestScheduler::make();
    std::vector<TestableObservable<int>> inners;
    auto input = hot(s, Events{next(210, 1), next(220, 2), next(260, 3)});
    auto events = start<int>(s, [&] {
        return input.asObservable().flatMapLatest([&](int v) {
            // The first two would emit 100 ticks after their start, at 310 and 320, but are
            // replaced before that. The third fails at 260+5=265.
            inners.push_back(v == 3 ? cold(s, Events{error<int>(5, testError())}) : cold(s, Events{next(100, v)}));
            return inners.back().asObservable();
        });
    });
    EXPECT_EQ(events, (Events{error<int>(265, testError())}));
    ASSERT_EQ(inners.size(), 3u);
    EXPECT_EQ(inners[0].subscriptions(), (std::vector<SubscriptionRecord>{{210, 220}}));
    EXPECT_EQ(inners[1].subscriptions(), (std::vector<SubscriptionRecord>{{220, 260}}));
    // An error in the inner stream also ends the subscription to the outer one, at the same tick.
    EXPECT_EQ(input.subscriptions(), (std::vector<SubscriptionRecord>{{200, 265}}));
}

// A handler may dispose the flatMap while an inner value is on its way, and
// a source may let go of its observer as soon as it is disposed: the flatMap
// lives until that delivery, and its serializer's drain, end.
TEST(ObservableTests, FlatMapOutlivesADisposeFromInsideItsOwnDelivery) {
    // Holds its one observer only until disposed, and not while delivering.
    struct ReleasingSource final : ObservableSource<int> {
        // The extra pointer level lets the const subscribe() fill the slot and lets the disposal
        // closure empty it.
        std::shared_ptr<ObserverPtr<int>> held = std::make_shared<ObserverPtr<int>>();
        Disposable subscribe(const ObserverPtr<int>& observer) const override {
            *held = observer;
            return Disposable::create([held = held] { held->reset(); });
        }
        // Calls through a raw pointer, so the source adds no owner during delivery and the flatMap
        // has to keep itself alive. The slot must be filled: call this only between subscribe and
        // dispose.
        void send(int v) const { held->get()->onNext(v); }
    };
    // Marks the end of the flatMap's state, which holds the function.
    struct Guard {
        std::shared_ptr<bool> gone;
        ~Guard() {
            // Tolerates a guard destroyed before its flag is assigned.
            if (gone) *gone = true;
        }
    };
    auto gone = std::make_shared<bool>(false);
    auto source = std::make_shared<ReleasingSource>();
    const Observable<int> inner(source);
    Disposable handle;
    // Stays empty if the handler never runs, which sets that case apart from a recorded false.
    std::optional<bool> goneDuringDelivery;
    {
        // The inner scope drops the test's own reference, leaving the guard owned only by the
        // function given to flatMap.
        auto guard = std::make_shared<Guard>();
        guard->gone = gone;
        handle = Observable<int>::just(1)
                     .flatMap([guard, inner](int) { return inner; })
                     .subscribe([&](int) {
                         // Disposing empties the source's slot while its onNext is still on the
                         // stack. The handle is already assigned, since the source emits only on
                         // send(), after subscribe() has returned.
                         handle.dispose();
                         goneDuringDelivery = *gone;
                     });
    }
    // Confirms that the live subscription holds the guard; otherwise the later checks would prove
    // nothing.
    ASSERT_FALSE(*gone);
    source->send(7);
    ASSERT_TRUE(goneDuringDelivery);
    EXPECT_FALSE(*goneDuringDelivery);
    EXPECT_TRUE(*gone) << "the flatMap is freed once its delivery has ended";
}
}  // namespace observable_tests
