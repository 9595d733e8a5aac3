#pragma once
// The scheduler of the UI thread. The program's event loop installs a poster
// (see platform/rx/qt/QtMainLoop.h) that runs work on that loop. Until one is
// installed, or in processes without a UI, work waits in a run loop that the
// main thread pumps with runPending()/runUntil() (tests do).

#include <functional>

#include "platform/rx/Scheduler.h"

namespace platform::rx {

class MainScheduler final : public Scheduler {
public:
    // Posts work to the UI loop, to run after delay (zero: soon).
    using Poster = std::function<void(Duration delay, std::function<void()> work)>;

    static std::shared_ptr<MainScheduler> instance();
    // Work waiting in the run loop moves to the poster. An empty poster
    // returns to the run loop.
    static void setPoster(Poster poster);
    // The thread that started the process (or the one that called bindMainThread).
    static bool isMainThread();
    static void bindMainThread();

    // Runs the work that is due; returns how many ran.
    static size_t runPending();
    // Pumps until done() holds or timeout passes; returns done().
    static bool runUntil(const std::function<bool()>& done, Duration timeout);

    Disposable schedule(std::function<void()> work) override;
    Disposable scheduleAfter(Duration delay, std::function<void()> work) override;
    bool isSerial() const override { return true; }
};

}  // namespace platform::rx
