/*
 * Checks that work given to MainScheduler before the binding, from a worker thread and with a
 * delay is all handled by the Qt event loop.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <thread>

#include "platform/rx/MainScheduler.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/qt/QtMainLoop.h"

using namespace platform::rx;
using namespace std::chrono_literals;

TEST(QtMainLoopTests, MainSchedulerWorkRunsOnTheQtEventLoop) {
    MainScheduler::instance()->schedule([] {});  // waiting before the binding
    bindMainSchedulerToQt();
    std::vector<std::string> order;
    bool onMain = false;
    PublishSubject<int> subject;
    auto d = subject.asObservable().observeOn(MainScheduler::instance()).subscribe([&](int) {
        onMain = MainScheduler::isMainThread();
        order.push_back("event");
    });
    MainScheduler::instance()->scheduleAfter(30ms, [&] { order.push_back("later"); });
    std::thread worker([&] { subject.onNext(1); });
    // Joined before events are processed, so the element has left the worker but waits in the Qt
    // queue.
    worker.join();
    QElapsedTimer t;
    t.start();
    // The limit of 5 s turns lost work into a failed check instead of a hang.
    while (order.size() < 2 && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    unbindMainSchedulerFromQt();
    d.dispose();
    // The element has no delay, so it comes ahead of the 30 ms work scheduled before it.
    EXPECT_EQ(order, (std::vector<std::string>{"event", "later"}));
    EXPECT_TRUE(onMain);
    EXPECT_EQ(MainScheduler::runPending(), 0u);  // nothing was left behind in the run loop
}
