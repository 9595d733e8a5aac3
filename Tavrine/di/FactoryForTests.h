#pragma once
// A factory over a fresh embedded database, backend and identity service in a
// temporary folder of its own, for the builder tests.

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Tavrine/di/DIFactory.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/cloud/RemoteConfigSource.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/InMemoryUserDefaults.h"
#include "testsupport/TestSupport.h"

namespace tavrine::test {

// The options of a factory over a fresh embedded database, backend and identity
// service in `dir`.
inline DIFactory::Options builderTestOptions(const std::filesystem::path& dir) {
  DIFactory::Options options;
  options.db = platform::docdb::Database::open({dir / "cache", platform::docdb::EmbeddedBackend::open(dir / "backend")});
  options.remoteConfigSource = std::make_shared<platform::cloud::InMemoryRemoteConfigSource>();
  options.userDefaults = std::make_shared<platform::prefs::InMemoryUserDefaults>();
  options.keychain = std::make_shared<platform::prefs::InMemoryKeychain>();
  platform::identity::EmbeddedIdentityOptions identity;
  identity.folder = dir / "identity";
  identity.hashCost = platform::identity::PasswordHashCost::minimum();
  options.identityService = std::make_shared<platform::identity::EmbeddedIdentityService>(identity);
  options.embeddedAccessRules = false;
  return options;
}

// `adjust` may change the options first (a fake service, say).
inline std::shared_ptr<DIFactory> makeBuilderTestFactory(const std::string& folderName,
                                                         const std::function<void(DIFactory::Options&)>& adjust = {}) {
  auto options = builderTestOptions(makeTempDir(folderName));
  if (adjust) adjust(options);
  return DIFactory::make(options);
}

// The settings of Ada, signed in as the owner of organisation "o1" ("Acme")
// with its project "p1" ("App") chosen, as the program keeps them.
template <class Settings>
void saveOwnerOfAcmeSignedIn(Settings& settings, const std::string& lastName = {}) {
  auto ada = UserViewModel::initEmpty();
  ada.id = "ada";
  ada.firstName = "Ada";
  ada.lastName = lastName;
  ada.email = "ada@example.org";
  settings.saveSignedInUser(ada);
  MembershipViewModel owner;
  owner.id = "m-ada";
  owner.userId = "ada";
  owner.orgId = "o1";
  owner.role = TavrineRole::owner;
  owner.invitationStatus = InvitationStatus::accepted;
  settings.saveMemberships({owner});
  auto org = OrganizationViewModel::initEmpty();
  org.id = "o1";
  org.name = "Acme";
  settings.saveSelectedOrganization(org);
  auto project = ProjectViewModel::makeEmpty();
  project.id = "p1";
  project.name = "App";
  project.organizationId = "o1";
  settings.saveSelectedProject(project);
}

}  // namespace tavrine::test
