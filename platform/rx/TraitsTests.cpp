#include <gtest/gtest.h>

#include "platform/rx/Completable.h"
#include "platform/rx/Maybe.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/RxError.h"
#include "platform/rx/Single.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Transform.h"

using namespace platform::rx;

namespace traits_tests {

struct Outcome {
    std::vector<int> values;
    std::string error;  // message
    bool completed = false;
};

Outcome run(const Single<int>& s) {
    Outcome out;
    s.subscribe([&](int v) { out.values.push_back(v); }, [&](std::exception_ptr e) { out.error = errorMessage(e); });
    return out;
}
Outcome run(const Maybe<int>& m) {
    Outcome out;
    m.subscribe([&](int v) { out.values.push_back(v); }, [&](std::exception_ptr e) { out.error = errorMessage(e); },
                [&] { out.completed = true; });
    return out;
}

struct NotFound : std::runtime_error {
    NotFound() : std::runtime_error("not found") {}
};


TEST(TraitsTests, SingleCreateMapAndFlatMap) {
    int subscriptions = 0;
    auto single = Single<int>::create([&](SingleObserver<int> o) {
        ++subscriptions;
        o.onSuccess(2);
        return Disposable();
    });
    EXPECT_EQ(subscriptions, 0);
    auto chained = single.map([](int v) { return v * 3; }).flatMap([](int v) { return Single<int>::just(v + 1); });
    EXPECT_EQ(run(chained).values, std::vector<int>{7});
    EXPECT_EQ(subscriptions, 1);

    auto failed = Single<int>::error(std::make_exception_ptr(NotFound())).catchAndReturn(-1);
    EXPECT_EQ(run(failed).values, std::vector<int>{-1});
    auto recovered = Single<int>::error(std::make_exception_ptr(NotFound())).catchError([](std::exception_ptr e) {
        return Single<int>::just(errorIs<NotFound>(e) ? 404 : 500);
    });
    EXPECT_EQ(run(recovered).values, std::vector<int>{404});
}

TEST(TraitsTests, AsSingleAndAsMaybeCheckTheCount) {
    struct Row {
        std::vector<int> input;
        std::vector<int> singleValues;
        std::string singleError;
        std::vector<int> maybeValues;
        std::string maybeError;
    };
    std::vector<Row> rows = {
        {{}, {}, "sequence contains no elements", {}, ""},
        {{4}, {4}, "", {4}, ""},
        {{4, 5}, {}, "sequence contains more than one element", {}, "sequence contains more than one element"},
    };
    for (const auto& r : rows) {
        auto o = from(r.input);
        auto s = run(o.asSingle());
        EXPECT_EQ(s.values, r.singleValues);
        EXPECT_EQ(s.error, r.singleError);
        auto m = run(o.asMaybe());
        EXPECT_EQ(m.values, r.maybeValues);
        EXPECT_EQ(m.error, r.maybeError);
        EXPECT_EQ(m.completed, r.maybeError.empty() && r.maybeValues.empty());
    }
}

TEST(TraitsTests, CompletableAndThen) {
    std::vector<std::string> log;
    auto step = [&](const std::string& name) {
        return Completable::create([&log, name](CompletableObserver o) {
            log.push_back(name);
            o.onCompleted();
            return Disposable();
        });
    };
    bool done = false;
    step("a").andThen(step("b")).subscribe([&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b"}));

    std::vector<int> values;
    step("c").andThen(Single<int>::just(3)).subscribe([&](int v) { values.push_back(v); });
    EXPECT_EQ(values, std::vector<int>{3});

    std::string error;
    bool ran = false;
    Completable::error(std::make_exception_ptr(NotFound()))
        .andThen(Completable::create([&](CompletableObserver o) {
            ran = true;
            o.onCompleted();
            return Disposable();
        }))
        .subscribe([] {}, [&](std::exception_ptr e) { error = errorMessage(e); });
    EXPECT_EQ(error, "not found");
    EXPECT_FALSE(ran);
}

TEST(TraitsTests, ErrorHelpersMatchByType) {
    auto e = std::make_exception_ptr(NotFound());
    EXPECT_TRUE(errorIs<NotFound>(e));
    EXPECT_TRUE(errorIs<std::runtime_error>(e));
    EXPECT_FALSE(errorIs<std::logic_error>(e));
    EXPECT_EQ(errorAs<NotFound>(e)->what(), std::string("not found"));
    EXPECT_FALSE(errorAs<RxError>(e));
    EXPECT_TRUE(isRxError(std::make_exception_ptr(RxError(RxError::Kind::timeout)), RxError::Kind::timeout));
    EXPECT_EQ(errorMessage(std::make_exception_ptr(42)), "unknown error");
    EXPECT_FALSE(errorIs<NotFound>(nullptr));
}
}  // namespace traits_tests
