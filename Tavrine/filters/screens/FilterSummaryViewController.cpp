/*
 * Draws the rows of the adapter's data source and turns the adapter's streams into screen effects:
 * alerts, clipboard text and a toast. setupViews registers the cells, installs the layout and cell
 * providers and attaches the data source; configureBindings then subscribes and calls load last.
 * Input takes the opposite way, from the cells to the adapter as their delegate, and the chosen
 * technique goes on to the owner's observer.
 */
#include "Tavrine/filters/screens/FilterSummaryViewController.h"

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/rows/ChoiceRows.h"
#include "Tavrine/ui_kit/rows/DisplayRows.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Pasteboard.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using SumS = FilterSummarySection;

namespace {

// Sections share the side insets set after the switch, so a case that needs other insets has to
// return early.
ui::SectionLayout summaryLayout(SumS section) {
  ui::SectionLayout layout;
  switch (section) {
    case SumS::filteringTechnique:
      layout = ui::SectionLayout::list(scaledPoints(60), true);
      // Returning here keeps the top inset of 15; falling through would reset it to 0.
      layout.contentInsets = {15, 15, 0, 15};
      return layout;
    case SumS::filterSummaryTitle: layout = ui::SectionLayout::list(scaledPoints(45)); break;
    case SumS::selectedFilters:
      layout = ui::SectionLayout::list(scaledPoints(45), true);
      layout.lineSpacing = 2;
      break;
    case SumS::filterId: layout = ui::SectionLayout::list(scaledPoints(45), true); break;
  }
  layout.contentInsets = {0, 15, 0, 15};
  return layout;
}

void bindFilterSummaryCell(const std::shared_ptr<FilterSummaryAdapter>& a, ui::CollectionViewCell& cell,
                           const ui::AnyHashable& item) {
  configureBoundCell(cell, item, boundTo<HeaderCCell>(a),
                     boundTo<ReadOnlyCCell, ReadOnlyViewModel, ReadOnlyInteractionDelegate>(a),
                     cellBinding<SegmentedControlCCell, TwoChoiceViewModel>([&](SegmentedControlCCell& choice, const auto& m) {
                       // The adapter itself is the delegate, so a changed choice reaches it
                       // without passing through the screen.
                       choice.configure(m, ViewAlignment::leading, delegateOf<MultiChoiceDelegate>(a));
                     }));
}

}  // namespace

// The adapter must not be null: its disposeBag is read for the base class, which is initialized
// before the member that moves the pointer away.
FilterSummaryViewController::FilterSummaryViewController(std::shared_ptr<FilterSummaryAdapter> adapter,
                                                         rx::SchedulerPtr genericScheduler)
    : FilterPanelViewController(std::move(genericScheduler), "FilterSummaryViewController", {}, adapter->disposeBag),
      filterSummaryAdapter(std::move(adapter)) {
  nonSpecializedAdapter = filterSummaryAdapter;
}

void FilterSummaryViewController::setupViews() {
  auto* view = mainCollectionView.data();
  view->registerCell("HeaderCCell", [] { return loadCellFromNib<HeaderCCell>(); });
  view->registerCell("ReadOnlyCCell", [] { return loadCellFromNib<ReadOnlyCCell>(); });
  view->registerCell("SegmentedControlCCell", [] { return loadCellFromNib<SegmentedControlCCell>(); });
  view->allowsSelection = false;
  view->setLayoutProvider([](int section, const ui::AnyHashable&) {
    // The range check comes before the cast, as summaryLayout has no default case; other indexes
    // get a plain list layout.
    return section >= 0 && section < kFilterSummarySectionCount ? summaryLayout(static_cast<SumS>(section))
                                                                : ui::SectionLayout::list(scaledPoints(45));
  });
  // The list stores the provider, so a weak pointer keeps the list from prolonging the adapter's
  // life.
  std::weak_ptr<FilterSummaryAdapter> weak = filterSummaryAdapter;
  view->setCellProvider(makeCellProvider(weak, bindFilterSummaryCell, CellItem::drawn));
  // A source already on the adapter is kept, together with any rows in it.
  if (!filterSummaryAdapter->dataSource) {
    filterSummaryAdapter->dataSource = std::make_shared<ui::DiffableDataSource>();
  }
  view->setDataSource(filterSummaryAdapter->dataSource);
  setupNavigationBar();
}

void FilterSummaryViewController::setupNavigationBar() {
  setupPanelNavigationBar(platform::strings::localized("title_filter_summary"), true);
}

void FilterSummaryViewController::configureBindings() {
  auto& a = *filterSummaryAdapter;
  const auto main = rx::MainScheduler::instance();
  // The subscriptions live in this screen's own bag; a strong pointer in their callbacks would
  // keep the screen alive through itself.
  auto weak = std::weak_ptr<FilterSummaryViewController>(
      std::static_pointer_cast<FilterSummaryViewController>(weakSelf().lock()));
  if (filterTechniqueObserver) {
    // Copied now, so the owner must set the observer before this call; a later assignment is not
    // noticed. Unlike the streams below, it is called on whichever thread emits.
    auto observer = filterTechniqueObserver;
    a.filterTechniqueRelay.asObservable().subscribe([observer](const EntityPayload& p) { observer(p); }).disposed(disposeBag);
  }
  a.infoAlert.asObservable().observeOn(main).subscribe([weak](const InfoAlert& alert) {
    if (auto self = weak.lock()) showInfoAlert(*self, alert);
  }).disposed(disposeBag);
  a.pasteboardText.asObservable().observeOn(main).subscribe([](const std::string& text) {
    ui::Pasteboard::setString(text);
  }).disposed(disposeBag);
  a.snackbarMessage.asObservable().observeOn(main).subscribe([weak](const std::string& message) {
    if (auto self = weak.lock()) self->showCopiedToast(message);
  }).disposed(disposeBag);
  // Last, so that whatever load emits already finds its subscribers.
  a.load();
}

void FilterSummaryViewController::viewWillDismiss() {
  FilterPanelViewController::viewWillDismiss();
  // Dropped after the base class has finished; setupViews makes a new source when it finds none.
  filterSummaryAdapter->dataSource.reset();
}

}  // namespace tavrine
