/*
 * Shows the export formats as a single-choice list and sends the picked one to the wizard. The
 * adapter owns the rows and the choice: the list's callbacks pass clicks to it, and its two
 * streams come back on the main scheduler to mark the row and to enable the forward button. Views
 * are set up before bindings, since binding the adapter fills the data source that setup gives it.
 * The forward and back actions both leave through the base class's send. Dismissal cuts the
 * adapter's subscriptions and data source.
 */
#include "Tavrine/wizard/screens/FileFormatsViewController.h"

#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;

// The base class sees the same adapter through nonSpecializedAdapter. The parameter has been moved
// from by then, so the body reads the member.
FileFormatsViewController::FileFormatsViewController(rx::SchedulerPtr genericScheduler,
                                                     std::shared_ptr<FileFormatsAdapter> adapter)
    : WizardStepScreen(std::move(genericScheduler)), fileFormatsAdapter(std::move(adapter)) {
  nonSpecializedAdapter = fileFormatsAdapter;
}

void bindFileFormatCell(const std::shared_ptr<FileFormatsAdapter>& adapter, ui::CollectionViewCell& cell,
                        ui::IndexPath path) {
  // The row is looked up by path at the time of drawing. If the adapter has no row there, the cell
  // is left as it is.
  const auto model = adapter->viewModel(path);
  if (!model) return;
  configureBoundCell(cell, *model, boundTo<HeaderCCell>(adapter),
                     cellBinding<OptionWCheckmarkCell, SupportedExportFile>(
                         [&](OptionWCheckmarkCell& option, SupportedExportFile format) {
                           // The list picks the row, so the card takes no clicks of its own; one format per template.
                           option.singleChoice = true;
                           option.configure(adapter->formatOption(format),
                                            delegateOf<IdentifiableOptionWithNameDelegate>(adapter));
                         }),
                     separatorBinding());
}

void FileFormatsViewController::setupViews() {
  ui::CollectionView* list = mainCollectionView;
  auto& adapter = *fileFormatsAdapter;
  // The list keeps these callbacks, so they hold the adapter weakly and do not prolong its life. A
  // callback that outlives it does nothing, or refuses the selection.
  std::weak_ptr<FileFormatsAdapter> weak = fileFormatsAdapter;
  // A data source set earlier is kept; a new one is made only when there is none, as after a
  // dismissal.
  if (!adapter.dataSource) adapter.dataSource = std::make_shared<ui::DiffableDataSource>();
  registerCell<OptionWCheckmarkCell>(*list, "OptionWCheckmarkCell");
  registerCell<HeaderCCell>(*list, "HeaderCCell");
  registerCell<SeparatorCCell>(*list, "SeparatorCCell");
  list->setCellProvider(makeCellProvider(weak, [](const std::shared_ptr<FileFormatsAdapter>& a, ui::CollectionViewCell& cell,
                                                  const ui::AnyHashable&, const CellPlace& place) {
    bindFileFormatCell(a, cell, place.path);
  }));
  list->setLayoutProvider([](int section, const ui::AnyHashable&) {
    return fileFormatsLayout(static_cast<FileFormatsSection>(section));
  });
  list->setDataSource(adapter.dataSource);
  list->allowsSelection = true;
  list->allowsMultipleSelection = false;
  // Titles and spacers are rows of the same list, so the adapter decides which paths may be
  // picked. Deselecting follows the same rule.
  list->shouldSelectItem = [weak](ui::IndexPath p) {
    auto a = weak.lock();
    return a && a->shouldSelect(p);
  };
  list->shouldDeselectItem = list->shouldSelectItem;
  // Choosing a format is the step's answer: arrows only move to it, over the spacers.
  list->arrowsOnlyMove = true;
  list->didSelectItem = [weak](ui::IndexPath p) {
    if (auto a = weak.lock()) a->didSelect(p);
  };
  list->didDeselectItem = [weak](ui::IndexPath p) {
    if (auto a = weak.lock()) a->didDeselect(p);
  };
  rebuildTitleAndButtons();
  // The step takes exactly one format, so neither the all-or-none control nor the two-choice
  // buttons apply.
  allOrNoneSelector->hide();
  twoChoiceRadioButtonSelector->hide();
}

void FileFormatsViewController::configureBindings() {
  // weakSelf() must lock to a live object, so the screen has to be owned by a shared_ptr before
  // its bindings are made.
  auto weak = std::weak_ptr<FileFormatsViewController>(
      std::static_pointer_cast<FileFormatsViewController>(weakSelf().lock()));
  auto main = rx::MainScheduler::instance();
  auto& adapter = *fileFormatsAdapter;
  adapter.formatOptionSelectionSubject.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::pair<ui::IndexPath, bool>& s) {
        if (auto self = weak.lock()) self->reflectSelection(s.first, s.second);
      })
      .disposed(disposeBag);
  // The forward button follows the choice itself: no format, no way forward. A restored earlier
  // format enables it just as a click does.
  adapter.selectedFileFormatRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::optional<SupportedExportFile>& format) {
        if (auto self = weak.lock()) self->setForwardEnabled(format.has_value());
      })
      .disposed(disposeBag);
  // Binding comes last, so the restored selection that the adapter announces while binding already
  // has its listener.
  adapter.bind();
}

void FileFormatsViewController::didSelectDone() {
  const auto format = fileFormatsAdapter->selectedFileFormatRelay.value();
  // Without a format there is no payload to build, so the action ends quietly even if it is
  // triggered while the button is disabled.
  if (!format) return;
  send(stepPayload(NavigationIntent::goForward, {ui::AnyHashable(*format)}, EntityType::exportFileFormat));
}

void FileFormatsViewController::didSelectBack() {
  // Going back carries no data, so a format picked here is not passed on with it.
  send(stepPayload(NavigationIntent::goBack, {}, EntityType::exportFileFormat));
}

void FileFormatsViewController::didSelectToGoForwardInWizard(QObject*) {
  if (fileFormatsAdapter->selectedFileFormatRelay.value()) didSelectDone();
}

void FileFormatsViewController::didSelectToGoBackInWizard(QObject*) { didSelectBack(); }

void FileFormatsViewController::viewWillDismiss() {
  WizardStepScreen::viewWillDismiss();
  // Assigning a fresh bag disposes the subscriptions the old one held.
  fileFormatsAdapter->disposeBag = rx::DisposeBag();
  fileFormatsAdapter->dataSource = nullptr;
}

}  // namespace tavrine
