/*
 * Drives two form adapters with hand-run schedulers and fake scope and permission sources, then
 * checks what they publish, store and apply. A small recording adapter exercises the base class.
 * Its hooks and the fixture's subscribers write to one shared log, so the order of events across
 * relays can be compared as a single list. Scope values flow from the fake settings through the
 * fake resolver into permission evaluations, while rows flow into an index-path map and a data
 * source snapshot. Tests subscribe and install sources before binding, and queued work moves only
 * when the schedulers are started. The last part puts the name-entry form through the same cycle.
 */
#include <gtest/gtest.h>

#include "Tavrine/scope/BaseCreateEntityAdapter.h"
#include "Tavrine/projects/KnownLanguage.h"
#include "Tavrine/ui_kit/forms/FormSections.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/TestScheduler.h"
#include "platform/ui/Pasteboard.h"

using namespace tavrine;
namespace rx = platform::rx;
namespace ui = platform::ui;

namespace {

// A small entity whose emptiness depends on the id alone: a record with a name but no id still
// counts as empty. Equality compares all three fields, so a deleted copy differs from its
// original.
struct Rec {
  std::string id;
  std::string name;
  bool deleted = false;
  static Rec makeEmpty() { return {}; }
  bool isEmpty() const { return id.empty(); }
  bool operator==(const Rec&) const = default;
};

}  // namespace

// Specialised outside the unnamed namespace because std::hash may only be specialised from a
// namespace that encloses std. The hash is for wrapping a Rec as a hashable value.
template <>
struct std::hash<Rec> {
  // The deleted flag is left out, which is allowed because equal records still hash alike. Ids and
  // names are joined without a separator, so {"a", "bc"} and {"ab", "c"} share a hash and equality
  // has to tell them apart.
  std::size_t operator()(const Rec& r) const noexcept { return std::hash<std::string>()(r.id + r.name); }
};

namespace {

// The argument becomes the id, not a display name; the other fields keep their defaults.
UserViewModel userNamed(std::string id) {
  UserViewModel u;
  u.id = std::move(id);
  return u;
}

OrganizationViewModel orgNamed(std::string id) {
  OrganizationViewModel o;
  o.id = std::move(id);
  return o;
}

// An empty id is meaningful here: the permission test passes one to stand for "no project
// selected", which moves the checks to the organisation.
ProjectViewModel projectWithId(std::string id) {
  ProjectViewModel p;
  p.id = std::move(id);
  return p;
}

// Behavior relays hand their current value to a new subscriber, so a form finds user u1,
// organisation o1 and project p1 as soon as it binds. Tests change the scope later by calling
// accept on these public members.
struct FormScopeSettings : UserSettingsProvider {
  rx::BehaviorRelay<UserViewModel> user{userNamed("u1")};
  rx::BehaviorRelay<OrganizationViewModel> org{orgNamed("o1")};
  rx::BehaviorRelay<ProjectViewModel> project{projectWithId("p1")};
  rx::Observable<UserViewModel> signedInUser() const override { return user.asObservable(); }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override { return org.asObservable(); }
  rx::Observable<ProjectViewModel> selectedProject() const override { return project.asObservable(); }
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    // Completes without emitting a map, so these tests rely on the three single-value streams for
    // scope.
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::empty();
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::empty();
  }
};

// Answers reads with true and writes with the write flag, recording each question in order. The
// flag is a plain field: changing it notifies nobody, so a test must also push a value through a
// relay to get a new evaluation.
struct FormScopeResolver : PermissionResolver {
  rx::BehaviorRelay<bool> ready{true};
  bool write = true;
  // Mutable because the overrides that append to it are const.
  mutable std::vector<std::string> calls;
  rx::Observable<bool> membershipReady() const override { return ready.asObservable(); }
  bool canReadInProject(EntityType, const KnownLanguage& l, const ProjectViewModel& p) const override {
    // A language is appended only when it is not the unknown one: project p1 gives
    // "readProject:p1", and with language "de" it gives "readProject:p1+de". Expected strings
    // without a plus therefore also check that the form asked without a specific language.
    calls.push_back("readProject:" + p.id + (l.id == KnownLanguage::unknownLocaleId ? "" : "+" + l.id));
    return true;
  }
  bool canWriteInProject(EntityType, const KnownLanguage& l, const ProjectViewModel& p) const override {
    calls.push_back("writeProject:" + p.id + (l.id == KnownLanguage::unknownLocaleId ? "" : "+" + l.id));
    return write;
  }
  bool canReadInOrg(EntityType, const std::string& o) const override {
    calls.push_back("readOrg:" + o);
    return true;
  }
  bool canWriteInOrg(EntityType, const std::string& o) const override {
    calls.push_back("writeOrg:" + o);
    return write;
  }
};

using S = CreateStatusSection;

// A bare adapter that exposes its inputs and records its hooks. Tests set the rows per section
// directly and read the log afterwards.
struct Form : BaseCreateEntityAdapter<Rec, S> {
  using BaseCreateEntityAdapter::BaseCreateEntityAdapter;
  std::map<S, std::vector<ui::AnyHashable>> rows;
  std::vector<std::string> log;
  // Switches the form from its collection source to its table source. It starts false, which is
  // what the installed data source relies on.
  bool table = false;
  EntityType entityType() const override { return EntityType::translationStatus; }
  bool usesCollectionView() const override { return !table; }
  std::vector<ui::AnyHashable> items(S s) override {
    log.push_back("items" + std::to_string(static_cast<int>(s)));
    // Indexing inserts an empty list for a section that has no rows yet, so such a section yields
    // no items instead of failing.
    return rows[s];
  }
  std::string reuseIdentifier(ui::IndexPath) const override { return "Cell"; }
  void willReloadForm() override { log.push_back("willReload"); }
  void validateForm() override {
    log.push_back("validate");
    // Validity follows the name alone: {"t1", ""} is invalid even though it is not empty by id.
    // The edit permission is the other half of the published ValidForm and is not passed here.
    publishValidity(!registeredEntity().name.empty());
  }
  void viewDidRestore() override { log.push_back("restored"); }
  void saveEntity() override { reportSavedEntity(buildEntity(false)); }
  void deleteEntity() override {
    // Works on a copy, so the reported record carries deleted = true while this method leaves the
    // registered one as it was.
    auto e = registeredEntity();
    e.deleted = true;
    reportDeletedEntity(e);
  }
  // Mode follows from whether an entity was passed, not from its contents: a record with an empty
  // id still selects update. Without one, the defaults clear what an earlier registration left
  // behind.
  void registerEntity(std::optional<Rec> entity) {
    if (!entity) {
      setDefaultValues();
      setTransactionMode(TransactionMode::create);
      return;
    }
    setRegisteredEntity(*entity);
    setTransactionMode(TransactionMode::update);
  }
};

std::vector<ui::AnyHashable> texts(std::initializer_list<const char*> list) {
  std::vector<ui::AnyHashable> out;
  // Converts to std::string before wrapping, so that rows hold the same type as the expected
  // values, which also wrap std::string.
  for (const char* t : list) out.emplace_back(std::string(t));
  return out;
}

// Members initialise in declaration order, so the schedulers, settings and resolver must stay
// above the form that is built from them.
struct FormFixture : ::testing::Test {
  std::shared_ptr<rx::TestScheduler> generic = rx::TestScheduler::make();
  std::shared_ptr<rx::TestScheduler> network = rx::TestScheduler::make();
  std::shared_ptr<FormScopeSettings> settings = std::make_shared<FormScopeSettings>();
  std::shared_ptr<FormScopeResolver> resolver = std::make_shared<FormScopeResolver>();
  std::shared_ptr<Form> form = std::make_shared<Form>(generic, network, resolver, settings, nullptr);
  std::vector<PermissionAwareEntity> evaluations;
  std::vector<bool> deletable;
  // Work on one scheduler can queue work on the other. A hop from network to generic finishes
  // within one round, while a hop back to network waits for the next, so five rounds bound how
  // long a chain may be. Raise the count if a longer chain is added.
  void run() {
    for (int i = 0; i < 5; ++i) {
      network->start();
      generic->start();
    }
  }
  // Subscribes before binding so that the first evaluation and the readiness signal are captured.
  // Both also go into the form's own log, which lets a test compare them with hooks such as
  // validateForm.
  void bind() {
    form->userPermissionsRelay.asObservable().subscribe([this](const PermissionAwareEntity& p) {
      form->log.push_back("permissions");
      evaluations.push_back(p);
    });
    form->isDeletableEntityRelay().asObservable().subscribe([this](bool d) { deletable.push_back(d); });
    form->formReadySubject.asObservable().subscribe([this](rx::Unit) { form->log.push_back("ready"); });
    form->bindForm();
    run();
  }
  // Given a vector, replaces the applier with one that notes the animation flag and finishes at
  // once, so restoration follows without waiting for a real view. Without it the source keeps its
  // own applier.
  std::shared_ptr<ui::DiffableDataSource> installDataSource(std::vector<bool>* animations = nullptr) {
    auto source = std::make_shared<ui::DiffableDataSource>();
    if (animations)
      source->setApplier([animations](std::shared_ptr<const ui::DiffableSnapshot>, bool animated,
                                      ui::DiffableDataSource::Completion done) {
        animations->push_back(animated);
        // The form reports its restoration from this completion, so dropping the call would leave
        // "restored" out of the log.
        if (done) done();
      });
    form->setDataSource(source);
    return source;
  }
  std::vector<int> sectionOrder(const ui::DiffableSnapshot& snapshot) {
    std::vector<int> out;
    // The cast yields a pointer that is dereferenced directly, so this works only for snapshots
    // whose section identifiers are of type S.
    for (const auto& id : snapshot.sectionIdentifiers()) out.push_back(static_cast<int>(*id.as<S>()));
    return out;
  }
};

}  // namespace

TEST_F(FormFixture, FreshFormIsInvalidInCreateModeAndRowRequestsRoute) {
  EXPECT_EQ(form->validFormRelay().value(), (ValidForm{false, false}));
  EXPECT_EQ(form->activeTransactionModeRelay.value(), TransactionMode::create);
  EXPECT_EQ(form->workflow(), ViewWorkflow::createEntity);
  EXPECT_TRUE(form->runningInMac);
  EXPECT_TRUE(form->registeredEntity().isEmpty());

  std::vector<EntityPayload> saved, deleted;
  form->entityModificationRelay.asObservable().subscribe([&](const EntityPayload& p) { saved.push_back(p); });
  form->didIndicateToDeleteEntityRelay.asObservable().subscribe([&](const EntityPayload& p) { deleted.push_back(p); });
  form->registerEntity(Rec{"t1", "Done"});
  EntityTransactionDelegate& row = *form;
  // Separate create and update requests report nothing; the combined request below is the one that
  // leads to a save.
  row.didRequestToCreate();
  row.didRequestToUpdate();
  EXPECT_TRUE(saved.empty());
  row.didRequestToCreateOrUpdate();
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_EQ(saved[0].transactionMode, TransactionMode::createOrUpdate);
  EXPECT_EQ(saved[0].entityType, EntityType::translationStatus);
  EXPECT_EQ(*saved[0].first<Rec>(), (Rec{"t1", "Done"}));
  form->didRequestToDeleteEntity();  // the screen's bottom-bar button
  ASSERT_EQ(deleted.size(), 1u);
  EXPECT_EQ(deleted[0].transactionMode, TransactionMode::delete_);
  EXPECT_TRUE(deleted[0].first<Rec>()->deleted);

  // Never bound: the permission outcome stays "may not edit".
  run();
  EXPECT_FALSE(form->canUserEditEntity());
  EXPECT_EQ(form->userInteractionStatusForEntity(), UserInteractionStatus::notAllowed);
}

TEST_F(FormFixture, CopyLeavesTheTextOnThePasteboardAndConfirmsOnce) {
  std::vector<std::string> messages;
  form->snackbarMessage.asObservable().subscribe([&](const std::string& m) { messages.push_back(m); });
  form->copyToClipboard("ABC-123");
  EXPECT_EQ(ui::Pasteboard::string(), "ABC-123");
  EXPECT_EQ(messages, (std::vector<std::string>{"Copied to the clipboard"}));
}

// In debug builds the death check runs its statement in a child process, so the first check leaves
// this form unchanged for the second. With NDEBUG the statement simply runs here and the message
// is not matched.
TEST_F(FormFixture, ASaveWithNoObserverIsAFaultNotASilentDrop) {
  form->registerEntity(Rec{"t1", "Done"});
  // Debug builds stop; release builds log and carry on.
  EXPECT_DEBUG_DEATH(form->saveEntity(), "no observer");
  EXPECT_DEBUG_DEATH(form->deleteEntity(), "no observer");
}

TEST_F(FormFixture, PermissionChainStoresScopeEvaluatesThenAnnouncesReadiness) {
  bind();
  EXPECT_EQ(form->signedInUser().id, "u1");
  EXPECT_EQ(form->currentProject().id, "p1");
  EXPECT_EQ(form->currentOrg().id, "o1");
  // A project: every check is a project check, delete repeating write.
  EXPECT_EQ(resolver->calls, (std::vector<std::string>{"readProject:p1", "writeProject:p1", "writeProject:p1"}));
  ASSERT_EQ(evaluations.size(), 1u);
  EXPECT_EQ(evaluations[0].permissions, (std::vector<Permission>{Permission::read, Permission::write,
                                                                  Permission::delete_}));
  EXPECT_EQ(evaluations[0].displayPurpose, PermissionAwareEntity::DisplayPurpose::create);
  EXPECT_EQ(evaluations[0].entityType, EntityType::translationStatus);
  EXPECT_TRUE(form->canUserEditEntity());
  EXPECT_EQ(form->userInteractionStatusForEntity(), UserInteractionStatus::interactionEnabled);
  // Ready, then validated, then the evaluation published.
  EXPECT_EQ(form->log, (std::vector<std::string>{"ready", "validate", "permissions"}));
  EXPECT_EQ(deletable, (std::vector<bool>{false}));  // create mode

  // No project: organisation checks; a registered entity is shown for update.
  resolver->calls.clear();
  // Registering switches to update mode, which is why the next evaluation is shown for update and,
  // with write allowed, deletion becomes possible.
  form->registerEntity(Rec{"t1", "Done"});
  settings->project.accept(projectWithId(""));
  run();
  EXPECT_EQ(resolver->calls, (std::vector<std::string>{"readOrg:o1", "writeOrg:o1", "writeOrg:o1"}));
  EXPECT_EQ(evaluations.back().displayPurpose, PermissionAwareEntity::DisplayPurpose::update);
  EXPECT_TRUE(deletable.back());
  // The first flag comes from the non-empty name "Done", the second from the permission to edit.
  // Taking write away below turns {true, true} into {true, false} with the same entity.
  EXPECT_EQ(form->validFormRelay().value(), (ValidForm{true, true}));

  // Without write: inspect, nothing editable, no deletion whatever the mode.
  resolver->write = false;
  // Repeats the value already held. It serves purely as a trigger, because the resolver's changed
  // answer would otherwise go unnoticed.
  resolver->ready.accept(true);
  run();
  EXPECT_EQ(evaluations.back().permissions, (std::vector<Permission>{Permission::read}));
  EXPECT_EQ(evaluations.back().displayPurpose, PermissionAwareEntity::DisplayPurpose::inspect);
  EXPECT_EQ(form->userInteractionStatusForEntity(), UserInteractionStatus::insufficientPermissions);
  EXPECT_FALSE(deletable.back());
  EXPECT_EQ(form->validFormRelay().value(), (ValidForm{true, false}));

  // A workflow that forbids deletion wins over a user who may edit.
  resolver->write = true;
  form->doesWorkflowAllowDelete = false;
  // A new user restarts the permission chain, and that pass picks up the changed workflow flag.
  settings->user.accept(userNamed("u2"));
  run();
  EXPECT_EQ(form->signedInUser().id, "u2");
  EXPECT_TRUE(form->canUserEditEntity());
  EXPECT_FALSE(deletable.back());
}

TEST_F(FormFixture, NewUserOrMembershipDropsThePreviousScopeSubscription) {
  bind();
  settings->user.accept(userNamed("u2"));
  run();
  // Taken after two users have been seen. If the subscription made for u1 had survived, the
  // organisation change below would add two evaluations instead of one.
  const auto before = evaluations.size();
  // One scope change evaluates once, not once per user value seen so far.
  settings->org.accept(orgNamed("o2"));
  run();
  EXPECT_EQ(evaluations.size(), before + 1);
  EXPECT_EQ(form->currentOrg().id, "o2");
}

TEST_F(FormFixture, WholeReloadRebuildsMapAndAppliesToTheChosenSource) {
  std::vector<bool> animations;
  auto source = installDataSource(&animations);
  form->rows[S::statusId] = texts({"id"});
  form->rows[S::saveStatus] = texts({"save", "hint"});
  // Planted at a position no row occupies. Its absence from the expected map shows that a whole
  // reload replaces the map instead of merging into it.
  form->setIndexPathToDataMapper({{ui::IndexPath{4, 9}, ui::AnyHashable(std::string("stale"))}});
  form->bindForm();
  run();
  // Binding logs entries of its own; clearing them makes the first and last entries belong to the
  // reload.
  form->log.clear();
  form->reloadViewRelay.accept(false);
  run();
  auto snapshot = source->snapshot();
  // Sections without rows stay in the snapshot: seven are listed although just two of them hold
  // items, 1 + 2 = 3.
  EXPECT_EQ(sectionOrder(snapshot), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(snapshot.numberOfItems(), 3);
  const Form::ItemMap expected{{ui::IndexPath{0, 0}, ui::AnyHashable(std::string("id"))},
                               {ui::IndexPath{5, 0}, ui::AnyHashable(std::string("save"))},
                               {ui::IndexPath{5, 1}, ui::AnyHashable(std::string("hint"))}};
  EXPECT_EQ(form->indexPathToDataMapper(), expected);
  // A single entry means that binding this form applied nothing by itself; the false is the value
  // sent on the relay.
  EXPECT_EQ(animations, (std::vector<bool>{false}));
  // The hook first, each section asked once, and one restoration after the apply.
  ASSERT_GE(form->log.size(), 9u);
  // The minimum of nine is the hook, one request for each of the seven sections, and the
  // restoration.
  EXPECT_EQ(form->log.front(), "willReload");
  EXPECT_EQ(form->log[1], "items0");
  EXPECT_EQ(form->log.back(), "restored");
  EXPECT_EQ(std::count(form->log.begin(), form->log.end(), "restored"), 1);

  // A table form reads only its table source: with that unset nothing is applied,
  // though the map describes the new items.
  form->table = true;
  form->rows[S::statusId] = texts({"new id"});
  form->reloadViewRelay.accept(true);
  run();
  EXPECT_EQ(animations.size(), 1u);
  EXPECT_EQ(form->mappedItem({0, 0}), ui::AnyHashable(std::string("new id")));
}

TEST_F(FormFixture, SectionReloadPutsSectionsBackInPlaceAndPatchesOnlyTheirEntries) {
  std::vector<bool> animations;
  auto source = installDataSource(&animations);
  // The section number is part of each value, "a0" and "b0" up to "a6" and "b6", so a row that
  // lands in the wrong section can be recognised.
  for (int s = 0; s < 7; ++s) {
    const std::string n = std::to_string(s);
    form->rows[static_cast<S>(s)] = {ui::AnyHashable("a" + n), ui::AnyHashable("b" + n)};
  }
  form->bindForm();
  form->reloadViewRelay.accept(false);
  run();
  form->rows[S::pickFromPaletteFooter] = texts({"only"});
  form->rows[S::colorPicker] = texts({"x", "y", "z"});
  // Two neighbouring sections are replaced together, one shrinking from two rows to one and the
  // other growing to three. Neither can use the other as a fixed neighbour when it is put back.
  form->reloadSectionsRelay.accept({{S::pickFromPaletteFooter, S::colorPicker}, false});
  run();
  auto snapshot = source->snapshot();
  EXPECT_EQ(sectionOrder(snapshot), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(snapshot.numberOfItems(ui::AnyHashable(S::pickFromPaletteFooter)), 1);
  auto map = form->indexPathToDataMapper();
  EXPECT_FALSE(map.count({3, 1}));  // the shrunk section lost its old second entry
  EXPECT_EQ(map.at({4, 2}), ui::AnyHashable(std::string("z")));
  EXPECT_EQ(map.at({5, 1}), ui::AnyHashable(std::string("b5")));  // other sections untouched
  // One flag for the whole reload and one for the pair: sections requested together are applied in
  // a single pass.
  EXPECT_EQ(animations, (std::vector<bool>{false, false}));

  // One section on the plain relay is animated; the first and last cases go back at
  // their ends; listing the first two together still keeps declaration order.
  form->reloadSectionRelay.accept(S::statusId);
  form->reloadSectionWithAnimationsRelay.accept({S::deleteTranslationStatus, false});
  form->reloadSectionsRelay.accept({{S::statusId, S::translationStatusName}, true});
  run();
  EXPECT_EQ(sectionOrder(source->snapshot()), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
  // Three requests queued before one run still give three applies. The plain relay contributes
  // true, and the other two pass on the flags they carried, false and true.
  EXPECT_EQ(animations, (std::vector<bool>{false, false, true, false, true}));

  // An empty list re-applies the same list and still reports a restoration.
  const auto restoredBefore = std::count(form->log.begin(), form->log.end(), "restored");
  form->reloadSectionsRelay.accept({{}, true});
  run();
  EXPECT_EQ(std::count(form->log.begin(), form->log.end(), "restored"), restoredBefore + 1);

  // Without a data source a section reload touches nothing.
  form->setDataSource(nullptr);
  // Changed so that a reload which did touch the map would show up as "changed" in place of "a0".
  form->rows[S::statusId] = texts({"changed"});
  form->reloadSectionRelay.accept(S::statusId);
  run();
  // This differs from a whole reload, which updates the map even when the source it needs is
  // unset.
  EXPECT_EQ(form->mappedItem({0, 0}), ui::AnyHashable(std::string("a0")));
}

TEST_F(FormFixture, SectionRefreshPatchesTheMapLaterAndNeverAfterRelease) {
  form->rows[S::saveStatus] = texts({"1", "2", "3", "4", "5"});
  // A refresh goes to the map alone and needs no data source, so none is installed in this test.
  form->refreshSectionItems(S::saveStatus);
  EXPECT_TRUE(form->indexPathToDataMapper().empty());  // not before the generic scheduler runs
  run();
  form->rows[S::saveStatus] = texts({"a", "b", "c"});
  // A refresh overwrites by position and removes nothing: three rows over five replace entries 0
  // to 2, and "4" and "5" remain at 3 and 4. A section reload, in contrast, drops the surplus
  // entries.
  form->refreshSectionItems(S::saveStatus);
  form->rows[S::colorPicker] = {};
  form->refreshSectionItems(S::colorPicker);
  run();
  auto map = form->indexPathToDataMapper();
  EXPECT_EQ(map.size(), 5u);  // entries 3 and 4 stay; an empty section adds none
  EXPECT_EQ(map.at({5, 0}), ui::AnyHashable(std::string("a")));
  EXPECT_EQ(map.at({5, 4}), ui::AnyHashable(std::string("5")));

  // Taken before the release, since it is the only way left to see whether queued work keeps the
  // form alive.
  std::weak_ptr<Form> weak = form;
  form->refreshSectionItems(S::saveStatus);
  form.reset();
  run();  // the pending refresh ends with the adapter's bag
  EXPECT_TRUE(weak.expired());
}

TEST_F(FormFixture, RestorationAfterReleaseIsDropped) {
  ui::DiffableDataSource::Completion pending;
  auto source = std::make_shared<ui::DiffableDataSource>();
  source->setApplier([&](std::shared_ptr<const ui::DiffableSnapshot>, bool, ui::DiffableDataSource::Completion done) {
    // Keeps the completion instead of calling it, which freezes the apply halfway so that the form
    // can be released before it ends.
    pending = std::move(done);
  });
  form->setDataSource(source);
  // Called directly and with no scheduler started, so the applier must already have run when this
  // returns; the check on pending depends on that.
  form->reloadView(false);
  std::weak_ptr<Form> weak = form;
  form.reset();
  ASSERT_TRUE(pending);
  pending();  // no adapter: nothing to tell
  // The stored completion still exists at this point, so it must not own the form.
  EXPECT_TRUE(weak.expired());
}

TEST_F(FormFixture, DefaultValuesGiveAnEmptyEntityAndNoSelection) {
  form->registerEntity(Rec{"t1", "Done"});
  form->setSelectedItemIds({"a", "b"});
  // Follows a real registration on purpose: the entity, the selection and the update mode all have
  // to be undone.
  form->registerEntity(std::nullopt);
  EXPECT_TRUE(form->registeredEntity().isEmpty());
  EXPECT_TRUE(form->selectedItemIds().empty());
  EXPECT_EQ(form->activeTransactionModeRelay.value(), TransactionMode::create);
}

// ---- the name-entry form

#include "Tavrine/scope/NameEntityAdapter.h"

namespace {

// Uses the fakes with their starting values, so the scope is u1, o1 and p1 and writing is allowed.
// The resolver and settings are not kept because these tests never change them.
struct NameFormFixture : ::testing::Test {
  std::shared_ptr<rx::TestScheduler> generic = rx::TestScheduler::make();
  std::shared_ptr<rx::TestScheduler> network = rx::TestScheduler::make();
  std::shared_ptr<NameEntityAdapter> form = std::make_shared<NameEntityAdapter>(
      generic, network, std::make_shared<FormScopeResolver>(), std::make_shared<FormScopeSettings>(), nullptr);
  std::shared_ptr<ui::DiffableDataSource> source = std::make_shared<ui::DiffableDataSource>();
  std::vector<std::string> names;
  // The source must be set before binding, because readiness triggers the reload that fills it. A
  // prefill has to come earlier still to appear in that reload.
  void bindAndRun() {
    form->setDataSource(source);
    form->entityNameRelay.asObservable().subscribe([this](const std::string& n) { names.push_back(n); });
    form->bindForm();
    for (int i = 0; i < 5; ++i) {
      network->start();
      generic->start();
    }
  }
};

}  // namespace

TEST_F(NameFormFixture, PrefilledNameIsShownInUpdateModeWithTheFooterAndValid) {
  form->prefill(std::string("Checkout"), "Why it needs a name");
  EXPECT_FALSE(form->doesWorkflowAllowDelete);
  EXPECT_EQ(form->activeTransactionModeRelay.value(), TransactionMode::update);
  bindAndRun();  // ready: a full reload without animation
  auto snapshot = source->snapshot();
  ASSERT_EQ(snapshot.numberOfSections(), 2);
  auto nameRow = snapshot.itemIdentifiers(ui::AnyHashable(NameEntitySection::entityName));
  ASSERT_EQ(nameRow.size(), 1u);
  // The cast gives null when the row holds another type, hence the check before the fields are
  // read.
  const auto* name = nameRow[0].as<EntityNameViewModel>();
  ASSERT_TRUE(name);
  EXPECT_EQ(name->name, "Checkout");
  // Enabled because the fake resolver grants writing and the reload happens once permissions are
  // known.
  EXPECT_EQ(name->userInteractionStatus, UserInteractionStatus::interactionEnabled);
  auto footerRow = snapshot.itemIdentifiers(ui::AnyHashable(NameEntitySection::entityNameFooter));
  ASSERT_EQ(footerRow.size(), 1u);
  EXPECT_EQ(footerRow[0].as<FooterViewModel>()->callout, "Why it needs a name");
  EXPECT_TRUE(form->validFormRelay().value().isFormValid);
  EXPECT_EQ(form->reuseIdentifier({0, 0}), "EntityNameCCell");
  EXPECT_EQ(form->reuseIdentifier({1, 0}), "FooterCCell");
}

TEST_F(NameFormFixture, EveryEditIsEmittedAndOnlyAnEmptyNameIsInvalid) {
  // No name selects create mode and leaves the form invalid from the start. The form is never
  // bound in this test, so validity and edits must work without the permission chain.
  form->prefill(std::nullopt, "");
  EXPECT_EQ(form->activeTransactionModeRelay.value(), TransactionMode::create);
  EXPECT_FALSE(form->validFormRelay().value().isFormValid);
  form->entityNameRelay.asObservable().subscribe([this](const std::string& n) { names.push_back(n); });
  EntityNameDelegate& row = *form;
  // Validity asks whether the name is empty, not whether it is blank, so a single space passes.
  row.didChangeName(" ", TextFieldPurpose::name);  // no trimming
  EXPECT_TRUE(form->validFormRelay().value().isFormValid);
  row.didChangeName("", TextFieldPurpose::name);
  EXPECT_FALSE(form->validFormRelay().value().isFormValid);
  // Both edits arrive before any scheduler runs, and the list begins with the first edit: the
  // earlier prefill is not replayed to a late subscriber.
  EXPECT_EQ(names, (std::vector<std::string>{" ", ""}));
  EXPECT_FALSE(form->mappedItem({0, 0}));
  generic->start();  // the name section's items are refreshed, nothing applied
  ASSERT_TRUE(form->mappedItem({0, 0}));
  // The refresh runs after both edits, so the row shows the latest name, "", and not the space
  // typed first.
  EXPECT_EQ(form->mappedItem({0, 0})->as<EntityNameViewModel>()->name, "");
  // An edit refreshes the name section alone; the footer enters the map with a full reload.
  EXPECT_FALSE(form->mappedItem({1, 0}));
  EXPECT_EQ(form->formEntityName(), "");
}
