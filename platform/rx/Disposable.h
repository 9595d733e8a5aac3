#pragma once
// A handle that ends a subscription or a scheduled piece of work.
// Copies share one state; dispose() is idempotent and safe from any thread.
// A default-constructed Disposable does nothing.

#include <functional>
#include <memory>

#include "platform/rx/detail/SpinLock.h"

namespace platform::rx {

class DisposeBag;

// What a Disposable points at. Implementations must make dispose() idempotent
// and thread-safe.
class DisposableState {
public:
    virtual ~DisposableState() = default;
    virtual void dispose() = 0;
    virtual bool isDisposed() const = 0;
};

class Disposable {
public:
    Disposable() = default;
    explicit Disposable(std::shared_ptr<DisposableState> state) : state_(std::move(state)) {}

    // Runs action once, on the first dispose().
    static Disposable create(std::function<void()> action);
    // A disposable with nothing to do, that still reports isDisposed().
    static Disposable create();

    void dispose() const;
    bool isDisposed() const;
    // Hands this subscription to bag, which disposes it when it goes.
    void disposed(DisposeBag& bag) const;

    explicit operator bool() const { return static_cast<bool>(state_); }
    const std::shared_ptr<DisposableState>& state() const { return state_; }

private:
    std::shared_ptr<DisposableState> state_;
};

// Holds one disposable that may be set after it is disposed (then it is
// disposed at once); operators use it for the upstream subscription.
class SingleAssignmentDisposable final : public DisposableState {
public:
    void set(Disposable d);
    void dispose() override;
    bool isDisposed() const override;

private:
    mutable detail::SpinLock lock_;
    bool disposed_ = false;
    Disposable current_;
};

}  // namespace platform::rx
