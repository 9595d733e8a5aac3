#include "platform/rx/detail/EventQueue.h"

#include <algorithm>

namespace platform::rx::detail {

namespace {
constexpr size_t blockBytes = 512;
}  // namespace

EventQueue::EventQueue(const EventQueueOps& ops) noexcept
    : ops_(&ops), perBlock_(std::max<size_t>(1, blockBytes / ops.size)) {}

EventQueue::EventQueue(EventQueue&& other) noexcept
    : ops_(other.ops_),
      perBlock_(other.perBlock_),
      head_(other.head_),
      tail_(other.tail_),
      headIndex_(other.headIndex_),
      tailIndex_(other.tailIndex_),
      count_(other.count_) {
    other.head_ = other.tail_ = nullptr;
    other.headIndex_ = other.tailIndex_ = other.count_ = 0;
}

EventQueue::~EventQueue() {
    while (count_ > 0) {
        popFront();
    }
    for (Block* b : {head_, spare_}) {
        freeBlock(b);
    }
}

EventQueue::Block* EventQueue::newBlock() {
    if (spare_) {
        return std::exchange(spare_, nullptr);
    }
    return ::new (::operator new(sizeof(Block) + perBlock_ * ops_->size)) Block();
}

void EventQueue::freeBlock(Block* b) noexcept {
    ::operator delete(b);
}

void EventQueue::pushToNewBlock(void* from) {
    Block* b = newBlock();
    try {
        ops_->moveInto(b->at(0, ops_->size), from);
    } catch (...) {
        if (tail_) {
            spare_ = b;
        } else {
            head_ = tail_ = b;  // kept as the queue's first block
        }
        throw;
    }
    if (tail_) {
        tail_->next = b;
    } else {
        head_ = b;
    }
    tail_ = b;
    tailIndex_ = 1;
    ++count_;
}

void EventQueue::nextBlock() noexcept {
    Block* done = std::exchange(head_, head_->next);
    headIndex_ = 0;
    if (spare_) {
        freeBlock(done);
    } else {
        done->next = nullptr;
        spare_ = done;
    }
}

}  // namespace platform::rx::detail
