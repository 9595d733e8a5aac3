/*
 * Checks the dialing-code picker at two levels. Two tests drive the adapter alone, on schedulers
 * that run work at once, and read its lists straight after each call. The last test shows the real
 * screen in a window, types a search and presses keys on a row, so it has to wait while work
 * passes between a serial queue and the main thread.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <QLineEdit>
#include <QTest>

#include "Tavrine/ui_kit/ImageAssets.h"
#include "Tavrine/ui_kit/QtMainScheduler.h"
#include "Tavrine/pickers/DialingCodeSelectionViewController.h"
#include "platform/rx/DispatchQueue.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Window.h"
#include "testsupport/QtTestSupport.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
namespace ui = platform::ui;

struct DialingCodePicker : ::testing::Test {
  static void SetUpTestSuite() {
    installQtMainScheduler();
    registerUiKitColors();
    UErrorCode status = U_ZERO_ERROR;
    // Region names and their order follow ICU's default locale, so it is pinned; on a machine with
    // another language the first row need not be AF.
    icu::Locale::setDefault(icu::Locale("en_GB"), status);
  }
  std::shared_ptr<DialingCodeSelectionAdapter> headless(std::optional<std::string> region = "GB") {
    // The immediate schedulers finish loading and searching before the call returns, which is why
    // these tests never wait.
    auto a = std::make_shared<DialingCodeSelectionAdapter>(std::make_shared<TextHighlighterImpl>(),
                                                           rx::ImmediateScheduler::instance(),
                                                           rx::ImmediateScheduler::instance(), region);
    a->loadDialingCodes();
    return a;
  }
  static std::vector<std::string> codes(const DialingCodeSelectionAdapter& a) {
    std::vector<std::string> out;
    for (const auto& r : a.filteredCountryList) out.push_back(r.alpha2Code);
    return out;
  }
};

TEST_F(DialingCodePicker, ListsRegionsByNameWithTheDeviceRegionFirst) {
  auto a = headless();
  ASSERT_TRUE(a->defaultCountryCodeViewModel);
  EXPECT_EQ(a->defaultCountryCodeViewModel->formattedDialingCode(), "+44");
  // Three sections: the device's region (one row), its note (one row), then the full list.
  EXPECT_EQ((std::vector<int>{a->numberOfSections(), a->numberOfRows(0), a->numberOfRows(1)}),
            (std::vector<int>{3, 1, 1}));
  const auto list = codes(*a);
  EXPECT_GT(list.size(), 200u);
  // 001 is the region code for the whole world, which has no place in a list of countries.
  EXPECT_EQ(std::count(list.begin(), list.end(), "001"), 0);
  EXPECT_NE(std::find(list.begin(), list.end(), "GB"), list.end());  // also in its place
  EXPECT_EQ(list.front(), "AF");

  // ZZ stands for an unknown region: the first section and the note are then both empty, and no
  // default row exists.
  auto nowhere = headless("ZZ");
  EXPECT_FALSE(nowhere->defaultCountryCodeViewModel);
  EXPECT_EQ(nowhere->numberOfRows(0), 0);
  EXPECT_EQ(nowhere->numberOfRows(1), 0);
  DialingCodeSelectionViewModel empty;
  EXPECT_EQ(empty.formattedDialingCode(), "");
}

TEST_F(DialingCodePicker, SearchIsAUnionOfNameAndCodeMatches) {
  auto a = headless();
  a->search("44");
  EXPECT_TRUE(a->isInSearchMode);
  EXPECT_EQ(a->numberOfSections(), 1);
  for (const auto& r : a->filteredCountryList) EXPECT_TRUE(r.dialingCode.string.contains("44"));
  EXPECT_NE(std::find(codes(*a).begin(), codes(*a).end(), "GB"), codes(*a).end());
  const auto& gb = *std::find_if(a->filteredCountryList.begin(), a->filteredCountryList.end(),
                                 [](const auto& r) { return r.alpha2Code == "GB"; });
  EXPECT_FALSE(gb.dialingCode.ranges.isEmpty());

  // One word matches a name and the other a code: FRAN brings in FR, 49 brings in DE. Requiring
  // both words to match would lose the two of them.
  a->search("FRAN 49");
  const auto both = codes(*a);
  EXPECT_NE(std::find(both.begin(), both.end(), "FR"), both.end());
  EXPECT_NE(std::find(both.begin(), both.end(), "DE"), both.end());
  // Blank text counts as no search, so the three sections return.
  a->search("   ");
  EXPECT_FALSE(a->isInSearchMode);
  EXPECT_EQ(a->numberOfSections(), 3);
}

TEST_F(DialingCodePicker, ScreenHandsTheTappedRowOverAndCloses) {
  auto generic = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("io.tavrine.scheduler.generic"));
  auto adapter = std::make_shared<DialingCodeSelectionAdapter>(std::make_shared<TextHighlighterImpl>(), generic,
                                                               rx::MainScheduler::instance(), "GB");
  adapter->loadDialingCodes();
  auto screen = std::make_shared<DialingCodeSelectionViewController>(adapter, generic);
  std::vector<DialingCodeSelectionViewModel> chosen;
  screen->countryCodeSelectionObserver = [&](const DialingCodeSelectionViewModel& r) { chosen.push_back(r); };
  screen->presentationStyle = ViewControllerPresentation::viaPageSheet;
  auto host = std::make_shared<ui::ViewController>();
  ui::Window window(host);
  window.makeKeyAndVisible();
  host->present(std::make_shared<ui::NavigationController>(screen), false);
  // Loading runs on the serial queue and the table reloads on the main thread, so the rows appear
  // some time after presenting.
  ASSERT_TRUE(test::waitUntil([&] { return screen->views.table->numberOfVisibleRows() > 200; }));
  test::saveScreenshot(*screen->view()->window(), "dialing-code-picker.png");
  QTest::keyClicks(screen->views.searchBar->field(), "49");
  // The adapter's flag alone is not enough: the table may still show the old rows until its reload
  // has run, and the row fetched next must be a search result.
  ASSERT_TRUE(test::waitUntil([&] { return adapter->isInSearchMode && screen->views.table->numberOfVisibleRows() < 20; }));
  test::saveScreenshot(*screen->view()->window(), "dialing-code-picker-search.png");
  auto* row = dynamic_cast<DialingCodeCell*>(screen->views.table->cellForRowAt({0, 0}));
  ASSERT_TRUE(row);
  row->setFocus();
  QTest::keyClick(row, Qt::Key_Space);
  QTest::keyClick(row, Qt::Key_Space);  // twice within 300 ms: one hand-over, its state before the second tap
  ASSERT_TRUE(test::waitUntil([&] { return !chosen.empty(); }));
  // Leaves time for a surplus hand-over to show up before the count is checked.
  QTest::qWait(100);
  ASSERT_EQ(chosen.size(), 1u);
  // The first press sends false and flips the cell's copy to true; the second sends true, and that
  // is the one delivered.
  EXPECT_TRUE(chosen[0].isSelected);
  EXPECT_TRUE(test::waitUntil([&] { return host->presentedViewController() == nullptr; }));
}

}  // namespace
}  // namespace tavrine
