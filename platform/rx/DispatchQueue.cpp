#include "platform/rx/DispatchQueue.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/rx/RxError.h"
#include "platform/sync/Mutex.h"

namespace platform::rx {

namespace {
using Clock = std::chrono::steady_clock;
}

struct DispatchQueue::Impl {
    struct Timed {
        Clock::time_point due;
        uint64_t seq;
        std::function<void()> block;
    };
    static bool later(const Timed& a, const Timed& b) {
        return a.due != b.due ? a.due > b.due : a.seq > b.seq;
    }

    std::string label;
    unsigned maxThreads = 1;
    // State below is protected by m.
    Mutex m;
    CondVar cv;
    std::deque<std::function<void()>> ready GUARDED_BY(m);
    std::vector<Timed> timed GUARDED_BY(m);  // a heap, earliest first
    std::vector<std::thread> threads GUARDED_BY(m);
    unsigned idle GUARDED_BY(m) = 0;
    unsigned alive GUARDED_BY(m) = 0;  // threads still in run()
    uint64_t seq GUARDED_BY(m) = 0;
    bool stopping GUARDED_BY(m) = false;
    Mutex afterEnd;  // sync blocks run by their callers once the queue stopped

    static void run(const std::shared_ptr<Impl>& self);
    void startThreadIfNeeded(const std::shared_ptr<Impl>& self) EXCLUSIVE_LOCKS_REQUIRED(m);
    // Queues `block`; false once the queue is stopping.
    bool push(const std::shared_ptr<Impl>& self, std::function<void()>& block) LOCKS_EXCLUDED(m);
    void promoteDue(Clock::time_point now) EXCLUSIVE_LOCKS_REQUIRED(m) {
        while (!timed.empty() && timed.front().due <= now) {
            std::pop_heap(timed.begin(), timed.end(), later);
            ready.push_back(std::move(timed.back().block));
            timed.pop_back();
        }
    }
};

namespace {

thread_local std::vector<const DispatchQueue::Impl*> tlsRunning;
thread_local std::vector<const std::string*> tlsLabels;

struct RunningMark {
    explicit RunningMark(const DispatchQueue::Impl* q) {
        tlsRunning.push_back(q);
        tlsLabels.push_back(&q->label);
    }
    ~RunningMark() {
        tlsRunning.pop_back();
        tlsLabels.pop_back();
    }
};

bool runningOn(const DispatchQueue::Impl* q) {
    return std::find(tlsRunning.begin(), tlsRunning.end(), q) != tlsRunning.end();
}

}  // namespace

void DispatchQueue::Impl::run(const std::shared_ptr<Impl>& self) {
    MutexLock lk(self->m);
    for (;;) {
        self->promoteDue(Clock::now());
        if (!self->ready.empty()) {
            auto block = std::move(self->ready.front());
            self->ready.pop_front();
            lk.unlock();
            {
                RunningMark mark(self.get());
                try {
                    block();
                } catch (...) {
                    std::fprintf(stderr, "DispatchQueue %s: a block threw: %s\n", self->label.c_str(),
                                 errorMessage(std::current_exception()).c_str());
                }
                block = nullptr;  // its captures go before the lock is taken again
            }
            lk.lock();
            continue;
        }
        if (self->stopping) {
            --self->alive;
            self->cv.notifyAll();
            return;
        }
        ++self->idle;
        if (self->timed.empty()) {
            self->cv.wait(self->m);
        } else {
            // A copy: the wait reads its deadline again on waking, and a block added
            // meanwhile moves the heap's entries.
            const auto due = self->timed.front().due;
            self->cv.waitUntil(self->m, due);
        }
        --self->idle;
    }
}

void DispatchQueue::Impl::startThreadIfNeeded(const std::shared_ptr<Impl>& self) {
    // Under the lock. A woken thread counts as idle until it takes a block:
    // blocks queued beyond the idle threads need threads of their own, or they
    // would wait for a running block to end.
    if (threads.size() < maxThreads && (idle == 0 || ready.size() > idle)) {
        threads.emplace_back([self] { run(self); });
        ++alive;
    }
}

bool DispatchQueue::Impl::push(const std::shared_ptr<Impl>& self, std::function<void()>& block) {
    {
        MutexLock lk(m);
        if (stopping) {
            return false;
        }
        ready.push_back(std::move(block));
        startThreadIfNeeded(self);
    }
    cv.notifyOne();
    return true;
}

namespace {

// Every queue of the process, for endAll(). Never destroyed: queues may be
// made and dropped while the process exits.
struct Registry {
    Mutex m;
    std::vector<std::weak_ptr<DispatchQueue::Impl>> queues GUARDED_BY(m);
    bool ended GUARDED_BY(m) = false;
};

Registry& registry() {
    static auto* r = new Registry;
    return *r;
}

}  // namespace

DispatchQueue::DispatchQueue(Kind kind, std::string label, unsigned threads)
    : kind_(kind), label_(std::move(label)), impl_(std::make_shared<Impl>()) {
    impl_->label = label_;
    if (kind == Kind::serial) {
        impl_->maxThreads = 1;
    } else {
        impl_->maxThreads = threads ? threads : std::max(2u, std::thread::hardware_concurrency());
    }
    auto& r = registry();
    MutexLock lk(r.m);
    // A queue made after the end takes no work either.
    MutexLock qlk(impl_->m);
    impl_->stopping = r.ended;
    std::erase_if(r.queues, [](const std::weak_ptr<Impl>& q) { return q.expired(); });
    r.queues.push_back(impl_);
}

void DispatchQueue::endAll() {
    // Every queue refuses new work before any is joined, so a block still
    // running cannot hand work to a queue that was already joined; and one
    // made from here on sees the end too.
    std::vector<std::shared_ptr<Impl>> live;
    std::vector<std::vector<Impl::Timed>> dropped;
    std::vector<std::thread> threads;
    {
        auto& r = registry();
        MutexLock lk(r.m);
        r.ended = true;
        for (const auto& weak : r.queues) {
            auto q = weak.lock();
            if (!q) {
                continue;
            }
            MutexLock qlk(q->m);
            q->stopping = true;
            dropped.emplace_back().swap(q->timed);
            for (auto& t : q->threads) {
                threads.push_back(std::move(t));
            }
            q->threads.clear();
            live.push_back(std::move(q));
        }
    }
    for (auto& q : live) {
        q->cv.notifyAll();
    }
    for (auto& t : threads) {
        if (t.get_id() == std::this_thread::get_id()) {
            t.detach();
        } else {
            t.join();
        }
    }
    // A queue whose last owner let go inside its own block detached its
    // thread, which may still be destroying that block's captures (a client
    // and the service it held, say): it is waited for too, or it would run
    // on while the statics go. The caller's own queues are not.
    for (auto& q : live) {
        if (runningOn(q.get())) {
            continue;
        }
        MutexLock qlk(q->m);
        while (q->alive != 0) {
            q->cv.wait(q->m);
        }
    }
}

DispatchQueue::~DispatchQueue() {
    std::vector<Impl::Timed> dropped;
    std::vector<std::thread> threads;
    {
        MutexLock lk(impl_->m);
        impl_->stopping = true;
        dropped.swap(impl_->timed);
        threads.swap(impl_->threads);
    }
    impl_->cv.notifyAll();
    for (auto& t : threads) {
        if (t.get_id() == std::this_thread::get_id()) {
            t.detach();  // the last owner let go inside one of our blocks
        } else {
            t.join();
        }
    }
}

std::shared_ptr<DispatchQueue> DispatchQueue::serial(std::string label) {
    return std::make_shared<DispatchQueue>(Kind::serial, std::move(label), 1);
}

std::shared_ptr<DispatchQueue> DispatchQueue::concurrent(std::string label, unsigned threads) {
    return std::make_shared<DispatchQueue>(Kind::concurrent, std::move(label), threads);
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
    // Never destroyed: blocks may still run while the process exits.
    static auto* queue = new std::shared_ptr<DispatchQueue>(concurrent("io.tavrine.queue.global"));
    return *queue;
}

void DispatchQueue::async(std::function<void()> block) { impl_->push(impl_, block); }

void DispatchQueue::asyncAfter(Duration delay, std::function<void()> block) {
    if (delay <= Duration::zero()) {
        async(std::move(block));
        return;
    }
    {
        MutexLock lk(impl_->m);
        if (impl_->stopping) {
            return;
        }
        impl_->timed.push_back(Impl::Timed{Clock::now() + delay, impl_->seq++, std::move(block)});
        std::push_heap(impl_->timed.begin(), impl_->timed.end(), Impl::later);
        impl_->startThreadIfNeeded(impl_);
    }
    // Every waiter may need a new deadline.
    impl_->cv.notifyAll();
}

void DispatchQueue::sync(const std::function<void()>& block) {
    if (kind_ == Kind::concurrent) {
        RunningMark mark(impl_.get());
        block();
        return;
    }
    if (runningOn(impl_.get())) {
        throw DispatchError("sync on serial queue \"" + label_ + "\" from that queue would deadlock");
    }
    // Hold the queue with a gate block, run ours here, then let the queue go on.
    struct Gate {
        Mutex m;
        CondVar cv;
        bool reached GUARDED_BY(m) = false;
        bool done GUARDED_BY(m) = false;
    };
    auto gate = std::make_shared<Gate>();
    std::function<void()> hold = [gate] {
        MutexLock l(gate->m);
        gate->reached = true;
        gate->cv.notifyAll();
        while (!gate->done) {
            gate->cv.wait(gate->m);
        }
    };
    if (!impl_->push(impl_, hold)) {
        // A stopped queue runs no more blocks of its own: once its thread has
        // run those already due, the block runs here, still one at a time.
        {
            MutexLock lk(impl_->m);
            while (impl_->alive != 0) {
                impl_->cv.wait(impl_->m);
            }
        }
        MutexLock one(impl_->afterEnd);
        RunningMark mark(impl_.get());
        block();
        return;
    }
    {
        MutexLock l(gate->m);
        while (!gate->reached) {
            gate->cv.wait(gate->m);
        }
    }
    std::exception_ptr error;
    {
        RunningMark mark(impl_.get());
        try {
            block();
        } catch (...) {
            error = std::current_exception();
        }
    }
    {
        MutexLock l(gate->m);
        gate->done = true;
    }
    gate->cv.notifyAll();
    if (error) {
        std::rethrow_exception(error);
    }
}

bool DispatchQueue::isCurrent() const { return runningOn(impl_.get()); }

std::string DispatchQueue::currentLabel() { return tlsLabels.empty() ? std::string() : *tlsLabels.back(); }

}  // namespace platform::rx
