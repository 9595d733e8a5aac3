/*
 * Checks the operators that join streams, and share(), by comparing recorded events with expected
 * ones. Two-source operators are rows of a table: runCases() plays each row's event lists as hot
 * sources on a virtual clock, where the number in each event is its time, and compares the output
 * and, where given, the subscription spans. The rows count on subscription at 200, so their
 * sources start at 210 or later. Other checks subscribe directly and collect values in local
 * vectors.
 */
#include <gtest/gtest.h>

#include "platform/rx/PublishSubject.h"
#include "platform/rx/TestScheduler.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Share.h"
#include "platform/rx/ops/Transform.h"

using namespace platform::rx;
using namespace platform::rx::testing;

namespace combine_tests {

using Events = std::vector<Recorded<int>>;
using Subs = std::vector<SubscriptionRecord>;
using Op2 = std::function<Observable<int>(Observable<int>, Observable<int>)>;

struct Case {
    // The spans come last and default to empty, so a row can leave them out; one that checks only
    // b passes {} for a, as the concat row does.
    Case(const char* n, Events a_, Events b_, Op2 o, Events out, Subs sa = {}, Subs sb = {})
        : name(n), a(std::move(a_)), b(std::move(b_)), op(std::move(o)), expected(std::move(out)),
          subsA(std::move(sa)), subsB(std::move(sb)) {}
    const char* name;
    // An event that fires before the operator subscribes is lost: in the concat row b is
    // subscribed at 230, so its value at 220 is missing from the output.
    Events a, b;  // hot sources
    Op2 op;
    Events expected;
    Subs subsA, subsB;  // empty: not checked
};

void runCases(const std::vector<Case>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scheduler for each row starts virtual time again, so rows don't affect each other.
        auto s = TestScheduler::make();
        auto a = hot(s, c.a);
        auto b = hot(s, c.b);
        EXPECT_EQ(start<int>(s, [&] { return c.op(a, b); }), c.expected);
        if (!c.subsA.empty()) {
            EXPECT_EQ(a.subscriptions(), c.subsA);
        }
        if (!c.subsB.empty()) {
            EXPECT_EQ(b.subscriptions(), c.subsB);
        }
    }
}

// Shows both inputs and their order in one number: 2 from a and 5 from b give 25, while swapped
// arguments would give 52.
const auto join = [](int x, int y) { return x * 10 + y; };


TEST(CombineTests, TwoSourceOperators) {
    // In the first row 210 gives nothing because b has no value yet; 220 gives 15, 230 gives 25,
    // 240 gives 26, and the end waits for a at 260. In the first zip row the 6 at 250 pairs with
    // the queued 2, and the stream stays open because 3 is left and b hasn't ended. In the first
    // withLatestFrom row 1 is dropped, and b's end at 245 leaves its last value usable, so 3 gives
    // 36.
    runCases({
        {"combineLatest waits for both, then emits on each",
         {next(210, 1), next(230, 2), completed<int>(260)},
         {next(220, 5), next(240, 6), completed<int>(250)},
         [](auto a, auto b) { return combineLatest(a, b, join); },
         {next(220, 15), next(230, 25), next(240, 26), completed<int>(260)}},
        {"combineLatest ends when a source ends without a value",
         {next(210, 1)},
         {completed<int>(220)},
         [](auto a, auto b) { return combineLatest(a, b, join); },
         {completed<int>(220)},
         {{200, 220}}},
        {"combineLatest fails with either",
         {next(210, 1)},
         {next(220, 2), error<int>(230, testError())},
         [](auto a, auto b) { return combineLatest(a, b, join); },
         {next(220, 12), error<int>(230, testError())},
         {{200, 230}}},
        {"zip pairs by position",
         {next(210, 1), next(220, 2), next(230, 3), completed<int>(240)},
         {next(215, 5), next(250, 6)},
         [](auto a, auto b) { return zip(a, b, join); },
         {next(215, 15), next(250, 26)}},
        {"zip ends once an ended source is used up",
         {next(210, 1), completed<int>(220)},
         {next(230, 5), next(240, 6)},
         [](auto a, auto b) { return zip(a, b, join); },
         {next(230, 15), completed<int>(230)},
         {},
         {{200, 230}}},
        {"merge",
         {next(210, 1), next(230, 3), completed<int>(240)},
         {next(220, 2), completed<int>(250)},
         [](auto a, auto b) { return merge(a, b); },
         {next(210, 1), next(220, 2), next(230, 3), completed<int>(250)}},
        {"merge fails with either",
         {next(210, 1)},
         {error<int>(220, testError())},
         [](auto a, auto b) { return merge(a, b); },
         {next(210, 1), error<int>(220, testError())},
         {{200, 220}}},
        {"concat subscribes the second after the first",
         {next(210, 1), completed<int>(230)},
         {next(220, 2), next(240, 3), completed<int>(250)},
         [](auto a, auto b) { return concat(a, b); },
         {next(210, 1), next(240, 3), completed<int>(250)},
         {},
         {{230, 250}}},
        {"withLatestFrom",
         {next(210, 1), next(230, 2), next(250, 3), completed<int>(260)},
         {next(220, 5), next(240, 6), completed<int>(245)},
         [](auto a, auto b) { return a.withLatestFrom(b, join); },
         {next(230, 25), next(250, 36), completed<int>(260)}},
        {"withLatestFrom without a function takes the other's value",
         {next(230, 2)},
         {next(220, 5)},
         [](auto a, auto b) { return a.withLatestFrom(b); },
         {next(230, 5)}},
        {"takeUntil",
         {next(210, 1), next(230, 2)},
         {next(220, 0), next(225, 0)},
         [](auto a, auto b) { return a.takeUntil(b); },
         {next(210, 1), completed<int>(220)},
         {{200, 220}},
         {{200, 220}}},
        {"takeUntil ignores the other's completion",
         {next(210, 1), next(230, 2), completed<int>(240)},
         {completed<int>(220)},
         [](auto a, auto b) { return a.takeUntil(b); },
         {next(210, 1), next(230, 2), completed<int>(240)}},
    });
}

TEST(CombineTests, TupleAndListForms) {
    auto s = TestScheduler::make();
    auto a = hot(s, Events{next(210, 1), next(240, 4)});
    auto b = hot(s, Events{next(220, 2)});
    auto c = hot(s, Events{next(230, 3)});
    // The first tuple needs a value from all three, so 230 gives 123; then only a changes and 240
    // gives 423.
    auto events = start<int>(s, [&] {
        return combineLatest(a.asObservable(), b.asObservable(), c.asObservable()).map([](const std::tuple<int, int, int>& t) {
            return std::get<0>(t) * 100 + std::get<1>(t) * 10 + std::get<2>(t);
        });
    });
    EXPECT_EQ(events, (Events{next(230, 123), next(240, 423)}));

    std::vector<std::vector<int>> lists;
    // just() emits during subscribe, so the result can be compared right after it. The set is full
    // only with the third source, hence one list and not three.
    combineLatest(std::vector<Observable<int>>{just(1), just(2), just(3)}).subscribe([&](const std::vector<int>& v) {
        lists.push_back(v);
    });
    EXPECT_EQ(lists, (std::vector<std::vector<int>>{{1, 2, 3}}));
    lists.clear();
    // The 5 has no partner and is dropped.
    zip(std::vector<Observable<int>>{from(std::vector<int>{1, 2}), from(std::vector<int>{3, 4, 5})})
        .subscribe([&](const std::vector<int>& v) { lists.push_back(v); });
    EXPECT_EQ(lists, (std::vector<std::vector<int>>{{1, 3}, {2, 4}}));
    bool completed = false;
    // With no sources no value can come, so the stream completes at once instead of staying
    // silent.
    combineLatest(std::vector<Observable<int>>{}).subscribe([](const std::vector<int>&) {}, nullptr, [&] { completed = true; });
    EXPECT_TRUE(completed);

    std::vector<std::tuple<int, std::string>> pairs;
    zip(Single<int>::just(1), Single<std::string>::just("a")).subscribe([&](const auto& t) { pairs.push_back(t); });
    EXPECT_EQ(pairs, (std::vector<std::tuple<int, std::string>>{{1, "a"}}));
}

TEST(CombineTests, ShareRunsOneSubscriptionWhileAnyoneListens) {
    int subscriptions = 0;
    int disposals = 0;
    PublishSubject<int> subject;
    // The factory runs once per connection, so subscriptions counts how often share() connects to
    // the source, not how many observers it has.
    auto shared = Observable<int>::deferred([&] {
                      ++subscriptions;
                      return subject.asObservable().doOn({.onDispose = [&] { ++disposals; }});
                  }).share(1);
    std::vector<std::string> log;
    auto a = shared.subscribe([&](int v) { log.push_back("a" + std::to_string(v)); });
    subject.onNext(1);
    auto b = shared.subscribe([&](int v) { log.push_back("b" + std::to_string(v)); });  // replays 1
    subject.onNext(2);
    // b still listens after this, so the source stays connected; b's dispose() is the one that
    // raises disposals to 1.
    a.dispose();
    b.dispose();
    EXPECT_EQ(subscriptions, 1);
    EXPECT_EQ(disposals, 1);
    auto c = shared.subscribe([&](int v) { log.push_back("c" + std::to_string(v)); });  // new connection: no replay
    subject.onNext(3);
    c.dispose();
    EXPECT_EQ(subscriptions, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"a1", "b1", "a2", "b2", "c3"}));

    // After the source ends, the next subscriber starts it again.
    int runs = 0;
    // just() completes within the first subscribe, so the second runs the factory again and sees
    // 2; a replay kept past the end would give 1 again.
    auto once = Observable<int>::deferred([&] { return just(++runs); }).share(1);
    std::vector<int> seen;
    once.subscribe([&](int v) { seen.push_back(v); });
    once.subscribe([&](int v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
}
}  // namespace combine_tests
