/*
 * Checks the picker at three levels, all fed by one fixed set of nine countries. The filter and
 * the value types are called directly. The presenter runs on an immediate scheduler with a data
 * source that completes at once, so a whole cycle of tap, reload and restored marks ends before
 * the call returns. Tests on a real serial queue hold it at a chosen point to see what happens
 * when the screen goes away meanwhile, and the window tests drive the real widgets with mouse and
 * keys.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <atomic>
#include <future>
#include <thread>

#include "CountryDatabase/picker/CountryPicker.h"
#include "platform/rx/SerialDispatchQueueScheduler.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"
#include "testsupport/AccessibilityWalk.h"
#include "testsupport/QtTestSupport.h"

using namespace tavrine::countries;
namespace rx = platform::rx;

namespace {

// Known countries without loading the bundle's facts into the shared records.
struct FixedProvider : CountryProviderImpl {
  explicit FixedProvider(std::vector<std::shared_ptr<Country>> countries) {
    // The map is keyed by the two-letter code, so its order is not that of the list passed in; the
    // presenter's sort decides the rows.
    CountryMap map;
    for (auto& c : countries) map.emplace(c->alpha2Code(), c);
    setAllKnownCountries(std::move(map));
  }
  void loadCountryDetails() override {}
};

// The code must be one the built-in table knows, since its three-letter code is read from there.
// The same text serves as English and localized name, so the tests do not depend on the language
// of the machine.
std::shared_ptr<Country> named(const char* code, const char* name, Wiki wiki = {}) {
  auto c = std::make_shared<Country>(builtInCountry(code)->alpha3Code(), name, code, std::vector<AddressLabel>{}, true,
                                     name);
  c->setWiki(std::move(wiki));
  return c;
}

// The order is deliberately not alphabetical, which lets the presenter tests see the sort.
// Greenland counts as dependent through its sovereign state, and Bouvet Island is both dependent
// and uninhabited, so it turns up under either option. The window tests rely on there being nine
// entries.
std::vector<std::shared_ptr<Country>> sample() {
  Wiki dependent;
  dependent.alpha2CodeOfItsSovereignState = "DK";
  Wiki uninhabited;
  uninhabited.noPermanentPopulation = true;
  uninhabited.alpha2CodeOfItsSovereignState = "NO";
  Wiki commonwealth;
  commonwealth.isMemberOfCommonwealth = true;
  return {named("FR", "France"),          named("DE", "Germany"),         named("IT", "Italy"),
          named("CI", "C\u00f4te d\u2019Ivoire"), named("GB", "United Kingdom", commonwealth),
          named("US", "United States"),    named("AE", "United Arab Emirates"), named("GL", "Greenland", dependent),
          named("BV", "Bouvet Island", uninhabited)};
}

// Keeps the order of the list, so comparing the result checks the sorting as well as the contents.
std::vector<std::string> names(const std::vector<CountryViewModel>& list) {
  std::vector<std::string> out;
  for (const auto& vm : list) out.push_back(vm.country->localizedName());
  return out;
}

TEST(CountryFiltering, TermsMatchLocalizedNamesOnly) {
  CountryFilteringMethodImpl filtering(std::make_shared<TextHighlighterImpl>());
  const auto countries = sample();
  using V = std::vector<std::string>;
  // Results keep the order of sample(), since the filter does not sort. "united kingdom" with
  // orSearch also brings the United States and the United Arab Emirates, because "united" alone is
  // enough; with andSearch only the name holding both terms remains. "cote" finds the accented
  // name through folding.
  struct Case {
    std::string text;
    SearchMethodology method;
    V expected;
    bool searching;
  } cases[] = {
      {" \t ", SearchMethodology::orSearch, names(filtering.filter("", countries, SearchMethodology::orSearch)), false},
      {"  fra  ", SearchMethodology::andSearch, V{"France"}, true},
      {"united kingdom", SearchMethodology::orSearch, V{"United Kingdom", "United States", "United Arab Emirates"}, true},
      {"united kingdom", SearchMethodology::andSearch, V{"United Kingdom"}, true},
      {"cote", SearchMethodology::orSearch, V{"C\u00f4te d\u2019Ivoire"}, true},
      {"united  states", SearchMethodology::andSearch, V{}, true},  // the empty term is never found
      {"united  states", SearchMethodology::orSearch, V{"United Kingdom", "United States", "United Arab Emirates"}, true},
      {"DEU", SearchMethodology::orSearch, V{}, true},  // codes are not searched
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(names(filtering.filter(c.text, countries, c.method)), c.expected);
    // The mode belongs to the latest call, so it is checked right after each filter. The first
    // case starts outside search mode and the others enter it.
    EXPECT_EQ(filtering.isInSearchMode(), c.searching);
  }
  const auto france = filtering.filter("  fra  ", countries, SearchMethodology::orSearch);
  // Asserted rather than expected, because the lines below dereference the highlight and its first
  // run.
  ASSERT_TRUE(france[0].highlightedSearchText);
  ASSERT_EQ(france[0].highlightedSearchText->runs.size(), 1u);
  // The run is counted in the name, not in the typed text: the blanks around "fra" are gone, and
  // the match covers the first three letters of "France".
  EXPECT_EQ(france[0].highlightedSearchText->runs[0].location, 0u);
  EXPECT_EQ(france[0].highlightedSearchText->runs[0].length, 3u);
  // A highlighted row is another item than the plain one.
  EXPECT_FALSE(france[0] == (CountryViewModel{countries[0], std::nullopt}));
  // Two separately made records for France compare equal, so view models are compared by the
  // country's value and not by its address.
  EXPECT_TRUE((CountryViewModel{countries[0], std::nullopt}) == (CountryViewModel{named("FR", "France"), std::nullopt}));
}

TEST(CountryPickerValues, OptionSetThemeAndDefaults) {
  CountryListOption set{CountryListOption::sovereignStates, CountryListOption::dependentTerritories};
  // The two options combine into one raw value, so a single number holds the set.
  EXPECT_EQ(set.rawValue, 5);
  // Inserting a member that is already there reports false, and removing one that is not there
  // gives nothing back; removing a real member returns it.
  EXPECT_FALSE(set.insert(CountryListOption::sovereignStates).first);
  EXPECT_FALSE(set.remove(CountryListOption::all));
  EXPECT_EQ(set.remove(CountryListOption::dependentTerritories), CountryListOption::dependentTerritories);
  // An empty option set admits no country, not even one without any facts. This is what makes the
  // first case of the list option test below come out empty.
  EXPECT_FALSE(CountryListOption().admits(Wiki{}));

  CountryPickerTheme theme;
  EXPECT_EQ(theme.cellSelectionStyle, CountryCellSelectionStyle::highlight);
  theme.setSelectionTint(QColor(Qt::white));
  EXPECT_TRUE(theme.isRowSelectionColorPerceivedBright());
  // Taking the tint away also clears the stored brightness.
  theme.setSelectionTint(std::nullopt);
  EXPECT_FALSE(theme.isRowSelectionColorPerceivedBright());
  theme.cellSelectionStyle = CountryCellSelectionStyle::checkMark;
  // White counts as bright only under the highlight style. Here it is set under the check mark
  // style, so the stored answer is false and stays so when the style changes back.
  theme.setSelectionTint(QColor(Qt::white));
  theme.cellSelectionStyle = CountryCellSelectionStyle::highlight;
  EXPECT_FALSE(theme.isRowSelectionColorPerceivedBright());  // recomputed only when the tint is set

  const CountryPickerConfiguration defaults;
  EXPECT_EQ(defaults.pickerViewInsets, (EdgeInsets{0, 0, 116, 0}));
  EXPECT_EQ(defaults.countryListOption.rawValue, 32);
  EXPECT_EQ(defaults.macConfiguration.rowHeight, 30);
  // The small value 0.5 comes back unchanged, while 13 and 20 shrink to the whole numbers 10 and
  // 15.
  EXPECT_EQ(macScaled(0.5), 0.5);
  EXPECT_EQ(macScaled(13), 10);
  EXPECT_EQ(macScaled(20), 15);
  EXPECT_EQ(searchBarEventFromRaw("terralogue.app.notification.searchbartextchanged"),
            SearchBarEvent::toolbarSearchBarTextChanged);
  // A raw value without a section gives no value; the presenter turns that into a footer section
  // and so into no country.
  EXPECT_FALSE(countryPickerViewSectionFromRaw(4));
}

// Snapshots are shown at once.
struct ImmediateSource : CountryPickerDataSource {
  // Every snapshot is kept, and footer() reads the last one.
  std::vector<CountryPickerSnapshot> shown;
  void apply(CountryPickerSnapshot s, bool, std::function<void()> done) override {
    shown.push_back(std::move(s));
    // Run inside apply, so on the immediate scheduler the restored marks arrive before reloadData
    // returns.
    if (done) done();
  }
};

// The immediate scheduler runs each handler inside accept, so a test can check the selection and
// the events on the next line without waiting.
struct Presenter : ::testing::Test {
  std::vector<std::shared_ptr<Country>> countries = sample();
  std::shared_ptr<CountryPickerPresenter> presenter = std::make_shared<CountryPickerPresenter>(
      std::make_shared<FixedProvider>(countries),
      std::make_shared<CountryFilteringMethodImpl>(std::make_shared<TextHighlighterImpl>()),
      rx::ImmediateScheduler::instance());
  std::shared_ptr<ImmediateSource> source = std::make_shared<ImmediateSource>();
  std::vector<CellSelectionMeta> events;
  int dismissals = 0;
  void start(CountryPickerConfiguration config) {
    // The source and both subscriptions come before bindRelays, which loads the countries at once
    // here. A publish relay does not repeat past values, so a later subscriber would miss the
    // marks of the first snapshot.
    presenter->dataSource = source;
    presenter->countrySelectionRelay.asObservable().subscribe([this](const CellSelectionMeta& m) { events.push_back(m); });
    presenter->dismissView.asObservable().subscribe([this](bool) { ++dismissals; });
    presenter->configure(config);
    presenter->bindRelays();
  }
  std::shared_ptr<Country> at(const char* code) {
    for (auto& c : countries)
      if (c->alpha2Code() == code) return c;
    return nullptr;
  }
  // Section 2 is the list of all countries. A code not in the filtered list gives a path that
  // leads to no country, so sending it changes nothing.
  IndexPath rowOf(const char* code) {
    for (size_t i = 0; i < presenter->filteredCountryList.size(); ++i)
      if (presenter->filteredCountryList[i].country->alpha2Code() == code) return {2, static_cast<std::int64_t>(i)};
    return {-1, -1};
  }
  std::string footer(CountryPickerViewSection s) {
    const auto& items = source->shown.back().items(s);
    return items.empty() ? "<none>" : std::get<FooterViewModel>(items[0]).footerText;
  }
};

TEST_F(Presenter, RosterExclusionsAndListOptionsDecideTheRowsAndFooters) {
  CountryPickerConfiguration config;
  // The roster beats both other settings: France stays although it is excluded, and the empty list
  // option removes nothing. The roster is given as Italy, France and comes out sorted.
  config.countryRoster = {at("IT"), at("FR")};
  config.rosterJustification = "Only where we sell";
  config.excludedCountries = {at("FR")};
  config.countryListOption = CountryListOption();
  start(config);
  EXPECT_EQ(names(presenter->filteredCountryList), (std::vector<std::string>{"France", "Italy"}));
  EXPECT_EQ(footer(CountryPickerViewSection::rosterExplanation), "Only where we sell");
  // Called directly and not through the search bar relay, so there is no debounce to wait for.
  presenter->search("ita");
  EXPECT_EQ(footer(CountryPickerViewSection::rosterExplanation), "<none>");  // no footers while searching
  // Blank text leaves search mode. The mode lives in the filtering method and configure does not
  // reset it, so without this step the footers expected in the loop would stay hidden.
  presenter->search(" ");

  for (auto [option, expected] : std::vector<std::pair<CountryListOption, std::vector<std::string>>>{
           {CountryListOption(), {}},
           {CountryListOption::dependentTerritories, {"Bouvet Island", "Greenland"}},
           {CountryListOption{CountryListOption::commonwealthMembers, CountryListOption::uninhabitedTerritories},
            {"Bouvet Island", "United Kingdom"}}}) {
    CountryPickerConfiguration c;
    c.countryListOption = option;
    c.excludedCountries = {at("GB")};
    c.excludedCountriesJustification = "Already chosen";
    // The relays stay bound from start(), so a new configuration only needs another load.
    presenter->configure(c);
    presenter->loadCountries();
    auto want = expected;
    // The commonwealth option admits the United Kingdom, but the exclusion takes it out again. The
    // other cases do not hold it, and the erase leaves them as they are.
    std::erase(want, "United Kingdom");
    EXPECT_EQ(names(presenter->filteredCountryList), want);
    EXPECT_EQ(footer(CountryPickerViewSection::rosterExplanation), "Already chosen");
  }
}

TEST_F(Presenter, WorldwideExcludesOtherCountriesAndSelectionsAreRestored) {
  CountryPickerConfiguration config;
  config.shouldShowWorldWide = true;
  config.preselectedCountries = {at("DE"), at("FR")};
  start(config);
  // The first snapshot restores both rows without telling the caller.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_TRUE(events[0].performCellSelection && !events[0].isInitiatedByUser);
  EXPECT_EQ(footer(CountryPickerViewSection::worldwideExplanation), "");  // present with an empty text
  events.clear();

  // Section 0, row 0 is Worldwide. Two countries are selected, so this goes through the exclusive
  // path: both are cleared first, then Worldwide is added.
  presenter->tableSelectionRelay.accept({0, 0});
  EXPECT_EQ(presenter->selectedCountries().size(), 1u);
  EXPECT_EQ(presenter->selectedCountries()[0]->alpha2Code(), Country::worldwide()->alpha2Code());
  ASSERT_EQ(events.size(), 3u);  // Germany and France unmarked, Worldwide reported
  // An unmarking the table must carry out itself, caused by the user's tap on another row.
  EXPECT_TRUE(events[0].performCellSelection && !events[0].isSelected && events[0].isInitiatedByUser);
  // The tapped row is already marked by the table, so the event only reports it.
  EXPECT_TRUE(events[2].isSelected && !events[2].performCellSelection);

  // Worldwide is selected at this point, so Italy replaces it. Germany, chosen next, joins Italy
  // because Worldwide is no longer there.
  presenter->tableSelectionRelay.accept(rowOf("IT"));
  ASSERT_EQ(presenter->selectedCountries().size(), 1u);
  EXPECT_EQ(presenter->selectedCountries()[0]->alpha2Code(), "IT");
  presenter->tableSelectionRelay.accept(rowOf("DE"));
  EXPECT_EQ(presenter->selectedCountries().size(), 2u);
  // Neither path leads to a country: row 99 lies past the nine rows, and section 1 holds the
  // Worldwide note.
  presenter->tableSelectionRelay.accept({2, 99});  // a row of an older snapshot
  presenter->tableSelectionRelay.accept({1, 0});   // a footer
  EXPECT_EQ(presenter->selectedCountries().size(), 2u);
  EXPECT_EQ(dismissals, 0);
}

TEST_F(Presenter, SingleChoiceReplacesTheFirstAndClosesOnEitherChange) {
  CountryPickerConfiguration config;
  config.canMultiSelect = false;
  config.dismissAfterFirstSelection = true;
  start(config);
  presenter->tableSelectionRelay.accept(rowOf("FR"));
  presenter->tableSelectionRelay.accept(rowOf("IT"));
  ASSERT_EQ(presenter->selectedCountries().size(), 1u);
  EXPECT_EQ(presenter->selectedCountries()[0]->alpha2Code(), "IT");
  // When Italy replaces France, the table has to be told to take the mark off France.
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const CellSelectionMeta& m) {
    return m.country->alpha2Code() == "FR" && !m.isSelected && m.performCellSelection;
  }));
  presenter->tableDeselectionRelay.accept(rowOf("IT"));
  EXPECT_TRUE(presenter->selectedCountries().empty());
  // One for France, one for Italy and one for taking Italy away again.
  EXPECT_EQ(dismissals, 3);
}

// Holds the presenter's queue in its first snapshot until the test lets it go.
struct HeldApply {
  // The queue fulfils entered once it is inside apply; the test fulfils go to let it continue.
  std::promise<void> entered, go;
  std::atomic<int> applied{0};
  std::atomic<bool> sourceGone{false}, goneWhileApplying{false};
};
struct HeldSource : CountryPickerDataSource {
  explicit HeldSource(std::shared_ptr<HeldApply> h) : held(std::move(h)) {}
  // Records when the last owner lets go, which is the moment the test is about.
  ~HeldSource() override { held->sourceGone = true; }
  void apply(CountryPickerSnapshot, bool, std::function<void()>) override {
    auto h = held;  // the source itself may be gone when the wait ends
    // Only the first snapshot waits. A later call is just counted, since the future of go can be
    // taken only once.
    if (h->applied++ > 0) return;
    auto go = h->go.get_future();
    h->entered.set_value();
    go.wait();
    // Read at the very end of the held call: true would mean the source was destroyed while it was
    // still being used.
    h->goneWhileApplying = h->sourceGone.load();
  }
  std::shared_ptr<HeldApply> held;
};

TEST(CountryPickerPresenterQueue, TheScreenGoingMidSnapshotLeavesTheSourceToTheQueue) {
  auto queue = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("test.picker.presenter"));
  auto presenter = std::make_shared<CountryPickerPresenter>(
      std::make_shared<FixedProvider>(sample()),
      std::make_shared<CountryFilteringMethodImpl>(std::make_shared<TextHighlighterImpl>()), queue);
  auto held = std::make_shared<HeldApply>();
  auto entered = held->entered.get_future();
  auto source = std::make_shared<HeldSource>(held);
  presenter->dataSource = source;
  presenter->configure({});
  presenter->bindRelays();
  if (entered.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Released before failing, so that a snapshot arriving late does not block the queue for good.
    held->go.set_value();
    FAIL() << "the first snapshot never reached the data source";
  }
  presenter->tearDown();
  // The test gives up its own reference, which leaves the presenter's as the last one. From here
  // only the block queued by tearDown can end the source.
  source.reset();
  held->go.set_value();
  // On a serial queue this empty block runs after everything queued before it, including the held
  // snapshot and the release of the source.
  queue->queue()->sync([] {});
  EXPECT_FALSE(held->goneWhileApplying);
  EXPECT_TRUE(held->sourceGone);  // let go of once the queue was done with it
  // The subscriptions have ended, so this value reaches nobody and the count stays at one.
  presenter->reloadDataRelay.accept(true);
  queue->queue()->sync([] {});
  EXPECT_EQ(held->applied, 1);
}

// Holds the presenter's queue in its next reload once armed. The flags are relaxed: the
// test puts no ordering of its own between the screen's end and the reload going on.
struct HeldFiltering : CountryFilteringMethodImpl {
  HeldFiltering() : CountryFilteringMethodImpl(std::make_shared<TextHighlighterImpl>()) {}
  mutable std::atomic<bool> armed{false}, holding{false}, released{false};
  // The presenter asks for the search mode while it builds the sections, so waiting here stops a
  // reload halfway, before it has looked at the data source.
  bool isInSearchMode() const override {
    // One reload asks several times; the exchange disarms the flag so that only the first question
    // waits.
    if (armed.exchange(false, std::memory_order_relaxed)) {
      holding.store(true, std::memory_order_relaxed);
      while (!released.load(std::memory_order_relaxed)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return CountryFilteringMethodImpl::isInSearchMode();
  }
};

TEST(CountryPickerWindow, ClosedWhileItsQueueRebuildsTheList) {
  auto filtering = std::make_shared<HeldFiltering>();
  auto queue = rx::SerialDispatchQueueScheduler::make(rx::DispatchQueue::serial("test.picker.screen"));
  auto presenter = std::make_shared<CountryPickerPresenter>(std::make_shared<FixedProvider>(sample()), filtering, queue);
  {
    auto picker = std::make_shared<CountryPicker>();
    picker->presenter = presenter;
    auto nav = std::make_shared<platform::ui::NavigationController>(picker);
    platform::ui::Window window(nav);
    window.resize(380, 400);
    window.makeKeyAndVisible();
    QListWidget* list = picker->pickerView;
    // Nine rows are the countries alone: the default configuration shows neither Worldwide nor a
    // footer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 9; }, 3000));
    // Armed only after the first list is on screen, so it is the next reload that stops and not
    // the initial load.
    filtering->armed = true;
    presenter->reloadDataRelay.accept(true);
    // The wait keeps the GUI's events running. If the reload never starts, the flag is released
    // before the failure, so the queue cannot be left hanging.
    if (!QTest::qWaitFor([&] { return filtering->holding.load(std::memory_order_relaxed); }, 10000)) {
      filtering->released = true;
      FAIL() << "the reload never started";
    }
  }
  // The picker and its window have left their scope by now, while the reload is still held; only
  // then may it go on.
  filtering->released.store(true, std::memory_order_relaxed);
  // Lets the rest of the reload and the blocks queued behind it finish. Events posted to the GUI
  // thread are then delivered, so nothing is pending when the data source is checked.
  queue->queue()->sync([] {});
  QCoreApplication::sendPostedEvents();
  EXPECT_FALSE(presenter->dataSource);
}

// All calls go into one log, so a test checks their order as well as their contents: "+DE" for a
// choice, "-DE" for its removal, and "done" followed by the final codes.
struct Recorder : CountryPickerDelegate {
  std::vector<std::string> log;
  void didSelectCountry(const std::shared_ptr<Country>& c) override { log.push_back("+" + c->alpha2Code()); }
  void didDeselectCountry(const std::shared_ptr<Country>& c) override { log.push_back("-" + c->alpha2Code()); }
  void didFinishCountrySelection(const std::vector<std::shared_ptr<Country>>& cs) override {
    std::string s = "done";
    for (auto& c : cs) s += " " + c->alpha2Code();
    log.push_back(s);
  }
  void didCancelCountrySelection() override { log.push_back("cancel"); }
};

// Looks rows up by their accessible text and returns the widget's own row number, which also
// counts Worldwide and the footers; -1 means no such row.
int rowNamed(QListWidget* list, const QString& name) {
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->data(Qt::AccessibleTextRole).toString() == name) return i;
  return -1;
}

TEST(CountryPickerWindow, SearchChooseAndFinish) {
  auto picker = std::make_shared<CountryPicker>(std::make_shared<FixedProvider>(sample()));
  auto delegate = std::make_shared<Recorder>();
  picker->delegate = delegate;
  CountryPickerConfiguration config;
  config.pinnedHeaderText = "Choose the countries where the app is sold.";
  config.shouldShowWorldWide = true;
  config.localizedWorldWideDescription = "Worldwide makes the project available in every country.";
  picker->pickerConfiguration = config;
  auto nav = std::make_shared<platform::ui::NavigationController>(picker);
  platform::ui::Window window(nav);
  window.setTitle("Countries");
  window.resize(380, 460);
  window.makeKeyAndVisible();
  QListWidget* list = picker->pickerView;
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 11; }, 3000));  // Worldwide, its note, nine countries
  EXPECT_TRUE(picker->headerDirectionsContainer->isVisible());
  EXPECT_FALSE(picker->footerDirectionsContainer->isVisible());

  const int germany = rowNamed(list, "Germany");
  // An item view takes mouse events on its viewport, and visualItemRect is in the viewport's
  // coordinates.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(germany)).center());
  // The click travels through the presenter's queue and back before the delegate hears of it, so
  // the test waits for the log entry.
  ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->log.size() == 1; }, 3000));
  EXPECT_EQ(delegate->log[0], "+DE");
  if (const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR")) {
    QTest::qWait(50);
    window.grab().save(QDir(dir).filePath("module-country-picker.png"));
  }

  QTest::keyClicks(picker->searchBar, "united");
  // The three names containing "united" remain; Worldwide and its note disappear during a search.
  // Germany is hidden too but stays selected, which the final result below depends on.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 3; }, 3000));
  const int uk = rowNamed(list, "United Kingdom");
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(uk)).center());
  ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->log.size() == 2; }, 3000));
  if (const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR"))
    window.grab().save(QDir(dir).filePath("module-country-picker-search.png"));

  // Clearing the search brings the whole list back with both marks restored.
  picker->searchBar->clear();
  // Both conditions are waited for together, because the marks are restored only after the new
  // list has been applied.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 11 && list->selectedItems().size() == 2; }, 3000));
  QTest::mouseClick(picker->defaultDoneButton, Qt::LeftButton);
  ASSERT_EQ(delegate->log.size(), 3u);
  // The order in which the selected countries are reported is left open, so both are accepted.
  EXPECT_TRUE(delegate->log[2] == "done DE GB" || delegate->log[2] == "done GB DE");
}

TEST(CountryPickerWindow, CancelOnlySingleChoiceClosesAfterTheChoice) {
  auto picker = std::make_shared<CountryPicker>(std::make_shared<FixedProvider>(sample()));
  auto delegate = std::make_shared<Recorder>();
  picker->delegate = delegate;
  CountryPickerConfiguration config;
  config.canMultiSelect = false;
  config.dismissAfterFirstSelection = true;
  config.buttonDisplayOption = ToolbarButtonsDisplayOption::displayCancelButtonOnly;
  picker->setCountryPickerConfiguration(config);
  auto nav = std::make_shared<platform::ui::NavigationController>(picker);
  platform::ui::Window window(nav);
  window.resize(380, 400);
  window.makeKeyAndVisible();
  QListWidget* list = picker->pickerView;
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 9; }, 3000));
  EXPECT_FALSE(picker->defaultDoneButton->isVisible());
  EXPECT_TRUE(picker->defaultCancelButton->isVisible());
  // A host's own toolbar field drives the search; anything but text is ignored.
  PickerNotificationCenter::defaultCenter().post("terralogue.app.notification.searchbartextchanged", QVariant(3));
  PickerNotificationCenter::defaultCenter().post("terralogue.app.notification.searchbartextchanged", QString("ital"));
  // "ital" matches Italy alone, which makes row 0 the one to click.
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 1; }, 3000));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());
  // One click gives two entries: the choice, then the finish that the dismissal brings about.
  // There is no visible done button to press here.
  ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->log.size() == 2; }, 3000));
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"+IT", "done IT"}));
}

// By keys, as a screen reader hears it: Tab from the search into the list, then every arrow;
// after each, the last focus event is the country row the keys act on, never the list itself.
TEST(CountryPickerWindow, EachArrowEndsOnTheCountryRowItFrames) {
  auto picker = std::make_shared<CountryPicker>(std::make_shared<FixedProvider>(sample()));
  auto nav = std::make_shared<platform::ui::NavigationController>(picker);
  platform::ui::Window window(nav);
  window.resize(380, 460);
  window.makeKeyAndVisible();
  QListWidget* list = picker->pickerView;
  ASSERT_TRUE(QTest::qWaitFor([&] { return list->count() == 9; }, 3000));
  // Created once the list is loaded, so the focus changes it holds come from the steps below.
  tavrine::test::AccessibleEventLog log;
  window.activateWindow();
  // Keyboard focus is only given within an active window, so the test cannot go on without it.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  picker->searchBar->setFocus(Qt::TabFocusReason);
  // Other controls may lie between the search bar and the list. The limit of five keeps the loop
  // from running forever if Tab never gets there.
  for (int i = 0; i < 5 && QApplication::focusWidget() != list; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), list) << "Tab reaches the list";
  // A failed ASSERT returns only from this lambda, so the test goes on to the next key; the label
  // says which step went wrong.
  const auto toldRow = [&](const char* after) {
    QCoreApplication::processEvents();
    QListWidgetItem* current = list->currentItem();
    ASSERT_TRUE(current) << after;
    const auto told = log.lastFocus();
    ASSERT_TRUE(told) << after;
    EXPECT_EQ(told->role, QAccessible::ListItem) << after << ": " << told->name.toStdString();
    EXPECT_EQ(told->name, current->data(Qt::AccessibleTextRole).toString()) << after;
    EXPECT_TRUE(told->state.focused) << after;
  };
  toldRow("Tab");
  // Starting at row 0, the keys visit rows 1, 2, 3 and 2. None of them meets an end of the nine
  // rows, so each must change the current row.
  for (const Qt::Key key : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up}) {
    const int from = list->currentRow();
    QTest::keyClick(list, key);
    ASSERT_NE(list->currentRow(), from);
    toldRow(key == Qt::Key_Down ? "Down" : "Up");
  }
  if (const char* dir = std::getenv("TAVRINE_SCREENSHOT_DIR"))
    window.grab().save(QDir(dir).filePath("module-country-picker-by-keys.png"));
}

}  // namespace
