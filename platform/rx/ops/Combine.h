/*
 * Joins several streams into one by giving each subscriber a state object that its sources feed.
 * The subscribe() of a source class creates that state and calls start(), which subscribes the
 * inputs; Input and ListInput pass their events through the state's serializer, so next(), error()
 * and completed() run one at a time. The first fail() or complete() settles the end and disposes
 * the inputs. merge and concat have no state of their own here and build on flatMap and concatMap;
 * the overloads that take a function map the finished tuples.
 */
#pragma once
// Several streams into one: combineLatest and zip (2 to 4 sources as tuples,
// or with a function; or a list of one element type as vectors), merge and
// concat (a list or several of one type), withLatestFrom and takeUntil.

#include <deque>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/rx/CompositeDisposable.h"
#include "platform/rx/detail/Serializer.h"
#include "platform/rx/ops/FlatMap.h"

namespace platform::rx {
namespace detail {

// Shared by the combining operators: one serializer, the downstream, the
// input subscriptions, and a single end.
template <class Out>
class CombineBase {
public:
    explicit CombineBase(ObserverPtr<Out> d) : down_(std::move(d)) {}

protected:
    // done_ is set before the downstream is told, so an event its handler sets off finds the
    // stream already ended. That also makes the first end win: an error after completion, or a
    // second error, is dropped.
    void fail(const std::exception_ptr& e) {
        if (!done_) {
            done_ = true;
            down_->onError(e);
            subs_.dispose();
        }
    }
    void complete() {
        if (!done_) {
            done_ = true;
            down_->onCompleted();
            subs_.dispose();
        }
    }
    ObserverPtr<Out> down_;
    Serializer ser_;
    CompositeDisposable subs_;
    // A plain bool, as the input events that change it run one at a time in ser_. Values queued
    // before the end can still arrive after it, which is why each next() checks the flag.
    bool done_ = false;
};

// An observer that hands each event of input I to state S in its serializer.
template <class S, size_t I, class T>
class Input final : public Observer<T> {
public:
    explicit Input(std::shared_ptr<S> s) : s_(std::move(s)) {}
    void onNext(const T& v) override {
        // v is copied because the call may be queued and run after onNext() has returned. s is a
        // bare pointer: the state is kept alive by the observers' s_, not by the closure.
        s_->serializer().run([s = s_.get(), v] { s->template next<I>(v); });
    }
    void onError(std::exception_ptr e) override {
        s_->serializer().run([s = s_.get(), e] { s->template error<I>(e); });
    }
    void onCompleted() override {
        s_->serializer().run([s = s_.get()] { s->template completed<I>(); });
    }

private:
    std::shared_ptr<S> s_;
};

// An observer for input i of a list, same idea.
template <class S, class T>
class ListInput final : public Observer<T> {
public:
    ListInput(std::shared_ptr<S> s, size_t i) : s_(std::move(s)), i_(i) {}
    void onNext(const T& v) override {
        s_->serializer().run([s = s_.get(), i = i_, v] { s->next(i, v); });
    }
    void onError(std::exception_ptr e) override {
        s_->serializer().run([s = s_.get(), e] { s->error(e); });
    }
    void onCompleted() override {
        s_->serializer().run([s = s_.get(), i = i_] { s->completed(i); });
    }

private:
    std::shared_ptr<S> s_;
    size_t i_;
};

// Zip selects the operator at compile time: true pairs values by position through queues_, false
// combines the newest ones in latest_. The object must be owned by a shared_ptr, because start()
// leads to shared_from_this(); that is also why subscribing cannot be done in the constructor.
template <bool Zip, class... Ts>
class CombineTuple final : public CombineBase<std::tuple<Ts...>>,
                           public std::enable_shared_from_this<CombineTuple<Zip, Ts...>> {
public:
    using Out = std::tuple<Ts...>;
    static constexpr size_t N = sizeof...(Ts);
    using CombineBase<Out>::CombineBase;

    Serializer& serializer() { return this->ser_; }

    Disposable start(const std::tuple<Observable<Ts>...>& sources) {
        auto d = this->subs_.asDisposable();
        subscribeAll(sources, std::index_sequence_for<Ts...>{});
        return d;
    }

    template <size_t I>
    void next(const std::tuple_element_t<I, Out>& v) {
        if (this->done_) {
            return;
        }
        if constexpr (Zip) {
            std::get<I>(queues_).push_back(v);
            // One push can complete at most one tuple, so an if is enough: after every event some
            // queue is empty, and only a push to the last empty one makes all ready. With 1, 2
            // waiting in the first queue, x in the second gives (1, x) and leaves 2.
            if (allReady(std::index_sequence_for<Ts...>{})) {
                Out out = popFronts(std::index_sequence_for<Ts...>{});
                this->down_->onNext(out);
                // A source that has ended and has no value left rules out a further tuple. If the
                // first source ended with 2 still queued, the stream goes on until 2 is paired,
                // and ends right after it.
                if (anyEndedAndEmpty(std::index_sequence_for<Ts...>{})) {
                    this->complete();
                }
            }
        } else {
            auto& slot = std::get<I>(latest_);
            // have_ counts sources, not values: only the first value of a slot raises it. For two
            // sources, a1, a2, b1, a3 gives (a2, b1) and (a3, b1); a1 is overwritten unseen.
            if (!slot) {
                ++have_;
            }
            slot = v;
            if (have_ == N) {
                this->down_->onNext(std::apply([](const auto&... o) { return Out(*o...); }, latest_));
            }
        }
    }
    template <size_t I>
    void error(const std::exception_ptr& e) {
        this->fail(e);
    }
    template <size_t I>
    void completed() {
        ended_[I] = true;
        ++endedCount_;
        if constexpr (Zip) {
            if (std::get<I>(queues_).empty()) {
                this->complete();
            }
        } else {
            // A source that ends without a value means no combination can ever come.
            if (!std::get<I>(latest_) || endedCount_ == N) {
                this->complete();
            }
        }
    }

private:
    // The comma fold subscribes from left to right. Sources that emit while being subscribed are
    // heard in that order: 1, 2, 3 from the first and 4, 5 from the second give (3, 4), (3, 5) as
    // latest values, but (1, 4), (2, 5) when zipped.
    template <size_t... I>
    void subscribeAll(const std::tuple<Observable<Ts>...>& sources, std::index_sequence<I...>) {
        auto self = this->shared_from_this();
        (this->subs_.add(std::get<I>(sources).subscribeRaw(std::make_shared<Input<CombineTuple, I, Ts>>(self))), ...);
    }
    template <size_t... I>
    bool allReady(std::index_sequence<I...>) const {
        return (!std::get<I>(queues_).empty() && ...);
    }
    template <size_t... I>
    Out popFronts(std::index_sequence<I...>) {
        Out out(std::move(std::get<I>(queues_).front())...);
        (std::get<I>(queues_).pop_front(), ...);
        return out;
    }
    template <size_t... I>
    bool anyEndedAndEmpty(std::index_sequence<I...>) const {
        return ((ended_[I] && std::get<I>(queues_).empty()) || ...);
    }

    std::tuple<std::optional<Ts>...> latest_;
    std::tuple<std::deque<Ts>...> queues_;
    bool ended_[N] = {};
    size_t have_ = 0;
    size_t endedCount_ = 0;
};

template <bool Zip, class... Ts>
class CombineTupleSource final : public ObservableSource<std::tuple<Ts...>> {
public:
    explicit CombineTupleSource(std::tuple<Observable<Ts>...> s) : sources_(std::move(s)) {}
    Disposable subscribe(const ObserverPtr<std::tuple<Ts...>>& down) const override {
        // The temporary shared_ptr holds the state until start() returns; after that the inputs
        // hold it.
        return std::make_shared<CombineTuple<Zip, Ts...>>(down)->start(sources_);
    }

private:
    std::tuple<Observable<Ts>...> sources_;
};

// Follows the same rules as CombineTuple for a number of sources known only at run time, so the
// index is an argument and the containers are sized to n up front.
template <bool Zip, class T>
class CombineList final : public CombineBase<std::vector<T>>, public std::enable_shared_from_this<CombineList<Zip, T>> {
public:
    CombineList(ObserverPtr<std::vector<T>> d, size_t n)
        : CombineBase<std::vector<T>>(std::move(d)), latest_(n), queues_(n), ended_(n, false) {}
    Serializer& serializer() { return this->ser_; }

    Disposable start(const std::vector<Observable<T>>& sources) {
        auto d = this->subs_.asDisposable();
        // With no input nothing would ever end the stream, so an empty list completes at once,
        // without a value.
        if (sources.empty()) {
            this->complete();
            return d;
        }
        auto self = this->shared_from_this();
        for (size_t i = 0; i < sources.size(); ++i) {
            this->subs_.add(sources[i].subscribeRaw(std::make_shared<ListInput<CombineList, T>>(self, i)));
        }
        return d;
    }
    void next(size_t i, const T& v) {
        if (this->done_) {
            return;
        }
        if constexpr (Zip) {
            queues_[i].push_back(v);
            for (const auto& q : queues_) {
                if (q.empty()) {
                    return;
                }
            }
            std::vector<T> out;
            out.reserve(queues_.size());
            bool end = false;
            for (size_t k = 0; k < queues_.size(); ++k) {
                out.push_back(std::move(queues_[k].front()));
                queues_[k].pop_front();
                // Looked at after the pop, when the queue shows whether an ended source has
                // anything left; acted on only after onNext(), so the last vector comes before the
                // end.
                end = end || (ended_[k] && queues_[k].empty());
            }
            this->down_->onNext(out);
            if (end) {
                this->complete();
            }
        } else {
            if (!latest_[i]) {
                ++have_;
            }
            latest_[i] = v;
            if (have_ == latest_.size()) {
                std::vector<T> out;
                out.reserve(latest_.size());
                // Copied, not moved: the slots are needed for the next combination. have_ equals
                // the size, so each optional is filled.
                for (const auto& o : latest_) {
                    out.push_back(*o);
                }
                this->down_->onNext(out);
            }
        }
    }
    void error(const std::exception_ptr& e) { this->fail(e); }
    void completed(size_t i) {
        ended_[i] = true;
        ++endedCount_;
        if constexpr (Zip) {
            if (queues_[i].empty()) {
                this->complete();
            }
        } else if (!latest_[i] || endedCount_ == latest_.size()) {
            this->complete();
        }
    }

private:
    std::vector<std::optional<T>> latest_;
    std::vector<std::deque<T>> queues_;
    std::vector<bool> ended_;
    size_t have_ = 0;
    size_t endedCount_ = 0;
};

template <bool Zip, class T>
class CombineListSource final : public ObservableSource<std::vector<T>> {
public:
    explicit CombineListSource(std::vector<Observable<T>> s) : sources_(std::move(s)) {}
    Disposable subscribe(const ObserverPtr<std::vector<T>>& down) const override {
        return std::make_shared<CombineList<Zip, T>>(down, sources_.size())->start(sources_);
    }

private:
    std::vector<Observable<T>> sources_;
};

// withLatestFrom (Until = false) and takeUntil (Until = true): input 0 is the
// main stream, input 1 the other.
template <class T, class U, class Out, class F, bool Until>
class WithOther final : public CombineBase<Out>, public std::enable_shared_from_this<WithOther<T, U, Out, F, Until>> {
public:
    WithOther(ObserverPtr<Out> d, const F& f) : CombineBase<Out>(std::move(d)), f_(f) {}
    Serializer& serializer() { return this->ser_; }

    Disposable start(const Observable<T>& main, const Observable<U>& other) {
        auto d = this->subs_.asDisposable();
        auto self = this->shared_from_this();
        // The other stream goes first: a value it gives while being subscribed is then in latest_
        // before the main stream's first one.
        this->subs_.add(other.subscribeRaw(std::make_shared<Input<WithOther, 1, U>>(self)));
        // With Until, such a value has already ended the stream, and so has an error of the other
        // stream in both modes; main is then not subscribed at all.
        if (!this->done_) {
            this->subs_.add(main.subscribeRaw(std::make_shared<Input<WithOther, 0, T>>(self)));
        }
        return d;
    }
    template <size_t I, class V>
    void next(const V& v) {
        if (this->done_) {
            return;
        }
        if constexpr (I == 1) {
            if constexpr (Until) {
                this->complete();
            } else {
                latest_ = v;
            }
        } else if constexpr (Until) {
            this->down_->onNext(v);
        } else if (latest_) {
            // Main values that come before the other stream's first are dropped: 1, x, 2 gives
            // only f_(2, x). A throwing f_ ends the stream with onError() instead of unwinding
            // through the serializer.
            try {
                this->down_->onNext(f_(v, *latest_));
            } catch (...) {
                this->fail(std::current_exception());
            }
        }
    }
    template <size_t I>
    void error(const std::exception_ptr& e) {
        this->fail(e);
    }
    template <size_t I>
    void completed() {
        // Only the end of the main stream counts. When the other one ends, withLatestFrom goes on
        // with its last value, and takeUntil lets the main stream run to its own end.
        if (I == 0) {
            this->complete();
        }
    }

private:
    F f_;
    std::optional<U> latest_;
};

template <class T, class U, class Out, class F, bool Until>
class WithOtherSource final : public ObservableSource<Out> {
public:
    WithOtherSource(Observable<T> main, Observable<U> other, F f)
        : main_(std::move(main)), other_(std::move(other)), f_(std::move(f)) {}
    Disposable subscribe(const ObserverPtr<Out>& down) const override {
        // f_ is copied for each subscriber, so state the function object holds by value is not
        // shared between them.
        return std::make_shared<WithOther<T, U, Out, F, Until>>(down, f_)->start(main_, other_);
    }

private:
    Observable<T> main_;
    Observable<U> other_;
    F f_;
};

// Returns the second argument, so withLatestFrom() without a function emits the other stream's
// value. takeUntil passes it only to fill the template parameter; with Until it is not called.
struct NoFunction {
    template <class A, class B>
    B operator()(const A&, const B& b) const {
        return b;
    }
};

}  // namespace detail

// Emits the latest value of every source each time one of them emits, once all have one.
template <class... Ts>
Observable<std::tuple<Ts...>> combineLatest(Observable<Ts>... sources) {
    static_assert(sizeof...(Ts) >= 2 && sizeof...(Ts) <= 4, "combineLatest takes 2 to 4 sources, or a list");
    return Observable<std::tuple<Ts...>>(
        std::make_shared<detail::CombineTupleSource<false, Ts...>>(std::make_tuple(std::move(sources)...)));
}
template <class T>
Observable<std::vector<T>> combineLatest(std::vector<Observable<T>> sources) {
    return Observable<std::vector<T>>(std::make_shared<detail::CombineListSource<false, T>>(std::move(sources)));
}
// With a function of the values: combineLatest(a, b, [](const A&, const B&) { ... }).
template <class A, class B, NotObservable F>
auto combineLatest(Observable<A> a, Observable<B> b, F f) {
    // std::apply spreads the tuple into separate arguments. f is const inside this lambda, so a
    // function object whose call operator is not const does not compile.
    return combineLatest(std::move(a), std::move(b)).map([f = std::move(f)](const std::tuple<A, B>& t) { return std::apply(f, t); });
}
template <class A, class B, class C, NotObservable F>
auto combineLatest(Observable<A> a, Observable<B> b, Observable<C> c, F f) {
    return combineLatest(std::move(a), std::move(b), std::move(c))
        .map([f = std::move(f)](const std::tuple<A, B, C>& t) { return std::apply(f, t); });
}
template <class A, class B, class C, class D, NotObservable F>
auto combineLatest(Observable<A> a, Observable<B> b, Observable<C> c, Observable<D> d, F f) {
    return combineLatest(std::move(a), std::move(b), std::move(c), std::move(d))
        .map([f = std::move(f)](const std::tuple<A, B, C, D>& t) { return std::apply(f, t); });
}

// Pairs the n-th values of every source; ends when one source has ended and all its values are used.
template <class... Ts>
Observable<std::tuple<Ts...>> zip(Observable<Ts>... sources) {
    static_assert(sizeof...(Ts) >= 2 && sizeof...(Ts) <= 4, "zip takes 2 to 4 sources, or a list");
    return Observable<std::tuple<Ts...>>(
        std::make_shared<detail::CombineTupleSource<true, Ts...>>(std::make_tuple(std::move(sources)...)));
}
template <class T>
Observable<std::vector<T>> zip(std::vector<Observable<T>> sources) {
    return Observable<std::vector<T>>(std::make_shared<detail::CombineListSource<true, T>>(std::move(sources)));
}
template <class A, class B, NotObservable F>
auto zip(Observable<A> a, Observable<B> b, F f) {
    return zip(std::move(a), std::move(b)).map([f = std::move(f)](const std::tuple<A, B>& t) { return std::apply(f, t); });
}
template <class A, class B, class C, NotObservable F>
auto zip(Observable<A> a, Observable<B> b, Observable<C> c, F f) {
    return zip(std::move(a), std::move(b), std::move(c))
        .map([f = std::move(f)](const std::tuple<A, B, C>& t) { return std::apply(f, t); });
}
// Singles zip into a Single.
template <class A, class B>
Single<std::tuple<A, B>> zip(Single<A> a, Single<B> b) {
    // Each side gives one value. If a ends with 1 queued, nothing is complete yet; b's 2 then
    // yields (1, 2) and the end in the same step.
    return Single<std::tuple<A, B>>(zip(a.asObservable(), b.asObservable()));
}
template <class A, class B, class C>
Single<std::tuple<A, B, C>> zip(Single<A> a, Single<B> b, Single<C> c) {
    return Single<std::tuple<A, B, C>>(zip(a.asObservable(), b.asObservable(), c.asObservable()));
}
template <class T>
Single<std::vector<T>> zip(std::vector<Single<T>> sources) {
    std::vector<Observable<T>> list;
    for (const auto& s : sources) {
        list.push_back(s.asObservable());
    }
    if (list.empty()) {
        // zip of an empty list completes without a value, but a Single owes one, so the result is
        // an empty vector.
        return Single<std::vector<T>>::just({});
    }
    return Single<std::vector<T>>(zip(std::move(list)));
}

// All values of all sources as they come; ends when all have ended.
template <class T>
Observable<T> merge(std::vector<Observable<T>> sources) {
    // Turns the list into a stream of streams; the function returns each as it is, and flatMap
    // subscribes to them without waiting for earlier ones to end.
    return Observable<Observable<T>>::from(std::move(sources)).flatMap([](const Observable<T>& o) { return o; });
}
template <class T, class... More>
Observable<T> merge(Observable<T> first, More... more) {
    return merge(std::vector<Observable<T>>{std::move(first), Observable<T>(std::move(more))...});
}
// One source after the other.
template <class T>
Observable<T> concat(std::vector<Observable<T>> sources) {
    // concatMap subscribes to a source only after the one before it has ended.
    return Observable<Observable<T>>::from(std::move(sources)).concatMap([](const Observable<T>& o) { return o; });
}
template <class T, class... More>
Observable<T> concat(Observable<T> first, More... more) {
    return concat(std::vector<Observable<T>>{std::move(first), Observable<T>(std::move(more))...});
}

// Out drops references and const from the result of f, so a function returning a reference still
// gives a stream of values.
template <class T>
template <class U, class F>
auto Observable<T>::withLatestFrom(Observable<U> other, F f) const {
    using Out = std::decay_t<std::invoke_result_t<F&, const T&, const U&>>;
    return Observable<Out>(
        std::make_shared<detail::WithOtherSource<T, U, Out, F, false>>(*this, std::move(other), std::move(f)));
}
template <class T>
template <class U>
auto Observable<T>::withLatestFrom(Observable<U> other) const {
    return withLatestFrom(std::move(other), detail::NoFunction());
}
template <class T>
template <class U>
auto Observable<T>::takeUntil(Observable<U> other) const {
    return Observable<T>(std::make_shared<detail::WithOtherSource<T, U, T, detail::NoFunction, true>>(
        *this, std::move(other), detail::NoFunction()));
}

}  // namespace platform::rx
