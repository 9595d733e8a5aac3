/*
 * Routes events from cells, controls and forms into the selection, snapshot and save hooks that a
 * concrete adapter fills in. An edit enters through entityModificationSubject, goes to the
 * provider's save, and a failure comes out on errorAlerts. Separately, the user and project
 * streams are joined into the adapter's scope and permissions, which are then announced to the
 * screen. A std::shared_ptr must own the adapter before bind() runs, because the subscriptions
 * reach it through weak_from_this(). Until bind() has run, the adapter itself does not react to
 * its relays.
 */
#pragma once
// The first generation of the generic list adapter, over a listener-based
// provider: the same relays and selection model as BaseViewAdapter2, but the
// snapshot and the per-item selection belong to the concrete adapter, the
// scope is the project only and saving has no hooks. The user and project
// are taken on the network scheduler. Threads as in BaseViewAdapter2; the
// list's state (the signed-in user, the open item, the rows and the restore
// flags) is written from the network scheduler and read on the generic one and
// the GUI thread, so it sits behind one lock, which a concrete adapter takes to
// change several of them at once.

#include <atomic>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Tavrine/data/BaseProvider.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/rx/ReplaySubject.h"
#include "platform/sync/Mutex.h"
#include "platform/ui/DiffableDataSource.h"

namespace tavrine {

// Entity is the form that edits carry and the provider saves; StatefulEntity is the row form that
// cells hand back and the screen relays carry. Section picks the traits that say which section is
// selectable.
template <typename Entity, typename StatefulEntity, ViewSection Section>
class BaseViewAdapter : public NonSpecializedAdapter,
                        public EntityInteractionDelegate,
                        public CreateNewEntityDelegate,
                        public ListFilterControls<Entity>,
                        public std::enable_shared_from_this<BaseViewAdapter<Entity, StatefulEntity, Section>> {
 public:
  using Self = BaseViewAdapter<Entity, StatefulEntity, Section>;
  using IndexPath = platform::ui::IndexPath;
  using AnyHashable = platform::ui::AnyHashable;
  using Traits = ViewSectionTraits<Section>;
  using Controls = ListFilterControls<Entity>;
  using Controls::autoApplyFilter;
  using Controls::didClearAllRelay;
  using Controls::didDeselectAllItemsRelay;
  using Controls::didSelectAllItemsRelay;
  using Controls::ephemeralEntityRelay;
  using Controls::filteringMethodRelay;
  using Controls::option1FilteringMethod;
  using Controls::option2FilteringMethod;

  // Only stores its dependencies. Subscribing has to wait for bind(), since weak_from_this() is
  // empty while the constructor runs.
  BaseViewAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                  std::shared_ptr<BaseProvider<Entity>> provider, std::shared_ptr<const UserSettingsProvider> settings,
                  std::shared_ptr<PermissionResolver> resolver)
      : genericScheduler(std::move(genericScheduler)),
        networkScheduler(std::move(networkScheduler)),
        primaryDataProvider(std::move(provider)),
        userSettingsProvider(std::move(settings)),
        permissionResolver(std::move(resolver)) {}

  const platform::rx::SchedulerPtr genericScheduler, networkScheduler;
  const std::shared_ptr<BaseProvider<Entity>> primaryDataProvider;
  const std::shared_ptr<const UserSettingsProvider> userSettingsProvider;
  const std::shared_ptr<PermissionResolver> permissionResolver;
  platform::rx::DisposeBag disposeBag;
  // Publish relays keep no past events, so a screen must subscribe before the action whose event
  // it wants to see.
  const platform::rx::PublishRelay<CellSelection> selectionSubject;
  const platform::rx::PublishRelay<EntityInView<StatefulEntity>> didIndicateToCreateOrEditEntity;
  const platform::rx::PublishRelay<EntityInView<StatefulEntity>> didIndicateToCreateEphemeralEntity;
  const platform::rx::PublishRelay<StatefulEntity> didIndicateToSelectEntity;
  const platform::rx::PublishRelay<bool> reloadDataRelay;
  const platform::rx::PublishRelay<std::exception_ptr> errorAlerts;
  const platform::rx::PublishRelay<InfoAlert> infoAlert;
  const platform::rx::PublishRelay<PermissionAwareEntity> userPermissionsRelay;
  const platform::rx::PublishRelay<bool> restoreSearchQuery, viewRestorationRelay;
  const platform::rx::PublishSubject<EntityPayload> entityModificationSubject;
  const platform::rx::PublishRelay<IndexPath> didSelectOneItemRelay, didDeselectOneItemRelay;
  // Replays the last signal, so a form that subscribes after the scope was resolved still learns
  // that it is ready.
  const platform::rx::ReplaySubject<platform::rx::Unit> formReadySubject{1};
  const platform::rx::BehaviorSubject<bool> isValidFormSubject{false};

  // Atomic instead of locked: it is a single value read on several threads and need not change
  // together with the list state.
  std::atomic<ViewWorkflow> workflow_{ViewWorkflow::manageEntity};
  // Network scheduler only.
  ProjectViewModel currentProject;
  PermissionAwareEntity userPermissions;
  bool allowsMultiSelection = true;
  std::vector<Entity> deprecatedEntityList;
  bool isInSearchMode = false, userModifiedEntity = false;
  platform::ui::DataSourceSlot dataSource;

  // Copies of the locked state, for any thread.
  UserViewModel signedInUser() const { return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return signedInUser_; }); }
  std::optional<std::string> activeItemId() const {
    return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return activeItemId_; });
  }
  // Each getter copies under its own lock. Calling this and then filteredEntityList() can
  // therefore give lists from two different moments; code that needs a matching pair has to read
  // both under one hold of mutex_.
  std::vector<StatefulEntity> primaryEntityList() const {
    return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return primaryEntityList_; });
  }
  std::vector<StatefulEntity> filteredEntityList() const {
    return locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { return filteredEntityList_; });
  }
  void setPreviouslySelectedIndexPaths(std::set<IndexPath> paths) {
    // The swap keeps the locked step short: the old set ends up in the parameter and is freed
    // after the lock is released.
    locked([&]() EXCLUSIVE_LOCKS_REQUIRED(mutex_) { previouslySelectedIndexPaths_.swap(paths); });
  }

  ViewWorkflow workflow() const override { return workflow_; }
  void setWorkflow(ViewWorkflow w) override { workflow_ = w; }
  // Also decides which permissions are asked for in bindScope(), so an adapter that keeps this
  // default asks about notAnEntity.
  virtual EntityType entityType() const { return EntityType::notAnEntity; }
  virtual void applySnapshot(bool /*animated*/) {}
  virtual std::string reuseIdentifier(IndexPath) const { return {}; }
  virtual void selectItem(IndexPath) {}
  virtual void deselectItem(IndexPath) {}
  virtual void selectAllItems() {}
  virtual void deselectAllItems() {}
  // Both conditions must hold: a row outside the primary selectable section is refused in every
  // workflow, and a row inside it is refused when the workflow does not pick rows.
  virtual bool canSelectItem(IndexPath p) const {
    return p.section == Traits::primarySelectableSection && picksRows(workflow_);
  }
  virtual void afterBinding() {}
  // A row form of the entity, selected, in the adapter's workflow.
  virtual std::optional<StatefulEntity> statefulForm(const Entity&) const { return std::nullopt; }

  // Reports the remembered rows to the screen once. The flag is set even when no paths are stored,
  // so paths set after the first call are not reported unless a concrete adapter resets the flag.
  virtual void restoreSelections() {
    std::set<IndexPath> paths;
    {
      // Testing the flag, setting it and taking the paths happen under one lock, so two concurrent
      // calls cannot both report the same rows.
      platform::MutexLock lock(mutex_);
      if (areSelectionsRestored_) return;
      areSelectionsRestored_ = true;
      paths.swap(previouslySelectedIndexPaths_);
    }
    // Sent after the lock is released, so a subscriber may call the locking getters. The set
    // yields paths in ascending order.
    for (const auto& p : paths) selectionSubject.accept({p, true, SelectionStyle::programmatic, false, {}});
  }

  // The default ignores the navigation intent and the saved record; only a failure is reported. An
  // override that needs the stored result has to subscribe to the save itself.
  virtual void performTransaction(const Entity& entity, NavigationIntent) {
    auto weak = this->weak_from_this();
    primaryDataProvider->save(entity)
        .subscribeOn(networkScheduler)
        .observeOn(genericScheduler)
        .subscribe([](const Entity&) {},
                   [weak](std::exception_ptr e) {
                     // The adapter may be gone by the time the save fails; the error is then
                     // dropped.
                     if (auto self = weak.lock()) self->errorAlerts.accept(e);
                   })
        .disposed(disposeBag);
  }

  void bind() {
    auto weak = this->weak_from_this();
    // The captured `this` is used only while bind() runs; what outlives the call is the weak
    // pointer given to bindRelay.
    auto on = [this, weak](const auto& relay, const platform::rx::SchedulerPtr& scheduler, auto f) {
      bindRelay(relay, scheduler, weak, disposeBag, f);
    };
    on(reloadDataRelay, genericScheduler, [](Self& s, bool animated) { s.applySnapshot(animated); });
    bindScope();
    on(entityModificationSubject, networkScheduler, [](Self& s, const EntityPayload& p) {
      const Entity* e = p.first<Entity>();
      // A payload that holds no Entity is ignored entirely, leaving the current ephemeral entity
      // in place.
      if (!e) return;
      // An ephemeral entity is only kept in the relay and never reaches the provider.
      if (p.isEphemeralEntity) return s.ephemeralEntityRelay.accept(*e);
      // Any other payload ends the ephemeral entity, even when its transaction mode leads to no
      // save below.
      s.ephemeralEntityRelay.accept(std::nullopt);
      // Both modes take the same path, and performTransaction is not told which one it was; the
      // entity is passed on as received.
      if (p.transactionMode == TransactionMode::createOrUpdate || p.transactionMode == TransactionMode::delete_) {
        s.userModifiedEntity = true;
        s.performTransaction(*e, p.navigationIntent);
      }
    });
    on(didSelectOneItemRelay, genericScheduler, [](Self& s, IndexPath p) { s.selectAndFollowUp(p); });
    on(didDeselectOneItemRelay, genericScheduler, [](Self& s, IndexPath p) {
      s.deselectItem(p);
      s.deselectionFollowUp(s.workflow());
    });
    bindListControls(*this, weak, genericScheduler, disposeBag);
  }

  // Entry points of cells and controls.
  void didRequestToSelectEntity(const AnyHashable& e, EntityType) override {
    if (auto* s = e.as<StatefulEntity>()) didIndicateToSelectEntity.accept(*s);
  }
  // A value of another type gives a null pointer here and is dropped without an event.
  void didRequestToEditEntity(const AnyHashable& e) override {
    if (auto* s = e.as<StatefulEntity>()) didIndicateToCreateOrEditEntity.accept({*s, nullptr});
  }
  void didRequestToRemoveEntity(const AnyHashable&, EntityType) override {}
  // An empty entity tells the screen to start a new record instead of editing one.
  void didRequestToCreateNewEntity() override { didIndicateToCreateOrEditEntity.accept({std::nullopt, nullptr}); }
  void didRequestToCreateEphemeralEntity() override {
    std::optional<StatefulEntity> row;
    // The relay holds an Entity while the screen expects a row, hence the conversion. With no
    // ephemeral entity, or with the default statefulForm, the event is still sent, with an empty
    // row.
    if (auto e = ephemeralEntityRelay.value()) row = statefulForm(*e);
    didIndicateToCreateEphemeralEntity.accept({row, nullptr});
  }

 private:
  // The row is selected first, so the follow-up already sees the new selection.
  void selectAndFollowUp(IndexPath p) {
    selectItem(p);
    this->selectionFollowUp(workflow());
  }

  // The signed-in user with the selected project, on the network scheduler.
  void bindScope() {
    struct Latest {
      std::optional<UserViewModel> user;
      std::optional<ProjectViewModel> project;
    };
    // Shared by both subscriptions and holding no reference to the adapter, so it does not keep
    // the adapter alive. It needs no lock because both streams are observed on the serial network
    // scheduler.
    auto latest = std::make_shared<Latest>();
    auto weak = this->weak_from_this();
    auto changed = [weak, latest] {
      auto self = weak.lock();
      // Nothing is published until both values are known. If user A arrives, then project P, then
      // project Q, the first call stops here, the second publishes A with P and the third A with
      // Q.
      if (!self || !latest->user || !latest->project) return;
      {
        // The lock covers just the shared user and is released before the resolver and the
        // subscribers run.
        platform::MutexLock lock(self->mutex_);
        self->signedInUser_ = *latest->user;
      }
      self->currentProject = *latest->project;
      const auto& r = *self->permissionResolver;
      PermissionAwareEntity p{self->entityType(), {}, PermissionAwareEntity::DisplayPurpose::inspect};
      const ProjectViewModel& project = *latest->project;
      const auto unknown = KnownLanguage::makeUnknown();
      if (r.canReadInProject(self->entityType(), unknown, project)) p.permissions.push_back(Permission::read);
      if (r.canWriteInProject(self->entityType(), unknown, project)) p.permissions.push_back(Permission::write);
      // Deleting is granted by the same check as writing. Read access alone gives {read} with the
      // purpose inspect; read and write together give {read, write, delete_} with the purpose
      // create.
      if (r.canWriteInProject(self->entityType(), unknown, project)) p.permissions.push_back(Permission::delete_);
      if (r.canWriteInProject(self->entityType(), unknown, project))
        p.displayPurpose = PermissionAwareEntity::DisplayPurpose::create;
      self->userPermissions = p;
      // Sent after the project and permissions are stored, so subscribers find the new state in
      // place. It fires on each change of user or project, not only the first.
      self->formReadySubject.onNext(platform::rx::Unit{});
      self->userPermissionsRelay.accept(p);
    };
    userSettingsProvider->signedInUser()
        .observeOn(networkScheduler)
        .subscribe([latest, changed](const UserViewModel& u) {
          latest->user = u;
          changed();
        })
        .disposed(disposeBag);
    userSettingsProvider->selectedProject()
        .observeOn(networkScheduler)
        .subscribe([latest, changed](const ProjectViewModel& p) {
          latest->project = p;
          changed();
        })
        .disposed(disposeBag);
  }

  // The `auto` return type yields a value, never a reference, so the copy is complete before the
  // guard releases the lock.
  template <typename F>
  auto locked(F f) const {
    platform::MutexLock guard(mutex_);
    return f();
  }

 protected:
  // Mutable so that const getters can lock it, and protected so that a concrete adapter can hold
  // it across several fields.
  mutable platform::Mutex mutex_;
  UserViewModel signedInUser_ GUARDED_BY(mutex_) = UserViewModel::initEmpty();
  std::optional<std::string> activeItemId_ GUARDED_BY(mutex_);
  std::vector<StatefulEntity> primaryEntityList_ GUARDED_BY(mutex_);
  std::vector<StatefulEntity> filteredEntityList_ GUARDED_BY(mutex_);
  std::set<IndexPath> previouslySelectedIndexPaths_ GUARDED_BY(mutex_);
  bool areSelectionsRestored_ GUARDED_BY(mutex_) = false;
  bool shouldScrollToItemAfterSelectionsRestored_ GUARDED_BY(mutex_) = false;
  bool isInitialLoad_ GUARDED_BY(mutex_) = true;
};

}  // namespace tavrine
