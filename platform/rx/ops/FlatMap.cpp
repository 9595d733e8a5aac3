/*
 * Decides when a flattened stream ends. It completes once the outer stream has ended, no inner
 * stream is active and nothing waits; the first error ends it at once. The counters and flags are
 * plain fields, so they may be changed only inside the serializer.
 */
#include "platform/rx/ops/FlatMap.h"

namespace platform::rx::detail {

FlatMapCore::~FlatMapCore() = default;

Disposable FlatMapCore::disposable() const {
    return Disposable::create([outer = outer_, inners = inners_, latest = latest_] {
        outer->dispose();
        inners.dispose();
        latest.dispose();
    });
}

// Each end holds the flatMap for its call: the handlers let go of the
// subscriptions that own it.
void FlatMapCore::outerError(std::exception_ptr e) {
    const auto keep = shared_from_this();
    ser_.run([this, e] { fail(e); });
}

void FlatMapCore::outerCompleted() {
    const auto keep = shared_from_this();
    ser_.run([this] {
        outerDone_ = true;
        finishIfIdle();
    });
}

std::pair<std::shared_ptr<SingleAssignmentDisposable>, uint64_t> FlatMapCore::addInner() {
    auto slot = std::make_shared<SingleAssignmentDisposable>();
    const uint64_t id = ++latestId_;
    if (mode_ == FlatMode::latest) {
        latest_.set(Disposable(slot));
        // Set, not raised, because current() ignores the end of a replaced inner stream. After ids
        // 1 and 2 have started, active_ is 1 and id 2 alone brings it to 0.
        active_ = 1;
    } else {
        inners_.add(Disposable(slot));
        ++active_;
    }
    return {std::move(slot), id};
}

void FlatMapCore::innerCompleted(const std::shared_ptr<SingleAssignmentDisposable>& slot, uint64_t id) {
    slot->dispose();
    if (current(id)) {
        innerDone();
    }
}

void FlatMapCore::innerDone() {
    --active_;
    finishIfIdle();
}

void FlatMapCore::finishIfIdle() {
    if (!done_ && outerDone_ && active_ == 0 && !hasWaiting()) {
        done_ = true;
        completeDown();
    }
}

void FlatMapCore::fail(const std::exception_ptr& e) {
    if (done_) {
        return;
    }
    // Set before failDown(), so events that arrive during or after that call are dropped.
    done_ = true;
    dropWaiting();
    failDown(e);
    outer_->dispose();
    inners_.dispose();
    latest_.dispose();
}

}  // namespace platform::rx::detail
