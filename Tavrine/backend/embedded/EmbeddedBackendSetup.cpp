/*
 * Decides whether this process serves its own backend and, if so, builds one and attaches it to
 * the in-process client. Request proof defaults are set in either case, host defaults only once
 * the embedded backend is chosen. Settings, identity callbacks, store and file services are
 * gathered first, the message sender is started if it has a channel, and the attach comes last.
 * When the settings file is refused, the client is marked unavailable and none of this is built.
 */
#include "Tavrine/backend/embedded/EmbeddedBackendSetup.h"

#include <iostream>

#include "Tavrine/backend/keys/ProgramKeyTransfer.h"
#include "Tavrine/backend/embedded/EmbeddedAccessRules.h"
#include "Tavrine/shared/BuildSettings.h"
#include "Tavrine/shared/ProcessSettings.h"
#include "platform/backend/Backend.h"
#include "platform/backend/DocdbBackendStore.h"
#include "platform/backend/InProcessBackendClient.h"
#include "platform/backend/OutboxSender.h"
#include "platform/crypto/Crypto.h"
#include "platform/filestore/FileStoreImpl.h"
#include "platform/identity/IdentityService.h"
#include "platform/remote/ServerSettings.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

namespace {

constexpr const char* kGroups[] = {"production.", "development."};
constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

void defaultTo(const std::string& name, const std::string& value) {
  // A value already in the build settings wins, name by name: a group that sets only its proof key
  // keeps it and gets the generated phrase.
  if (!BuildSettings::value(name)) setProcessDefaultSetting(name, value);
}

// The outbox sender of the backend attached last; the one before stops as it goes.
platform::Mutex runningSenderMutex;
std::shared_ptr<platform::backend::OutboxSender> runningSender GUARDED_BY(runningSenderMutex);

}  // namespace

bool usesEmbeddedBackend() {
  try {
    if (platform::remote::configuredServer()) return false;
  } catch (const std::exception&) {
    return false;  // a server is named, only its certificate is missing
  }
  for (const char* group : kGroups) {
    auto host = BuildSettings::value(std::string(group) + "backendHost");
    // An unset, empty or embedded host leaves the answer open. One other host in either group is
    // enough for a no, whichever group is in use.
    if (host && !host->empty() && *host != platform::backend::kEmbeddedBackendHost) return false;
  }
  return true;
}

void startEmbeddedBackend(platform::backend::InProcessBackendClient& client,
                          std::shared_ptr<platform::identity::IdentityService> identity,
                          std::shared_ptr<platform::docdb::Database> db,
                          std::shared_ptr<platform::http::HttpClient> network, const std::filesystem::path& outbox) {
  // This system's backend knows its callers by their ID tokens; the request
  // proof the clients add is then a secret of this run, unless the settings set one.
  const std::string proofKey = platform::crypto::randomString(32, kAlphabet);
  const std::string proofPhrase = platform::crypto::randomString(32, kAlphabet);
  for (const char* group : kGroups) {
    const std::string g(group);
    defaultTo(g + "requestProofKey", proofKey);
    defaultTo(g + "requestProofPassPhrase", proofPhrase);
  }
  if (!usesEmbeddedBackend()) return;
  // Comes after the check above, which reads these same settings. The value written is the one
  // that check accepts, so later calls still answer yes.
  for (const char* group : kGroups) defaultTo(std::string(group) + "backendHost", std::string(platform::backend::kEmbeddedBackendHost));
  defaultTo("development.chatGptAllowOrigin", std::string(platform::backend::kEmbeddedBackendHost));

  platform::backend::BackendSettings settings;
  const auto file = platform::backend::defaultBackendSettingsFile();
  try {
    settings = platform::backend::loadBackendSettings(file);
  } catch (const std::exception& e) {
    // Secrets that others could read are not used; every backend call says why.
    std::cerr << "tavrine: the backend is not started: " << e.what() << "\n";
    client.setUnavailable(std::string("the backend's settings are refused: ") + e.what());
    return;
  }
  platform::backend::BackendServices services;
  services.verifyIdToken = [identity](const std::string& token) { return identity->verifyIdToken(token).uid; };
  services.verifiedEmail = [identity](const std::string& token) {
    const auto account = identity->lookup(token);
    // An unverified address is reported like a missing one, as an empty string.
    return account.emailVerified && account.email ? *account.email : std::string();
  };
  services.deleteAccount = [identity](const std::string& token) { identity->deleteAccount(token); };
  // Its writes are the service's, as the team server's backend's are.
  services.store = std::make_shared<platform::backend::DocdbBackendStore>(openBackendServiceClient(std::move(db)));
  services.http = std::move(network);
  services.files = std::make_shared<platform::filestore::FileStoreImpl>();
  services.keyTransfer = std::make_shared<ProgramKeyTransfer>();
  // Uses services.http because network was moved from above, and copies the settings because the
  // backend takes them over below.
  auto sender = std::make_shared<platform::backend::OutboxSender>(settings, services.http, outbox,
                                                                  platform::backend::OutboxSender::Options{});
  // A sender without any channel is dropped unstarted at the end of this function, and
  // runningSender keeps what it held.
  if (sender->canSendEmail() || sender->canSendSms()) {
    sender->start(std::chrono::seconds(5));
    platform::MutexLock lock(runningSenderMutex);
    runningSender = sender;
  }
  // Moves settings and services away, so nothing after this may use them.
  client.attach(std::make_shared<platform::backend::Backend>(std::move(settings), std::move(services)));
}

}  // namespace tavrine
