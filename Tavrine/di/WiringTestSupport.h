#pragma once
// What the wirings' tests build their inputs from, by hand: the record
// references a wiring's providers are made over (a store of the test's own in
// a temporary folder, which nothing reads unless the test does), and builders
// that count their calls. The settings scope, permissions and ids are those of
// the settings tests (SettingsTestSupport.h).

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/settings/SettingsTestSupport.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "platform/cloud/CrashReporterRecorder.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/InMemoryUserDefaults.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/Scheduler.h"
#include "testsupport/TestSupport.h"

namespace tavrine::test {

// The record references of a wiring's providers, with the network queue and
// last-sync store they are made with.
struct WiringRecords {
  explicit WiringRecords(const std::string& folderName) : dir(makeTempDir(folderName)) {}

  std::filesystem::path dir;
  std::shared_ptr<platform::docdb::Database> db =
      platform::docdb::Database::open({dir / "cache", platform::docdb::EmbeddedBackend::open(dir / "backend")});
  std::shared_ptr<FirestoreReference> reference = std::make_shared<FirestoreReference>(db);
  std::shared_ptr<platform::rx::DispatchQueue> networkQueue =
      platform::rx::DispatchQueue::serial("io.tavrine.queue.network");
  std::shared_ptr<FakeRemoteSync> remoteSync = std::make_shared<FakeRemoteSync>();
};

inline platform::rx::SchedulerPtr now() { return platform::rx::ImmediateScheduler::instance(); }

// A builder that counts its calls in `calls` and hands out what `make` makes
// (none without it).
template <class T>
std::function<std::shared_ptr<T>()> counting(int& calls, std::function<std::shared_ptr<T>()> make = {}) {
  return [&calls, make = std::move(make)]() -> std::shared_ptr<T> {
    ++calls;
    return make ? make() : nullptr;
  };
}

// The program's user settings over defaults and a keychain in memory, nothing stored yet.
inline std::shared_ptr<AppUserSettingsProvider> inMemoryAppSettings() {
  return std::make_shared<AppUserSettingsProvider>(
      platform::rx::DispatchQueue::serial("io.tavrine.queue.user_settings"),
      std::make_shared<platform::prefs::InMemoryUserDefaults>(), std::make_shared<platform::prefs::InMemoryKeychain>(),
      std::make_shared<TavrineLogger>(std::make_shared<platform::cloud::CrashReporterRecorder>()));
}

// Keeps the addresses it is asked to open.
struct RecordedLinks : ExternalLinkOpener {
  std::vector<std::string> opened;
  void open(const std::string& url) override { opened.push_back(url); }
};

}  // namespace tavrine::test
