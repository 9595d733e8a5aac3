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

#include <gtest/gtest.h>

#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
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

  // Hands the references, queue and last-sync store to a wiring's inputs.
  template <class Inputs>
  void fill(Inputs& in) const {
    in.networkQueue = networkQueue;
    in.database = reference;
    in.remoteSync = remoteSync;
  }
};

// The settings tests' scope, permissions and fixed ids, as a wiring's list inputs.
template <class Inputs>
void fillListScope(Inputs& in) {
  in.listSettings = std::make_shared<SettingsScope>();
  in.listPermissions = std::make_shared<SettingsPermissions>();
  in.entityIdGenerator = std::make_shared<FixedIds>();
}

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

// What a list adapter is built over, beside its records.
struct ListAdapterInputs {
  platform::rx::SchedulerPtr genericScheduler;
  platform::rx::SchedulerPtr networkScheduler;
  std::shared_ptr<UserSettingsProvider> settings;
  std::shared_ptr<PermissionResolver> permissions;
};

// Two list adapters of two calls: new, over the one record provider and the
// inputs given, and nothing of the list state shared, as the list base starts.
template <class Adapter, class Provider>
void expectNewListAdapters(const std::shared_ptr<Adapter>& first, const std::shared_ptr<Adapter>& second,
                           const Provider& provider, const ListAdapterInputs& in) {
  SCOPED_TRACE(typeid(Adapter).name());
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second);
  EXPECT_EQ(first->primaryDataProvider, provider);
  EXPECT_EQ(second->primaryDataProvider, provider);
  EXPECT_EQ(first->genericScheduler, in.genericScheduler);
  EXPECT_EQ(first->networkScheduler, in.networkScheduler);
  EXPECT_EQ(first->userSettingsProvider, in.settings);
  EXPECT_EQ(first->permissionResolver, in.permissions);
  EXPECT_NE(first->activeItemIds, second->activeItemIds);
  EXPECT_TRUE(first->activeItemIds->empty());
  EXPECT_TRUE(first->activeItemIds->allowsMultiSelection);
  EXPECT_EQ(first->filteringMethodRelay.value(), FilteringMethod::none);
  EXPECT_FALSE(first->ephemeralEntityRelay.value().has_value());
  EXPECT_FALSE(first->validFormRelay.value().isFormValid);
  EXPECT_EQ(first->interactionStatus, UserInteractionStatus::notAllowed);
  EXPECT_EQ(first->workflow(), ViewWorkflow::manageEntity);
  EXPECT_TRUE(first->isInitialLoad);
  EXPECT_TRUE(first->previouslySelectedEntityIds.empty());
}

}  // namespace tavrine::test
