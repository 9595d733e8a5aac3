/*
 * Drives the setup of a batch translation through its adapter. Button clicks call startBulkJob
 * with an option, and a request arriving on startBulkJobRelay leads either to the progress screen
 * or to a confirmation before erasing. The list and the adapter share one data source, which
 * configureCollectionView creates if absent and viewWillDismiss lets go. loadView builds the
 * bottom bar, so it has to run before the navigation items are configured. Subscriptions are made
 * before the adapter's relays are bound.
 */
#include "Tavrine/modules/batch_translate/screens/BatchTranslateViewController.h"

#include <QPushButton>
#include <algorithm>
#include <QToolButton>
#include <QVBoxLayout>

#include "Tavrine/ui_kit/ExternalLinkOpener.h"
#include "Tavrine/modules/batch_translate/screens/ProgressViewController.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "Tavrine/ui_kit/rows/DisplayRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "Tavrine/ui_kit/MainThreadBindings.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;
using Section = BatchTranslateSection;

namespace {

// The factory loads a new cell from its nib when the list asks for one. In the calls below the id
// equals the class name, so keep the two in step when adding a cell.
template <typename Cell>
void registerCell(ui::CollectionView& view, const char* id) {
  view.registerCell(id, [] { return loadCellFromNib<Cell>(); });
}

// Hands configureBoundCell one binding per kind of cell. Cells that report back get the adapter
// through boundTo, while display-only, footer and separator cells are bound without it. A new kind
// of row needs a binding here as well as a registration in configureCollectionView.
void bindBatchTranslateCell(const std::shared_ptr<BatchTranslateAdapter>& me, ui::CollectionViewCell& cell,
                            const ui::AnyHashable& item) {
  configureBoundCell(cell, item, boundTo<HeaderCCell>(me), boundTo<OptionWCheckmarkCell>(me),
                     boundTo<RadioButtonCCell, SelectableOptionViewModel, IdentifiableOptionWithNameDelegate>(me),
                     cellBinding<DisplayOnlyCCell, DisplayOnlyViewModel>(
                         [](DisplayOnlyCCell& c, const DisplayOnlyViewModel& m) { c.configure(m, {}); }),
                     shown<FooterCCell>(), boundTo<EntitySaveCCell>(me), boundTo<EntityDeleteCCell>(me),
                     separatorBinding());
}

}  // namespace

BatchTranslateViewController::BatchTranslateViewController(rx::SchedulerPtr genericScheduler,
                                                           std::shared_ptr<BatchTranslateAdapter> adapter,
                                                           ProgressFactory progress,
                                                           std::shared_ptr<ExternalLinkOpener> opener,
                                                           BuildConfig config)
    : GenericCollectionVC(std::move(genericScheduler)),
      batchTranslateAdapter(std::move(adapter)),
      progressVCFactory(std::move(progress)),
      externalLinkOpener(std::move(opener)),
      buildConfig(config) {
  // The inherited manageEntityAdapter points to the same object, so base and derived code share
  // its state. The member is read here because the parameter has already been moved from, and it
  // must not be null since it is dereferenced below.
  manageEntityAdapter = batchTranslateAdapter;
  // The start and erase actions live in the bottom bar, not in rows.
  batchTranslateAdapter->runningInMac = runningInMac;
}

void BatchTranslateViewController::loadView() {
  GenericCollectionVC::loadView();
  // The base loadView has to run first: it supplies the view that becomes the bar's parent and the
  // layout the bar is added to. That layout must be a QVBoxLayout, as the static_cast does not
  // check it.
  macStyleBottomBar = new MacStyleBottomBar(view());
  // The bar starts with these buttons hidden, and later setup reveals what a workflow needs, as
  // configureNavigationItems does with deleteButton.
  macStyleBottomBar->primaryButton->hide();
  macStyleBottomBar->cancelButton->hide();
  macStyleBottomBar->deleteButton->hide();
  macStyleBottomBar->trailingInfoButton->hide();
  static_cast<QVBoxLayout*>(view()->layout())->addWidget(macStyleBottomBar);
}

void BatchTranslateViewController::setupViews() {
  if (workflow == ViewWorkflow::manageEntity) showsItsTitleInMacToolbar = true;
  configureCollectionView();
  configureNavigationItems();
  allOrNoneSelector->hide();
  twoChoiceRadioButtonSelector->hide();
}

void BatchTranslateViewController::configureCollectionView() {
  ui::CollectionView* list = mainCollectionView;
  auto& adapter = *batchTranslateAdapter;
  // An existing data source is kept, so rows already held by it survive. A new one is made on
  // first use, or after viewWillDismiss has cleared the pointer.
  if (!adapter.dataSource) adapter.dataSource = std::make_shared<ui::DiffableDataSource>();
  registerCell<HeaderCCell>(*list, "HeaderCCell");
  registerCell<PaddedHeaderCCell>(*list, "PaddedHeaderCCell");
  registerCell<OptionWCheckmarkCell>(*list, "OptionWCheckmarkCell");
  registerCell<DisplayOnlyCCell>(*list, "DisplayOnlyCCell");
  registerCell<RadioButtonCCell>(*list, "RadioButtonCCell");
  registerCell<FooterCCell>(*list, "FooterCCell");
  registerCell<EntitySaveCCell>(*list, "EntitySaveCCell");
  registerCell<EntityDeleteCCell>(*list, "EntityDeleteCCell");
  registerCell<SeparatorCCell>(*list, "SeparatorCCell");
  // The provider gets the adapter weakly, so the list does not prolong the adapter's life.
  list->setCellProvider(makeCellProvider(std::weak_ptr<BatchTranslateAdapter>(batchTranslateAdapter), bindBatchTranslateCell));
  // The layout callback is stored in the list itself, so it watches the list through a QPointer
  // and falls back to a width of 600 if the list has gone.
  QPointer<ui::CollectionView> guard(list);
  list->setLayoutProvider([guard](int section, const ui::AnyHashable&) {
    auto layout = ViewSectionTraits<Section>::layout(static_cast<Section>(section));
    // Rows 600 points wide, centred; option cards two a row where both fit.
    const int width = guard ? guard->viewport()->width() : 600;
    const int item = scaledPoints(600);
    // Two items, a gap of 10 and the minimum inset of 15 on both sides must fit. If
    // scaledPoints(600) gives 600, the threshold is 1240: a viewport of 1239 gets one column and
    // 1240 gets two.
    const bool twoColumns = width >= 2 * item + 10 + 30;
    // Only sections laid out in columns are reduced to one column; the other kinds keep their
    // layout and just receive the insets.
    if (layout.kind == ui::SectionLayout::Kind::columns && !twoColumns) layout.columnCount = 1;
    const int content = twoColumns ? 2 * item + 10 : item;
    // Centres the content but never goes below 15. With an item of 600, a width of 1300 gives
    // (1300 - 1210) / 2 = 45, while a width of 500 gives -50 and is raised to 15.
    const int inset = std::max(15, (width - content) / 2);
    layout.contentInsets.left = layout.contentInsets.right = inset;
    return layout;
  });
  list->setDataSource(adapter.dataSource);
  // Selection is the adapter's: the option cells report their own clicks.
  list->allowsSelection = false;
}

void BatchTranslateViewController::configureNavigationItems() {
  setTitle(localized("title_batch_translate"));
  // The other workflows get just the title; the buttons below belong to manageEntity.
  if (workflow != ViewWorkflow::manageEntity) return;
  addCloseButton(true, true, true);
  addPrimaryActionButton(false, PrimaryActionType::start, false, false);
  addHelpButton();
  if (buildConfig.isDebug()) {
    QPushButton* erase = macStyleBottomBar->deleteButton;
    erase->setText(QString::fromStdString(localized("erase_translations")));
    erase->setEnabled(true);
    erase->show();
    QPointer<BatchTranslateViewController> self(this);
    // Passing this as the context object makes Qt drop the connection when the screen is
    // destroyed.
    QObject::connect(erase, &QPushButton::clicked, this, [self] {
      if (self) self->didSelectErase();
    });
  }
}

// Keeps the navigation button, the toolbar item and the bar's primary button in agreement. A valid
// form is not enough: with isFormValid true and canUserEditEntity false they are all disabled.
// Each control may be absent, so each is checked.
void BatchTranslateViewController::applyValidity(const ValidForm& valid) {
  const bool enabled = valid.isFormValid && valid.canUserEditEntity;
  if (primaryActionBarButton) primaryActionBarButton->setEnabled(enabled);
  if (auto* toolbar = sceneToolbarController()) toolbar->setItemEnabled(MacToolbarItem::save, enabled, *this);
  if (macStyleBottomBar && macStyleBottomBar->primaryButton) macStyleBottomBar->primaryButton->setEnabled(enabled);
}

void BatchTranslateViewController::configureBindings() {
  // The callbacks receive the screen as self and capture nothing, so a subscription does not keep
  // the screen alive.
  auto weak = std::weak_ptr<BatchTranslateViewController>(
      std::static_pointer_cast<BatchTranslateViewController>(weakSelf().lock()));
  auto on = bindOnMain(weak, disposeBag);
  auto& adapter = *batchTranslateAdapter;
  using Self = BatchTranslateViewController;
  on(adapter.selectionSubject, [](Self& self, const CellSelection& selection) {
    ui::CollectionView* list = self.mainCollectionView;
    if (!list) return;
    // The cell can be null, for instance when the row is scrolled out of sight. The list's own
    // selection is still updated then, and just the cell's appearance is skipped.
    auto* cell = dynamic_cast<SelectableCell*>(list->cellForItem(selection.indexPath));
    if (selection.selected) {
      list->selectItem(selection.indexPath);
      if (cell) cell->selectCell();
    } else {
      list->deselectItem(selection.indexPath);
      if (cell) cell->deselectCell();
    }
  });
  on(adapter.validFormRelay, [](Self& self, const ValidForm& valid) { self.applyValidity(valid); });
  on(adapter.infoAlert, [](Self& self, const InfoAlert& alert) { showInfoAlert(self, alert); });
  on(adapter.errorAlerts, [](Self& self, const std::exception_ptr& error) { showErrorAlert(self, error); });
  on(adapter.userPermissionsRelay, [](Self& self, const PermissionAwareEntity& entity) {
    auto* toolbar = self.sceneToolbarController();
    if (!toolbar) return;
    // Adding needs the write permission and is refused in the filterCreation workflow even when
    // that permission is present.
    const bool write = std::find(entity.permissions.begin(), entity.permissions.end(), Permission::write) !=
                           entity.permissions.end() && self.workflow != ViewWorkflow::filterCreation;
    toolbar->setItemEnabled(MacToolbarItem::addNew, write, self);
  });
  // A dismissed connected view may not trigger viewWillAppear here, so the bars are set up again
  // explicitly.
  on(connectedViewDismissedSubject, [](Self& self, const ScreenRef&) { self.appearingHook(); });
  on(adapter.loadingMessageRelay, [](Self& self, LoadingMessage message) {
    // Both loading states show the spinner, and any other message hides it.
    if (message == LoadingMessage::loading || message == LoadingMessage::delayedLoading)
      self.showSpinner();
    else
      self.hideSpinner();
  });
  on(adapter.startBulkJobRelay, [](Self& self, const BatchTranslationRequest& request) {
    if (request.bulkJobOption == BatchJobOption::erase)
      self.confirmErase(request);
    else
      self.startJob(request);
  });
  // Comes last so that whatever the adapter emits while binding finds its subscribers in place.
  adapter.bindRelays();
}

// Nothing is erased until the alert is confirmed. The closure copies the request, because the
// reference is valid only during this call, and holds the adapter weakly, so confirming after the
// adapter has gone does nothing.
void BatchTranslateViewController::confirmErase(const BatchTranslationRequest& request) {
  std::weak_ptr<BatchTranslateAdapter> weak = batchTranslateAdapter;
  showDeleteConfirmation(*this, localized("you_are_about_to_delete_translations"),
                         [weak, request](const ui::AlertAction&) {
                           if (auto a = weak.lock()) a->eraseTranslations(request);
                         });
}

void BatchTranslateViewController::startJob(const BatchTranslationRequest& request) {
  if (!progressVCFactory) return;
  auto progress = progressVCFactory();
  if (!progress) return;
  // The observer and the request are set before the push, so the progress screen has them whenever
  // it starts to load. If the factory is empty or yields null, no job screen is opened.
  progress->presentationStyle = ViewControllerPresentation::viaNavigationStack;
  progress->didFinishUpdatingTranslationKeysObserver = didFinishUpdatingTranslationKeysObserver;
  progress->progressAdapter->formBatchTranslationRequest = request;
  if (auto* nav = navigationController()) nav->pushViewController(progress, true);
}

void BatchTranslateViewController::viewWillAppear(bool animated) {
  GenericCollectionVC::viewWillAppear(animated);
  appearingHook();
}

// Runs on each appearance and after a connected view is dismissed, so it must be repeatable.
void BatchTranslateViewController::appearingHook() {
  if (auto* nav = navigationController()) {
    nav->setNavigationBarHidden(true, false);
    nav->setToolbarHidden(true, false);
  }
  if (workflow != ViewWorkflow::manageEntity) return;
  auto* toolbar = sceneToolbarController();
  if (!toolbar) return;
  // Clearing first keeps repeated calls from piling up goBack items.
  toolbar->removeAllItems();
  toolbar->insertItem(MacToolbarItem::goBack, std::nullopt, *this);
  toolbar->setItemEnabled(MacToolbarItem::goBack, true, *this);
}

// Nothing is pushed from here; the progress screen opens when the request comes back through
// startBulkJobRelay.
void BatchTranslateViewController::didSelectDone() { batchTranslateAdapter->startBulkJob(BatchJobOption::translate); }

void BatchTranslateViewController::didSelectErase() { batchTranslateAdapter->startBulkJob(BatchJobOption::erase); }

void BatchTranslateViewController::didSelectHelp(QObject*) {
  if (externalLinkOpener) externalLinkOpener->open(helpArticleUrl);
}

// The adapter is shared and may outlive this screen, so its data sources are released explicitly.
// Assigning a new DisposeBag disposes the subscriptions held by the old one and leaves the adapter
// able to collect new ones.
void BatchTranslateViewController::viewWillDismiss() {
  GenericCollectionVC::viewWillDismiss();
  auto& adapter = *batchTranslateAdapter;
  adapter.tableDataSource = nullptr;
  adapter.dataSource = nullptr;
  adapter.disposeBag = rx::DisposeBag();
}

}  // namespace tavrine
