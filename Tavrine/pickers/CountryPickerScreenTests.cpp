/*
 * Drives the real country screen in a window, from taps, keys and typed searches to the countries
 * it reports. The fixture joins an adapter, which holds the list and the choices, to a view
 * controller, which shows them and calls countrySelectionObserver; each test changes the request
 * if it needs to, calls present() and then acts on rows. List work goes through a background
 * queue, so tests wait for a condition before they read the table. The last test needs no screen:
 * it clicks a single cell and records what its delegate hears.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/pickers/CountryRows.h"
#include "Tavrine/pickers/CountrySelectionViewController.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

// Tests must call present() themselves: until then there is no window and the request in the
// adapter can still be changed.
struct CountryPickerScreen : ::testing::Test {
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
    UErrorCode status = U_ZERO_ERROR;
    // Names, and with them the sort order and search results, depend on the locale; the search for
    // "united" needs English names on every machine.
    icu::Locale::setDefault(icu::Locale("en_US"), status);
  }
  void SetUp() override {
    // The provider is a shared object that this pointer does not own, so the deleter does nothing;
    // the default one would delete it after the first test.
    adapter = std::make_shared<CountrySelectionAdapter>(
        std::shared_ptr<const LegacyCountryProvider>(&LegacyCountryProviderImpl::shared(),
                                                     [](const LegacyCountryProvider*) {}),
        std::make_shared<TextHighlighterImpl>(), generic, rx::MainScheduler::instance());
    screen = std::make_shared<CountrySelectionViewController>(adapter, generic);
    screen->countrySelectionObserver = [this](const std::vector<TavrineCountry>& chosen) { reports.push_back(chosen); };
    screen->presentationStyle = ViewControllerPresentation::viaPageSheet;
  }
  // Shows the screen inside a navigation controller presented by a plain host, so that closing can
  // be seen as the host no longer presenting anything.
  void present() {
    host = std::make_shared<ui::ViewController>();
    window = std::make_unique<ui::Window>(host);
    window->resize(480, 640);
    window->makeKeyAndVisible();
    nav = std::make_shared<ui::NavigationController>(screen);
    host->present(nav, false);
    // The Worldwide row can be counted before the list is loaded, so waiting for just one row
    // could end too early. More than 200 rows means the countries themselves have arrived.
    ASSERT_TRUE(test::waitUntil([&] { return screen->mainView && screen->mainView->numberOfVisibleRows() > 200; }));
  }
  // Null when the table has no cell at that path, or a cell of another kind such as a note.
  CountryRow* row(ui::IndexPath p) { return dynamic_cast<CountryRow*>(screen->mainView->cellForRowAt(p)); }
  // Gives the row within section 2, or -1 if the list lacks the code. A search changes the list,
  // so a number found before it must not be used after it.
  int rowOf(const char* alpha2) {
    for (std::size_t i = 0; i < adapter->filteredCountryList.size(); ++i)
      if (adapter->filteredCountryList[i].country.alpha2Code == alpha2) return static_cast<int>(i);
    return -1;
  }

  // Runs work on a serial queue of its own, away from the GUI thread.
  rx::SchedulerPtr generic =
      rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  std::shared_ptr<CountrySelectionAdapter> adapter;
  std::shared_ptr<CountrySelectionViewController> screen;
  std::shared_ptr<ui::ViewController> host;
  std::shared_ptr<ui::NavigationController> nav;
  std::unique_ptr<ui::Window> window;
  // One entry for each report, holding all countries of that report, so its size tells "saved
  // once" from "saved twice".
  std::vector<std::vector<TavrineCountry>> reports;
};

TEST_F(CountryPickerScreen, MultipleChoiceSavesOnceAndSearchNarrows) {
  present();
  EXPECT_EQ(screen->countrySelectionDirections->text().toStdString(), localized("title_select_one_or_more_countries"));
  auto* france = row({2, rowOf("FR")});
  ASSERT_TRUE(france);
  france->didTapOnThisCountry();
  // Keyboard: focus a row, Space chooses it.
  auto* germany = row({2, rowOf("AF")});
  germany->setFocus();
  // The key takes the keyboard's way to the same choice as the direct tap on France, which is why
  // two countries are chosen afterwards.
  QTest::keyClick(germany, Qt::Key_Space);
  EXPECT_EQ(adapter->formSelectedCountries.size(), 2u);
  EXPECT_FALSE(germany->selectedStatus->isHidden());
  test::saveScreenshot(*screen->view()->window(), "country-picker.png");

  QTest::keyClicks(screen->searchBar->field(), "united");
  // Two waits, because the adapter and the table change at different moments: first the search
  // takes effect, then the table shows it. While searching, the Worldwide row and the notes are
  // gone, so the visible rows must equal the filtered list.
  ASSERT_TRUE(test::waitUntil([&] { return adapter->isInSearchMode; }));
  ASSERT_TRUE(test::waitUntil([&] {
    return screen->mainView->numberOfVisibleRows() == static_cast<int>(adapter->filteredCountryList.size());
  }));
  EXPECT_GE(adapter->filteredCountryList.size(), 3u);
  for (const auto& r : adapter->filteredCountryList) EXPECT_NE(r.country.localizedName.find("United"), std::string::npos);
  EXPECT_FALSE(screen->mainView->cellForRowAt({0, 0}));  // no worldwide row while searching
  test::saveScreenshot(*screen->view()->window(), "country-picker-search.png");
  EXPECT_TRUE(reports.empty());
  screen->didTapSaveAndDismissButton();
  ASSERT_EQ(reports.size(), 1u);
  // Both chosen countries are reported although neither matches "united": the choices are kept
  // apart from the filtered list.
  EXPECT_EQ(reports[0].size(), 2u);
}

TEST_F(CountryPickerScreen, AutoDismissReportsTheOneChoiceAndCloses) {
  // Set before present(), so that the directions, the sections and the taps all follow the changed
  // request.
  adapter->countrySelectionConfig.canMultiSelect = false;
  adapter->countrySelectionConfig.autoDismiss = true;
  adapter->countrySelectionConfig.shouldShowWorldWide = false;
  present();
  EXPECT_EQ(screen->countrySelectionDirections->text().toStdString(), localized("title_select_single_country"));
  row({2, rowOf("JP")})->didTapOnThisCountry();
  // The tap returns before anything is reported; the wait below lets the delay pass.
  EXPECT_TRUE(reports.empty());  // not before the delay
  ASSERT_TRUE(test::waitUntil([&] { return !reports.empty(); }));
  EXPECT_EQ(reports[0], std::vector<TavrineCountry>{LegacyCountryProviderImpl::shared().countryByAlpha2("JP")});
  EXPECT_TRUE(test::waitUntil([&] { return host->presentedViewController() == nullptr; }));
}

TEST_F(CountryPickerScreen, CloseReportsNothing) {
  present();
  // The tap marks a country, so an empty report shows that closing drops a real choice.
  row({2, 0})->didTapOnThisCountry();
  screen->didTapCloseButton(nullptr);
  EXPECT_TRUE(reports.empty());
}

TEST(CountryRowTest, TapsFollowTheModel) {
  struct Recorder : SingleCountrySelectionDelegate {
    std::vector<std::string> calls;
    void didSelectCountry(const TavrineCountry& c) override { calls.push_back("select " + c.alpha2Code); }
    void didDeselectCountry(const TavrineCountry& c) override { calls.push_back("deselect " + c.alpha2Code); }
    void didRequestToModifyCountries() override { calls.push_back("modify"); }
  };
  // The cell keeps its delegate weakly, so this pointer has to stay alive for the clicks to be
  // recorded.
  auto recorder = std::make_shared<Recorder>();
  const auto& fr = LegacyCountryProviderImpl::shared().countryByAlpha2("FR");
  CountryTCell cell;
  cell.resize(300, 34);
  // Aims at contentView, since configure() attaches the tap there and not to the cell.
  auto click = [&] { QTest::mouseClick(cell.contentView, Qt::LeftButton, {}, cell.contentView->rect().center()); };
  // The third argument lets the row be chosen, and the sixth makes a tap ask for a change of the
  // list instead.
  cell.configure(CountrySelectionViewModel::make(fr, false, true, false, std::nullopt, false,
                                                 UserInteractionStatus::interactionEnabled),
                 recorder);
  // The recorder marks nothing itself. The first click sets isSelected in the cell's own model,
  // and that alone turns the second click into a deselection.
  click();
  click();
  EXPECT_EQ(recorder->calls, (std::vector<std::string>{"select FR", "deselect FR"}));
  // Reuse leaves no recogniser behind; a locked row and a plain row ignore taps.
  cell.prepareForReuse();
  cell.configure(CountrySelectionViewModel::make(fr, false, true, false, std::nullopt, false,
                                                 UserInteractionStatus::insufficientPermissions),
                 recorder);
  click();
  cell.prepareForReuse();
  cell.configure(CountrySelectionViewModel::make(fr, false, false, false, std::nullopt, false,
                                                 UserInteractionStatus::interactionEnabled),
                 recorder);
  click();
  // Still the two calls from the first model: neither the locked row nor the plain one added a
  // call.
  EXPECT_EQ(recorder->calls.size(), 2u);
  cell.prepareForReuse();
  cell.configure(CountrySelectionViewModel::make(fr, false, false, false, std::nullopt, true,
                                                 UserInteractionStatus::interactionEnabled),
                 recorder);
  click();
  EXPECT_EQ(recorder->calls.back(), "modify");
  EXPECT_FALSE(countryFlagImage("_W").isNull());
  EXPECT_FALSE(countryFlagImage("FR").isNull());
}

}  // namespace
}  // namespace tavrine
