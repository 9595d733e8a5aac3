#pragma once
// The logic behind a project's key list: loads the keys, keeps all keys and
// the keys on screen, applies the chosen filter, sort order and search,
// gives the rows of the two sections, keeps the active key selected, stores
// and deletes keys, marks unread mentions and drops keys whose task jobs
// are done. The screen renders what it emits; no widgets here.
//
// Threads: every list and every piece of list state is written on the
// generic serial scheduler only (provider answers, filter choices, sort
// changes and searches hop there first). Provider calls run on the network
// scheduler, filter passes on the computation scheduler with their result
// applied on the generic one. Create with std::make_shared; closures hold
// the adapter weakly.
//
// Keys are shared, immutable values: both lists hold pointers to the same
// keys, so a filter or a search copies no key. The search marks are made
// when a row is configured, for the rows on screen only.
//
// While the whole load of a large project is on its way, the list may show
// its first rows from records().firstKeys: shown only, never taken for the
// list (no search, filter, count or name check runs over them).

#include <any>
#include <set>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/discussions/Mention.h"
#include "Tavrine/discussions/MentionService.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/members/Permission.h"
#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/translations/keys/SortAndOrder.h"
#include "Tavrine/translations/keys/UpdateSingleKeyPayload2.h"
#include "Tavrine/translations/keytext/KeySearchUtils.h"
#include "Tavrine/organizations/OrganizationViewModel.h"
#include "Tavrine/projects/ProjectViewModel.h"
#include "Tavrine/shared/coded/NavigationIntent.h"
#include "Tavrine/shared/coded/UserInteractionStatus.h"
#include "Tavrine/shared/coded/ViewWorkflow.h"
#include "Tavrine/tasks/FilterPayload.h"
#include "Tavrine/tasks/TaskViewModel.h"
#include "Tavrine/ui_kit/ActiveItemContainer.h"
#include "Tavrine/ui_kit/CallToAction.h"
#include "Tavrine/ui_kit/CellSelection.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/InfoAlert.h"
#include "Tavrine/ui_kit/LoadingMessage.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "Tavrine/users/UserViewModel.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/Observable.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/Single.h"
#include "platform/ui/IndexPath.h"

namespace tavrine {

class FilterApplicator;
class TavrineLogger;
class UnreadMentionDetector;

using KeyRef = std::shared_ptr<const TranslationKeyViewModel>;

// The records the key list reads and writes besides its own state.
class ManageKeysRecords {
 public:
  virtual ~ManageKeysRecords() = default;
  virtual platform::rx::Observable<std::vector<TranslationKeyViewModel>> keysWithAttributes(
      const std::string& projectId, const std::string& organizationId) = 0;
  // The list's first rows in `sorting` as far as they can be had before the whole load
  // (keysWithAttributes) arrives, in any order: each array replaces the rows shown until
  // then. None by default.
  virtual platform::rx::Observable<std::vector<TranslationKeyViewModel>> firstKeys(
      const std::string& /*projectId*/, const std::string& /*organizationId*/, SortAndOrder /*sorting*/) {
    return platform::rx::Observable<std::vector<TranslationKeyViewModel>>::empty();
  }
  virtual platform::rx::Single<TranslationKeyViewModel> saveKey(const TranslationKeyViewModel& key) = 0;
  virtual platform::rx::Single<TranslationKeyViewModel> deleteKey(const TranslationKeyViewModel& key) = 0;
  virtual platform::rx::Observable<std::vector<MilestoneViewModel>> milestones(const std::string& projectId) = 0;
  virtual platform::rx::Observable<std::vector<MentionViewModel>> mentions(const std::string& projectId,
                                                                           bool forceRefresh) = 0;
  virtual platform::rx::Observable<std::vector<TaskViewModel>> tasks(const std::string& projectId) = 0;
  // The stored sort choice of the key list, replayed to each subscriber.
  virtual platform::rx::Observable<SortAndOrder> sortingPreference() = 0;
  // The task as the task tracker holds it now.
  virtual std::optional<TaskViewModel> trackedTask(const std::string& taskId) = 0;
  virtual platform::rx::Single<MentionResponse> notifyMentionedUser(const MentionRequest& request) = 0;
  // Whether the signed-in user may read the values of one of the project's languages (a
  // translator reads those assigned to them).
  virtual bool canReadValues(const KnownLanguage& /*language*/, const ProjectViewModel& /*project*/) { return true; }
  // The signed-in user's rights on the project's keys, again each time the
  // memberships are loaded; nothing (no rights) by default.
  virtual platform::rx::Observable<PermissionAwareEntity> keyPermissions(const ProjectViewModel& /*project*/) {
    return platform::rx::Observable<PermissionAwareEntity>::never();
  }
  // The id of each key of the project whose save the team server refused, once the store has
  // rolled it back; keysWithAttributes then loads the keys again. None by default.
  virtual platform::rx::Observable<std::string> refusedSaves(const std::string& /*projectId*/) {
    return platform::rx::Observable<std::string>::never();
  }
};

// What one redraw of the list shows: the keys in order, or the empty row.
struct ManageKeysSnapshot {
  std::vector<KeyRef> keys;
  std::optional<EmptyResultViewModel> emptyResult;
  bool animated = false;
  // Rows to show selected once the snapshot is applied, and whether to scroll to them.
  std::vector<int> rowsToSelect;
  bool scrollToSelection = false;
  // What the rows need, so that the screen reads nothing of the adapter's state.
  std::optional<std::string> activeKeyId;
  std::set<std::string> keysWithUnreadMentions;
  std::shared_ptr<const std::vector<SearchWord>> searchWords;  // null when not searching
  ViewWorkflow workflow = ViewWorkflow::manageEntity;
  UserInteractionStatus interactionStatus = UserInteractionStatus::interactionEnabled;
  bool displayTagColor = true;
  // The user's rights let the rows offer deleting their key.
  bool keysDeletable = false;
  // Only the first rows, shown while every key is still loading.
  bool firstRowsOnly = false;
};

// The row at `item` of the snapshot: the key with the search marks, its state and its dot.
UpdateSingleKeyPayload2 keyRowPayload(const ManageKeysSnapshot& snapshot, int item);

class ManageKeysAdapter : public std::enable_shared_from_this<ManageKeysAdapter> {
 public:
  struct Dependencies {
    platform::rx::SchedulerPtr genericScheduler;
    platform::rx::SchedulerPtr networkScheduler;
    platform::rx::SchedulerPtr computationScheduler;
    std::shared_ptr<ManageKeysRecords> records;
    std::shared_ptr<const FilterApplicator> filterApplicator;
    std::shared_ptr<const KeySearchUtils> keySearchUtils;
    std::shared_ptr<UnreadMentionDetector> unreadMentionDetector;
    std::shared_ptr<const TavrineLogger> logger;  // may be null
  };

  explicit ManageKeysAdapter(Dependencies dependencies);
  ManageKeysAdapter(const ManageKeysAdapter&) = delete;

  const Dependencies services;
  platform::rx::DisposeBag disposeBag;

  // Set by whoever opens the list, before configureBindings.
  ViewWorkflow workflow = ViewWorkflow::manageEntity;
  UserInteractionStatus interactionStatus = UserInteractionStatus::interactionEnabled;
  ProjectViewModel currentProject;
  OrganizationViewModel currentOrg;
  UserViewModel signedInUser;
  std::optional<TaskViewModel> formAssociatedTask;
  // In a window of its own (displayOnlyFilteredItemsInSeparateScene): the keys it lists, and only those.
  std::set<std::string> previouslySelectedEntityIds;
  // Given every key of the project each time they load, and again after each
  // key added or deleted here (generic scheduler), whatever the list shows of
  // them: the project's key count follows keys added or removed here.
  std::function<void(const std::vector<KeyRef>&)> projectKeysObserver;

  // Out.
  const platform::rx::PublishRelay<CallToAction> goToCallToActionView;
  const platform::rx::PublishRelay<UpdateSingleKeyPayload2> updateSingleCellRelay;
  const platform::rx::PublishRelay<EntityPayload> didIndicateToDeleteKey;
  const platform::rx::PublishRelay<bool> didIndicateToAddNewKey;
  const platform::rx::BehaviorRelay<std::optional<FilterPayload>> currentlyAppliedFilterRelay{std::nullopt};
  const platform::rx::PublishRelay<bool> canSafelyDismissViewController;
  const platform::rx::PublishRelay<bool> displayLoadingSpinner;
  const platform::rx::PublishRelay<bool> showWhereAreMyKeysToolBar;
  const platform::rx::PublishRelay<ManageKeysSnapshot> snapshotRelay;
  const platform::rx::PublishRelay<CellSelection> selectionSubject;
  const platform::rx::PublishRelay<TranslationKeyViewModel> didIndicateToSelectEntity;
  // The active key as a reload brought it, when it differs from the version before
  // (another member changed it): an open editor of it follows.
  const platform::rx::PublishRelay<TranslationKeyViewModel> activeKeyReloaded;
  // The active key as the store holds it again after a save of it was refused: an open editor
  // of it drops what was refused, even in the value being typed in.
  const platform::rx::PublishRelay<TranslationKeyViewModel> activeKeySaveUndone;
  const platform::rx::PublishRelay<TranslationKeyViewModel> didIndicateToCreateOrEditEntity;
  const platform::rx::PublishRelay<int> didDeselectOneItemRelay;
  const platform::rx::PublishRelay<std::exception_ptr> errorAlerts;
  const platform::rx::PublishRelay<InfoAlert> infoAlert;
  const platform::rx::PublishRelay<LoadingMessage> loadingMessageRelay;
  // Every save of save() as it was asked, with the error when it failed (null when stored).
  const platform::rx::PublishRelay<std::pair<TranslationKeyViewModel, std::exception_ptr>> keySaveFinished;
  // In.
  const platform::rx::PublishSubject<EntityPayload> showCallToActionViewIfNecessaryRelay;
  const platform::rx::PublishSubject<EntityPayload> selectedFilterSubject;
  const platform::rx::PublishSubject<KeyIdAndUnreadMention> didReadMentionedMessagesSubject;
  const platform::rx::PublishSubject<TaskJobViewModel> completeTaskSubject;
  const platform::rx::PublishRelay<int> didSelectOneItemRelay;
  const platform::rx::PublishRelay<PermissionAwareEntity> userPermissionsRelay;
  const platform::rx::PublishRelay<bool> reloadDataRelay;
  const platform::rx::ReplaySubject<bool> formReadySubject{1};
  // Internal.
  const platform::rx::PublishRelay<bool> isReadyForFiltering;
  const platform::rx::PublishRelay<TranslationKeyViewModel> didFinishUploadingNewKey;

  // State (generic scheduler).
  std::shared_ptr<ActiveItemContainer> activeItemIds = std::make_shared<ActiveItemContainer>(std::set<std::string>{}, false);
  std::vector<KeyRef> primaryEntityList, filteredEntityList;
  bool isInitialLoad = true;
  bool isInSearchMode = false;
  bool areKeysLoadedIntoView = false;
  std::vector<MilestoneViewModel> allMilestonesInProject;
  std::vector<TaskViewModel> allTasksInProject;
  SortAndOrder currentlySelectedSorting;
  PermissionAwareEntity userPermissions;
  std::string savedSearchQuery;
  bool isDirty = false;
  std::vector<int> indexPathsToRestoreSelections;
  // The key each mark above was made for: a search or filter applied before the marks are
  // used moves the rows, and a mark then stands for the row of its key, not its old position.
  std::vector<std::string> keysToRestoreSelections_;
  bool areSelectionsRestored = false;
  bool shouldScrollToItemAfterSelectionsRestored = false;

  void configureBindings();

  // The rows of a section: keys for allKeys, at most one empty row for noKeysResult.
  std::size_t numberOfItems(ManageKeysSection section) const;
  std::optional<EmptyResultViewModel> emptyResult() const;
  std::string zeroKeysText() const;

  // Runs on the generic scheduler.
  void apply(const std::string& searchQuery);
  void applySnapshot(bool animated);
  ManageKeysSnapshot makeSnapshot(bool animated) const;
  void save(const TranslationKeyViewModel& key, NavigationIntent navigationIntent);
  void deleteKey(const TranslationKeyViewModel& key);
  void didRequestToDeleteKey(const TranslationKeyViewModel& key);
  void didTapEmptyResultAction();
  void didSelectScopeToActiveKey();

  // Mentions and task jobs.
  std::vector<MentionViewModel> unreadMentions(const std::string& keyId) const;
  void markMentionsRead(const std::string& keyId);
  void resyncAllMentions();
  // The values of a mention notification: MentionRequest values are relayed, others logged.
  void didMentionUser(const std::vector<std::any>& userInfo);
  void didCompleteTaskJob(const TaskJobViewModel& job);

  // The words of the saved search, without duplicates.
  std::vector<std::string> searchWords() const;

  // Whether the rows shown are the first rows only, the whole list still loading.
  bool showsFirstRowsOnly() const;
  // Runs `work` once the list holds every key of the project (at once when it does, or
  // when no load is under way): what needs them all (the new key's name check) waits.
  void whenAllKeysLoaded(std::function<void(ManageKeysAdapter&)> work);
  // The list's cells: a key's row, and the notice of an empty result in section 1.
  static constexpr const char* keyCell = "KeyCell";
  static constexpr const char* emptyResultCell = "EmptyResultCCell";
  static std::string reuseIdentifier(platform::ui::IndexPath path) { return path.section == 1 ? emptyResultCell : keyCell; }

 private:
  void loadKeys();
  void applyLoadedKeys(const std::vector<KeyRef>& keys);
  // The first rows while the whole load is on its way; see ManageKeysRecords::firstKeys.
  bool firstRowsAllowed() const;
  void loadFirstRows();
  void applyFirstRows(std::vector<KeyRef> keys, SortAndOrder sorting);
  // Drops the first rows (a search, a filter or another sort needs every key), redrawn.
  void endFirstRows(bool redraw);
  // The rows a click on the list picks from.
  const std::vector<KeyRef>& displayedList() const;
  std::vector<KeyRef> searchResult(const std::vector<KeyRef>& keys) const;
  void applyFilterResult(const FilterViewModel& filter, bool isEphemeral, std::vector<KeyRef> result);
  void clearFilter();
  // The applied filter run again over the list (the milestones changed).
  void reapplyFilter();
  void runFilter(const FilterViewModel& filter, bool ephemeral);
  void verifyActiveKey(bool filterApplied);
  void sortLists();
  void didSaveKey(const TranslationKeyViewModel& key);
  void insertNewKey(KeyRef key);
  bool updateKey(KeyRef key);
  void removeKey(const std::string& id);
  void selectUploadedKey(const KeyRef& key);
  std::optional<std::string> activeKeyId() const;
  std::optional<int> displayedIndex(const std::string& id) const;
  UiState rowState(const std::string& keyId) const;
  bool hasWritePermission() const;
  bool hasDeletePermission() const;
  template <typename F>
  void onGeneric(F f);

  std::optional<EntityPayload> latestNewKeyPayload_;
  std::shared_ptr<const std::vector<SearchWord>> preparedWords_;
  // The last searches over the list as it is now (newest last): a query that only
  // adds to an earlier one searches that one's result, not every key.
  struct RecentSearch {
    std::vector<std::string> words;
    std::vector<KeyRef> result;
  };
  std::vector<RecentSearch> recentSearches_;
  void keysChanged() { recentSearches_.clear(); }
  // Languages whose values the user may not read: the search does not look at them.
  std::set<std::string> hiddenLocales_;
  void refreshHiddenLocales();
  platform::rx::Disposable keysSubscription_;
  platform::rx::Disposable refusedSavesSubscription_;

  std::vector<KeyRef> previewEntityList_;
  platform::rx::Disposable previewSubscription_;
  // From the start of the first load until its answer (or its failure).
  bool keysLoading_ = false;
  // A filter was chosen: the first rows are not what the list would show.
  bool filterChosen_ = false;
  std::vector<std::function<void(ManageKeysAdapter&)>> waitingForAllKeys_;
  // Keys saved (or, null, deleted) while the first load was on its way: its answer may
  // have been read before them.
  std::vector<std::pair<std::string, KeyRef>> changedWhileLoading_;
  // Every key of the project as the last load and this list's own saves and
  // deletions leave them, once a load is in (a task's list shows only some).
  std::optional<std::vector<KeyRef>> projectKeys_;
  // A key this list made or deleted changes the project's keys.
  void projectKeySaved(const KeyRef& key);
  void projectKeyDeleted(const std::string& id);
  // Keys whose save was refused, until a load brings them changed: the store's version again.
  std::set<std::string> refusedSaves_;
};

}  // namespace tavrine
