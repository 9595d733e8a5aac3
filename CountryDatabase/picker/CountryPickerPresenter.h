#pragma once
// The logic behind the module's country picker: the filtering method (search
// terms over localized names, with the matches highlighted), and the presenter
// that loads, narrows and sorts the countries, builds the table's snapshots,
// keeps the selection by the picker's rules, restores the marks after every
// reload and tells the screen which rows to mark and when to close.
//
// Threads: everything but configure, tearDown, the row rules and
// selectedCountries runs on the presenter's serial scheduler; the screen hears
// of it through countrySelectionRelay and dismissView. selectedCountries may be
// read from any thread (it is locked). tearDown ends the subscriptions at once
// and lets go of the data source on the scheduler, after the work queued there.

#include <functional>
#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "CountryDatabase/picker/CountryPickerModel.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/Scheduler.h"
#include "platform/sync/Mutex.h"

namespace tavrine::countries {

class CountryFilteringMethod {
 public:
  virtual ~CountryFilteringMethod() = default;
  virtual bool isInSearchMode() const = 0;
  virtual void setInSearchMode(bool on) = 0;
  virtual const std::shared_ptr<const TextHighlighter>& textHighlighter() const = 0;
  virtual std::vector<CountryViewModel> filter(const std::string& searchText,
                                               const std::vector<std::shared_ptr<Country>>& countries,
                                               SearchMethodology methodology) = 0;
};

class CountryFilteringMethodImpl : public CountryFilteringMethod {
 public:
  explicit CountryFilteringMethodImpl(std::shared_ptr<const TextHighlighter> highlighter)
      : textHighlighter_(std::move(highlighter)) {}
  bool isInSearchMode() const override { return isInSearchMode_; }
  void setInSearchMode(bool on) override { isInSearchMode_ = on; }
  const std::shared_ptr<const TextHighlighter>& textHighlighter() const override { return textHighlighter_; }
  // Terms are split at single spaces; an empty term is never found.
  std::vector<CountryViewModel> filter(const std::string& searchText,
                                       const std::vector<std::shared_ptr<Country>>& countries,
                                       SearchMethodology methodology) override;

 private:
  std::shared_ptr<const TextHighlighter> textHighlighter_;
  bool isInSearchMode_ = false;
};

using CountryPickerItem = std::variant<CountryViewModel, FooterViewModel>;
struct CountryPickerSnapshot {
  std::vector<std::pair<CountryPickerViewSection, std::vector<CountryPickerItem>>> sections;
  const std::vector<CountryPickerItem>& items(CountryPickerViewSection s) const;
};

// What the screen's table does with a snapshot; completion runs once it shows it.
class CountryPickerDataSource {
 public:
  virtual ~CountryPickerDataSource() = default;
  virtual void apply(CountryPickerSnapshot snapshot, bool animatingDifferences, std::function<void()> completion) = 0;
};

class CountryPickerPresenter : public std::enable_shared_from_this<CountryPickerPresenter> {
 public:
  CountryPickerPresenter(std::shared_ptr<CountryProvider> provider, std::shared_ptr<CountryFilteringMethod> filtering,
                         platform::rx::SchedulerPtr presenterQueue);

  const std::shared_ptr<CountryFilteringMethod> countryFilteringMethod;
  const platform::rx::SchedulerPtr presenterQueue;
  const std::shared_ptr<CountryProvider> countryProvider;
  CountryPickerConfiguration countryPickerConfig;
  std::vector<std::shared_ptr<Country>> fullCountryList;
  std::vector<CountryViewModel> filteredCountryList;
  std::shared_ptr<CountryPickerDataSource> dataSource;

  const platform::rx::PublishRelay<bool> reloadDataRelay;
  const platform::rx::PublishRelay<bool> viewRestorationRelay;
  const platform::rx::PublishRelay<IndexPath> tableSelectionRelay;
  const platform::rx::PublishRelay<IndexPath> tableDeselectionRelay;
  const platform::rx::PublishRelay<std::string> searchBarRelay;
  const platform::rx::PublishRelay<CellSelectionMeta> countrySelectionRelay;
  const platform::rx::PublishRelay<bool> dismissView;

  // GUI thread, before bindRelays.
  void configure(const CountryPickerConfiguration& configuration);
  void tearDown();
  void bindRelays();

  std::shared_ptr<Country> filterByListOption(const std::string& alpha2Code, std::shared_ptr<Country> country) const;
  void reloadData(bool animatingDifferences);
  std::vector<CountryPickerItem> items(CountryPickerViewSection section) const;
  void restoreSelections();
  void selectCountry(std::shared_ptr<Country> country, IndexPath path);
  void deselectCountry(std::shared_ptr<Country> country, IndexPath path);
  void selectExclusively(std::shared_ptr<Country> country, IndexPath path);
  void clearSelections();
  void loadCountries();
  void search(const std::string& text);

  CountrySet selectedCountries() const;
  void setSelectedCountries(CountrySet countries);

  // Table rules (GUI thread): footer rows are never selected or highlighted.
  double rowHeight(CountryPickerViewSection section) const;  // negative: automatic
  static bool canSelectRow(CountryPickerViewSection section);

 private:
  bool worldwideShown() const;
  std::shared_ptr<Country> countryAt(IndexPath path) const;
  void addCountry(std::shared_ptr<Country> country, IndexPath path);

  mutable platform::Mutex selectionMutex_;
  CountrySet formSelectedCountries_ GUARDED_BY(selectionMutex_);
  platform::rx::DisposeBag cancellables_;
};

}  // namespace tavrine::countries
