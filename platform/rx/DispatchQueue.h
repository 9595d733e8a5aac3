#pragma once
// A labelled work queue. A serial queue runs one block at a time in the order
// submitted (delayed blocks join that order when due) on its own thread; a
// concurrent queue runs blocks on a pool of threads.
// sync() waits for the queue and runs the block on the calling thread; on a
// serial queue, calling it from a block of that queue (or from inside its own
// sync block) throws DispatchError instead of deadlocking.
// Destroying a queue runs the blocks already due and drops delayed ones.
// endAll() does the same to every queue of the process at its exit.
// All members are thread-safe.

#include "platform/rx/detail/Duration.h"
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform::rx {

class DispatchError : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

class DispatchQueue {
public:
    enum class Kind { serial, concurrent };
    using Duration = std::chrono::nanoseconds;

    static std::shared_ptr<DispatchQueue> serial(std::string label);
    // threads 0: one per core, at least two.
    static std::shared_ptr<DispatchQueue> concurrent(std::string label, unsigned threads = 0);
    // The process-wide concurrent queue for background work.
    static std::shared_ptr<DispatchQueue> global();
    // At the process's exit, before what blocks call is destroyed: every
    // queue, now and later, takes no more blocks; those already due run to
    // their end, delayed ones are dropped, and the queues' threads are joined
    // or, when detached by their queue's end, waited for (the calling
    // thread's own excepted). sync() on an ended serial queue
    // then runs its block on the caller, once the queue's last block ended.
    static void endAll();

    DispatchQueue(Kind kind, std::string label, unsigned threads);
    ~DispatchQueue();
    DispatchQueue(const DispatchQueue&) = delete;
    DispatchQueue& operator=(const DispatchQueue&) = delete;

    const std::string& label() const { return label_; }
    Kind kind() const { return kind_; }

    void async(std::function<void()> block);
    void asyncAfter(Duration delay, std::function<void()> block);
    // Exceptions of block reach the caller.
    void sync(const std::function<void()>& block);
    template <class F>
    auto syncResult(F&& f) -> decltype(f()) {
        using R = decltype(f());
        if constexpr (std::is_void_v<R>) {
            sync(std::function<void()>(std::forward<F>(f)));
        } else {
            std::optional<R> result;
            sync([&] { result.emplace(f()); });
            return std::move(*result);
        }
    }

    // True while the calling thread runs a block of this queue.
    bool isCurrent() const;
    // The label of the innermost queue whose block the calling thread runs, or "".
    static std::string currentLabel();

    struct Impl;

private:
    const Kind kind_;
    const std::string label_;
    std::shared_ptr<Impl> impl_;
};

}  // namespace platform::rx
