/*
 * Supplies the rows of a country list and keeps the user's choice. loadData filters and sorts the
 * provider's countries into fullCountryList_ on the generic scheduler, and search picks from that
 * list, so loading has to come first. Both hand their rows to publish, which swaps them in on the
 * UI scheduler and signals a reload. The published rows carry no selection: formSelectedCountries
 * holds it, and viewModelAtIndexPath adds it when a row is asked for. Selecting and deselecting
 * change that set and may ask the screen to close.
 */
#include "Tavrine/pickers/adapters/CountrySelectionAdapter.h"

#include <algorithm>
#include <memory>
#include <unicode/coll.h>
#include <unicode/unistr.h>

#include "Tavrine/shared/HashCombine.h"
#include "Tavrine/ui_kit/SearchMatching.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace {

using platform::strings::localized;

// Case- and accent-blind, no locale's tailoring: the root collator at primary strength.
void sortByName(std::vector<TavrineCountry>& countries) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status) || !collator) {
    // Without a collator the names are compared byte by byte, so case and accents do count in this
    // order.
    std::stable_sort(countries.begin(), countries.end(),
                     [](const auto& a, const auto& b) { return a.localizedName < b.localizedName; });
    return;
  }
  collator->setStrength(icu::Collator::PRIMARY);
  // Names that differ just in case or accent, such as "Aland" and "Åland", compare as equal here,
  // and the stable sort keeps them in their incoming order.
  std::stable_sort(countries.begin(), countries.end(), [&](const TavrineCountry& a, const TavrineCountry& b) {
    // ICU calls do nothing when handed a failed status, so each comparison starts with a fresh
    // one.
    UErrorCode s = U_ZERO_ERROR;
    return collator->compareUTF8(a.localizedName, b.localizedName, s) == UCOL_LESS;
  });
}

CountrySelectionViewModel plainRow(const TavrineCountry& country) {
  return CountrySelectionViewModel::make(country, false, true, false, std::nullopt, false,
                                         UserInteractionStatus::interactionEnabled);
}

}  // namespace

// Ranges are compared pairwise in order, so the same ranges listed in a different order count as
// different text.
bool sameStyledText(const StyledText& a, const StyledText& b) {
  if (a.string != b.string || a.base != b.base || a.ranges.size() != b.ranges.size()) return false;
  for (qsizetype i = 0; i < a.ranges.size(); ++i) {
    const auto& x = a.ranges[i];
    const auto& y = b.ranges[i];
    if (x.start != y.start || x.length != y.length || x.format != y.format) return false;
  }
  return true;
}

// Base and range formats are left out. Texts that sameStyledText calls equal still hash alike, as
// the hash uses a part of what is compared there; two texts that differ in format alone collide,
// which a hash may do.
std::size_t styledTextHash(const StyledText& text) {
  std::size_t h = 0;
  hashCombine(h, text.string.toStdString());
  hashCombine(h, static_cast<std::size_t>(text.ranges.size()));
  for (const auto& r : text.ranges) {
    hashCombine(h, r.start);
    hashCombine(h, r.length);
  }
  return h;
}

StyledText plainStyledText(const std::string& text) { return StyledText{QString::fromStdString(text), {}, {}}; }

const CountrySelectionConfig& CountrySelectionConfig::defaultRequest() {
  // Built at the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const CountrySelectionConfig request;
  return request;
}

CountrySelectionViewModel CountrySelectionViewModel::make(TavrineCountry country, bool isSelected,
                                                          bool allowsSelection, bool shouldShowCellSeparator,
                                                          std::optional<StyledText> text,
                                                          bool interpretSelectionAsIntentToModify,
                                                          UserInteractionStatus status) {
  CountrySelectionViewModel m;
  // Must come before the country is moved on the next line, because the plain text is read from
  // its name.
  m.highlightedText = text ? std::move(*text) : plainStyledText(country.localizedName);
  m.country = std::move(country);
  m.isSelected = isSelected;
  m.shouldShowCellSeparator = shouldShowCellSeparator;
  m.allowsSelection = allowsSelection;
  m.interpretSelectionAsIntentToModify = interpretSelectionAsIntentToModify;
  m.userInteractionStatus = status;
  return m;
}

bool operator==(const CountrySelectionViewModel& a, const CountrySelectionViewModel& b) {
  return a.country == b.country && a.isSelected == b.isSelected &&
         a.shouldShowCellSeparator == b.shouldShowCellSeparator && sameStyledText(a.highlightedText, b.highlightedText) &&
         a.allowsSelection == b.allowsSelection &&
         a.interpretSelectionAsIntentToModify == b.interpretSelectionAsIntentToModify &&
         a.userInteractionStatus == b.userInteractionStatus;
}

CountrySelectionAdapter::CountrySelectionAdapter(std::shared_ptr<const LegacyCountryProvider> countryProvider,
                                                 std::shared_ptr<const TextHighlighter> textHighlighter,
                                                 platform::rx::SchedulerPtr genericScheduler,
                                                 platform::rx::SchedulerPtr uiScheduler)
    : countryProvider(std::move(countryProvider)),
      textHighlighter(std::move(textHighlighter)),
      genericScheduler(std::move(genericScheduler)),
      uiScheduler(std::move(uiScheduler)) {}

void CountrySelectionAdapter::loadData() {
  // The request is read here, on the UI thread, and handed to the loading step.
  const auto roster = countrySelectionConfig.countryRoster;
  // Needs an adapter owned by a shared_ptr. If it is destroyed before the task runs, the load is
  // dropped.
  std::weak_ptr<CountrySelectionAdapter> weak = weak_from_this();
  genericScheduler->schedule([weak, roster] {
    auto self = weak.lock();
    if (!self) return;
    std::vector<TavrineCountry> kept;
    for (const auto& [alpha2, country] : self->countryProvider->allKnownCountries())
      if (roster.empty() || roster.contains(country)) kept.push_back(country);
    // Sorted before it is stored: search walks this list in order, so its hits come out sorted
    // without a second sort.
    sortByName(kept);
    self->fullCountryList_ = std::move(kept);
    std::vector<CountrySelectionViewModel> rows;
    rows.reserve(self->fullCountryList_.size());
    for (const auto& c : self->fullCountryList_) rows.push_back(plainRow(c));
    self->publish(std::move(rows), false);
  });
}

// Called on the generic scheduler (the screen's debounced search).
void CountrySelectionAdapter::search(const std::string& text) {
  const std::string trimmed = trimSpacesAndTabs(text);
  std::vector<CountrySelectionViewModel> rows;
  // Text of nothing but spaces and tabs counts as no search and brings back the full list with
  // search mode off.
  if (trimmed.empty()) {
    for (const auto& c : fullCountryList_) rows.push_back(plainRow(c));
    publish(std::move(rows), false);
    return;
  }
  const auto terms = splitIntoWords(trimmed);
  QStringList qterms;
  for (const auto& t : terms) qterms << QString::fromStdString(t);
  for (const auto& c : fullCountryList_) {
    // One matching word is enough. "new gui" finds "New Zealand" through the first word, "Guinea"
    // through the second and "Papua New Guinea" through both.
    const bool hit = std::any_of(terms.begin(), terms.end(),
                                 [&](const std::string& t) { return localizedCaseInsensitiveContains(c.localizedName, t); });
    if (!hit) continue;
    auto styled = textHighlighter->highlight(QString::fromStdString(c.localizedName), qterms);
    rows.push_back(CountrySelectionViewModel::make(c, false, true, false, std::move(styled), false,
                                                   UserInteractionStatus::interactionEnabled));
  }
  // Search mode is on even when nothing matched, so the worldwide row and the notes stay away from
  // an empty result too.
  publish(std::move(rows), true);
}

void CountrySelectionAdapter::publish(std::vector<CountrySelectionViewModel> rows, bool searchMode) {
  std::weak_ptr<CountrySelectionAdapter> weak = weak_from_this();
  // Copies of the task share one list instead of copying the rows. The task moves the rows out, so
  // it can deliver them just once.
  auto shared = std::make_shared<std::vector<CountrySelectionViewModel>>(std::move(rows));
  uiScheduler->schedule([weak, shared, searchMode] {
    auto self = weak.lock();
    if (!self) return;
    // The rows and the mode change in one UI task before the signal, so that the reload does not
    // pair the rows of one mode with the sections of the other.
    self->filteredCountryList = std::move(*shared);
    self->isInSearchMode = searchMode;
    self->shouldReloadTable.accept(true);
  });
}

int CountrySelectionAdapter::numberOfRows(int section) const {
  const auto& request = countrySelectionConfig;
  switch (section) {
    case worldwideSection:
    case worldwideNoteSection:
      // The worldwide row and its note appear and vanish together: one row each when the request
      // wants them and no search is on, otherwise none.
      return !isInSearchMode && request.shouldShowWorldWide ? 1 : 0;
    case countrySection:
      return static_cast<int>(filteredCountryList.size());
    case rosterNoteSection:
      return !isInSearchMode && !request.rosterJustification.empty() ? 1 : 0;
    default:
      return 0;
  }
}

FooterViewModel CountrySelectionAdapter::note(const std::string& callout) const {
  FooterViewModel footer;
  footer.callout = callout;
  footer.shouldIncludeTopAndBottomPadding = true;
  footer.ignoreWidthToTakeAllAvailableSpace = false;
  footer.viewAlignment = ViewAlignment(ViewAlignment::centerHorizontally);
  return footer;
}

CountrySelectionAdapter::Item CountrySelectionAdapter::viewModelAtIndexPath(IndexPath path) const {
  switch (path.section) {
    case worldwideSection: {
      const auto& ww = TavrineCountry::worldwide();
      // The selection is looked up at each request, so a reload shows the current choice without
      // publishing the rows again.
      return CountrySelectionViewModel::make(ww, formSelectedCountries.contains(ww), true, false, std::nullopt, false,
                                             UserInteractionStatus::interactionEnabled);
    }
    case worldwideNoteSection:
      return note(localized("info_about_worldwide_selection"));
    case rosterNoteSection:
      return note(countrySelectionConfig.rosterJustification);
    default: {
      // Works on a copy, so the stored rows stay free of selection. An index past the end makes
      // at() throw, so paths have to come from the current list and not from one before a reload.
      auto row = filteredCountryList.at(static_cast<std::size_t>(path.item));
      row.isSelected = formSelectedCountries.contains(row.country);
      row.shouldShowCellSeparator = false;
      row.allowsSelection = true;
      row.interpretSelectionAsIntentToModify = false;
      row.userInteractionStatus = UserInteractionStatus::interactionEnabled;
      return row;
    }
  }
}

std::optional<int> CountrySelectionAdapter::rowHeight(int section) {
  // The rows that can be chosen have a fixed height; the note sections get none, as their text
  // varies in length.
  if (section == worldwideSection || section == countrySection) return 44;
  return std::nullopt;
}

std::vector<TavrineCountry> CountrySelectionAdapter::selectedCountriesArray() const {
  // The order is the set's own iteration order, which need not be the order of choosing.
  return {formSelectedCountries.begin(), formSelectedCountries.end()};
}

// Sends a "not selected" signal for each chosen country that has a row at present. It leaves the
// set itself alone, and a choice hidden by the search gets no signal.
void CountrySelectionAdapter::unmarkAllPreviousChoices() {
  const auto& ww = TavrineCountry::worldwide();
  for (const auto& chosen : formSelectedCountries) {
    if (chosen == ww) {
      if (!isInSearchMode && countrySelectionConfig.shouldShowWorldWide)
        countrySelectionSubject.accept({IndexPath{worldwideSection, 0}, false});
      continue;
    }
    // The position in the filtered list is also the row number: a chosen country at index 7 is
    // reported as item 7 of the country section.
    auto it = std::find_if(filteredCountryList.begin(), filteredCountryList.end(),
                           [&](const CountrySelectionViewModel& row) { return row.country == chosen; });
    if (it != filteredCountryList.end())
      countrySelectionSubject.accept(
          {IndexPath{countrySection, static_cast<int>(it - filteredCountryList.begin())}, false});
  }
}

void CountrySelectionAdapter::didSelectCountry(const TavrineCountry& country) {
  const auto& ww = TavrineCountry::worldwide();
  // Worldwide and single countries exclude each other even with multiple selection. From France
  // and Spain, choosing worldwide leaves worldwide alone; choosing Peru after that leaves Peru
  // alone.
  if (!countrySelectionConfig.canMultiSelect || country == ww || formSelectedCountries.contains(ww)) {
    // Has to run before the set is cleared, as it reads the old choices from it.
    unmarkAllPreviousChoices();
    formSelectedCountries.clear();
  }
  formSelectedCountries.insert(country);
  // Comes after the insertion, so a listener that reads the choice on this signal finds the new
  // country in it.
  if (countrySelectionConfig.autoDismiss) dismissView.accept(true);
}

void CountrySelectionAdapter::didDeselectCountry(const TavrineCountry& country) {
  // Erasing a country that is not in the set changes nothing. With autoDismiss the screen is asked
  // to close here too, possibly with an empty choice.
  formSelectedCountries.erase(country);
  if (countrySelectionConfig.autoDismiss) dismissView.accept(true);
}

}  // namespace tavrine
