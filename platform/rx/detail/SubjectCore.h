#pragma once
// The shared engine of every subject and relay.
// Delivery is serialized: a call from another thread waits until the current
// delivery ends (in arrival order); a call made from inside a handler (on the
// delivering thread) is queued and delivered right after the current event,
// to every observer in the same order. Subscribing and disposing never wait
// for a delivery on another thread. No lock is held while handlers run, but a
// handler that waits for a thread which is itself sending to the same subject
// deadlocks, as with any lock.

#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/rx/Observable.h"
#include "platform/rx/detail/EmitterLock.h"
#include "platform/rx/detail/SpinLock.h"

namespace platform::rx::detail {

template <class T>
class SubjectCore final : public Observer<T>, public std::enable_shared_from_this<SubjectCore<T>> {
public:
    // capacity: how many of the last values a new subscriber receives.
    explicit SubjectCore(size_t capacity) : capacity_(capacity) {}
    // A behaviour subject: after its end a new subscriber gets only the end.
    SubjectCore(size_t capacity, T initial) : capacity_(capacity), replaysAfterEnd_(false) {
        latest_.emplace(initial);
        buffer_.push_back(std::move(initial));
    }
    ~SubjectCore() override {
        delete observers_.load();
        for (auto* l : retired_) {
            delete l;
        }
    }

    void onNext(const T& v) override {
        if (emitter_.ownedHere()) {
            if (!terminated_) {
                setLatest(v);
                pending_.push_back(Pending{Kind::next, v, nullptr, nullptr, nullptr});
            }
            return;
        }
        emitter_.acquire();
        if (!terminated_) {
            setLatest(v);
            deliverNext(v);
            drain();
        }
        release();
    }
    void onError(std::exception_ptr e) override { terminate(std::move(e)); }
    void onCompleted() override { terminate(nullptr); }

    Disposable subscribe(const ObserverPtr<T>& observer) {
        auto sub = std::make_shared<Subscription>(this->weak_from_this(), nextId_.fetch_add(1));
        if (emitter_.ownedHere()) {
            pending_.push_back(Pending{Kind::attach, std::nullopt, nullptr, observer, sub});
            return Disposable(sub);
        }
        emitter_.acquire();
        attach(observer, sub);
        drain();
        release();
        return Disposable(sub);
    }

    std::optional<T> latest() const {
        SpinGuard g(lock_);
        return latest_;
    }
    std::exception_ptr terminalError() const {
        SpinGuard g(lock_);
        return terminalError_;
    }
    bool hasObservers() const {
        SpinGuard g(lock_);
        return !observers_.load()->empty();
    }

private:
    struct Subscription final : DisposableState {
        Subscription(std::weak_ptr<SubjectCore> c, uint64_t i) : core(std::move(c)), id(i) {}
        void dispose() override {
            if (disposed.exchange(true, std::memory_order_acq_rel)) {
                return;
            }
            if (auto c = core.lock()) {
                c->remove(id);
            }
        }
        bool isDisposed() const override { return disposed.load(std::memory_order_acquire); }
        std::weak_ptr<SubjectCore> core;
        const uint64_t id;
        std::atomic<bool> disposed{false};
    };
    using SubscriptionPtr = std::shared_ptr<Subscription>;
    struct Entry {
        uint64_t id;
        ObserverPtr<T> observer;
    };
    using List = std::vector<Entry>;
    enum class Kind { next, error, completed, attach };
    struct Pending {
        Kind kind;
        std::optional<T> value;
        std::exception_ptr error;
        ObserverPtr<T> observer;
        SubscriptionPtr subscription;
    };

    void setLatest(const T& v) {
        if (capacity_ > 0) {
            SpinGuard g(lock_);
            latest_ = v;
        }
    }

    void terminate(std::exception_ptr e) {
        bool reentrant = emitter_.ownedHere();
        if (!reentrant) {
            emitter_.acquire();
        }
        if (!terminated_) {
            terminated_ = true;
            {
                SpinGuard g(lock_);
                terminalError_ = e;
            }
            if (reentrant) {
                pending_.push_back(Pending{e ? Kind::error : Kind::completed, std::nullopt, e, nullptr, nullptr});
            } else {
                deliverTerminal(e);
                drain();
            }
        }
        if (!reentrant) {
            release();
        }
    }

    // The methods below run only while holding emitter_.
    void deliverNext(const T& v) {
        if (capacity_ > 0) {
            buffer_.push_back(v);
            if (buffer_.size() > capacity_) {
                buffer_.pop_front();
            }
        }
        for (const auto& e : *observers_.load(std::memory_order_acquire)) {
            e.observer->onNext(v);
        }
    }

    void deliverTerminal(const std::exception_ptr& e) {
        deliveredTerminal_ = true;
        for (const auto& entry : *observers_.load(std::memory_order_acquire)) {
            if (e) {
                entry.observer->onError(e);
            } else {
                entry.observer->onCompleted();
            }
        }
        SpinGuard g(lock_);
        replaceList(new List());
    }

    void attach(const ObserverPtr<T>& observer, const SubscriptionPtr& sub) {
        if (sub->isDisposed()) {
            return;
        }
        if (!deliveredTerminal_ || replaysAfterEnd_) {
            for (const auto& v : buffer_) {
                observer->onNext(v);
            }
        }
        if (deliveredTerminal_) {
            auto e = terminalError();
            if (e) {
                observer->onError(e);
            } else {
                observer->onCompleted();
            }
            return;
        }
        SpinGuard g(lock_);
        if (!sub->isDisposed()) {
            auto* next = new List(*observers_.load());
            next->push_back(Entry{sub->id, observer});
            replaceList(next);
        }
    }

    void drain() {
        while (!pending_.empty()) {
            Pending p = std::move(pending_.front());
            pending_.pop_front();
            switch (p.kind) {
                case Kind::next: deliverNext(*p.value); break;
                case Kind::error: deliverTerminal(p.error); break;
                case Kind::completed: deliverTerminal(nullptr); break;
                case Kind::attach: attach(p.observer, p.subscription); break;
            }
        }
    }

    void release() {
        freeRetired();
        emitter_.release();
        // A list retired by remove() meanwhile is freed here or by remove(); in
        // the rare case that both just miss, by the next delivery or removal.
        if (hasRetired_.load(std::memory_order_seq_cst) && emitter_.tryAcquire()) {
            freeRetired();
            emitter_.release();
        }
    }

    void freeRetired() {
        if (!hasRetired_.load(std::memory_order_seq_cst)) {
            return;
        }
        std::vector<List*> lists;
        {
            SpinGuard g(lock_);
            lists.swap(retired_);
            hasRetired_.store(false, std::memory_order_seq_cst);
        }
        for (auto* l : lists) {
            delete l;  // may run observers' destructors: outside the lock
        }
    }

    void remove(uint64_t id) {
        {
            SpinGuard g(lock_);
            const List* current = observers_.load();
            auto* next = new List();
            next->reserve(current->size());
            for (const auto& e : *current) {
                if (e.id != id) {
                    next->push_back(e);
                }
            }
            if (next->size() == current->size()) {
                delete next;  // holds only copies: frees no observer
                return;
            }
            replaceList(next);
        }
        if (emitter_.tryAcquire()) {
            freeRetired();
            emitter_.release();
        }
    }

    // Under lock_. The old list may still be walked by a delivery, so it is
    // only freed by the emitter's holder.
    void replaceList(List* next) {
        retired_.push_back(observers_.exchange(next, std::memory_order_acq_rel));
        hasRetired_.store(true, std::memory_order_seq_cst);
    }

    mutable SpinLock lock_;
    EmitterLock emitter_;
    const size_t capacity_;
    const bool replaysAfterEnd_ = true;
    std::atomic<List*> observers_{new List()};
    std::vector<List*> retired_;
    std::atomic<bool> hasRetired_{false};
    std::optional<T> latest_;
    std::exception_ptr terminalError_;
    std::atomic<uint64_t> nextId_{1};
    // Owned by the holder of emitter_.
    bool terminated_ = false;
    bool deliveredTerminal_ = false;
    std::deque<T> buffer_;
    std::deque<Pending> pending_;
};

template <class T>
class SubjectSource final : public ObservableSource<T> {
public:
    explicit SubjectSource(std::shared_ptr<SubjectCore<T>> core) : core_(std::move(core)) {}
    Disposable subscribe(const ObserverPtr<T>& observer) const override { return core_->subscribe(observer); }

private:
    std::shared_ptr<SubjectCore<T>> core_;
};

}  // namespace platform::rx::detail
