#include <gtest/gtest.h>

#include "Tavrine/modules/keylist/adapters/KeyListTestSupport.h"
#include "platform/rx/Scheduler.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace manage_keys_adapter_tests {

namespace rx = platform::rx;
using platform::docdb::Timestamp;
using namespace keylist_test;

struct Fixture : ::testing::Test {
  std::shared_ptr<FakeRecords> records = std::make_shared<FakeRecords>();
  std::shared_ptr<FakeDetector> detector = std::make_shared<FakeDetector>();
  std::shared_ptr<ManageKeysAdapter> adapter;
  rx::DisposeBag bag;
  std::vector<ManageKeysSnapshot> snapshots;
  std::vector<CallToAction> notices;
  std::vector<UpdateSingleKeyPayload2> rowUpdates;
  std::vector<TranslationKeyViewModel> selected, opened;
  std::vector<LoadingMessage> loading;
  std::vector<bool> dismissals;

  void SetUp() override {
    auto now = rx::ImmediateScheduler::instance();
    adapter = std::make_shared<ManageKeysAdapter>(ManageKeysAdapter::Dependencies{
        now, now, now, records, std::make_shared<NameFilter>(), std::make_shared<KeySearchUtilsImpl>(), detector,
        nullptr});
    adapter->currentProject.id = "p1";
    adapter->signedInUser.id = "me";
    adapter->snapshotRelay.asObservable().subscribe([this](const ManageKeysSnapshot& s) { snapshots.push_back(s); }).disposed(bag);
    adapter->goToCallToActionView.asObservable().subscribe([this](CallToAction c) { notices.push_back(c); }).disposed(bag);
    adapter->updateSingleCellRelay.asObservable().subscribe([this](const UpdateSingleKeyPayload2& p) { rowUpdates.push_back(p); }).disposed(bag);
    adapter->didIndicateToSelectEntity.asObservable().subscribe([this](const TranslationKeyViewModel& k) { selected.push_back(k); }).disposed(bag);
    adapter->didIndicateToCreateOrEditEntity.asObservable().subscribe([this](const TranslationKeyViewModel& k) { opened.push_back(k); }).disposed(bag);
    adapter->loadingMessageRelay.asObservable().subscribe([this](LoadingMessage m) { loading.push_back(m); }).disposed(bag);
    adapter->canSafelyDismissViewController.asObservable().subscribe([this](bool b) { dismissals.push_back(b); }).disposed(bag);
  }

  void start(std::vector<TranslationKeyViewModel> keys) {
    adapter->configureBindings();
    adapter->formReadySubject.onNext(true);
    records->keys.onNext(std::move(keys));
  }

  std::vector<std::string> shownIds() const {
    std::vector<std::string> ids;
    for (const auto& k : adapter->filteredEntityList) ids.push_back(k->id);
    return ids;
  }

  void chooseFilter(const std::string& name) {
    FilterViewModel filter;
    filter.id = name;
    filter.name = name;
    EntityPayload payload;
    payload.data = {filter};
    payload.entityType = EntityType::filter;
    adapter->selectedFilterSubject.onNext(payload);
  }
  void clearFilter() {
    EntityPayload payload;
    payload.entityType = EntityType::filter;
    adapter->selectedFilterSubject.onNext(payload);
  }
};

TEST_F(Fixture, LoadsSortedKeysOnceStartedAndReloadsLaterArraysAnimated) {
  records->sorting.onNext(SortAndOrder{SortOption::alphabetically, OrderOption::descending});
  start({makeKey("apple"), makeKey("Cherry"), makeKey("banana")});
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"Cherry", "banana", "apple"}));
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_FALSE(snapshots[0].animated);
  EXPECT_TRUE(adapter->areKeysLoadedIntoView);
  records->keys.onNext({makeKey("date")});
  EXPECT_TRUE(snapshots.back().animated);
  // A later sort choice re-sorts both lists.
  records->sorting.onNext(SortAndOrder{});
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"date"}));
}

// Names compare case-folded (a fold may change a name's length: "\uFB01" is "fi");
// equal folded names keep their order in both directions; names alike in their
// first eight bytes and beyond, or one the start of another, in byte order.
TEST_F(Fixture, SortsByFoldedNamesAndKeepsTheOrderOfEqualNames) {
  records->sorting.onNext(SortAndOrder{SortOption::alphabetically, OrderOption::ascending});
  std::vector<TranslationKeyViewModel> keys;
  for (const char* id : {"b", "file.a.long.name.2", "\uFB01le.b", "B", "file.a.long", "file.a", "\u00C9clair",
                         "file.a.long.name.10"})
    keys.push_back(makeKey(id));
  start(keys);
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"b", "B", "file.a", "file.a.long", "file.a.long.name.10",
                                                  "file.a.long.name.2", "\uFB01le.b", "\u00C9clair"}));
  records->sorting.onNext(SortAndOrder{SortOption::alphabetically, OrderOption::descending});
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"\u00C9clair", "\uFB01le.b", "file.a.long.name.2",
                                                  "file.a.long.name.10", "file.a.long", "file.a", "b", "B"}));
}

TEST_F(Fixture, LaterMentionsAndTasksRedrawTheMarksWithoutLoadingTheKeysAgain) {
  start({makeKey("a"), makeKey("b")});
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_TRUE(snapshots[0].keysWithUnreadMentions.empty());
  MentionViewModel mention;
  mention.id = "m1";
  mention.keyId = "b";
  records->mentionList.onNext({mention});
  records->taskList.onNext({});
  EXPECT_EQ(records->keyLoads, 1);
  EXPECT_EQ(snapshots.back().keysWithUnreadMentions, (std::set<std::string>{"b"}));
  EXPECT_EQ(adapter->primaryEntityList.size(), 2u);
  // The one stream still brings the next array.
  records->keys.onNext({makeKey("c")});
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"c"}));
}

TEST_F(Fixture, BlankProjectLoadsNothing) {
  adapter->currentProject.id = "  ";
  start({makeKey("a")});
  EXPECT_TRUE(adapter->primaryEntityList.empty());
  EXPECT_TRUE(snapshots.empty());
}

// The spinner is on from the open until the first keys are in the list, or the
// load failed; a blank project loads nothing and shows none.
TEST_F(Fixture, TheLoadingSpinnerCoversTheFirstLoadOnly) {
  std::vector<bool> spinner;
  adapter->displayLoadingSpinner.asObservable().subscribe([&](bool on) { spinner.push_back(on); }).disposed(bag);
  adapter->configureBindings();
  adapter->formReadySubject.onNext(true);
  EXPECT_EQ(spinner, (std::vector<bool>{true}));
  records->keys.onNext({makeKey("a")});
  records->keys.onNext({makeKey("a"), makeKey("b")});
  EXPECT_EQ(spinner, (std::vector<bool>{true, false})) << "a later load shows no spinner";

  struct Case {
    const char* name;
    const char* project;
    bool fails;
    std::vector<bool> expected;
  };
  for (const auto& c : {Case{"a failed load", "p1", true, {true, false}}, Case{"a blank project", " ", false, {}}}) {
    SCOPED_TRACE(c.name);
    auto records = std::make_shared<FakeRecords>();
    auto now = rx::ImmediateScheduler::instance();
    auto other = std::make_shared<ManageKeysAdapter>(ManageKeysAdapter::Dependencies{
        now, now, now, records, std::make_shared<NameFilter>(), std::make_shared<KeySearchUtilsImpl>(), detector,
        nullptr});
    other->currentProject.id = c.project;
    std::vector<bool> shown;
    int alerts = 0;
    other->displayLoadingSpinner.asObservable().subscribe([&](bool on) { shown.push_back(on); }).disposed(bag);
    other->errorAlerts.asObservable().subscribe([&](const std::exception_ptr&) { ++alerts; }).disposed(bag);
    other->configureBindings();
    other->formReadySubject.onNext(true);
    if (c.fails) records->keys.onError(std::make_exception_ptr(std::runtime_error("the cache is unreadable")));
    EXPECT_EQ(shown, c.expected);
    EXPECT_EQ(alerts, c.fails ? 1 : 0);
  }
}

// Holds what it is given until run.
class HeldWork final : public rx::Scheduler {
 public:
  std::vector<std::function<void()>> work;
  rx::Disposable schedule(std::function<void()> f) override {
    work.push_back(std::move(f));
    return rx::Disposable();
  }
  rx::Disposable scheduleAfter(rx::Duration, std::function<void()> f) override { return schedule(std::move(f)); }
  void run() {
    auto due = std::move(work);
    work.clear();
    for (auto& f : due) f();
  }
};

// The last row to let go of a loaded array is often the GUI thread's: the array is freed
// on the computation scheduler, and only once no key of it is held.
TEST_F(Fixture, ALoadedArrayIsFreedOnTheComputationSchedulerOnceNoKeyOfItIsHeld) {
  auto now = rx::ImmediateScheduler::instance();
  auto freeing = std::make_shared<HeldWork>();
  auto records = std::make_shared<FakeRecords>();
  auto other = std::make_shared<ManageKeysAdapter>(ManageKeysAdapter::Dependencies{
      now, now, freeing, records, std::make_shared<NameFilter>(), std::make_shared<KeySearchUtilsImpl>(), detector,
      nullptr});
  other->currentProject.id = "p1";
  other->configureBindings();
  other->formReadySubject.onNext(true);
  records->keys.onNext({makeKey("a"), makeKey("b")});
  KeyRef kept = other->primaryEntityList.front();
  records->keys.onNext({makeKey("c")});
  EXPECT_TRUE(freeing->work.empty()) << "a key of the first array is still held";
  EXPECT_EQ(kept->id, "a");
  kept.reset();
  ASSERT_EQ(freeing->work.size(), 1u);
  freeing->run();
  other.reset();
  ASSERT_EQ(freeing->work.size(), 1u) << "the second array goes with the list";
  freeing->run();
}

TEST_F(Fixture, SearchNeedsTwoCharactersAndLooksThroughAllKeys) {
  start({makeKey("greeting", "Hello"), makeKey("farewell", "Goodbye"), makeKey("help", "Hilfe")});
  struct Row {
    std::string query;
    std::vector<std::string> shown;
    bool searching;
  };
  const Row rows[] = {
      {"he", {"greeting", "help"}, true},
      {"  h  ", {"farewell", "greeting", "help"}, false},  // one character after trimming
      {"hel hel", {"greeting", "help"}, true},             // repeated words count once
      {"   ", {"farewell", "greeting", "help"}, false},
      {"zzz", {}, true},
  };
  for (const auto& row : rows) {
    adapter->apply(row.query);
    EXPECT_EQ(shownIds(), row.shown) << row.query;
    EXPECT_EQ(adapter->isInSearchMode, row.searching) << row.query;
  }
  ASSERT_TRUE(adapter->emptyResult());
  EXPECT_EQ(adapter->emptyResult()->resultText, platform::strings::localized("text_search_results_in_zero_keys"));

  // With a filter applied the search still looks through every key; clearing it shows all keys.
  chooseFilter("re");
  adapter->apply("hilfe");
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"help"}));
  const auto before = snapshots.size();
  adapter->apply("");
  EXPECT_EQ(shownIds().size(), 3u);
  EXPECT_TRUE(adapter->currentlyAppliedFilterRelay.value().has_value());
  adapter->apply("");  // empty outside search mode: no reload
  EXPECT_EQ(snapshots.size(), before + 1);
}

TEST_F(Fixture, TypingOnNarrowsTheLastResultWhileKeysThatChangedAreSearchedAgain) {
  start({makeKey("greeting", "Hello"), makeKey("help", "Hilfe"), makeKey("hedge", "Hecke")});
  const std::pair<std::string, std::vector<std::string>> typed[] = {
      {"he", {"greeting", "hedge", "help"}}, {"hel", {"greeting", "help"}}, {"hell", {"greeting"}},
      {"hel", {"greeting", "help"}},  // back again: the earlier result
      {"he", {"greeting", "hedge", "help"}}, {"hel lo", {"greeting"}}, {"lo", {"greeting"}},
  };
  for (const auto& [query, shown] : typed) {
    adapter->apply(query);
    EXPECT_EQ(shownIds(), shown) << query;
  }
  // New keys: nothing remembered from before them is reused.
  records->keys.onNext({makeKey("greeting", "Hello"), makeKey("help", "Hilfe"), makeKey("helmet", "Helm")});
  adapter->apply("hel");
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"greeting", "helmet", "help"}));
  adapter->apply("helm");
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"helmet"}));
}

TEST_F(Fixture, ATranslatorSearchesOnlyTheValuesOfTheirLanguages) {
  KnownLanguage german, french;
  german.id = german.localeId = "de";
  french.id = french.localeId = "fr";
  adapter->currentProject.additionalLanguages = {german, french};
  auto key = [](const std::string& id, const std::string& de, const std::string& fr) {
    auto k = makeKey(id, "Base " + id);
    for (const auto& [locale, text] : {std::pair{std::string("de"), de}, std::pair{std::string("fr"), fr}}) {
      TranslationValueViewModel value;
      value.localeId = locale;
      value.phrase = AttributedText(text);
      k.translationValues[locale + "|~|other"] = value;
    }
    return k;
  };
  records->unreadableLocales = {"fr"};
  start({key("a", "Apfel", "pomme"), key("b", "Birne", "poire")});
  adapter->apply("pomme");
  EXPECT_TRUE(shownIds().empty());  // only in the French value, which this user may not read
  adapter->apply("birne");
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"b"}));
  adapter->apply("base");  // the base language is everyone's source text
  EXPECT_EQ(shownIds().size(), 2u);
  EXPECT_EQ(adapter->primaryEntityList.front()->translationValues.size(), 3u);  // the keys themselves are whole
  records->unreadableLocales.clear();  // assigned French after all
  adapter->apply("pomme");
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"a"}));
}

TEST_F(Fixture, SearchMarksAreMadeForTheRowsOnScreen) {
  start({makeKey("greeting", "Hello there")});
  adapter->apply("THERE");
  const auto row = keyRowPayload(snapshots.back(), 0);
  ASSERT_EQ(row.key.basePhrase.runs.size(), 2u);
  EXPECT_EQ(row.key.basePhrase.runs[0].start, 6u);
  EXPECT_TRUE(adapter->filteredEntityList[0]->basePhrase.runs.empty());  // the stored key stays plain
}

TEST_F(Fixture, FilterWaitsForMilestonesAndKeepsOrDropsTheActiveKey) {
  records->milestoneList = rx::BehaviorSubject<std::vector<MilestoneViewModel>>({});
  start({makeKey("menu.open"), makeKey("menu.close"), makeKey("title")});
  adapter->activeItemIds->add("title");
  chooseFilter("menu");
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"menu.close", "menu.open"}));
  EXPECT_EQ(notices.back(), CallToAction::activeKeyNoLongerInFilteringScope);
  EXPECT_FALSE(adapter->activeItemIds->contains("title"));
  ASSERT_TRUE(adapter->currentlyAppliedFilterRelay.value());

  // The same filter again does nothing.
  const auto before = snapshots.size();
  chooseFilter("menu");
  EXPECT_EQ(snapshots.size(), before);

  adapter->activeItemIds->add("menu.open");
  clearFilter();
  EXPECT_EQ(shownIds().size(), 3u);
  ASSERT_FALSE(selected.empty());
  EXPECT_EQ(selected.back().id, "menu.open");  // selected again
}

// Clear filter while a search is typed: the list is what the search finds, not every key.
TEST_F(Fixture, ClearingTheFilterKeepsTheSearchTyped) {
  records->milestoneList = rx::BehaviorSubject<std::vector<MilestoneViewModel>>({});
  start({makeKey("menu.open"), makeKey("menu.close"), makeKey("title")});
  chooseFilter("menu");
  adapter->apply("open");
  clearFilter();
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"menu.open"}));
  adapter->apply("");
  EXPECT_EQ(shownIds().size(), 3u);
}

// A filter by the current milestone, the milestone made current while the
// list is open: the list follows without being opened again.
TEST_F(Fixture, AMilestoneMadeCurrentMeanwhileCountsForTheAppliedFilter) {
  struct InCurrentMilestone : NameFilter {
    bool keyMatchesFilter(const TranslationKeyViewModel& key, const FilterViewModel&,
                          const std::vector<MilestoneViewModel>& milestones, const ProjectViewModel&) const override {
      for (const auto& m : milestones)
        for (const auto& in : key.milestones())
          if (m.releaseStatus == MilestoneDesignation::current && in.id == m.id) return true;
      return false;
    }
  };
  auto now = rx::ImmediateScheduler::instance();
  adapter = std::make_shared<ManageKeysAdapter>(ManageKeysAdapter::Dependencies{
      now, now, now, records, std::make_shared<InCurrentMilestone>(), std::make_shared<KeySearchUtilsImpl>(), detector,
      nullptr});
  adapter->currentProject.id = "p1";
  MilestoneViewModel spring;
  spring.id = "m1";
  spring.freeFormName = "Spring";
  records->milestoneList = rx::BehaviorSubject<std::vector<MilestoneViewModel>>({spring});
  auto inSpring = makeKey("menu.open");
  inSpring.setMilestones({spring});
  start({inSpring, makeKey("title")});
  chooseFilter("current milestone");
  EXPECT_TRUE(shownIds().empty());
  spring.releaseStatus = MilestoneDesignation::current;
  records->milestoneList.onNext({spring});
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"menu.open"}));
}

TEST_F(Fixture, EmptyRowsByWorkflowPermissionAndTask) {
  start({});
  ASSERT_TRUE(adapter->emptyResult());
  EXPECT_FALSE(adapter->emptyResult()->emptyResultAction);  // no write permission
  adapter->userPermissions.permissions = {Permission::write};
  EXPECT_EQ(adapter->emptyResult()->emptyResultAction, EmptyResultAction::addNewKey);
  EXPECT_EQ(adapter->emptyResult()->resultText, platform::strings::localized("zero_keys_in_this_project"));
  adapter->currentProject.keyType = ProjectKeyType::localizableAssets;
  EXPECT_EQ(adapter->emptyResult()->emptyResultAction, EmptyResultAction::addNewLocalizableAsset);
  adapter->formAssociatedTask = TaskViewModel{};
  EXPECT_FALSE(adapter->emptyResult());
}

// Offline, a project whose keys this computer never loaded has keys all the
// same: the list says they cannot be loaded now, not that there are none.
TEST_F(Fixture, KeysThatCannotBeLoadedAreNotCalledNoKeys) {
  adapter->currentProject.keysCount = 8;
  start({});
  ASSERT_TRUE(adapter->emptyResult());
  EXPECT_EQ(adapter->emptyResult()->resultText, platform::strings::localized("keys_cannot_be_loaded_now"));
  adapter->currentProject.keyType = ProjectKeyType::localizableAssets;
  EXPECT_EQ(adapter->emptyResult()->resultText, platform::strings::localized("keys_cannot_be_loaded_now"));
  adapter->currentProject.keysCount = 0;
  EXPECT_EQ(adapter->emptyResult()->resultText, platform::strings::localized("zero_localizable_assets_in_this_project"));
}

TEST_F(Fixture, TheRightsOnKeysArriveFromTheRecordsAndRedrawTheEmptyRow) {
  std::vector<PermissionAwareEntity> published;
  adapter->userPermissionsRelay.asObservable()
      .subscribe([&](const PermissionAwareEntity& p) { published.push_back(p); })
      .disposed(bag);
  start({});
  ASSERT_FALSE(snapshots.empty());
  ASSERT_TRUE(snapshots.back().emptyResult);
  EXPECT_FALSE(snapshots.back().emptyResult->emptyResultAction);
  const auto before = snapshots.size();
  records->permissions.onNext({EntityType::translationKey, {Permission::read, Permission::write},
                               PermissionAwareEntity::DisplayPurpose::create});
  ASSERT_EQ(published.size(), 1u);
  ASSERT_GT(snapshots.size(), before);
  ASSERT_TRUE(snapshots.back().emptyResult);
  EXPECT_EQ(snapshots.back().emptyResult->emptyResultAction, EmptyResultAction::addNewKey);
  // A reader gets no add action.
  records->permissions.onNext({EntityType::translationKey, {Permission::read}, PermissionAwareEntity::DisplayPurpose::inspect});
  EXPECT_FALSE(snapshots.back().emptyResult->emptyResultAction);
}

TEST_F(Fixture, SavingAChangedKeyRefreshesItsRowOrDropsItFromTheFilter) {
  start({makeKey("menu.open", "Open"), makeKey("menu.close", "Close")});
  chooseFilter("menu");
  adapter->activeItemIds->add("menu.open");

  auto changed = makeKey("menu.open", "Open now", 20);
  adapter->save(changed, NavigationIntent::goBack);
  ASSERT_EQ(rowUpdates.size(), 1u);
  EXPECT_EQ(rowUpdates[0].indexPath.item, 1);
  EXPECT_TRUE(rowUpdates[0].uiState.selected);
  EXPECT_EQ(adapter->primaryEntityList[1]->basePhrase.string, "Open now");
  EXPECT_EQ(dismissals, (std::vector<bool>{true}));
  EXPECT_EQ(loading.back(), LoadingMessage::hide);
  EXPECT_TRUE(adapter->isDirty);

  // Under a filter it no longer passes, it leaves the list and is no longer active.
  FilterPayload narrower;
  narrower.filter = FilterViewModel{};
  narrower.filter->name = "close";
  adapter->currentlyAppliedFilterRelay.accept(narrower);
  adapter->save(makeKey("menu.open", "x", 30), NavigationIntent::goForward);
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"menu.close"}));
  EXPECT_EQ(notices.back(), CallToAction::activeKeyNoLongerInFilteringScope);
  EXPECT_EQ(dismissals.size(), 1u);  // goForward tells the screen nothing

  records->saveError = std::make_exception_ptr(std::runtime_error("offline"));
  adapter->save(makeKey("menu.close", "y", 40), NavigationIntent::goBack);
  EXPECT_EQ(dismissals.back(), false);
}

TEST_F(Fixture, NewKeyShowsAllKeysReplacesADuplicateAndOpensOnceStored) {
  start({makeKey("b"), makeKey("c")});
  adapter->apply("cc");
  auto fresh = makeKey("a", "", 1);  // modified == created: new
  fresh.mutableScreenshots().push_back(ScreenshotViewModel{});
  EntityPayload announce;
  announce.data = {fresh};
  adapter->showCallToActionViewIfNecessaryRelay.onNext(announce);
  EXPECT_EQ(notices.back(), CallToAction::waitWhileWeAreCreatingKey);
  fresh.mutableScreenshots().clear();
  adapter->save(fresh, NavigationIntent::notApplicable);
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(adapter->savedSearchQuery, "cc");  // the search text stays
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0].id, "a");
  EXPECT_TRUE(adapter->activeItemIds->contains("a"));

  // Stored again with the same id: replaced in place, never twice; no second opening without a new announcement.
  adapter->save(makeKey("b", "again", 1), NavigationIntent::notApplicable);
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(adapter->primaryEntityList[1]->basePhrase.string, "again");
  EXPECT_EQ(opened.size(), 1u);
}

// The stored key's row is marked where it stood; a search applied before that mark is used
// must not choose whichever key now stands there.
TEST_F(Fixture, ANewKeysMarkFollowsTheKeyThroughASearch) {
  start({makeKey("tape_rewound", "The tape is rewound")});
  auto fresh = makeKey("tape_loaded", "The tape is loaded", 1);
  EntityPayload announce;
  announce.data = {fresh};
  adapter->showCallToActionViewIfNecessaryRelay.onNext(announce);
  adapter->save(fresh, NavigationIntent::notApplicable);
  ASSERT_EQ(shownIds(), (std::vector<std::string>{"tape_loaded", "tape_rewound"}));
  adapter->apply("rewound");
  ASSERT_EQ(shownIds(), (std::vector<std::string>{"tape_rewound"}));
  EXPECT_TRUE(snapshots.back().rowsToSelect.empty());
  adapter->apply("");
  EXPECT_EQ(snapshots.back().rowsToSelect, (std::vector<int>{0}));  // the open key, where it now stands
}

// The project's key count follows the keys made and deleted in the list, not only its loads.
TEST_F(Fixture, TheProjectsKeysAreReportedAgainWhenAKeyIsAddedOrDeletedHere) {
  std::vector<std::size_t> reported;
  adapter->projectKeysObserver = [&](const std::vector<KeyRef>& keys) { reported.push_back(keys.size()); };
  start({makeKey("a"), makeKey("b")});
  records->permissions.onNext(ownerKeyRights());
  EXPECT_EQ(reported, (std::vector<std::size_t>{2}));
  adapter->save(makeKey("c", "", 1), NavigationIntent::notApplicable);
  EXPECT_EQ(reported, (std::vector<std::size_t>{2, 3})) << "a key added by hand";
  adapter->save(makeKey("b", "edited", 5), NavigationIntent::notApplicable);
  EXPECT_EQ(reported.size(), 2u) << "an edit changes no count";
  adapter->apply("cc");  // what the list shows is not what is reported
  adapter->deleteKey(makeKey("a"));
  EXPECT_EQ(reported, (std::vector<std::size_t>{2, 3, 2}));
  adapter->deleteKey(makeKey("a"));
  EXPECT_EQ(reported.size(), 3u) << "a key already gone";
}

TEST_F(Fixture, DeletingAndLockedKeys) {
  start({makeKey("a"), makeKey("b")});
  records->permissions.onNext(ownerKeyRights());
  adapter->activeItemIds->add("a");
  adapter->deleteKey(makeKey("a"));
  EXPECT_EQ(notices.front(), CallToAction::translationKeySelectionRequired);
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"b"}));

  std::vector<EntityPayload> requests;
  std::vector<InfoAlert> alerts;
  adapter->didIndicateToDeleteKey.asObservable().subscribe([&](const EntityPayload& p) { requests.push_back(p); }).disposed(bag);
  adapter->infoAlert.asObservable().subscribe([&](const InfoAlert& a) { alerts.push_back(a); }).disposed(bag);
  auto locked = makeKey("b");
  locked.translationValues.begin()->second.associatedTaskId = std::string("task");
  adapter->didRequestToDeleteKey(locked);
  EXPECT_TRUE(requests.empty());
  ASSERT_EQ(alerts.size(), 1u);
  adapter->didRequestToDeleteKey(makeKey("b"));
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].transactionMode, TransactionMode::delete_);
}

// A translator may not delete keys (the team server refuses it): the rows do
// not offer it and a request (the Delete key) asks nothing.
TEST_F(Fixture, TheRowsOfferDeletingOnlyToThoseWhoMayDeleteKeys) {
  std::vector<EntityPayload> requests;
  adapter->didIndicateToDeleteKey.asObservable().subscribe([&](const EntityPayload& p) { requests.push_back(p); }).disposed(bag);
  start({makeKey("a"), makeKey("b")});
  ASSERT_FALSE(snapshots.empty());
  EXPECT_FALSE(keyRowPayload(snapshots.back(), 0).deletable) << "no rights before the memberships are read";
  const struct {
    PermissionAwareEntity rights;
    bool deletable;
  } rows[] = {{translatorKeyRights(), false},
              {ownerKeyRights(), true},
              {{EntityType::translationKey, {Permission::read, Permission::write}}, false},
              {translatorKeyRights(), false}};
  for (const auto& row : rows) {
    const auto asked = requests.size();
    records->permissions.onNext(row.rights);
    // Drawn again when the right changed.
    EXPECT_EQ(keyRowPayload(snapshots.back(), 1).deletable, row.deletable);
    adapter->didRequestToDeleteKey(makeKey("b"));
    EXPECT_EQ(requests.size(), asked + (row.deletable ? 1 : 0));
  }
  // A row drawn alone (a saved key) follows the rights too.
  chooseFilter("a");
  adapter->save(makeKey("a", "changed", 20), NavigationIntent::notApplicable);
  ASSERT_FALSE(rowUpdates.empty());
  EXPECT_FALSE(rowUpdates.back().deletable);
}

TEST_F(Fixture, MentionsReadOnlyForDisplayedKeysAndRelaysRequests) {
  MentionViewModel mention;
  mention.id = "m1";
  mention.keyId = "a";
  records->mentionList.onNext({mention});
  start({makeKey("a"), makeKey("b")});
  EXPECT_EQ(snapshots.back().keysWithUnreadMentions, (std::set<std::string>{"a"}));
  EXPECT_TRUE(keyRowPayload(snapshots.back(), 0).hasNotifications);

  adapter->markMentionsRead("b");  // nothing unread
  EXPECT_TRUE(detector->markedRead.empty());
  adapter->apply("bb");            // a is filtered out
  adapter->markMentionsRead("a");
  EXPECT_TRUE(detector->markedRead.empty());
  adapter->apply("");
  adapter->markMentionsRead("a");
  EXPECT_EQ(detector->markedRead, (std::vector<std::string>{"a"}));
  ASSERT_FALSE(rowUpdates.empty());
  EXPECT_FALSE(rowUpdates.back().hasNotifications);

  MentionRequest first, second;
  first.mentionId = "1";
  second.mentionId = "2";
  adapter->didMentionUser({std::any(first), std::any(42), std::any(second)});
  EXPECT_EQ(records->relayed.size(), 2u);
}

TEST_F(Fixture, CompletingTheLastJobOfAKeyTakesItOffATaskList) {
  TaskViewModel task;
  task.id = "t";
  auto job = [](const std::string& id, const std::string& key, bool done) {
    TaskJobViewModel j;
    j.id = id;
    j.keyId = key;
    j.assigneeId = "me";
    if (done) j.completionDate = Timestamp{5, 0};
    return j;
  };
  task.jobs = {{"1", job("1", "a", false)}, {"2", job("2", "a", false)}, {"3", job("3", "b", false)}};
  adapter->formAssociatedTask = task;
  start({makeKey("a"), makeKey("b"), makeKey("c")});
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"a", "b"}));

  task.jobs["1"] = job("1", "a", true);
  records->tracked = task;
  adapter->didCompleteTaskJob(job("1", "a", true));
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"a", "b"}));  // another job on a is open

  task.jobs["2"] = job("2", "a", true);
  records->tracked = task;
  adapter->didCompleteTaskJob(job("2", "a", true));
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"b"}));
  EXPECT_EQ(notices.back(), CallToAction::selectAnotherKeyToCompleteTask);

  task.closedDate = Timestamp{9, 0};  // closed meanwhile: no job counts as open
  records->tracked = task;
  adapter->didCompleteTaskJob(job("3", "b", false));
  EXPECT_TRUE(shownIds().empty());
  EXPECT_EQ(notices.back(), CallToAction::completedAllJobsWithinTheTask);
}

TEST_F(Fixture, AWindowOfKeysInScopeListsExactlyThoseKeys) {
  adapter->workflow = ViewWorkflow::displayOnlyFilteredItemsInSeparateScene;
  adapter->previouslySelectedEntityIds = {"b", "gone"};
  start({makeKey("a"), makeKey("b"), makeKey("c")});
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"b"}));
  // A later load keeps to the same keys; an empty scope shows the no-match row.
  records->keys.onNext({makeKey("c")});
  EXPECT_TRUE(shownIds().empty());
  ASSERT_TRUE(adapter->emptyResult());
  EXPECT_EQ(adapter->emptyResult()->resultText, platform::strings::localized("filter_results_in_zero_keys"));
}

std::vector<std::string> idsOf(const ManageKeysSnapshot& snapshot) {
  std::vector<std::string> ids;
  for (const auto& k : snapshot.keys) ids.push_back(k->id);
  return ids;
}

// The first rows show, sorted, while the whole load is on its way, and are never taken for
// the list; the whole load replaces them, and first rows that come after it are ignored.
TEST_F(Fixture, FirstRowsShowUntilTheWholeLoadReplacesThem) {
  records->sorting.onNext(SortAndOrder{SortOption::alphabetically, OrderOption::descending});
  std::vector<bool> spinner;
  adapter->displayLoadingSpinner.asObservable().subscribe([&](bool on) { spinner.push_back(on); }).disposed(bag);
  int counted = 0;
  adapter->projectKeysObserver = [&](const std::vector<KeyRef>&) { ++counted; };
  adapter->configureBindings();
  adapter->formReadySubject.onNext(true);
  ASSERT_EQ(records->firstRowsAsked.size(), 1u);
  EXPECT_EQ(records->firstRowsAsked[0], (SortAndOrder{SortOption::alphabetically, OrderOption::descending}));
  records->firstRows.onNext({makeKey("b"), makeKey("d")});
  ASSERT_EQ(snapshots.size(), 1u);
  EXPECT_EQ(idsOf(snapshots[0]), (std::vector<std::string>{"d", "b"}));
  EXPECT_TRUE(snapshots[0].firstRowsOnly);
  EXPECT_FALSE(snapshots[0].emptyResult);
  // A later array replaces them (a key deleted since is simply not there).
  records->firstRows.onNext({makeKey("d")});
  EXPECT_EQ(idsOf(snapshots.back()), (std::vector<std::string>{"d"}));
  EXPECT_TRUE(adapter->showsFirstRowsOnly());
  EXPECT_TRUE(adapter->primaryEntityList.empty());
  EXPECT_EQ(counted, 0) << "the first rows are no count of the project's keys";
  EXPECT_EQ(spinner, (std::vector<bool>{true})) << "the pane shows that it still loads";
  // A click picks from the rows shown.
  adapter->didSelectOneItemRelay.accept(0);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(selected[0].id, "d");

  records->keys.onNext({makeKey("a"), makeKey("b"), makeKey("c"), makeKey("d"), makeKey("e")});
  EXPECT_EQ(idsOf(snapshots.back()), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
  EXPECT_FALSE(snapshots.back().firstRowsOnly);
  EXPECT_FALSE(snapshots.back().animated);
  EXPECT_EQ(snapshots.back().activeKeyId, "d") << "the key picked from the first rows stays active";
  EXPECT_EQ(spinner, (std::vector<bool>{true, false}));
  EXPECT_EQ(counted, 1);
  const auto drawn = snapshots.size();
  records->firstRows.onNext({makeKey("z")});
  EXPECT_EQ(snapshots.size(), drawn) << "first rows after the whole load are ignored";
  EXPECT_FALSE(adapter->showsFirstRowsOnly());
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"e", "d", "c", "b", "a"}));
}

// Where the list would not show the first rows of the project as they are (a filter, a
// search, a task's keys, a window of chosen keys), none are shown; a search or a filter
// chosen while they show takes them away, and its result waits for the whole load.
TEST_F(Fixture, NoFirstRowsUnderAFilterASearchOrATask) {
  struct Case {
    const char* name;
    std::function<void(Fixture&)> before;  // as the list opens
    std::function<void(Fixture&)> after;   // once the first rows show
    std::optional<std::vector<std::string>> whole;  // what the whole load then shows
  };
  TaskViewModel task;
  task.id = "t1";
  const std::vector<Case> cases = {
      {"a filter chosen first", [](Fixture& f) { f.chooseFilter("an"); }, nullptr, {{"banana"}}},
      {"a search typed first", [](Fixture& f) { f.adapter->apply("apple"); }, nullptr, {{"apple"}}},
      {"a task's keys", [task](Fixture& f) { f.adapter->formAssociatedTask = task; }, nullptr, std::nullopt},
      {"a window of chosen keys",
       [](Fixture& f) {
         f.adapter->workflow = ViewWorkflow::displayOnlyFilteredItemsInSeparateScene;
         f.adapter->previouslySelectedEntityIds = {"banana"};
       },
       nullptr, {{"banana"}}},
      {"a search typed later", nullptr, [](Fixture& f) { f.adapter->apply("apple"); }, {{"apple"}}},
      {"a filter chosen later", nullptr, [](Fixture& f) { f.chooseFilter("an"); }, {{"banana"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bag = rx::DisposeBag();
    snapshots.clear();
    records = std::make_shared<FakeRecords>();
    SetUp();
    adapter->configureBindings();
    if (c.before) c.before(*this);
    adapter->formReadySubject.onNext(true);
    records->firstRows.onNext({makeKey("apple"), makeKey("banana")});
    std::size_t from = 0;
    if (c.after) {
      ASSERT_EQ(snapshots.size(), 1u);
      EXPECT_TRUE(snapshots[0].firstRowsOnly);
      c.after(*this);
      from = 1;
    }
    for (std::size_t i = from; i < snapshots.size(); ++i) {
      EXPECT_FALSE(snapshots[i].firstRowsOnly);
      EXPECT_TRUE(snapshots[i].keys.empty());
      EXPECT_FALSE(snapshots[i].emptyResult) << "no result is known before the keys are in";
    }
    EXPECT_FALSE(adapter->showsFirstRowsOnly());
    if (!c.whole) continue;  // a task's keys come from its jobs
    records->keys.onNext({makeKey("apple"), makeKey("banana"), makeKey("cherry")});
    EXPECT_EQ(shownIds(), *c.whole);
  }
}

// What needs every key waits for the whole load (the new key's name check); what this
// list stores meanwhile stands over an answer that was read before it.
TEST_F(Fixture, WhatIsDoneWhileTheFirstRowsShowCountsOnceTheWholeLoadIsIn) {
  adapter->configureBindings();
  adapter->formReadySubject.onNext(true);
  records->firstRows.onNext({makeKey("a", "old"), makeKey("b"), makeKey("c")});
  std::vector<std::size_t> namesChecked;
  adapter->whenAllKeysLoaded([&](ManageKeysAdapter& a) { namesChecked.push_back(a.primaryEntityList.size()); });
  EXPECT_TRUE(namesChecked.empty());

  adapter->save(makeKey("a", "edited", 20), NavigationIntent::notApplicable);
  EXPECT_EQ(snapshots.back().keys.front()->basePhrase.string, "edited") << "the row shows what was stored";
  adapter->deleteKey(makeKey("b"));
  EXPECT_EQ(idsOf(snapshots.back()), (std::vector<std::string>{"a", "c"}));

  // The answer was read before both changes.
  records->keys.onNext({makeKey("a", "old"), makeKey("b"), makeKey("c"), makeKey("d")});
  EXPECT_EQ(shownIds(), (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(adapter->primaryEntityList.front()->basePhrase.string, "edited");
  EXPECT_EQ(namesChecked, (std::vector<std::size_t>{3}));
  adapter->whenAllKeysLoaded([&](ManageKeysAdapter& a) { namesChecked.push_back(a.primaryEntityList.size()); });
  EXPECT_EQ(namesChecked, (std::vector<std::size_t>{3, 3})) << "at once once loaded";
  // A later reload is the store's word again.
  records->keys.onNext({makeKey("a", "theirs", 30)});
  EXPECT_EQ(adapter->primaryEntityList.front()->basePhrase.string, "theirs");
}

// A failed whole load takes the first rows away: alone they would pass for the list.
TEST_F(Fixture, AFailedWholeLoadTakesTheFirstRowsAway) {
  adapter->configureBindings();
  adapter->formReadySubject.onNext(true);
  records->firstRows.onNext({makeKey("a")});
  bool checked = false;
  adapter->whenAllKeysLoaded([&](ManageKeysAdapter&) { checked = true; });
  records->keys.onError(std::make_exception_ptr(std::runtime_error("the cache is unreadable")));
  EXPECT_FALSE(snapshots.back().firstRowsOnly);
  EXPECT_TRUE(snapshots.back().keys.empty());
  EXPECT_TRUE(checked);
}

// Another sort asks again for its own first rows.
TEST_F(Fixture, AnotherSortWhileLoadingAsksForItsOwnFirstRows) {
  adapter->configureBindings();
  adapter->formReadySubject.onNext(true);
  records->firstRows.onNext({makeKey("a"), makeKey("b")});
  const SortAndOrder newest{SortOption::modifiedDate, OrderOption::descending};
  records->sorting.onNext(newest);
  ASSERT_EQ(records->firstRowsAsked.size(), 2u);
  EXPECT_EQ(records->firstRowsAsked[1], newest);
  EXPECT_TRUE(snapshots.back().keys.empty()) << "the first rows of the other order are gone";
  records->firstRows.onNext({makeKey("x", "", 5), makeKey("y", "", 50)});
  EXPECT_EQ(idsOf(snapshots.back()), (std::vector<std::string>{"y", "x"}));
}
}  // namespace manage_keys_adapter_tests
}  // namespace tavrine
