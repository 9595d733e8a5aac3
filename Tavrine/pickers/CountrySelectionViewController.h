#pragma once
// The built-in country picker: a search field, a directions line and the table of
// the worldwide row, its note, the countries and the roster note. Save reports the
// chosen countries and closes; Close closes without reporting; with auto-dismiss a
// choice reports and closes 400 ms later. GUI thread.

#include <QPointer>
#include <functional>
#include <memory>
#include <vector>

#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/pickers/adapters/CountrySelectionAdapter.h"
#include "Tavrine/pickers/PickerTable.h"

class QLabel;
namespace platform::ui {
class SearchBar;
}

namespace tavrine {

class CountrySelectionViewController : public BaseViewController {
  Q_OBJECT
 public:
  CountrySelectionViewController(std::shared_ptr<CountrySelectionAdapter> adapter,
                                 platform::rx::SchedulerPtr genericScheduler);

  QPointer<platform::ui::SearchBar> searchBar;
  QPointer<PickerTable> mainView;
  QPointer<QLabel> countrySelectionDirections;
  const std::shared_ptr<CountrySelectionAdapter> countrySelectionAdapter;
  std::function<void(const std::vector<TavrineCountry>&)> countrySelectionObserver;

  virtual void setupTableView();
  virtual void setupNavigationBar();
  void setupViews() override;
  void configureBindings() override;
  void didSelectDone() override;

 protected:
  void loadView() override;

 private:
  void finish();
  QWidget* cellFor(platform::ui::IndexPath path);
};

}  // namespace tavrine
