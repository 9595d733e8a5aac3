// The filter editor as the key list opens it, offscreen: the save-or-close
// choice, a filter composed over the key editor's criteria panels, saved and
// applied; the sort list; scrolling back to the open key.
#include <gtest/gtest.h>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTextDocumentFragment>
#include "Tavrine/filters/screens/CreateFilterViewController.h"
#include "Tavrine/modules/keylist/screens/KeyListFilterPresenter.h"
#include "Tavrine/filters/screens/SortListViewController.h"
#include "Tavrine/batch_translate/rules/CountryAssociation.h"
#include "Tavrine/batch_translate/rules/Translatability.h"
#include "Tavrine/modules/keyeditor/adapters/KeyEditorTestSupport.h"
#include "Tavrine/modules/keyeditor/screens/KeyAttributesViewController.h"
#include "Tavrine/modules/keyeditor/screens/KeyCreatedOrModifiedViewController.h"
#include "Tavrine/modules/keylist/adapters/KeyListTestSupport.h"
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
#include "Tavrine/filters/screens/FilterScreensTestSupport.h"
#include "Tavrine/modules/keyeditor/screens/FilterCriteriaPanels.h"

namespace tavrine {
namespace key_list_filter_screens_tests {
namespace {

namespace rx = platform::rx;
using S = CreateFilterSection;
using platform::strings::localized;
using platform::strings::localizedFormat;
using namespace filter_screens_test;

// ---- screens

struct Screens : ::testing::Test {
  // Shared by the criteria panels of each editor a test opens.
  std::shared_ptr<keyeditor_test::Settings> settings = std::make_shared<keyeditor_test::Settings>();
  rx::BehaviorSubject<std::vector<ProjectMemberViewModel>> members{{}};
  std::shared_ptr<keylist_test::FakeRecords> records = std::make_shared<keylist_test::FakeRecords>();
  std::shared_ptr<ManageKeysAdapter> list;
  std::unique_ptr<ManageKeysViewController> screen;
  KeyListFilterPresenter* presenter = nullptr;
  // Filters passed to the presenter's save callback, in the order they were saved.
  std::vector<FilterViewModel> stored;
  std::vector<SortAndOrder> savedSorts;
  // A BehaviorSubject hands its latest value to a new subscriber, so a sort list opened later
  // still receives the preference set before it.
  rx::BehaviorSubject<SortAndOrder> sortPreference{SortAndOrder{}};

  void SetUp() override {
    // Installed before the main scheduler is fetched, so that the instance handed to the screen
    // below is already backed by Qt.
    installQtMainScheduler();
    const auto main = rx::MainScheduler::instance();
    // Work on this scheduler runs inline, while work on the main one may wait for the event loop.
    // That is why the tests poll with waitUntil instead of checking at once.
    auto now = rx::ImmediateScheduler::instance();
    list = std::make_shared<ManageKeysAdapter>(ManageKeysAdapter::Dependencies{
        now, now, now, records, realApplicator(), std::make_shared<KeySearchUtilsImpl>(),
        std::make_shared<keylist_test::FakeDetector>(), nullptr});
    list->currentProject.id = "p1";
    screen = std::make_unique<ManageKeysViewController>(list, main);
    screen->resize(420, 520);
    screen->viewDidLoad();
    screen->show();
    // The creation times are 100 seconds, then three, four and five days. The filter test cuts
    // between the first and the second, and the sort test relies on settings.title being the
    // newest.
    records->keys.onNext({keyCreatedAt("login.title", 100), keyCreatedAt("login.button", 86400 * 3),
                          keyCreatedAt("home.title", 86400 * 4), keyCreatedAt("settings.title", 86400 * 5)});
    // The editor and the sort list come from factories, so each opening gets a fresh controller
    // wired to this fixture. The save callback keeps the filter and reports at once; a null
    // exception_ptr means it succeeded.
    presenter = new KeyListFilterPresenter(
        *screen, [this] { return makeEditor(); }, [this] { return makeSortList(); },
        [this](const FilterViewModel& f, std::function<void(std::exception_ptr)> done) {
          stored.push_back(f);
          done(nullptr);
        });
    // A fatal failure here keeps the test body from running, so each test can count on four listed
    // rows.
    ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 4; }));
  }

  std::shared_ptr<DateSelectionViewController> datePicker() {
    return std::make_shared<DateSelectionViewController>(rx::MainScheduler::instance(),
                                                         std::make_shared<DateSelectionAdapter>());
  }
  // Both arguments are ignored: whatever is asked for, the panels see the fixture's member list,
  // which starts empty.
  ProjectMembersStream memberStream() {
    return [this](const std::string&, const std::string&) { return members.asObservable(); };
  }
  std::shared_ptr<CreateFilterViewController> makeEditor() {
    const auto main = rx::MainScheduler::instance();
    CreateFilterAdapter::Dependencies d;
    d.serialScheduler = main;
    d.computationScheduler = rx::ImmediateScheduler::instance();
    d.filterApplicator = realApplicator();
    // The editor counts its scope over these keys, not over the list's records. The stream emits
    // one value and completes, so keys pushed into records later do not reach it.
    d.translationKeys = [this](const ProjectViewModel&) { return rx::Observable<std::vector<TranslationKeyViewModel>>::just(keysNow()); };
    d.idGenerator = std::make_shared<Ids>();
    auto adapter = std::make_shared<CreateFilterAdapter>(std::move(d));
    adapter->currentProject.id = "p1";
    adapter->signedInUserId = "u1";
    CreateFilterViewController::Factories f;
    // The panel is described by a factory here and built when the editor asks for it, which is why
    // the filter test waits for keyAttributesVC to become non-null.
    f.keyAttributes = keyAttributesCriteriaPanel([this, main] {
      auto a = std::make_shared<KeyAttributesAdapter>(main, main, settings, memberStream());
      return std::make_shared<KeyAttributesViewController>(a, main, [this] { return datePicker(); });
    });
    f.keyCreation = keyCreationCriteriaPanel([this, main] {
      // The purpose makes this adapter work on the creation date; the test addresses it through
      // the keyCreated sections.
      auto a = std::make_shared<KeyCreatedOrModifiedAdapter>(KeyModifiedViewPurpose::keyCreated, main, main, settings,
                                                             memberStream());
      return std::make_shared<KeyCreatedOrModifiedViewController>(a, main, [this] { return datePicker(); });
    });
    return std::make_shared<CreateFilterViewController>(adapter, main, std::move(f));
  }
  std::shared_ptr<SortListViewController> makeSortList() {
    SortPreferenceStore store;
    store.preference = [this] { return sortPreference.asObservable(); };
    // Stands in for the whole round trip of a stored preference: the choice is recorded for the
    // test, sent back to whoever watches the preference, and pushed to the records so that the
    // list reorders.
    store.save = [this](const SortAndOrder& s) {
      savedSorts.push_back(s);
      sortPreference.onNext(s);
      records->sorting.onNext(s);
    };
    return std::make_shared<SortListViewController>(
        std::make_shared<SortListAdapter>(rx::MainScheduler::instance(), std::move(store)), rx::MainScheduler::instance());
  }
  // Has to match the keys SetUp pushes into records. The editor's count comes from here and the
  // filtered rows from there, so a difference would make the two disagree.
  std::vector<TranslationKeyViewModel> keysNow() {
    return {keyCreatedAt("login.title", 100), keyCreatedAt("login.button", 86400 * 3),
            keyCreatedAt("home.title", 86400 * 4), keyCreatedAt("settings.title", 86400 * 5)};
  }
  std::string listedKey(int row) {
    const auto& s = screen->currentSnapshot();
    // A row past the end gives an empty id, so a list that is too short fails the comparison
    // instead of reading out of bounds.
    return row < static_cast<int>(s.keys.size()) ? s.keys[static_cast<std::size_t>(row)]->id : "";
  }
};

// Runs the three choices through handleSaveAndClose and checks the two observers separately:
// whether the filter was handed on and whether the screen asked to be dismissed.
TEST_F(Screens, SaveOrCloseChoicesReachTheOpener) {
  struct Case {
    SaveAndClose choice;
    bool handedOn, closed;
  };
  for (const Case c : {Case{SaveAndClose::saveOnly, true, false}, Case{SaveAndClose::saveAndClose, true, true},
                       Case{SaveAndClose::closeWithoutSave, false, true}}) {
    // A new editor and new counters for each choice, so a call made by one case cannot be counted
    // in the next. The choice's number is printed on failure to tell the cases apart.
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

// Narrows four keys step by step. "title" drops login.button and leaves three; the date then drops
// login.title, created at 100 seconds, and leaves home.title and settings.title. The count in the
// editor is checked after each step, and the list itself after saving.
TEST_F(Screens, FromTheKeyListAFilterIsComposedSavedAndApplied) {
  QTest::mouseClick(screen->filterButton, Qt::LeftButton);
  auto editor = presenter->filterEditor();
  ASSERT_TRUE(editor);
  editor->view()->window()->resize(1000, 720);
  EXPECT_FALSE(editor->saveButton->isEnabled());  // no name yet
  // The label holds HTML, so its text is reduced to plain text before it is compared with the
  // localized sentence.
  ASSERT_TRUE(test::waitUntil([&] { return QTextDocumentFragment::fromHtml(editor->keysInScopeView->text()).toPlainText().toStdString() == localizedFormat("selected_number_of_keys_for_task", {"4"}); }));

  // The key attributes: the panel opens beside the rows; typing narrows the count.
  editor->mainCollectionView->didSelectItem({int(S::keyAttributes), 0});
  ASSERT_TRUE(test::waitUntil([&] { return editor->keyAttributesVC != nullptr; }));
  // The cast gives null both for a row without a cell and for a cell of another type; the
  // assertion after it catches either before the pointer is used.
  auto* query = dynamic_cast<EntityNameCCell*>(editor->keyAttributesVC->mainCollectionView->cellForItem(
      {int(KeyAttributesSection::keySearchQuery), 0}));
  ASSERT_TRUE(query);
  auto* contains = dynamic_cast<RadioButtonCCell*>(editor->keyAttributesVC->mainCollectionView->cellForItem(
      {int(KeyAttributesSection::keySearchMethods), 2}));
  ASSERT_TRUE(contains);
  // The method is chosen before typing, so the query is already matched as "contains" when the
  // count is awaited. The three keys end in "title" but none of them equals it.
  QTest::mouseClick(contains->clickableArea, Qt::LeftButton);
  QTest::keyClicks(query->entityName->field, "title");
  ASSERT_TRUE(test::waitUntil([&] { return QTextDocumentFragment::fromHtml(editor->keysInScopeView->text()).toPlainText().toStdString() == localizedFormat("selected_number_of_keys_for_task", {"3"}); }));
  QTest::keyClicks(editor->nameField, "Titles");
  // The name was the last thing lacking: the button was disabled at the start, and the criteria
  // alone were not enough to make this check pointless.
  ASSERT_TRUE(test::waitUntil([&] { return editor->saveButton->isEnabled(); }));
  test::saveScreenshot(*editor->view()->window(), "create-filter-key-attributes.png");

  // Created after the second day: the panel of key creation with its date.
  editor->mainCollectionView->didSelectItem({int(S::keyCreation), 0});
  ASSERT_TRUE(test::waitUntil([&] { return editor->keyCreationVC != nullptr; }));
  EXPECT_TRUE(editor->mainCollectionView->isSelected({int(S::keyCreation), 0}));
  // The adapter is driven directly, which leaves the calendar popup out of the test. The reference
  // stays valid while the editor keeps its panel, so it must not be used after saving.
  auto& created = *std::dynamic_pointer_cast<KeyCreatedOrModifiedViewController>(editor->keyCreationVC)->keyCreatedOrModifiedAdapter;
  created.didChooseMethod(FilteringMethod::after, KeyCreatedOrModifiedSection::keyCreatedDateMethods);
  // The limit is 172800 seconds. login.button, at 259200, passes it too but was already dropped by
  // the text query, so both criteria have to hold together for the count to be two.
  created.didChooseDate(Timestamp{86400 * 2, 0});
  ASSERT_TRUE(test::waitUntil([&] { return QTextDocumentFragment::fromHtml(editor->keysInScopeView->text()).toPlainText().toStdString() == localizedFormat("selected_number_of_keys_for_task", {"2"}); }));
  test::saveScreenshot(*editor->view()->window(), "create-filter-key-created.png");

  QTest::mouseClick(editor->saveButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return stored.size() == 1; }));
  EXPECT_EQ(stored[0].name, "Titles");
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 2; }));
  EXPECT_FALSE(presenter->filterEditor());
  // Compared as a set because the order of the rows is not what this test is about.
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
  // isVisibleTo asks whether the button would show if the editor's view were shown, so the check
  // does not depend on the window being on screen.
  EXPECT_TRUE(again->deleteButton->isVisibleTo(again->view()));
  again->closeView(nullptr);
  presenter->clearFilter();
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 4; }));
  EXPECT_FALSE(screen->filterButton->isChecked());
}

// Opens the sort list on a preference of creation date ascending, switches the order, and expects
// one save on closing, followed by the list turning round.
TEST_F(Screens, SortListStoresTheChoiceWhenItClosesAndTheListFollows) {
  EXPECT_EQ(listedKey(0), "home.title");  // by name
  // Sent straight into the subject and not through the store's save, so savedSorts is still empty
  // when the choice is checked below.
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
  // Fatal, because the next line reads the first element. Exactly one entry also shows that
  // closing does not store the choice twice.
  ASSERT_EQ(savedSorts.size(), 1u);
  EXPECT_EQ(savedSorts[0], (SortAndOrder{SortOption::creationDate, OrderOption::descending}));
  // settings.title was created on the fifth day, the latest of the four; under the order by name
  // it was not first.
  ASSERT_TRUE(test::waitUntil([&] { return listedKey(0) == "settings.title"; }));  // newest first
}

TEST_F(Screens, ScrollToActiveItemBringsTheOpenKeyBack) {
  std::vector<TranslationKeyViewModel> many;
  // Starting at 1000 keeps all numbers at four digits, so order by name equals numeric order and
  // row 3 is key.1003. Counting from 0 would put "key.10" before "key.2".
  for (int i = 0; i < 300; ++i) many.push_back(makeKey("key." + std::to_string(1000 + i)));
  records->keys.onNext(many);
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->numberOfItems(0) == 300; }));
  screen->mainView->selectItem({0, 3});
  // Selecting marks the row, while this call reports the choice to the screen as a click would.
  // The test needs both: the active key is awaited next and the mark is checked at the end.
  screen->mainView->didSelectItem({0, 3});
  ASSERT_TRUE(test::waitUntil([&] { return list->activeItemIds->contains("key.1003"); }));
  screen->mainView->scrollToItem({0, 290});
  QApplication::processEvents();
  // Proves that row 3 has really left the view. If its cell still existed, the wait after the
  // click would pass even with a button that does nothing.
  ASSERT_FALSE(screen->mainView->cellForItem({0, 3}));
  QTest::mouseClick(screen->scrollToActiveItemButton, Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([&] { return screen->mainView->cellForItem({0, 3}) != nullptr; }));
  EXPECT_TRUE(screen->mainView->isSelected({0, 3}));
}

}  // namespace
}  // namespace key_list_filter_screens_tests
}  // namespace tavrine
