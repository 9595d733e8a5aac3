#pragma once
// The values the module's country picker shares between its screen, presenter,
// cells and configuration: the selection style, the search and toolbar
// options, the list option set, the Mac look, the theme, the table sections,
// the row value and the picker configuration with the module-wide current one.
// Values; the current configuration is read and written on the GUI thread.

#include <QColor>
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "CountryDatabase/Country.h"
#include "CountryDatabase/CountryProvider.h"
#include "CountryDatabase/Terralogue.h"
#include "CountryDatabase/TextHighlighter.h"

class QAbstractButton;

namespace tavrine::countries {

enum class CountryCellSelectionStyle : int { checkMark = 0, highlight = 1 };
enum class SearchMethodology : int { orSearch = 0, andSearch = 1 };
enum class ToolbarButtonsDisplayOption : int { displayBothButtons = 0, displayCancelButtonOnly = 1, displayDoneButtonOnly = 2 };
enum class SearchBarEvent { toolbarSearchBarTextChanged };
enum class CountryPickerViewSection : int { worldwide = 0, worldwideExplanation = 1, allCountries = 2, rosterExplanation = 3 };

std::optional<CountryCellSelectionStyle> countryCellSelectionStyleFromRaw(int raw);
std::optional<SearchMethodology> searchMethodologyFromRaw(int raw);
std::optional<ToolbarButtonsDisplayOption> toolbarButtonsDisplayOptionFromRaw(int raw);
std::optional<CountryPickerViewSection> countryPickerViewSectionFromRaw(int raw);
constexpr CountryPickerViewSection kAllPickerSections[] = {
    CountryPickerViewSection::worldwide, CountryPickerViewSection::worldwideExplanation,
    CountryPickerViewSection::allCountries, CountryPickerViewSection::rosterExplanation};

// The notification a host's own toolbar search field posts, with the text as its object.
std::string_view rawValue(SearchBarEvent event);
std::optional<SearchBarEvent> searchBarEventFromRaw(std::string_view raw);

// This program always has the desktop (Mac) look.
bool runsOnMac();
// 0.5 unchanged; else times 0.77 with the Mac look, rounded half away from zero.
double macScaled(double points);

// Which kinds of countries are listed when no roster is given; a set over bits.
struct CountryListOption {
  int rawValue = 0;
  static const CountryListOption sovereignStates, commonwealthMembers, dependentTerritories, uninhabitedTerritories,
      disputedTerritories, all;

  constexpr CountryListOption() = default;
  constexpr explicit CountryListOption(int raw) : rawValue(raw) {}
  CountryListOption(std::initializer_list<CountryListOption> members);
  bool operator==(const CountryListOption&) const = default;

  CountryListOption unionWith(CountryListOption o) const { return CountryListOption(rawValue | o.rawValue); }
  CountryListOption intersection(CountryListOption o) const { return CountryListOption(rawValue & o.rawValue); }
  CountryListOption symmetricDifference(CountryListOption o) const { return CountryListOption(rawValue ^ o.rawValue); }
  CountryListOption subtracting(CountryListOption o) const { return CountryListOption(rawValue & ~o.rawValue); }
  void formUnion(CountryListOption o) { rawValue |= o.rawValue; }
  void formIntersection(CountryListOption o) { rawValue &= o.rawValue; }
  void formSymmetricDifference(CountryListOption o) { rawValue ^= o.rawValue; }
  void subtract(CountryListOption o) { rawValue &= ~o.rawValue; }
  bool contains(CountryListOption o) const { return (rawValue & o.rawValue) == o.rawValue; }
  bool isSubset(CountryListOption o) const { return (rawValue & ~o.rawValue) == 0; }
  bool isSuperset(CountryListOption o) const { return o.isSubset(*this); }
  bool isDisjoint(CountryListOption o) const { return (rawValue & o.rawValue) == 0; }
  bool isEmpty() const { return rawValue == 0; }
  // Whether it was newly inserted, and what the set now holds of it.
  std::pair<bool, CountryListOption> insert(CountryListOption member);
  // What the set held of it, when anything.
  std::optional<CountryListOption> remove(CountryListOption member);
  std::optional<CountryListOption> update(CountryListOption member);
  // Whether a country with these facts is listed.
  bool admits(const Wiki& wiki) const;
};

struct MacConfiguration {
  std::optional<std::string> doneButtonTitle;
  std::optional<std::string> cancelButtonTitle;
  std::optional<QColor> bottomToolbarColor;
  std::optional<QColor> bottomToolbarSeparatorColor;
  double bottomToolbarHeight = 40;
  double rowHeight = 30;
  QSizeF flagSize{20, 20};
  std::optional<QColor> cellSelectionColor;  // carried, read by nothing
  bool showSearchBar = true;                 // carried; the configuration's own field decides
  QPointer<QAbstractButton> customCancelButton;
  QPointer<QAbstractButton> customDoneButton;
  // top, leading, bottom, trailing
  double insetTop = 8, insetLeading = 8, insetBottom = 0, insetTrailing = 8;
};

class CountryPickerTheme {
 public:
  CountryPickerTheme();
  std::optional<QFont> font;
  CountryCellSelectionStyle cellSelectionStyle;
  QPointer<QWidget> navigationBarTitleView;
  std::optional<QColor> headerBackgroundColor;
  std::optional<QColor> footerBackgroundColor;

  const std::optional<QColor>& selectionTint() const { return selectionTint_; }
  // In highlight style the brightness flag follows the tint; in check-mark style it stays.
  void setSelectionTint(std::optional<QColor> tint);
  bool isRowSelectionColorPerceivedBright() const { return isRowSelectionColorPerceivedBright_; }

 private:
  std::optional<QColor> selectionTint_;
  bool isRowSelectionColorPerceivedBright_ = false;
};

// One country row: the same country highlighted otherwise is another item.
struct CountryViewModel {
  std::shared_ptr<Country> country;
  std::optional<HighlightedText> highlightedSearchText;
  friend bool operator==(const CountryViewModel& a, const CountryViewModel& b) {
    return a.country && b.country && *a.country == *b.country && a.highlightedSearchText == b.highlightedSearchText;
  }
};

using CountrySet = std::vector<std::shared_ptr<Country>>;  // unique by alpha-2 code

struct CountryPickerConfiguration {
  CountryPickerConfiguration();
  bool allowsSelection = true;
  bool canMultiSelect = true;
  CountrySet countryRoster;
  std::string rosterJustification;
  CountrySet excludedCountries;
  std::string excludedCountriesJustification;
  bool dismissAfterFirstSelection = false;
  CountrySet preselectedCountries;
  bool shouldShowWorldWide = false;
  std::string localizedWorldWide;
  std::string localizedWorldWideDescription;
  QPointer<QAbstractButton> leftBarButton;   // carried; the picker has no navigation bar
  QPointer<QAbstractButton> rightBarButton;  // carried
  std::optional<std::string> pinnedHeaderText;
  std::optional<std::string> pinnedFooterText;
  SearchMethodology searchMethodology = SearchMethodology::orSearch;
  ToolbarButtonsDisplayOption buttonDisplayOption = ToolbarButtonsDisplayOption::displayBothButtons;
  CountryListOption countryListOption = CountryListOption::all;
  std::shared_ptr<const CountrySorter> countrySorter;
  bool showSearchBar = true;
  EdgeInsets pickerViewInsets;
  MacConfiguration macConfiguration;
  CountryPickerTheme theme;

  // The configuration of the picker configured last; the defaults before any.
  static const CountryPickerConfiguration& current();
  static void setCurrent(CountryPickerConfiguration configuration);
};

// Inserts unless a country of the same code is there; whether it was inserted.
bool insertCountry(CountrySet& set, std::shared_ptr<Country> country);
bool containsCountry(const CountrySet& set, const Country& country);
bool removeCountry(CountrySet& set, const Country& country);

struct CountryPickerColor {
  // The system's fourth grey, the same in light and dark.
  static QColor rowSelection();
};

}  // namespace tavrine::countries

template <>
struct std::hash<tavrine::countries::CountryViewModel> {
  std::size_t operator()(const tavrine::countries::CountryViewModel& v) const;
};
