/*
 * Turns the records' streams into the snapshots and single-row updates the key list screen draws.
 * Loaded keys become shared references, are sorted into primaryEntityList, are narrowed by a
 * search or a filter into filteredEntityList, and go out through applySnapshot; while the full
 * load is on its way, previewEntityList_ can stand in for them. Results of asynchronous work
 * return to the generic scheduler before they touch these lists. The callbacks hold weak
 * references, so the adapter must be owned by a shared_ptr when configureBindings is called, and
 * that call has to come before the form is announced ready.
 */
#include "Tavrine/modules/keylist/adapters/ManageKeysAdapter.h"

#include <algorithm>
#include <utility>
#include <iostream>

#include "Tavrine/discussions/UnreadMentionDetector.h"
#include "Tavrine/filters/FilterApplicator.h"
#include "Tavrine/translations/keys/TranslationSorter.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/tasks/AssignedKeys.h"
#include "Tavrine/shared/BlankText.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;

namespace {

constexpr std::string_view kSourceFile = "modules/translations/manage/adapter/ManageKeysAdapter";

// One value with a temporary file is enough; otherwise a key counts as soon as it has a
// screenshot, whatever state that is in. The answer decides whether a save or a creation shows the
// user a waiting message.
bool hasPendingFiles(const TranslationKeyViewModel& key) {
  for (const auto& [id, value] : key.translationValues) {
    if (value.localizableContent && value.localizableContent->tempFileReference) return true;
  }
  return !key.screenshots().empty();
}

// One value tied to a confirmation code or a task locks the whole key. The question is put in
// didRequestToDeleteKey; deleteKey itself does not ask again.
bool isLocked(const TranslationKeyViewModel& key) {
  for (const auto& [id, value] : key.translationValues) {
    if (value.associatedConfirmationCode || value.associatedTaskId) return true;
  }
  return false;
}

// Meant for the key as the store answered it: equal dates send it down the insertion path of
// didSaveKey, while a later modification date sends it to updateKey.
bool isNewlyCreated(const TranslationKeyViewModel& key) { return key.modifiedDate == key.creationDate; }

// Sorts in place, and both branches leave equal keys in their present order. The references must
// not be null.
void sortRefs(std::vector<KeyRef>& keys, SortAndOrder sorting) {
  if (sorting.sort != SortOption::alphabetically) {
    std::stable_sort(keys.begin(), keys.end(),
                     [sorting](const KeyRef& a, const KeyRef& b) { return keyPrecedes(*a, *b, sorting); });
    return;
  }
  // By name ignoring case: each name is folded once, into one buffer, and the sort moves
  // small entries over it rather than keys. Equal names keep their order (the index decides).
  // An entry carries its name's first eight bytes as a number, which orders as they do:
  // most comparisons end there, without reading the buffer.
  struct Entry {
    std::uint64_t head;
    // An offset and not a pointer, because the buffer may move while names are still being
    // appended: the reserved size is the length of the unfolded names, and folding can make a name
    // longer.
    std::size_t offset;
    std::uint32_t size;
    std::uint32_t index;
  };
  std::size_t total = 0;
  for (const auto& key : keys) total += key->id.size();
  std::string names;
  names.reserve(total);
  std::vector<Entry> entries;
  entries.reserve(keys.size());
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const std::size_t offset = names.size();
    appendCaseFoldedSortKey(names, keys[i]->id);
    const std::size_t size = names.size() - offset;
    // The folded name "ab" gives 0x6162000000000000 and "abc" gives 0x6162630000000000, so the
    // shorter one comes first. Missing bytes count as zero, and the cast to unsigned char keeps
    // bytes above 0x7F from turning negative and spoiling the number.
    std::uint64_t head = 0;
    for (std::size_t at = 0; at < 8; ++at)
      head = head << 8 | (at < size ? static_cast<unsigned char>(names[offset + at]) : 0u);
    entries.push_back({head, offset, static_cast<std::uint32_t>(size), static_cast<std::uint32_t>(i)});
  }
  // Taken after the last append, since a reallocation would leave an earlier view dangling.
  const std::string_view all(names);
  const bool ascending = sorting.order == OrderOption::ascending;
  std::sort(entries.begin(), entries.end(), [all, ascending](const Entry& a, const Entry& b) {
    if (a.head != b.head) return ascending ? a.head < b.head : a.head > b.head;
    // Reached when the first eight bytes agree, as for "settings_a" and "settings_b". The view
    // compares bytes as unsigned values, so its order agrees with that of the heads.
    const int order = all.substr(a.offset, a.size).compare(all.substr(b.offset, b.size));
    if (order != 0) return ascending ? order < 0 : order > 0;
    return a.index < b.index;
  });
  std::vector<KeyRef> sorted;
  sorted.reserve(keys.size());
  // Each index occurs once among the entries, so no reference is read again after it was moved
  // out.
  for (const auto& entry : entries) sorted.push_back(std::move(keys[entry.index]));
  keys = std::move(sorted);
}

// Replaces the first entry with the key's id; false when there is none.
bool replaceById(std::vector<KeyRef>& keys, const KeyRef& key) {
  auto it = std::find_if(keys.begin(), keys.end(), [&](const KeyRef& k) { return k->id == key->id; });
  if (it == keys.end()) return false;
  *it = key;
  return true;
}

// The keys as shared immutable keys, where they arrive: the provider hands over a fresh
// array, which is taken over whole (no key is copied) and every key points into it. The
// array is freed on the computation scheduler once its last key is let go of: that is often
// the GUI thread (the screen's rows, as the list closes or a reload replaces them), which
// thousands of keys would stall.
auto sharedKeyRefs(platform::rx::SchedulerPtr release) {
  return [release = std::move(release)](std::vector<TranslationKeyViewModel> keys) {
    using Keys = std::vector<TranslationKeyViewModel>;
    // The vector is moved, so the keys stay at their addresses in the new block. The deleter runs
    // on whichever thread drops the last reference and merely queues the real work there; without
    // a scheduler the array is freed on the spot.
    std::shared_ptr<const Keys> block(new Keys(std::move(keys)), [release](const Keys* gone) {
      if (release) {
        release->schedule([gone] { delete gone; });
      } else {
        delete gone;
      }
    });
    auto refs = std::make_shared<std::vector<KeyRef>>();
    refs->reserve(block->size());
    // Each reference shares ownership of the whole block while pointing at one key in it. No key
    // is allocated by itself, but a single reference kept somewhere holds the entire array in
    // memory.
    for (const auto& key : *block) refs->emplace_back(block, &key);
    return std::shared_ptr<const std::vector<KeyRef>>(std::move(refs));
  };
}

EntityPayload payloadOf(std::vector<platform::ui::AnyHashable> data, EntityType type, TransactionMode mode) {
  EntityPayload payload;
  payload.data = std::move(data);
  payload.entityType = type;
  payload.transactionMode = mode;
  return payload;
}

}  // namespace

// Builds a row from the snapshot alone and not from the adapter's present state, so the row agrees
// with the list it was drawn for even if the adapter has moved on.
UpdateSingleKeyPayload2 keyRowPayload(const ManageKeysSnapshot& snapshot, int item) {
  UpdateSingleKeyPayload2 payload;
  // An item outside the snapshot throws std::out_of_range; a negative one becomes a huge index in
  // the cast and ends the same way.
  const auto& key = snapshot.keys.at(static_cast<std::size_t>(item));
  // Highlighting works on a copy with marked texts, so the shared key stays unmarked for the other
  // lists that point at it.
  payload.key = snapshot.searchWords ? key->withHighlightedTexts(highlightSearchWords(key->key.string, *snapshot.searchWords),
                                                                  highlightSearchWords(key->basePhrase.string,
                                                                                       *snapshot.searchWords))
                                     : *key;
  // With no active key the optional is empty and equals no id, so no row is selected.
  payload.uiState.selected = snapshot.activeKeyId == key->id;
  payload.uiState.workflow = snapshot.workflow;
  payload.uiState.userInteractionStatus = snapshot.interactionStatus;
  payload.uiState.displayTagColor = snapshot.displayTagColor;
  payload.indexPath = {0, item};
  payload.hasNotifications = snapshot.keysWithUnreadMentions.count(key->id) != 0;
  payload.deletable = snapshot.keysDeletable;
  return payload;
}

ManageKeysAdapter::ManageKeysAdapter(Dependencies dependencies) : services(std::move(dependencies)) {}

// Queues work that needs the adapter's state. The work is dropped if the adapter is gone by the
// time it runs, and the lambda is mutable so that the work may move out of its own captures, as
// runFilter does with its result.
template <typename F>
void ManageKeysAdapter::onGeneric(F f) {
  std::weak_ptr<ManageKeysAdapter> weak = weak_from_this();
  services.genericScheduler->schedule([weak, f = std::move(f)]() mutable {
    if (auto self = weak.lock()) f(*self);
  });
}

// --- bindings -------------------------------------------------------------

void ManageKeysAdapter::configureBindings() {
  // The subscriptions live in the adapter's own disposeBag, so a strong reference captured in one
  // of them would keep the adapter alive through itself.
  std::weak_ptr<ManageKeysAdapter> weak = weak_from_this();
  auto generic = services.genericScheduler;
  auto network = services.networkScheduler;

  reloadDataRelay.asObservable().observeOn(generic).subscribe([weak](bool animated) {
    if (auto self = weak.lock()) self->applySnapshot(animated);
  }).disposed(disposeBag);
  completeTaskSubject.asObservable().observeOn(generic).subscribe([weak](const TaskJobViewModel& job) {
    if (auto self = weak.lock()) self->didCompleteTaskJob(job);
  }).disposed(disposeBag);
  userPermissionsRelay.asObservable().observeOn(generic).subscribe([weak](const PermissionAwareEntity& p) {
    auto self = weak.lock();
    if (!self) return;
    // Both old answers are worked out before userPermissions is overwritten; afterwards there
    // would be nothing left to compare with. A change that affects neither the empty row nor the
    // right to delete causes no redraw.
    const bool changed = !(self->userPermissions == p);
    const bool couldDelete = self->hasDeletePermission();
    self->userPermissions = p;
    // The empty row offers adding a key only to writers, the rows deleting only to those who may.
    if (changed && (self->areKeysLoadedIntoView || self->showsFirstRowsOnly()) &&
        (self->filteredEntityList.empty() || couldDelete != self->hasDeletePermission()))
      self->applySnapshot(false);
  }).disposed(disposeBag);
  // Who may add keys: worked out once the list is ready, and again when the memberships change.
  formReadySubject.asObservable().take(1).observeOn(network).subscribe([weak](bool) {
    auto self = weak.lock();
    if (!self) return;
    self->services.records->keyPermissions(self->currentProject)
        .subscribe([weak](const PermissionAwareEntity& p) {
          if (auto self = weak.lock()) self->userPermissionsRelay.accept(p);
        })
        .disposed(self->disposeBag);
  }).disposed(disposeBag);
  didReadMentionedMessagesSubject.asObservable().observeOn(generic).subscribe([weak](const KeyIdAndUnreadMention& m) {
    if (auto self = weak.lock()) self->markMentionsRead(m.keyId);
  }).disposed(disposeBag);

  // Start-up: sort preference, then the keys, the milestones and the pairs of mentions and
  // tasks. The keys are asked for at once (they take longest) and only once: their stream
  // stays live, so a later pair of mentions and tasks only redraws the rows' marks.
  const bool loads = workflow == ViewWorkflow::manageEntity ||
                     workflow == ViewWorkflow::displayOnlyFilteredItemsInSeparateScene;
  // Set now and not when the request goes out: until the keys arrive, emptyResult must not report
  // zero keys, saves must be remembered for the load, and whenAllKeysLoaded must wait. A blank
  // project starts no load that could clear the flag again, so it is left out.
  if (loads && !isBlank(currentProject.id)) keysLoading_ = true;
  if (loads) {
    formReadySubject.asObservable().take(1).observeOn(network).subscribe([weak](bool) {
      auto self = weak.lock();
      if (!self) return;
      // The first preference starts the loading, and the subscription with skip(1) further down
      // handles the later ones.
      self->services.records->sortingPreference().take(1).observeOn(self->services.networkScheduler)
          .subscribe([weak](const SortAndOrder& sorting) {
            auto self = weak.lock();
            if (!self) return;
            // Queued ahead of the loading work below, so that the first rows are requested, and
            // the loaded keys sorted, in the preferred order.
            self->onGeneric([sorting](ManageKeysAdapter& s) { s.currentlySelectedSorting = sorting; });
            const std::string projectId = self->currentProject.id;
            if (isBlank(projectId)) return;
            self->displayLoadingSpinner.accept(true);
            self->onGeneric([](ManageKeysAdapter& s) {
              s.loadFirstRows();
              s.loadKeys();
            });
            // The milestones stay followed: a milestone made current, or one
            // added, counts for the filter on the list at once.
            auto firstMilestones = std::make_shared<bool>(true);
            self->services.records->milestones(projectId).observeOn(self->services.networkScheduler)
                .subscribe([weak, projectId, firstMilestones](const std::vector<MilestoneViewModel>& milestones) {
                  auto self = weak.lock();
                  if (!self) return;
                  // True for the first milestone list alone. Without this each later list would
                  // subscribe to the mentions and tasks once more, and every change of theirs
                  // would then be handled several times.
                  const bool first = std::exchange(*firstMilestones, false);
                  self->onGeneric([milestones, first](ManageKeysAdapter& s) {
                    // Compared before the assignment, so an identical list arriving again does not
                    // start another filter pass.
                    const bool changed = s.allMilestonesInProject != milestones;
                    s.allMilestonesInProject = milestones;
                    if (first) {
                      s.isReadyForFiltering.accept(true);
                    } else if (changed) {
                      s.reapplyFilter();
                    }
                  });
                  if (!first) return;
                  // Emits once both streams have answered, and then again whenever either of them
                  // changes, paired with the latest value of the other.
                  rx::combineLatest(self->services.records->mentions(projectId, false),
                                    self->services.records->tasks(projectId))
                      .observeOn(self->services.genericScheduler)
                      .subscribe([weak](const std::tuple<std::vector<MentionViewModel>, std::vector<TaskViewModel>>& pair) {
                        auto self = weak.lock();
                        if (!self) return;
                        // Tasks and mentions are both stored before the redraw, because
                        // makeSnapshot reads the unread marks from the detector.
                        self->allTasksInProject = std::get<1>(pair);
                        self->services.unreadMentionDetector->detectUnreadMentions(std::get<0>(pair),
                                                                                    self->signedInUser.id);
                        if (self->areKeysLoadedIntoView || self->showsFirstRowsOnly()) self->applySnapshot(true);
                      })
                      .disposed(self->disposeBag);
                })
                .disposed(self->disposeBag);
          })
          .disposed(self->disposeBag);
    }).disposed(disposeBag);
  } else {
    // The other workflows load nothing here: the list as it stands is drawn once the form is
    // ready.
    formReadySubject.asObservable().take(1).observeOn(generic).subscribe([weak](bool) {
      if (auto self = weak.lock()) self->applySnapshot(false);
    }).disposed(disposeBag);
  }

  showCallToActionViewIfNecessaryRelay.asObservable().observeOn(generic).subscribe([weak](const EntityPayload& payload) {
    auto self = weak.lock();
    if (!self) return;
    // Kept whether or not files are pending: the subscriber to didFinishUploadingNewKey opens a
    // stored key in the editor only if a creation was announced here first.
    self->latestNewKeyPayload_ = payload;
    if (const auto* key = payload.first<TranslationKeyViewModel>(); key && hasPendingFiles(*key))
      self->goToCallToActionView.accept(CallToAction::waitWhileWeAreCreatingKey);
  }).disposed(disposeBag);

  // The first rows are not what a chosen filter shows: they go at once.
  selectedFilterSubject.asObservable().observeOn(generic).subscribe([weak](const EntityPayload& payload) {
    auto self = weak.lock();
    if (!self) return;
    self->filterChosen_ = payload.first<FilterViewModel>() != nullptr;
    if (self->filterChosen_) self->endFirstRows(true);
  }).disposed(disposeBag);

  // A filter is applied only once the milestones are known.
  rx::combineLatest(isReadyForFiltering.asObservable(), selectedFilterSubject.asObservable())
      .observeOn(generic)
      .subscribe([weak](const std::tuple<bool, EntityPayload>& pair) {
        auto self = weak.lock();
        if (!self) return;
        const auto& payload = std::get<1>(pair);
        const FilterViewModel* chosen = payload.first<FilterViewModel>();
        const auto& applied = self->currentlyAppliedFilterRelay.value();
        const FilterViewModel* current = applied && applied->filter ? &*applied->filter : nullptr;
        // Nothing to do when no filter is chosen and none applied, or when the chosen one equals
        // the applied one. This also absorbs the repeats that combineLatest sends when the
        // readiness changes and the selection does not.
        if ((!chosen && !current) || (chosen && current && *chosen == *current)) return;
        if (!chosen) {
          self->clearFilter();
          self->applySnapshot(true);
          return;
        }
        self->runFilter(*chosen, payload.isEphemeralEntity);
      })
      .disposed(disposeBag);

  didSelectOneItemRelay.asObservable().observeOn(generic).subscribe([weak](int item) {
    auto self = weak.lock();
    if (!self) return;
    // The index counts rows on screen, which may be the first rows, so it has to be looked up in
    // displayedList and not in filteredEntityList.
    const auto& shown = self->displayedList();
    if (item < 0 || static_cast<std::size_t>(item) >= shown.size()) return;
    // A copy of the reference: the key stays alive even if a listener changes the list while it is
    // being told of the selection.
    const auto key = shown[static_cast<std::size_t>(item)];
    self->activeItemIds->add(key->id);
    self->didIndicateToSelectEntity.accept(*key);
  }).disposed(disposeBag);

  // Later sort choices re-sort both lists.
  services.records->sortingPreference().skip(1).observeOn(generic).subscribe([weak](const SortAndOrder& sorting) {
    auto self = weak.lock();
    if (!self) return;
    self->currentlySelectedSorting = sorting;
    self->sortLists();
    // The first rows of another order are other keys.
    if (self->keysLoading_) {
      // While the load is running, the rows of the old order are dropped before the new ones are
      // requested. An answer still under way for the old order is refused by applyFirstRows.
      self->previewEntityList_.clear();
      self->loadFirstRows();
    }
    self->applySnapshot(true);
  }).disposed(disposeBag);

  // A newly stored key opens in the editor, once its creation was announced.
  didFinishUploadingNewKey.asObservable().observeOn(generic).subscribe([weak](const TranslationKeyViewModel& key) {
    auto self = weak.lock();
    if (!self || !self->latestNewKeyPayload_ || self->latestNewKeyPayload_->data.empty()) return;
    // The key is looked up in the list because it has to be there already: save calls didSaveKey,
    // which inserts it, before it announces the finished upload. A key that is not found is left
    // alone.
    auto it = std::find_if(self->primaryEntityList.begin(), self->primaryEntityList.end(),
                           [&](const KeyRef& k) { return k->id == key.id; });
    if (it == self->primaryEntityList.end()) return;
    self->selectUploadedKey(*it);
    self->didIndicateToCreateOrEditEntity.accept(**it);
    // An emptied payload uses up the announcement: the check on data above turns away further
    // uploads until another creation is announced.
    self->latestNewKeyPayload_ = payloadOf({}, EntityType::translationKey, TransactionMode::createOrUpdate);
  }).disposed(disposeBag);
}

// --- loading ----------------------------------------------------------------

void ManageKeysAdapter::loadKeys() {
  std::weak_ptr<ManageKeysAdapter> weak = weak_from_this();
  // A second call replaces the live streams instead of adding to them; otherwise each emission
  // would be applied twice.
  keysSubscription_.dispose();
  refusedSavesSubscription_.dispose();
  // Subscribed before the keys are, so a refusal reported during the load is noted too. The ids
  // wait in refusedSaves_ until applyLoadedKeys can settle them.
  refusedSavesSubscription_ = services.records->refusedSaves(currentProject.id)
                                  .observeOn(services.genericScheduler)
                                  .subscribe([weak](const std::string& keyId) {
                                    if (auto self = weak.lock()) self->refusedSaves_.insert(keyId);
                                  });
  refusedSavesSubscription_.disposed(disposeBag);
  // Only pointers travel to the generic scheduler.
  keysSubscription_ = services.records->keysWithAttributes(currentProject.id, currentOrg.id)
                          .map(sharedKeyRefs(services.computationScheduler))
                          .observeOn(services.genericScheduler)
                          .subscribe(
                              [weak](const std::shared_ptr<const std::vector<KeyRef>>& keys) {
                                if (auto self = weak.lock()) self->applyLoadedKeys(*keys);
                              },
                              [weak](std::exception_ptr error) {
                                auto self = weak.lock();
                                if (!self) return;
                                self->displayLoadingSpinner.accept(false);
                                // The first rows alone would pass for the list.
                                self->endFirstRows(true);
                                // Cleared after endFirstRows, which relies on the flag to tell
                                // that the first rows were on screen and need a redraw.
                                self->keysLoading_ = false;
                                self->changedWhileLoading_.clear();
                                self->errorAlerts.accept(error);
                                // Work waiting for the keys runs after a failed load as well, with
                                // the lists as they are, so its callers are not left hanging. The
                                // queue is emptied first; since the loading flag is already down,
                                // work that calls whenAllKeysLoaded again runs at once.
                                for (auto& work : std::exchange(self->waitingForAllKeys_, {})) work(*self);
                              });
  keysSubscription_.disposed(disposeBag);
}

// First rows are a stopgap for the plain, complete list. A task, a search or a filter would show
// other keys, so each of them rules the rows out. filterChosen_ covers the time between choosing a
// filter and its result reaching the relay.
bool ManageKeysAdapter::firstRowsAllowed() const {
  const auto& applied = currentlyAppliedFilterRelay.value();
  return workflow == ViewWorkflow::manageEntity && !formAssociatedTask && keysLoading_ && !areKeysLoadedIntoView &&
         !isInSearchMode && !filterChosen_ && !(applied && applied->filter);
}

bool ManageKeysAdapter::showsFirstRowsOnly() const { return !previewEntityList_.empty() && firstRowsAllowed(); }

// The returned reference is to a member, so it is valid only until that list is next changed.
const std::vector<KeyRef>& ManageKeysAdapter::displayedList() const {
  return showsFirstRowsOnly() ? previewEntityList_ : filteredEntityList;
}

void ManageKeysAdapter::loadFirstRows() {
  // Disposed before the check, so calling this when first rows are no longer allowed still stops a
  // request that is under way.
  previewSubscription_.dispose();
  if (!firstRowsAllowed()) return;
  std::weak_ptr<ManageKeysAdapter> weak = weak_from_this();
  // The order is captured with the request and travels with the answer, so that rows fetched for a
  // previous order can be recognised.
  const SortAndOrder sorting = currentlySelectedSorting;
  previewSubscription_ = services.records->firstKeys(currentProject.id, currentOrg.id, sorting)
                             .map(sharedKeyRefs(services.computationScheduler))
                             .observeOn(services.genericScheduler)
                             .subscribe(
                                 [weak, sorting](const std::shared_ptr<const std::vector<KeyRef>>& keys) {
                                   if (auto self = weak.lock()) self->applyFirstRows(*keys, sorting);
                                 },
                                 // Without its first rows the list waits for the whole load.
                                 [](std::exception_ptr) {});
  previewSubscription_.disposed(disposeBag);
}

void ManageKeysAdapter::applyFirstRows(std::vector<KeyRef> keys, SortAndOrder sorting) {
  // Asked again on arrival: the full load, a search, a filter or another sort order may have
  // overtaken the request.
  if (!firstRowsAllowed() || !(sorting == currentlySelectedSorting)) return;
  sortRefs(keys, sorting);
  // Read before the list is replaced. An empty answer is drawn only if rows were on screen and
  // have to go; otherwise the pane keeps showing that it loads.
  const bool shown = showsFirstRowsOnly();
  previewEntityList_ = std::move(keys);
  if (shown || !previewEntityList_.empty()) applySnapshot(false);
}

void ManageKeysAdapter::endFirstRows(bool redraw) {
  previewSubscription_.dispose();
  // Has to be read before the clearing, after which it would be false. Callers that send a
  // snapshot themselves, such as apply, pass false for redraw and so avoid drawing twice.
  const bool shown = showsFirstRowsOnly();
  previewEntityList_.clear();
  if (shown && redraw) applySnapshot(false);
}

void ManageKeysAdapter::whenAllKeysLoaded(std::function<void(ManageKeysAdapter&)> work) {
  // With no load running, the work is done before this call returns, on the caller's thread.
  // Otherwise it is kept until applyLoadedKeys, or the load's error, runs the queue in the order
  // of asking.
  if (keysLoading_) {
    waitingForAllKeys_.push_back(std::move(work));
  } else {
    work(*this);
  }
}

void ManageKeysAdapter::applyLoadedKeys(const std::vector<KeyRef>& loaded) {
  // Runs for each emission of the live key stream, not just the first. The full list makes the
  // first rows needless, so they and their request go before anything is worked out from the new
  // keys.
  previewSubscription_.dispose();
  previewEntityList_.clear();
  keysLoading_ = false;
  // What this list stored while the load was on its way stands over what the load read.
  std::vector<KeyRef> merged;
  const bool changes = !changedWhileLoading_.empty();
  if (changes) {
    merged = loaded;
    // The entries are replayed in the order they were recorded, and a null reference stands for a
    // deletion: a key saved and then deleted ends up absent. For a key in both places the later
    // modification date wins, and on equal dates the local copy does. If the load read a key as of
    // 10:05 and this list stored it at 10:00, the loaded copy stays.
    for (const auto& [id, changed] : std::exchange(changedWhileLoading_, {})) {
      auto it = std::find_if(merged.begin(), merged.end(), [&id = id](const KeyRef& k) { return k->id == id; });
      if (!changed) {
        if (it != merged.end()) merged.erase(it);
      } else if (it == merged.end()) {
        merged.push_back(changed);
      } else if (!((*it)->modifiedDate > changed->modifiedDate)) {
        *it = changed;
      }
    }
  }
  const std::vector<KeyRef>& keys = changes ? merged : loaded;
  // Holds the keys of the entire project, even when a task or a selection of ids narrows this list
  // below.
  projectKeys_ = keys;
  if (projectKeysObserver) projectKeysObserver(keys);
  std::vector<KeyRef> refs;
  if (formAssociatedTask) {
    showWhereAreMyKeysToolBar.accept(true);
    // keysAssignedInTask works on plain keys, hence the copies. Its results become references of
    // their own and no longer point into the loaded block.
    std::vector<TranslationKeyViewModel> plain;
    plain.reserve(keys.size());
    for (const auto& key : keys) plain.push_back(*key);
    for (auto& key : keysAssignedInTask(plain, *formAssociatedTask, signedInUser.id))
      refs.push_back(std::make_shared<const TranslationKeyViewModel>(std::move(key)));
  } else if (workflow == ViewWorkflow::displayOnlyFilteredItemsInSeparateScene) {
    for (const auto& key : keys)
      if (previouslySelectedEntityIds.count(key->id)) refs.push_back(key);
  } else {
    refs = keys;
  }
  sortRefs(refs, currentlySelectedSorting);
  std::optional<TranslationKeyViewModel> activeBefore, activeNow;
  // The active key is copied from the old list and the new one while both exist; primaryEntityList
  // is replaced further down, and the old content would be lost for the comparison.
  if (const auto active = activeKeyId()) {
    auto find = [&](const std::vector<KeyRef>& list) -> std::optional<TranslationKeyViewModel> {
      for (const auto& key : list)
        if (key->id == *active) return *key;
      return std::nullopt;
    };
    activeBefore = find(primaryEntityList);
    activeNow = find(refs);
  }
  // A key whose save was refused is shown as stored once a load brings it changed (one read
  // before the rollback brings what was refused again).
  for (auto it = refusedSaves_.begin(); it != refusedSaves_.end();) {
    auto before = std::find_if(primaryEntityList.begin(), primaryEntityList.end(), [&](const KeyRef& k) { return k->id == *it; });
    auto now = std::find_if(refs.begin(), refs.end(), [&](const KeyRef& k) { return k->id == *it; });
    // A key missing from either list counts as settled too. If the loaded copy equals the one
    // already shown, the id stays in the set and waits for the next load.
    const bool undone = now == refs.end() || before == primaryEntityList.end() || !(**before == **now);
    if (undone && activeNow && activeNow->id == *it) {
      activeKeySaveUndone.accept(*activeNow);
      activeBefore = activeNow;  // not a colleague's change
    }
    it = undone ? refusedSaves_.erase(it) : std::next(it);
  }
  const std::optional<std::string> active = activeKeyId();
  // The row is looked up before the lists are replaced, since it is the position the user saw.
  const std::optional<int> activeRowBefore = active ? displayedIndex(*active) : std::nullopt;
  primaryEntityList = std::move(refs);
  keysChanged();
  // An active key that was loaded again without a change is not announced, so an emission about
  // other keys does not disturb whoever follows the active one.
  if (activeBefore && activeNow && !(*activeBefore == *activeNow)) activeKeyReloaded.accept(*activeNow);
  refreshHiddenLocales();
  // A filter applied stays applied to the keys loaded again (or chosen before they came).
  const auto& applied = currentlyAppliedFilterRelay.value();
  // A search outranks a filter, as it does in updateKey and emptyResult. The hidden locales are
  // refreshed just before, because the matching depends on them.
  if (isInSearchMode) {
    filteredEntityList = searchResult(primaryEntityList);
  } else if (applied && applied->filter) {
    filteredEntityList.clear();
    for (const auto& key : primaryEntityList)
      if (services.filterApplicator->keyMatchesFilter(*key, *applied->filter, allMilestonesInProject, currentProject))
        filteredEntityList.push_back(key);
  } else {
    filteredEntityList = primaryEntityList;
  }
  // The chosen key is gone (another member removed it): the one that took its row is chosen.
  if (activeRowBefore && activeBefore && !activeNow) {
    activeItemIds->remove(*active);
    if (!filteredEntityList.empty()) {
      // With five rows and row 4 chosen, four rows remain and min(4, 3) picks the new last one.
      // With row 1 chosen, index 1 now holds the key that followed it.
      const KeyRef neighbour =
          filteredEntityList[std::min(static_cast<std::size_t>(*activeRowBefore), filteredEntityList.size() - 1)];
      activeItemIds->add(neighbour->id);
      didIndicateToSelectEntity.accept(*neighbour);
    } else {
      goToCallToActionView.accept(CallToAction::translationKeySelectionRequired);
    }
  }
  areKeysLoadedIntoView = true;
  // The first load ends the spinner and appears without animation; later emissions are changes to
  // a list already on screen and are animated.
  if (isInitialLoad) {
    isInitialLoad = false;
    displayLoadingSpinner.accept(false);
    applySnapshot(false);
  } else {
    applySnapshot(true);
  }
  // Last of all, so the waiting work finds the final lists and a snapshot already sent. Emptying
  // the queue first keeps the loop sound if the work queues more.
  for (auto& work : std::exchange(waitingForAllKeys_, {})) work(*this);
}

// --- filtering and sorting --------------------------------------------------

void ManageKeysAdapter::reapplyFilter() {
  const auto& applied = currentlyAppliedFilterRelay.value();
  // Used when the milestones change. With no filter applied there is nothing that depends on them.
  if (!applied || !applied->filter) return;
  runFilter(*applied->filter, applied->isEphemeral);
}

// The pass runs on the computation scheduler over the list as it is now.
void ManageKeysAdapter::runFilter(const FilterViewModel& filter, bool ephemeral) {
  std::weak_ptr<ManageKeysAdapter> weak = weak_from_this();
  // Everything the pass needs is copied into the closure, so the computation thread does not read
  // the adapter's members while they change. Copying the list copies references and not keys.
  services.computationScheduler->schedule([weak, keys = primaryEntityList, filter, ephemeral,
                                           milestones = allMilestonesInProject, project = currentProject,
                                           applicator = services.filterApplicator]() {
    std::vector<KeyRef> result;
    for (const auto& key : keys)
      if (applicator->keyMatchesFilter(*key, filter, milestones, project)) result.push_back(key);
    if (auto self = weak.lock())
      self->onGeneric([filter, ephemeral, result = std::move(result)](ManageKeysAdapter& s) mutable {
        // Result and snapshot belong to the same piece of work, so no other queued work can come
        // between them and draw the new list with the old filter.
        s.applyFilterResult(filter, ephemeral, std::move(result));
        s.applySnapshot(true);
      });
  });
}

void ManageKeysAdapter::applyFilterResult(const FilterViewModel& filter, bool isEphemeral, std::vector<KeyRef> result) {
  // The list is in place before the relay announces the filter and before verifyActiveKey, which
  // looks the active key up in it.
  filteredEntityList = std::move(result);
  FilterPayload payload;
  payload.filter = filter;
  payload.isEphemeral = isEphemeral;
  currentlyAppliedFilterRelay.accept(payload);
  verifyActiveKey(true);
}

void ManageKeysAdapter::clearFilter() {
  // The search still typed in the field keeps narrowing the list.
  filteredEntityList = isInSearchMode ? searchResult(primaryEntityList) : primaryEntityList;
  currentlyAppliedFilterRelay.accept(std::nullopt);
  verifyActiveKey(false);
}

// Brings the active key into line after the list was narrowed or widened. With a filter applied, a
// key still listed is left as it is and one filtered out is deselected. After a filter is cleared,
// a listed key is announced again so that its details come back, and a missing one is deselected.
void ManageKeysAdapter::verifyActiveKey(bool filterApplied) {
  const auto active = activeKeyId();
  if (!active) {
    goToCallToActionView.accept(CallToAction::translationKeySelectionRequired);
    return;
  }
  const auto index = displayedIndex(*active);
  if (filterApplied) {
    if (index) return;
    goToCallToActionView.accept(CallToAction::activeKeyNoLongerInFilteringScope);
    activeItemIds->remove(*active);
  } else if (index) {
    didIndicateToSelectEntity.accept(*filteredEntityList[static_cast<std::size_t>(*index)]);
  } else {
    goToCallToActionView.accept(CallToAction::translationKeySelectionRequired);
    activeItemIds->remove(*active);
  }
}

void ManageKeysAdapter::sortLists() {
  keysChanged();
  // Both lists are sorted separately, because the narrowed one cannot be copied from the other
  // without repeating the search or filter.
  sortRefs(primaryEntityList, currentlySelectedSorting);
  sortRefs(filteredEntityList, currentlySelectedSorting);
}

// --- search -----------------------------------------------------------------

std::vector<std::string> ManageKeysAdapter::searchWords() const {
  // Repeated words are dropped and the first occurrences keep their order: "home button home"
  // gives "home" and "button".
  std::vector<std::string> words;
  for (auto& word : splitAtWhitespaceAndNewlines(savedSearchQuery))
    if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(std::move(word));
  return words;
}

std::vector<KeyRef> ManageKeysAdapter::searchResult(const std::vector<KeyRef>& keys) const {
  std::vector<KeyRef> out;
  // No prepared words means no search is active, and the result is empty, not the full list.
  // Callers test isInSearchMode first.
  if (!preparedWords_) return out;
  for (const auto& key : keys)
    if (services.keySearchUtils->matches(*preparedWords_, *key, hiddenLocales_)) out.push_back(key);
  return out;
}

namespace {

// Whether every key matching `words` also matches `earlier`: each earlier word
// lies inside one of the new words.
bool narrows(const std::vector<std::string>& words, const std::vector<std::string>& earlier) {
  // Going from "set" to "settings" narrows, since the old word lies in the new one. Going from
  // "set" and "ok" to "settings" does not: "ok" lies in no new word, so the old result may lack
  // keys that match now.
  return std::all_of(earlier.begin(), earlier.end(), [&](const std::string& old) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return w.find(old) != std::string::npos; });
  });
}

}  // namespace

void ManageKeysAdapter::refreshHiddenLocales() {
  std::set<std::string> hidden;
  // The base language's values are every member's source text.
  for (const auto& language : currentProject.additionalLanguages)
    if (!services.records->canReadValues(language, currentProject)) hidden.insert(language.localeId);
  // An unchanged set ends here. A changed one calls keysChanged, as results found with other
  // hidden locales may no longer be right.
  if (hidden == hiddenLocales_) return;
  hiddenLocales_ = std::move(hidden);
  keysChanged();
}

void ManageKeysAdapter::apply(const std::string& searchQuery) {
  // An empty field outside a search changes nothing on screen, so no snapshot is sent.
  if (searchQuery.empty() && !isInSearchMode) {
    savedSearchQuery.clear();
    return;
  }
  const std::string trimmed(trimmingWhiteSpaceAndNewlines(searchQuery));
  // Whitespace around the query does not count. A single character is too little for a search and
  // ends one that is running.
  if (hasMoreThanOneCharacter(trimmed)) {
    refreshHiddenLocales();
    isInSearchMode = true;
    savedSearchQuery = trimmed;
    // No redraw here: the snapshot at the end of this method shows the result.
    endFirstRows(false);
    auto words = searchWords();
    // A new vector is built instead of changing the present one, because snapshots already sent
    // share that one and still highlight with it.
    auto prepared = std::make_shared<std::vector<SearchWord>>();
    for (const auto& word : words) prepared->emplace_back(word);
    preparedWords_ = std::move(prepared);
    // Typing on narrows the last result; deleting finds an earlier one again.
    const RecentSearch* base = nullptr;
    // Goes from the newest search to the oldest. The same words end the loop; failing that, the
    // newest result that the words narrow is used. After "se", "set" and "sett", typing "setti"
    // searches within the result of "sett", and going back to "set" reuses its stored result
    // without a search.
    for (auto it = recentSearches_.rbegin(); it != recentSearches_.rend(); ++it) {
      if (it->words == words) {
        base = &*it;
        break;
      }
      if (!base && narrows(words, it->words)) base = &*it;
    }
    if (base && base->words == words) {
      filteredEntityList = base->result;
    } else {
      // Must come before the erase and the push_back below: base points into recentSearches_, and
      // either call can leave it dangling.
      filteredEntityList = searchResult(base ? base->result : primaryEntityList);
      constexpr std::size_t kKept = 8;
      // The oldest search is at the front and makes room, so a ninth one drops the first.
      if (recentSearches_.size() == kKept) recentSearches_.erase(recentSearches_.begin());
      recentSearches_.push_back({std::move(words), filteredEntityList});
    }
  } else {
    isInSearchMode = false;
    savedSearchQuery.clear();
    preparedWords_.reset();
    filteredEntityList = primaryEntityList;
  }
  applySnapshot(true);
}

// --- rows -------------------------------------------------------------------

std::size_t ManageKeysAdapter::numberOfItems(ManageKeysSection section) const {
  // The section besides the keys holds the one row with the message about an empty result, or
  // nothing. The two exclude each other, as emptyResult gives no row while keys are listed.
  return section == ManageKeysSection::allKeys ? filteredEntityList.size() : (emptyResult() ? 1 : 0);
}

bool ManageKeysAdapter::hasWritePermission() const {
  const auto& p = userPermissions.permissions;
  return std::find(p.begin(), p.end(), Permission::write) != p.end();
}

bool ManageKeysAdapter::hasDeletePermission() const {
  const auto& p = userPermissions.permissions;
  return std::find(p.begin(), p.end(), Permission::delete_) != p.end();
}

std::string ManageKeysAdapter::zeroKeysText() const {
  // The project counts keys that never reached this computer: they are on the
  // server, which cannot be reached now (offline), so "no keys yet" would be wrong.
  if (currentProject.keysCount > 0) return platform::strings::localized("keys_cannot_be_loaded_now");
  return platform::strings::localized(currentProject.keyType == ProjectKeyType::localizableAssets
                                          ? "zero_localizable_assets_in_this_project"
                                          : "zero_keys_in_this_project");
}

// The checks run from the most specific reason to the most general, and the first that fits
// chooses the text. No value means that the screen shows no such row.
std::optional<EmptyResultViewModel> ManageKeysAdapter::emptyResult() const {
  if (!filteredEntityList.empty()) return std::nullopt;
  // No result is known of keys still loading: the pane shows that they load.
  if (keysLoading_) return std::nullopt;
  EmptyResultViewModel row;
  row.iconName = "icon_wave";
  const bool filtered = currentlyAppliedFilterRelay.value() && currentlyAppliedFilterRelay.value()->filter;
  if (isInSearchMode) {
    row.resultText = platform::strings::localized("text_search_results_in_zero_keys");
  } else if (filtered) {
    row.resultText = platform::strings::localized("filter_results_in_zero_keys");
  } else if (!primaryEntityList.empty()) {
    // Keys exist and neither a search nor a filter is on, so no reason for an empty list could be
    // given.
    return std::nullopt;
  } else if (workflow == ViewWorkflow::displayOnlyFilteredItems ||
             workflow == ViewWorkflow::displayOnlyFilteredItemsInSeparateScene) {
    row.resultText = platform::strings::localized("filter_results_in_zero_keys");
  } else if (workflow == ViewWorkflow::manageEntity) {
    // An empty task list is not an empty project, so the text about missing keys and the offer to
    // add one would mislead.
    if (formAssociatedTask) return std::nullopt;
    row.resultText = zeroKeysText();
    if (hasWritePermission())
      row.emptyResultAction = currentProject.keyType == ProjectKeyType::localizableAssets
                                  ? EmptyResultAction::addNewLocalizableAsset
                                  : EmptyResultAction::addNewKey;
  } else {
    row.resultText = zeroKeysText();
  }
  return row;
}

void ManageKeysAdapter::didTapEmptyResultAction() {
  // Worked out again at the tap, because rows may have arrived or the rights may have changed
  // since the row was drawn.
  const auto row = emptyResult();
  if (row && row->emptyResultAction && hasWritePermission()) didIndicateToAddNewKey.accept(true);
}

std::optional<std::string> ManageKeysAdapter::activeKeyId() const {
  return activeItemIds->first();
}

// Searches filteredEntityList alone, not the first rows, and has no value for a key that a search
// or filter hides. The index is good only until the list changes next.
std::optional<int> ManageKeysAdapter::displayedIndex(const std::string& id) const {
  for (std::size_t i = 0; i < filteredEntityList.size(); ++i)
    if (filteredEntityList[i]->id == id) return static_cast<int>(i);
  return std::nullopt;
}

UiState ManageKeysAdapter::rowState(const std::string& keyId) const {
  UiState state;
  state.selected = activeItemIds->contains(keyId);
  state.workflow = workflow;
  state.userInteractionStatus = interactionStatus;
  state.displayTagColor = true;
  return state;
}

// Gathers what the screen needs into one value, so drawing does not have to ask the adapter again.
// The key list is copied as references, which costs counters and not keys.
ManageKeysSnapshot ManageKeysAdapter::makeSnapshot(bool animated) const {
  ManageKeysSnapshot snapshot;
  snapshot.firstRowsOnly = showsFirstRowsOnly();
  snapshot.keys = snapshot.firstRowsOnly ? previewEntityList_ : filteredEntityList;
  // The row about an empty result is withheld while first rows are shown: filteredEntityList is
  // still waiting for the load and says nothing about the project.
  snapshot.emptyResult = snapshot.firstRowsOnly ? std::nullopt : emptyResult();
  snapshot.animated = animated;
  snapshot.rowsToSelect = indexPathsToRestoreSelections;
  snapshot.scrollToSelection = shouldScrollToItemAfterSelectionsRestored;
  snapshot.activeKeyId = activeKeyId();
  // A key can remain in the detector's map with no mentions left, and such an entry must not mark
  // its row.
  for (const auto& [keyId, mentions] : services.unreadMentionDetector->unreadMentionsByKey())
    if (!mentions.empty()) snapshot.keysWithUnreadMentions.insert(keyId);
  snapshot.searchWords = isInSearchMode ? preparedWords_ : nullptr;
  snapshot.workflow = workflow;
  snapshot.interactionStatus = interactionStatus;
  snapshot.displayTagColor = currentOrg.tagsHaveColors;
  snapshot.keysDeletable = hasDeletePermission();
  return snapshot;
}

void ManageKeysAdapter::applySnapshot(bool animated) {
  // Keys waiting to be reselected are kept by id and turned into rows now, because the list may
  // have changed since they were noted. Those no longer active or no longer listed are dropped.
  if (!keysToRestoreSelections_.empty()) {
    indexPathsToRestoreSelections.clear();
    for (const auto& id : keysToRestoreSelections_)
      if (activeItemIds->contains(id))
        if (const auto index = displayedIndex(id)) indexPathsToRestoreSelections.push_back(*index);
    keysToRestoreSelections_.clear();
  }
  // Without such a request the active key is reselected, so a redraw does not lose the user's
  // place.
  if (indexPathsToRestoreSelections.empty()) {
    if (const auto active = activeKeyId())
      if (const auto index = displayedIndex(*active)) {
        indexPathsToRestoreSelections.push_back(*index);
        shouldScrollToItemAfterSelectionsRestored = true;
        areSelectionsRestored = false;
      }
  }
  // Must precede the clearing below: the snapshot carries the rows to select, and those are meant
  // for this one snapshot.
  snapshotRelay.accept(makeSnapshot(animated));
  // The screen reselects the marked rows from the snapshot.
  indexPathsToRestoreSelections.clear();
  areSelectionsRestored = true;
}

void ManageKeysAdapter::didSelectScopeToActiveKey() {
  onGeneric([](ManageKeysAdapter& s) {
    const auto active = s.activeKeyId();
    if (!active) return;
    // A key that is hidden by a search or filter has no row to scroll to, and the request then has
    // no effect.
    const auto index = s.displayedIndex(*active);
    if (!index) return;
    CellSelection selection;
    selection.indexPath = platform::ui::IndexPath{0, *index};
    selection.selected = true;
    selection.selectionStyle = SelectionStyle::programmatic;
    selection.shouldScrollToSelection = true;
    s.selectionSubject.accept(selection);
  });
}

// --- saving, inserting, deleting -------------------------------------------

void ManageKeysAdapter::save(const TranslationKeyViewModel& key, NavigationIntent navigationIntent) {
  isDirty = true;
  // Shown for saves with files. The hide message at the end is sent for every save, whether or not
  // this one was shown.
  if (hasPendingFiles(key)) loadingMessageRelay.accept(LoadingMessage::loading);
  std::weak_ptr<ManageKeysAdapter> weak = weak_from_this();
  services.records->saveKey(key)
      .observeOn(services.genericScheduler)
      .subscribe(
          [weak, navigationIntent, key](const TranslationKeyViewModel& stored) {
            auto self = weak.lock();
            if (!self) return;
            // Comes before didFinishUploadingNewKey, whose subscriber looks the new key up in
            // primaryEntityList and gives up if it is not there.
            self->didSaveKey(stored);
            // Reports the key as it was handed in, not as the store answered it, so the listener
            // can match the outcome to its own request.
            self->keySaveFinished.accept({key, nullptr});
            self->loadingMessageRelay.accept(LoadingMessage::hide);
            if (isNewlyCreated(stored)) self->didFinishUploadingNewKey.accept(stored);
            if (navigationIntent == NavigationIntent::goBack) self->canSafelyDismissViewController.accept(true);
          },
          [weak, navigationIntent, key](std::exception_ptr error) {
            auto self = weak.lock();
            if (!self) return;
            self->loadingMessageRelay.accept(LoadingMessage::hide);
            self->errorAlerts.accept(error);
            self->keySaveFinished.accept({key, error});
            // A screen waiting to close is told to stay open, so the user's edit is not lost with
            // it.
            if (navigationIntent == NavigationIntent::goBack) self->canSafelyDismissViewController.accept(false);
          });
  // Not tied to the list's bindings: an edit sent as the list closes is still written.
}

void ManageKeysAdapter::projectKeySaved(const KeyRef& key) {
  // Before the first load there is no project list to keep up to date; changedWhileLoading_
  // carries the change into the load.
  if (!projectKeys_) return;
  auto& keys = *projectKeys_;
  auto it = std::find_if(keys.begin(), keys.end(), [&](const KeyRef& k) { return k->id == key->id; });
  // A replaced key leaves the set of keys as it was, and the observer is not called. It hears of
  // added and removed keys.
  if (it != keys.end()) {
    *it = key;
    return;
  }
  keys.push_back(key);
  if (projectKeysObserver) projectKeysObserver(keys);
}

void ManageKeysAdapter::projectKeyDeleted(const std::string& id) {
  if (!projectKeys_) return;
  auto& keys = *projectKeys_;
  // Nothing erased means nothing changed, so the observer is not called.
  if (std::erase_if(keys, [&id](const KeyRef& k) { return k->id == id; }) == 0) return;
  if (projectKeysObserver) projectKeysObserver(keys);
}

void ManageKeysAdapter::didSaveKey(const TranslationKeyViewModel& key) {
  // One shared copy serves the project list, both lists of this adapter and the record of changes
  // made during the load.
  auto ref = std::make_shared<const TranslationKeyViewModel>(key);
  projectKeySaved(ref);
  if (keysLoading_) {
    // The load under way may have read the store before this save; applyLoadedKeys puts the entry
    // back over what it brings.
    changedWhileLoading_.emplace_back(key.id, ref);
    if (showsFirstRowsOnly()) {
      // A key that is not among the first rows is not added to them, since the full load will
      // bring it in its proper place.
      if (replaceById(previewEntityList_, ref)) applySnapshot(true);
      return;
    }
  }
  if (isNewlyCreated(key)) {
    insertNewKey(ref);
    applySnapshot(true);
    return;
  }
  // True means that the key no longer passes the search or filter and its row has to go, which
  // takes a new snapshot. Otherwise updating the one row below is enough.
  if (updateKey(ref)) {
    applySnapshot(true);
    return;
  }
  // Looked up after updateKey, which may have sorted the lists and moved the row.
  if (const auto index = displayedIndex(key.id)) {
    UpdateSingleKeyPayload2 payload;
    payload.key = *filteredEntityList[static_cast<std::size_t>(*index)];
    payload.uiState = rowState(key.id);
    payload.indexPath = {0, *index};
    payload.hasNotifications = !unreadMentions(key.id).empty();
    payload.deletable = hasDeletePermission();
    updateSingleCellRelay.accept(payload);
  }
}

void ManageKeysAdapter::insertNewKey(KeyRef key) {
  // The row to deselect is found before the lists change, because its number refers to the list on
  // screen.
  if (const auto active = activeKeyId())
    if (const auto index = displayedIndex(*active)) didDeselectOneItemRelay.accept(*index);
  keysChanged();
  // Keeps ids unique in the list: a key that is already there is replaced and the clash is logged,
  // instead of the key appearing twice.
  if (replaceById(primaryEntityList, key)) {
    if (services.logger)
      services.logger->logEvent(LogEvent::primaryKeyViolation, nullptr,
                                "primary key is violated while creating a new translation key", kSourceFile,
                                "insertNewKeyToBackingDataSource(_:)", 543);
  } else {
    primaryEntityList.push_back(key);
  }
  sortRefs(primaryEntityList, currentlySelectedSorting);
  // After an insertion every key is shown, whatever narrowed the list.
  filteredEntityList = primaryEntityList;
}

bool ManageKeysAdapter::updateKey(KeyRef key) {
  keysChanged();
  replaceById(primaryEntityList, key);
  const auto& applied = currentlyAppliedFilterRelay.value();
  // Stays true when nothing narrows the list. Under a search or filter the edited key is judged by
  // the same rules as a loaded one, as an edit can take it out of the result.
  bool belongs = true;
  if (isInSearchMode) {
    belongs = preparedWords_ && services.keySearchUtils->matches(*preparedWords_, *key, hiddenLocales_);
  } else if (applied && applied->filter) {
    belongs = services.filterApplicator->keyMatchesFilter(*key, *applied->filter, allMilestonesInProject, currentProject);
  }
  bool removed = false;
  if (belongs) {
    replaceById(filteredEntityList, key);
  } else {
    filteredEntityList.erase(std::remove_if(filteredEntityList.begin(), filteredEntityList.end(),
                                            [&](const KeyRef& k) { return k->id == key->id; }),
                             filteredEntityList.end());
    // The key being edited has just left the list, so it is deselected and the pane says why.
    if (activeKeyId() == key->id) {
      goToCallToActionView.accept(CallToAction::activeKeyNoLongerInFilteringScope);
      activeItemIds->remove(key->id);
    }
    removed = true;
  }
  if (currentlySelectedSorting.sort == SortOption::modifiedDate) sortLists();
  return removed;
}

void ManageKeysAdapter::removeKey(const std::string& id) {
  keysChanged();
  // Goes through pointers so that the members themselves are changed and not copies. An id missing
  // from one list, as when a filter hides the key, is simply passed over.
  for (auto* list : {&primaryEntityList, &filteredEntityList}) {
    auto it = std::find_if(list->begin(), list->end(), [&](const KeyRef& k) { return k->id == id; });
    if (it != list->end()) list->erase(it);
  }
}

void ManageKeysAdapter::deleteKey(const TranslationKeyViewModel& key) {
  if (activeKeyId() == key.id) goToCallToActionView.accept(CallToAction::translationKeySelectionRequired);
  isDirty = true;
  loadingMessageRelay.accept(LoadingMessage::loading);
  std::weak_ptr<ManageKeysAdapter> weak = weak_from_this();
  // Copied, because the callbacks run after this call has returned and the caller's key may be
  // gone by then.
  const std::string id = key.id;
  services.records->deleteKey(key)
      .subscribeOn(services.networkScheduler)
      .observeOn(services.genericScheduler)
      .subscribe(
          [weak, id](const TranslationKeyViewModel&) {
            auto self = weak.lock();
            if (!self) return;
            if (self->keysLoading_) {
              // The null reference tells applyLoadedKeys to remove the key from a load that may
              // still contain it; without it the deleted key would come back.
              self->changedWhileLoading_.emplace_back(id, nullptr);
              std::erase_if(self->previewEntityList_, [&id](const KeyRef& k) { return k->id == id; });
            }
            self->removeKey(id);
            self->projectKeyDeleted(id);
            self->applySnapshot(true);
            self->loadingMessageRelay.accept(LoadingMessage::hide);
          },
          [weak](std::exception_ptr error) {
            auto self = weak.lock();
            if (!self) return;
            self->loadingMessageRelay.accept(LoadingMessage::hide);
            self->errorAlerts.accept(error);
          })
      .disposed(disposeBag);
}

void ManageKeysAdapter::didRequestToDeleteKey(const TranslationKeyViewModel& key) {
  // The rows offer it only to those who may; the Delete key asks here too.
  if (!hasDeletePermission()) return;
  // A locked key is refused with an explanation. One that passes is merely announced here as a
  // request; the deletion itself is the work of deleteKey.
  if (isLocked(key)) {
    infoAlert.accept(InfoAlert{platform::strings::localized("key_settings_are_locked"),
                               platform::strings::localized("selected_key_has_pending_order_or_task"), std::nullopt});
    return;
  }
  didIndicateToDeleteKey.accept(payloadOf({key}, EntityType::translationKey, TransactionMode::delete_));
}

void ManageKeysAdapter::selectUploadedKey(const KeyRef& key) {
  // Selections still waiting from earlier are dropped, or the next snapshot would select them
  // along with the new key.
  indexPathsToRestoreSelections.clear();
  keysToRestoreSelections_.clear();
  // Done before the new id is added to activeItemIds, while activeKeyId still names the key chosen
  // before.
  if (const auto active = activeKeyId())
    if (const auto index = displayedIndex(*active)) didDeselectOneItemRelay.accept(*index);
  if (const auto index = displayedIndex(key->id)) {
    indexPathsToRestoreSelections.push_back(*index);
    // The id is noted along with the row, because a snapshot sent after the list has changed again
    // needs the row worked out afresh.
    keysToRestoreSelections_.push_back(key->id);
    shouldScrollToItemAfterSelectionsRestored = true;
  }
  areSelectionsRestored = false;
  activeItemIds->add(key->id);
  // Shown chosen now: no snapshot may follow before the next change of the list, and the
  // row chosen before would stay chosen on screen until then.
  if (const auto index = displayedIndex(key->id)) {
    CellSelection selection;
    selection.indexPath = platform::ui::IndexPath{0, *index};
    selection.selected = true;
    selection.selectionStyle = SelectionStyle::programmatic;
    selection.shouldScrollToSelection = true;
    selectionSubject.accept(selection);
  }
}

// --- mentions and task jobs -------------------------------------------------

std::vector<MentionViewModel> ManageKeysAdapter::unreadMentions(const std::string& keyId) const {
  const auto& all = services.unreadMentionDetector->unreadMentionsByKey();
  // A key the detector does not know has no unread mentions. The list is returned as a copy, so it
  // stays valid when the detector's map changes.
  auto it = all.find(keyId);
  return it == all.end() ? std::vector<MentionViewModel>{} : it->second;
}

void ManageKeysAdapter::markMentionsRead(const std::string& keyId) {
  auto key = std::find_if(primaryEntityList.begin(), primaryEntityList.end(),
                          [&](const KeyRef& k) { return k->id == keyId; });
  if (key == primaryEntityList.end()) return;
  const auto index = displayedIndex(keyId);
  // Without a visible row the mentions are not marked as read either, and a key with nothing
  // unread needs no work.
  if (!index) return;
  if (unreadMentions(keyId).empty()) return;
  UpdateSingleKeyPayload2 payload;
  payload.key = **key;
  payload.uiState = rowState(keyId);
  payload.indexPath = {0, *index};
  // Set by hand, since the detector is told only after the row has been redrawn and would still
  // report the mentions as unread.
  payload.hasNotifications = false;
  payload.deletable = hasDeletePermission();
  updateSingleCellRelay.accept(payload);
  services.unreadMentionDetector->markMentionsAsRead(keyId, signedInUser.id).disposed(disposeBag);
}

void ManageKeysAdapter::resyncAllMentions() {
  // Without a project there is nothing to ask for.
  if (isBlank(currentProject.id)) return;
  std::weak_ptr<ManageKeysAdapter> weak = weak_from_this();
  services.records->mentions(currentProject.id, true)
      .subscribeOn(services.networkScheduler)
      .observeOn(services.genericScheduler)
      .subscribe([weak](const std::vector<MentionViewModel>& mentions) {
        auto self = weak.lock();
        if (!self) return;
        // The detector has to be brought up to date before the snapshot, which takes its unread
        // marks from it.
        self->services.unreadMentionDetector->detectUnreadMentions(mentions, self->signedInUser.id);
        self->applySnapshot(true);
      })
      .disposed(disposeBag);
}

void ManageKeysAdapter::didMentionUser(const std::vector<std::any>& userInfo) {
  std::vector<rx::Single<MentionResponse>> relays;
  for (const auto& value : userInfo) {
    // The pointer form of any_cast gives null for another type instead of throwing, so one
    // unsuitable entry is logged and the rest still go out.
    if (const auto* request = std::any_cast<MentionRequest>(&value)) {
      relays.push_back(services.records->notifyMentionedUser(*request));
    } else if (services.logger) {
      services.logger->logEvent(LogEvent::mentionRequestPayloadCannotBeConverted, nullptr,
                                "trying to convert payload from NSNotification to MentionRequest but it failed.",
                                kSourceFile, "didMentionUser(notification:)", 1070);
    }
  }
  if (relays.empty()) return;
  // Completes when all the requests have; a single failure makes the whole batch report an error.
  // With no usable entry the method has already returned.
  rx::zip(std::move(relays))
      .subscribeOn(services.networkScheduler)
      .subscribe([](const std::vector<MentionResponse>&) { std::cout << "all the mention requests have been relayed\n"; },
                 [](std::exception_ptr) { std::cout << "encountered an error while relaying the mention requests\n"; })
      .disposed(disposeBag);
}

void ManageKeysAdapter::didCompleteTaskJob(const TaskJobViewModel& job) {
  if (!formAssociatedTask) return;
  // A task that is no longer tracked leaves both the list and the stored task as they were.
  auto tracked = services.records->trackedTask(formAssociatedTask->id);
  if (!tracked) return;
  formAssociatedTask = *tracked;
  // A key with two open jobs for the signed-in user stays listed after the first is completed, and
  // goes with the second.
  for (const auto& open : tracked->openJobs(signedInUser.id))
    if (open.keyId == job.keyId) return;
  // Has to be asked before removeKey, after which the key has no row. A key that was not visible
  // is removed without a redraw or a prompt.
  const bool displayed = displayedIndex(job.keyId).has_value();
  removeKey(job.keyId);
  if (!displayed) return;
  applySnapshot(true);
  // Decided by primaryEntityList, so a search or filter that hides the remaining keys does not
  // make the task look finished.
  goToCallToActionView.accept(primaryEntityList.empty() ? CallToAction::completedAllJobsWithinTheTask
                                                        : CallToAction::selectAnotherKeyToCompleteTask);
}

}  // namespace tavrine
