// The filter editor's list criteria, technique and summary headless; the
// filters list's adapter over a real store (two members of one project); and
// the filters list offscreen as the key list opens it and as the project's
// actions do: build, save, find, apply, edit, duplicate, delete.
#include <gtest/gtest.h>

#include <future>

#include <nlohmann/json.hpp>

#include <QApplication>
#include <QButtonGroup>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocumentFragment>

#include "Tavrine/data/providers/tests/ProviderTestSupport.h"
#include "Tavrine/filters/FilterCoding.h"
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/filters/screens/FilterCell.h"
#include "Tavrine/scope/SelectionPayload.h"
#include "Tavrine/filters/screens/FilterSummaryViewController.h"
#include "Tavrine/filters/screens/KeyListFilterPresenter.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/filters/screens/SortListViewController.h"
#include "Tavrine/batch_translate/rules/CountryAssociation.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/modules/keylist/KeyListTestSupport.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/translations/keytext/KeySearchUtils.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/PlatformProvider2.h"
#include "Tavrine/projects/settings/ManageSettingsAdapters.h"
#include "Tavrine/projects/settings/ProjectSettingsScreens.h"
#include "Tavrine/projects/settings/SettingsScreens.h"
#include "Tavrine/projects/testing/TestRemoteStorage.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "Tavrine/ui_kit/rows/ChoiceRows.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/strings/Strings.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Pasteboard.h"
#include "testsupport/QtTestSupport.h"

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
using keylist_test::makeKey;

struct Ids : EntityIdGenerator {
  int next = 0;
  std::string newDocumentId() override { return "filter-" + std::to_string(++next); }
};

std::shared_ptr<FilterApplicator> realApplicator() {
  ProjectViewModel project;
  project.id = "p1";
  project.baseLanguage = LanguageProviderImpl::shared().languageForStoredLocaleId("en");
  return std::make_shared<FilterApplicatorImpl>(
      std::make_shared<EmptyTranslationsGeneratorImpl>(project, "u1"),
      std::make_shared<TranslatabilityImpl>(LegacyCountryProviderImpl::shared(), LanguageProviderImpl::shared(),
                                            std::make_shared<CountryAssociationImpl>()));
}

PlatformViewModel platformNamed(const std::string& id) {
  PlatformViewModel p;
  p.id = id;
  p.projectId = "p1";
  // The names people give them, as the sentences show them.
  p.name = id == "ios" ? "iOS" : id == "android" ? "Android" : id == "web" ? "Web" : id;
  return p;
}
TagViewModel tagNamed(const std::string& id) {
  TagViewModel t;
  t.id = id;
  t.projectId = "p1";
  t.name = id;
  return t;
}
FeatureViewModel featureNamed(const std::string& id) {
  FeatureViewModel f;
  f.id = id;
  f.projectId = "p1";
  f.name = id;
  return f;
}
MilestoneViewModel milestone(const std::string& id, std::int64_t release, MilestoneDesignation status) {
  MilestoneViewModel m;
  m.id = id;
  m.projectId = "p1";
  m.freeFormName = "Release " + id;
  m.estimatedReleaseDate = Timestamp{release, 0};
  m.releaseStatus = status;
  return m;
}

const MilestoneViewModel m1 = milestone("m1", 1000, MilestoneDesignation::current);
const MilestoneViewModel m2 = milestone("m2", 2000, MilestoneDesignation::next);

// Four keys: ios with tag t1, feature f1 and milestone m1; android with m2; web with t1; one bare key.
std::vector<TranslationKeyViewModel> projectKeys() {
  auto ios = makeKey("ios.title");
  ios.platforms = {platformNamed("ios")};
  ios.tags = {tagNamed("t1")};
  ios.features = {featureNamed("f1")};
  ios.milestones = {m1};
  auto android = makeKey("android.title");
  android.platforms = {platformNamed("android")};
  android.milestones = {m2};
  auto web = makeKey("web.title");
  web.tags = {tagNamed("t1")};
  return {ios, android, web, makeKey("bare")};
}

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

struct Member : UserSettingsProvider {
  std::string userId;
  explicit Member(std::string id) : userId(std::move(id)) {}
  static ProjectViewModel project() {
    ProjectViewModel p;
    p.id = "p1";
    p.organizationId = "o1";
    p.name = "App";
    return p;
  }
  rx::Observable<UserViewModel> signedInUser() const override {
    UserViewModel u;
    u.id = userId;
    return rx::Observable<UserViewModel>::just(u);
  }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override {
    OrganizationViewModel o;
    o.id = "o1";
    return rx::Observable<OrganizationViewModel>::just(o);
  }
  rx::Observable<ProjectViewModel> selectedProject() const override { return rx::Observable<ProjectViewModel>::just(project()); }
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::just({});
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::just({});
  }
};

struct Writer : PermissionResolver {
  rx::Observable<bool> membershipReady() const override { return rx::Observable<bool>::just(true); }
  bool canReadInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canWriteInProject(EntityType, const KnownLanguage&, const ProjectViewModel&) const override { return true; }
  bool canReadInOrg(EntityType, const std::string&) const override { return true; }
  bool canWriteInOrg(EntityType, const std::string&) const override { return true; }
};

std::vector<FilterViewModel> prebuiltFilters() {
  FilterViewModel blank = FilterViewModel::makeEmpty();
  blank.id = "03j85xrevGCLE6m5b60W";
  blank.projectId = "p1";
  blank.name = "Blank translations";
  blank.isBlank = MethodBasedFilter{FM::is};
  return {blank};
}

struct Prebuilt : PrebuiltFilterBuilder {
  rx::Observable<std::vector<FilterViewModel>> buildPrebuiltFilters(const ProjectViewModel&) override {
    return rx::Observable<std::vector<FilterViewModel>>::just(prebuiltFilters());
  }
};

FilterViewModel savedFilter(const std::string& id, const std::string& name) {
  FilterViewModel f = FilterViewModel::makeEmpty();
  f.id = id;
  f.projectId = "p1";
  f.name = name;
  f.createdBy = "ann";
  f.platform = IdBasedFilter{FM::doesHave, {"ios"}};
  return f;
}

struct Shared {
  test::Backend backend;
  test::Client client;
  std::shared_ptr<FilterProvider2> filters;
  std::shared_ptr<ManageFiltersAdapter> adapter;
  Shared(test::Backend& b, const std::string& user, ViewWorkflow workflow)
      : client(b.client(user)),
        filters(std::make_shared<FilterProvider2>(client.networkQueue, client.networkScheduler, client.projects,
                                                  std::make_shared<test::FakeRemoteSync>())) {
    adapter = std::make_shared<ManageFiltersAdapter>(client.networkScheduler, client.networkScheduler, filters,
                                                     std::make_shared<Member>(user), std::make_shared<Writer>(),
                                                     std::make_shared<Prebuilt>(), std::make_shared<Ids>());
    adapter->setWorkflow(workflow);
    adapter->dataSource = std::make_shared<ui::DiffableDataSource>();
  }
  ~Shared() { test::waitForPendingWrites(*client.db); }
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    std::promise<void> done;
    client.networkScheduler->schedule([&] {
      for (const auto& f : adapter->filteredEntityList) names.push_back(f.name);
      done.set_value();
    });
    done.get_future().wait();
    return names;
  }
};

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

void clickMiddle(QWidget* widget) {
  ASSERT_TRUE(widget);
  QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

struct Windows : ::testing::Test {
  test::Backend backend;
  // The project's platforms, Android and iOS, stored once asked for.
  test::Client platformClient = backend.client("ann-platforms");
  testing::TestRemoteStorage storage;
  std::shared_ptr<PlatformProvider2> platformProvider;
  rx::SchedulerPtr generic =
      rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  std::shared_ptr<PlatformProvider2> platforms() {
    if (platformProvider) return platformProvider;
    platformProvider = std::make_shared<PlatformProvider2>(platformClient.networkQueue, platformClient.networkScheduler,
                                                           platformClient.projects,
                                                           std::make_shared<test::FakeRemoteSync>(), storage.remote,
                                                           storage.cacher);
    for (const char* name : {"android", "ios"}) {
      auto platform = platformNamed(name);
      std::promise<void> saved;
      platformProvider->save(platform).subscribe([&](const PlatformViewModel&) { saved.set_value(); },
                                                 [&](std::exception_ptr) { saved.set_value(); });
      saved.get_future().wait();
    }
    return platformProvider;
  }
  std::unique_ptr<Shared> store;  // the filters list's store, refilled per list
  std::shared_ptr<keylist_test::FakeRecords> records = std::make_shared<keylist_test::FakeRecords>();
  std::shared_ptr<ManageKeysAdapter> keyList;
  std::unique_ptr<ManageKeysViewController> keyScreen;
  KeyListFilterPresenter* presenter = nullptr;

  void SetUp() override { installQtMainScheduler(); }

  std::shared_ptr<CreateFilterViewController> makeEditor() {
    const auto main = rx::MainScheduler::instance();
    CreateFilterAdapter::Dependencies d;
    d.serialScheduler = main;
    d.computationScheduler = rx::ImmediateScheduler::instance();
    d.filterApplicator = realApplicator();
    d.translationKeys = [](const ProjectViewModel&) { return rx::Observable<std::vector<TranslationKeyViewModel>>::just(projectKeys()); };
    d.idGenerator = std::make_shared<Ids>();
    auto adapter = std::make_shared<CreateFilterAdapter>(std::move(d));
    adapter->currentProject.id = "p1";
    adapter->signedInUserId = "ann";
    adapter->allMilestonesInProject = {m1, m2};
    CreateFilterViewController::Factories f;
    // The project's platforms list, in filter mode.
    f.criterionList = [this](EntityType type, const std::vector<std::string>& ids, FM method,
                             std::function<void(const EntityPayload&)> report) -> std::shared_ptr<BaseViewController> {
      if (type != EntityType::platform) return nullptr;
      auto list = std::make_shared<ManagePlatformsAdapter>(generic, platformClient.networkScheduler, platforms(),
                                                           std::make_shared<Member>("ann"), std::make_shared<Writer>());
      auto screen = makeManagePlatformsScreen(generic, list, [] { return nullptr; });
      screen->openForFilterCreation({ids.begin(), ids.end()}, method,
                                    {FM::doesHave, "Has platform", FM::doesNotHave, "Has no platform"}, std::move(report));
      return screen;
    };
    f.filterSummary = [main] {
      return std::make_shared<FilterSummaryViewController>(
          std::make_shared<FilterSummaryAdapter>(main, std::make_shared<TextHighlighterImpl>()), main);
    };
    return std::make_shared<CreateFilterViewController>(adapter, main, std::move(f));
  }
  std::shared_ptr<ManageFiltersViewController> makeList(ViewWorkflow workflow) {
    store = std::make_unique<Shared>(backend, "ann", workflow);
    auto list = std::make_shared<ManageFiltersViewController>(store->adapter, rx::MainScheduler::instance(),
                                                              [this] { return makeEditor(); });
    return list;
  }
  void openKeyList() {
    auto now = rx::ImmediateScheduler::instance();
    keyList = std::make_shared<ManageKeysAdapter>(ManageKeysAdapter::Dependencies{
        now, now, now, records, realApplicator(), std::make_shared<KeySearchUtilsImpl>(),
        std::make_shared<keylist_test::FakeDetector>(), nullptr});
    keyList->currentProject.id = "p1";
    keyScreen = std::make_unique<ManageKeysViewController>(keyList, rx::MainScheduler::instance());
    keyScreen->resize(420, 520);
    keyScreen->viewDidLoad();
    keyScreen->show();
    records->keys.onNext(projectKeys());
    presenter = new KeyListFilterPresenter(*keyScreen, [this] { return makeEditor(); }, nullptr,
                                           [](const FilterViewModel&, std::function<void(std::exception_ptr)> done) { done(nullptr); });
    presenter->makeFilterList = [this] { return makeList(ViewWorkflow::filterSelection); };
    ASSERT_TRUE(test::waitUntil([&] { return keyScreen->mainView->numberOfItems(0) == 4; }));
  }
  static std::string scopeText(CreateFilterViewController& editor) {
    return QTextDocumentFragment::fromHtml(editor.keysInScopeView->text()).toPlainText().toStdString();
  }
  // A pushed screen fades in: a picture taken meanwhile shows its texts and buttons greyed.
  static void saveSettled(QWidget& window, const char* name) {
    EXPECT_TRUE(test::waitUntil([&] {
      for (auto* w : window.findChildren<QWidget*>())
        if (w->isVisible() && w->graphicsEffect()) return false;
      return true;
    }));
    test::saveScreenshot(window, name);
  }
  static QWidget* rowOf(ui::CollectionView& view, ui::IndexPath path) {
    view.scrollToItem(path);
    return view.cellForItem(path);
  }
};

TEST_F(Windows, FromTheKeyListAFilterIsBuiltSavedFoundAndApplied) {
  openKeyList();
  QTest::mouseClick(keyScreen->filterButton, Qt::LeftButton);
  auto list = presenter->filterList();
  ASSERT_TRUE(list);
  QWidget* window = list->view()->window();
  window->resize(1000, 720);
  // The picker: its own filters, the prebuilt ones, the one-time card.
  ASSERT_TRUE(test::waitUntil([&] { return list->mainCollectionView->numberOfItems(int(ManageFiltersSection::prebuiltFilters)) == 1; }));
  saveSettled(*window, "filter-list-picker.png");

  // A new filter: the editor opens inside the list's window, on its stack.
  list->didRequestToAddNewEntity(nullptr);
  auto editor = list->openEditor();
  ASSERT_TRUE(editor);
  ASSERT_TRUE(test::waitUntil([&] { return editor->view()->isVisible(); }));
  EXPECT_EQ(editor->view()->window(), window);

  // Platform: the project's platforms list beside the rows; a click on the middle
  // of "iOS" ticks it, and has is taken as the method.
  clickMiddle(rowOf(*editor->mainCollectionView, {int(S::platform), 0}));
  std::shared_ptr<SettingsListViewController> picker;
  ASSERT_TRUE(test::waitUntil([&] {
    picker = std::dynamic_pointer_cast<SettingsListViewController>(editor->managePlatformsVC);
    return picker && picker->mainCollectionView->numberOfItems(0) == 2;
  }));
  EXPECT_EQ(picker->workflow, ViewWorkflow::filterCreation);
  EXPECT_EQ(picker->mainCollectionView->numberOfItems(1), 0);  // no create card here
  ASSERT_TRUE(picker->twoChoiceRadioButton && picker->twoChoiceRadioButton->isVisible());
  ui::CollectionView& cards = *picker->mainCollectionView;
  auto shown = std::dynamic_pointer_cast<ManagePlatformsAdapter>(picker->manageEntityAdapter)->primaryEntities();
  const auto ios = std::find_if(shown.begin(), shown.end(), [](const PlatformViewModel& p) { return p.id == "ios"; });
  ASSERT_NE(ios, shown.end());
  clickMiddle(rowOf(cards, {0, static_cast<int>(ios - shown.begin())}));
  ASSERT_TRUE(test::waitUntil([&] { return editor->createFilterAdapter->filteredPlatforms.size() == 1; }));
  EXPECT_EQ(editor->createFilterAdapter->filteredPlatforms[0].id, "ios");
  EXPECT_EQ(editor->createFilterAdapter->platformFilteringMethod, FM::doesHave);
  // Has no platform, chosen over the cards, goes to the form at once; then has again.
  clickMiddle(picker->twoChoiceRadioButton->option2);
  ASSERT_TRUE(test::waitUntil([&] { return editor->createFilterAdapter->platformFilteringMethod == FM::doesNotHave; }));
  saveSettled(*window, "create-filter-platform.png");
  clickMiddle(picker->twoChoiceRadioButton->option1);
  ASSERT_TRUE(test::waitUntil([&] { return editor->createFilterAdapter->platformFilteringMethod == FM::doesHave; }));

  // Match any through the summary.
  clickMiddle(rowOf(*editor->mainCollectionView, {int(S::filterSummary), 0}));
  ASSERT_TRUE(test::waitUntil([&] { return editor->filterSummaryVC && editor->filterSummaryVC->mainCollectionView->numberOfItems(0) == 1; }));
  auto* technique = dynamic_cast<SegmentedControlCCell*>(editor->filterSummaryVC->mainCollectionView->cellForItem({0, 0}));
  ASSERT_TRUE(technique);
  clickMiddle(technique->segmentedControl->segmentButton(1));
  ASSERT_TRUE(test::waitUntil([&] { return editor->createFilterAdapter->filterTechnique == FilterTechnique::matchAny; }));
  ASSERT_TRUE(test::waitUntil([&] { return editor->filterSummaryVC->mainCollectionView->numberOfItems(int(FilterSummarySection::selectedFilters)) == 1; }));
  {
    // The platform's own name in the sentence, on the form's row and in the summary.
    const auto row = editor->createFilterAdapter->row(S::platform);
    ASSERT_TRUE(std::get_if<FilterOptionViewModel>(&row));
    EXPECT_EQ(std::get<FilterOptionViewModel>(row).shortDescription, "Has iOS");
    const auto chosen = editor->filterSummaryVC->filterSummaryAdapter->items(FilterSummarySection::selectedFilters);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0].as<ReadOnlyViewModel>()->formValue, "Has iOS");
  }
  saveSettled(*window, "filter-summary.png");

  editor->nameField->setFocus();
  QTest::keyClicks(editor->nameField, "iOS only");
  ASSERT_TRUE(test::waitUntil([&] { return editor->saveButton->isEnabled(); }));
  clickMiddle(editor->saveButton);
  // Back on the list, the saved filter is there; a click on it applies it and closes the sheet.
  ASSERT_TRUE(test::waitUntil([&] { return list->mainCollectionView->numberOfItems(int(ManageFiltersSection::currentFilters)) == 1; }));
  EXPECT_FALSE(list->openEditor() && list->openEditor()->view()->isVisible());
  saveSettled(*window, "filter-list-with-saved.png");
  clickMiddle(rowOf(*list->mainCollectionView, {int(ManageFiltersSection::currentFilters), 0}));
  ASSERT_TRUE(test::waitUntil([&] { return keyScreen->mainView->numberOfItems(0) == 1; }));
  EXPECT_FALSE(presenter->filterList());
  ASSERT_TRUE(presenter->appliedFilter());
  EXPECT_EQ(presenter->appliedFilter()->name, "iOS only");
  EXPECT_EQ(presenter->appliedFilter()->technique, FilterTechnique::matchAny);
  test::saveScreenshot(*keyScreen, "key-list-filtered-by-saved-filter.png");
}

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

  // From the keyboard: Down to the card, Return opens it in the editor, Escape
  // goes back to the list with nothing changed.
  list->mainCollectionView->setFocus();
  auto* current = list->mainCollectionView->cellForItem({saved, 0});
  ASSERT_TRUE(current);
  const auto framed = [&] {
    auto* frame = list->mainCollectionView->viewport()->findChild<QWidget*>("currentFrame");
    return frame && frame->isVisible() && frame->geometry() == current->geometry();
  };
  for (int i = 0; i < 4 && !framed(); ++i) QTest::keyClick(list->mainCollectionView, Qt::Key_Down);
  ASSERT_TRUE(framed()) << "Down reaches the card, which managing does not select";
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

}  // namespace
}  // namespace filter_list_tests
}  // namespace tavrine
