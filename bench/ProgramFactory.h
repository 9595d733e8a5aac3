#pragma once
// The program's factory for the benches that run its screens: an embedded
// database and backend in a folder of the bench's, the settings in a file
// there as the program keeps them, and a signed-in owner of organisation "O".
#include <filesystem>
#include <memory>

#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/members/TavrineRoles.h"
#include "platform/cloud/RemoteConfigSource.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/UserDefaultsImpl.h"

namespace bench {

// `backend`: another folder's backend (a member's client over the same data).
inline std::shared_ptr<tavrine::DIFactory> programFactory(const std::filesystem::path& dir,
                                                         const std::filesystem::path& backend = {}) {
  namespace docdb = platform::docdb;
  tavrine::DIFactory::Options options;
  options.db = docdb::Database::open(
      {dir / "cache", docdb::EmbeddedBackend::open(backend.empty() ? dir / "backend" : backend)});
  options.remoteConfigSource = std::make_shared<platform::cloud::InMemoryRemoteConfigSource>();
  // A file, as the program's: the last sync's date outlives the process.
  options.userDefaults = std::make_shared<platform::prefs::UserDefaultsImpl>(dir / "defaults.json");
  options.keychain = std::make_shared<platform::prefs::InMemoryKeychain>();
  platform::identity::EmbeddedIdentityOptions identity;
  identity.folder = dir / "identity";
  identity.hashCost = platform::identity::PasswordHashCost::minimum();
  options.identityService = std::make_shared<platform::identity::EmbeddedIdentityService>(identity);
  return tavrine::DIFactory::make(options);
}

// User "U", owner of organisation "O", with `project` (of "O") selected.
inline void signInOwner(tavrine::DIFactory& factory, tavrine::ProjectViewModel project) {
  using namespace tavrine;
  auto& settings = *factory.userSettingsProvider;
  UserViewModel user = UserViewModel::initEmpty();
  user.id = "U";
  settings.saveSignedInUser(user);
  MembershipViewModel member;
  member.id = "M";
  member.userId = "U";
  member.orgId = "O";
  member.role = TavrineRole::owner;
  settings.saveMemberships({member});
  OrganizationViewModel org = OrganizationViewModel::initEmpty();
  org.id = "O";
  settings.saveSelectedOrganization(org);
  project.organizationId = "O";
  settings.saveSelectedProject(project);
}

}  // namespace bench
