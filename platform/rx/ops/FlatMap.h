/*
 * Turns outer values into inner streams and passes the inner values down through one serializer.
 * An outer value goes from FlatMapState::onNext() to start(), which calls the function and
 * subscribes an Inner; the Inner sends its values, error and end back into the same serializer,
 * tagged with the id it was given. The classes are layered by what they depend on: no element
 * type, then the inner element type, then the outer type and the function. The bookkeeping fields
 * belong to the serializer and must not be touched outside it.
 */
#pragma once
// Streams of streams: flatMap (all inner streams at once, merged),
// flatMapLatest (only the newest inner stream), concatMap (inner streams
// one after another). The inner stream may be an Observable, Single or Maybe.
// An error of any stream ends the whole.

#include <deque>
#include <type_traits>

#include "platform/rx/CompositeDisposable.h"
#include "platform/rx/Completable.h"
#include "platform/rx/Maybe.h"
#include "platform/rx/SerialDisposable.h"
#include "platform/rx/Single.h"
#include "platform/rx/detail/Serializer.h"
#include "platform/rx/ops/Transform.h"

namespace platform::rx {
namespace detail {

// F& because the function is called as a stored member; decay_t strips const and references so
// that Element can be read.
template <class T, class F>
using InnerElement = typename std::decay_t<std::invoke_result_t<F&, const T&>>::Element;

enum class FlatMode { merge, latest, concat };

// The element-free half of a flatMap: the serializer and the bookkeeping of
// the inner streams, compiled once in the library.
class FlatMapCore : public std::enable_shared_from_this<FlatMapCore> {
public:
    virtual ~FlatMapCore();
    Disposable disposable() const;
    const std::shared_ptr<SingleAssignmentDisposable>& outerSlot() const { return outer_; }

protected:
    explicit FlatMapCore(FlatMode mode) : mode_(mode) {}

    // The outer stream's end.
    void outerError(std::exception_ptr e);
    void outerCompleted();

    // In merge and concat mode all inner streams count. In latest mode only the newest id does,
    // which shuts out events still on their way from a replaced stream.
    bool current(uint64_t id) const { return mode_ != FlatMode::latest || id == latestId_; }
    // In the serializer: the slot and id of a new inner stream.
    std::pair<std::shared_ptr<SingleAssignmentDisposable>, uint64_t> addInner();
    // In the serializer: an inner stream completed.
    void innerCompleted(const std::shared_ptr<SingleAssignmentDisposable>& slot, uint64_t id);
    virtual void innerDone();
    void finishIfIdle();
    void fail(const std::exception_ptr& e);

    // The outer values waiting for their turn (concatMap).
    virtual bool hasWaiting() const { return false; }
    virtual void dropWaiting() {}
    virtual void completeDown() = 0;
    virtual void failDown(const std::exception_ptr& e) = 0;

    Serializer ser_;
    std::shared_ptr<SingleAssignmentDisposable> outer_ = std::make_shared<SingleAssignmentDisposable>();
    CompositeDisposable inners_;
    SerialDisposable latest_;
    uint64_t latestId_ = 0;
    // Inner streams still running: any number in merge mode, at most 1 in latest and concat mode.
    size_t active_ = 0;
    bool outerDone_ = false;
    // Set once, just before the downstream is told of the end, and never cleared.
    bool done_ = false;
    const FlatMode mode_;
};

// The half that needs only the inner streams' element type: it passes their
// values on, whatever the outer type and the function.
template <class U>
class FlatMapDown : public FlatMapCore {
protected:
    FlatMapDown(ObserverPtr<U> d, FlatMode mode);
    // In the serializer.
    void subscribeInner(const Observable<U>& inner);
    void completeDown() override;
    void failDown(const std::exception_ptr& e) override;

    ObserverPtr<U> down_;

private:
    class Inner;
};

template <class U>
class FlatMapDown<U>::Inner final : public Observer<U> {
public:
    Inner(std::shared_ptr<FlatMapDown> s, uint64_t id, std::shared_ptr<SingleAssignmentDisposable> slot)
        : s_(std::move(s)), id_(id), slot_(std::move(slot)) {}
    void onNext(const U& v) override;
    void onNext(U&& v) override;
    void onError(std::exception_ptr e) override;
    void onCompleted() override;

private:
    // A strong reference, so a running inner stream keeps the flatMap alive after the outer stream
    // has ended.
    std::shared_ptr<FlatMapDown> s_;
    uint64_t id_;
    std::shared_ptr<SingleAssignmentDisposable> slot_;
};

template <class U>
FlatMapDown<U>::FlatMapDown(ObserverPtr<U> d, FlatMode mode) : FlatMapCore(mode), down_(std::move(d)) {}
template <class U>
void FlatMapDown<U>::subscribeInner(const Observable<U>& inner) {
    // Counted before it is subscribed: an inner stream may complete inside subscribeRaw(), and its
    // end must find the slot and the id in place.
    auto [slot, id] = addInner();
    auto self = std::static_pointer_cast<FlatMapDown>(shared_from_this());
    slot->set(inner.subscribeRaw(std::make_shared<Inner>(std::move(self), id, slot)));
}
template <class U>
void FlatMapDown<U>::completeDown() {
    down_->onCompleted();
}
template <class U>
void FlatMapDown<U>::failDown(const std::exception_ptr& e) {
    down_->onError(e);
}

template <class U>
void FlatMapDown<U>::Inner::onNext(const U& v) {
    // Held for the call: a handler may end the last subscription that owns
    // the flatMap while its serializer still drains.
    const auto keep = s_;
    auto* s = keep.get();
    const auto id = id_;
    // The first callable delivers at once and can use v by reference. The second serves a value
    // that has to wait: it builds a function with its own copy, as the caller's v may be gone by
    // then.
    s->ser_.runOrQueue(
        [s, id, &v] {
            // Checked when the value's turn comes, not when it arrives. In latest mode a value of
            // id 1 queued behind the outer value that starts id 2 finds latestId_ at 2 and is
            // dropped.
            if (!s->done_ && s->current(id)) {
                s->down_->onNext(v);
            }
        },
        [s, id, &v] {
            return std::function<void()>([s, id, v] {
                if (!s->done_ && s->current(id)) {
                    s->down_->onNext(v);
                }
            });
        });
}
template <class U>
void FlatMapDown<U>::Inner::onNext(U&& v) {
    const auto keep = s_;
    auto* s = keep.get();
    const auto id = id_;
    s->ser_.runOrQueue(
        [s, id, &v] {
            if (!s->done_ && s->current(id)) {
                s->down_->onNext(std::move(v));
            }
        },
        [s, id, &v] {
            // std::function needs a copyable target, and a U captured directly would be const in
            // this lambda. Behind a shared_ptr the value can still be moved out.
            auto held = std::make_shared<U>(std::move(v));
            return std::function<void()>([s, id, held] {
                if (!s->done_ && s->current(id)) {
                    s->down_->onNext(std::move(*held));
                }
            });
        });
}
template <class U>
void FlatMapDown<U>::Inner::onError(std::exception_ptr e) {
    const auto keep = s_;
    keep->ser_.run([s = keep.get(), id = id_, e] {
        if (s->current(id)) {
            s->fail(e);
        }
    });
}
template <class U>
void FlatMapDown<U>::Inner::onCompleted() {
    // The inner's end lets go of this observer and with it, when the outer
    // stream has ended, the last owner of the flatMap.
    const auto keep = s_;
    keep->ser_.run([s = keep.get(), id = id_, slot = slot_] { s->innerCompleted(slot, id); });
}

// E stands before the instantiation. With extern, files that include this header do not
// instantiate the class for the common types themselves and rely on an instantiation elsewhere.
#define PLATFORM_RX_FLAT_MAP_INSTANCES(T, E) E template class FlatMapDown<T>;
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_FLAT_MAP_INSTANCES, extern)

struct NoWaiting {};

template <class T, class U, class F, FlatMode Mode>
class FlatMapState final : public Observer<T>, public FlatMapDown<U> {
public:
    FlatMapState(ObserverPtr<U> d, const F& f) : FlatMapDown<U>(std::move(d), Mode), f_(f) {}

    void onNext(const T& v) override {
        const auto keep = this->shared_from_this();
        // v is captured by copy because the serializer may run this after the caller's reference
        // has ended.
        this->ser_.run([this, v] {
            if (this->done_) {
                return;
            }
            if constexpr (Mode == FlatMode::concat) {
                if (this->active_) {
                    waiting_.push_back(v);
                    return;
                }
            }
            start(v);
        });
    }
    void onError(std::exception_ptr e) override { this->outerError(std::move(e)); }
    void onCompleted() override { this->outerCompleted(); }

private:
    // In the serializer.
    void start(const T& v) {
        std::optional<Observable<U>> inner;
        try {
            // An exception from f_ ends the whole stream, just as an error of an inner stream
            // does.
            inner.emplace(f_(v).asObservable());
        } catch (...) {
            this->fail(std::current_exception());
            return;
        }
        this->subscribeInner(*inner);
    }
    void innerDone() override {
        // In concat mode the next waiting value starts before any check for the end. Say 1, 2 and
        // 3 arrive and the outer stream ends while 1 runs: 2 and 3 wait, the end of 1 starts 2,
        // the end of 2 starts 3, and the end of 3 finds nothing waiting and completes the stream.
        if constexpr (Mode == FlatMode::concat) {
            --this->active_;
            if (!waiting_.empty() && !this->done_) {
                // Taken out before start(), because a throwing f_ leads to dropWaiting(), which
                // clears the deque.
                T next = std::move(waiting_.front());
                waiting_.pop_front();
                start(next);
                return;
            }
            this->finishIfIdle();
        } else {
            FlatMapCore::innerDone();
        }
    }
    bool hasWaiting() const override {
        if constexpr (Mode == FlatMode::concat) {
            return !waiting_.empty();
        } else {
            return false;
        }
    }
    void dropWaiting() override {
        if constexpr (Mode == FlatMode::concat) {
            waiting_.clear();
        }
    }

    F f_;
    // Only concat mode pays for a deque; the others hold an empty struct.
    std::conditional_t<Mode == FlatMode::concat, std::deque<T>, NoWaiting> waiting_;
};

template <class T, class U, class F, FlatMode Mode>
class FlatMapSource final : public ObservableSource<U> {
public:
    FlatMapSource(Observable<T> up, F f) : up_(std::move(up)), f_(std::move(f)) {}
    Disposable subscribe(const ObserverPtr<U>& down) const override {
        // A new state for each subscriber, so counters and waiting values are not shared.
        auto state = std::make_shared<FlatMapState<T, U, F, Mode>>(down, f_);
        auto d = state->disposable();
        state->outerSlot()->set(up_.subscribeRaw(state));
        return d;
    }

private:
    Observable<T> up_;
    F f_;
};

// Mode comes first so that callers can name it alone and have T and F deduced.
template <FlatMode Mode, class T, class F>
auto flatten(const Observable<T>& up, F f) {
    using U = InnerElement<T, F>;
    return Observable<U>(std::make_shared<FlatMapSource<T, U, F, Mode>>(up, std::move(f)));
}

}  // namespace detail

template <class T>
template <class F>
auto Observable<T>::flatMap(F f) const {
    return detail::flatten<detail::FlatMode::merge>(*this, std::move(f));
}
template <class T>
template <class F>
auto Observable<T>::flatMapLatest(F f) const {
    return detail::flatten<detail::FlatMode::latest>(*this, std::move(f));
}
template <class T>
template <class F>
auto Observable<T>::concatMap(F f) const {
    return detail::flatten<detail::FlatMode::concat>(*this, std::move(f));
}

template <class T>
template <class F>
auto Single<T>::flatMap(F f) const {
    using U = detail::InnerElement<T, F>;
    // A Single gives at most one outer value, so concat mode has nothing to queue here.
    return Single<U>(detail::flatten<detail::FlatMode::concat>(source_, std::move(f)));
}
template <class T>
template <class F>
auto Single<T>::flatMapMaybe(F f) const {
    using U = detail::InnerElement<T, F>;
    return Maybe<U>(detail::flatten<detail::FlatMode::concat>(source_, std::move(f)));
}
template <class T>
template <class F>
auto Single<T>::flatMapObservable(F f) const {
    return detail::flatten<detail::FlatMode::concat>(source_, std::move(f));
}
template <class T>
template <class F>
auto Single<T>::flatMapCompletable(F f) const {
    // The lambda converts the result itself, so that InnerElement sees the type asObservable()
    // returns. The lambda is not mutable, so f must be callable as const.
    return Completable(detail::flatten<detail::FlatMode::concat>(
        source_, [f = std::move(f)](const T& v) { return f(v).asObservable(); }));
}
template <class T>
template <class F>
auto Maybe<T>::flatMap(F f) const {
    using U = detail::InnerElement<T, F>;
    return Maybe<U>(detail::flatten<detail::FlatMode::concat>(source_, std::move(f)));
}

inline Completable Completable::andThen(Completable next) const {
    // Both parts become outer values of a concatMap. The second waits until the first completes,
    // and an error of the first drops it without subscribing to it.
    return Completable(
        Observable<Observable<Unit>>::from({source_, next.source_}).concatMap([](const Observable<Unit>& o) { return o; }));
}
template <class U>
Single<U> Completable::andThen(Single<U> next) const {
    return Single<U>(andThen(next.asObservable()));
}
template <class U>
Observable<U> Completable::andThen(Observable<U> next) const {
    // Maps each Unit to an empty optional, so no value passes, while the end and the error still
    // do. This gives both parts the element type U, as the list below requires.
    auto first = source_.compactMap([](const Unit&) { return std::optional<U>(); });
    return Observable<Observable<U>>::from({first, next}).concatMap([](const Observable<U>& o) { return o; });
}

}  // namespace platform::rx
