#pragma once
// Who may deliver a subject's events now: a fair ticket lock that knows its
// owner, so a call from inside a handler (the owner's own thread) is told
// apart from a call from another thread, which waits its turn. Taking it costs
// one atomic increment and giving it back a plain store; a waiting thread
// polls (waits are rare: they need two threads sending to one subject at once).

#include <atomic>
#include <cstdint>

namespace platform::rx::detail {

// Its address tells threads apart; initial-exec keeps the access a single load.
inline thread_local char threadMarker __attribute__((tls_model("initial-exec")));

class EmitterLock {
public:
    bool ownedHere() const noexcept { return owner_.load(std::memory_order_relaxed) == &threadMarker; }
    void acquire() noexcept {
        uint32_t ticket = next_.fetch_add(1, std::memory_order_acquire);
        if (serving_.load(std::memory_order_acquire) != ticket) {
            waitTurn(ticket);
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
        // Only the holder changes serving_.
        serving_.store(serving_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
    }

private:
    void waitTurn(uint32_t ticket) const noexcept;
    std::atomic<uint32_t> next_{0};
    std::atomic<uint32_t> serving_{0};
    std::atomic<const char*> owner_{nullptr};
};

}  // namespace platform::rx::detail
