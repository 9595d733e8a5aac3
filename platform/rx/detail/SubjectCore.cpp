/*
 * Runs delivery, subscription and removal for a subject without knowing its element type; values
 * and observers pass through the virtual calls deliverHeld(), nextTo() and terminalTo(). Whoever
 * holds emitter_ may deliver, and calls made from inside a handler go into pending_ for drain() to
 * work off in order. The observer list is replaced as a whole under lock_ and not edited once
 * published, so a delivery can walk it without that lock. Replaced lists wait in retired_ until a
 * holder of emitter_, or the destructor, frees them.
 */
#include "platform/rx/detail/SubjectCore.h"

namespace platform::rx::detail {

// Refers to the subject weakly, so a handle kept by a caller does not keep the subject alive; once
// the subject is gone, dispose() only sets the flag.
class SubjectCoreBase::Subscription final : public DisposableState {
public:
    Subscription(std::weak_ptr<SubjectCoreBase> c, uint64_t i) : core(std::move(c)), id(i) {}
    void dispose() override {
        if (disposed.exchange(true, std::memory_order_acq_rel)) {
            return;
        }
        if (auto c = core.lock()) {
            c->remove(id);
        }
    }
    bool isDisposed() const override { return disposed.load(std::memory_order_acquire); }
    std::weak_ptr<SubjectCoreBase> core;
    const uint64_t id;
    std::atomic<bool> disposed{false};
};

SubjectCoreBase::~SubjectCoreBase() {
    delete observers_.load();
    for (auto* l : retired_) {
        delete l;
    }
}

std::exception_ptr SubjectCoreBase::terminalError() const {
    SpinGuard g(lock_);
    return terminalError_;
}

bool SubjectCoreBase::hasObservers() const {
    SpinGuard g(lock_);
    return !observers_.load()->empty();
}

void SubjectCoreBase::queueNext(HeldValue* value) {
    pending_.push_back(Pending{Kind::next, std::unique_ptr<HeldValue>(value), nullptr, nullptr, nullptr});
}

void SubjectCoreBase::keep(HeldValue* value) {
    // Added first, then trimmed: with capacity_ 3 and 1, 2, 3 held, keeping 4 leaves 2, 3, 4.
    buffer_.push_back(std::unique_ptr<HeldValue>(value));
    if (buffer_.size() > capacity_) {
        buffer_.pop_front();
    }
}

Disposable SubjectCoreBase::subscribeObserver(std::shared_ptr<void> observer) {
    auto sub = std::make_shared<Subscription>(weak_from_this(), nextId_.fetch_add(1));
    if (emitter_.ownedHere()) {
        // Queued behind events already sent from handlers: if one sends 6 and then subscribes, 6
        // is delivered first and the newcomer can get it only from the replay buffer.
        pending_.push_back(Pending{Kind::attach, nullptr, nullptr, std::move(observer), sub});
        return Disposable(sub);
    }
    // Replay and insertion happen in one turn of emitter_, so no value falls between them or
    // arrives twice.
    emitter_.acquire();
    attach(observer, sub);
    drain();
    release();
    return Disposable(sub);
}

void SubjectCoreBase::terminate(std::exception_ptr e) {
    bool reentrant = emitter_.ownedHere();
    if (!reentrant) {
        emitter_.acquire();
    }
    if (!terminated_) {
        // Set at the call, while deliveredTerminal_ waits for the delivery: a handler that sends
        // 1, ends the subject and sends 2 has 1 and the end queued, and 2 is dropped.
        terminated_ = true;
        {
            SpinGuard g(lock_);
            terminalError_ = e;
        }
        if (reentrant) {
            pending_.push_back(Pending{e ? Kind::error : Kind::completed, nullptr, e, nullptr, nullptr});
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
void SubjectCoreBase::deliverTerminal(const std::exception_ptr& e) {
    deliveredTerminal_ = true;
    for (const auto& entry : *observers_.load(std::memory_order_acquire)) {
        terminalTo(entry.observer.get(), e);
    }
    SpinGuard g(lock_);
    // An empty list lets go of the observers, and a later remove() finds nothing to do.
    replaceList(new List());
}

void SubjectCoreBase::attach(const std::shared_ptr<void>& observer, const SubscriptionPtr& sub) {
    if (sub->isDisposed()) {
        return;
    }
    if (!deliveredTerminal_ || replaysAfterEnd_) {
        for (const auto& v : buffer_) {
            nextTo(observer.get(), *v);
        }
    }
    if (deliveredTerminal_) {
        terminalTo(observer.get(), terminalError());
        return;
    }
    SpinGuard g(lock_);
    // Asked again under lock_: dispose() sets the flag before remove() takes the lock, so either
    // the flag is seen here or remove() finds the entry.
    if (!sub->isDisposed()) {
        auto* next = new List(*observers_.load());
        next->push_back(Entry{sub->id, observer});
        replaceList(next);
    }
}

void SubjectCoreBase::drain() {
    while (!pending_.empty()) {
        Pending p = std::move(pending_.front());
        pending_.pop_front();
        switch (p.kind) {
            case Kind::next: deliverHeld(*p.value); break;
            case Kind::error: deliverTerminal(p.error); break;
            case Kind::completed: deliverTerminal(nullptr); break;
            case Kind::attach: attach(p.observer, p.subscription); break;
        }
    }
}

void SubjectCoreBase::release() {
    freeRetired();
    emitter_.release();
    // A list retired by remove() meanwhile is freed here or by remove(); in
    // the rare case that both just miss, by the next delivery or removal.
    if (hasRetired_.load(std::memory_order_seq_cst) && emitter_.tryAcquire()) {
        freeRetired();
        emitter_.release();
    }
}

void SubjectCoreBase::freeRetired() {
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

void SubjectCoreBase::remove(uint64_t id) {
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
void SubjectCoreBase::replaceList(List* next) {
    retired_.push_back(observers_.exchange(next, std::memory_order_acq_rel));
    hasRetired_.store(true, std::memory_order_seq_cst);
}

}  // namespace platform::rx::detail
