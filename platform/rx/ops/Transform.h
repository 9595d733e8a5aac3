/*
 * Places a sink between the source and the subscriber for most operators: lift() is given a
 * factory that wraps the downstream observer in a new sink, so counters, accumulators and held
 * values belong to one subscription. A sink handles an element, passes on a result if there is
 * one, and ends through fail() or complete(); done_ then turns later events away. The doOn hooks
 * and startWith have sources of their own because they must act at the moment of subscribing. The
 * Single, Maybe and Completable versions forward to the wrapped Observable and wrap the result
 * again.
 */
#pragma once
// Element-wise operators: map, compactMap, filter, scan, reduce, toArray,
// startWith, distinctUntilChanged, take, skip, doOn hooks, and the
// conversions asSingle, asMaybe, asCompletable. An exception thrown by a
// function given to an operator ends the stream with that error.

#include <optional>
#include <type_traits>
#include <vector>

#include "platform/rx/Completable.h"
#include "platform/rx/Maybe.h"
#include "platform/rx/RxError.h"
#include "platform/rx/Single.h"
#include "platform/rx/detail/OpSink.h"

namespace platform::rx {
namespace detail {

template <class T, class U, class F>
class MapSink final : public OpSink<T, U> {
public:
    MapSink(ObserverPtr<U> d, const F& f) : OpSink<T, U>(std::move(d)), f_(f) {}
    void onNext(const T& v) override {
        if (this->done_) {
            return;
        }
        try {
            this->down_->onNext(f_(v));
        } catch (...) {
            this->fail(std::current_exception());
        }
    }
    // For a sender that gives the element up: f_ can take it by move and save a copy. A function
    // that cannot take an rvalue gets v as an lvalue instead.
    void onNext(T&& v) override {
        if (this->done_) {
            return;
        }
        try {
            if constexpr (std::is_invocable_v<F&, T&&>) {
                this->down_->onNext(f_(std::move(v)));
            } else {
                this->down_->onNext(f_(v));
            }
        } catch (...) {
            this->fail(std::current_exception());
        }
    }

private:
    F f_;
};

// Maps and filters in one step: an empty result of f_ is skipped, a full one is unwrapped. If f_
// turns text into numbers, "7" then "x" sends 7 and nothing for "x".
template <class T, class U, class F>
class CompactMapSink final : public OpSink<T, U> {
public:
    CompactMapSink(ObserverPtr<U> d, const F& f) : OpSink<T, U>(std::move(d)), f_(f) {}
    void onNext(const T& v) override {
        if (this->done_) {
            return;
        }
        try {
            if (auto u = f_(v)) {
                this->down_->onNext(*u);
            }
        } catch (...) {
            this->fail(std::current_exception());
        }
    }

private:
    F f_;
};

template <class T, class P>
class FilterSink final : public OpSink<T, T> {
public:
    FilterSink(ObserverPtr<T> d, const P& p) : OpSink<T, T>(std::move(d)), p_(p) {}
    void onNext(const T& v) override {
        if (this->done_) {
            return;
        }
        try {
            if (p_(v)) {
                this->down_->onNext(v);
            }
        } catch (...) {
            this->fail(std::current_exception());
        }
    }

private:
    P p_;
};

// Serves both scan and reduce. With seed 0, addition and the elements 1, 2, 3, EveryStep sends 1,
// 3, 6, while without it only 6 goes out, at completion.
template <class T, class A, class F, bool EveryStep>
class ScanSink final : public OpSink<T, A> {
public:
    ScanSink(ObserverPtr<A> d, const A& seed, const F& f) : OpSink<T, A>(std::move(d)), acc_(seed), f_(f) {}
    void onNext(const T& v) override {
        if (this->done_) {
            return;
        }
        try {
            // If f_ throws, the assignment does not happen, and done_ keeps onCompleted() from
            // sending a partial result.
            acc_ = f_(acc_, v);
        } catch (...) {
            this->fail(std::current_exception());
            return;
        }
        if constexpr (EveryStep) {
            this->down_->onNext(acc_);
        }
    }
    void onCompleted() override {
        if constexpr (!EveryStep) {
            // Also reached when no element came, in which case reduce sends the seed itself. scan
            // sends nothing for an empty source.
            if (!this->done_) {
                this->down_->onNext(acc_);
            }
        }
        this->complete();
    }

private:
    A acc_;
    F f_;
};

template <class T>
class ToArraySink final : public OpSink<T, std::vector<T>> {
public:
    using OpSink<T, std::vector<T>>::OpSink;
    void onNext(const T& v) override { items_.push_back(v); }
    void onCompleted() override {
        if (!this->done_) {
            // An empty source gives an empty vector rather than no element.
            auto items = std::move(items_);
            this->down_->onNext(items);
        }
        this->complete();
    }

private:
    std::vector<T> items_;
};

// Drops an element equal to the last one passed on, so 1, 1, 2, 1 becomes 1, 2, 1. The comparison
// is not with the last one received: if eq_ accepts a difference of 1, then 1, 2, 3 gives 1, 3,
// because 3 is compared with 1.
template <class T, class Eq>
class DistinctSink final : public OpSink<T, T> {
public:
    DistinctSink(ObserverPtr<T> d, const Eq& eq) : OpSink<T, T>(std::move(d)), eq_(eq) {}
    void onNext(const T& v) override {
        if (this->done_) {
            return;
        }
        try {
            // The first element finds last_ empty and passes without a call of eq_.
            if (last_ && eq_(*last_, v)) {
                return;
            }
        } catch (...) {
            this->fail(std::current_exception());
            return;
        }
        last_ = v;
        this->down_->onNext(v);
    }

private:
    std::optional<T> last_;
    Eq eq_;
};

// Needs a count of at least 1, since left_ is lowered before it is tested; take() handles 0
// itself.
template <class T>
class TakeSink final : public OpSink<T, T> {
public:
    TakeSink(ObserverPtr<T> d, size_t n) : OpSink<T, T>(std::move(d)), left_(n) {}
    void onNext(const T& v) override {
        if (this->done_) {
            return;
        }
        --left_;
        this->down_->onNext(v);
        // Ends together with the last wanted element. With take(2), the second element brings
        // left_ to 0 and completes at once, without waiting for a third that may never come.
        if (left_ == 0) {
            this->complete();
        }
    }

private:
    size_t left_;
};

// Counts down to 0 and passes on what follows, so skip(2) turns 1, 2, 3 into 3. A source with
// fewer elements than the count yields none.
template <class T>
class SkipSink final : public OpSink<T, T> {
public:
    SkipSink(ObserverPtr<T> d, size_t n) : OpSink<T, T>(std::move(d)), left_(n) {}
    void onNext(const T& v) override {
        if (left_ > 0) {
            --left_;
        } else if (!this->done_) {
            this->down_->onNext(v);
        }
    }

private:
    size_t left_;
};

// Calls each hook before passing the event on, so a hook sees an event earlier than downstream
// does and can replace it by throwing.
template <class T>
class DoSink final : public OpSink<T, T> {
public:
    DoSink(ObserverPtr<T> d, std::shared_ptr<const DoHooks<T>> h) : OpSink<T, T>(std::move(d)), h_(std::move(h)) {}
    void onNext(const T& v) override {
        if (this->done_) {
            return;
        }
        if (h_->onNext) {
            try {
                h_->onNext(v);
            } catch (...) {
                // The element that made the hook throw is not passed on; downstream gets the error
                // in its place.
                this->fail(std::current_exception());
                return;
            }
        }
        this->down_->onNext(v);
    }
    void onError(std::exception_ptr e) override {
        if (!this->done_ && h_->onError) {
            try {
                h_->onError(e);
            } catch (...) {
                // Downstream then receives the hook's exception, and the source's own error is
                // lost to it.
                e = std::current_exception();
            }
        }
        this->fail(std::move(e));
    }
    void onCompleted() override {
        if (!this->done_ && h_->onCompleted) {
            try {
                h_->onCompleted();
            } catch (...) {
                // Turns the completion into an error; the return keeps complete() from following
                // it.
                this->fail(std::current_exception());
                return;
            }
        }
        this->complete();
    }

private:
    std::shared_ptr<const DoHooks<T>> h_;
};

template <class T>
class DoSource final : public ObservableSource<T> {
public:
    // One constant set of hooks serves all subscriptions, so state that a hook captures is shared
    // by them, unlike the state in a sink.
    DoSource(Observable<T> up, DoHooks<T> h) : up_(std::move(up)), h_(std::make_shared<const DoHooks<T>>(std::move(h))) {}
    Disposable subscribe(const ObserverPtr<T>& down) const override {
        // Called ahead of subscribeRaw(), because a source may send elements during that call.
        if (h_->onSubscribe) {
            h_->onSubscribe();
        }
        auto d = up_.subscribeRaw(std::make_shared<DoSink<T>>(down, h_));
        if (!h_->onDispose) {
            return d;
        }
        // Tied to this Disposable and not to onError or onCompleted. The upstream is released
        // before the hook runs.
        return Disposable::create([d, h = h_] {
            d.dispose();
            h->onDispose();
        });
    }

private:
    Observable<T> up_;
    std::shared_ptr<const DoHooks<T>> h_;
};

template <class T>
class StartWithSource final : public ObservableSource<T> {
public:
    StartWithSource(Observable<T> up, T first) : up_(std::move(up)), first_(std::move(first)) {}
    Disposable subscribe(const ObserverPtr<T>& down) const override {
        // Sent before subscribing, so it comes ahead of anything the source sends during
        // subscribeRaw(). No sink is needed, as the source then feeds down directly.
        down->onNext(first_);
        return up_.subscribeRaw(down);
    }

private:
    Observable<T> up_;
    T first_;
};

// At most one element (Maybe) or exactly one (Single).
template <class T, bool Exactly>
class OneSink final : public OpSink<T, T> {
public:
    using OpSink<T, T>::OpSink;
    void onNext(const T& v) override {
        if (this->done_) {
            return;
        }
        if (value_) {
            this->fail(std::make_exception_ptr(RxError(RxError::Kind::moreThanOneElement)));
            return;
        }
        // Held until completion, because a second element must still be able to turn the result
        // into an error. 4 and then the end sends 4; 4 and then 5 sends only moreThanOneElement,
        // never the 4.
        value_ = v;
    }
    void onCompleted() override {
        if (this->done_) {
            return;
        }
        // With no value held, a Single fails with noElements, while a Maybe just completes.
        if (value_) {
            this->down_->onNext(*value_);
        } else if (Exactly) {
            this->fail(std::make_exception_ptr(RxError(RxError::Kind::noElements)));
            return;
        }
        this->complete();
    }

private:
    std::optional<T> value_;
};

template <class T>
class IgnoreSink final : public OpSink<T, Unit> {
public:
    using OpSink<T, Unit>::OpSink;
    // Elements stop here; the error and the completion are left to the base class.
    void onNext(const T&) override {}
};

}  // namespace detail

template <class T>
template <class F>
auto Observable<T>::map(F f) const {
    using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
    // The factory keeps f and each new sink copies it, so a function object with state of its own
    // starts afresh for every subscription.
    return detail::lift<U>(*this, [f = std::move(f)](const ObserverPtr<U>& d) {
        return std::make_shared<detail::MapSink<T, U, F>>(d, f);
    });
}

// f must return an optional-like type: its value_type becomes the element type, and the sink tests
// and dereferences the result.
template <class T>
template <class F>
auto Observable<T>::compactMap(F f) const {
    using U = typename std::decay_t<std::invoke_result_t<F&, const T&>>::value_type;
    return detail::lift<U>(*this, [f = std::move(f)](const ObserverPtr<U>& d) {
        return std::make_shared<detail::CompactMapSink<T, U, F>>(d, f);
    });
}

template <class T>
template <class P>
auto Observable<T>::filter(P p) const {
    return detail::lift<T>(*this, [p = std::move(p)](const ObserverPtr<T>& d) {
        return std::make_shared<detail::FilterSink<T, P>>(d, p);
    });
}

template <class T>
template <class A, class F>
auto Observable<T>::scan(A seed, F f) const {
    // The seed stays unchanged in the factory, so a second subscriber starts from it and not from
    // the first one's total.
    return detail::lift<A>(*this, [seed = std::move(seed), f = std::move(f)](const ObserverPtr<A>& d) {
        return std::make_shared<detail::ScanSink<T, A, F, true>>(d, seed, f);
    });
}

template <class T>
template <class A, class F>
auto Observable<T>::reduce(A seed, F f) const {
    return detail::lift<A>(*this, [seed = std::move(seed), f = std::move(f)](const ObserverPtr<A>& d) {
        return std::make_shared<detail::ScanSink<T, A, F, false>>(d, seed, f);
    });
}

template <class T>
auto Observable<T>::toArray() const {
    return detail::lift<std::vector<T>>(
        *this, [](const ObserverPtr<std::vector<T>>& d) { return std::make_shared<detail::ToArraySink<T>>(d); });
}

template <class T>
auto Observable<T>::startWith(T value) const {
    return Observable<T>(std::make_shared<detail::StartWithSource<T>>(*this, std::move(value)));
}

template <class T>
template <class Eq>
auto Observable<T>::distinctUntilChanged(Eq eq) const {
    return detail::lift<T>(*this, [eq = std::move(eq)](const ObserverPtr<T>& d) {
        return std::make_shared<detail::DistinctSink<T, Eq>>(d, eq);
    });
}

template <class T>
auto Observable<T>::distinctUntilChanged() const {
    // Needs operator== on T; the other overload takes a comparison of the caller's choice.
    return distinctUntilChanged([](const T& a, const T& b) { return a == b; });
}

template <class T>
auto Observable<T>::take(size_t n) const {
    // Ends without subscribing to the source. A TakeSink with 0 would wrap its unsigned counter at
    // the first element and let nearly everything through.
    if (n == 0) {
        return Observable<T>::empty();
    }
    return detail::lift<T>(*this, [n](const ObserverPtr<T>& d) { return std::make_shared<detail::TakeSink<T>>(d, n); });
}

template <class T>
auto Observable<T>::skip(size_t n) const {
    return detail::lift<T>(*this, [n](const ObserverPtr<T>& d) { return std::make_shared<detail::SkipSink<T>>(d, n); });
}

template <class T>
auto Observable<T>::doOn(DoHooks<T> hooks) const {
    return Observable<T>(std::make_shared<detail::DoSource<T>>(*this, std::move(hooks)));
}

template <class T>
template <class F>
auto Observable<T>::doOnNext(F f) const {
    // Only one hook is filled in; DoSource and DoSink test each hook before calling it.
    DoHooks<T> h;
    h.onNext = std::move(f);
    return doOn(std::move(h));
}

template <class T>
template <class F>
auto Observable<T>::doOnError(F f) const {
    DoHooks<T> h;
    h.onError = std::move(f);
    return doOn(std::move(h));
}

template <class T>
auto Observable<T>::asSingle() const {
    // An Observable's type says nothing about its number of elements, so the sink checks it while
    // the stream runs.
    return Single<T>(detail::lift<T>(
        *this, [](const ObserverPtr<T>& d) { return std::make_shared<detail::OneSink<T, true>>(d); }));
}

template <class T>
auto Observable<T>::asMaybe() const {
    return Maybe<T>(detail::lift<T>(
        *this, [](const ObserverPtr<T>& d) { return std::make_shared<detail::OneSink<T, false>>(d); }));
}

template <class T>
auto Observable<T>::ignoreElements() const {
    return detail::lift<Unit>(*this,
                              [](const ObserverPtr<Unit>& d) { return std::make_shared<detail::IgnoreSink<T>>(d); });
}

template <class T>
auto Observable<T>::asCompletable() const {
    return Completable(ignoreElements());
}

// --- Single, Maybe, Completable

template <class T>
template <class F>
auto Single<T>::map(F f) const {
    using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
    // map sends one element for each it gets, so the result can be wrapped again without another
    // count.
    return Single<U>(source_.map(std::move(f)));
}
template <class T>
auto Single<T>::asMaybe() const {
    // Exactly one element also meets the looser rule of a Maybe, so no checking sink is needed.
    return Maybe<T>(source_);
}
template <class T>
auto Single<T>::asCompletable() const {
    return source_.asCompletable();
}
template <class T>
auto Single<T>::doOn(DoHooks<T> hooks) const {
    return Single<T>(source_.doOn(std::move(hooks)));
}
template <class T>
template <class F>
auto Single<T>::doOnSuccess(F f) const {
    // The only element of a Single is its success value, so the onNext hook serves for it.
    return Single<T>(source_.doOnNext(std::move(f)));
}
template <class T>
template <class F>
auto Single<T>::doOnError(F f) const {
    return Single<T>(source_.doOnError(std::move(f)));
}

template <class T>
template <class F>
auto Maybe<T>::map(F f) const {
    using U = std::decay_t<std::invoke_result_t<F&, const T&>>;
    return Maybe<U>(source_.map(std::move(f)));
}
template <class T>
template <class P>
auto Maybe<T>::filter(P p) const {
    // A rejected value leaves an empty stream, which a Maybe allows.
    return Maybe<T>(source_.filter(std::move(p)));
}
template <class T>
auto Maybe<T>::asSingle() const {
    // Passes through the checking sink, so an empty Maybe ends with noElements.
    return source_.asSingle();
}

// Not a template, so it needs inline for the header to be included in several source files.
inline auto Completable::doOn(DoHooks<Unit> hooks) const { return Completable(source_.doOn(std::move(hooks))); }

}  // namespace platform::rx
