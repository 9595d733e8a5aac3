#include <gtest/gtest.h>

#include "platform/rx/TestScheduler.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"

using namespace platform::rx;
using namespace platform::rx::testing;
using namespace std::chrono_literals;

namespace time_tests {

using Events = std::vector<Recorded<int>>;
using TimeOp = std::function<Observable<int>(Observable<int>, SchedulerPtr)>;

struct TimeCase {
    TimeCase(const char* n, Events in, TimeOp o, Events out) : name(n), input(std::move(in)), op(std::move(o)), expected(std::move(out)) {}
    const char* name;
    Events input;  // hot
    TimeOp op;
    Events expected;
};

void runTimeCases(const std::vector<TimeCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = TestScheduler::make();
        auto input = hot(s, c.input);
        EXPECT_EQ(start<int>(s, [&] { return c.op(input, s); }), c.expected);
    }
}


TEST(TimeTests, TimedOperators) {
    runTimeCases({
        {"debounce keeps the last value of each burst",
         {next(210, 1), next(215, 2), next(240, 3), next(300, 4), completed<int>(305)},
         [](auto o, auto s) { return o.debounce(20ms, s); },
         {next(235, 2), next(260, 3), next(305, 4), completed<int>(305)}},
        {"debounce drops the waiting value on error",
         {next(210, 1), error<int>(220, testError())},
         [](auto o, auto s) { return o.debounce(20ms, s); },
         {error<int>(220, testError())}},
        {"throttle sends the first at once and the latest at the end of the window",
         {next(210, 1), next(215, 2), next(220, 3), next(250, 4), next(300, 5), completed<int>(400)},
         [](auto o, auto s) { return o.throttle(30ms, s); },
         {next(210, 1), next(240, 3), next(270, 4), next(300, 5), completed<int>(400)}},
        {"throttle without latest drops values inside the window",
         {next(210, 1), next(215, 2), next(245, 3), completed<int>(250)},
         [](auto o, auto s) { return o.throttle(30ms, s, false); },
         {next(210, 1), next(245, 3), completed<int>(250)}},
        {"throttle waits to send the latest before ending",
         {next(210, 1), next(220, 2), completed<int>(225)},
         [](auto o, auto s) { return o.throttle(30ms, s); },
         {next(210, 1), next(240, 2), completed<int>(240)}},
        {"delay shifts values and the end",
         {next(210, 1), next(220, 2), completed<int>(230)},
         [](auto o, auto s) { return o.delay(50ms, s); },
         {next(260, 1), next(270, 2), completed<int>(280)}},
        {"delay passes errors at once",
         {next(210, 1), error<int>(220, testError())},
         [](auto o, auto s) { return o.delay(50ms, s); },
         {error<int>(220, testError())}},
        {"timeout fails after a silence",
         {next(210, 1), next(240, 2), next(300, 3)},
         [](auto o, auto s) { return o.timeout(40ms, s); },
         {next(210, 1), next(240, 2), error<int>(280, std::make_exception_ptr(RxError(RxError::Kind::timeout)))}},
        {"timeout counts from the subscription",
         {next(250, 1)},
         [](auto o, auto s) { return o.timeout(40ms, s); },
         {error<int>(240, std::make_exception_ptr(RxError(RxError::Kind::timeout)))}},
        {"timeout switches to the other stream",
         {next(210, 1), next(300, 2)},
         [](auto o, auto s) { return o.timeout(40ms, just(9), s); },
         {next(210, 1), next(250, 9), completed<int>(250)}},
    });
}

TEST(TimeTests, TimerAndInterval) {
    auto s = TestScheduler::make();
    auto timed = start<int>(s, [&] { return timer(30ms, s).map([](int64_t v) { return int(v); }); });
    EXPECT_EQ(timed, (Events{next(230, 0), completed<int>(230)}));

    s = TestScheduler::make();
    auto ticks = start<int>(s, [&] { return interval(300ms, s).map([](int64_t v) { return int(v); }); });
    EXPECT_EQ(ticks, (Events{next(500, 0), next(800, 1)}));  // disposed at 1000
}

TEST(TimeTests, SingleTimeoutAndDelay) {
    auto s = TestScheduler::make();
    std::vector<std::string> log;
    Single<int>::never().timeout(10ms, s).subscribe([&](int) { log.push_back("value"); },
                                                    [&](std::exception_ptr e) {
                                                        log.push_back(isRxError(e, RxError::Kind::timeout) ? "timeout" : "?");
                                                    });
    Single<int>::just(1).delay(5ms, s).subscribe([&](int v) { log.push_back("delayed " + std::to_string(v) + " at " + std::to_string(s->clock())); });
    s->start();
    EXPECT_EQ(log, (std::vector<std::string>{"delayed 1 at 5", "timeout"}));
}
}  // namespace time_tests
