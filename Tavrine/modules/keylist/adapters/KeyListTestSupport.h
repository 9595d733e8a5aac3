/*
 * Lets a test drive the key list by hand. What the test pushes into the public subjects reaches
 * the adapter as if the store had sent it, and what the adapter asks for is kept in public vectors
 * and counters to be checked afterwards. The filter and the detector replace the real matching and
 * unread rules with plain id lookups, so the expected rows can be read off the test's own data.
 */
#pragma once
// Fakes of the key list's records, filter applicator and mention detector
// for the adapter and screen tests.

#include "Tavrine/discussions/UnreadMentionDetector.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/translations/keys/KeyTestSupport.h"
#include "Tavrine/modules/keylist/adapters/ManageKeysAdapter.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/PublishSubject.h"

namespace tavrine::keylist_test {

namespace rx = platform::rx;
using platform::docdb::Timestamp;

using key_test::makeKey;

// What the permission resolver gives an owner (every right) and a translator (reading) on keys.
inline PermissionAwareEntity ownerKeyRights() {
  // The adapter looks for write before it offers to add a key and for delete_ before it offers
  // deletion, so this value opens both paths.
  return {EntityType::translationKey, {Permission::read, Permission::write, Permission::delete_},
          PermissionAwareEntity::DisplayPurpose::create};
}
inline PermissionAwareEntity translatorKeyRights() {
  return {EntityType::translationKey, {Permission::read}, PermissionAwareEntity::DisplayPurpose::inspect};
}

// Streams with a start value answer as soon as they are subscribed to, which lets the adapter's
// start-up run through. The keys, first rows and permissions wait for the test to emit.
class FakeRecords : public ManageKeysRecords {
 public:
  // Replays nothing: a value sent before the adapter subscribes is lost. Until the test emits, the
  // adapter stays in its loading state.
  rx::PublishSubject<std::vector<TranslationKeyViewModel>> keys;
  rx::BehaviorSubject<std::vector<MilestoneViewModel>> milestoneList{{}};
  rx::BehaviorSubject<std::vector<MentionViewModel>> mentionList{{}};
  rx::BehaviorSubject<std::vector<TaskViewModel>> taskList{{}};
  // The adapter takes the first value for its start-up and treats later ones as a new choice of
  // order.
  rx::BehaviorSubject<SortAndOrder> sorting{SortAndOrder{}};
  std::optional<std::exception_ptr> saveError;
  std::optional<TranslationKeyViewModel> savedAs;  // what the store answers; the key itself when empty
  std::vector<TranslationKeyViewModel> saved, deleted;
  std::optional<TaskViewModel> tracked;
  std::vector<MentionRequest> relayed;
  int mentionLoads = 0;
  int keyLoads = 0;

  rx::Observable<std::vector<TranslationKeyViewModel>> keysWithAttributes(const std::string&, const std::string&) override {
    ++keyLoads;
    return keys.asObservable();
  }
  rx::PublishSubject<std::vector<TranslationKeyViewModel>> firstRows;
  // One entry for each request, in order, so asking again after a change of sorting shows up as a
  // second entry.
  std::vector<SortAndOrder> firstRowsAsked;
  rx::Observable<std::vector<TranslationKeyViewModel>> firstKeys(const std::string&, const std::string&,
                                                                 SortAndOrder sorting) override {
    firstRowsAsked.push_back(sorting);
    return firstRows.asObservable();
  }
  rx::Single<TranslationKeyViewModel> saveKey(const TranslationKeyViewModel& key) override {
    // Recorded before the error is considered, so a refused save is found here too.
    saved.push_back(key);
    if (saveError) return rx::Single<TranslationKeyViewModel>::error(*saveError);
    return rx::Single<TranslationKeyViewModel>::just(savedAs.value_or(key));
  }
  rx::Single<TranslationKeyViewModel> deleteKey(const TranslationKeyViewModel& key) override {
    deleted.push_back(key);
    return rx::Single<TranslationKeyViewModel>::just(key);
  }
  rx::Observable<std::vector<MilestoneViewModel>> milestones(const std::string&) override {
    return milestoneList.asObservable();
  }
  rx::Observable<std::vector<MentionViewModel>> mentions(const std::string&, bool) override {
    ++mentionLoads;
    return mentionList.asObservable();
  }
  rx::Observable<std::vector<TaskViewModel>> tasks(const std::string&) override { return taskList.asObservable(); }
  rx::Observable<SortAndOrder> sortingPreference() override { return sorting.asObservable(); }
  // Empty by default, which makes the adapter leave its list alone when a task job completes.
  std::optional<TaskViewModel> trackedTask(const std::string&) override { return tracked; }
  rx::Single<MentionResponse> notifyMentionedUser(const MentionRequest& request) override {
    relayed.push_back(request);
    return rx::Single<MentionResponse>::just(MentionResponse{});
  }
  rx::PublishSubject<PermissionAwareEntity> permissions;
  rx::Observable<PermissionAwareEntity> keyPermissions(const ProjectViewModel&) override {
    return permissions.asObservable();
  }
  // With "de" in the set, canReadValues answers false for German and true for the other languages.
  std::set<std::string> unreadableLocales;
  bool canReadValues(const KnownLanguage& language, const ProjectViewModel&) override {
    return unreadableLocales.count(language.localeId) == 0;
  }
};

// Keys pass a filter when their id contains the filter's name.
class NameFilter : public FilterApplicator {
 public:
  bool keyMatchesFilter(const TranslationKeyViewModel& key, const FilterViewModel& filter,
                        const std::vector<MilestoneViewModel>&, const ProjectViewModel&) const override {
    // A filter named "home" passes the key "home_title" and rejects "settings_title". The position
    // of the match does not matter.
    return key.id.find(filter.name) != std::string::npos;
  }
  std::vector<const TranslationKeyViewModel*> keysMatchingFilter(const std::vector<TranslationKeyViewModel>&,
                                                                 const FilterViewModel&,
                                                                 const std::vector<MilestoneViewModel>&,
                                                                 const ProjectViewModel&) const override {
    // The adapter asks keyMatchesFilter key by key and does not use this bulk form.
    return {};
  }
  std::vector<TranslationValueViewModel> valuesInScope(const TranslationKeyViewModel&, const FilterViewModel&,
                                                       const ProjectViewModel&, bool) const override {
    return {};
  }
};

class FakeDetector : public UnreadMentionDetector {
 public:
  std::map<std::string, std::vector<MentionViewModel>> unread;
  std::vector<std::string> markedRead;
  // Every mention passed in counts as unread, whoever is signed in, and the result replaces the
  // previous one instead of adding to it.
  void detectUnreadMentions(const std::vector<MentionViewModel>& mentions, const std::string&) override {
    unread.clear();
    for (const auto& m : mentions) unread[m.keyId].push_back(m);
  }
  void didReadMentions(const std::vector<MentionViewModel>&, const std::string& keyId) override { unread.erase(keyId); }
  rx::Disposable markMentionsAsRead(const std::string& keyId, const std::string&) override {
    // Calls are kept in order with their repeats, so a test can see a key being marked twice.
    markedRead.push_back(keyId);
    unread.erase(keyId);
    return rx::Disposable::create();
  }
  const std::map<std::string, std::vector<MentionViewModel>>& unreadMentionsByKey() const override { return unread; }
};

}  // namespace tavrine::keylist_test
