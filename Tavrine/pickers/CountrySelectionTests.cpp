/*
 * Tests the country list's logic without any widgets. The adapter loads and filters countries,
 * answers for four sections (0 the Worldwide row, 1 its note, 2 the countries, 3 the roster's
 * note) and holds the choices; the fixture counts what it emits: reloads, rows to unmark and
 * dismissals. Immediate schedulers run the work inside the call, so results can be checked on the
 * next line. The request is set before loadData(), and searches and choices follow.
 */
#include <gtest/gtest.h>
#include <unicode/locid.h>

#include <algorithm>

#include "Tavrine/pickers/adapters/CountrySelectionAdapter.h"
#include "platform/rx/Scheduler.h"
#include "platform/strings/Strings.h"

namespace tavrine {
namespace {

namespace rx = platform::rx;
using IndexPath = platform::ui::IndexPath;

// Subscribes before any test loads data, so no reload, unmark or dismissal goes uncounted.
struct CountryPicker : ::testing::Test {
  void SetUp() override {
    UErrorCode status = U_ZERO_ERROR;
    icu::Locale::setDefault(icu::Locale("en_US"), status);
    // The provider pointer does not own the shared table, hence the empty deleter.
    adapter = std::make_shared<CountrySelectionAdapter>(
        std::shared_ptr<const LegacyCountryProvider>(&countries, [](const LegacyCountryProvider*) {}),
        std::make_shared<TextHighlighterImpl>(), rx::ImmediateScheduler::instance(), rx::ImmediateScheduler::instance());
    adapter->shouldReloadTable.asObservable().subscribe([this](bool) { ++reloads; }).disposed(bag);
    // Keeps only the path of each event. The tests read it as a row that must lose its mark
    // because another choice replaced it.
    adapter->countrySelectionSubject.asObservable()
        .subscribe([this](const std::pair<IndexPath, bool>& p) { unmarked.push_back(p.first); })
        .disposed(bag);
    adapter->dismissView.asObservable().subscribe([this](bool) { ++dismissals; }).disposed(bag);
  }
  const TavrineCountry& byCode(const char* alpha2) { return countries.countryByAlpha2(alpha2); }
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& row : adapter->filteredCountryList) out.push_back(row.country.localizedName);
    return out;
  }
  // The index is also the row in section 2; -1 means that the current search or roster leaves the
  // country out.
  int rowOf(const char* alpha2) {
    for (std::size_t i = 0; i < adapter->filteredCountryList.size(); ++i)
      if (adapter->filteredCountryList[i].country.alpha2Code == alpha2) return static_cast<int>(i);
    return -1;
  }

  const LegacyCountryProviderImpl& countries = LegacyCountryProviderImpl::shared();
  std::shared_ptr<CountrySelectionAdapter> adapter;
  // Declared after the adapter and so destroyed before it, which ends the subscriptions first.
  rx::DisposeBag bag;
  int reloads = 0, dismissals = 0;
  std::vector<IndexPath> unmarked;
};

TEST_F(CountryPicker, LoadsSortedAndCountsSectionsByRequest) {
  EXPECT_EQ(adapter->numberOfRows(0), 1);  // counted from the request before loading
  // Country rows exist only once loaded, unlike the Worldwide row, which follows from the request
  // alone.
  EXPECT_EQ(adapter->numberOfRows(2), 0);
  adapter->loadData();
  EXPECT_EQ(reloads, 1);
  ASSERT_EQ(adapter->filteredCountryList.size(), 249u);
  const auto list = names();
  // Accents and case do not count: Åland sorts among the A names.
  const auto aland = std::find(list.begin(), list.end(), byCode("AX").localizedName) - list.begin();
  // Sorted by bytes, "Å" would come after "Z", as its first UTF-8 byte is 0xC3. Read as a plain A,
  // "Aland" precedes "Albania" at the fourth letter.
  EXPECT_LT(aland, std::find(list.begin(), list.end(), "Albania") - list.begin());
  EXPECT_EQ(list.front(), "Afghanistan");
  EXPECT_EQ((std::vector<int>{adapter->numberOfRows(0), adapter->numberOfRows(1), adapter->numberOfRows(3)}),
            (std::vector<int>{1, 1, 0}));
  const auto note = adapter->viewModelAtIndexPath({1, 0});
  EXPECT_EQ(std::get<FooterViewModel>(note).callout, platform::strings::localized("info_about_worldwide_selection"));

  // A roster with its note, and no worldwide row.
  auto rostered = std::make_shared<CountrySelectionAdapter>(adapter->countryProvider, adapter->textHighlighter,
                                                            rx::ImmediateScheduler::instance(),
                                                            rx::ImmediateScheduler::instance());
  rostered->countrySelectionConfig.shouldShowWorldWide = false;
  // Three roster entries give two country rows: Worldwide is never listed among the countries, and
  // with shouldShowWorldWide off it has no row in section 0 either.
  rostered->countrySelectionConfig.countryRoster = {byCode("FR"), byCode("DE"), TavrineCountry::worldwide()};
  rostered->countrySelectionConfig.rosterJustification = "Only where we sell";
  rostered->loadData();
  ASSERT_EQ(rostered->filteredCountryList.size(), 2u);
  EXPECT_EQ(rostered->filteredCountryList[0].country.alpha2Code, "FR");
  // Without the Worldwide row its note goes too, while the roster's note now fills section 3.
  EXPECT_EQ((std::vector<int>{rostered->numberOfRows(0), rostered->numberOfRows(1), rostered->numberOfRows(3)}),
            (std::vector<int>{0, 0, 1}));
}

TEST_F(CountryPicker, SearchMatchesAnyTermHighlightsAndHidesTheNotes) {
  adapter->countrySelectionConfig.rosterJustification = "note";
  adapter->loadData();
  adapter->search("fr  ger");  // two spaces: no empty term that hides every row
  EXPECT_TRUE(adapter->isInSearchMode);
  // Terms match anywhere in a name, and one match is enough: "fr" is in France and South Africa,
  // "ger" in Germany, Algeria and Nigeria. Italy has neither.
  for (const char* code : {"FR", "DE", "DZ", "NG", "ZA"}) EXPECT_GE(rowOf(code), 0) << code;
  EXPECT_LT(rowOf("IT"), 0);
  // Section 3 is empty although a roster note is set: a search hides the notes and the Worldwide
  // row whatever the request says.
  EXPECT_EQ((std::vector<int>{adapter->numberOfRows(0), adapter->numberOfRows(1), adapter->numberOfRows(3)}),
            (std::vector<int>{0, 0, 0}));
  const auto& germany = adapter->filteredCountryList[static_cast<std::size_t>(rowOf("DE"))];
  EXPECT_FALSE(germany.highlightedText.ranges.isEmpty());
  // A row with highlighted matches is not equal to a freshly made one without match ranges.
  EXPECT_NE(germany, CountrySelectionViewModel::make(germany.country, false, true, false, std::nullopt, false,
                                                     UserInteractionStatus::interactionEnabled));

  // Blanks alone count as no search, so the full list and the roster's note come back.
  adapter->search(" \t ");
  EXPECT_FALSE(adapter->isInSearchMode);
  EXPECT_EQ(adapter->filteredCountryList.size(), 249u);
  EXPECT_EQ(adapter->numberOfRows(3), 1);
}

TEST_F(CountryPicker, SingleChoiceReplacesAndAutoDismisses) {
  adapter->countrySelectionConfig.canMultiSelect = false;
  adapter->countrySelectionConfig.autoDismiss = true;
  adapter->loadData();
  // The first choice replaces nothing and so unmarks nothing; the second unmarks France. Each of
  // the two asks for dismissal, which gives one unmark and two dismissals.
  adapter->didSelectCountry(byCode("FR"));
  adapter->didSelectCountry(byCode("DE"));
  ASSERT_EQ(unmarked.size(), 1u);
  EXPECT_EQ(unmarked[0], (IndexPath{2, rowOf("FR")}));
  EXPECT_EQ(adapter->selectedCountriesArray(), std::vector<TavrineCountry>{byCode("DE")});
  EXPECT_EQ(dismissals, 2);
  // The model is built again from the stored choices, so a row scrolled back into view still shows
  // its mark.
  const auto row = std::get<CountrySelectionViewModel>(adapter->viewModelAtIndexPath({2, rowOf("DE")}));
  EXPECT_TRUE(row.isSelected);

  // A chosen country hidden by a search is dropped without an unmark.
  adapter->search("ital");
  unmarked.clear();
  // Germany is still chosen here but has no row among the results for "ital", so there is no path
  // to send. The choice itself must be replaced all the same.
  adapter->didSelectCountry(byCode("IT"));
  EXPECT_TRUE(unmarked.empty());
  EXPECT_EQ(adapter->selectedCountriesArray(), std::vector<TavrineCountry>{byCode("IT")});
  // Taking back the only choice is allowed and leaves none.
  adapter->didDeselectCountry(byCode("IT"));
  EXPECT_TRUE(adapter->selectedCountriesArray().empty());
}

TEST_F(CountryPicker, WorldwideAndCountriesExcludeEachOther) {
  adapter->loadData();
  // The default request allows several choices, so these three add up without unmarking one
  // another.
  for (const char* code : {"FR", "DE", "IT"}) adapter->didSelectCountry(byCode(code));
  EXPECT_EQ(adapter->selectedCountriesArray().size(), 3u);
  EXPECT_TRUE(unmarked.empty());
  adapter->didSelectCountry(TavrineCountry::worldwide());
  // One unmark for each of the three countries that Worldwide replaces.
  EXPECT_EQ(unmarked.size(), 3u);
  EXPECT_EQ(adapter->selectedCountriesArray(), std::vector<TavrineCountry>{TavrineCountry::worldwide()});
  EXPECT_TRUE(std::get<CountrySelectionViewModel>(adapter->viewModelAtIndexPath({0, 0})).isSelected);
  unmarked.clear();
  adapter->didSelectCountry(byCode("ES"));
  // The other way round: a single country takes the mark off the Worldwide row, the only row of
  // section 0.
  EXPECT_EQ(unmarked, std::vector<IndexPath>{(IndexPath{0, 0})});
  EXPECT_EQ(adapter->selectedCountriesArray(), std::vector<TavrineCountry>{byCode("ES")});
  // Five choices were made, but autoDismiss is off by default, so none of them asks to close the
  // picker.
  EXPECT_EQ(dismissals, 0);
}

// Equality compares the earlier choices as a sequence: FR, DE differs from DE, FR although both
// hold the same countries.
TEST(CountrySelectionConfigTest, PreselectionOrderCounts) {
  const auto& countries = LegacyCountryProviderImpl::shared();
  CountrySelectionConfig a, b;
  a.previouslySelectedCountries = {countries.countryByAlpha2("FR"), countries.countryByAlpha2("DE")};
  b.previouslySelectedCountries = {countries.countryByAlpha2("DE"), countries.countryByAlpha2("FR")};
  EXPECT_NE(a, b);
  b.previouslySelectedCountries = a.previouslySelectedCountries;
  EXPECT_EQ(a, b);
  EXPECT_EQ(CountrySelectionConfig::defaultRequest(), CountrySelectionConfig{});
}

}  // namespace
}  // namespace tavrine
