/*
 * Backs the picker's shared values with range-checked conversions from raw integers, the
 * option-set arithmetic, theme and configuration defaults, country-set helpers and the row hash.
 * Default construction runs through runsOnMac(), which picks the theme's selection style and the
 * factor macScaled() applies to the insets. One process-wide configuration lives behind current()
 * and setCurrent(). The country sets are plain vectors, so uniqueness holds only while additions
 * go through insertCountry().
 */
#include "CountryDatabase/picker/CountryPickerModel.h"

#include <cmath>

namespace tavrine::countries {

namespace {
template <typename E, int Last>
std::optional<E> fromRaw(int raw) {
  // Last is the highest enumerator, and the values must run from 0 without gaps. With Last = 1,
  // raw 2 yields nullopt; a new enumerator needs a higher Last at its call.
  if (raw < 0 || raw > Last) return std::nullopt;
  return static_cast<E>(raw);
}
constexpr std::string_view kSearchBarTextChanged = "terralogue.app.notification.searchbartextchanged";
}  // namespace

std::optional<CountryCellSelectionStyle> countryCellSelectionStyleFromRaw(int raw) {
  return fromRaw<CountryCellSelectionStyle, 1>(raw);
}
std::optional<SearchMethodology> searchMethodologyFromRaw(int raw) { return fromRaw<SearchMethodology, 1>(raw); }
std::optional<ToolbarButtonsDisplayOption> toolbarButtonsDisplayOptionFromRaw(int raw) {
  return fromRaw<ToolbarButtonsDisplayOption, 2>(raw);
}
std::optional<CountryPickerViewSection> countryPickerViewSectionFromRaw(int raw) {
  return fromRaw<CountryPickerViewSection, 3>(raw);
}

std::string_view rawValue(SearchBarEvent) { return kSearchBarTextChanged; }
std::optional<SearchBarEvent> searchBarEventFromRaw(std::string_view raw) {
  if (raw == kSearchBarTextChanged) return SearchBarEvent::toolbarSearchBarTextChanged;
  return std::nullopt;
}

bool runsOnMac() { return true; }

double macScaled(double points) {
  // Scaling would round a half-point line away: 0.5 * 0.77 = 0.385, which becomes 0.
  if (points == 0.5) return points;
  return std::round(points * (runsOnMac() ? 0.77 : 1.0));
}

const CountryListOption CountryListOption::sovereignStates{1};
const CountryListOption CountryListOption::commonwealthMembers{2};
const CountryListOption CountryListOption::dependentTerritories{4};
const CountryListOption CountryListOption::uninhabitedTerritories{8};
const CountryListOption CountryListOption::disputedTerritories{16};
// A bit of its own, not the union of the others: all.contains(sovereignStates) is false, so
// admits() has to test it first.
const CountryListOption CountryListOption::all{32};

CountryListOption::CountryListOption(std::initializer_list<CountryListOption> members) {
  for (auto m : members) rawValue |= m.rawValue;
}

std::pair<bool, CountryListOption> CountryListOption::insert(CountryListOption member) {
  // A partly held member still counts as new: inserting 3 into 1 leaves 3 and returns true.
  if (contains(member)) return {false, member};
  formUnion(member);
  return {true, member};
}

std::optional<CountryListOption> CountryListOption::remove(CountryListOption member) {
  // Read before the bits are cleared, or the result would be empty. Removing 6 from 3 returns 2
  // and leaves 1.
  const auto held = intersection(member);
  subtract(member);
  if (held.isEmpty()) return std::nullopt;
  return held;
}

std::optional<CountryListOption> CountryListOption::update(CountryListOption member) {
  const auto held = intersection(member);
  formUnion(member);
  if (held.isEmpty()) return std::nullopt;
  return held;
}

bool CountryListOption::admits(const Wiki& w) const {
  if (contains(all)) return true;
  // The kinds are alternatives, so one match suffices and an empty set admits nothing. A disputed
  // or unpopulated place fails here even without a sovereign, and needs its own option.
  if (contains(sovereignStates) && !w.alpha2CodeOfItsSovereignState && !w.isDisputedTerritory &&
      !w.noPermanentPopulation)
    return true;
  if (contains(commonwealthMembers) && w.isMemberOfCommonwealth) return true;
  if (contains(dependentTerritories) && w.alpha2CodeOfItsSovereignState) return true;
  if (contains(uninhabitedTerritories) && w.noPermanentPopulation) return true;
  if (contains(disputedTerritories) && w.isDisputedTerritory) return true;
  return false;
}

CountryPickerTheme::CountryPickerTheme()
    : cellSelectionStyle(runsOnMac() ? CountryCellSelectionStyle::highlight : CountryCellSelectionStyle::checkMark) {}

void CountryPickerTheme::setSelectionTint(std::optional<QColor> tint) {
  selectionTint_ = std::move(tint);
  // Set the style before the tint, since assigning cellSelectionStyle later does not recompute the
  // flag.
  if (cellSelectionStyle != CountryCellSelectionStyle::highlight) return;
  std::optional<Rgba> rgba;
  if (selectionTint_ && selectionTint_->isValid())
    rgba = Rgba{selectionTint_->redF(), selectionTint_->greenF(), selectionTint_->blueF(), selectionTint_->alphaF()};
  isRowSelectionColorPerceivedBright_ = isPerceivedBright(rgba);
}

CountryPickerConfiguration::CountryPickerConfiguration() { pickerViewInsets = EdgeInsets{0, 0, macScaled(150), 0}; }

namespace {
CountryPickerConfiguration& currentConfiguration() {
  static CountryPickerConfiguration configuration;
  return configuration;
}
}  // namespace

const CountryPickerConfiguration& CountryPickerConfiguration::current() { return currentConfiguration(); }
void CountryPickerConfiguration::setCurrent(CountryPickerConfiguration configuration) {
  // Assigns in place, so a reference obtained earlier from current() shows the new values.
  currentConfiguration() = std::move(configuration);
}

bool containsCountry(const CountrySet& set, const Country& country) {
  for (const auto& c : set)
    if (c && *c == country) return true;
  return false;
}

bool insertCountry(CountrySet& set, std::shared_ptr<Country> country) {
  // Null and duplicates are refused and leave the set unchanged; the country already there stays.
  if (!country || containsCountry(set, *country)) return false;
  set.push_back(std::move(country));
  return true;
}

bool removeCountry(CountrySet& set, const Country& country) {
  return std::erase_if(set, [&](const auto& c) { return c && *c == country; }) > 0;
}

QColor CountryPickerColor::rowSelection() { return QColor(209, 209, 214); }

}  // namespace tavrine::countries

std::size_t std::hash<tavrine::countries::CountryViewModel>::operator()(
    const tavrine::countries::CountryViewModel& v) const {
  // Hashes the country's value, not its pointer, because equality compares values and equal rows
  // must hash alike.
  std::size_t h = v.country ? std::hash<tavrine::countries::Country>()(*v.country) : 0;
  const auto mix = [&h](std::size_t x) { h ^= x + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
  mix(v.highlightedSearchText ? 1 : 0);
  if (v.highlightedSearchText) {
    mix(std::hash<std::string>()(v.highlightedSearchText->text));
    // Different runs may collide, as (0, 32) and (1, 1) both give 32; equality then tells them
    // apart.
    for (const auto& r : v.highlightedSearchText->runs) mix(r.location * 31 + r.length);
  }
  return h;
}
