#pragma once
// The generic base of the adapters behind list screens: owns the list's data, turns it
// into diffable snapshots, keeps the selection (by entity id in its ActiveItemContainer,
// reported to the screen as CellSelection events), narrows the list by a search query,
// loads records through the provider, saves and deletes them on change messages, and
// works out what the signed-in user may do.
//
// Threads: snapshot, selection and list state on the generic serial scheduler; provider
// calls and the user, scope and change streams on the network serial scheduler. Each
// field is written on the scheduler of the chain that owns it. What the cell providers read
// on the GUI thread is locked or atomic: the item map, the primary and secondary lists, the
// active ids (their container locks itself), the workflow, the interaction status and the
// edit right. Create with std::make_shared (closures hold the adapter weakly).
// A concrete adapter declares its constructor and destructor and defines them in its
// .cpp: an inline one would compile this template's every virtual member again in each
// file that makes the adapter (the factory's builders, the tests), about a second each.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Tavrine/data/providers/BaseProvider2.h"
#include "Tavrine/data/providers/RecordProtocols.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/shared/coded/FilteringMethod.h"
#include "Tavrine/shared/coded/NavigationIntent.h"
#include "Tavrine/ui_kit/ActiveItemContainer.h"
#include "Tavrine/ui_kit/CellSelection.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/InfoAlert.h"
#include "Tavrine/ui_kit/AllOrNoneActionDelegate.h"
#include "Tavrine/ui_kit/CreateNewEntityDelegate.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate.h"
#include "Tavrine/ui_kit/EntityInteractionDelegate2.h"
#include "Tavrine/ui_kit/FilteringMethodDelegate.h"
#include "Tavrine/ui_kit/ListFilterControls.h"
#include "Tavrine/scope/ListScope.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "Tavrine/ui_kit/LoadingMessage.h"
#include "Tavrine/ui_kit/CreateEntityAdapter.h"
#include "Tavrine/ui_kit/NonSpecializedAdapter.h"
#include "Tavrine/ui_kit/TavrineViewAdapter2.h"
#include "Tavrine/ui_kit/SearchMatching.h"
#include "Tavrine/shared/coded/UserInteractionStatus.h"
#include "Tavrine/ui_kit/ViewSection.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/CompositeDisposable.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/SerialDisposable.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/rx/ElementInstances.h"
#include "platform/sync/Mutex.h"

class QWidget;

namespace tavrine {

// Programming errors of adapters (a required override is missing): stop the program.
[[noreturn]] inline void adapterFatalError(const char* message) {
  std::fprintf(stderr, "fatal error: %s\n", message);
  std::abort();
}

// A retriable action of the list (which request to run again).
struct RetriableAction {
  int kind = 0;
  bool operator==(const RetriableAction&) const = default;
};

// A failed request and the action that runs it again.
using RetryAlert = std::pair<std::exception_ptr, RetriableAction>;

}  // namespace tavrine

// The stream classes of these values are compiled once, in ScopeStreams.cpp.
PLATFORM_RX_ELEMENT_INSTANCES(::tavrine::RetryAlert, extern)

namespace tavrine {

template <typename ViewModel>
struct EntityInView {
  std::optional<ViewModel> entity;
  QWidget* inView = nullptr;
};

// ViewModel is a stored view model (ViewModel3, RecordProtocols.h) with the creation
// and modification dates that tell a create from an update.
template <ProviderRecord DbModel, ViewModel3 ViewModel, ViewSection Section>
class BaseViewAdapter2 : public TavrineViewAdapter2,
                         public EntityInteractionDelegate2,
                         public CreateNewEntityDelegate,
                         public ListFilterControls<ViewModel>,
                         public std::enable_shared_from_this<BaseViewAdapter2<DbModel, ViewModel, Section>> {
 public:
  using Self = BaseViewAdapter2<DbModel, ViewModel, Section>;
  using IndexPath = platform::ui::IndexPath;
  using AnyHashable = platform::ui::AnyHashable;
  using ItemMap = std::map<IndexPath, AnyHashable>;
  using Traits = ViewSectionTraits<Section>;
  using Controls = ListFilterControls<ViewModel>;
  using Controls::autoApplyFilter;
  using Controls::didClearAllRelay;
  using Controls::didDeselectAllItemsRelay;
  using Controls::didSelectAllItemsRelay;
  using Controls::ephemeralEntityRelay;
  using Controls::filteringMethodRelay;
  using Controls::option1FilteringMethod;
  using Controls::option2FilteringMethod;

  BaseViewAdapter2(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                   std::shared_ptr<BaseProvider2<DbModel, ViewModel>> primaryDataProvider,
                   std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                   std::shared_ptr<PermissionResolver> permissionResolver,
                   std::shared_ptr<ActiveItemContainer> activeItems = std::make_shared<ActiveItemContainer>())
      : genericScheduler(std::move(genericScheduler)),
        networkScheduler(std::move(networkScheduler)),
        userSettingsProvider(std::move(userSettingsProvider)),
        permissionResolver(std::move(permissionResolver)),
        primaryDataProvider(std::move(primaryDataProvider)),
        activeItemIds(std::move(activeItems)) {
    runningInMac = true;
    primaryQuerySubscription.asDisposable().disposed(disposeBag);
  }
  BaseViewAdapter2(const BaseViewAdapter2&) = delete;

  // Injected.
  const platform::rx::SchedulerPtr genericScheduler;
  const platform::rx::SchedulerPtr networkScheduler;
  const std::shared_ptr<UserSettingsProvider> userSettingsProvider;
  const std::shared_ptr<PermissionResolver> permissionResolver;
  const std::shared_ptr<BaseProvider2<DbModel, ViewModel>> primaryDataProvider;
  platform::rx::DisposeBag disposeBag;

  // Relays for the screen.
  const platform::rx::PublishRelay<CellSelection> selectionSubject;
  const platform::rx::PublishRelay<EntityInView<ViewModel>> didIndicateToPresentActionsOnEntity;
  const platform::rx::PublishRelay<EntityInView<ViewModel>> didIndicateToCreateOrEditEntity;
  const platform::rx::PublishRelay<EntityInView<ViewModel>> didIndicateToDeleteEntity;
  const platform::rx::PublishRelay<std::string> deleteEntityProcessedRelay;
  const platform::rx::PublishRelay<EntityInView<ViewModel>> didIndicateToCreateEphemeralEntity;
  const platform::rx::PublishRelay<ViewModel> didIndicateToSelectEntity;
  const platform::rx::PublishRelay<bool> reloadDataRelay;
  const platform::rx::PublishRelay<std::exception_ptr> errorAlerts;
  const platform::rx::PublishRelay<std::exception_ptr> queryFailedRelay;
  const platform::rx::PublishRelay<InfoAlert> infoAlert;
  const platform::rx::PublishRelay<std::pair<std::exception_ptr, RetriableAction>> retryAlerts;
  const platform::rx::PublishRelay<PermissionAwareEntity> userPermissionsRelay;
  const platform::rx::PublishRelay<bool> restoreSearchQuery;
  const platform::rx::PublishRelay<bool> requestsNewLayout;
  const platform::rx::BehaviorRelay<ValidForm> validFormRelay{ValidForm{false, false}};
  const platform::rx::PublishRelay<bool> viewRestorationRelay;
  const platform::rx::PublishSubject<EntityPayload> entityModificationSubject;
  const platform::rx::PublishRelay<IndexPath> didSelectOneItemRelay, didDeselectOneItemRelay;
  const platform::rx::PublishRelay<LoadingMessage> loadingMessageRelay;
  const platform::rx::ReplaySubject<platform::rx::Unit> formReadySubject{1};
  const platform::rx::PublishRelay<Section> reloadSectionRelay;
  const platform::rx::PublishRelay<std::pair<Section, bool>> reloadSectionWithAnimationsRelay;
  const platform::rx::PublishRelay<std::pair<std::vector<Section>, bool>> reloadSectionsRelay;

  // State.
  std::atomic<ViewWorkflow> workflow_{ViewWorkflow::manageEntity};
  WizardStep wizardStep = WizardStep::notAStep;
  std::atomic<UserInteractionStatus> interactionStatus{UserInteractionStatus::notAllowed};
  ProjectViewModel currentProject;
  std::optional<std::string> deeplinkedProjectId;
  OrganizationViewModel currentOrg;
  std::optional<std::string> deeplinkedOrgId;
  UserViewModel signedInUser;
  bool areSelectionsRestored = false;
  bool shouldScrollToItemAfterSelectionsRestored = false;
  bool isInitialLoad = true;
  bool isInSearchMode = false;
  std::atomic<bool> canUserEditEntity{false};
  bool runningInMac = false;
  std::shared_ptr<ActiveItemContainer> activeItemIds;
  std::optional<AnyHashable> dataSelectionRequester;
  platform::ui::DataSourceSlot dataSource;
  platform::ui::DataSourceSlot tableDataSource;
  std::vector<ViewModel> filteredEntityList, removedEntitiesDueToWorkflow;
  std::set<std::string> previouslySelectedEntityIds;
  std::set<IndexPath> indexPathsToRestoreSelections;
  bool userModifiedEntity = false;
  platform::rx::SerialDisposable primaryQuerySubscription;

  // The state the row of the record with this id is drawn with: chosen or not, the
  // workflow, what the user may do.
  UiState recordState(const std::string& id, bool displayTagColor = true) const {
    return UiState{activeItemIds->contains(id), workflow_, interactionStatus, std::nullopt, displayTagColor};
  }

  // The item shown at each index path, for the cell providers.
  ItemMap indexPathToDataMapper() const { return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return itemMap_; }); }
  std::optional<AnyHashable> mappedItem(IndexPath path) const {
    return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) -> std::optional<AnyHashable> {
      auto it = itemMap_.find(path);
      if (it == itemMap_.end()) return std::nullopt;
      return it->second;
    });
  }
  void setMappedItem(IndexPath path, AnyHashable item) { locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { itemMap_[path] = std::move(item); }); }
  // Maps a section's items from its first row on; rows past them keep what they had.
  void mapSectionItems(int section, const std::vector<AnyHashable>& list) {
    locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) {
      for (std::size_t i = 0; i < list.size(); ++i) itemMap_[IndexPath{section, static_cast<int>(i)}] = list[i];
    });
  }
  void clearMappedItems() { locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { itemMap_.clear(); }); }

  // The loaded records (primary) and the second list some screens keep (finished tasks and
  // orders, prebuilt filters, ...). Pickers read them on the GUI thread while loads replace
  // them: readers get a copy, writers build the new list aside and swap it in.
  struct EntityLists {
    std::vector<ViewModel> primary, secondary;
  };
  std::vector<ViewModel> primaryEntities() const { return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return primaryEntities_; }); }
  std::vector<ViewModel> secondaryEntities() const { return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return secondaryEntities_; }); }
  // Both from one moment, so a record moved from one list to the other is seen once.
  EntityLists entityLists() const { return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return EntityLists{primaryEntities_, secondaryEntities_}; }); }
  void setPrimaryEntities(std::vector<ViewModel> list) { locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { primaryEntities_.swap(list); }); }
  void setSecondaryEntities(std::vector<ViewModel> list) { locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { secondaryEntities_.swap(list); }); }
  void setEntityLists(std::vector<ViewModel> primary, std::vector<ViewModel> secondary) {
    locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) {
      primaryEntities_.swap(primary);
      secondaryEntities_.swap(secondary);
    });
  }

  // Overridden by concrete adapters.
  virtual bool usesCollectionView() const { return true; }
  virtual bool editsInInspectorOnMac() const { return false; }
  virtual EntityType entityType() const { return EntityType::notAnEntity; }
  virtual std::vector<AnyHashable> items(Section) { adapterFatalError("subclasses must override this"); }
  virtual std::string reuseIdentifier(IndexPath) const { return {}; }
  virtual void scrollToLatestItem() {}
  virtual void validateForm() {}
  virtual void willPerformTransaction(const ViewModel&, TransactionMode, NavigationIntent) {}
  virtual platform::rx::Observable<std::vector<ViewModel>> primaryQuery(bool /*forceRefresh*/) {
    adapterFatalError("subclasses must provide an appropriate query that connects to the primary data provider");
  }
  virtual void resetFilteredEntities() { filteredEntityList = primaryEntities(); }
  virtual bool entity(const ViewModel& e, const std::string& word) const {
    if constexpr (requires { e.name; }) {
      return localizedCaseInsensitiveContains(e.name, word);
    } else if constexpr (requires { e.displayName; }) {
      return localizedCaseInsensitiveContains(e.displayName, word);
    } else {
      adapterFatalError("if your adapter supports search bar, you must implement this method.");
    }
  }

  // TavrineViewAdapter2.
  ViewWorkflow workflow() const override { return workflow_; }
  void setWorkflow(ViewWorkflow w) override { workflow_ = w; }
  const platform::rx::PublishRelay<std::string>& deleteEntityProcessed() const override {
    return deleteEntityProcessedRelay;
  }
  const platform::rx::PublishRelay<std::exception_ptr>& queryFailed() const override { return queryFailedRelay; }

  // Subscribes every relay; concrete adapters call it first in their own binding.
  virtual void bind() {
    auto weak = this->weak_from_this();
    auto on = [this, weak](const auto& relay, const platform::rx::SchedulerPtr& scheduler, auto f) {
      bindRelay(relay, scheduler, weak, disposeBag, f);
    };
    on(reloadDataRelay, genericScheduler, [](Self& s, bool animated) { s.applySnapshot(animated); });
    on(reloadSectionRelay, genericScheduler, [](Self& s, Section section) { s.rebuildSections({section}, true); });
    on(reloadSectionsRelay, genericScheduler,
       [](Self& s, const std::pair<std::vector<Section>, bool>& r) { s.rebuildSections(r.first, r.second); });
    bindUserAndScope();
    on(entityModificationSubject, networkScheduler, [](Self& s, const EntityPayload& p) { s.handleModification(p); });
    on(didSelectOneItemRelay, genericScheduler, [](Self& s, IndexPath p) { s.selectItem(p); });
    on(didDeselectOneItemRelay, genericScheduler, [](Self& s, IndexPath p) { s.deselectItem(p); });
    bindListControls(*this, weak, genericScheduler, disposeBag);
  }

  // The whole snapshot: every section in declaration order with its items.
  virtual void applySnapshot(bool animatingDifferences) {
    platform::ui::DiffableSnapshot snapshot;
    std::vector<AnyHashable> sections;
    for (Section s : Traits::allCases()) sections.emplace_back(s);
    snapshot.appendSections(sections);
    // Built aside and swapped in, so a cell drawn meanwhile finds the old map or the new one.
    ItemMap map;
    for (Section s : Traits::allCases()) {
      auto list = items(s);
      for (std::size_t i = 0; i < list.size(); ++i) map[IndexPath{Traits::sectionIndex(s), static_cast<int>(i)}] = list[i];
      snapshot.appendItems(list, AnyHashable(s));
    }
    locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { itemMap_ = std::move(map); });
    auto target = usesCollectionView() ? dataSource.get() : tableDataSource.get();
    if (!target) return;
    auto weak = this->weak_from_this();
    target->apply(std::move(snapshot), animatingDifferences, [weak] {
      if (auto self = weak.lock()) self->viewRestorationRelay.accept(true);
    });
  }

  // Whether an index path lies in the section at `sectionIndex`: its section number alone decides.
  static bool isIndexPathInSection(IndexPath path, int sectionIndex) { return path.section == sectionIndex; }
  static bool isIndexPathInFirstSection(IndexPath path) { return path.section == 0; }

  void rebuildSections(const std::vector<Section>& sections, bool animated) {
    auto target = usesCollectionView() ? dataSource.get() : tableDataSource.get();
    if (!target) return;
    auto snapshot = target->snapshot();
    for (Section s : sections)
      if (snapshot.indexOfSection(AnyHashable(s))) snapshot.deleteSections({AnyHashable(s)});
    const auto all = Traits::allCases();
    std::vector<std::pair<int, std::vector<AnyHashable>>> lists;
    for (Section s : sections) {
      auto at = std::find(all.begin(), all.end(), s);
      std::optional<Section> before;
      for (auto it = all.begin(); it != at; ++it)
        if (snapshot.indexOfSection(AnyHashable(*it))) before = *it;
      if (before) {
        snapshot.insertSectionsAfter({AnyHashable(s)}, AnyHashable(*before));
      } else if (snapshot.numberOfSections() > 0) {
        snapshot.insertSectionsBefore({AnyHashable(s)}, snapshot.sectionIdentifiers().front());
      } else {
        snapshot.appendSections({AnyHashable(s)});
      }
      auto list = items(s);
      snapshot.appendItems(list, AnyHashable(s));
      lists.emplace_back(Traits::sectionIndex(s), std::move(list));
    }
    // The sections' rows change in one step, as in applySnapshot.
    locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) {
      for (const auto& entry : lists) {
        const int index = entry.first;
        std::erase_if(itemMap_, [index](const auto& kv) { return isIndexPathInSection(kv.first, index); });
      }
      for (const auto& [index, list] : lists)
        for (std::size_t i = 0; i < list.size(); ++i) itemMap_[IndexPath{index, static_cast<int>(i)}] = list[i];
    });
    target->apply(std::move(snapshot), animated);
  }

  // A failed query ends its stream: the error goes to the screen, and a retry subscribes
  // afresh (replacing, never adding to, the previous subscription).
  void loadEntities(bool forceRefresh) {
    auto weak = this->weak_from_this();
    primaryQuerySubscription.set(primaryQuery(forceRefresh)
        .subscribeOn(networkScheduler)
        .observeOn(genericScheduler)
        .subscribe(
            [weak](const std::vector<ViewModel>& list) {
              auto self = weak.lock();
              if (!self) return;
              self->setPrimaryEntities(list);
              self->filteredEntityList = list;
              bool animated = true;
              if (self->isInitialLoad) {
                self->isInitialLoad = false;
                animated = false;
              }
              self->reloadDataRelay.accept(animated);
            },
            [weak](std::exception_ptr error) {
              if (auto self = weak.lock()) self->queryFailedRelay.accept(error);
            }));
  }
  void didTapResync() override { loadEntities(true); }

  void applyWithSearchQuery(const std::string& query) override {
    const std::string trimmed = trimSpacesAndTabs(query);
    if (!trimmed.empty()) {
      isInSearchMode = true;
      auto words = splitIntoWords(trimmed);
      filteredEntityList.clear();
      for (const auto& e : primaryEntities())
        if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return entity(e, w); }))
          filteredEntityList.push_back(e);
    } else {
      isInSearchMode = false;
      resetFilteredEntities();
    }
    reloadDataRelay.accept(true);
  }

  virtual void performTransaction(const ViewModel& entity, NavigationIntent intent) {
    runTransaction(entity, TransactionMode::createOrUpdate, intent,
                   [this](const ViewModel& e) { return primaryDataProvider->save(e); });
  }

  // Writes the copy marked deleted by the signed-in user; the write merges.
  virtual void deleteEntity(const ViewModel& entity) {
    runTransaction(entity.markedDeleted(signedInUser.id), TransactionMode::delete_, NavigationIntent::notApplicable,
                   [this](const ViewModel& e) { return primaryDataProvider->update(e); });
  }

  virtual void didPerformTransaction(const ViewModel& entity, TransactionMode mode, NavigationIntent) {
    if (workflow_ != ViewWorkflow::manageEntity || !runningInMac || !editsInInspectorOnMac()) return;
    if (mode == TransactionMode::create) didIndicateToCreateOrEditEntity.accept({entity, nullptr});
    if (mode == TransactionMode::delete_) deleteEntityProcessedRelay.accept(entity.id);
  }

  PermissionAwareEntity resolvePermissions(const std::string& orgId, const ProjectViewModel& project) {
    bool read = false, write = false;
    if (!project.id.empty()) {
      const auto unknown = KnownLanguage::makeUnknown();
      read = permissionResolver->canReadInProject(entityType(), unknown, project);
      write = permissionResolver->canWriteInProject(entityType(), unknown, project);
    } else {
      read = permissionResolver->canReadInOrg(entityType(), orgId);
      write = permissionResolver->canWriteInOrg(entityType(), orgId);
    }
    PermissionAwareEntity result{entityType(), {}, PermissionAwareEntity::DisplayPurpose::inspect};
    if (read) result.permissions.push_back(Permission::read);
    if (write) {
      result.permissions.push_back(Permission::write);
      result.permissions.push_back(Permission::delete_);
    }
    canUserEditEntity = write;
    interactionStatus = write ? UserInteractionStatus::interactionEnabled : UserInteractionStatus::insufficientPermissions;
    if (write) result.displayPurpose = PermissionAwareEntity::DisplayPurpose::create;
    return result;
  }

  // ---- selection

  virtual void selectItems(const std::vector<IndexPath>& paths) { changeSelection(paths, true); }
  virtual void deselectItems(const std::vector<IndexPath>& paths) { changeSelection(paths, false); }

  virtual void selectItem(IndexPath path) {
    selectItems({path});
    this->selectionFollowUp(workflow_);
  }

  virtual void deselectItem(IndexPath path) {
    deselectItems({path});
    this->deselectionFollowUp(workflow_);
  }

  virtual void selectAllItems() {
    auto paths = selectablePaths();
    activeItemIds->removeAll();
    selectItems(paths);
  }

  virtual void deselectAllItems() {
    auto paths = selectablePaths();
    indexPathsToRestoreSelections.clear();
    activeItemIds->removeAll();
    deselectItems(paths);
  }

  virtual bool canSelectItem(IndexPath path) const {
    return path.section == Traits::primarySelectableSection && picksRows(workflow_);
  }

  virtual void restoreSelections() {
    if (areSelectionsRestored) return;
    areSelectionsRestored = true;
    if (indexPathsToRestoreSelections.empty()) return;
    if (indexPathsToRestoreSelections.size() == 1 && shouldScrollToItemAfterSelectionsRestored) {
      shouldScrollToItemAfterSelectionsRestored = false;
      selectionSubject.accept({*indexPathsToRestoreSelections.begin(), true, SelectionStyle::programmatic, true, {}});
    } else {
      for (const auto& p : indexPathsToRestoreSelections)  // a std::set is in ascending order
        selectionSubject.accept({p, true, SelectionStyle::programmatic, false, {}});
    }
    indexPathsToRestoreSelections.clear();
  }

  // Collection-view delegate (main thread): only the relays and canSelectItem.
  bool collectionViewShouldSelectItem(IndexPath p) const { return canSelectItem(p); }
  bool collectionViewShouldDeselectItem(IndexPath p) const { return canSelectItem(p); }
  void collectionViewDidSelectItem(IndexPath p) const { didSelectOneItemRelay.accept(p); }
  void collectionViewDidDeselectItem(IndexPath p) const { didDeselectOneItemRelay.accept(p); }

  // ---- entry points of cells and controls

  // The kind argument never changes the routing; a record of another type is dropped.
  void didSelectEntity(const AnyHashable& e, EntityType) override { selectEntity(e); }
  virtual void selectEntity(const AnyHashable& e) {
    if (auto* vm = e.as<ViewModel>()) didIndicateToSelectEntity.accept(*vm);
  }
  void didRequestToEditEntity(const AnyHashable& e, EntityType) override {
    if (auto* vm = e.as<ViewModel>()) didIndicateToCreateOrEditEntity.accept({*vm, nullptr});
  }
  void didSelectViewModel(const AnyHashable& e) override {
    if (auto* vm = e.as<ViewModel>()) didIndicateToSelectEntity.accept(*vm);
  }
  void didRequestToDeleteEntity(const AnyHashable& e, EntityType) override {
    if (auto* vm = e.as<ViewModel>()) didIndicateToDeleteEntity.accept({*vm, nullptr});
  }
  void didRequestActionsOnEntity(const AnyHashable& e, EntityType, QWidget* inView) override {
    if (auto* vm = e.as<ViewModel>()) didIndicateToPresentActionsOnEntity.accept({*vm, inView});
  }
  void didRequestToCreateNewEntity() override { didIndicateToCreateOrEditEntity.accept({std::nullopt, nullptr}); }
  void didRequestToCreateEphemeralEntity() override {
    didIndicateToCreateEphemeralEntity.accept({ephemeralEntityRelay.value(), nullptr});
  }

 protected:
  std::vector<IndexPath> selectablePaths() const {
    std::vector<IndexPath> paths;
    for (int i = 0; i < static_cast<int>(filteredEntityList.size()); ++i)
      paths.push_back({Traits::primarySelectableSection, i});
    if (Traits::secondarySelectableSection > 0) {
      const int secondaryCount = locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return static_cast<int>(secondaryEntities_.size()); });
      for (int i = 0; i < secondaryCount; ++i) paths.push_back({Traits::secondarySelectableSection, i});
    }
    return paths;
  }

  void changeSelection(const std::vector<IndexPath>& paths, bool selected) {
    const auto secondary = secondaryEntities();
    for (const auto& p : paths) {
      const std::vector<ViewModel>* list = nullptr;
      if (p.section == Traits::primarySelectableSection) list = &filteredEntityList;
      else if (p.section == Traits::secondarySelectableSection) list = &secondary;
      if (!list || p.item < 0 || p.item >= static_cast<int>(list->size())) continue;
      const ViewModel& e = (*list)[p.item];
      if (selected)
        activeItemIds->add(e.id);
      else
        activeItemIds->remove(e.id);
      selectionSubject.accept({p, selected, SelectionStyle::userInitiated, false, AnyHashable(e)});
    }
  }

  template <typename Write>
  void runTransaction(ViewModel entity, TransactionMode mode, NavigationIntent intent, Write write) {
    auto weak = this->weak_from_this();
    networkScheduler->schedule([weak, entity, mode, intent, write] {
      auto self = weak.lock();
      if (!self) return;
      self->willPerformTransaction(entity, mode, intent);
      write(entity)
          .observeOn(self->networkScheduler)
          .subscribe(
              [weak, mode, intent](const ViewModel& saved) {
                auto s = weak.lock();
                if (!s) return;
                TransactionMode reported = mode;
                if (mode == TransactionMode::createOrUpdate)
                  reported = saved.creationDate == saved.modifiedDate ? TransactionMode::create : TransactionMode::update;
                s->didPerformTransaction(saved, reported, intent);
              },
              [weak](std::exception_ptr error) {
                if (auto s = weak.lock()) s->errorAlerts.accept(error);
              })
          .disposed(self->disposeBag);
    });
  }

  void handleModification(const EntityPayload& payload) {
    const ViewModel* vm = payload.first<ViewModel>();
    if (!vm) return;
    if (payload.isEphemeralEntity) {
      ephemeralEntityRelay.accept(*vm);
      return;
    }
    ephemeralEntityRelay.accept(std::nullopt);
    if (payload.transactionMode == TransactionMode::delete_) {
      userModifiedEntity = true;
      deleteEntity(*vm);
    } else if (payload.transactionMode == TransactionMode::createOrUpdate) {
      userModifiedEntity = true;
      performTransaction(*vm, payload.navigationIntent);
    }
  }

  // The signed-in user with the membership signal, then the scope: all on the network
  // scheduler, so the state they set needs no lock.
  void bindUserAndScope() {
    auto weak = this->weak_from_this();
    ListScopeHooks hooks;
    hooks.setSignedInUser = [weak](const UserViewModel& user) {
      auto self = weak.lock();
      if (!self) return false;
      self->signedInUser = user;
      return true;
    };
    hooks.deeplink = [weak]() -> std::optional<std::pair<std::string, std::string>> {
      auto self = weak.lock();
      if (!self || !self->deeplinkedOrgId || !self->deeplinkedProjectId) return std::nullopt;
      return std::pair{*self->deeplinkedOrgId, *self->deeplinkedProjectId};
    };
    hooks.scopeChanged = [weak](const OrganizationViewModel& org, const ProjectViewModel& project) {
      auto self = weak.lock();
      if (!self) return;
      self->currentOrg = org;
      self->currentProject = project;
      auto permissions = self->resolvePermissions(org.id, project);
      self->formReadySubject.onNext(platform::rx::Unit{});
      self->validateForm();
      self->userPermissionsRelay.accept(permissions);
    };
    bindListScope(userSettingsProvider, permissionResolver, networkScheduler, std::move(hooks), disposeBag);
  }

 private:
  template <typename F>
  auto locked(F f) const {
    platform::MutexLock guard(mutex_);
    return f();
  }

  mutable platform::Mutex mutex_;
  ItemMap itemMap_ GUARDED_BY(mutex_);
  std::vector<ViewModel> primaryEntities_ GUARDED_BY(mutex_);
  std::vector<ViewModel> secondaryEntities_ GUARDED_BY(mutex_);
};

}  // namespace tavrine
