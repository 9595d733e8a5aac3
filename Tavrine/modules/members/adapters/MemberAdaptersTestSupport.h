/*
 * Gives the adapters' tests controllable inputs in place of the signed-in session, the access
 * rules and the avatar drawing, and a small organisation kept in a test backend. A test pushes a
 * user, an organisation and a project into the session fake, then either hands ready-made members
 * straight to an adapter or writes documents that the real providers read and join. The join
 * shares its membership and user providers with the fixture, so a change saved through the fixture
 * goes through the same provider object that the join reads from.
 */
#pragma once
// Fakes and a stored organisation for the member adapters' tests.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/members/MembershipProvider2.h"
#include "Tavrine/members/TavrineRoles.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/members/providers/ProjectMemberProviders.h"
#include "Tavrine/shared/AvatarGenerator.h"
#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/users/UserProvider.h"
#include "platform/images/ImageCodecImpl.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/ReplaySubject.h"

namespace tavrine::membertest {

namespace rx = platform::rx;
namespace docdb = platform::docdb;

// The user has a value from the start, the empty one, while organisation and project stay silent
// until something is pushed. Both subjects replay their latest value, so an adapter bound after
// select() still receives the selection.
struct Settings : UserSettingsProvider {
  rx::BehaviorRelay<UserViewModel> user{UserViewModel::initEmpty()};
  rx::ReplaySubject<OrganizationViewModel> org{1};
  rx::ReplaySubject<ProjectViewModel> project{1};
  rx::Observable<UserViewModel> signedInUser() const override { return user.asObservable(); }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override { return org.asObservable(); }
  rx::Observable<ProjectViewModel> selectedProject() const override { return project.asObservable(); }
  // Neither this stream nor the next one emits or completes, so code that combines them with
  // others waits forever instead of seeing an empty map.
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::never();
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::never();
  }
  // Signs `userId` in and selects the organisation and the project.
  void select(const std::string& userId, const std::string& orgId, const std::string& projectId) {
    // Only the ids are filled in; every other field keeps its empty default. The project goes out
    // last, so a subscriber reacting to it finds the user and the organisation already set.
    auto u = UserViewModel::initEmpty();
    u.id = userId;
    user.accept(u);
    auto o = OrganizationViewModel::initEmpty();
    o.id = orgId;
    org.onNext(o);
    auto p = ProjectViewModel::makeEmpty();
    p.id = projectId;
    project.onNext(p);
  }
};

// Reading is always allowed, and mayWrite answers both write questions for every entity type,
// project and organisation. It is a plain flag that is read at each call: changing it notifies
// nobody, so set it before the code under test asks. membershipReady() is silent until the test
// pushes into ready.
struct Resolver : PermissionResolver {
  rx::ReplaySubject<bool> ready{1};
  bool mayWrite = true;
  rx::Observable<bool> membershipReady() const override { return ready.asObservable(); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return mayWrite; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return mayWrite; }
};

class OneColourAvatars : public AvatarGenerator {
 public:
  AvatarImage generateAvatar(std::string_view) const override {
    AvatarImage a;
    a.width = a.height = 2;
    // Two by two pixels at four bytes each make 16 bytes, so the buffer agrees with the width and
    // height set above.
    a.rgba.assign(16, 200);
    return a;
  }
};

inline ProjectMemberViewModel member(const std::string& userId, const std::string& first, const std::string& projectId,
                                     TavrineRole role = TavrineRole::translator,
                                     InvitationStatus status = InvitationStatus::accepted) {
  ProjectMemberViewModel m;
  // The id joins user and project: user u1 in project p2 becomes m-u1-p2. One person can therefore
  // have several memberships with distinct ids, as the tests of duplicate people need, while the
  // same pair gives the same id again.
  m.id = "m-" + userId + "-" + projectId;
  m.userId = userId;
  m.firstName = first;
  m.lastName = "Stone";
  m.email = userId + "@example.org";
  m.projectId = projectId;
  // The same organisation id that saveMembership writes; a test that mixes the two has to select
  // o1 as well.
  m.orgId = "o1";
  m.role = role;
  m.invitationStatus = status;
  return m;
}

// Users and memberships in a test backend, with the providers that read them.
struct StoredOrganisation {
  void writeUser(const std::string& id, const std::string& first) {
    auto u = UserViewModel::initEmpty();
    u.id = id;
    u.firstName = first;
    u.lastName = "Stone";
    u.firebaseUserId = "fb-" + id;
    // Writes the document directly, past the user provider, in the dictionary form that the model
    // itself produces.
    client.db->collection("users").document(id).setData(u.toDbModel().toDictionary());
  }
  void writeMembership(const std::string& id, const std::string& user, const std::string& org,
                       const std::string& project, InvitationStatus status,
                       TavrineRole role = TavrineRole::translator) {
    // The fields are spelled out by hand rather than taken from a model, so names and encodings
    // have to stay in step with what the membership provider decodes: the role as its raw string,
    // the status as its integer value. Unlike saveMembership, this takes any organisation, status
    // and role, which makes it the way to store pending invitations or owners.
    client.db->collection("membership")
        .document(id)
        .setData({{"userId", user},
                  {"orgId", org},
                  {"projectId", project},
                  {"role", std::string(toRaw(role))},
                  {"invitationStatus", static_cast<int>(status)},
                  {"isDeleted", false},
                  {"creationDate", docdb::Timestamp(5, 0)},
                  {"modifiedDate", docdb::Timestamp(5, 0)}});
  }
  // Saved through the shared provider, so its live readers read again.
  void saveMembership(const std::string& id, const std::string& user, const std::string& project) {
    MembershipViewModel m;
    m.id = id;
    m.userId = user;
    m.orgId = "o1";
    m.projectId = project;
    m.role = TavrineRole::translator;
    m.invitationStatus = InvitationStatus::accepted;
    // Later than the 5 that writeMembership stores, so saving over a document written there also
    // moves its dates forward.
    m.creationDate = m.modifiedDate = docdb::Timestamp(6, 0);
    // The subscription has to stay alive while the next line waits for the first event. The method
    // therefore returns only after the save has reported a value, or after the wait has given up.
    test::Events<MembershipViewModel> saved(memberships->save(m).asObservable());
    test::eventually([&] { return !saved.values().empty(); });
  }

  // Members are initialised in the order of their declaration, and each one here uses those above
  // it: the client comes from the backend, the providers take their queue and collections from the
  // client, and the join takes both providers. Keep that order when adding a member.
  test::Backend backend;
  test::Client client = backend.client("carol");
  // Aliases an empty shared_ptr, so the pointer refers to the shared instance without owning it
  // and never tries to delete it.
  std::shared_ptr<const LanguageProvider> languages{std::shared_ptr<void>(), &LanguageProviderImpl::shared()};
  std::shared_ptr<MembershipProvider2> memberships = std::make_shared<MembershipProvider2>(
      client.networkQueue, client.networkScheduler, client.topLevel("membership"),
      std::make_shared<test::FakeRemoteSync>(), languages,
      std::make_shared<PermissionDecoderImpl>(std::make_shared<const TavrineRoles>()));
  std::shared_ptr<UserProvider> users = std::make_shared<UserProvider>(
      client.topLevel("users"), client.networkQueue, client.networkScheduler, std::make_shared<UserBatchCreator>(10));
  // Owned by the provider: a join already running on the network queue uses
  // them while this organisation is being torn down.
  std::shared_ptr<OrgMemberProvider2> orgMembers = std::make_shared<OrgMemberProvider2>(
      client.networkQueue, client.networkScheduler, client.topLevel("membership"),
      std::make_shared<test::FakeRemoteSync>(), memberships, users, std::make_shared<OneColourAvatars>(),
      std::make_shared<platform::images::ImageCodecImpl>(), rx::Observable<UserViewModel>::never());
};

}  // namespace tavrine::membertest
