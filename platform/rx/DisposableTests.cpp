/*
 * Checks when disposal actions run for plain handles, composites, serial holders and bags. Each
 * action bumps a counter or records a number, so both a missed and a repeated disposal show up.
 */
#include <gtest/gtest.h>

#include "platform/rx/CompositeDisposable.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/SerialDisposable.h"

using namespace platform::rx;

TEST(DisposableTests, ActionRunsOnceAndEmptyDisposableIsHarmless) {
    int runs = 0;
    auto d = Disposable::create([&] { ++runs; });
    auto copy = d;
    EXPECT_FALSE(d.isDisposed());
    d.dispose();
    copy.dispose();
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(copy.isDisposed());
    Disposable().dispose();
}

TEST(DisposableTests, CompositeDisposesMembersAndLateAdditions) {
    int runs = 0;
    CompositeDisposable c;
    c.add(Disposable::create([&] { ++runs; }));
    c.add(Disposable::create([&] { ++runs; }));
    c.dispose();
    EXPECT_EQ(runs, 2);
    // The composite is already disposed, so this action runs inside add() and the count goes from
    // 2 to 3.
    c.add(Disposable::create([&] { ++runs; }));
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(c.isDisposed());
}

TEST(DisposableTests, SerialDisposesThePreviousOnReplace) {
    std::vector<int> disposed;
    SerialDisposable s;
    s.set(Disposable::create([&] { disposed.push_back(1); }));
    s.set(Disposable::create([&] { disposed.push_back(2); }));
    EXPECT_EQ(disposed, std::vector<int>{1});
    s.dispose();
    // After dispose() the holder keeps nothing: 3 is recorded at once, following 1 (replaced) and
    // 2 (disposed).
    s.set(Disposable::create([&] { disposed.push_back(3); }));
    EXPECT_EQ(disposed, (std::vector<int>{1, 2, 3}));
}

TEST(DisposableTests, BagDisposesWhenDestroyedOrReplaced) {
    int runs = 0;
    {
        DisposeBag bag;
        Disposable::create([&] { ++runs; }).disposed(bag);
        bag.insert(Disposable::create([&] { ++runs; }));
    }
    EXPECT_EQ(runs, 2);

    DisposeBag bag;
    Disposable::create([&] { ++runs; }).disposed(bag);
    bag = DisposeBag();
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(bag.count(), 0u);
}

TEST(DisposableTests, BagDropsFinishedSubscriptionsAsItGrows) {
    DisposeBag bag;
    for (int i = 0; i < 1000; ++i) {
        auto d = Disposable::create();
        d.dispose();
        bag.insert(d);
    }
    // Every handle is finished, so each sweep at 32 entries empties the bag before the insert. The
    // size cycles from 1 to 32 and ends at 8 after 1000 inserts.
    EXPECT_LT(bag.count(), 64u);
}
