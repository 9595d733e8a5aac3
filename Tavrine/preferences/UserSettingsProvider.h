#pragma once
// The user's preferences across runs: selected organisation and project, the
// reachable organisations and projects, the signed-in user and memberships,
// the identity snapshot, sort order, preferred machine translation, the
// messaging token, granted export folders and silenced warnings. Each lives
// in the user defaults under a fixed key; the watched ones are also replayed
// (latest value) to subscribers. The identity tokens live in the keychain
// only. Saves return at once and run in order on the user-settings queue;
// reads and clearAllSettings run synchronously on it and throw DispatchError
// when called from it (the streams emit on it). Create with std::make_shared.
//
// The record types come from their own areas through `Types`:
//   Organization (id, static initEmpty()), Project (id, organizationId,
//   static makeEmpty()), User (static initEmpty()), Membership, SortAndOrder
//   (static Types::defaultSortAndOrder()), PermissionGrantedFolder (projectId,
//   templateId), each with a platform::plist::Coding.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/preferences/AuthenticatedUserDetails.h"
#include "Tavrine/preferences/KeyCountSetting.h"
#include "Tavrine/preferences/UserSettingsKeys.h"
#include "Tavrine/preferences/UserSettingsStore.h"
#include "Tavrine/shared/Constants.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/coded/CodedPlist.h"
#include "Tavrine/shared/coded/DoNotWarnMeAgain.h"
#include "Tavrine/shared/coded/MachineTranslationProvider.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/ReplaySubject.h"

namespace tavrine {

template <class Types>
class UserSettingsProviderImpl : public AuthenticatedUserDetailsStore,
                                 public std::enable_shared_from_this<UserSettingsProviderImpl<Types>> {
 public:
  using Organization = typename Types::Organization;
  using Project = typename Types::Project;
  using User = typename Types::User;
  using Membership = typename Types::Membership;
  using SortAndOrder = typename Types::SortAndOrder;
  using PermissionGrantedFolder = typename Types::PermissionGrantedFolder;
  using Organizations = std::map<std::string, Organization>;
  using ProjectsByOrg = std::map<std::string, std::vector<Project>>;

  UserSettingsProviderImpl(std::shared_ptr<platform::rx::DispatchQueue> userSettingsQueue,
                           std::shared_ptr<platform::prefs::UserDefaults> userDefaults,
                           std::shared_ptr<platform::prefs::Keychain> keychain, std::shared_ptr<TavrineLogger> tavrineLogger)
      : userSettingsQueue(std::move(userSettingsQueue)),
        tavrineLogger(std::move(tavrineLogger)),
        store_(std::move(userDefaults), std::move(keychain)) {}
  ~UserSettingsProviderImpl() override = default;

  const std::shared_ptr<platform::rx::DispatchQueue> userSettingsQueue;
  const std::shared_ptr<TavrineLogger> tavrineLogger;

  const platform::rx::ReplaySubject<Organization> observableSelectedOrganization{1};
  const platform::rx::ReplaySubject<Organizations> observableAllOrganizations{1};
  const platform::rx::ReplaySubject<ProjectsByOrg> observableAllProjects{1};
  const platform::rx::ReplaySubject<User> observableSignedInUser{1};
  const platform::rx::ReplaySubject<std::vector<Membership>> observableMemberships{1};
  const platform::rx::ReplaySubject<Project> observableSelectedProject{1};
  const platform::rx::ReplaySubject<SortAndOrder> observableSortingPreference{1};
  const platform::rx::ReplaySubject<std::string> observableCloudMessagingToken{1};
  const platform::rx::ReplaySubject<std::optional<AuthenticatedUserDetails>> observableAuthenticatedUserDetails{1};
  const platform::rx::PublishRelay<bool> observableDidPermissionsChangeRelay{};

  // Writing: each queues one block and returns at once.

  // Stores the project, updates it in its organisation's list (in the same
  // block, so a later clearAllSettings wins) and emits both.
  virtual void saveSelectedProject(const Project& project) {
    enqueue([project](UserSettingsProviderImpl& self) {
      if (!self.tryWrite(user_settings_keys::saveSelectedProjectKey, project)) return;
      self.observableSelectedProject.onNext(project);
      self._update(project);
    });
  }
  virtual void saveSelectedOrganization(const Organization& organization) {
    enqueue([organization](UserSettingsProviderImpl& self) {
      if (!self.tryWrite(user_settings_keys::saveSelectedOrgKey, organization)) return;
      self.updateInAllOrganizations(organization);
      self.observableSelectedOrganization.onNext(organization);
    });
  }
  virtual void savePreferredMachineTranslationProvider(MachineTranslationProvider provider) {
    enqueue([provider](UserSettingsProviderImpl& self) {
      self.store_.setString(user_settings_keys::preferredMachineTranslationProviderKey, std::string(toRaw(provider)));
    });
  }
  virtual void saveAllOrganizations(const std::vector<Organization>& organizations) {
    enqueue([organizations](UserSettingsProviderImpl& self) {
      Organizations all;
      for (const auto& organization : organizations) all.insert_or_assign(organization.id, organization);
      if (!self.tryWrite(user_settings_keys::allAccessibleOrgsKey, all)) return;
      self.observableAllOrganizations.onNext(all);
    });
  }
  // Runs on the calling thread; its one caller is a block on the queue.
  void updateInAllOrganizations(const Organization& organization) {
    Organizations all = store_.template readOrNothing<Organizations>(user_settings_keys::allAccessibleOrgsKey).value_or(Organizations{});
    all.insert_or_assign(organization.id, organization);
    if (!tryWrite(user_settings_keys::allAccessibleOrgsKey, all)) return;
    observableAllOrganizations.onNext(all);
  }
  void saveAuthenticatedUserDetails(const std::optional<AuthenticatedUserDetails>& details) override {
    enqueue([details](UserSettingsProviderImpl& self) {
      if (!details) {
        self.observableAuthenticatedUserDetails.onNext(std::nullopt);
        self.store_.remove(user_settings_keys::authenticatedUserDetailsKey);
        self.store_.removeTokens();
        return;
      }
      self.store_.storeTokens(*details);
      if (!self.tryWrite(user_settings_keys::authenticatedUserDetailsKey, details->withoutTokens())) return;
      self.observableAuthenticatedUserDetails.onNext(details);
    });
  }
  virtual void saveSortAndOrder(const SortAndOrder& sort) {
    enqueue([sort](UserSettingsProviderImpl& self) {
      if (!self.tryWrite(user_settings_keys::saveSelectedSortAndOrderKey, sort)) return;
      self.observableSortingPreference.onNext(sort);
    });
  }
  virtual void saveCloudMessagingToken(const std::string& token) {
    enqueue([token](UserSettingsProviderImpl& self) {
      self.store_.setString(user_settings_keys::cloudMessagingTokenKey, token);
      self.observableCloudMessagingToken.onNext(token);
    });
  }
  virtual void saveSignedInUser(const User& user) {
    enqueue([user](UserSettingsProviderImpl& self) {
      if (!self.tryWrite(user_settings_keys::saveSignedInUserKey, user)) return;
      self.observableSignedInUser.onNext(user);
    });
  }
  virtual void saveAllProjectsUnder(const std::string& orgId, const std::vector<Project>& allProjects) {
    enqueue([orgId, allProjects](UserSettingsProviderImpl& self) {
      ProjectsByOrg all = self.readLogging<ProjectsByOrg>(user_settings_keys::allAccessibleProjectsUnderOrgKey,
                                                          "saveAllProjectsUnder(orgId:allProjects:)");
      all[orgId] = allProjects;
      if (!self.writeLogging(user_settings_keys::allAccessibleProjectsUnderOrgKey, all,
                             "saveAllProjectsUnder(orgId:allProjects:)")) {
        return;
      }
      self.observableAllProjects.onNext(all);
    });
  }
  // Replaces one organisation's entry among the stored key counts; an
  // unreadable store starts afresh, one that cannot be written stays as it was.
  virtual void saveKeyCountsPerProject(const std::string& orgId, const std::map<std::string, std::int64_t>& counts) {
    enqueue([orgId, counts](UserSettingsProviderImpl& self) {
      using Settings = std::map<std::string, KeyCountSetting>;
      Settings all = self.readLogging<Settings>(user_settings_keys::orgKeyCountKey,
                                                "saveKeyCountsPerProject(orgId:keyCountsPerProject:)");
      all.insert_or_assign(orgId, KeyCountSetting{orgId, counts});
      self.writeLogging(user_settings_keys::orgKeyCountKey, all, "saveKeyCountsPerProject(orgId:keyCountsPerProject:)");
    });
  }
  virtual void savePermissionGrantedFolder(const PermissionGrantedFolder& folder) {
    enqueue([folder](UserSettingsProviderImpl& self) {
      using Folders = std::map<std::string, PermissionGrantedFolder>;
      Folders all = self.readLogging<Folders>(user_settings_keys::permissionGrantedFoldersKey, "savePermissionGrantedFolder(value:)");
      all.insert_or_assign(folder.projectId + std::string(compositeIdSeparator) + folder.templateId, folder);
      self.writeLogging(user_settings_keys::permissionGrantedFoldersKey, all, "savePermissionGrantedFolder(value:)");
    });
  }
  virtual void saveMemberships(const std::vector<Membership>& memberships) {
    enqueue([memberships](UserSettingsProviderImpl& self) {
      if (!self.tryWrite(user_settings_keys::saveMembershipsKey, memberships)) return;
      self.observableMemberships.onNext(memberships);
      self.observableDidPermissionsChangeRelay.accept(true);
    });
  }
  virtual void saveDoNotWarnMeAgain(DoNotWarnMeAgain warning) {
    enqueue([warning](UserSettingsProviderImpl& self) {
      auto set = self.store_.template readOrNothing<std::set<DoNotWarnMeAgain>>(user_settings_keys::doNotWarnMeAgainKey)
                     .value_or(std::set<DoNotWarnMeAgain>{});
      set.insert(warning);
      self.tryWrite(user_settings_keys::doNotWarnMeAgainKey, set);
    });
  }

  // Reading: synchronously on the queue, after every block queued before.

  std::vector<Membership> memberships() const {
    return readOnQueue<std::vector<Membership>>(user_settings_keys::saveMembershipsKey).value_or(std::vector<Membership>{});
  }
  std::optional<Organization> selectedOrganization() const {
    return readOnQueue<Organization>(user_settings_keys::saveSelectedOrgKey);
  }
  std::optional<std::string> cloudMessagingToken() const {
    return userSettingsQueue->syncResult([&] { return store_.string(user_settings_keys::cloudMessagingTokenKey); });
  }
  std::optional<User> signedInUser() const { return readOnQueue<User>(user_settings_keys::saveSignedInUserKey); }
  std::optional<MachineTranslationProvider> preferredMachineTranslationProvider() const {
    auto text = userSettingsQueue->syncResult(
        [&] { return store_.string(user_settings_keys::preferredMachineTranslationProviderKey); });
    if (!text) return std::nullopt;
    return fromRaw<MachineTranslationProvider>(*text);
  }
  std::optional<Project> selectedProject() const { return readOnQueue<Project>(user_settings_keys::saveSelectedProjectKey); }
  std::optional<SortAndOrder> sortAndOrder() const {
    return readOnQueue<SortAndOrder>(user_settings_keys::saveSelectedSortAndOrderKey);
  }
  // With its tokens from the keychain. Details stored by older versions with
  // the tokens inside move them to the keychain now.
  std::optional<AuthenticatedUserDetails> authenticatedUserDetails() {
    return userSettingsQueue->syncResult([&]() -> std::optional<AuthenticatedUserDetails> {
      auto stored = store_.template readOrNothing<AuthenticatedUserDetails>(user_settings_keys::authenticatedUserDetailsKey);
      if (!stored) return std::nullopt;
      if (stored->idToken || stored->refreshToken) {
        if (!store_.hasStoredTokens()) store_.storeTokens(*stored);
        const AuthenticatedUserDetails inTheClear = *stored;
        tryWrite(user_settings_keys::authenticatedUserDetailsKey, inTheClear.withoutTokens());
        stored = store_.withStoredTokens(inTheClear.withoutTokens());
        if (!stored->idToken) stored->idToken = inTheClear.idToken;
        if (!stored->refreshToken) stored->refreshToken = inTheClear.refreshToken;
        return stored;
      }
      return store_.withStoredTokens(*stored);
    });
  }
  bool isDoNotWarnMeAgainSet(DoNotWarnMeAgain warning) const {
    auto set = readOnQueue<std::set<DoNotWarnMeAgain>>(user_settings_keys::doNotWarnMeAgainKey);
    return set && set->count(warning) != 0;
  }
  // The key counts last stored for the organisation's projects; none when absent or unreadable.
  std::optional<std::map<std::string, std::int64_t>> keyCountsPerProject(const std::string& orgId) const {
    auto all = readOnQueue<std::map<std::string, KeyCountSetting>>(user_settings_keys::orgKeyCountKey);
    if (!all) return std::nullopt;
    const auto it = all->find(orgId);
    if (it == all->end()) return std::nullopt;
    return it->second.keyCountsPerProject;
  }
  std::optional<std::vector<Project>> allProjectsUnder(const std::string& orgId) const {
    auto all = readOnQueue<ProjectsByOrg>(user_settings_keys::allAccessibleProjectsUnderOrgKey);
    if (!all) return std::nullopt;
    auto it = all->find(orgId);
    if (it == all->end()) return std::nullopt;
    return it->second;
  }

  // Sign-out: removes every value of the application's defaults and the
  // tokens, then pushes the signed-out values onto the streams.
  void clearAllSettings() {
    userSettingsQueue->sync([&] {
      store_.removeAllValues();
      store_.removeTokens();
      observableSelectedOrganization.onNext(Organization::initEmpty());
      observableAllOrganizations.onNext(Organizations{});
      observableAllProjects.onNext(ProjectsByOrg{});
      observableSignedInUser.onNext(User::initEmpty());
      observableMemberships.onNext(std::vector<Membership>{});
      observableSelectedProject.onNext(Project::makeEmpty());
      observableSortingPreference.onNext(Types::defaultSortAndOrder());
      observableCloudMessagingToken.onNext(std::string());
      observableAuthenticatedUserDetails.onNext(std::nullopt);
    });
  }

 private:
  template <class Block>
  void enqueue(Block block) {
    std::weak_ptr<UserSettingsProviderImpl> weak = this->weak_from_this();
    userSettingsQueue->async([weak, block = std::move(block)] {
      if (auto self = weak.lock()) block(*self);
    });
  }

  // Replaces the project in its organisation's list, or appends it.
  void _update(const Project& project) {
    ProjectsByOrg all = readLogging<ProjectsByOrg>(user_settings_keys::allAccessibleProjectsUnderOrgKey, "_update(singleProject:)");
    auto& list = all[project.organizationId];
    auto it = std::find_if(list.begin(), list.end(), [&](const Project& p) { return p.id == project.id; });
    if (it != list.end()) {
      *it = project;
    } else {
      list.push_back(project);
    }
    if (!writeLogging(user_settings_keys::allAccessibleProjectsUnderOrgKey, all, "_update(singleProject:)")) return;
    observableAllProjects.onNext(all);
  }

  template <class T>
  bool tryWrite(std::string_view key, const T& value) {
    try {
      store_.write(key, value);
      return true;
    } catch (...) {
      return false;
    }
  }
  template <class T>
  bool writeLogging(std::string_view key, const T& value, const char* function) {
    try {
      store_.write(key, value);
      return true;
    } catch (...) {
      tavrineLogger->logEvent(LogEvent::failureToEncodeObject, std::current_exception(), "", __FILE__, function, __LINE__);
      return false;
    }
  }
  // The stored value; an empty one when absent, and also (logged) when undecodable.
  template <class T>
  T readLogging(std::string_view key, const char* function) const {
    try {
      return store_.template read<T>(key).value_or(T{});
    } catch (...) {
      tavrineLogger->logEvent(LogEvent::failureToDecodeObject, std::current_exception(), "", __FILE__, function, __LINE__);
      return T{};
    }
  }
  template <class T>
  std::optional<T> readOnQueue(std::string_view key) const {
    return userSettingsQueue->syncResult([&] { return store_.template readOrNothing<T>(key); });
  }

  UserSettingsStore store_;
};

}  // namespace tavrine
