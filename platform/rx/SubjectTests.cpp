/*
 * Checks what each subject and relay delivers, to whom and in which order. Most tests attach named
 * observers to one shared log, so a single comparison covers both the values and how the observers
 * interleave. The later tests cover handlers that send, subscribe or dispose during delivery, and
 * the release of finished subscriptions.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/RxError.h"
#include "platform/rx/ops/Transform.h"

using namespace platform::rx;

namespace subject_tests {

// Records "name:value", "name:completed" and "name:error(...)" lines in one log.
struct Log {
    std::vector<std::string> lines;
    template <class S>
    Disposable attach(const S& subject, const std::string& name) {
        // The handlers keep a pointer to this Log, so it must not move or be destroyed while
        // events can still arrive.
        return subject.subscribe([this, name](int v) { lines.push_back(name + ":" + std::to_string(v)); },
                                 [this, name](std::exception_ptr e) {
                                     lines.push_back(name + ":error(" + errorMessage(e) + ")");
                                 },
                                 [this, name] { lines.push_back(name + ":completed"); });
    }
};

using Lines = std::vector<std::string>;
const auto boom = [] { return std::make_exception_ptr(std::runtime_error("boom")); };


// The 1 comes before any observer and the 4 after the end, so neither is logged. An observer that
// arrives after the end, here c, gets the completion alone.
TEST(SubjectTests, PublishSubjectSendsOnlyWhatComesAfterSubscribing) {
    PublishSubject<int> s;
    Log log;
    s.onNext(1);
    auto a = log.attach(s, "a");
    s.onNext(2);
    auto b = log.attach(s, "b");
    s.onNext(3);
    s.onCompleted();
    s.onNext(4);
    auto c = log.attach(s, "c");
    EXPECT_EQ(log.lines, (Lines{"a:2", "a:3", "b:3", "a:completed", "b:completed", "c:completed"}));
    EXPECT_FALSE(s.hasObservers());
}

TEST(SubjectTests, BehaviorSubjectStartsEachObserverWithTheCurrentValue) {
    BehaviorSubject<int> s(0);
    Log log;
    auto a = log.attach(s, "a");
    s.onNext(1);
    auto b = log.attach(s, "b");
    EXPECT_EQ(s.value(), 1);
    s.onError(boom());
    auto c = log.attach(s, "c");
    EXPECT_EQ(log.lines, (Lines{"a:0", "a:1", "b:1", "a:error(boom)", "b:error(boom)", "c:error(boom)"}));
    // Once the subject has failed there is no current value to give, so value() throws the stored
    // error.
    EXPECT_THROW(s.value(), std::runtime_error);
}

TEST(SubjectTests, ReplaySubjectReplaysItsBufferAlsoAfterTheEnd) {
    ReplaySubject<int> s(2);
    Log log;
    auto a = log.attach(s, "a");  // empty buffer: nothing yet
    s.onNext(1);
    s.onNext(2);
    s.onNext(3);
    // The buffer holds two values, so by now 1 has been pushed out and b starts with 2 and 3.
    // After the end, c gets the same two and then the completion.
    auto b = log.attach(s, "b");
    s.onCompleted();
    auto c = log.attach(s, "c");
    EXPECT_EQ(log.lines, (Lines{"a:1", "a:2", "a:3", "b:2", "b:3", "a:completed", "b:completed", "c:2", "c:3",
                                "c:completed"}));
}

TEST(SubjectTests, RelaysCarryValuesAndBehaviorRelayKeepsTheLatest) {
    PublishRelay<int> p;
    BehaviorRelay<int> b(5);
    Log log;
    // Subscribing to the publish relay logs nothing, while the behavior relay sends its 5 at once;
    // that is why "b:5" comes first.
    auto x = log.attach(p, "p");
    auto y = log.attach(b, "b");
    p.accept(1);
    b.accept(6);
    EXPECT_EQ(b.value(), 6);
    // A bound stream's end does not end a relay.
    auto bound = from(std::vector<int>{7, 8}).subscribe(b.asObserver());
    b.accept(9);
    EXPECT_EQ(log.lines, (Lines{"b:5", "p:1", "b:6", "b:7", "b:8", "b:9"}));
}

TEST(SubjectTests, EventsSentFromAHandlerFollowTheCurrentEventForEveryObserver) {
    PublishSubject<int> s;
    Lines lines;
    auto a = s.subscribe([&](int v) {
        lines.push_back("a:" + std::to_string(v));
        if (v == 1) {
            // The nested event has to wait for the current one to reach every observer. Delivered
            // at once, it would give a:1, a:2, b:2, b:1, and b would see the values backwards.
            s.onNext(2);
        }
    });
    auto b = s.subscribe([&](int v) { lines.push_back("b:" + std::to_string(v)); });
    s.onNext(1);
    // b sees 1 before 2, although 2 was sent while 1 was being delivered.
    EXPECT_EQ(lines, (Lines{"a:1", "b:1", "a:2", "b:2"}));
}

TEST(SubjectTests, DisposingOrSubscribingInsideAHandlerIsSafe) {
    BehaviorRelay<int> r(0);
    Lines lines;
    Disposable a;
    Disposable late;
    // The first value, 0, arrives inside subscribe(), before a is assigned. The handler therefore
    // touches a only on the later value 1.
    a = r.subscribe([&](int v) {
        lines.push_back("a:" + std::to_string(v));
        if (v == 1) {
            a.dispose();
            late = r.subscribe([&](int w) { lines.push_back("late:" + std::to_string(w)); });
        }
    });
    auto b = r.subscribe([&](int v) { lines.push_back("b:" + std::to_string(v)); });
    // While 1 is being delivered, a leaves and late joins. The new observer's starting value, 1,
    // is logged after b has had its own 1, and then 2 reaches only b and late.
    r.accept(1);
    r.accept(2);
    EXPECT_EQ(lines, (Lines{"a:0", "b:0", "a:1", "b:1", "late:1", "b:2", "late:2"}));
}

TEST(SubjectTests, DroppedSubscriptionsReleaseTheirObservers) {
    PublishSubject<int> s;
    auto token = std::make_shared<int>(1);
    std::weak_ptr<int> weak = token;
    // After the reset below, only the map() function owns the token, so the weak pointer expires
    // just when the chain of operators is freed.
    auto d = s.asObservable().map([token](int v) { return v; }).subscribe([](int) {});
    token.reset();
    s.onNext(1);
    d.dispose();
    EXPECT_TRUE(weak.expired());

    token = std::make_shared<int>(2);
    weak = token;
    auto e = s.asObservable().map([token](int v) { return v; }).subscribe([](int) {});
    token.reset();
    // The Disposable e is still held and was not disposed, so the release must come from the
    // completion.
    s.onCompleted();  // ending frees the chain as well
    EXPECT_TRUE(weak.expired());
}
}  // namespace subject_tests
