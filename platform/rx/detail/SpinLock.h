#pragma once
// A small lock for the short critical sections of subjects and sinks: no
// callback ever runs while it is held.

#include <atomic>

namespace platform::rx::detail {

class SpinLock {
public:
    void lock() noexcept {
        while (flag_.exchange(true, std::memory_order_acquire)) {
            wait();
        }
    }
    void unlock() noexcept { flag_.store(false, std::memory_order_release); }

private:
    void wait() noexcept;  // spins a little, then yields
    std::atomic<bool> flag_{false};
};

class SpinGuard {
public:
    explicit SpinGuard(SpinLock& l) noexcept : l_(l) { l_.lock(); }
    ~SpinGuard() { l_.unlock(); }
    SpinGuard(const SpinGuard&) = delete;
    SpinGuard& operator=(const SpinGuard&) = delete;

private:
    SpinLock& l_;
};

}  // namespace platform::rx::detail
