#include "Tavrine/di/Program.h"

#include <QApplication>
#include <sys/prctl.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Tavrine/app/AppBundleLoader.h"
#include "Tavrine/app/AppDelegate.h"
#include "Tavrine/app/ExternalLinkOpenerImpl.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/SceneRouting.h"
#include "Tavrine/app/MainWindow.h"
#include "Tavrine/app/TimedRun.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/di/AccountWiring.h"
#include "Tavrine/di/ExportWiring.h"
#include "Tavrine/di/KeyEditorWiring.h"
#include "Tavrine/di/KeyPageWiring.h"
#include "Tavrine/di/GitWiring.h"
#include "Tavrine/startup/DataFolderStartup.h"
#include "Tavrine/shared/HeapArenas.h"
#include "Tavrine/shared/Locales.h"
#include "Tavrine/modules/notification/NotificationHandler.h"
#include "platform/fs/Folders.h"
#include "platform/rx/qt/QtMainLoop.h"

namespace tavrine {

int runProgram(int argc, char** argv, const ProgramDriver& driver) {
  // An e-mailed link's one-time code leaves the command line, which every
  // local user reads, before anything that takes time. The starter the
  // desktop runs (tavrine-start) hands its addresses over a pipe instead.
  tavrine::StartAddresses addresses = tavrine::takeProgramAddresses(argc, argv);
  {
    tavrine::StartAddresses handed = tavrine::takeHandedOverAddresses();
    for (auto& address : handed.addresses) addresses.addresses.push_back(std::move(address));
    addresses.refused.insert(addresses.refused.end(), handed.refused.begin(), handed.refused.end());
  }
  // A core dump would hold the identity's signing key and the stores'
  // records (in leveldb's buffers too, beyond any one allocation's reach):
  // the process is not dumpable. Its own /proc files stay its own.
  ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  tavrine::limitHeapArenas();
  QApplication app(argc, argv);
  QApplication::setApplicationName("Tavrine");
  // The desktop entry the windows belong to (the window's class, "Tavrine",
  // is the entry's StartupWMClass).
  QGuiApplication::setDesktopFileName(QStringLiteral("io.tavrine.Tavrine"));
  // Before any language or country is named.
  tavrine::adoptEnvironmentLocale();
  platform::rx::bindMainSchedulerToQt();

  int quitAfterMs = -1;
  QString screenshot;
  std::string repairStore, repairFile;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--quit-after") == 0 && i + 1 < argc) {
      quitAfterMs = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      screenshot = QString::fromLocal8Bit(argv[++i]);
    } else if (std::strcmp(argv[i], "--wait-for-pid") == 0 && i + 1 < argc) {
      tavrine::waitForProcessToEnd(std::atoll(argv[++i]));
    } else if (std::strcmp(argv[i], "--repair-store") == 0 && i + 1 < argc) {
      repairStore = argv[++i];
    } else if (std::strcmp(argv[i], "--repair-file") == 0 && i + 1 < argc) {
      repairFile = argv[++i];
    }
  }
  // A data folder another user made, or others may write in, is never used:
  // they could rename or swap what lies in it.
  if (auto status = tavrine::refuseUnsafeDataFolders({quitAfterMs, screenshot, std::nullopt, addresses})) return *status;
  // A relative data folder is the one below the folder Tavrine was started
  // in, named in full from here on (for a start again by Retry too).
  if (const char* named = std::getenv("TAVRINE_DATA_DIR"); named && *named && named[0] != '/') {
    const auto whole = platform::fs::dataDir();
    qInfo("TAVRINE_DATA_DIR names the folder %s relative to the folder Tavrine was started in: the data folder is %s",
          named, whole.c_str());
    setenv("TAVRINE_DATA_DIR", whole.c_str(), 1);
  }
  // Data an earlier version (or a wide umask) left readable by others is the
  // user's alone again before anything reads it.
  const auto tightened = platform::fs::tightenDataFolders();
  if (!tightened.empty()) {
    qInfo("data folder: %zu files and folders were readable by other users; now 0600 (files) and 0700 (folders)",
          tightened.size());
    for (std::size_t i = 0; i < tightened.size() && i < 20; ++i) qInfo("  %s", tightened[i].c_str());
  }

  // Only a store of this data folder is repaired: a folder named otherwise is ignored.
  std::optional<platform::docdb::StoreDamage> repair;
  if (!repairStore.empty()) {
    repair = tavrine::storeToRepair(repairStore, repairFile);
    if (!repair) qWarning("not a store of the data folder, not repaired: %s", repairStore.c_str());
  }

  // A data folder another Tavrine has open, or data that cannot be read: the
  // user is told in a message of its own, and nothing is built over it.
  if (auto status = tavrine::openDataFolderOrExplain({quitAfterMs, screenshot, repair, addresses})) return *status;

  // The alerts' links go where the program's other links go: the desktop, or a message to copy them from.
  tavrine::setLinkOpener([](const std::string& url) { tavrine::ExternalLinkOpenerImpl().open(url); });
  tavrine::AppDelegate::didFinishLaunching([] { return tavrine::DIFactory::shared()->makeNotificationHandler(); });
  auto factory = tavrine::DIFactory::shared();
  factory->accounts().registerAccountScenes();
  factory->exports().registerExportScenes();
  factory->git().registerProgressScene();
  factory->registerAuxiliaryScenes();
  factory->keyPages().registerScreenshotScene();
  tavrine::MainWindow::setRootFactory([factory] { return factory->makeMainViewController(); });

  // Closing the last main window ends the program, not closing the last window.
  QApplication::setQuitOnLastWindowClosed(false);
  auto* window = tavrine::MainWindow::open(nullptr);
  if (const auto* plugin = tavrine::AppBundleLoaderImpl::loadedPlugin()) {
    qInfo("plug-in loaded: %s", plugin->pluginName());
  } else {
    qWarning("plug-in not loaded (%s), the toolbar has no search item",
             tavrine::AppBundleLoaderImpl::whyNotLoaded().c_str());
  }
  qInfo("main window shown: %s", qPrintable(window->windowTitle()));
  // The program's addresses, from this start or handed over by a later one.
  tavrine::setAddressHandler(
      [auth = factory->firebaseAuth](const std::string& address) { tavrine::openProgramAddress(auth.get(), address); });
  for (const auto& address : addresses.addresses) tavrine::openProgramAddress(factory->firebaseAuth.get(), address);
  for (const std::size_t length : addresses.refused) {
    qInfo("an address this start was given was refused");
    tavrine::tellAddressRefused(length);
  }
  tavrine::driveOnceRunning(window, driver);
  if (quitAfterMs >= 0) tavrine::quitAfterFirstScreen(quitAfterMs, screenshot);
  int rc = app.exec();
  tavrine::AppDelegate::willTerminate();
  // The windows go before the plug-in whose widgets they hold is unloaded.
  for (auto* w : tavrine::MainWindow::openMainWindows()) delete w;
  tavrine::MainWindow::setRootFactory(nullptr);
  tavrine::SceneRouter::unregisterAll();
  tavrine::AppBundleLoaderImpl::unloadPlugin();
  // Nothing still under way calls into what the process's end takes down.
  factory->endBackgroundWork();
  tavrine::endStoreChecks();
  // Work still arriving from other threads waits in the main scheduler's own queue, never run.
  platform::rx::unbindMainSchedulerFromQt();
  qInfo("quit cleanly");
  return rc;
}

}  // namespace tavrine
