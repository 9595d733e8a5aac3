#pragma once
// The built-in country picker's request, row models and adapter: the table's
// countries (optionally a roster), sorted by name, searched with highlights, and
// the chosen set under the single, multiple and worldwide rules.
//
// Threads: loading and search build the rows on the generic scheduler and hand them
// to the UI scheduler (the main thread), which owns the rows, the search mode and
// the chosen set; the table and the row delegate read them there only.

#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "Tavrine/projects/TavrineCountry.h"
#include "Tavrine/shared/UiState.h"
#include "Tavrine/shared/coded/UserInteractionStatus.h"
#include "Tavrine/shared/ui/StyledText.h"
#include "Tavrine/shared/ui/TextHighlighter.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"
#include "platform/ui/IndexPath.h"

namespace tavrine {

bool sameStyledText(const StyledText& a, const StyledText& b);
std::size_t styledTextHash(const StyledText& text);
StyledText plainStyledText(const std::string& text);

struct CountrySelectionConfig {
  bool canMultiSelect = true;
  bool shouldShowWorldWide = true;
  std::unordered_set<TavrineCountry> countryRoster;
  std::string rosterJustification;
  bool autoDismiss = false;
  std::vector<TavrineCountry> previouslySelectedCountries;

  static const CountrySelectionConfig& defaultRequest();
  friend bool operator==(const CountrySelectionConfig&, const CountrySelectionConfig&) = default;
};

struct CountrySelectionViewModel {
  TavrineCountry country;
  bool isSelected = false;
  bool shouldShowCellSeparator = false;
  StyledText highlightedText;
  bool allowsSelection = true;
  bool interpretSelectionAsIntentToModify = false;
  UserInteractionStatus userInteractionStatus = UserInteractionStatus::interactionEnabled;

  // Without a text, the plain localized name.
  static CountrySelectionViewModel make(TavrineCountry country, bool isSelected, bool allowsSelection,
                                        bool shouldShowCellSeparator, std::optional<StyledText> text,
                                        bool interpretSelectionAsIntentToModify, UserInteractionStatus status);
  friend bool operator==(const CountrySelectionViewModel& a, const CountrySelectionViewModel& b);
};

// A country card's item: the country with its row state.
struct StatefulCountry {
  std::string id;
  TavrineCountry country;
  UiState state;
  friend bool operator==(const StatefulCountry&, const StatefulCountry&) = default;
};

class SingleCountrySelectionDelegate {
 public:
  virtual ~SingleCountrySelectionDelegate() = default;
  virtual void didSelectCountry(const TavrineCountry& country) = 0;
  virtual void didDeselectCountry(const TavrineCountry& country) = 0;
  virtual void didRequestToModifyCountries() = 0;
};

class CountrySelectionAdapter : public BaseNonSpecializedAdapter,
                                public SingleCountrySelectionDelegate,
                                public std::enable_shared_from_this<CountrySelectionAdapter> {
 public:
  using IndexPath = platform::ui::IndexPath;
  // A row model or a footer model.
  using Item = std::variant<CountrySelectionViewModel, FooterViewModel>;
  static constexpr int worldwideSection = 0, worldwideNoteSection = 1, countrySection = 2, rosterNoteSection = 3;
  static constexpr int numberOfSections = 4;

  CountrySelectionAdapter(std::shared_ptr<const LegacyCountryProvider> countryProvider,
                          std::shared_ptr<const TextHighlighter> textHighlighter,
                          platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr uiScheduler);

  const std::shared_ptr<const LegacyCountryProvider> countryProvider;
  const std::shared_ptr<const TextHighlighter> textHighlighter;
  const platform::rx::SchedulerPtr genericScheduler;
  const platform::rx::SchedulerPtr uiScheduler;

  // UI scheduler state.
  std::vector<CountrySelectionViewModel> filteredCountryList;
  std::unordered_set<TavrineCountry> formSelectedCountries;
  CountrySelectionConfig countrySelectionConfig = CountrySelectionConfig::defaultRequest();
  bool isInSearchMode = false;

  const platform::rx::PublishRelay<bool> shouldReloadTable;
  const platform::rx::PublishRelay<std::pair<IndexPath, bool>> countrySelectionSubject;
  const platform::rx::PublishRelay<bool> dismissView;

  void loadData();
  void search(const std::string& text);
  void applyWithSearchQuery(const std::string& text) override { search(text); }

  int numberOfRows(int section) const;
  Item viewModelAtIndexPath(IndexPath path) const;
  std::vector<TavrineCountry> selectedCountriesArray() const;
  // 44 points for the country rows, automatic (none) for the notes.
  static std::optional<int> rowHeight(int section);

  void didSelectCountry(const TavrineCountry& country) override;
  void didDeselectCountry(const TavrineCountry& country) override;
  void didRequestToModifyCountries() override {}

 private:
  // Generic scheduler only.
  std::vector<TavrineCountry> fullCountryList_;

  void publish(std::vector<CountrySelectionViewModel> rows, bool searchMode);
  void unmarkAllPreviousChoices();
  FooterViewModel note(const std::string& callout) const;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::CountrySelectionViewModel> {
  std::size_t operator()(const tavrine::CountrySelectionViewModel& m) const noexcept {
    return std::hash<tavrine::TavrineCountry>()(m.country) ^ (m.isSelected ? 1u : 0u);
  }
};
