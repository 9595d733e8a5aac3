/*
 * Turns what the user does in the table and the search bar into list contents, selection changes
 * and marks. Input relays are moved onto the presenter's queue, where a handler changes
 * filteredCountryList or the selected set. New list contents lead to a reload: it builds a
 * snapshot, hands it to the data source, and the completion sends the marks again for the rows now
 * present. Row numbers in index paths refer to filteredCountryList, so the list must be replaced
 * before the reload that shows it. The configuration has to be in place before bindRelays, which
 * starts the first load.
 */
#include "CountryDatabase/picker/CountryPickerPresenter.h"

#include <QString>
#include <QUuid>
#include <algorithm>

#include "platform/rx/Observable.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/sync/Mutex.h"

namespace tavrine::countries {

namespace rx = platform::rx;

namespace {

// Line breaks are control characters, not space separators, so they stay; a no-break space is a
// separator and goes.
bool isTrimmed(QChar c) { return c == u'\t' || c.category() == QChar::Separator_Space; }

// Moves inwards from both ends. Text of nothing but blanks makes the two indexes meet and gives an
// empty string, which filter takes as no search.
QString trimmedSpaces(const QString& s) {
  qsizetype begin = 0, end = s.size();
  while (begin < end && isTrimmed(s[begin])) ++begin;
  while (end > begin && isTrimmed(s[end - 1])) --end;
  return s.mid(begin, end - begin);
}

// The name must already be folded. Searching for an empty string succeeds at position 0 in every
// name, so an empty term is refused before folding, and again after it in case folding leaves
// nothing.
bool found(const std::u16string& name, const std::string& term) {
  if (term.empty()) return false;
  const auto folded = foldedForComparison(term);
  return !folded.empty() && name.find(folded) != std::u16string::npos;
}

// Each call makes a new id, so a footer does not keep its id from one snapshot to the next.
std::string newFooterId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); }

}  // namespace

std::vector<CountryViewModel> CountryFilteringMethodImpl::filter(const std::string& searchText,
                                                                 const std::vector<std::shared_ptr<Country>>& countries,
                                                                 SearchMethodology methodology) {
  const QString trimmed = trimmedSpaces(QString::fromStdString(searchText));
  std::vector<CountryViewModel> result;
  // Blank text ends search mode and returns every country in its given order, with no highlight.
  if (trimmed.isEmpty()) {
    isInSearchMode_ = false;
    for (const auto& c : countries) result.push_back({c, std::nullopt});
    return result;
  }
  // Set before matching, so a search that finds nothing still counts as a search and keeps
  // Worldwide and the footers hidden.
  isInSearchMode_ = true;
  std::vector<std::string> terms;
  // Only the plain space splits. "united  states" with two spaces gives "united", "" and "states":
  // the empty term makes andSearch fail for every country, while orSearch still matches on the
  // other two. A tab inside the text stays part of its term.
  for (const QString& t : trimmed.split(u' ')) terms.push_back(t.toStdString());
  for (const auto& c : countries) {
    // Folded once per country here, while found folds the term, so both sides are compared in the
    // same form.
    const auto name = foldedForComparison(c->localizedName());
    bool matches;
    if (methodology == SearchMethodology::andSearch)
      matches = std::all_of(terms.begin(), terms.end(), [&](const std::string& t) { return found(name, t); });
    else
      matches = std::any_of(terms.begin(), terms.end(), [&](const std::string& t) { return found(name, t); });
    // The highlighter gets the name and terms unfolded, as they are shown and typed.
    if (matches) result.push_back({c, textHighlighter_->highlight(c->localizedName(), terms)});
  }
  return result;
}

const std::vector<CountryPickerItem>& CountryPickerSnapshot::items(CountryPickerViewSection s) const {
  // A static empty list lets a missing section return a reference that stays valid. A reference to
  // a present section lives only as long as the snapshot.
  static const std::vector<CountryPickerItem> none;
  for (const auto& [section, list] : sections)
    if (section == s) return list;
  return none;
}

CountryPickerPresenter::CountryPickerPresenter(std::shared_ptr<CountryProvider> provider,
                                               std::shared_ptr<CountryFilteringMethod> filtering,
                                               rx::SchedulerPtr queue)
    : countryFilteringMethod(std::move(filtering)), presenterQueue(std::move(queue)), countryProvider(std::move(provider)) {}

// Replaces the whole selection with the preselected countries, so configuring again drops what was
// chosen before. It loads nothing itself: the new settings show after the next loadCountries.
void CountryPickerPresenter::configure(const CountryPickerConfiguration& configuration) {
  setSelectedCountries(configuration.preselectedCountries);
  countryPickerConfig = configuration;
  CountryPickerConfiguration::setCurrent(configuration);
  if (!configuration.localizedWorldWide.empty()) {
    const auto w = Country::worldwide();
    // The codes and the English name are carried over and only the localized name changes. The
    // record is replaced for every user of Country::worldwide(), not just for this presenter.
    Country::setWorldwide(std::make_shared<Country>(w->alpha3Code(), w->englishName(), w->alpha2Code(),
                                                    std::vector<AddressLabel>{}, true,
                                                    configuration.localizedWorldWide));
  }
}

void CountryPickerPresenter::tearDown() {
  cancellables_ = rx::DisposeBag();
  // A block already on the queue may be handing the data source a snapshot: it is let go
  // of there, after that block.
  presenterQueue->schedule([self = shared_from_this()] { self->dataSource.reset(); });
}

// The presenter must be owned by a shared_ptr by now; otherwise the weak pointer is empty and no
// handler does anything. The subscriptions hold it weakly because it owns them through
// cancellables_, and a strong capture would keep it alive in a cycle.
void CountryPickerPresenter::bindRelays() {
  std::weak_ptr<CountryPickerPresenter> weak = weak_from_this();
  auto on = [&](auto source, auto f) {
    source.observeOn(presenterQueue)
        .subscribe([weak, f](const auto& value) {
          if (auto self = weak.lock()) f(*self, value);
        })
        .disposed(cancellables_);
  };
  on(reloadDataRelay.asObservable(), [](CountryPickerPresenter& p, bool animated) { p.reloadData(animated); });
  // Waits for 300 ms without a change: "f", "fr" and "fra" typed quickly cause one search, for
  // "fra".
  on(searchBarRelay.asObservable().debounce(std::chrono::milliseconds(300), presenterQueue),
     [](CountryPickerPresenter& p, const std::string& text) { p.search(text); });
  on(tableSelectionRelay.asObservable(), [](CountryPickerPresenter& p, IndexPath path) {
    if (auto c = p.countryAt(path)) p.selectCountry(c, path);
  });
  on(tableDeselectionRelay.asObservable(), [](CountryPickerPresenter& p, IndexPath path) {
    if (auto c = p.countryAt(path)) p.deselectCountry(c, path);
  });
  // The completion of a snapshot may run on the screen's thread; going through this relay brings
  // the restoration back to the presenter's queue.
  on(viewRestorationRelay.asObservable(), [](CountryPickerPresenter& p, bool) { p.restoreSelections(); });
  // Last, so that the first reload finds its subscription even on an immediate scheduler.
  on(rx::Observable<bool>::just(true), [](CountryPickerPresenter& p, bool) { p.loadCountries(); });
}

void CountryPickerPresenter::search(const std::string& text) {
  // Filters the full list, not the last result, so deleting a letter can bring countries back.
  filteredCountryList = countryFilteringMethod->filter(text, fullCountryList, countryPickerConfig.searchMethodology);
  reloadDataRelay.accept(true);
}

std::shared_ptr<Country> CountryPickerPresenter::countryAt(IndexPath path) const {
  // An unknown raw section is treated as a footer, and footers yield no country, so the relay
  // handlers ignore a tap there.
  switch (countryPickerViewSectionFromRaw(static_cast<int>(path.section)).value_or(CountryPickerViewSection::worldwideExplanation)) {
    case CountryPickerViewSection::worldwide:
      return Country::worldwide();
    case CountryPickerViewSection::allCountries:
      // The table may still show an older snapshot: a row past the list is ignored.
      if (path.row >= 0 && path.row < static_cast<std::int64_t>(filteredCountryList.size()))
        return filteredCountryList[static_cast<size_t>(path.row)].country;
      return nullptr;
    default:
      return nullptr;
  }
}

std::shared_ptr<Country> CountryPickerPresenter::filterByListOption(const std::string&,
                                                                    std::shared_ptr<Country> country) const {
  // With a roster in place the list option does not count. Without one, a null country or one the
  // option does not admit gives null.
  if (!countryPickerConfig.countryRoster.empty()) return country;
  if (country && countryPickerConfig.countryListOption.admits(country->wiki())) return country;
  return nullptr;
}

void CountryPickerPresenter::loadCountries() {
  // Comes first because the list option is judged by each country's wiki() facts.
  countryProvider->loadCountryDetails();
  std::vector<std::shared_ptr<Country>> candidates;
  const auto& config = countryPickerConfig;
  if (!config.countryRoster.empty()) {
    // A roster is taken whole: neither the exclusions nor the list option narrow it, though it is
    // still sorted below.
    candidates = config.countryRoster;
  } else {
    for (const auto& [code, country] : countryProvider->allKnownCountries())
      if (auto kept = filterByListOption(code, country))
        if (!containsCountry(config.excludedCountries, *kept)) candidates.push_back(kept);
  }
  if (config.countrySorter) {
    const auto sorter = config.countrySorter;
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const auto& a, const auto& b) { return sorter->isOrderedBefore(*a, *b); });
  } else {
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return *a < *b; });
  }
  // The full list is the base for later searches; the filtered one starts as a copy of it without
  // highlights.
  fullCountryList = std::move(candidates);
  filteredCountryList.clear();
  for (const auto& c : fullCountryList) filteredCountryList.push_back({c, std::nullopt});
  reloadDataRelay.accept(false);
}

// Shared by the snapshot, the restoring and the clearing, so that no mark is sent for a Worldwide
// row the table does not have.
bool CountryPickerPresenter::worldwideShown() const {
  return !countryFilteringMethod->isInSearchMode() && countryPickerConfig.shouldShowWorldWide;
}

std::vector<CountryPickerItem> CountryPickerPresenter::items(CountryPickerViewSection section) const {
  std::vector<CountryPickerItem> out;
  const auto& config = countryPickerConfig;
  switch (section) {
    case CountryPickerViewSection::worldwide:
      if (worldwideShown()) out.emplace_back(CountryViewModel{Country::worldwide(), std::nullopt});
      break;
    case CountryPickerViewSection::worldwideExplanation:
      if (worldwideShown()) out.emplace_back(FooterViewModel{newFooterId(), config.localizedWorldWideDescription});
      break;
    case CountryPickerViewSection::allCountries:
      for (const auto& vm : filteredCountryList) out.emplace_back(vm);
      break;
    case CountryPickerViewSection::rosterExplanation:
      if (countryFilteringMethod->isInSearchMode()) break;
      // The roster's text wins over the exclusions' text, which also needs at least one excluded
      // country.
      if (!config.rosterJustification.empty())
        out.emplace_back(FooterViewModel{newFooterId(), config.rosterJustification});
      else if (!config.excludedCountries.empty() && !config.excludedCountriesJustification.empty())
        out.emplace_back(FooterViewModel{newFooterId(), config.excludedCountriesJustification});
      break;
  }
  return out;
}

void CountryPickerPresenter::reloadData(bool animatingDifferences) {
  CountryPickerSnapshot snapshot;
  for (auto s : kAllPickerSections) snapshot.sections.emplace_back(s, items(s));
  // After tearDown has let go of the source, a reload that was still queued ends here.
  if (!dataSource) return;
  std::weak_ptr<CountryPickerPresenter> weak = weak_from_this();
  dataSource->apply(std::move(snapshot), animatingDifferences, [weak] {
    if (auto self = weak.lock()) self->viewRestorationRelay.accept(true);
  });
}

void CountryPickerPresenter::restoreSelections() {
  const auto selected = selectedCountries();
  if (selected.empty()) return;
  size_t restored = 0;
  const auto worldwide = Country::worldwide();
  if (containsCountry(selected, *worldwide) && worldwideShown()) {
    countrySelectionRelay.accept({worldwide, true, {static_cast<int>(CountryPickerViewSection::worldwide), 0}, true, false});
    ++restored;
  }
  // Stops once every selected country is marked: with Germany and France selected, the loop ends
  // at the later of their two rows. Countries hidden by a search are not counted, so then it runs
  // to the end.
  for (size_t row = 0; row < filteredCountryList.size() && restored < selected.size(); ++row) {
    const auto& c = filteredCountryList[row].country;
    if (!containsCountry(selected, *c)) continue;
    countrySelectionRelay.accept(
        {c, true, {static_cast<int>(CountryPickerViewSection::allCountries), static_cast<std::int64_t>(row)}, true, false});
    ++restored;
  }
}

void CountryPickerPresenter::addCountry(std::shared_ptr<Country> country, IndexPath path) {
  {
    // The lock ends before the event is sent, so a subscriber may call selectedCountries() in
    // answer to it.
    platform::MutexLock lock(selectionMutex_);
    insertCountry(formSelectedCountries_, country);
  }
  countrySelectionRelay.accept({std::move(country), true, path, false, true});
}

// With multiple choice, Worldwide and single countries exclude each other. From France, choosing
// Worldwide leaves only Worldwide; choosing Italy then leaves only Italy; choosing Germany after
// that gives both.
void CountryPickerPresenter::selectCountry(std::shared_ptr<Country> country, IndexPath path) {
  if (countryPickerConfig.canMultiSelect) {
    const auto selected = selectedCountries();
    const auto worldwide = Country::worldwide();
    if (*country == *worldwide) {
      if (selected.empty()) addCountry(country, path);
      else selectExclusively(country, path);
    } else {
      if (!containsCountry(selected, *worldwide)) addCountry(country, path);
      else selectExclusively(country, path);
    }
  } else {
    selectExclusively(country, path);
  }
  // Sent after the selection event, so listeners learn of the choice before they are told to
  // close.
  if (countryPickerConfig.dismissAfterFirstSelection) dismissView.accept(true);
}

void CountryPickerPresenter::deselectCountry(std::shared_ptr<Country> country, IndexPath path) {
  {
    platform::MutexLock lock(selectionMutex_);
    removeCountry(formSelectedCountries_, *country);
  }
  countrySelectionRelay.accept({std::move(country), false, path, false, true});
  if (countryPickerConfig.dismissAfterFirstSelection) dismissView.accept(true);
}

void CountryPickerPresenter::selectExclusively(std::shared_ptr<Country> country, IndexPath path) {
  // Clearing has to come first, or it would remove the new country too.
  clearSelections();
  addCountry(std::move(country), path);
}

void CountryPickerPresenter::clearSelections() {
  const auto selected = selectedCountries();
  const auto worldwide = Country::worldwide();
  for (const auto& c : selected) {
    if (*c == *worldwide) {
      if (worldwideShown())
        countrySelectionRelay.accept({c, false, {static_cast<int>(CountryPickerViewSection::worldwide), 0}, true, true});
      continue;
    }
    // The event needs the country's present row, which is looked up by value in the filtered list.
    for (size_t row = 0; row < filteredCountryList.size(); ++row)
      if (*filteredCountryList[row].country == *c) {
        countrySelectionRelay.accept(
            {c, false, {static_cast<int>(CountryPickerViewSection::allCountries), static_cast<std::int64_t>(row)}, true, true});
        break;
      }
  }
  platform::MutexLock lock(selectionMutex_);
  formSelectedCountries_.clear();
}

CountrySet CountryPickerPresenter::selectedCountries() const {
  // A copy taken under the lock, so callers can loop over it and send events without holding the
  // mutex.
  platform::MutexLock lock(selectionMutex_);
  return formSelectedCountries_;
}

void CountryPickerPresenter::setSelectedCountries(CountrySet countries) {
  platform::MutexLock lock(selectionMutex_);
  formSelectedCountries_ = std::move(countries);
}

double CountryPickerPresenter::rowHeight(CountryPickerViewSection section) const {
  return canSelectRow(section) ? countryPickerConfig.macConfiguration.rowHeight : -1;
}

bool CountryPickerPresenter::canSelectRow(CountryPickerViewSection section) {
  return section == CountryPickerViewSection::worldwide || section == CountryPickerViewSection::allCountries;
}

}  // namespace tavrine::countries
