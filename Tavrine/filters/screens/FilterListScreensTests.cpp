// The filter editor's list criteria, technique and summary headless; the
// filters list's adapter over a real store (two members of one project); and
// the filters list offscreen as the key list opens it and as the project's
// actions do: build, save, find, apply, edit, duplicate, delete.
#include <gtest/gtest.h>

#include "Tavrine/filters/screens/FilterScreensTestSupport.h"
#include "testsupport/AccessibilityWalk.h"
namespace tavrine {
namespace filter_list_tests {
namespace {

namespace rx = platform::rx;
namespace ui = platform::ui;
using S = CreateFilterSection;
using FM = FilteringMethod;
using platform::docdb::Timestamp;
using platform::strings::localized;
using platform::strings::localizedFormat;
using namespace filter_screens_test;


template <class T>
EntityPayload listPayload(EntityType type, FM method, std::vector<T> records) {
  EntityPayload p;
  for (auto& r : records) p.data.emplace_back(std::move(r));
  p.entityType = type;
  p.filteringMethod = method;
  return p;
}

struct Form : ::testing::Test {
  rx::BehaviorSubject<std::vector<TranslationKeyViewModel>> keys{projectKeys()};
  std::shared_ptr<CreateFilterAdapter> form;
  std::vector<std::string> counts;
  std::vector<std::pair<S, FilterOptionViewModel>> reconfigured;
  rx::DisposeBag bag;

  void SetUp() override {
    CreateFilterAdapter::Dependencies d;
    d.serialScheduler = rx::ImmediateScheduler::instance();
    d.computationScheduler = rx::ImmediateScheduler::instance();
    d.filterApplicator = realApplicator();
    d.translationKeys = [this](const ProjectViewModel&) { return keys.asObservable(); };
    d.idGenerator = std::make_shared<Ids>();
    form = std::make_shared<CreateFilterAdapter>(std::move(d));
    form->currentProject.id = "p1";
    form->signedInUserId = "u1";
    form->allMilestonesInProject = {m1, m2};
    form->numberOfKeysInScopeTitle.asObservable().subscribe([this](const std::string& t) { counts.push_back(t); }).disposed(bag);
    form->reconfigureCell.asObservable().subscribe([this](const auto& r) { reconfigured.push_back(r); }).disposed(bag);
  }
  std::string count(int n) { return localizedFormat("selected_number_of_keys_for_task", {std::to_string(n)}); }
};

TEST_F(Form, EachListCriterionBecomesTheCriterionTheApplicatorReads) {
  struct Case {
    const char* what;
    EntityPayload payload;
    S section;
    std::function<void(const FilterViewModel&)> check;
    int inScope;
  };
  const std::vector<Case> cases{
      {"platform has ios", listPayload(EntityType::platform, FM::doesHave, std::vector{platformNamed("ios")}), S::platform,
       [](const FilterViewModel& f) { EXPECT_EQ(f.platform, (IdBasedFilter{FM::doesHave, {"ios"}})); }, 1},
      {"tag has not t1", listPayload(EntityType::tag, FM::doesNotHave, std::vector{tagNamed("t1")}), S::tag,
       [](const FilterViewModel& f) { EXPECT_EQ(f.tag, (IdBasedFilter{FM::doesNotHave, {"t1"}})); }, 2},
      {"feature has f1", listPayload(EntityType::feature, FM::doesHave, std::vector{featureNamed("f1")}), S::feature,
       [](const FilterViewModel& f) { EXPECT_EQ(f.feature, (IdBasedFilter{FM::doesHave, {"f1"}})); }, 1},
      {"milestone has m2", listPayload(EntityType::milestone, FM::doesHave, std::vector{m2}), S::milestone,
       [](const FilterViewModel& f) {
         EXPECT_EQ(f.milestone, (IdBasedFilter{FM::doesHave, {"m2"}}));
         EXPECT_FALSE(f.milestoneAnchor || f.milestoneDesignation);
       }, 1},
      {"current milestone, no ids", listPayload(EntityType::milestone, FM::currentMilestone, std::vector{m2}), S::milestone,
       [](const FilterViewModel& f) {
         EXPECT_EQ(f.milestoneDesignation, (MethodBasedFilter{FM::currentMilestone}));
         EXPECT_FALSE(f.milestone || f.milestoneAnchor);
       }, 1},
      {"on or after: the first milestone anchors", listPayload(EntityType::milestone, FM::onOrAfter, std::vector{m2, m1}),
       S::milestone,
       [](const FilterViewModel& f) {
         EXPECT_EQ(f.milestoneAnchor, (IdBasedFilter{FM::onOrAfter, {"m2"}}));
         EXPECT_FALSE(f.milestone || f.milestoneDesignation);
       }, 3},  // a key without milestones is not judged by an anchor
  };
  form->registerFilterToEdit(std::nullopt, false);
  form->bind();
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.back(), count(4));
  for (const auto& c : cases) {
    reconfigured.clear();
    form->selectedEntitySubject.onNext(c.payload);
    const auto built = form->buildFilter(false);
    c.check(built);
    EXPECT_EQ(counts.back(), count(c.inScope)) << c.what;
    // The row says what was chosen, and only its own row changed.
    ASSERT_EQ(reconfigured.size(), 1u) << c.what;
    EXPECT_EQ(reconfigured[0].first, c.section) << c.what;
    EXPECT_FALSE(reconfigured[0].second.shortDescription.empty()) << c.what;
    EXPECT_EQ(std::get<FilterOptionViewModel>(form->row(c.section)), reconfigured[0].second) << c.what;
    // Cleared again: no criterion, every key.
    form->selectedEntitySubject.onNext(listPayload(c.payload.entityType, FM::none, std::vector<PlatformViewModel>{}));
    const auto cleared = form->buildFilter(false);
    EXPECT_TRUE(cleared.hasNoCriteria()) << c.what;
    EXPECT_EQ(counts.back(), count(4)) << c.what;
  }
}

// Work that leaving would drop is a choice that changes the filter a save writes: an editor opening
// reports its choice as it stands, a stored filter's criteria come back as they were, and neither
// is work; a changed criterion, technique or name is, even once changed back.
TEST_F(Form, OnlyAChoiceThatChangesTheFilterIsWorkToLose) {
  EntityPayload technique;
  technique.entityType = EntityType::notAnEntity;
  technique.data = {ui::AnyHashable(FilterTechnique::matchAny)};
  EntityPayload name;
  name.entityType = EntityType::notAnEntity;
  name.data = {ui::AnyHashable(std::string("Reviewed"))};
  struct Case {
    const char* what;
    std::optional<FilterViewModel> stored;
    std::vector<EntityPayload> reports;
    bool work;
  };
  FilterViewModel ios = FilterViewModel::makeEmpty();
  ios.id = "f1";
  ios.projectId = "p1";
  ios.name = "iOS keys";
  ios.platform = IdBasedFilter{FM::doesHave, {"ios"}};
  const auto noPlatform = listPayload(EntityType::platform, FM::none, std::vector<PlatformViewModel>{});
  const auto hasIos = listPayload(EntityType::platform, FM::doesHave, std::vector{platformNamed("ios")});
  const std::vector<Case> cases{
      {"a new filter opened", std::nullopt, {}, false},
      {"a new filter's picker opened", std::nullopt, {noPlatform}, false},
      {"a platform chosen", std::nullopt, {hasIos}, true},
      {"a platform chosen and let go of", std::nullopt, {hasIos, noPlatform}, true},
      {"the technique changed", std::nullopt, {technique}, true},
      {"a name", std::nullopt, {name}, true},
      {"a stored filter's picker opened", ios, {hasIos}, false},
      {"a stored filter's platform let go of", ios, {noPlatform}, true},
  };
  for (const auto& c : cases) {
    SetUp();
    form->registerFilterToEdit(c.stored, false);
    form->bind();
    for (const auto& report : c.reports) form->selectedEntitySubject.onNext(report);
    EXPECT_EQ(form->holdsEdits(), c.work) << c.what;
  }
}

// A one-time filter's editor reopened from its card ("Has tag", no tag picked, as the task wizard
// reopens it): the criterion is the editor's again, its row says so, the filter it builds keeps it,
// and nothing is work to lose until the user changes it.
TEST_F(Form, AOneTimeFiltersPresenceCriterionComesBackAsItsEditorReopens) {
  FilterRestorationSources sources;
  ProjectViewModel project;
  project.id = "p1";
  sources.selectedProject = rx::Observable<ProjectViewModel>::just(project);
  sources.members = [](const ProjectViewModel&) { return rx::Observable<std::vector<MemberLiteViewModel>>::just({}); };
  sources.statuses = [](const std::string&) { return rx::Observable<std::vector<StatusViewModel>>::just({}); };
  sources.platforms = [](const std::string&) { return rx::Observable<std::vector<PlatformViewModel>>::just({}); };
  sources.tags = [](const std::string&) { return rx::Observable<std::vector<TagViewModel>>::just({}); };
  sources.features = [](const std::string&) { return rx::Observable<std::vector<FeatureViewModel>>::just({}); };
  sources.milestones = [](const std::string&) { return rx::Observable<std::vector<MilestoneViewModel>>::just({}); };
  CreateFilterAdapter::Dependencies d;
  d.serialScheduler = rx::ImmediateScheduler::instance();
  d.computationScheduler = rx::ImmediateScheduler::instance();
  d.filterApplicator = realApplicator();
  d.idGenerator = std::make_shared<Ids>();
  d.filterRestorator = std::make_shared<FilterRestoratorImpl>(
      sources, rx::ImmediateScheduler::instance(),
      std::shared_ptr<const LanguageProvider>(&LanguageProviderImpl::shared(), [](const auto*) {}));
  form = std::make_shared<CreateFilterAdapter>(std::move(d));
  form->currentProject.id = "p1";
  FilterViewModel oneTime = FilterViewModel::makeEmpty();
  oneTime.id = "once";
  oneTime.projectId = "p1";
  oneTime.hasTag = MethodBasedFilter{FM::doesHave};
  form->registerFilterToEdit(oneTime, true);
  form->bind();
  EXPECT_EQ(form->buildFilter(false).hasTag, std::optional<MethodBasedFilter>(MethodBasedFilter{FM::doesHave}));
  EXPECT_FALSE(form->buildFilter(false).tag);
  EXPECT_FALSE(form->activeFilterSelections[S::tag].description.empty()) << "the tag row says what it holds";
  EXPECT_FALSE(form->holdsEdits()) << "reopened, nothing is changed yet";
  form->unbind();
}

TEST_F(Form, TheTechniqueTravelsFromTheSummaryToTheStoredFilterAndBack) {
  form->registerFilterToEdit(std::nullopt, false);
  form->bind();
  form->selectedEntitySubject.onNext(listPayload(EntityType::platform, FM::doesHave, std::vector{platformNamed("ios")}));
  form->selectedEntitySubject.onNext(listPayload(EntityType::tag, FM::doesHave, std::vector{tagNamed("t1")}));
  EXPECT_EQ(counts.back(), count(1));  // ios and t1

  auto summary = std::make_shared<FilterSummaryAdapter>(rx::ImmediateScheduler::instance(), nullptr);
  summary->configure(form->buildFilter(false), form->activeFilterSelections, form->transactionMode);
  std::vector<EntityPayload> sent;
  summary->filterTechniqueRelay.asObservable().subscribe([&](const EntityPayload& p) {
    sent.push_back(p);
    form->selectedEntitySubject.onNext(p);
  }).disposed(bag);
  summary->didSelectChoice(0, {});  // already match-all: nothing
  EXPECT_TRUE(sent.empty());
  summary->didSelectChoice(1, {});
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(form->filterTechnique, FilterTechnique::matchAny);
  EXPECT_EQ(counts.back(), count(2));  // ios or t1: ios and web
  EXPECT_EQ(std::get<FilterOptionViewModel>(form->row(S::filterSummary)).description, localizedTitle(FilterTechnique::matchAny));

  // Stored and opened again, the technique is the one chosen.
  form->selectedEntitySubject.onNext(listPayload(EntityType::notAnEntity, FM::none, std::vector<std::string>{"Either"}));
  const auto stored = form->buildFilter(false);
  FilterViewModel decoded;
  fromJson(toJson(stored), decoded);
  EXPECT_EQ(decoded.technique, FilterTechnique::matchAny);
  auto again = std::make_shared<CreateFilterAdapter>(CreateFilterAdapter::Dependencies{
      rx::ImmediateScheduler::instance(), rx::ImmediateScheduler::instance(), realApplicator(), nullptr,
      [this](const ProjectViewModel&) { return keys.asObservable(); }, std::make_shared<Ids>()});
  again->currentProject.id = "p1";
  again->registerFilterToEdit(decoded, false);
  EXPECT_EQ(again->filterTechnique, FilterTechnique::matchAny);
  // Not re-linked yet: the lists stay the stored ones.
  EXPECT_EQ(again->buildFilter(false).platform, stored.platform);
  auto reopened = std::make_shared<FilterSummaryAdapter>(rx::ImmediateScheduler::instance(), nullptr);
  reopened->configure(again->buildFilter(false), again->activeFilterSelections, again->transactionMode);
  const auto technique = reopened->items(FilterSummarySection::filteringTechnique);
  ASSERT_EQ(technique.size(), 1u);
  EXPECT_EQ(technique[0].as<TwoChoiceViewModel>()->selectedChoiceIndex, 1);
}

TEST(FilterSummary, ListsTheChosenCriteriaAndCopiesTheIdOfAStoredFilter) {
  auto summary = std::make_shared<FilterSummaryAdapter>(rx::ImmediateScheduler::instance(),
                                                        std::make_shared<TextHighlighterImpl>());
  std::map<S, FilterOptionViewModel> chosen{
      {S::filterName, {"Name*", "Mine", "Mine"}},
      {S::tag, {"Tag", "Has t1", "Has t1"}},
      {S::platform, {"Platform", "Has iOS", "Has iOS"}},
      {S::feature, {"Feature", "", ""}},
      {S::filterSummary, {"Summary", "Match all", "Match all"}}};
  FilterViewModel filter = FilterViewModel::makeEmpty();
  filter.id = "f9";
  filter.tag = IdBasedFilter{FM::doesHave, {"t1"}};
  // Creating: no id row; the rows in the form's order, empty and own rows left out.
  summary->configure(filter, chosen, TransactionMode::create);
  auto rows = summary->items(FilterSummarySection::selectedFilters);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].as<ReadOnlyViewModel>()->formValue, "Has iOS");
  EXPECT_EQ(rows[1].as<ReadOnlyViewModel>()->formValue, "Has t1");
  EXPECT_FALSE(rows[0].as<ReadOnlyViewModel>()->showCopyButton);
  EXPECT_EQ(summary->items(FilterSummarySection::filterSummaryTitle).size(), 1u);
  EXPECT_TRUE(summary->items(FilterSummarySection::filterId).empty());
  // Editing: the id with its copy button; a tap puts it on the clipboard.
  summary->configure(filter, chosen, TransactionMode::update);
  auto id = summary->items(FilterSummarySection::filterId);
  ASSERT_EQ(id.size(), 1u);
  EXPECT_TRUE(id[0].as<ReadOnlyViewModel>()->showCopyButton);
  std::vector<std::string> copied, toasts;
  std::vector<InfoAlert> alerts;
  summary->pasteboardText.asObservable().subscribe([&](const std::string& t) { copied.push_back(t); });
  summary->snackbarMessage.asObservable().subscribe([&](const std::string& t) { toasts.push_back(t); });
  summary->infoAlert.asObservable().subscribe([&](const InfoAlert& a) { alerts.push_back(a); });
  summary->didTapReadOnlyRow(std::to_string(int(S::platform)));
  EXPECT_TRUE(copied.empty());
  summary->didTapReadOnlyRow("3");
  EXPECT_EQ(copied, std::vector<std::string>{"f9"});
  EXPECT_EQ(toasts, std::vector<std::string>{localized("copied_to_clipboard")});
  // The information explains the technique selected at that moment.
  summary->didTapOnInfo(1, {});
  summary->didTapOnInfo(0, {});
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].message, localized("match_any_description"));
  EXPECT_EQ(alerts[1].title, localized("title_match_all"));
  // Without criteria: no header, no id, only the technique.
  auto blank = std::make_shared<FilterSummaryAdapter>(rx::ImmediateScheduler::instance(), nullptr);
  blank->configure(FilterViewModel::makeEmpty(), {}, TransactionMode::update);
  EXPECT_TRUE(blank->items(FilterSummarySection::filterSummaryTitle).empty());
  EXPECT_TRUE(blank->items(FilterSummarySection::filterId).empty());
  EXPECT_EQ(blank->items(FilterSummarySection::filteringTechnique).size(), 1u);
}

// ---- the filters list over a store two members share


TEST(FilterList, SavedFiltersAreSharedWithTheProjectsMembersAndManagedThere) {
  test::Backend backend;
  Shared ann(backend, "ann", ViewWorkflow::manageEntity);
  Shared bob(backend, "bob", ViewWorkflow::filterSelection);
  ann.adapter->bind();
  EntityPayload save;
  save.data = {ui::AnyHashable(savedFilter("f1", "iOS keys"))};
  save.entityType = EntityType::filter;
  ann.adapter->entityModificationSubject.onNext(save);
  ASSERT_TRUE(test::waitUntil([&] { return ann.listed() == std::vector<std::string>{"iOS keys"}; }));
  test::waitForPendingWrites(*ann.client.db);
  // The other member's picker sees it, with the prebuilt filters below.
  bob.adapter->bind();
  ASSERT_TRUE(test::waitUntil([&] { return bob.listed() == std::vector<std::string>{"iOS keys"}; }));
  EXPECT_EQ(bob.adapter->secondaryEntities().size(), 1u);

  // Duplicate: a stored copy by whoever made it, criteria and all.
  ann.adapter->duplicateFilter(savedFilter("f1", "iOS keys"));
  ASSERT_TRUE(test::waitUntil([&] { return ann.listed().size() == 2; }));
  test::Events<std::vector<FilterViewModel>> stored(ann.filters->entityStreamProjectId("p1"));
  ASSERT_TRUE(stored.waitForValues(1));
  const auto copies = stored.values().back();
  const auto copy = std::find_if(copies.begin(), copies.end(), [](const auto& f) { return f.id != "f1"; });
  ASSERT_NE(copy, copies.end());
  EXPECT_EQ(copy->name, localizedFormat("copy_of_another_item", {"iOS keys"}));
  EXPECT_EQ(copy->createdBy, "ann");
  EXPECT_EQ(copy->platform, savedFilter("f1", "").platform);

  // Delete: gone from the list, and from the other member's next one.
  EntityPayload remove = save;
  remove.transactionMode = TransactionMode::delete_;
  ann.adapter->entityModificationSubject.onNext(remove);
  ASSERT_TRUE(test::waitUntil([&] { return ann.listed() == std::vector<std::string>{copy->name}; }));
  test::waitForPendingWrites(*ann.client.db);
  Shared later(backend, "bob-later", ViewWorkflow::filterSelection);
  later.adapter->bind();
  ASSERT_TRUE(test::waitUntil([&] { return later.listed() == std::vector<std::string>{copy->name}; }));
}

TEST(FilterList, SectionsAndTheOneTimeFilterFollowTheWorkflow) {
  test::Backend backend;
  Shared picker(backend, "ann", ViewWorkflow::filterSelection);
  auto& a = *picker.adapter;
  using MS = ManageFiltersSection;
  int applied = 0;
  std::vector<CreateNewViewModel> cards;
  a.autoApplyFilter.asObservable().subscribe([&](bool) { ++applied; });
  a.displayActiveInMemoryFilterRelay.asObservable().subscribe([&](const CreateNewViewModel& c) { cards.push_back(c); });
  a.bind();
  EntityPayload save;
  save.data = {ui::AnyHashable(savedFilter("f1", "iOS keys"))};
  save.entityType = EntityType::filter;
  a.entityModificationSubject.onNext(save);
  ASSERT_TRUE(test::waitUntil([&] { return picker.listed() == std::vector<std::string>{"iOS keys"}; }));
  ASSERT_TRUE(test::waitUntil([&] { return !cards.empty(); }));  // the save emptied the one-time filter
  cards.clear();
  EXPECT_EQ(a.items(MS::currentFiltersTitle).size(), 1u);
  EXPECT_EQ(a.items(MS::prebuiltFilters).size(), 1u);
  EXPECT_TRUE(a.items(MS::createNewFilter).empty());
  EXPECT_TRUE(a.canSelectItem({int(MS::prebuiltFilters), 0}));
  EXPECT_EQ(a.items(MS::createOneTimeFilter)[0].as<CreateNewViewModel>()->addNewEntityTitle, localized("use_one_time_filter"));

  // A one-time filter: the card turns active once, and is handed on alone.
  FilterViewModel oneTime = FilterViewModel::makeEmpty();
  oneTime.tag = IdBasedFilter{FM::doesHave, {"t1"}};
  a.displayActiveInMemoryFilter(std::nullopt);
  a.displayActiveInMemoryFilter(oneTime);
  ASSERT_TRUE(test::waitUntil([&] {
    std::promise<int> n;
    picker.client.networkScheduler->schedule([&] { n.set_value(applied); });
    return n.get_future().get() == 1;
  }));
  a.displayActiveInMemoryFilter(oneTime);
  auto payload = makeEntityPayload(a, NavigationIntent::goForward);
  EXPECT_TRUE(payload.isEphemeralEntity);
  ASSERT_EQ(payload.data.size(), 1u);
  EXPECT_EQ(*payload.data[0].as<FilterViewModel>(), oneTime);
  // Picking a saved filter puts the card back, and the choice is the saved filter.
  std::promise<void> picked;
  picker.client.networkScheduler->schedule([&] {
    a.selectItem({int(MS::currentFilters), 0});
    picked.set_value();
  });
  picked.get_future().wait();
  ASSERT_TRUE(test::waitUntil([&] { return cards.size() == 2; }));
  EXPECT_EQ(cards[0].addNewEntityTitle, localized("active_one_time_filter"));
  EXPECT_EQ(cards[1].addNewEntityTitle, localized("use_one_time_filter"));
  payload = makeEntityPayload(a, NavigationIntent::goForward);
  EXPECT_FALSE(payload.isEphemeralEntity);
  ASSERT_EQ(payload.data.size(), 1u);
  EXPECT_EQ(payload.data[0].as<FilterViewModel>()->id, "f1");

  // Managing: no picking, a card to create one; a blank project lists nothing.
  Shared manager(backend, "ann-manager", ViewWorkflow::manageEntity);
  EXPECT_FALSE(manager.adapter->canSelectItem({int(MS::currentFilters), 0}));
  EXPECT_EQ(manager.adapter->items(MS::createNewFilter).size(), 1u);
  EXPECT_TRUE(manager.adapter->items(MS::createOneTimeFilter).empty());
  manager.adapter->currentProject = ProjectViewModel::makeEmpty();
  test::Events<std::vector<FilterViewModel>> none(manager.adapter->primaryQuery(false));
  ASSERT_TRUE(none.waitForValues(1));
  EXPECT_TRUE(none.values()[0].empty());
}

// ---- offscreen, as a user drives them

struct Windows : FilterWindows {
  std::shared_ptr<ManageFiltersViewController> list;
  std::shared_ptr<ui::NavigationController> nav;
  const ui::IndexPath saved{int(ManageFiltersSection::currentFilters), 0};
  const ui::IndexPath create{int(ManageFiltersSection::createNewFilter), 0};

  // The managing list in its navigation at 800 x 600, the saved filter "iOS keys" and the create card shown.
  void showTheListWithASavedFilter() {
    list = makeList(ViewWorkflow::manageEntity);
    list->workflow = ViewWorkflow::manageEntity;
    list->applyWorkflowToAdapters();
    nav = std::make_shared<ui::NavigationController>(list);
    nav->view()->resize(800, 600);
    nav->view()->show();
    EntityPayload save;
    save.data = {ui::AnyHashable(savedFilter("f1", "iOS keys"))};
    save.entityType = EntityType::filter;
    store->adapter->entityModificationSubject.onNext(save);
    ui::CollectionView* cards = list->mainCollectionView;
    ASSERT_TRUE(test::waitUntil([&] { return cards->numberOfItems(saved.section) == 1 && cards->cellForItem(create); }));
  }
};

TEST_F(Windows, ManagingEditsDuplicatesAndDeletes) {
  auto list = makeList(ViewWorkflow::manageEntity);
  list->workflow = ViewWorkflow::manageEntity;
  list->applyWorkflowToAdapters();
  auto nav = std::make_shared<ui::NavigationController>(list);
  nav->view()->resize(900, 640);
  nav->view()->show();
  EntityPayload save;
  save.data = {ui::AnyHashable(savedFilter("f1", "iOS keys"))};
  save.entityType = EntityType::filter;
  store->adapter->entityModificationSubject.onNext(save);
  const int saved = int(ManageFiltersSection::currentFilters);
  ASSERT_TRUE(test::waitUntil([&] { return list->mainCollectionView->numberOfItems(saved) == 1; }));
  saveSettled(*nav->view(), "manage-filters.png");

  // From the keyboard: Up to the card (the create card is below it), Return opens it in the
  // editor, Escape goes back to the list with nothing changed.
  list->mainCollectionView->setFocus();
  auto* current = list->mainCollectionView->cellForItem({saved, 0});
  ASSERT_TRUE(current);
  const auto framed = [&] {
    auto* frame = list->mainCollectionView->viewport()->findChild<QWidget*>("currentFrame");
    return frame && frame->isVisible() && frame->geometry() == current->geometry();
  };
  for (int i = 0; i < 4 && !framed(); ++i) QTest::keyClick(list->mainCollectionView, Qt::Key_Up);
  ASSERT_TRUE(framed()) << "Up reaches the card, which managing does not select";
  EXPECT_TRUE(list->mainCollectionView->indexPathsForSelectedItems().empty());
  saveSettled(*nav->view(), "manage-filters-keyboard.png");
  QTest::keyClick(list->mainCollectionView, Qt::Key_Return);
  ASSERT_TRUE(test::waitUntil([&] {
    auto opened = list->openEditor();
    return opened && opened->view()->isVisible() && opened->nameField->text() == "iOS keys";
  }));
  QTest::keyClick(list->openEditor()->view(), Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return nav->topViewController() == list.get(); }));
  EXPECT_EQ(store->listed(), std::vector<std::string>{"iOS keys"});

  // A click on the card opens it in the editor, its platform re-read from the filter.
  auto* card = dynamic_cast<FilterCell*>(rowOf(*list->mainCollectionView, {saved, 0}));
  ASSERT_TRUE(card);
  clickMiddle(card->cardBackground);
  // Right after Escape: the editor on its way out is not the one the click opens.
  ASSERT_TRUE(test::waitUntil([&] {
    auto opened = list->openEditor();
    return opened && opened->view()->isVisible() && nav->topViewController() == opened.get();
  }));
  auto editor = list->openEditor();
  EXPECT_EQ(editor->nameField->text(), "iOS keys");
  ASSERT_TRUE(test::waitUntil([&] { return scopeText(*editor) == localizedFormat("selected_number_of_keys_for_task", {"1"}); }));
  editor->nameField->selectAll();
  QTest::keyClicks(editor->nameField, "Apple keys");
  ASSERT_TRUE(test::waitUntil([&] { return editor->createFilterAdapter->formFilterName == "Apple keys"; }));
  saveSettled(*nav->view(), "edit-filter.png");
  clickMiddle(editor->saveButton);
  ASSERT_TRUE(test::waitUntil([&] { return store->listed() == std::vector<std::string>{"Apple keys"}; }))
      << (store->listed().empty() ? "none" : store->listed()[0]);

  // The card's menu: edit, duplicate, delete. The card acts on what it shows,
  // so it is taken once the list has drawn the edit.
  ASSERT_TRUE(test::waitUntil([&] {
    auto* shown = dynamic_cast<FilterCell*>(rowOf(*list->mainCollectionView, {saved, 0}));
    return list->mainCollectionView->numberOfItems(saved) == 1 && shown && shown->viewModel &&
           shown->viewModel->name == "Apple keys";
  }));
  card = dynamic_cast<FilterCell*>(rowOf(*list->mainCollectionView, {saved, 0}));
  ASSERT_TRUE(card);
  auto commands = card->contextMenuCommands();
  ASSERT_EQ(commands.size(), 3u);
  EXPECT_EQ(commands[1].first, localized("common_duplicate"));
  commands[1].second();
  ASSERT_TRUE(test::waitUntil([&] { return list->mainCollectionView->numberOfItems(saved) == 2; }));
  saveSettled(*nav->view(), "manage-filters-duplicated.png");
  // The list was drawn again: the first card is the edited filter (by name).
  card = dynamic_cast<FilterCell*>(rowOf(*list->mainCollectionView, {saved, 0}));
  ASSERT_TRUE(card && card->viewModel);
  ASSERT_EQ(card->viewModel->name, "Apple keys");
  commands = card->contextMenuCommands();
  commands[2].second();  // delete: asks first
  ui::AlertController* alert = nullptr;
  ASSERT_TRUE(test::waitUntil([&] {
    for (ui::ViewController* at : {static_cast<ui::ViewController*>(list.get()), static_cast<ui::ViewController*>(nav.get())})
      if (!alert) alert = dynamic_cast<ui::AlertController*>(at->presentedViewController());
    return alert != nullptr;
  }));
  ASSERT_TRUE(alert);
  ASSERT_TRUE(alert->tapAction(localized("common_delete")));
  ASSERT_TRUE(test::waitUntil([&] {
    return store->listed() == std::vector<std::string>{localizedFormat("copy_of_another_item", {"Apple keys"})};
  })) << store->listed().size() << " " << (store->listed().empty() ? "" : store->listed()[0]);
}

// Escape over the editor asks "Leave without saving?" once a name is typed (before the form has
// learnt the keystroke) and only then, as every menu command does; a stored filter opened and
// left as it was leaves at once. Cancel keeps the editor and its name, "Do not save" drops it,
// and nothing is stored.
TEST_F(Windows, EscapeOverAnEditedFilterAsksFirstAndOnlyThen) {
  ASSERT_NO_FATAL_FAILURE(showTheListWithASavedFilter());
  nav->view()->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(nav->view()));
  ui::CollectionView* cards = list->mainCollectionView;
  const auto question = [&]() -> ui::AlertController* {
    auto editor = list->openEditor();
    for (ui::ViewController* at : {static_cast<ui::ViewController*>(editor.get()), static_cast<ui::ViewController*>(nav.get())})
      if (auto* alert = at ? dynamic_cast<ui::AlertController*>(at->presentedViewController()) : nullptr) return alert;
    return nullptr;
  };
  const auto open = [&](const ui::IndexPath& card) {
    cards->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 6 && cards->currentIndexPath() != card; ++i)
      QTest::keyClick(cards, card == saved ? Qt::Key_Up : Qt::Key_Down);
    ASSERT_EQ(cards->currentIndexPath(), card);
    QTest::keyClick(cards, Qt::Key_Return);
    ASSERT_TRUE(test::waitUntil([&] {
      auto opened = list->openEditor();
      return opened && opened->view()->isVisible() && nav->topViewController() == opened.get();
    }));
  };
  const auto backOnTheList = [&] { return nav->topViewController() == list.get(); };

  // The stored filter, its platform back in the form: nothing to ask about.
  ASSERT_NO_FATAL_FAILURE(open(saved));
  auto editor = list->openEditor();
  ASSERT_TRUE(test::waitUntil([&] { return scopeText(*editor) == localizedFormat("selected_number_of_keys_for_task", {"1"}); }));
  EXPECT_FALSE(editor->holdsUnsavedWork());
  QTest::keyClick(editor->view(), Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil(backOnTheList)) << "left without a question";
  EXPECT_FALSE(question());
  editor.reset();

  // A new filter, a name typed: Escape asks at once.
  ASSERT_NO_FATAL_FAILURE(open(create));
  editor = list->openEditor();
  EXPECT_FALSE(editor->holdsUnsavedWork()) << "a new filter holds nothing yet";
  editor->nameField->setFocus();
  QTest::keyClicks(editor->nameField, "Reviewed");
  EXPECT_TRUE(editor->holdsUnsavedWork()) << "the typed name, before the form has it";
  QTest::keyClick(editor->nameField, Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return question() != nullptr; })) << "Escape asks";
  EXPECT_TRUE(question()->buttonFor(localized("common_save"))) << "a named filter can be saved";
  saveSettled(*question()->view()->window(), "filter-editor-leave-asks.png");
  ASSERT_TRUE(question()->tapAction(localized("common_cancel")));
  ASSERT_TRUE(test::waitUntil([&] { return !question(); }));
  EXPECT_EQ(nav->topViewController(), editor.get()) << "Cancel keeps the editor";
  EXPECT_EQ(editor->nameField->text(), "Reviewed");
  EXPECT_TRUE(editor->holdsUnsavedWork());

  QTest::keyClick(editor->view(), Qt::Key_Escape);
  ASSERT_TRUE(test::waitUntil([&] { return question() != nullptr; }));
  ASSERT_TRUE(question()->tapAction(localized("do_not_save")));
  ASSERT_TRUE(test::waitUntil(backOnTheList)) << "Do not save leaves";
  EXPECT_EQ(store->listed(), std::vector<std::string>{"iOS keys"}) << "nothing stored";
}

// The create card is an arrow stop like the filters: the arrows frame it, told as the focus by
// its title, and Return, Space and a click on its middle each open the editor on a new filter.
TEST_F(Windows, TheCreateCardIsReachedByTheArrowsAndOpensByReturnSpaceAndClick) {
  ASSERT_NO_FATAL_FAILURE(showTheListWithASavedFilter());
  ui::CollectionView* cards = list->mainCollectionView;
  const auto openedNew = [&] {
    auto opened = list->openEditor();
    return opened && opened->view()->isVisible() && nav->topViewController() == opened.get() &&
           opened->viewPurpose == ViewPurpose::create && opened->nameField->text().isEmpty();
  };
  const auto backToList = [&] {
    nav->popViewController(false);
    ASSERT_TRUE(test::waitUntil([&] { return nav->topViewController() == list.get() && !list->openEditor(); }));
  };
  for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Space}) {
    SCOPED_TRACE(key == Qt::Key_Return ? "Return" : "Space");
    nav->view()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(nav->view()));
    test::AccessibleEventLog log;
    cards->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 6 && cards->currentIndexPath() != saved; ++i) QTest::keyClick(cards, Qt::Key_Up);
    ASSERT_EQ(cards->currentIndexPath(), saved);
    QTest::keyClick(cards, Qt::Key_Down);
    ASSERT_EQ(cards->currentIndexPath(), create) << "Down passes the separator to the create card";
    ASSERT_TRUE(log.lastFocus());
    EXPECT_EQ(log.lastFocus()->role, QAccessible::ListItem);
    EXPECT_TRUE(log.lastFocus()->name.startsWith(QString::fromStdString(localized("create_a_new_filter_title"))))
        << log.lastFocus()->name.toStdString();
    EXPECT_TRUE(log.lastFocus()->state.focused);
    QTest::keyClick(cards, Qt::Key_Down);
    EXPECT_EQ(cards->currentIndexPath(), create) << "nothing further down: the card stays";
    if (key == Qt::Key_Return) test::saveScreenshot(*nav->view(), "manage-filters-create-card-framed.png");
    QTest::keyClick(cards, key);
    ASSERT_TRUE(test::waitUntil(openedNew));
    backToList();
  }
  auto* card = dynamic_cast<CreateNewCCell*>(cards->cellForItem(create));
  ASSERT_TRUE(card);
  clickMiddle(card->createNewButtonContainer);
  ASSERT_TRUE(test::waitUntil(openedNew));
  saveSettled(*nav->view(), "manage-filters-create-card-opened.png");
}

}  // namespace
}  // namespace filter_list_tests
}  // namespace tavrine
