#pragma once
// The base of every create and edit form adapter: the injected services, the entity
// being edited, the signed-in user with the current organisation and project, the
// outcome of the last permission evaluation, the transaction mode, the list's data
// source with its index-path-to-item map, and the relays through which the form talks
// to its screen. It binds the form (reload requests, the permission chain, readiness,
// deletability) and rebuilds the list, whole or by section.
//
// Threads: reloads and section refreshes run on the generic serial scheduler, the
// permission chain on the network serial scheduler, row delegates on the main thread.
// The state those three share (the scope, the permission outcome, the entity, the
// transaction mode, the data sources and the item map) sits behind one lock and is
// reached through the accessors below. Create with std::make_shared: every closure
// holds the adapter weakly. A concrete form declares its constructor and destructor
// and defines them in its .cpp (not `using Base::Base`), so that the files that make
// it do not compile this template's virtual members again.

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/shared/coded/EntityType.h"
#include "Tavrine/shared/coded/UserInteractionStatus.h"
#include "Tavrine/shared/coded/ViewWorkflow.h"
#include "Tavrine/ui_kit/CellSelection.h"
#include "Tavrine/ui_kit/CreateEntityAdapter.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/InfoAlert.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "Tavrine/ui_kit/LoadingMessage.h"
#include "Tavrine/shared/coded/TransactionMode.h"
#include "Tavrine/ui_kit/ValidForm.h"
#include "Tavrine/ui_kit/ViewPurpose.h"
#include "Tavrine/ui_kit/ViewSection.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "Tavrine/scope/FormScope.h"
#include "Tavrine/ui_kit/forms/FormSupport.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Transform.h"
#include "platform/ui/AnyHashable.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/IndexPath.h"
#include "platform/sync/Mutex.h"

namespace tavrine {

template <typename Entity, typename Section>
  requires EmptyTestable<Entity> && ViewSection<Section>
class BaseCreateEntityAdapter : public CreateEntityAdapter,
                                public EntityTransactionDelegate,
                                public CopyToClipboardDelegate,
                                public std::enable_shared_from_this<BaseCreateEntityAdapter<Entity, Section>> {
 public:
  using Self = BaseCreateEntityAdapter<Entity, Section>;
  using IndexPath = platform::ui::IndexPath;
  using AnyHashable = platform::ui::AnyHashable;
  using Traits = ViewSectionTraits<Section>;
  using DataSource = std::shared_ptr<platform::ui::DiffableDataSource>;
  using ItemMap = std::map<IndexPath, AnyHashable>;

  BaseCreateEntityAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                          std::shared_ptr<PermissionResolver> permissionResolver,
                          std::shared_ptr<UserSettingsProvider> userSettingsProvider,
                          std::shared_ptr<EntityIdGenerator> entityIdGenerator)
      : genericScheduler(std::move(genericScheduler)),
        networkScheduler(std::move(networkScheduler)),
        permissionResolver(std::move(permissionResolver)),
        userSettingsProvider(std::move(userSettingsProvider)),
        entityIdGenerator(std::move(entityIdGenerator)),
        registeredEntity_(Entity::makeEmpty()) {
    runningInMac = true;
  }
  BaseCreateEntityAdapter(const BaseCreateEntityAdapter&) = delete;
  BaseCreateEntityAdapter& operator=(const BaseCreateEntityAdapter&) = delete;

  // Injected.
  const platform::rx::SchedulerPtr genericScheduler;
  const platform::rx::SchedulerPtr networkScheduler;
  const std::shared_ptr<PermissionResolver> permissionResolver;
  const std::shared_ptr<UserSettingsProvider> userSettingsProvider;
  const std::shared_ptr<EntityIdGenerator> entityIdGenerator;
  // Owns every subscription of the form; replacing it ends them.
  platform::rx::DisposeBag disposeBag;

  // Set by the screen or the form itself; read from every thread.
  std::atomic<ViewPurpose> viewPurpose{ViewPurpose::inspect};
  std::atomic<bool> runningInMac{false};
  std::atomic<bool> doesWorkflowAllowDelete{true};

  // Outputs for the screen.
  const platform::rx::PublishRelay<std::exception_ptr> errorAlert;
  const platform::rx::PublishRelay<InfoAlert> infoAlert;
  const platform::rx::PublishRelay<InfoAlert> learnMoreAlert;
  // A tooltip's text, at the view that asked for it (the screen keeps which).
  const platform::rx::PublishRelay<std::string> showToolTipOnViewRelay;
  const platform::rx::PublishRelay<LoadingMessage> loadingIndicator;
  const platform::rx::PublishRelay<LoadingMessage> tavrineSpinner;
  const platform::rx::PublishRelay<EntityPayload> didIndicateToDeleteEntityRelay;
  const platform::rx::PublishRelay<EntityPayload> entityModificationRelay;
  const platform::rx::PublishRelay<PermissionAwareEntity> userPermissionsRelay;
  const platform::rx::PublishRelay<bool> reloadViewRelay;
  const platform::rx::PublishRelay<Section> reloadSectionRelay;
  const platform::rx::PublishRelay<std::pair<Section, bool>> reloadSectionWithAnimationsRelay;
  const platform::rx::PublishRelay<std::pair<std::vector<Section>, bool>> reloadSectionsRelay;
  const platform::rx::PublishRelay<bool> viewRestorationRelay;
  const platform::rx::ReplaySubject<platform::rx::Unit> formReadySubject{1};
  const platform::rx::PublishRelay<platform::rx::Unit> requestLayoutRelay;
  const platform::rx::PublishRelay<std::string> snackbarMessage;
  const platform::rx::PublishRelay<CellSelection> cellSelectionRelay;
  const platform::rx::BehaviorRelay<TransactionMode> activeTransactionModeRelay{TransactionMode::create};

  // ---- locked state

  Entity registeredEntity() const { return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return registeredEntity_; }); }
  void setRegisteredEntity(Entity entity) { locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { registeredEntity_ = std::move(entity); }); }
  UserViewModel signedInUser() const { return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return signedInUser_; }); }
  void setSignedInUser(UserViewModel user) { locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { signedInUser_ = std::move(user); }); }
  ProjectViewModel currentProject() const { return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return currentProject_; }); }
  void setCurrentProject(ProjectViewModel project) { locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { currentProject_ = std::move(project); }); }
  OrganizationViewModel currentOrg() const { return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return currentOrg_; }); }
  void setCurrentOrg(OrganizationViewModel org) { locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { currentOrg_ = std::move(org); }); }
  bool canUserEditEntity() const { return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return canUserEditEntity_; }); }
  void setCanUserEditEntity(bool can) { locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { canUserEditEntity_ = can; }); }
  UserInteractionStatus userInteractionStatusForEntity() const { return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return interactionStatus_; }); }
  void setUserInteractionStatusForEntity(UserInteractionStatus s) { locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { interactionStatus_ = s; }); }
  std::set<std::string> selectedItemIds() const { return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return selectedItemIds_; }); }
  void setSelectedItemIds(std::set<std::string> ids) { locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { selectedItemIds_ = std::move(ids); }); }
  std::set<IndexPath> indexPathsToRestoreSelections() const { return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return restoreSelections_; }); }
  void setIndexPathsToRestoreSelections(std::set<IndexPath> p) { locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { restoreSelections_ = std::move(p); }); }
  TransactionMode transactionMode() const { return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return transactionMode_; }); }
  // Keeps the relay in step: the mode and its stream always change together.
  void setTransactionMode(TransactionMode mode) {
    locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { transactionMode_ = mode; });
    activeTransactionModeRelay.accept(mode);
  }
  DataSource dataSource() const { return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return dataSource_; }); }
  void setDataSource(DataSource source) { locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { dataSource_ = std::move(source); }); }
  DataSource tableDataSource() const { return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return tableDataSource_; }); }
  void setTableDataSource(DataSource source) { locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { tableDataSource_ = std::move(source); }); }
  ItemMap indexPathToDataMapper() const { return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return itemMap_; }); }
  void setIndexPathToDataMapper(ItemMap map) { locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { itemMap_ = std::move(map); }); }
  std::optional<AnyHashable> mappedItem(IndexPath path) const {
    return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) -> std::optional<AnyHashable> {
      auto it = itemMap_.find(path);
      if (it == itemMap_.end()) return std::nullopt;
      return it->second;
    });
  }

  // ---- overridable operations

  virtual EntityType entityType() const { return EntityType::user; }
  virtual bool usesCollectionView() const { return true; }
  std::optional<IndexPath> saveRowIndexPath() const override { return std::nullopt; }

  // The rows of a section and the reuse identifier of an index path: every form supplies
  // them (a form without rows answers none). The form's screen binds the cells.
  virtual std::vector<AnyHashable> items(Section section) = 0;
  virtual std::string reuseIdentifier(IndexPath path) const = 0;

  // Each form's own binding calls this first.
  virtual void bindForm() {
    auto weak = this->weak_from_this();
    auto onGeneric = [this, weak](const auto& relay, auto f) {
      relay.asObservable()
          .observeOn(genericScheduler)
          .subscribe([weak, f](const auto& value) {
            if (auto self = weak.lock()) f(*self, value);
          })
          .disposed(disposeBag);
    };
    onGeneric(reloadViewRelay, [](Self& s, bool animated) { s.reloadView(animated); });
    onGeneric(reloadSectionRelay, [](Self& s, Section section) { s.reloadSections({section}, true); });
    onGeneric(reloadSectionsRelay,
              [](Self& s, const std::pair<std::vector<Section>, bool>& r) { s.reloadSections(r.first, r.second); });
    onGeneric(reloadSectionWithAnimationsRelay,
              [](Self& s, const std::pair<Section, bool>& r) { s.reloadSections({r.first}, r.second); });
    bindPermissionChain(weak);
    onGeneric(viewRestorationRelay, [](Self& s, bool) { s.viewDidRestore(); });
    bindFormTransactionMode(
        formReadySubject.asObservable(), activeTransactionModeRelay.asObservable(), networkScheduler,
        [weak](TransactionMode mode) {
          if (auto self = weak.lock()) self->updateDeletability(mode);
        },
        disposeBag);
  }

  // Ends every subscription early and lets go of the data sources.
  virtual void tearDown() {
    setDataSource(nullptr);
    setTableDataSource(nullptr);
    disposeBag = platform::rx::DisposeBag();
  }

  // One permission evaluation for the pair; sets the permission outcome as it goes.
  virtual PermissionAwareEntity resolvePermissions(const OrganizationViewModel& org, const ProjectViewModel& project) {
    const EntityType type = entityType();
    bool read = false, write = false, del = false;
    if (!project.id.empty()) {
      const KnownLanguage unknown = KnownLanguage::makeUnknown();
      read = permissionResolver->canReadInProject(type, unknown, project);
      write = permissionResolver->canWriteInProject(type, unknown, project);
      del = permissionResolver->canWriteInProject(type, unknown, project);
    } else {
      read = permissionResolver->canReadInOrg(type, org.id);
      write = permissionResolver->canWriteInOrg(type, org.id);
      del = permissionResolver->canWriteInOrg(type, org.id);
    }
    PermissionAwareEntity result{type, {}, PermissionAwareEntity::DisplayPurpose::inspect};
    if (read) result.permissions.push_back(Permission::read);
    if (write) result.permissions.push_back(Permission::write);
    if (del) result.permissions.push_back(Permission::delete_);
    if (write) {
      result.displayPurpose = registeredEntity().isEmpty() ? PermissionAwareEntity::DisplayPurpose::create
                                                           : PermissionAwareEntity::DisplayPurpose::update;
    }
    setCanUserEditEntity(write);
    setUserInteractionStatusForEntity(write ? UserInteractionStatus::interactionEnabled
                                            : UserInteractionStatus::insufficientPermissions);
    return result;
  }

  virtual void willReloadForm() {}
  virtual void validateForm() {}
  virtual void viewDidRestore() {}
  // The entity built from the form's fields; the base has none of its own.
  virtual Entity buildEntity(bool /*markedDeleted*/) { return registeredEntity(); }
  void applyWithSearchQuery(const std::string& /*text*/) override {}
  // The reset of a new form: an empty entity and no selection.
  virtual void setDefaultValues() {
    setRegisteredEntity(Entity::makeEmpty());
    setSelectedItemIds({});
  }
  // Forms build their entity and report it: marked deleted on
  // didIndicateToDeleteEntityRelay, saved on entityModificationRelay.
  virtual void deleteEntity() {}
  virtual void saveEntity() {}

  // ---- the face screens use

  ViewWorkflow workflow() const override { return workflow_.load(); }
  void setWorkflow(ViewWorkflow workflow) override { workflow_.store(workflow); }
  const platform::rx::BehaviorRelay<ValidForm>& validFormRelay() const override { return validFormRelay_; }
  const platform::rx::PublishRelay<bool>& isDeletableEntityRelay() const override { return isDeletableEntityRelay_; }
  void didRequestToDeleteEntity() override { didRequestToDelete(); }

  // ---- EntityTransactionDelegate: only delete and create-or-update act in the base.

  void didRequestToDelete() override { deleteEntity(); }
  void didRequestToCreateOrUpdate() override { saveEntity(); }

  // ---- CopyToClipboardDelegate

  void copyToClipboard(const std::string& text) override { snackbarMessage.accept(copyToPasteboard(text)); }

  // ---- reports of the built entity

  // Saves and deletions reach the screen only through these relays: a form whose screen
  // observes neither would lose the user's work, so that is a fault, not a no-op.
  void reportSavedEntity(const Entity& entity, TransactionMode mode = TransactionMode::createOrUpdate) {
    EntityPayload payload;
    payload.data = {AnyHashable(entity)};
    payload.entityType = entityType();
    payload.transactionMode = mode;
    if (!entityModificationRelay.hasObservers()) reportUnobservedPayload("entityModificationRelay", entityType());
    entityModificationRelay.accept(payload);
  }
  void reportDeletedEntity(const Entity& deletedEntity) {
    EntityPayload payload;
    payload.data = {AnyHashable(deletedEntity)};
    payload.entityType = entityType();
    payload.transactionMode = TransactionMode::delete_;
    if (!didIndicateToDeleteEntityRelay.hasObservers())
      reportUnobservedPayload("didIndicateToDeleteEntityRelay", entityType());
    didIndicateToDeleteEntityRelay.accept(payload);
  }

  // ---- validity

  void publishValidity(bool isFormValid) { validFormRelay_.accept(ValidForm{isFormValid, canUserEditEntity()}); }

  // ---- list rebuilding (generic scheduler)

  // Brings the item map of one section up to date later, on the generic scheduler,
  // without applying anything.
  void refreshSectionItems(Section section) {
    auto weak = this->weak_from_this();
    platform::rx::Observable<Section>::just(section)
        .observeOn(genericScheduler)
        .subscribe([weak](Section s) {
          auto self = weak.lock();
          if (!self) return;
          auto list = self->items(s);
          const int k = Traits::sectionIndex(s);
          self->mapSectionItems(k, list);
        })
        .disposed(disposeBag);
  }

  // Rebuilds the whole list: every section in declaration order with its items.
  void reloadView(bool animatingDifferences) {
    willReloadForm();
    platform::ui::DiffableSnapshot snapshot;
    std::vector<AnyHashable> sections;
    for (Section s : Traits::allCases()) sections.emplace_back(s);
    snapshot.appendSections(sections);
    locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { itemMap_.clear(); });
    for (Section s : Traits::allCases()) appendSectionItems(s, snapshot);
    DataSource target = usesCollectionView() ? dataSource() : tableDataSource();
    if (!target) return;
    target->apply(std::move(snapshot), animatingDifferences, restoreViewAfterApply());
  }

  // Rebuilds the listed sections inside the list shown now, each at its own place.
  void reloadSections(const std::vector<Section>& sections, bool animatingDifferences) {
    const bool collection = usesCollectionView();
    DataSource target = collection ? dataSource() : tableDataSource();
    if (!target) return;
    auto snapshot = target->snapshot();
    locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) {
      for (Section s : sections) {
        const int k = Traits::sectionIndex(s);
        std::erase_if(itemMap_, [k](const auto& entry) { return entry.first.section == k; });
      }
    });
    std::vector<AnyHashable> ids;
    for (Section s : sections)
      if (snapshot.indexOfSection(AnyHashable(s))) ids.emplace_back(s);
    snapshot.deleteSections(ids);
    for (Section s : sections) rebuildSection(s, snapshot);
    target = collection ? dataSource() : tableDataSource();
    if (!target) return;
    target->apply(std::move(snapshot), animatingDifferences, restoreViewAfterApply());
  }

  // Puts a section that is not in the snapshot back at its place, then fills it. The
  // place is after the nearest earlier case present, else before the nearest later one,
  // else the only section: so sections keep declaration order whatever is listed.
  void rebuildSection(Section section, platform::ui::DiffableSnapshot& snapshot) {
    const auto all = Traits::allCases();
    const int k = Traits::sectionIndex(section);
    std::optional<Section> after, before;
    for (Section s : all) {
      const int i = Traits::sectionIndex(s);
      if (!snapshot.indexOfSection(AnyHashable(s))) continue;
      if (i < k) after = s;
      if (i > k && !before) before = s;
    }
    if (after) {
      snapshot.insertSectionsAfter({AnyHashable(section)}, AnyHashable(*after));
    } else if (before) {
      snapshot.insertSectionsBefore({AnyHashable(section)}, AnyHashable(*before));
    } else {
      snapshot.appendSections({AnyHashable(section)});
    }
    appendSectionItems(section, snapshot);
  }

  // Fills a section already in the snapshot and records its items in the map.
  void appendSectionItems(Section section, platform::ui::DiffableSnapshot& snapshot) {
    auto list = items(section);
    const int k = Traits::sectionIndex(section);
    mapSectionItems(k, list);
    snapshot.appendItems(list, AnyHashable(section));
  }

  void mapSectionItems(int section, const std::vector<AnyHashable>& list) {
    platform::MutexLock guard(mutex_);
    for (std::size_t i = 0; i < list.size(); ++i) itemMap_[IndexPath{section, static_cast<int>(i)}] = list[i];
  }

 protected:
  template <typename F>
  auto locked(F f) const {
    platform::MutexLock guard(mutex_);
    return f();
  }

 private:
  void bindPermissionChain(const std::weak_ptr<Self>& weak) {
    FormScopeHooks hooks;
    hooks.setSignedInUser = [weak](const UserViewModel& user) {
      if (auto self = weak.lock()) self->setSignedInUser(user);
    };
    hooks.evaluate = [weak](const OrganizationViewModel& org,
                            const ProjectViewModel& project) -> std::optional<PermissionAwareEntity> {
      auto self = weak.lock();
      if (!self) return std::nullopt;
      self->setCurrentProject(project);
      self->setCurrentOrg(org);
      auto evaluation = self->resolvePermissions(org, project);
      self->formReadySubject.onNext(platform::rx::Unit{});
      self->validateForm();
      return evaluation;
    };
    hooks.publish = [weak](const PermissionAwareEntity& evaluation) {
      if (auto self = weak.lock()) self->userPermissionsRelay.accept(evaluation);
    };
    bindFormScope(weak, userSettingsProvider, permissionResolver, networkScheduler, std::move(hooks), disposeBag);
  }

  void updateDeletability(TransactionMode mode) {
    const bool deletable = canUserEditEntity() && mode == TransactionMode::update && doesWorkflowAllowDelete.load();
    isDeletableEntityRelay_.accept(deletable);
  }

  platform::ui::DiffableDataSource::Completion restoreViewAfterApply() {
    auto weak = this->weak_from_this();
    return [weak] {
      if (auto self = weak.lock()) self->viewRestorationRelay.accept(true);
    };
  }

  std::atomic<ViewWorkflow> workflow_{ViewWorkflow::createEntity};
  const platform::rx::BehaviorRelay<ValidForm> validFormRelay_{ValidForm{false, false}};
  const platform::rx::PublishRelay<bool> isDeletableEntityRelay_;

  mutable platform::Mutex mutex_;
  Entity registeredEntity_ GUARDED_BY(mutex_);
  UserViewModel signedInUser_ GUARDED_BY(mutex_);
  ProjectViewModel currentProject_ GUARDED_BY(mutex_);
  OrganizationViewModel currentOrg_ GUARDED_BY(mutex_);
  bool canUserEditEntity_ GUARDED_BY(mutex_) = false;
  UserInteractionStatus interactionStatus_ GUARDED_BY(mutex_) = UserInteractionStatus::notAllowed;
  std::set<std::string> selectedItemIds_ GUARDED_BY(mutex_);
  std::set<IndexPath> restoreSelections_ GUARDED_BY(mutex_);
  TransactionMode transactionMode_ GUARDED_BY(mutex_) = TransactionMode::create;
  DataSource dataSource_ GUARDED_BY(mutex_);
  DataSource tableDataSource_ GUARDED_BY(mutex_);
  ItemMap itemMap_ GUARDED_BY(mutex_);
};

}  // namespace tavrine
