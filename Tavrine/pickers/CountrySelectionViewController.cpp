/*
 * Lays out the country picker and connects its widgets to the adapter, which holds the rows and
 * the choice. The table pulls section counts, row counts, heights and items from the adapter. In
 * the other direction the adapter publishes three streams, for reload, row selection and
 * dismissal, which are handled on the main scheduler. The widgets made in loadView must exist
 * before setupViews and configureBindings, since both use them. The adapter's load starts last,
 * once the streams have their subscribers.
 */
#include "Tavrine/pickers/CountrySelectionViewController.h"

#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/PrimaryActionType.h"
#include "Tavrine/ui_kit/controls/Frames.h"
#include "Tavrine/pickers/CountryRows.h"
#include "platform/rx/MainScheduler.h"
#include "platform/strings/Strings.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"

namespace tavrine {

using platform::strings::localized;

CountrySelectionViewController::CountrySelectionViewController(std::shared_ptr<CountrySelectionAdapter> adapter,
                                                               platform::rx::SchedulerPtr genericScheduler)
    : BaseViewController(std::move(genericScheduler), "CountrySelectionViewController"),
      countrySelectionAdapter(std::move(adapter)) {
  // Read from the member, because the parameter has already been moved from and is empty here.
  nonSpecializedAdapter = countrySelectionAdapter;
}

void CountrySelectionViewController::loadView() {
  auto* root = new QWidget;
  auto* layout = new QVBoxLayout(root);
  layout->setContentsMargins(scaledPoints(16), scaledPoints(12), scaledPoints(16), 0);
  layout->setSpacing(scaledPoints(10));
  searchBar = new platform::ui::SearchBar(root);
  searchBar->setPlaceholder(localized("title_search"));
  countrySelectionDirections = new QLabel(root);
  countrySelectionDirections->setWordWrap(true);
  mainView = new PickerTable(root);
  layout->addWidget(searchBar);
  layout->addWidget(countrySelectionDirections);
  layout->addWidget(mainView, 1);
  macStyleBottomBar = new MacStyleBottomBar(root);
  hasBottomBarHeightOutlet = true;
  layout->addWidget(macStyleBottomBar);
  root->setMinimumSize(scaledPoints(420), scaledPoints(520));
  setView(root);
}

void CountrySelectionViewController::setupViews() {
  setupTableView();
  setupNavigationBar();
  // The base screen's search: typed text on its relay, cancel the empty text.
  auto relay = &searchBarRelay;
  // Both closures hold a bare pointer to this controller's relay, so they must not be called after
  // the controller is gone.
  searchBar->textDidChange = [relay](const std::string& text) { relay->accept(text); };
  searchBar->cancelButtonClicked = [relay] { relay->accept(std::string()); };
}

void CountrySelectionViewController::setupTableView() {
  // The count closure shares ownership of the adapter, while cellForRow below captures this and so
  // depends on the controller being alive.
  auto adapter = countrySelectionAdapter;
  mainView->bottomInset = scaledPoints(150);
  mainView->numberOfSections = [] { return CountrySelectionAdapter::numberOfSections; };
  mainView->numberOfRows = [adapter](int section) { return adapter->numberOfRows(section); };
  // Row heights come from the adapter unscaled and are scaled here; a section without a height
  // passes nullopt on to the table.
  mainView->heightForRow = [](platform::ui::IndexPath p) -> std::optional<int> {
    if (auto h = CountrySelectionAdapter::rowHeight(p.section)) return scaledPoints(*h);
    return std::nullopt;
  };
  mainView->cellForRow = [this](platform::ui::IndexPath p) { return cellFor(p); };
}

QWidget* CountrySelectionViewController::cellFor(platform::ui::IndexPath path) {
  const auto item = countrySelectionAdapter->viewModelAtIndexPath(path);
  // The pointer leads into the local item, so it is valid until this function returns and no
  // longer.
  if (const auto* row = std::get_if<CountrySelectionViewModel>(&item)) {
    auto* cell = new CountryTCell;
    cell->configure(*row, countrySelectionAdapter);
    return cell;
  }
  // Whatever is not a country row is taken for a footer. With a third kind of item std::get would
  // throw, so a new kind needs its own branch above.
  auto* footer = new FooterTCell;
  footer->footerNote->setText(QString::fromStdString(std::get<FooterViewModel>(item).callout));
  return footer;
}

void CountrySelectionViewController::setupNavigationBar() {
  auto* title = NavBarView::loadFromNib();
  title->setTitle(localized("countries_or_regions"), false);
  navigationItem().setTitleView(title);
  setTitle(localized("countries_or_regions"));
  // The item lists are emptied before the two buttons are added; clearing them afterwards could
  // drop the buttons again.
  navigationItem().setRightBarButtonItems({});
  addPrimaryActionButton(true, PrimaryActionType::save, false, true);
  navigationItem().setLeftBarButtonItems({});
  addCloseButton(false, true, true);
}

void CountrySelectionViewController::configureBindings() {
  BaseViewController::configureBindings();
  auto adapter = countrySelectionAdapter;
  // These guarded pointers turn null when Qt deletes the widgets, so an event that arrives late
  // finds nothing to update and returns.
  QPointer<PickerTable> table = mainView;
  QPointer<QLabel> directions = countrySelectionDirections;
  adapter->shouldReloadTable.asObservable()
      .observeOn(platform::rx::MainScheduler::instance())
      .subscribe([adapter, table, directions](bool) {
        if (!table || !directions) return;
        // The wording is chosen at each reload, not at subscription, so a changed canMultiSelect
        // shows up with the next reload.
        directions->setText(QString::fromStdString(localized(adapter->countrySelectionConfig.canMultiSelect
                                                                 ? "title_select_one_or_more_countries"
                                                                 : "title_select_single_country")));
        table->reloadData();
      })
      .disposed(disposeBag);
  // Needs a controller already owned by a shared_ptr; otherwise this stays empty and dismissal
  // does nothing. A strong pointer in the closure would form a cycle through the dispose bag.
  std::weak_ptr<CountrySelectionViewController> weak =
      std::static_pointer_cast<CountrySelectionViewController>(weak_from_this().lock());
  adapter->dismissView.asObservable()
      .observeOn(platform::rx::MainScheduler::instance())
      .subscribe([weak](bool) {
        // A delay per event, not a debounce.
        QTimer::singleShot(400, [weak] {
          // Events at 0 and 100 ms get here at 400 and 500 ms. The controller may have gone
          // meanwhile, hence the lock at this point.
          if (auto self = weak.lock()) self->finish();
        });
      })
      .disposed(disposeBag);
  adapter->countrySelectionSubject.asObservable()
      .observeOn(platform::rx::MainScheduler::instance())
      .subscribe([table](const std::pair<platform::ui::IndexPath, bool>& change) {
        if (!table) return;
        // A missing cell and a footer both give null from the cast, and the change is then
        // skipped.
        if (auto* cell = dynamic_cast<SelectableCell*>(table->cellForRowAt(change.first))) {
          if (change.second)
            cell->selectCell();
          else
            cell->deselectCell();
        }
      })
      .disposed(disposeBag);
  // Must stay below the subscriptions, so that events sent during loading find their handlers in
  // place.
  adapter->loadData();
}

void CountrySelectionViewController::didSelectDone() {
  if (countrySelectionObserver) countrySelectionObserver(countrySelectionAdapter->selectedCountriesArray());
}

// The choice is reported while the screen is still up, then the dismissal steps run. The observer
// is optional, and calling an empty std::function would throw.
void CountrySelectionViewController::finish() {
  if (countrySelectionObserver) countrySelectionObserver(countrySelectionAdapter->selectedCountriesArray());
  viewWillDismiss();
  leave(false);
}

}  // namespace tavrine
