#pragma once
// Who may deliver a subject's events now: a fair ticket lock that knows its
// owner, so a call from inside a handler (the owner's own thread) is told
// apart from a call from another thread, which waits its turn.

#include <atomic>
#include <cstdint>

namespace platform::rx::detail {

inline thread_local char threadMarker;

class EmitterLock {
public:
    bool ownedHere() const noexcept { return owner_.load(std::memory_order_relaxed) == &threadMarker; }
    void acquire() noexcept {
        uint32_t ticket = next_.fetch_add(1, std::memory_order_acq_rel);
        uint32_t now = serving_.load(std::memory_order_acquire);
        while (now != ticket) {
            serving_.wait(now, std::memory_order_acquire);
            now = serving_.load(std::memory_order_acquire);
        }
        owner_.store(&threadMarker, std::memory_order_relaxed);
    }
    bool tryAcquire() noexcept {
        uint32_t now = serving_.load(std::memory_order_seq_cst);
        if (!next_.compare_exchange_strong(now, now + 1, std::memory_order_seq_cst)) {
            return false;
        }
        owner_.store(&threadMarker, std::memory_order_relaxed);
        return true;
    }
    void release() noexcept {
        owner_.store(nullptr, std::memory_order_relaxed);
        serving_.fetch_add(1, std::memory_order_seq_cst);
        serving_.notify_all();
    }

private:
    std::atomic<uint32_t> next_{0};
    std::atomic<uint32_t> serving_{0};
    std::atomic<const char*> owner_{nullptr};
};

}  // namespace platform::rx::detail
