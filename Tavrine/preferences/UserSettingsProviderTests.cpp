/*
 * Runs the settings provider against in-memory stores, a real serial queue and a recording crash
 * reporter. Saves are handed to that queue, so a test calls drain before it looks at what a
 * subscriber received or at what lies in the stores. Results are checked through the provider's
 * getters, its observables, or the raw defaults and keychain when the stored form itself matters.
 * The small record types and their codings take the place of the real ones through the provider's
 * template parameter.
 */
#include "Tavrine/preferences/UserSettingsProvider.h"

#include <gtest/gtest.h>

#include "platform/cloud/CrashReporterRecorder.h"
#include "platform/prefs/InMemoryKeychain.h"
#include "platform/prefs/InMemoryUserDefaults.h"
#include "Tavrine/preferences/SortingPreference.h"

using namespace tavrine;
namespace plist = platform::plist;

namespace {

// Small stand-ins for the records of other areas, coded by their ids.
struct Org {
  std::string id;
  static Org initEmpty() { return Org{}; }
  friend bool operator==(const Org&, const Org&) = default;
};
// Tests build this by position, so the field order matters: Proj{"p1", "o1", "one"} is id,
// organization, name. The defaulted equality compares the name too, which is how a replaced
// project is told from its older copy with the same id.
struct Proj {
  std::string id;
  std::string organizationId;
  std::string name;
  static Proj makeEmpty() { return Proj{}; }
  friend bool operator==(const Proj&, const Proj&) = default;
};
// Has no equality operator, so the folder test compares the path alone.
struct Folder {
  std::string projectId;
  std::string templateId;
  std::string path;
};
// The type bundle that the provider is instantiated with. Organization, User and Membership are
// all Org, so a single coding serves the three.
struct Types {
  using Organization = Org;
  using Project = Proj;
  using User = Org;
  using Membership = Org;
  using SortAndOrder = std::string;
  using PermissionGrantedFolder = Folder;
  static std::string defaultSortAndOrder() { return "alphabetically ascending"; }
};

}  // namespace

// The codings are specialised before the provider is instantiated for these types, since an
// explicit specialisation has to be declared before its first implicit use.
template <>
struct plist::Coding<Org> {
  static Value encode(const Org& o) {
    KeyedEncoder e;
    e.encode("id", o.id);
    return std::move(e).finish();
  }
  static Org decode(const Value& v) { return Org{KeyedDecoder(v).decode<std::string>("id")}; }
};
template <>
struct plist::Coding<Proj> {
  static Value encode(const Proj& p) {
    KeyedEncoder e;
    e.encode("id", p.id);
    e.encode("organizationId", p.organizationId);
    e.encode("name", p.name);
    return std::move(e).finish();
  }
  static Proj decode(const Value& v) {
    KeyedDecoder d(v);
    return Proj{d.decode<std::string>("id"), d.decode<std::string>("organizationId"), d.decode<std::string>("name")};
  }
};
template <>
struct plist::Coding<Folder> {
  static Value encode(const Folder& f) {
    KeyedEncoder e;
    e.encode("projectId", f.projectId);
    e.encode("templateId", f.templateId);
    e.encode("path", f.path);
    return std::move(e).finish();
  }
  static Folder decode(const Value& v) {
    KeyedDecoder d(v);
    return Folder{d.decode<std::string>("projectId"), d.decode<std::string>("templateId"), d.decode<std::string>("path")};
  }
};

namespace {

using Provider = UserSettingsProviderImpl<Types>;
namespace keys = user_settings_keys;

// Each test gets a fresh fixture, so no stored value, token or crash line carries over from one
// test to the next.
class UserSettingsTest : public ::testing::Test {
 protected:
  std::shared_ptr<platform::rx::DispatchQueue> queue = platform::rx::DispatchQueue::serial("io.tavrine.queue.user_settings");
  std::shared_ptr<platform::prefs::InMemoryUserDefaults> defaults = std::make_shared<platform::prefs::InMemoryUserDefaults>();
  std::shared_ptr<platform::prefs::InMemoryKeychain> keychain = std::make_shared<platform::prefs::InMemoryKeychain>();
  std::shared_ptr<platform::cloud::CrashReporterRecorder> crash = std::make_shared<platform::cloud::CrashReporterRecorder>();
  // Declared last because members are initialised in declaration order, and this one takes the
  // queue, both stores and the crash recorder.
  std::shared_ptr<Provider> settings =
      std::make_shared<Provider>(queue, defaults, keychain, std::make_shared<TavrineLogger>(crash));
  // The empty job runs behind everything already queued on the serial queue, so when sync returns
  // the earlier saves have finished.
  void drain() { queue->sync([] {}); }
};

}  // namespace

// A project already in the defaults is returned by the getter but is not sent to a subscriber;
// only a save in this session feeds the stream. After that save, later subscribers get the latest
// value.
TEST_F(UserSettingsTest, StreamsStartEmptyAndReplayTheLatestSave) {
  defaults->set(keys::saveSelectedProjectKey, plist::Value(plist::encode(Proj{"old", "o1", ""})));
  std::vector<Proj> seen;
  auto a = settings->observableSelectedProject.subscribe([&](const Proj& p) { seen.push_back(p); });
  drain();
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(settings->selectedProject(), (Proj{"old", "o1", ""}));

  settings->saveSelectedProject(Proj{"p1", "o1", "one"});
  drain();
  std::optional<Provider::ProjectsByOrg> all;
  // There is no drain after this subscription or the next: the replay has to arrive inside
  // subscribe itself. The selected project also shows up in the list of its organization, although
  // no list was saved.
  auto b = settings->observableAllProjects.subscribe([&](const Provider::ProjectsByOrg& d) { all = d; });
  std::optional<Proj> late;
  auto c = settings->observableSelectedProject.subscribe([&](const Proj& p) { late = p; });
  EXPECT_EQ(late, (Proj{"p1", "o1", "one"}));
  ASSERT_TRUE(all);
  EXPECT_EQ(all->at("o1"), (std::vector<Proj>{{"p1", "o1", "one"}}));
}

// Saving a selected project also updates the list of its organization. With a and b stored under
// o1, saving a as "A2" replaces it in place, z goes to the end, and n opens a new list for o3.
TEST_F(UserSettingsTest, ProjectListsReplaceOrAppend) {
  settings->saveAllProjectsUnder("o1", {{"a", "o1", "A"}, {"b", "o1", "B"}});
  settings->saveAllProjectsUnder("o2", {{"c", "o2", "C"}});
  settings->saveSelectedProject(Proj{"a", "o1", "A2"});
  settings->saveSelectedProject(Proj{"z", "o1", "Z"});
  settings->saveSelectedProject(Proj{"n", "o3", "N"});
  // Getters are called straight after the saves, without drain, and still have to see them.
  EXPECT_EQ(settings->allProjectsUnder("o1"), (std::vector<Proj>{{"a", "o1", "A2"}, {"b", "o1", "B"}, {"z", "o1", "Z"}}));
  EXPECT_EQ(settings->allProjectsUnder("o2")->size(), 1u);
  EXPECT_EQ(settings->allProjectsUnder("o3")->size(), 1u);
  EXPECT_FALSE(settings->allProjectsUnder("none"));

  // Bytes that do not decode as the project map. The next save reports the failure and starts from
  // an empty map, so o1 is written and the earlier list of o2 is gone.
  defaults->set(keys::allAccessibleProjectsUnderOrgKey, plist::Value(plist::Bytes{'b', 'a', 'd'}));
  settings->saveAllProjectsUnder("o1", {{"a", "o1", "A"}});
  EXPECT_FALSE(settings->allProjectsUnder("o2"));
  ASSERT_FALSE(crash->lines().empty());
  // The first recorded line has to name both the event and the function that met the bad data,
  // here the save and not the getter called after it.
  EXPECT_NE(crash->lines()[0].find("event: failureToDecodeObject, fileName: "), std::string::npos);
  EXPECT_NE(crash->lines()[0].find("functionName: saveAllProjectsUnder(orgId:allProjects:)"), std::string::npos);
}

TEST_F(UserSettingsTest, OrganizationsFoldersWarningsProvider) {
  std::vector<std::string> order;
  auto a = settings->observableAllOrganizations.subscribe([&](const Provider::Organizations&) { order.push_back("all"); });
  auto b = settings->observableSelectedOrganization.subscribe([&](const Org&) { order.push_back("selected"); });
  settings->saveAllOrganizations({{"x"}, {"y"}, {"x"}});
  settings->saveSelectedOrganization(Org{"z"});
  drain();
  // Saving the list sends "all" once. Saving the selection sends "all" again and then "selected",
  // so subscribers see the updated list before the choice.
  EXPECT_EQ(order, (std::vector<std::string>{"all", "all", "selected"}));
  EXPECT_EQ(settings->selectedOrganization(), Org{"z"});

  settings->savePermissionGrantedFolder(Folder{"p", "t", "/one"});
  settings->savePermissionGrantedFolder(Folder{"p", "t", "/two"});
  drain();
  // Read from the defaults directly, to pin the stored map key: project id and template id joined
  // by "|~|". Both saves give "p|~|t", so the second path replaces the first and one entry
  // remains.
  const auto folders = plist::decode<std::map<std::string, Folder>>(*defaults->data(keys::permissionGrantedFoldersKey));
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_EQ(folders.at("p|~|t").path, "/two");

  EXPECT_FALSE(settings->isDoNotWarnMeAgainSet(DoNotWarnMeAgain::aboutDeeplNotSupportingSomeLanguages));
  settings->saveDoNotWarnMeAgain(DoNotWarnMeAgain::aboutDeeplNotSupportingSomeLanguages);
  // Saving the same warning twice must leave it set, and must not set the other one.
  settings->saveDoNotWarnMeAgain(DoNotWarnMeAgain::aboutDeeplNotSupportingSomeLanguages);
  EXPECT_TRUE(settings->isDoNotWarnMeAgainSet(DoNotWarnMeAgain::aboutDeeplNotSupportingSomeLanguages));
  EXPECT_FALSE(settings->isDoNotWarnMeAgainSet(DoNotWarnMeAgain::aboutGoogleNotSupportingSomeLanguages));

  settings->savePreferredMachineTranslationProvider(MachineTranslationProvider::deepl);
  EXPECT_EQ(settings->preferredMachineTranslationProvider(), MachineTranslationProvider::deepl);
  // A stored text that matches no provider name reads as nothing; the difference in letter case is
  // enough.
  defaults->set(keys::preferredMachineTranslationProviderKey, plist::Value("DeepL"));
  EXPECT_FALSE(settings->preferredMachineTranslationProvider());
}

// The new memberships are sent before the change signal, so a subscriber reacting to the signal
// can already have the new list. The signal is an event and not a state: someone who subscribes
// afterwards is not told of the earlier change.
TEST_F(UserSettingsTest, MembershipsSignalPermissions) {
  std::vector<std::string> order;
  auto a = settings->observableMemberships.subscribe([&](const std::vector<Org>&) { order.push_back("memberships"); });
  auto b = settings->observableDidPermissionsChangeRelay.subscribe([&](bool) { order.push_back("changed"); });
  settings->saveMemberships({{"m1"}});
  drain();
  EXPECT_EQ(order, (std::vector<std::string>{"memberships", "changed"}));
  bool late = false;
  auto c = settings->observableDidPermissionsChangeRelay.subscribe([&](bool) { late = true; });
  drain();
  EXPECT_FALSE(late);
}

TEST_F(UserSettingsTest, TokensLiveInTheKeychainOnly) {
  AuthenticatedUserDetails details;
  details.uid = "u1";
  details.idToken = "id-secret";
  details.refreshToken = "refresh-secret";
  settings->saveAuthenticatedUserDetails(details);
  drain();
  // Decoded from the defaults without the provider, because the getter would merge the tokens back
  // in and hide whether they were written here.
  const auto stored = plist::decode<AuthenticatedUserDetails>(*defaults->data(keys::authenticatedUserDetailsKey));
  EXPECT_FALSE(stored.idToken);
  EXPECT_FALSE(stored.refreshToken);
  EXPECT_EQ(settings->authenticatedUserDetails(), details);

  // Saving nothing signs the user out of both stores: the details go and the keychain item goes
  // with them.
  settings->saveAuthenticatedUserDetails(std::nullopt);
  EXPECT_FALSE(settings->authenticatedUserDetails());
  EXPECT_EQ(keychain->read(keys::authenticatedUserDetailsKey).status, platform::prefs::Keychain::Status::notFound);
}

// Details written with tokens inside the defaults are migrated by the first read. That read
// returns them complete, moves the token to the keychain and rewrites the defaults without it; the
// second read joins the two halves to the same result.
TEST_F(UserSettingsTest, OldDetailsWithTokensMoveThemAtOnce) {
  AuthenticatedUserDetails old;
  old.uid = "u1";
  old.idToken = "old-id";
  defaults->set(keys::authenticatedUserDetailsKey, plist::Value(plist::encode(old)));
  EXPECT_EQ(settings->authenticatedUserDetails(), old);
  EXPECT_FALSE(plist::decode<AuthenticatedUserDetails>(*defaults->data(keys::authenticatedUserDetailsKey)).idToken);
  EXPECT_EQ(keychain->read(keys::authenticatedUserDetailsKey).status, platform::prefs::Keychain::Status::ok);
  EXPECT_EQ(settings->authenticatedUserDetails(), old);
}

TEST_F(UserSettingsTest, ClearingWinsOverQueuedSaves) {
  // A key that the provider does not write itself, to show that clearing covers the whole domain
  // and not just its own keys.
  defaults->set("io.tavrine.desk.remote_sync.entitySyncDate", plist::Value(plist::Bytes{1}));
  settings->saveCloudMessagingToken("token");
  settings->saveSelectedProject(Proj{"p1", "o1", "one"});
  // Both saves are queued ahead of the clearing, so they run first and their values are removed
  // with the rest.
  settings->clearAllSettings();
  drain();
  EXPECT_TRUE(defaults->keys().empty());
  EXPECT_FALSE(settings->selectedProject());
  EXPECT_FALSE(settings->allProjectsUnder("o1"));
  EXPECT_FALSE(settings->cloudMessagingToken());
  std::optional<std::string> sort, token;
  std::optional<Provider::ProjectsByOrg> all;
  auto a = settings->observableSortingPreference.subscribe([&](const std::string& s) { sort = s; });
  auto b = settings->observableCloudMessagingToken.subscribe([&](const std::string& t) { token = t; });
  auto c = settings->observableAllProjects.subscribe([&](const Provider::ProjectsByOrg& d) { all = d; });
  // Clearing also resets what the streams replay: the default sorting, a blank token and an empty
  // map, not the last values before it.
  EXPECT_EQ(sort, "alphabetically ascending");
  EXPECT_EQ(token, "");
  ASSERT_TRUE(all);
  EXPECT_TRUE(all->empty());
  // The provider stays usable after clearing; a new save is stored and read as usual.
  settings->saveCloudMessagingToken("after");
  EXPECT_EQ(settings->cloudMessagingToken(), "after");
}

// A subscriber first gets the stored sorting, or the default when none is stored, and then each
// different choice. The second identical save adds nothing, so seen holds two entries, while the
// later subscriber starts at the stored text and gets one.
TEST_F(UserSettingsTest, SortingPreferenceStartsWithTheStoredChoiceAndTellsEachNewOne) {
  std::vector<std::string> seen;
  auto before = sortingPreference(*settings).subscribe([&](const std::string& s) { seen.push_back(s); });
  settings->saveSortAndOrder("by date descending");
  drain();
  settings->saveSortAndOrder("by date descending");
  drain();
  std::vector<std::string> later;
  auto after = sortingPreference(*settings).subscribe([&](const std::string& s) { later.push_back(s); });
  EXPECT_EQ(seen, (std::vector<std::string>{"alphabetically ascending", "by date descending"}));
  EXPECT_EQ(later, (std::vector<std::string>{"by date descending"}));
}

// Calls a blocking getter from inside the callback that a save triggers on the queue. The getter
// has to throw there. The exception is caught in the callback and kept, so the test can check it
// after drain.
TEST_F(UserSettingsTest, ReadsFromTheQueueFailLoudly) {
  std::exception_ptr error;
  queue->sync([] {});
  auto sub = settings->observableCloudMessagingToken.subscribe([&](const std::string&) {
    try {
      settings->cloudMessagingToken();
    } catch (...) {
      error = std::current_exception();
    }
  });
  settings->saveCloudMessagingToken("t");
  drain();
  EXPECT_TRUE(error);
}
