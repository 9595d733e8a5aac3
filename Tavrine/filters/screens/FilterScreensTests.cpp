// The filter editor's form headless (rows, name, criteria, building, saving,
// deleting, the count of keys in scope), the save-or-close choice of its
// screen, and the key list's buttons offscreen: filter, sort, scroll.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTextDocumentFragment>

#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/filters/screens/KeyListFilterPresenter.h"
#include "Tavrine/filters/screens/SortListViewController.h"
#include "Tavrine/batch_translate/rules/CountryAssociation.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/modules/keyeditor/KeyEditorTestSupport.h"
#include "Tavrine/modules/keyeditor/screens/KeyAttributesViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyCreatedOrModifiedViewController.h"
#include "Tavrine/modules/keylist/KeyListTestSupport.h"
#include "Tavrine/modules/keylist/screens/ManageKeysViewController.h"
#include "Tavrine/translations/keys/MergeEmptyTranslations.h"
#include "Tavrine/translations/keytext/KeySearchUtils.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/projects/TavrineCountry.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/ui_kit/controls/SegmentedControl.h"
#include "Tavrine/pickers/DateSelectionViewController.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
using S = CreateFilterSection;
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

template <class T>
EntityPayload payloadOf(T value, EntityType type) {
  EntityPayload p;
  p.data = {platform::ui::AnyHashable(std::move(value))};
  p.entityType = type;
  return p;
}

KeyAttributesFiltering keyNameContains(const std::string& text) {
  KeyAttributesFiltering k;
  k.keySearchCriteria = {text, FilteringMethod::contains};
  return k;
}

KeyCreationFiltering createdAfter(std::int64_t seconds) {
  KeyCreationFiltering c;
  c.keyCreatedDateCriteria = {Timestamp{seconds, 0}, FilteringMethod::after};
  return c;
}

TranslationKeyViewModel keyCreatedAt(const std::string& id, std::int64_t seconds) {
  auto key = makeKey(id, id);
  key.creationDate = Timestamp{seconds, 0};
  return key;
}

struct FormFixture : ::testing::Test {
  rx::BehaviorSubject<std::vector<TranslationKeyViewModel>> keys{{}};
  std::shared_ptr<CreateFilterAdapter> form;
  std::vector<std::pair<SaveAndClose, EntityPayload>> saves;
  std::vector<EntityPayload> deletes;
  std::vector<std::string> counts;
  std::vector<std::vector<S>> reloads;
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
    form->saveAndCloseView.asObservable().subscribe([this](const auto& s) { saves.push_back(s); }).disposed(bag);
    form->didRequestToDeleteFilter.asObservable().subscribe([this](const EntityPayload& p) { deletes.push_back(p); }).disposed(bag);
    form->numberOfKeysInScopeTitle.asObservable().subscribe([this](const std::string& t) { counts.push_back(t); }).disposed(bag);
    form->reloadSections.asObservable().subscribe([this](const std::vector<S>& s) { reloads.push_back(s); }).disposed(bag);
  }
  std::string count(int n) { return localizedFormat("selected_number_of_keys_for_task", {std::to_string(n)}); }
};

TEST_F(FormFixture, ANewFilterNeedsANameAndSavesItsCriteria) {
  form->registerFilterToEdit(std::nullopt, false);
  form->bind();
  // A row per criterion and the summary; the footer asks for a name; nothing to delete.
  for (S s : {S::filterName, S::platform, S::tag, S::milestone, S::feature, S::keyAttributes, S::keyCreation,
              S::baseValueAttributes, S::translationAttributes, S::filterSummary})
    EXPECT_TRUE(std::holds_alternative<FilterOptionViewModel>(form->row(s))) << int(s);
  for (S s : {S::saveAndApplyFilter, S::deleteFilter})
    EXPECT_TRUE(std::holds_alternative<std::monostate>(form->row(s))) << int(s);
  EXPECT_TRUE(std::holds_alternative<FooterViewModel>(form->row(S::howToSaveFilter)));
  EXPECT_FALSE(form->isFormValid());
  EXPECT_FALSE(form->isDeletable());
  form->save();
  EXPECT_TRUE(saves.empty());

  // Blank names keep it invalid; a real name clears the footer once.
  form->selectedEntitySubject.onNext(payloadOf(std::string("   "), EntityType::notAnEntity));
  EXPECT_FALSE(form->isFormValid());
  EXPECT_TRUE(reloads.empty());
  form->selectedEntitySubject.onNext(payloadOf(std::string("Login keys"), EntityType::notAnEntity));
  EXPECT_TRUE(form->isFormValid());
  ASSERT_EQ(reloads.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<std::monostate>(form->row(S::howToSaveFilter)));

  // Editors' criteria become rows that say what was chosen.
  form->selectedEntitySubject.onNext(payloadOf(keyNameContains("login"), EntityType::translationKey));
  form->selectedEntitySubject.onNext(payloadOf(createdAfter(1000), EntityType::translationKey));
  for (S s : {S::keyAttributes, S::keyCreation}) {
    auto row = std::get<FilterOptionViewModel>(form->row(s));
    EXPECT_FALSE(row.shortDescription.empty()) << int(s);
  }
  // A payload of an unexpected kind changes nothing.
  form->selectedEntitySubject.onNext(payloadOf(std::string("x"), EntityType::translationKey));
  EXPECT_EQ(form->keyAttributesFiltering, keyNameContains("login"));

  form->save();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_EQ(saves[0].first, SaveAndClose::saveAndClose);
  const auto* filter = saves[0].second.first<FilterViewModel>();
  ASSERT_TRUE(filter);
  EXPECT_EQ(saves[0].second.entityType, EntityType::filter);
  EXPECT_EQ(filter->id, "filter-1");  // one id however often the count built the filter
  EXPECT_EQ(filter->name, "Login keys");
  EXPECT_EQ(filter->projectId, "p1");
  EXPECT_EQ(filter->createdBy, "u1");
  ASSERT_TRUE(filter->key && filter->keyCreationDate);
  EXPECT_EQ(filter->key->query, "login");
  EXPECT_EQ(filter->keyCreationDate->method, FilteringMethod::after);
  EXPECT_FALSE(filter->isDeleted);
}

TEST_F(FormFixture, EditingKeepsTheFilterAndOffersDelete) {
  FilterViewModel stored = FilterViewModel::makeEmpty();
  stored.id = "f7";
  stored.name = "Old";
  stored.createdBy = "ann";
  stored.creationDate = Timestamp{50, 0};
  stored.platform = IdBasedFilter{FilteringMethod::equals, {"ios"}};
  stored.keyCreationDate = DateBasedFilter{FilteringMethod::before, Timestamp{9000, 0}};
  form->registerFilterToEdit(stored, false);
  form->bind();
  EXPECT_TRUE(form->isFormValid());
  EXPECT_TRUE(form->isDeletable());
  ASSERT_TRUE(form->keyCreationFiltering);
  EXPECT_EQ(form->keyCreationFiltering->keyCreatedDateCriteria.filteringMethod, FilteringMethod::before);

  const auto built = form->buildFilter(false);
  EXPECT_EQ(built.id, "f7");
  EXPECT_EQ(built.createdBy, "ann");
  EXPECT_EQ(built.creationDate, (Timestamp{50, 0}));
  EXPECT_EQ(built.modifiedBy, "u1");
  EXPECT_EQ(built.platform, stored.platform);  // kept as stored until re-linked or chosen
  EXPECT_EQ(built.keyCreationDate, stored.keyCreationDate);

  form->requestDelete();
  ASSERT_EQ(deletes.size(), 1u);
  EXPECT_EQ(deletes[0].transactionMode, TransactionMode::delete_);
  EXPECT_TRUE(deletes[0].first<FilterViewModel>()->isDeleted);
}

TEST_F(FormFixture, InMemoryFiltersNeedNoNameAndCountNothing) {
  keys.onNext({makeKey("a")});
  form->registerFilterToEdit(std::nullopt, true);
  form->bind();
  EXPECT_TRUE(form->isFormValid());
  EXPECT_FALSE(form->isDeletable());
  EXPECT_TRUE(std::holds_alternative<std::monostate>(form->row(S::filterName)));
  EXPECT_TRUE(std::holds_alternative<std::monostate>(form->row(S::howToSaveFilter)));
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0], count(0));
  form->save();
  ASSERT_EQ(saves.size(), 1u);
  EXPECT_TRUE(saves[0].second.isEphemeralEntity);
  EXPECT_EQ(saves[0].second.first<FilterViewModel>()->name, localized("unnamed_filter"));
}

// "Has milestone" with no milestone picked: keys in any milestone; the row
// says so, as it does for "Has no milestone" and for a picked one.
TEST_F(FormFixture, HasMilestoneWithNoMilestonePickedMeansAnyMilestone) {
  MilestoneViewModel spring;
  spring.id = "m1";
  spring.freeFormName = "Spring";
  auto inSpring = makeKey("menu.open", "Open");
  inSpring.milestones = {spring};
  keys.onNext({inSpring, makeKey("menu.close", "Close"), makeKey("title", "Title")});
  form->registerFilterToEdit(std::nullopt, false);
  form->bind();
  struct Case {
    FilteringMethod method;
    bool picked;
    int count;
    std::string summary;
  };
  const Case cases[] = {
      {FilteringMethod::doesHave, false, 1, "Has milestone"},
      {FilteringMethod::doesNotHave, false, 2, "Has no milestone"},
      {FilteringMethod::doesHave, true, 1, "Has Spring"},
      {FilteringMethod::doesNotHave, true, 2, "Has no Spring"},
  };
  for (const auto& c : cases) {
    EntityPayload choice;
    choice.entityType = EntityType::milestone;
    choice.filteringMethod = c.method;
    if (c.picked) choice.data = {platform::ui::AnyHashable(spring)};
    form->selectedEntitySubject.onNext(choice);
    EXPECT_EQ(counts.back(), count(c.count)) << c.summary;
    EXPECT_EQ(std::get<FilterOptionViewModel>(form->row(S::milestone)).shortDescription, c.summary);
    const auto built = form->buildFilter(false);
    EXPECT_EQ(built.hasMilestone.has_value(), !c.picked) << c.summary;
  }
}

TEST_F(FormFixture, TheCountFollowsKeysAndCriteriaButNotTheName) {
  const std::int64_t day = 86400;
  keys.onNext({keyCreatedAt("login.title", 100), keyCreatedAt("login.button", 3 * day), keyCreatedAt("home.title", 4 * day)});
  form->registerFilterToEdit(std::nullopt, false);
  form->bind();
  ASSERT_FALSE(counts.empty());
  EXPECT_EQ(counts.back(), count(3));  // an empty match-all filter takes every key
  form->selectedEntitySubject.onNext(payloadOf(keyNameContains("login"), EntityType::translationKey));
  EXPECT_EQ(counts.back(), count(2));
  // Creation dates compare by day: "after the first day" leaves out the key made on it.
  form->selectedEntitySubject.onNext(payloadOf(createdAfter(0), EntityType::translationKey));
  EXPECT_EQ(counts.back(), count(1));
  form->selectedEntitySubject.onNext(payloadOf(createdAfter(5 * day), EntityType::translationKey));
  EXPECT_EQ(counts.back(), count(0));
  const auto before = counts.size();
  form->selectedEntitySubject.onNext(payloadOf(std::string("Name"), EntityType::notAnEntity));
  EXPECT_EQ(counts.size(), before);
  keys.onNext({keyCreatedAt("login.later", 6 * day)});
  EXPECT_EQ(counts.back(), count(1));
}

// ---- screens

struct Screens : ::testing::Test {
  std::shared_ptr<keyeditor_test::Settings> settings = std::make_shared<keyeditor_test::Settings>();
  rx::BehaviorSubject<std::vector<ProjectMemberViewModel>> members{{}};
  std::shared_ptr<keylist_test::FakeRecords> records = std::make_shared<keylist_test::FakeRecords>();
  std::shared_ptr<ManageKeysAdapter> list;
  std::unique_ptr<ManageKeysViewController> screen;
  KeyListFilterPresenter* presenter = nullptr;
  std::vector<FilterViewModel> stored;
  std::vector<SortAndOrder> savedSorts;
  rx::BehaviorSubject<SortAndOrder> sortPreference{SortAndOrder{}};

  void SetUp() override {
    installQtMainScheduler();
    const auto main = rx::MainScheduler::instance();
    auto now = rx::ImmediateScheduler::instance();
    list = std::make_shared<ManageKeysAdapter>(ManageKeysAdapter::Dependencies{
        now, now, now, records, realApplicator(), std::make_shared<KeySearchUtilsImpl>(),
        std::make_shared<keylist_test::FakeDetector>(), nullptr});
    list->currentProject.id = "p1";
    screen = std::make_unique<ManageKeysViewController>(list, main);
    screen->resize(420, 520);
    screen->viewDidLoad();
    screen->show();
    records->keys.onNext({keyCreatedAt("login.title", 100), keyCreatedAt("login.button", 86400 * 3),
                          keyCreatedAt("home.title", 86400 * 4), keyCreatedAt("settings.title", 86400 * 5)});
    presenter = new KeyListFilterPresenter(
        *screen, [this] { return makeEditor(); }, [this] { return makeSortList(); },
        [this](const FilterViewModel& f, std::function<void(std::exception_ptr)> done) {
          stored.push_back(f);
          done(nullptr);
        });
    ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 4; }));
  }

  std::shared_ptr<DateSelectionViewController> datePicker() {
    return std::make_shared<DateSelectionViewController>(rx::MainScheduler::instance(),
                                                         std::make_shared<DateSelectionAdapter>());
  }
  ProjectMembersStream memberStream() {
    return [this](const std::string&, const std::string&) { return members.asObservable(); };
  }
  std::shared_ptr<CreateFilterViewController> makeEditor() {
    const auto main = rx::MainScheduler::instance();
    CreateFilterAdapter::Dependencies d;
    d.serialScheduler = main;
    d.computationScheduler = rx::ImmediateScheduler::instance();
    d.filterApplicator = realApplicator();
    d.translationKeys = [this](const ProjectViewModel&) { return rx::Observable<std::vector<TranslationKeyViewModel>>::just(keysNow()); };
    d.idGenerator = std::make_shared<Ids>();
    auto adapter = std::make_shared<CreateFilterAdapter>(std::move(d));
    adapter->currentProject.id = "p1";
    adapter->signedInUserId = "u1";
    CreateFilterViewController::Factories f;
    f.keyAttributes = [this, main] {
      auto a = std::make_shared<KeyAttributesAdapter>(main, main, settings, memberStream());
      return std::make_shared<KeyAttributesViewController>(a, main, [this] { return datePicker(); });
    };
    f.keyCreation = [this, main] {
      auto a = std::make_shared<KeyCreatedOrModifiedAdapter>(KeyModifiedViewPurpose::keyCreated, main, main, settings,
                                                             memberStream());
      return std::make_shared<KeyCreatedOrModifiedViewController>(a, main, [this] { return datePicker(); });
    };
    return std::make_shared<CreateFilterViewController>(adapter, main, std::move(f));
  }
  std::shared_ptr<SortListViewController> makeSortList() {
    SortPreferenceStore store;
    store.preference = [this] { return sortPreference.asObservable(); };
    store.save = [this](const SortAndOrder& s) {
      savedSorts.push_back(s);
      sortPreference.onNext(s);
      records->sorting.onNext(s);
    };
    return std::make_shared<SortListViewController>(
        std::make_shared<SortListAdapter>(rx::MainScheduler::instance(), std::move(store)), rx::MainScheduler::instance());
  }
  std::vector<TranslationKeyViewModel> keysNow() {
    return {keyCreatedAt("login.title", 100), keyCreatedAt("login.button", 86400 * 3),
            keyCreatedAt("home.title", 86400 * 4), keyCreatedAt("settings.title", 86400 * 5)};
  }
  std::string listedKey(int row) {
    const auto& s = screen->currentSnapshot();
    return row < static_cast<int>(s.keys.size()) ? s.keys[static_cast<std::size_t>(row)]->id : "";
  }
};

TEST_F(Screens, SaveOrCloseChoicesReachTheOpener) {
  struct Case {
    SaveAndClose choice;
    bool handedOn, closed;
  };
  for (const Case c : {Case{SaveAndClose::saveOnly, true, false}, Case{SaveAndClose::saveAndClose, true, true},
                       Case{SaveAndClose::closeWithoutSave, false, true}}) {
    auto editor = makeEditor();
    int handed = 0, closed = 0;
    editor->entityModificationObserver = [&](const EntityPayload&) { ++handed; };
    editor->viewWillDismissObserver = [&](BaseViewController::ScreenRef) { ++closed; };
    editor->view();
    editor->handleSaveAndClose(c.choice, payloadOf(FilterViewModel::makeEmpty(), EntityType::filter));
    EXPECT_EQ(handed, c.handedOn ? 1 : 0) << int(c.choice);
    EXPECT_EQ(closed, c.closed ? 1 : 0) << int(c.choice);
  }
}

TEST_F(Screens, FromTheKeyListAFilterIsComposedSavedAndApplied) {
  QTest::mouseClick(screen->filterButton, Qt::LeftButton);
  auto editor = presenter->filterEditor();
  ASSERT_TRUE(editor);
  editor->view()->window()->resize(1000, 720);
  EXPECT_FALSE(editor->saveButton->isEnabled());  // no name yet
  ASSERT_TRUE(test::waitUntil([&] { return QTextDocumentFragment::fromHtml(editor->keysInScopeView->text()).toPlainText().toStdString() == localizedFormat("selected_number_of_keys_for_task", {"4"}); }));

  // The key attributes: the panel opens beside the rows; typing narrows the count.
  editor->mainCollectionView->didSelectItem({int(S::keyAttributes), 0});
  ASSERT_TRUE(test::waitUntil([&] { return editor->keyAttributesVC != nullptr; }));
  auto* query = dynamic_cast<EntityNameCCell*>(editor->keyAttributesVC->mainCollectionView->cellForItem(
      {int(KeyAttributesSection::keySearchQuery), 0}));
  ASSERT_TRUE(query);
  auto* contains = dynamic_cast<RadioButtonCCell*>(editor->keyAttributesVC->mainCollectionView->cellForItem(
      {int(KeyAttributesSection::keySearchMethods), 2}));
  ASSERT_TRUE(contains);
  QTest::mouseClick(contains->clickableArea, Qt::LeftButton);
  QTest::keyClicks(query->entityName->field, "title");
  ASSERT_TRUE(test::waitUntil([&] { return QTextDocumentFragment::fromHtml(editor->keysInScopeView->text()).toPlainText().toStdString() == localizedFormat("selected_number_of_keys_for_task", {"3"}); }));
  QTest::keyClicks(editor->nameField, "Titles");
  ASSERT_TRUE(test::waitUntil([&] { return editor->saveButton->isEnabled(); }));
  test::saveScreenshot(*editor->view()->window(), "create-filter-key-attributes.png");

  // Created after the second day: the panel of key creation with its date.
  editor->mainCollectionView->didSelectItem({int(S::keyCreation), 0});
  ASSERT_TRUE(test::waitUntil([&] { return editor->keyCreationVC != nullptr; }));
  EXPECT_TRUE(editor->mainCollectionView->isSelected({int(S::keyCreation), 0}));
  auto& created = *editor->keyCreationVC->keyCreatedOrModifiedAdapter;
  created.didChooseMethod(FilteringMethod::after, KeyCreatedOrModifiedSection::keyCreatedDateMethods);
  created.didChooseDate(Timestamp{86400 * 2, 0});
  ASSERT_TRUE(test::waitUntil([&] { return QTextDocumentFragment::fromHtml(editor->keysInScopeView->text()).toPlainText().toStdString() == localizedFormat("selected_number_of_keys_for_task", {"2"}); }));
  test::saveScreenshot(*editor->view()->window(), "create-filter-key-created.png");

  QTest::mouseClick(editor->saveButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return stored.size() == 1; }));
  EXPECT_EQ(stored[0].name, "Titles");
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 2; }));
  EXPECT_FALSE(presenter->filterEditor());
  std::set<std::string> listed{listedKey(0), listedKey(1)};
  EXPECT_EQ(listed, (std::set<std::string>{"home.title", "settings.title"}));
  EXPECT_TRUE(screen->filterButton->isChecked());
  test::saveScreenshot(*screen, "key-list-filtered.png");

  // Editing the applied filter starts from it; clearing shows every key again.
  ASSERT_TRUE(presenter->appliedFilter());
  presenter->presentFilterEditor(presenter->appliedFilter());
  auto again = presenter->filterEditor();
  ASSERT_TRUE(again);
  EXPECT_EQ(again->nameField->text(), "Titles");
  EXPECT_TRUE(again->deleteButton->isVisibleTo(again->view()));
  again->closeView(nullptr);
  presenter->clearFilter();
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 4; }));
  EXPECT_FALSE(screen->filterButton->isChecked());
}

TEST_F(Screens, SortListStoresTheChoiceWhenItClosesAndTheListFollows) {
  EXPECT_EQ(listedKey(0), "home.title");  // by name
  sortPreference.onNext({SortOption::creationDate, OrderOption::ascending});
  QTest::mouseClick(screen->sortButton, Qt::LeftButton);
  auto sort = presenter->sortList();
  ASSERT_TRUE(sort);
  // The stored choice is shown checked once it has arrived.
  ASSERT_TRUE(test::waitUntil([&] { return sort->mainCollectionView->isSelected({0, 1}); }));
  sort->orderControl->segmentButton(1)->click();
  EXPECT_TRUE(savedSorts.empty());  // choosing alone stores nothing
  test::saveScreenshot(*sort->view()->window(), "sort-list.png");
  sort->dismissOrPop();
  ASSERT_EQ(savedSorts.size(), 1u);
  EXPECT_EQ(savedSorts[0], (SortAndOrder{SortOption::creationDate, OrderOption::descending}));
  ASSERT_TRUE(test::waitUntil([&] { return listedKey(0) == "settings.title"; }));  // newest first
}

TEST_F(Screens, ScrollToActiveItemBringsTheOpenKeyBack) {
  std::vector<TranslationKeyViewModel> many;
  for (int i = 0; i < 300; ++i) many.push_back(makeKey("key." + std::to_string(1000 + i)));
  records->keys.onNext(many);
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 300; }));
  screen->mainView->selectItem({0, 3});
  screen->mainView->didSelectItem({0, 3});
  ASSERT_TRUE(test::waitUntil([&] { return list->activeItemIds->contains("key.1003"); }));
  screen->mainView->scrollToItem({0, 290});
  QApplication::processEvents();
  ASSERT_FALSE(screen->mainView->cellForItem({0, 3}));
  QTest::mouseClick(screen->scrollToActiveItemButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->cellForItem({0, 3}) != nullptr; }));
  EXPECT_TRUE(screen->mainView->isSelected({0, 3}));
}

}  // namespace
}  // namespace tavrine
