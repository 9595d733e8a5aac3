/*
 * Exercises the type-erased event queue with an element that counts its live instances. Values are
 * numbered as they go in, so the popped sequence proves the order, while the live count exposes
 * leaked or doubly destroyed elements. The second test makes moves throw to check that a failed
 * push changes nothing.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "platform/rx/detail/EventQueue.h"

using platform::rx::detail::EventQueue;

namespace event_queue_tests {

// Counts live instances; a move from a value marked `throwOnMove` throws.
struct Tracked {
    static inline int live = 0;
    int value;
    bool throwOnMove = false;
    explicit Tracked(int v, bool t = false) : value(v), throwOnMove(t) { ++live; }
    // Throws before counting: a constructor that throws gets no destructor call, so a count made
    // earlier would never be taken back.
    Tracked(Tracked&& o) : value(o.value), throwOnMove(o.throwOnMove) {
        if (throwOnMove) {
            throw std::runtime_error("move");
        }
        ++live;
    }
    ~Tracked() { --live; }
};

// Needs a non-empty queue of Tracked. The value is copied out first because popFront() ends the
// element's life.
int popValue(EventQueue& q) {
    int v = static_cast<Tracked*>(q.front())->value;
    q.popFront();
    return v;
}


TEST(EventQueueTests, KeepsOrderAcrossBlocksAndDestroysWhatIsLeft) {
    Tracked::live = 0;
    std::vector<int> out;
    {
        auto q = EventQueue::of<Tracked>();
        int next = 0;
        // Three in, two out: the queue grows over many blocks while its front moves on.
        for (int round = 0; round < 300; ++round) {
            for (int i = 0; i < 3; ++i) {
                Tracked t(next++);
                q.pushMoving(&t);
            }
            out.push_back(popValue(q));
            out.push_back(popValue(q));
        }
        // Each of the 300 rounds leaves one element behind, and the pushed locals are gone.
        EXPECT_EQ(Tracked::live, 300);
        auto taken = q.takeAll();
        EXPECT_TRUE(q.empty());
        // Values 0 to 599 were popped above, so 600 leads the taken queue. Its other 299 elements
        // are left for the destructor.
        EXPECT_EQ(popValue(taken), 600);
        Tracked t(-1);
        q.pushMoving(&t);  // the emptied queue still works
        EXPECT_EQ(popValue(q), -1);
        EXPECT_TRUE(q.empty());
    }
    EXPECT_EQ(Tracked::live, 0);
    for (size_t i = 0; i < out.size(); ++i) {
        ASSERT_EQ(out[i], static_cast<int>(i));
    }
}

TEST(EventQueueTests, AMoveThatThrowsLeavesTheQueueAsItWas) {
    Tracked::live = 0;
    {
        auto q = EventQueue::of<Tracked>();
        Tracked bad(-1, true);
        int next = 0;
        // Within a block and where a new block begins.
        for (int i = 0; i < 200; ++i) {
            EXPECT_THROW(q.pushMoving(&bad), std::runtime_error);
            Tracked t(next++);
            q.pushMoving(&t);
        }
        // 200 queued elements plus the local bad, which failed pushes leave alive.
        EXPECT_EQ(Tracked::live, 201);
        for (int i = 0; i < 200; ++i) {
            ASSERT_EQ(popValue(q), i);
        }
        EXPECT_TRUE(q.empty());
    }
    EXPECT_EQ(Tracked::live, 0);
}
}  // namespace event_queue_tests
