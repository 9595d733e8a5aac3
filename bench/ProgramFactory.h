#pragma once
// The program's factory for the benches that run its screens: an embedded
// database and backend in a folder of the bench's, the settings in a file
// there as the program keeps them, and a signed-in owner of organisation "O".
// The backend judges writes by the team's access rules, as the program's
// does: the owner signs in to an account of the folder's identity service,
// and the team's records those rules read are in the backend.
#include <QCoreApplication>
#include <QEventLoop>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>

#include "Tavrine/di/AppUserSettings.h"
#include "Tavrine/data/FirestoreReference.h"
#include "Tavrine/di/DIFactory.h"
#include "Tavrine/members/Membership.h"
#include "Tavrine/members/Invitation.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/docdb/DocumentReference.h"
#include "platform/docdb/Status.h"
#include "platform/docdb/Timestamp.h"
#include "platform/cloud/RemoteConfigSource.h"
#include "platform/docdb/Database.h"
#include "platform/docdb/EmbeddedBackend.h"
#include "platform/identity/Auth.h"
#include "platform/identity/EmbeddedIdentityService.h"
#include "platform/identity/User.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/UserDefaultsImpl.h"
#include "platform/rx/RxError.h"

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
  // One identity service per backend: a member's client over another
  // folder's backend signs in to that folder's accounts.
  identity.folder = (backend.empty() ? dir : backend.parent_path()) / "identity";
  identity.hashCost = platform::identity::PasswordHashCost::minimum();
  options.identityService = std::make_shared<platform::identity::EmbeddedIdentityService>(identity);
  return tavrine::DIFactory::make(options);
}

// Runs `start` and turns the event loop until its completion is called;
// a bench that cannot set up what it measures stops loudly, not in a hang.
template <typename Start>
void awaitOrExit(const char* what, Start start) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto failure = std::make_shared<std::string>();
  start([done, failure](std::string error) {
    *failure = std::move(error);
    done->store(true);
  });
  while (!done->load()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  if (!failure->empty()) {
    std::fprintf(stderr, "bench: %s failed: %s\n", what, failure->c_str());
    std::exit(2);
  }
}

// User "U", owner of organisation "O", with `project` (of "O") selected,
// signed in to the account of the identity service the factory's folder (or
// its backend's) holds. A new folder's backend gets the records the team's
// access rules read, written as the program writes them on a sign-up and a
// new organisation and project: the user, the organisation, its owner's
// membership and the project.
inline void signInOwner(tavrine::DIFactory& factory, tavrine::ProjectViewModel project) {
  using namespace tavrine;
  const std::string email = "owner@bench.invalid", password = "bench-owner-password";
  auto auth = factory.firebaseAuth;
  bool created = false;
  awaitOrExit("signing the owner in", [&](auto done) {
    auth->signIn(email, password, [auth, email, password, &created, done](auto result, std::exception_ptr) {
      if (result) return done("");
      // No account yet: a new folder.
      created = true;
      auth->createUser(email, password, [done](auto, std::exception_ptr error) {
        done(error ? platform::rx::errorMessage(error) : "");
      });
    });
  });
  const std::string uid = auth->currentUser()->uid();
  project.organizationId = "O";
  if (created) {
    auto& db = *factory.firestoreReference->firestoreDb;
    const auto now = platform::docdb::Timestamp::now();
    UserDbModel user;
    user.id = "U";
    user.email = email;
    user.firebaseUserId = uid;
    user.firstName = "Bench";
    user.lastName = "Owner";
    user.creationDate = user.modifiedDate = now;
    user.createdBy = user.modifiedBy = "U";
    OrganizationDbModel org;
    org.id = "O";
    org.name = "O";
    org.creationDate = org.modifiedDate = now;
    org.createdBy = org.modifiedBy = "U";
    MembershipDbModel member;
    member.id = "M";
    member.userId = "U";
    member.orgId = "O";
    member.role = std::string(toRaw(TavrineRole::owner));
    member.invitationStatus = static_cast<std::int64_t>(InvitationStatus::accepted);
    member.creationDate = member.modifiedDate = now;
    member.createdBy = member.modifiedBy = "U";
    ProjectDbModel stored = project.toDbModel();
    stored.creationDate = stored.modifiedDate = now;
    stored.createdBy = stored.modifiedBy = "U";
    // One at a time: each is judged by the ones before it.
    using Record = std::pair<std::string, platform::docdb::Map>;
    for (const Record& record : {Record{"users/U", user.toDictionary()}, Record{"organizations/O", org.toDictionary()},
                                 Record{"membership/M", member.toDictionary()},
                                 Record{"projects/" + project.id, stored.toDictionary()}})
      awaitOrExit(("writing " + record.first).c_str(), [&](auto done) {
        db.document(record.first).setData(record.second, [done](const platform::docdb::Status& s) {
          done(s.ok() ? "" : s.message());
        });
      });
  }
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
  settings.saveSelectedProject(project);
}

}  // namespace bench
