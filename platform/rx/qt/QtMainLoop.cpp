#include "platform/rx/qt/QtMainLoop.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include "platform/rx/MainScheduler.h"

namespace platform::rx {

void bindMainSchedulerToQt() {
    MainScheduler::bindMainThread();
    QPointer<QCoreApplication> app = QCoreApplication::instance();
    MainScheduler::setPoster([app](Duration delay, std::function<void()> work) {
        if (!app) {
            return;  // the application is gone: nothing runs on its loop any more
        }
        auto ms = std::chrono::ceil<std::chrono::milliseconds>(delay).count();
        // Queued to the application's thread first: a timer must start there.
        QMetaObject::invokeMethod(
            app.data(),
            [app, ms, work = std::move(work)]() mutable {
                if (ms <= 0) {
                    work();
                } else {
                    QTimer::singleShot(static_cast<int>(ms), app.data(), std::move(work));
                }
            },
            Qt::QueuedConnection);
    });
}

void unbindMainSchedulerFromQt() { MainScheduler::setPoster(nullptr); }

}  // namespace platform::rx
