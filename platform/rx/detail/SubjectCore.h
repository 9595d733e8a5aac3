#pragma once
// The shared engine of every subject and relay.
// Delivery is serialized: a call from another thread waits until the current
// delivery ends (in arrival order); a call made from inside a handler (on the
// delivering thread) is queued and delivered right after the current event,
// to every observer in the same order. Subscribing and disposing never wait
// for a delivery on another thread. No lock is held while handlers run, but a
// handler that waits for a thread which is itself sending to the same subject
// deadlocks, as with any lock.
//
// The observer list, the queue of events sent from inside a handler and the
// replay buffer are kept by SubjectCoreBase (compiled once, in the library);
// SubjectCore<T> adds only what needs the element type, so that every element
// type of a subject costs the compiler little.

#include <atomic>
#include <cstdint>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "platform/rx/Observable.h"
#include "platform/rx/detail/EmitterLock.h"
#include "platform/rx/detail/SpinLock.h"

namespace platform::rx::detail {

// A value a subject keeps for later: in its replay buffer, or sent from
// inside a handler and waiting for the current delivery to end.
class HeldValue {
public:
    virtual ~HeldValue() = default;
};

template <class T>
class Held final : public HeldValue {
public:
    explicit Held(const T& v) : value(v) {}
    explicit Held(T&& v) : value(std::move(v)) {}
    T value;
};

class SubjectCoreBase : public std::enable_shared_from_this<SubjectCoreBase> {
public:
    virtual ~SubjectCoreBase();
    std::exception_ptr terminalError() const;
    bool hasObservers() const;

protected:
    // capacity: how many of the last values a new subscriber receives;
    // replaysAfterEnd false: after the end a new subscriber gets only the end.
    SubjectCoreBase(size_t capacity, bool replaysAfterEnd) : capacity_(capacity), replaysAfterEnd_(replaysAfterEnd) {}

    // An observer is an Observer<T> of the subclass's T, held as void.
    struct Entry {
        uint64_t id;
        std::shared_ptr<void> observer;
    };
    using List = std::vector<Entry>;

    // What needs the element type; called only while holding emitter_.
    virtual void deliverHeld(const HeldValue& value) = 0;
    virtual void nextTo(void* observer, const HeldValue& value) = 0;
    virtual void terminalTo(void* observer, const std::exception_ptr& error) = 0;

    // Both take over the value. A value sent from inside a handler (emitter_
    // is held here):
    void queueNext(HeldValue* value);
    // Under emitter_: keeps the value for the replay buffer.
    void keep(HeldValue* value);
    const List& observerList() const { return *observers_.load(std::memory_order_acquire); }

    Disposable subscribeObserver(std::shared_ptr<void> observer);
    void terminate(std::exception_ptr e);
    // Delivers what was sent from inside the handlers meanwhile.
    void drain();
    // Frees retired observer lists and hands emitter_ on.
    void release();

    mutable SpinLock lock_;
    EmitterLock emitter_;
    const size_t capacity_;
    // Owned by the holder of emitter_.
    bool terminated_ = false;

private:
    class Subscription;
    using SubscriptionPtr = std::shared_ptr<Subscription>;
    enum class Kind { next, error, completed, attach };
    struct Pending {
        Kind kind;
        std::unique_ptr<HeldValue> value;
        std::exception_ptr error;
        std::shared_ptr<void> observer;
        SubscriptionPtr subscription;
    };

    void deliverTerminal(const std::exception_ptr& e);
    void attach(const std::shared_ptr<void>& observer, const SubscriptionPtr& sub);
    void freeRetired();
    void remove(uint64_t id);
    void replaceList(List* next);

    const bool replaysAfterEnd_;
    std::atomic<List*> observers_{new List()};
    std::vector<List*> retired_;
    std::atomic<bool> hasRetired_{false};
    std::exception_ptr terminalError_;
    std::atomic<uint64_t> nextId_{1};
    // Owned by the holder of emitter_.
    bool deliveredTerminal_ = false;
    std::deque<std::unique_ptr<HeldValue>> buffer_;
    std::deque<Pending> pending_;
};

template <class T>
class SubjectCore final : public Observer<T>, public SubjectCoreBase {
public:
    explicit SubjectCore(size_t capacity);
    // A behaviour subject: after its end a new subscriber gets only the end.
    SubjectCore(size_t capacity, T initial);

    void onNext(const T& v) override;
    void onError(std::exception_ptr e) override;
    void onCompleted() override;

    Disposable subscribe(const ObserverPtr<T>& observer);

    std::optional<T> latest() const;

private:
    static Observer<T>* as(void* observer) { return static_cast<Observer<T>*>(observer); }

    void setLatest(const T& v);
    // Under emitter_.
    void deliverNext(const T& v);

    void deliverHeld(const HeldValue& value) override;
    void nextTo(void* observer, const HeldValue& value) override;
    void terminalTo(void* observer, const std::exception_ptr& error) override;

    std::optional<T> latest_;
};

template <class T>
SubjectCore<T>::SubjectCore(size_t capacity) : SubjectCoreBase(capacity, true) {}
template <class T>
SubjectCore<T>::SubjectCore(size_t capacity, T initial) : SubjectCoreBase(capacity, false) {
    latest_.emplace(initial);
    keep(new Held<T>(std::move(initial)));
}
template <class T>
void SubjectCore<T>::onNext(const T& v) {
    if (emitter_.ownedHere()) {
        if (!terminated_) {
            setLatest(v);
            queueNext(new Held<T>(v));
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
template <class T>
void SubjectCore<T>::onError(std::exception_ptr e) {
    terminate(std::move(e));
}
template <class T>
void SubjectCore<T>::onCompleted() {
    terminate(nullptr);
}
template <class T>
Disposable SubjectCore<T>::subscribe(const ObserverPtr<T>& observer) {
    return subscribeObserver(observer);
}
template <class T>
std::optional<T> SubjectCore<T>::latest() const {
    SpinGuard g(lock_);
    return latest_;
}
// The per-event helpers stay inline: only this header's out-of-line members
// call them, and a call per event shows in the benches.
template <class T>
inline void SubjectCore<T>::setLatest(const T& v) {
    if (capacity_ > 0) {
        SpinGuard g(lock_);
        latest_ = v;
    }
}
template <class T>
inline void SubjectCore<T>::deliverNext(const T& v) {
    if (capacity_ > 0) {
        keep(new Held<T>(v));
    }
    for (const auto& e : observerList()) {
        as(e.observer.get())->onNext(v);
    }
}
template <class T>
void SubjectCore<T>::deliverHeld(const HeldValue& value) {
    deliverNext(static_cast<const Held<T>&>(value).value);
}
template <class T>
void SubjectCore<T>::nextTo(void* observer, const HeldValue& value) {
    as(observer)->onNext(static_cast<const Held<T>&>(value).value);
}
template <class T>
void SubjectCore<T>::terminalTo(void* observer, const std::exception_ptr& error) {
    if (error) {
        as(observer)->onError(error);
    } else {
        as(observer)->onCompleted();
    }
}

template <class T>
class SubjectSource final : public ObservableSource<T> {
public:
    explicit SubjectSource(std::shared_ptr<SubjectCore<T>> core);
    Disposable subscribe(const ObserverPtr<T>& observer) const override;

private:
    std::shared_ptr<SubjectCore<T>> core_;
};

template <class T>
SubjectSource<T>::SubjectSource(std::shared_ptr<SubjectCore<T>> core) : core_(std::move(core)) {}
template <class T>
Disposable SubjectSource<T>::subscribe(const ObserverPtr<T>& observer) const {
    return core_->subscribe(observer);
}

// A subject's stream.
template <class T>
Observable<T> subjectObservable(const std::shared_ptr<SubjectCore<T>>& core) {
    return Observable<T>(std::make_shared<SubjectSource<T>>(core));
}

#define PLATFORM_RX_SUBJECT_CORE_INSTANCES(T, E) \
    E template class Held<T>;                    \
    E template class SubjectCore<T>;             \
    E template class SubjectSource<T>;           \
    E template Observable<T> subjectObservable(const std::shared_ptr<SubjectCore<T>>&);
PLATFORM_RX_COMMON_TYPES(PLATFORM_RX_SUBJECT_CORE_INSTANCES, extern)

}  // namespace platform::rx::detail
