/*
 * Binds the calling thread as the main one, then installs a poster that queues work on the
 * application object, which must already exist.
 */
#include "Tavrine/ui_kit/QtMainScheduler.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>

#include "platform/rx/MainScheduler.h"

namespace tavrine {

void installQtMainScheduler() {
  platform::rx::MainScheduler::bindMainThread();
  platform::rx::MainScheduler::setPoster([](platform::rx::Duration delay, std::function<void()> work) {
    const int ms = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(delay).count());
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [ms, work = std::move(work)] {
          // Fractions of a millisecond are cut off, so 0.9 ms counts as 0 and runs directly.
          if (ms <= 0)
            work();
          else
            QTimer::singleShot(ms, QCoreApplication::instance(), work);
        },
        Qt::QueuedConnection);
  });
}

}  // namespace tavrine
