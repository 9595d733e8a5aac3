/*
 * Schedules work on the application's event loop: a poll that ends in a timed quit, and a single
 * deferred call on a window.
 */
#include "Tavrine/app/TimedRun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include "Tavrine/app/MainWindow.h"

namespace tavrine {

void quitAfterFirstScreen(int quitAfterMs, const QString& screenshot) {
  auto* app = QCoreApplication::instance();
  auto quitNow = [screenshot] {
    // Asked for again here, since the window may have closed during the delay.
    auto windows = MainWindow::openMainWindows();
    if (!screenshot.isEmpty() && !windows.empty()) {
      bool saved = windows.front()->grab().save(screenshot);
      if (!saved) qWarning("cannot save screenshot to %s", qPrintable(screenshot));
    }
    QApplication::quit();
  };
  // Counted from the window's first screen, so that a slow start on a busy
  // machine is not cut short.
  QElapsedTimer sinceShown;
  sinceShown.start();
  auto* waitForFirstScreen = new QTimer(app);
  waitForFirstScreen->setInterval(10);
  // The timer is captured by value after its start, so the copy keeps the same starting point.
  QObject::connect(waitForFirstScreen, &QTimer::timeout, app, [app, quitAfterMs, sinceShown, waitForFirstScreen, quitNow] {
    auto windows = MainWindow::openMainWindows();
    auto* launch = windows.empty() ? nullptr : windows.front()->findChild<QWidget*>(QStringLiteral("launchView"));
    // With quitAfterMs at 2000, a launch view gone after 3 s means quitting at about 5 s; one that
    // stays means about 17 s.
    if (launch && !launch->isHidden() && sinceShown.elapsed() < 15000) return;
    waitForFirstScreen->stop();
    QTimer::singleShot(quitAfterMs, app, quitNow);
  });
  waitForFirstScreen->start();
}

void driveOnceRunning(MainWindow* window, std::function<void(MainWindow&)> drive) {
  if (!drive) return;
  // Becomes null if the window is destroyed before the event loop gets to the call.
  QPointer<MainWindow> shown(window);
  QTimer::singleShot(0, QCoreApplication::instance(), [drive = std::move(drive), shown] {
    if (shown) drive(*shown);
  });
}

}  // namespace tavrine
