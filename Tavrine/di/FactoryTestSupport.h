#pragma once
// A factory over a fresh embedded database, backend and identity service in a
// temporary folder of its own, for the builder tests.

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

inline std::shared_ptr<DIFactory> makeBuilderTestFactory(const std::string& folderName) {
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
  return DIFactory::make(options);
}

}  // namespace tavrine::test
