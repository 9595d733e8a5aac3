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

template <class T, class F>
using InnerElement = typename std::decay_t<std::invoke_result_t<F&, const T&>>::Element;

enum class FlatMode { merge, latest, concat };

template <class T, class U, class F, FlatMode Mode>
class FlatMapState final : public Observer<T>, public std::enable_shared_from_this<FlatMapState<T, U, F, Mode>> {
public:
    FlatMapState(ObserverPtr<U> d, const F& f) : down_(std::move(d)), f_(f) {}

    void onNext(const T& v) override {
        ser_.run([this, v] {
            if (done_) {
                return;
            }
            if constexpr (Mode == FlatMode::concat) {
                if (active_) {
                    waiting_.push_back(v);
                    return;
                }
            }
            start(v);
        });
    }
    void onError(std::exception_ptr e) override {
        ser_.run([this, e] { fail(e); });
    }
    void onCompleted() override {
        ser_.run([this] {
            outerDone_ = true;
            finishIfIdle();
        });
    }

    Disposable disposable() const {
        auto outer = outer_;
        auto inners = inners_;
        auto latest = latest_;
        return Disposable::create([outer, inners, latest] {
            outer->dispose();
            inners.dispose();
            latest.dispose();
        });
    }
    const std::shared_ptr<SingleAssignmentDisposable>& outerSlot() const { return outer_; }

private:
    class Inner final : public Observer<U> {
    public:
        Inner(std::shared_ptr<FlatMapState> s, uint64_t id, std::shared_ptr<SingleAssignmentDisposable> slot)
            : s_(std::move(s)), id_(id), slot_(std::move(slot)) {}
        void onNext(const U& v) override {
            auto* s = s_.get();
            const auto id = id_;
            s->ser_.runOrQueue(
                [s, id, &v] {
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
        void onNext(U&& v) override {
            auto* s = s_.get();
            const auto id = id_;
            s->ser_.runOrQueue(
                [s, id, &v] {
                    if (!s->done_ && s->current(id)) {
                        s->down_->onNext(std::move(v));
                    }
                },
                [s, id, &v] {
                    auto held = std::make_shared<U>(std::move(v));
                    return std::function<void()>([s, id, held] {
                        if (!s->done_ && s->current(id)) {
                            s->down_->onNext(std::move(*held));
                        }
                    });
                });
        }
        void onError(std::exception_ptr e) override {
            s_->ser_.run([s = s_.get(), id = id_, e] {
                if (s->current(id)) {
                    s->fail(e);
                }
            });
        }
        void onCompleted() override {
            s_->ser_.run([s = s_.get(), id = id_, slot = slot_] {
                slot->dispose();
                if (s->current(id)) {
                    s->innerDone();
                }
            });
        }

    private:
        std::shared_ptr<FlatMapState> s_;
        uint64_t id_;
        std::shared_ptr<SingleAssignmentDisposable> slot_;
    };

    bool current(uint64_t id) const { return Mode != FlatMode::latest || id == latestId_; }

    // In the serializer.
    void start(const T& v) {
        std::optional<Observable<U>> inner;
        try {
            inner.emplace(f_(v).asObservable());
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        auto slot = std::make_shared<SingleAssignmentDisposable>();
        uint64_t id = ++latestId_;
        if constexpr (Mode == FlatMode::latest) {
            latest_.set(Disposable(slot));
            active_ = 1;
        } else {
            inners_.add(Disposable(slot));
            ++active_;
        }
        slot->set(inner->subscribeRaw(std::make_shared<Inner>(this->shared_from_this(), id, slot)));
    }
    void innerDone() {
        --active_;
        if constexpr (Mode == FlatMode::concat) {
            if (!waiting_.empty() && !done_) {
                T next = std::move(waiting_.front());
                waiting_.pop_front();
                start(next);
                return;
            }
        }
        finishIfIdle();
    }
    void finishIfIdle() {
        if (!done_ && outerDone_ && active_ == 0 && waiting_.empty()) {
            done_ = true;
            down_->onCompleted();
        }
    }
    void fail(const std::exception_ptr& e) {
        if (done_) {
            return;
        }
        done_ = true;
        waiting_.clear();
        down_->onError(e);
        outer_->dispose();
        inners_.dispose();
        latest_.dispose();
    }

    ObserverPtr<U> down_;
    F f_;
    Serializer ser_;
    std::shared_ptr<SingleAssignmentDisposable> outer_ = std::make_shared<SingleAssignmentDisposable>();
    CompositeDisposable inners_;
    SerialDisposable latest_;
    std::deque<T> waiting_;
    uint64_t latestId_ = 0;
    size_t active_ = 0;
    bool outerDone_ = false;
    bool done_ = false;
};

template <class T, class U, class F, FlatMode Mode>
class FlatMapSource final : public ObservableSource<U> {
public:
    FlatMapSource(Observable<T> up, F f) : up_(std::move(up)), f_(std::move(f)) {}
    Disposable subscribe(const ObserverPtr<U>& down) const override {
        auto state = std::make_shared<FlatMapState<T, U, F, Mode>>(down, f_);
        auto d = state->disposable();
        state->outerSlot()->set(up_.subscribeRaw(state));
        return d;
    }

private:
    Observable<T> up_;
    F f_;
};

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
    return Completable(
        Observable<Observable<Unit>>::from({source_, next.source_}).concatMap([](const Observable<Unit>& o) { return o; }));
}
template <class U>
Single<U> Completable::andThen(Single<U> next) const {
    return Single<U>(andThen(next.asObservable()));
}
template <class U>
Observable<U> Completable::andThen(Observable<U> next) const {
    auto first = source_.compactMap([](const Unit&) { return std::optional<U>(); });
    return Observable<Observable<U>>::from({first, next}).concatMap([](const Observable<U>& o) { return o; });
}

}  // namespace platform::rx
