#pragma once
// A first-in first-out queue whose code is the same for every element type:
// the type enters only through a table of two functions. observeOn keeps its
// pending events in one, so each element type costs a few small functions
// instead of a whole std::deque. Like a deque it stores elements in blocks of
// about 512 bytes and never moves them once queued.

#include <cstddef>
#include <new>
#include <utility>

namespace platform::rx::detail {

struct EventQueueOps {
    size_t size;
    void (*moveInto)(void* to, void* from);  // move-constructs `to` from `from`
    void (*destroy)(void* p) noexcept;
};

template <class T>
void eventQueueMoveInto(void* to, void* from) {
    ::new (to) T(std::move(*static_cast<T*>(from)));
}
template <class T>
void eventQueueDestroy(void* p) noexcept {
    static_cast<T*>(p)->~T();
}

template <class T>
inline constexpr EventQueueOps eventQueueOps{sizeof(T), &eventQueueMoveInto<T>, &eventQueueDestroy<T>};

class EventQueue {
public:
    template <class T>
    static EventQueue of() noexcept {
        static_assert(alignof(T) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        return EventQueue(eventQueueOps<T>);
    }
    explicit EventQueue(const EventQueueOps& ops) noexcept;
    EventQueue(EventQueue&& other) noexcept;
    EventQueue& operator=(EventQueue&&) = delete;
    ~EventQueue();

    bool empty() const noexcept { return count_ == 0; }
    // Moves *from into a new last element; if that throws, the queue is as it was.
    void pushMoving(void* from) {
        if (tail_ && tailIndex_ < perBlock_) {
            ops_->moveInto(tail_->at(tailIndex_, ops_->size), from);
            ++tailIndex_;
            ++count_;
        } else {
            pushToNewBlock(from);
        }
    }
    // The first element (the queue must not be empty); popFront destroys it.
    void* front() const noexcept { return head_->at(headIndex_, ops_->size); }
    void popFront() noexcept {
        ops_->destroy(front());
        dropFront();
    }
    // The same once the caller has destroyed the first element itself.
    void dropFront() noexcept {
        if (--count_ == 0) {
            headIndex_ = tailIndex_ = 0;  // one block stays for the next events
        } else if (++headIndex_ == perBlock_) {
            nextBlock();
        }
    }
    // Takes over the elements of this queue into the returned one.
    EventQueue takeAll() noexcept { return EventQueue(std::move(*this)); }

private:
    // Its elements follow it, at the allocator's alignment.
    struct alignas(__STDCPP_DEFAULT_NEW_ALIGNMENT__) Block {
        Block* next = nullptr;
        void* at(size_t i, size_t size) noexcept { return reinterpret_cast<std::byte*>(this + 1) + i * size; }
    };
    Block* newBlock();
    void freeBlock(Block* b) noexcept;
    void nextBlock() noexcept;
    void pushToNewBlock(void* from);

    const EventQueueOps* ops_;
    size_t perBlock_;
    Block* head_ = nullptr;  // holds the first element
    Block* tail_ = nullptr;  // holds the last one
    size_t headIndex_ = 0;   // of the first element in head_
    size_t tailIndex_ = 0;   // one past the last element in tail_
    size_t count_ = 0;
    Block* spare_ = nullptr;  // one emptied block kept for the next one needed
};

}  // namespace platform::rx::detail
