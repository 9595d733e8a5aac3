// The program: the main window on the embedded backends, with the plug-in
// loaded from the private plug-in folder when it is there.
//
//   Tavrine [--quit-after MS] [--screenshot FILE.png]
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstring>
#include <string>

#include "Tavrine/app/MainWindow.h"
#include "Tavrine/app/PluginLoader.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavrine");

  int quitAfterMs = -1;
  QString screenshot;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) {
      quitAfterMs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      screenshot = QString::fromLocal8Bit(argv[++i]);
    }
  }

  tavrine::PluginLoader plugin;
  auto pluginFile = tavrine::PluginLoader::defaultPluginDir() / tavrine::PluginLoader::kPluginFileName;
  if (plugin.load(pluginFile)) {
    qInfo("plug-in loaded: %s", plugin.api()->pluginName());
  } else {
    qWarning("plug-in not loaded, the toolbar has no search item: %s", plugin.lastError().c_str());
  }

  // Closing the last main window ends the program, not closing the last window.
  QApplication::setQuitOnLastWindowClosed(false);
  auto* window = tavrine::MainWindow::open(plugin.api());
  qInfo("main window shown: %s", qPrintable(window->windowTitle()));

  if (quitAfterMs >= 0) {
    QTimer::singleShot(quitAfterMs, &app, [&] {
      auto windows = tavrine::MainWindow::openMainWindows();
      if (!screenshot.isEmpty() && !windows.empty()) {
        bool saved = windows.front()->grab().save(screenshot);
        if (!saved) qWarning("cannot save screenshot to %s", qPrintable(screenshot));
      }
      QApplication::quit();
    });
  }
  int rc = app.exec();
  // The windows go before the plug-in whose widgets they hold is unloaded.
  for (auto* w : tavrine::MainWindow::openMainWindows()) delete w;
  qInfo("quit cleanly");
  return rc;
}
