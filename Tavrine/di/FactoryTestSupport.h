#pragma once
// A factory over a fresh embedded database, backend and identity service in a
// temporary folder of its own, for the builder tests.

#include <functional>
#include <memory>
#include <string>

#include "Tavrine/di/DIFactory.h"
#include "platform/cloud/RemoteConfigSource.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/InMemoryUserDefaults.h"
#include "testsupport/TestSupport.h"

namespace tavrine::test {

// `adjust` may change the options first (a fake service, say).
inline std::shared_ptr<DIFactory> makeBuilderTestFactory(const std::string& folderName,
                                                         const std::function<void(DIFactory::Options&)>& adjust = {}) {
  const auto dir = makeTempDir(folderName);
  DIFactory::Options options;
  options.db = platform::docdb::Database::open({dir / "cache", platform::docdb::EmbeddedBackend::open(dir / "backend")});
  options.remoteConfigSource = std::make_shared<platform::cloud::InMemoryRemoteConfigSource>();
  options.userDefaults = std::make_shared<platform::prefs::InMemoryUserDefaults>();
  options.keychain = std::make_shared<platform::prefs::InMemoryKeychain>();
  platform::identity::EmbeddedIdentityOptions identity;
  identity.folder = dir / "identity";
  identity.hashCost = platform::identity::PasswordHashCost::minimum();
  options.identityService = std::make_shared<platform::identity::EmbeddedIdentityService>(identity);
  if (adjust) adjust(options);
  return DIFactory::make(options);
}

}  // namespace tavrine::test
