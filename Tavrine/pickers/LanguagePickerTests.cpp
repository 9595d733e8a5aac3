/*
 * Tests the language picker from three sides: the adapter alone on immediate schedulers, the whole
 * screen in a window driven by key and mouse events, and the language card by itself. The
 * fixture's make() builds an adapter over the shared language provider and records its signals in
 * fixture members, so adapters built within one test add to the same counters. A test gives the
 * adapter its initial selection first, then acts and compares the filtered list, the selected
 * languages or the payload. The screen tests use a serial background queue and the main scheduler,
 * so results arrive later and are polled for with waitUntil.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <QAccessible>
#include <QLabel>
#include <algorithm>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/pickers/LanguageRows.h"
#include "Tavrine/pickers/LanguageSelectionViewController.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
namespace ui = platform::ui;
using P = LanguageSelectionPurpose;
using platform::strings::localized;

// Looks a language up by locale id with at(), so a mistyped id fails at the lookup instead of
// giving an empty language to compare with.
const KnownLanguage& lang(const char* id) { return LanguageProviderImpl::shared().allKnownLanguages().at(id); }

// Settings stub in which a test can drive the selected project and nothing else. The other streams
// are never(), which neither emits nor completes, so code that waited for one of them would get
// nothing.
class ProjectSettings : public UserSettingsProvider {
 public:
  // A behavior relay replays its latest value, so a subscriber gets a default project at once
  // unless the test has accepted another one before.
  rx::BehaviorRelay<ProjectViewModel> project{ProjectViewModel{}};
  rx::Observable<UserViewModel> signedInUser() const override { return rx::Observable<UserViewModel>::never(); }
  rx::Observable<OrganizationViewModel> selectedOrganization() const override {
    return rx::Observable<OrganizationViewModel>::never();
  }
  rx::Observable<ProjectViewModel> selectedProject() const override { return project.asObservable(); }
  rx::Observable<std::map<std::string, OrganizationViewModel>> organizationsById() const override {
    return rx::Observable<std::map<std::string, OrganizationViewModel>>::never();
  }
  rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>> projectsByOrganizationId() const override {
    return rx::Observable<std::map<std::string, std::vector<ProjectViewModel>>>::never();
  }
};

struct LanguagePicker : ::testing::Test {
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
    UErrorCode status = U_ZERO_ERROR;
    // Pins ICU's default locale, so that what ICU names by default comes out in US English
    // whatever the machine is set to. Later tests type and compare English names such as German
    // and French.
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  // Subscribes before handing the adapter out, so signals from its first load are counted too. The
  // subscriptions are kept in the fixture's bag and last as long as the fixture does.
  std::shared_ptr<LanguageSelectionAdapter> make(rx::SchedulerPtr generic, rx::SchedulerPtr uiScheduler) {
    // The provider is a singleton the test does not own, so the shared pointer gets a deleter that
    // does nothing; the default one would delete the singleton with the last adapter.
    auto a = std::make_shared<LanguageSelectionAdapter>(
        std::shared_ptr<const LanguageProvider>(&LanguageProviderImpl::shared(), [](const LanguageProvider*) {}),
        std::make_shared<TextHighlighterImpl>(), std::move(generic), settings, std::move(uiScheduler));
    a->shouldReloadTable.asObservable().subscribe([this](bool) { ++reloads; }).disposed(bag);
    a->deselectPreviouslySelectedCell.asObservable()
        .subscribe([this](const KnownLanguage& l) { cleared.push_back(l.localeId); })
        .disposed(bag);
    a->languageSelectionCompleted.asObservable().subscribe([this](bool) { ++completions; }).disposed(bag);
    return a;
  }
  // Immediate schedulers run the work on the calling thread at once, so a load or a search is
  // finished when the call returns and the next line can check the list.
  std::shared_ptr<LanguageSelectionAdapter> headless() {
    return make(rx::ImmediateScheduler::instance(), rx::ImmediateScheduler::instance());
  }
  // Keeps the order of the list, so comparing the result with a vector checks the order of the
  // rows as well as their content.
  static std::vector<std::string> ids(const LanguageSelectionAdapter& a) {
    std::vector<std::string> out;
    for (const auto& r : a.filteredLanguageList) out.push_back(r.language.localeId);
    return out;
  }
  static bool has(const LanguageSelectionAdapter& a, const char* id) {
    const auto list = ids(a);
    return std::find(list.begin(), list.end(), id) != list.end();
  }

  std::shared_ptr<ProjectSettings> settings = std::make_shared<ProjectSettings>();
  rx::DisposeBag bag;
  int reloads = 0, completions = 0;
  // Locale ids of the rows that a new single choice asks to have unticked, in the order asked.
  std::vector<std::string> cleared;
};

TEST_F(LanguagePicker, CandidatesByPurposeAndExclusion) {
  auto claimed = headless();
  // Here the languages passed in are taken ones and must not be offered. The match is on the whole
  // locale id: en goes, while en_GB, which shares its base language, stays.
  claimed->setInitialSelection(P::baseLanguage, {lang("en"), lang("fr")}, true, std::nullopt);
  claimed->loadData();
  EXPECT_EQ(reloads, 1);
  EXPECT_FALSE(has(*claimed, "en"));
  EXPECT_FALSE(has(*claimed, "fr"));
  EXPECT_TRUE(has(*claimed, "en_GB"));
  const auto list = ids(*claimed);
  // By locale id, not by name; both of each pair are listed.
  for (const char* id : {"en_US", "zh_Hans", "zh_Hant"})
    ASSERT_NE(std::find(list.begin(), list.end(), id), list.end()) << id;
  // The order check means something only because the loop above stops the test when an id is
  // missing: a missing en_US would be end(), which any found position precedes.
  EXPECT_LT(std::find(list.begin(), list.end(), "en_GB"), std::find(list.begin(), list.end(), "en_US"));
  EXPECT_LT(std::find(list.begin(), list.end(), "zh_Hans"), std::find(list.begin(), list.end(), "zh_Hant"));

  auto preselected = headless();
  // With many choices the same argument plays another part: de leaves the list, but because it is
  // already chosen, so it is in selectedLanguagesArray() from the start.
  preselected->setInitialSelection(P::projectLanguages, {lang("de")}, false, std::nullopt);
  preselected->loadData();
  EXPECT_FALSE(has(*preselected, "de"));
  EXPECT_EQ(preselected->selectedLanguagesArray(), std::vector<KnownLanguage>{lang("de")});

  ProjectViewModel project;
  project.baseLanguage = lang("en");
  project.additionalLanguages = {lang("fr"), lang("de")};
  // A file import offers the selected project's languages, so the project has to be in the relay
  // before the load. Its base language en and the additional fr and de, less the de passed in as
  // taken, leave en and fr.
  settings->project.accept(project);
  auto file = headless();
  file->setInitialSelection(P::fileImport, {lang("de")}, true,
                            LanguagePickerRequester{"file-1", "Main.strings", lang("fr"), true});
  file->loadData();
  EXPECT_EQ(ids(*file), (std::vector<std::string>{"en", "fr"}));
  // The fr given with the requester arrives already ticked. It stands at row 1 of section 0,
  // behind en.
  EXPECT_TRUE(file->viewModelAtIndexPath({0, 1}).isSelected);
  EXPECT_EQ(file->payload().requester, "file-1");
}

TEST_F(LanguagePicker, SearchNeedsEveryWordAndKeepsNoEmptyWord) {
  auto a = headless();
  a->setInitialSelection(P::projectLanguages, {}, false, std::nullopt);
  a->loadData();
  const auto all = a->filteredLanguageList.size();
  // The words are split at white space, and the leading, doubled and trailing spaces must not
  // yield empty words. Both remaining words have to match: fr_CA has fr and ca, while fr_FR has
  // only fr and drops out.
  a->applyWithSearchQuery("  fr  ca ");
  EXPECT_TRUE(a->isInSearchMode);
  ASSERT_TRUE(has(*a, "fr_CA"));
  EXPECT_FALSE(has(*a, "fr_FR"));
  // A row that stays in the result must show why: at least one part of its text is marked.
  for (const auto& r : a->filteredLanguageList) EXPECT_FALSE(r.highlightedText.ranges.isEmpty());
  a->applyWithSearchQuery("qqqq");
  EXPECT_TRUE(a->filteredLanguageList.empty());
  // A query of nothing but white space counts as no query. It ends search mode and brings back the
  // full list, compared by the size taken before the first search.
  a->applyWithSearchQuery(" \t");
  EXPECT_FALSE(a->isInSearchMode);
  EXPECT_EQ(a->filteredLanguageList.size(), all);
}

TEST_F(LanguagePicker, SingleChoiceCompletesAndManyDoNot) {
  auto single = headless();
  single->setInitialSelection(P::baseLanguage, {}, true, std::nullopt);
  single->didSelectLanguage(lang("fr"));
  // Choosing de replaces fr. The adapter asks for the row of fr to be cleared, and both choices
  // complete, which gives two completions but a single selected language.
  single->didSelectLanguage(lang("de"));
  EXPECT_EQ(cleared, std::vector<std::string>{"fr"});
  EXPECT_EQ(completions, 2);
  EXPECT_EQ(single->selectedLanguagesArray(), std::vector<KnownLanguage>{lang("de")});

  // The counter is shared by the adapters of the fixture, so the two completions of the single
  // choice are wiped before the multiple choice is checked for none.
  completions = 0;
  auto many = headless();
  many->setInitialSelection(P::projectLanguages, {}, false, std::nullopt);
  many->didSelectLanguage(lang("fr"));
  many->didSelectLanguage(lang("de"));
  many->didDeselectLanguage(lang("fr"));
  EXPECT_EQ(completions, 0);
  EXPECT_EQ(many->selectedLanguagesArray(), std::vector<KnownLanguage>{lang("de")});
}

TEST_F(LanguagePicker, ScreenCompletesABaseLanguageChoiceAndShowsTheFileHint) {
  auto generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  auto adapter = make(generic, rx::MainScheduler::instance());
  auto screen = std::make_shared<LanguageSelectionViewController>(adapter, generic);
  std::vector<LangSelectionPayload> results;
  screen->languageSelectionObserver = [&](const LangSelectionPayload& p) { results.push_back(p); };
  screen->presentationStyle = ViewControllerPresentation::viaPageSheet;
  // The test never calls loadData() itself; the table fills once the screen is shown. The initial
  // selection therefore has to be in place before present().
  adapter->setInitialSelection(P::baseLanguage, {}, true, std::nullopt);
  // A plain controller to present the sheet on. When its presentedViewController() is null again,
  // the sheet has closed.
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.makeKeyAndVisible();
  host->present(std::make_shared<ui::NavigationController>(screen), false);
  // More than 100 rows means that the full list has come back from the queue and been drawn.
  ASSERT_TRUE(test::waitUntil([&] { return screen->views.table->numberOfVisibleRows() > 100; }));
  EXPECT_EQ(screen->views.directions->text().toStdString(), localized("title_select_base_language"));
  EXPECT_TRUE(screen->views.hint->isHidden());
  QTest::keyClicks(screen->views.searchBar->field(), "portug");
  // Search mode alone does not prove that the table has been redrawn, so the wait also asks for
  // the row count to fall from over 100 to under 30 before a cell is taken.
  ASSERT_TRUE(test::waitUntil([&] { return adapter->isInSearchMode && screen->views.table->numberOfVisibleRows() < 30; }));
  auto* first = dynamic_cast<LanguageTCell*>(screen->views.table->cellForRowAt({0, 0}));
  ASSERT_TRUE(first);
  // The cell goes with the screen once the choice closes it.
  const KnownLanguage chosen = first->languageSelectionInfo->language;
  first->setFocus();
  QTest::keyClick(first, Qt::Key_Return);
  test::saveScreenshot(*screen->view()->window(), "language-picker.png");
  // The choice is not delivered within the key press. The list of results is still empty here and
  // fills while the next wait lets events run.
  EXPECT_TRUE(results.empty());
  ASSERT_TRUE(test::waitUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results[0].data, std::vector<KnownLanguage>{chosen});
  EXPECT_EQ(results[0].purpose, P::baseLanguage);
  // A single choice closes the sheet by itself, with no press on Save or Close.
  EXPECT_TRUE(test::waitUntil([&] { return host->presentedViewController() == nullptr; }));

  // The file picker shows the file's name and the hint; Close sends nothing.
  auto fileAdapter = make(generic, rx::MainScheduler::instance());
  auto fileScreen = std::make_shared<LanguageSelectionViewController>(fileAdapter, generic);
  fileScreen->languageSelectionPurpose = P::fileImport;
  // Both screens push into the same vector, so the payload of the first one is still in it when
  // the second is checked.
  fileScreen->languageSelectionObserver = [&](const LangSelectionPayload& p) { results.push_back(p); };
  fileAdapter->setInitialSelection(P::fileImport, {}, true,
                                   LanguagePickerRequester{"f", "Main.strings", std::nullopt, true});
  host->present(std::make_shared<ui::NavigationController>(fileScreen), false);
  ASSERT_TRUE(test::waitUntil([&] { return fileScreen->views.directions->text().contains("Main.strings"); }));
  EXPECT_FALSE(fileScreen->views.hint->isHidden());
  // Calls the handler of Close directly. The count must stay at 1, which is the payload from the
  // base language choice.
  fileScreen->didTapCloseButton(nullptr);
  EXPECT_EQ(results.size(), 1u);
}

// A click on the middle of a row: on its name, which lets the click through to the row.
void clickMiddle(QWidget* row) {
  // childAt() gives the child under the centre, or null where there is none, and then the row
  // itself is clicked. Clicking the child follows the way of a real mouse press, which reaches the
  // row only if the child lets it through.
  QWidget* hit = row->childAt(row->rect().center());
  QWidget* target = hit ? hit : row;
  // The click position is relative to the widget clicked, so the row's centre is converted. For a
  // name that starts 40 pixels into the row, a centre at x 200 becomes x 160.
  QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->mapFrom(row, row->rect().center()));
}

TEST_F(LanguagePicker, AClickTicksARowAndDownLeavesTheSearchForTheList) {
  auto generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  auto adapter = make(generic, rx::MainScheduler::instance());
  auto screen = std::make_shared<LanguageSelectionViewController>(adapter, generic);
  std::vector<LangSelectionPayload> results;
  screen->languageSelectionObserver = [&](const LangSelectionPayload& p) { results.push_back(p); };
  screen->presentationStyle = ViewControllerPresentation::viaPageSheet;
  screen->languageSelectionPurpose = P::projectLanguages;
  adapter->setInitialSelection(P::projectLanguages, {}, false, std::nullopt);
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.makeKeyAndVisible();
  host->present(std::make_shared<ui::NavigationController>(screen), false);
  ASSERT_TRUE(test::waitUntil([&] { return screen->views.table->numberOfVisibleRows() > 100; }));
  QTest::keyClicks(screen->views.searchBar->field(), "german");
  ASSERT_TRUE(test::waitUntil([&] { return adapter->isInSearchMode && screen->views.table->numberOfVisibleRows() < 30; }));
  // Down from the field: the first row has the focus.
  QTest::keyClick(screen->views.searchBar->field(), Qt::Key_Down);
  auto row = [&](int i) { return dynamic_cast<LanguageTCell*>(screen->views.table->cellForRowAt({0, i})); };
  // The cast gives null both for a missing cell and for one of another type, so this stops the
  // test before either row is used.
  ASSERT_TRUE(row(0) && row(1));
  EXPECT_TRUE(row(0)->hasFocus());
  // Copied now, while the row is at hand, to be looked for in the saved payload at the end.
  const KnownLanguage firstLanguage = row(0)->languageSelectionInfo->language;
  // The mouse ticks rows wherever it lands on them, the name included; a second click
  // unticks. (A tick may draw the rows anew: each click takes the row shown then.)
  auto clickRow = [&](int i, std::size_t chosen) {
    // Lets events run for 100 ms, so a redraw begun by the previous click can finish before the
    // row is looked up. The second parameter is the total expected after the click, not the
    // change.
    QTest::qWait(100);
    ASSERT_TRUE(row(i));
    clickMiddle(row(i));
    ASSERT_TRUE(test::waitUntil([&] { return adapter->selectedLanguagesArray().size() == chosen; }))
        << "row " << i << ": " << adapter->selectedLanguagesArray().size() << " chosen";
  };
  // Row 1 is ticked, unticked and ticked again. The totals 1, 2, 1, 2 show that a second click
  // takes away just the language it hit and leaves row 0 chosen.
  clickRow(0, 1);
  clickRow(1, 2);
  clickRow(1, 1);
  clickRow(1, 2);
  test::saveScreenshot(*screen->view()->window(), "language-picker-clicked.png");
  // A screen reader hears the rows as check boxes, the ticked ones checked; Space unticks.
  for (int i : {0, 1, 2}) {
    QAccessibleInterface* told = QAccessible::queryAccessibleInterface(row(i));
    ASSERT_TRUE(told);
    EXPECT_TRUE(told->state().checkable) << i;
    EXPECT_EQ(told->state().checked, i < 2) << i;
  }
  row(1)->setFocus();
  QTest::keyClick(row(1), Qt::Key_Space);
  ASSERT_TRUE(test::waitUntil([&] { return adapter->selectedLanguagesArray().size() == 1; }));
  EXPECT_FALSE(QAccessible::queryAccessibleInterface(row(1))->state().checked);
  // Undoes the Space, so that two languages are chosen again when Save is clicked.
  clickRow(1, 2);
  QPushButton* save = screen->macStyleBottomBar->primaryButton;
  ASSERT_TRUE(save && save->isEnabled());
  clickMiddle(save);
  ASSERT_TRUE(test::waitUntil([&] { return !results.empty(); }));
  // Two languages in the very first payload also show that no tick was sent on its own before
  // Save; that payload would have held one.
  EXPECT_EQ(results[0].data.size(), 2u);
  EXPECT_NE(std::find(results[0].data.begin(), results[0].data.end(), firstLanguage), results[0].data.end());
}

// Tab walks the picker as it reads: the search field, the list (its current row, one stop), Close,
// Save, and round again; Backtab the other way. Each stop is what a screen reader hears.
TEST_F(LanguagePicker, TabReachesTheListInItsPlaceAndItsCurrentRow) {
  auto generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  auto adapter = make(generic, rx::MainScheduler::instance());
  auto screen = std::make_shared<LanguageSelectionViewController>(adapter, generic);
  screen->presentationStyle = ViewControllerPresentation::viaPageSheet;
  screen->languageSelectionPurpose = P::projectLanguages;
  adapter->setInitialSelection(P::projectLanguages, {}, false, std::nullopt);
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.makeKeyAndVisible();
  host->present(std::make_shared<ui::NavigationController>(screen), false);
  ASSERT_TRUE(test::waitUntil([&] { return screen->views.table->numberOfVisibleRows() > 100; }));
  QLineEdit* search = screen->views.searchBar->field();
  QWidget* sheet = screen->view()->window();
  sheet->activateWindow();
  // press() sends its keys to the application's focus widget, and there may be none while no
  // window is active, so the test cannot go on without this.
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
  search->setFocus(Qt::OtherFocusReason);
  QTest::keyClicks(search, "german");
  ASSERT_TRUE(test::waitUntil([&] { return adapter->isInSearchMode && screen->views.table->numberOfVisibleRows() < 30; }));
  auto row = [&](int i) { return screen->views.table->cellForRowAt({0, i}); };
  QPushButton* save = screen->macStyleBottomBar->primaryButton;
  // Started after the search has been typed, so the log begins with the Tab into the list.
  test::AccessibleEventLog log;
  // Sends the key to whatever has the focus and returns what has it afterwards, so each step of
  // the walk starts where the one before ended.
  const auto press = [&](Qt::Key key) {
    QTest::keyClick(QApplication::focusWidget(), key);
    return QApplication::focusWidget();
  };
  // Null stands for no focus event logged yet, so a comparison with a row fails instead of
  // crashing.
  const auto told = [&] { return log.lastFocus() ? log.lastFocus()->object : nullptr; };
  ASSERT_EQ(press(Qt::Key_Tab), row(0)) << "Tab from the search goes into the list";
  EXPECT_EQ(told(), row(0));
  EXPECT_EQ(log.lastFocus()->role, QAccessible::ListItem);
  // Down moves within the list and makes row 2 the current row, the one that Backtab has to come
  // back to below.
  EXPECT_EQ(press(Qt::Key_Down), row(1));
  EXPECT_EQ(press(Qt::Key_Down), row(2));
  // A single Tab leaves the list from whichever row is current. Close is recognised as a push
  // button other than Save, and the pointer is kept for the way back.
  QWidget* close = press(Qt::Key_Tab);
  ASSERT_TRUE(qobject_cast<QPushButton*>(close) && close != save) << "Tab from the list goes to Close";
  EXPECT_EQ(press(Qt::Key_Tab), save);
  EXPECT_EQ(press(Qt::Key_Tab), search) << "after Save, round to the search, not into the rows";
  EXPECT_EQ(told(), search);
  EXPECT_EQ(press(Qt::Key_Backtab), save);
  EXPECT_EQ(press(Qt::Key_Backtab), close);
  EXPECT_EQ(press(Qt::Key_Backtab), row(2)) << "Backtab from Close comes back to the current row";
  EXPECT_EQ(told(), row(2));
  EXPECT_EQ(press(Qt::Key_Backtab), search);
  test::saveScreenshot(*sheet, "language-picker-tab-order.png");
}

// A new search's result is entered on its first row, as the first list was, not at the
// place the current row had in the result before; a screen reader hears that row.
TEST_F(LanguagePicker, ANewSearchIsEnteredOnItsFirstRow) {
  auto generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  auto adapter = make(generic, rx::MainScheduler::instance());
  auto screen = std::make_shared<LanguageSelectionViewController>(adapter, generic);
  screen->presentationStyle = ViewControllerPresentation::viaPageSheet;
  screen->languageSelectionPurpose = P::projectLanguages;
  adapter->setInitialSelection(P::projectLanguages, {}, false, std::nullopt);
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.makeKeyAndVisible();
  host->present(std::make_shared<ui::NavigationController>(screen), false);
  ASSERT_TRUE(test::waitUntil([&] { return screen->views.table->numberOfVisibleRows() > 100; }));
  QLineEdit* search = screen->views.searchBar->field();
  QWidget* sheet = screen->view()->window();
  sheet->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
  search->setFocus(Qt::OtherFocusReason);
  const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
    QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    return QApplication::focusWidget();
  };
  const auto row = [&](int i) { return dynamic_cast<LanguageTCell*>(screen->views.table->cellForRowAt({0, i})); };
  // Types the text and waits until the first row carries the expected language. Search mode alone
  // would not do for the second search, since the first one has already switched it on.
  const auto searchFor = [&](const char* text, const char* first) {
    QTest::keyClicks(search, text);
    return test::waitUntil([&] {
      return adapter->isInSearchMode && row(0) && row(0)->languageSelectionInfo &&
             row(0)->languageSelectionInfo->language.localizedName == first;
    });
  };
  ASSERT_TRUE(searchFor("German", "German"));
  ASSERT_EQ(press(Qt::Key_Tab), row(0));
  // Makes row 1 the current row of the German result, so an entry that kept the old place would
  // land on row 1 of the next result and be noticed.
  ASSERT_EQ(press(Qt::Key_Down), row(1));
  ASSERT_EQ(press(Qt::Key_Backtab), search);
  // Selects the old text, so that typing replaces it; without this the field would read
  // GermanFrench.
  press(Qt::Key_A, Qt::ControlModifier);
  ASSERT_TRUE(searchFor("French", "French"));
  // The new result needs a second row too. With one row, landing on the first would prove nothing.
  ASSERT_TRUE(row(1));
  // Started only now, so the log holds what a single Tab causes and the count of focus events can
  // be checked to be exactly 1.
  test::AccessibleEventLog log;
  EXPECT_EQ(press(Qt::Key_Tab), row(0)) << "entered on the first match";
  ASSERT_TRUE(log.lastFocus());
  EXPECT_EQ(log.lastFocus()->object, row(0));
  EXPECT_EQ(log.lastFocus()->name.toStdString(), row(0)->accessibleName().toStdString());
  EXPECT_TRUE(log.lastFocus()->name.startsWith("French")) << log.lastFocus()->name.toStdString();
  EXPECT_EQ(log.focusEvents().size(), 1u);
  test::saveScreenshot(*sheet, "language-picker-new-search-first-row.png");
}

// The rows told as they show are not ticks: only a row the user ticks or unticks is heard changing.
TEST_F(LanguagePicker, OnlyARowTickedByTheUserIsToldChanging) {
  auto generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  auto adapter = make(generic, rx::MainScheduler::instance());
  auto screen = std::make_shared<LanguageSelectionViewController>(adapter, generic);
  screen->presentationStyle = ViewControllerPresentation::viaPageSheet;
  screen->languageSelectionPurpose = P::projectLanguages;
  adapter->setInitialSelection(P::projectLanguages, {}, false, std::nullopt);
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.makeKeyAndVisible();
  // Created before the sheet is presented, so that changes told while the rows are first drawn are
  // caught as well.
  test::AccessibleEventLog log;
  host->present(std::make_shared<ui::NavigationController>(screen), false);
  ASSERT_TRUE(test::waitUntil([&] { return screen->views.table->numberOfVisibleRows() > 100; }));
  // Collects the names of picker rows whose state was told as changed. The cast leaves out state
  // changes of other widgets.
  const auto ticks = [&] {
    std::vector<QString> told;
    for (const auto& t : log.all())
      if (t.type == QAccessible::StateChanged && dynamic_cast<LanguageTCell*>(t.object)) told.push_back(t.name);
    return told;
  };
  EXPECT_TRUE(ticks().empty()) << ticks().size() << " rows told as ticked or unticked as they showed";
  QWidget* row = screen->views.table->cellForRowAt({0, 3});
  ASSERT_TRUE(row);
  row->setFocus(Qt::TabFocusReason);
  QTest::keyClick(row, Qt::Key_Space);
  ASSERT_TRUE(test::waitUntil([&] { return adapter->selectedLanguagesArray().size() == 1; }));
  // One tick must give one event. Rows told again by a redraw after the tick would raise the
  // count.
  ASSERT_EQ(ticks().size(), 1u);
  EXPECT_EQ(ticks().front(), QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name));
}

TEST(LanguageCardTest, ImageAndRemovalFollowTheWorkflow) {
  // Writes each call as a verb and a locale id into one vector, so a single comparison checks what
  // was called, for which language and in which order.
  struct Recorder : EntityInteractionDelegate2 {
    std::vector<std::string> calls;
    void didSelectEntity(const ui::AnyHashable& e, EntityType) override {
      calls.push_back("select " + e.as<KnownLanguage>()->localeId);
    }
    void didRequestToRemoveEntity(const ui::AnyHashable& e, EntityType) override {
      calls.push_back("remove " + e.as<KnownLanguage>()->localeId);
    }
  };
  // The card holds its delegate weakly, so the test has to keep this pointer for as long as it
  // expects calls.
  auto recorder = std::make_shared<Recorder>();
  LanguageCCell card;
  UiState linked{false, ViewWorkflow::createLinkedEntity, UserInteractionStatus::interactionEnabled, std::nullopt, true};
  card.configure(lang("fr"), linked, recorder);
  // A remove mark to click, and the same in the context menu.
  EXPECT_EQ(card.multiPurposeButton->imageName(), "icon_delete_reversed");
  EXPECT_TRUE(card.offersRemoveCommand());
  // Gives the card a size and shows it, so that the button is laid out before its centre is
  // clicked.
  card.resize(240, 40);
  card.show();
  QTest::mouseClick(card.multiPurposeButton, Qt::LeftButton, {}, card.multiPurposeButton->rect().center());
  linked.userInteractionStatus = UserInteractionStatus::insufficientPermissions;
  // Configures the same card again, now without permission. Both ways to remove must go, the image
  // and the menu command, even though the earlier call had set them up.
  card.configure(lang("fr"), linked, recorder);
  EXPECT_FALSE(card.offersRemoveCommand());
  EXPECT_FALSE(card.multiPurposeButton->hasImage());

  UiState filter{true, ViewWorkflow::filterCreation, UserInteractionStatus::interactionEnabled, std::nullopt, true};
  card.configure(lang("de"), filter, recorder);
  EXPECT_EQ(card.multiPurposeButton->imageName(), "icon_selected_circle");
  EXPECT_FALSE(card.isLanguageSelected);  // the filter card keeps its own value
  // The card flips its own value from false to true, although the circle was already drawn as
  // selected, and reports the language as the second call.
  QTest::mouseClick(card.cardBackground, Qt::LeftButton);
  EXPECT_TRUE(card.isLanguageSelected);
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"remove fr", "select de"}));
}

}  // namespace
}  // namespace tavrine
