/*
 * Shows a project's orders in a list and turns what happens there into the opening of other
 * screens. Setup installs the list's callbacks, which pass selection and activation to the
 * adapter, and the bindings bring the adapter's answers back to the main thread, where they open
 * an order's summary or the order wizard. The wizard reports its order through an observer that
 * feeds the adapter again, and a summary can send an unpaid order back to the wizard. Callbacks
 * hold the adapter weakly, so a late one finds nothing and stops. The workflow has to be set
 * before the views are set up, since it decides selection, buttons and toolbar.
 */
#include "Tavrine/modules/orders/screens/ManageOrderScreens.h"

#include <algorithm>

#include <QKeyEvent>
#include <QPointer>

#include "Tavrine/modules/orders/screens/OrderCell.h"
#include "Tavrine/modules/orders/screens/OrderScreens.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/CellSelection.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/PanelHosting.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/rows/EntityRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/strings/Strings.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

namespace {

// Cards of at least 277 points, as many columns as fit and sharing the row.
ui::SectionLayout orderListLayout(int section, int width) {
  const int side = width >= scaledPoints(600) ? 15 : 8;
  const int minimum = scaledPoints(360), spacing = 10;
  // Each column is counted with one spacing. If scaledPoints left its numbers unchanged, a width
  // of 1000 would give (1000 - 30) / 370 = 2 columns. The lower bound of 1 matters in a narrow
  // window, where the division gives 0 and the card width below would be divided by it.
  const int columns = std::max(1, (width - 2 * side) / (minimum + spacing));
  ui::SectionLayout l;
  switch (static_cast<ManageOrdersSection>(section)) {
    case ManageOrdersSection::currentOrders:
    case ManageOrdersSection::completedOrders: {
      l = ui::SectionLayout::columns(columns, scaledPoints(365), spacing);
      l.lineSpacing = section == static_cast<int>(ManageOrdersSection::currentOrders) ? 10 : 0;
      l.contentInsets = {0, side, 0, side};
      // The last section gets room under it, so its bottom row can be scrolled clear of the
      // window's edge.
      if (section == static_cast<int>(ManageOrdersSection::completedOrders)) l.contentInsets.bottom = scaledPoints(150);
      return l;
    }
    case ManageOrdersSection::createNewOrder: {
      // As wide as one order card, under the first column.
      const int card = std::max(1, (width - 2 * side - (columns - 1) * spacing) / columns);
      l = ui::SectionLayout::list(150, true);
      // The section is a list one row wide, so the card is narrowed by its right inset. At width
      // 1000 with unscaled numbers and two columns, a card is (970 - 10) / 2 = 480 wide and the
      // right inset 1000 - 15 - 480 = 505. The inset never falls below the side margin, even when
      // the width is too small for a card.
      l.contentInsets = {15, side, 0, std::max(side, width - side - card)};
      return l;
    }
    case ManageOrdersSection::completedOrdersTitle:
      l = ui::SectionLayout::list(scaledPoints(45));
      l.contentInsets = {45, 15, 0, 15};
      return l;
  }
  return l;
}

// An order's card, the create card and the finished orders' title.
void bindOrderListCell(const std::shared_ptr<ManageOrdersAdapter>& me, ui::CollectionViewCell& cell,
                       const ui::AnyHashable& item) {
  configureBoundCell(cell, item,
                     cellBinding<OrderCell, OrderViewModel>([&me](OrderCell& card, const OrderViewModel& order) {
                       // The progress, its text and the state come from the adapter, not from the
                       // order, so the card and the adapter's percentages cannot drift apart.
                       auto shown = me->card(order);
                       card.configure(order, shown.progress, shown.progressText, shown.state,
                                      std::weak_ptr<EntityInteractionDelegate2>(me));
                     }),
                     cellBinding<CreateNewCCell, CreateNewViewModel>([&me](CreateNewCCell& add, const CreateNewViewModel& m) {
                       add.configure(m);
                       // The cell keeps a weak reference, so cells held for reuse do not keep the
                       // adapter alive.
                       add.delegate = std::weak_ptr<CreateNewEntityDelegate>(me);
                     }),
                     shown<HeaderCCell>());
}


// The list chooses the create card like an order card, which Space would only choose again:
// Space on it opens it, as Return does.
class SpaceOpensTheCreateCard final : public QObject {
 public:
  // The list is both the parent and the watched object, so Qt deletes the filter together with it
  // and nobody has to keep the pointer.
  explicit SpaceOpensTheCreateCard(ui::CollectionView* list) : QObject(list), list_(list) { list->installEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || watched != list_) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const auto current = list_->currentIndexPath();
    // Section 1 is the create card; on other cards Space keeps its usual meaning. Auto-repeat is
    // left out, so holding the key down does not open one wizard after another.
    if (key->key() != Qt::Key_Space || key->modifiers() != Qt::NoModifier || key->isAutoRepeat() || !current ||
        current->section != 1 || !list_->didActivateItem)
      return QObject::eventFilter(watched, event);
    list_->didActivateItem(*current);
    // Returning true ends the event here; otherwise the list would handle the same Space as a
    // selection too.
    return true;
  }

 private:
  QPointer<ui::CollectionView> list_;
};

}  // namespace

ManageOrdersViewController::ManageOrdersViewController(
    rx::SchedulerPtr genericScheduler, std::shared_ptr<ManageOrdersAdapter> adapter,
    std::function<std::shared_ptr<CreateOrderViewController>()> createFactory,
    std::function<std::shared_ptr<OrderReviewViewController>()> summaryFactory)
    : ManageListScreen(std::move(genericScheduler)),
      manageOrdersAdapter(std::move(adapter)),
      createOrderVCFactory(std::move(createFactory)),
      orderSummaryVCFactory(std::move(summaryFactory)) {
  // The base class reaches the adapter through this inherited member. It is set from the class's
  // own member because the parameter has already been moved from.
  manageEntityAdapter = manageOrdersAdapter;
}

void ManageOrdersViewController::setupViews() {
  ManageListScreen::setupViews();
  if (workflow == ViewWorkflow::manageEntity) showsItsTitleInMacToolbar = true;
  // The adapter needs the workflow before it is bound, as its sections depend on it: the create
  // card, for one, appears when managing and not when building a filter.
  manageOrdersAdapter->setWorkflow(workflow);
  if (allOrNoneSelector) allOrNoneSelector->hide();
  if (twoChoiceRadioButtonSelector) twoChoiceRadioButtonSelector->hide();
  setTitle(localized("manage_orders_action"));
  ui::CollectionView* list = mainCollectionView;
  list->registerCell("OrderCell", [] { return loadCellFromNib<OrderCell>(); });
  list->registerCell("CreateNewCCell", [] { return loadCellFromNib<CreateNewCCell>(); });
  list->registerCell("HeaderCCell", [] { return loadCellFromNib<HeaderCCell>(); });
  std::weak_ptr<ManageOrdersAdapter> weak = manageOrdersAdapter;
  list->setCellProvider(makeCellProvider(weak, bindOrderListCell, CellItem::drawn));
  QPointer<ui::CollectionView> guard(list);
  // The width is read at each layout, not captured, so the number of columns follows the window.
  // The guard turns null when the list is destroyed, and 600 then stands in for the width.
  list->setLayoutProvider([guard](int section, const ui::AnyHashable&) {
    return orderListLayout(section, guard ? guard->viewport()->width() : 600);
  });
  list->shouldSelectItem = [weak](ui::IndexPath p) {
    auto a = weak.lock();
    return a && a->keyboardReaches(p);
  };
  // The list can move its selection to an item that should not count as chosen. The adapter is
  // therefore asked again here before the selection is passed on, and deselection uses the same
  // test to stay its mirror image.
  list->didSelectItem = [weak](ui::IndexPath p) {
    auto a = weak.lock();
    if (a && a->collectionViewShouldSelectItem(p)) a->collectionViewDidSelectItem(p);
  };
  list->didDeselectItem = [weak](ui::IndexPath p) {
    auto a = weak.lock();
    if (a && a->collectionViewShouldSelectItem(p)) a->collectionViewDidDeselectItem(p);
  };
  list->didActivateItem = [weak](ui::IndexPath p) {
    auto a = weak.lock();
    if (!a) return;
    // Activation changes to the adapter's own scheduler. The weak pointer is locked again there,
    // because the adapter may have gone between the key press and the job.
    a->genericScheduler->schedule([weak, p] {
      if (auto adapter = weak.lock()) adapter->activateItem(p);
    });
  };
  if (workflow == ViewWorkflow::selectEntity || workflow == ViewWorkflow::filterCreation)
    list->allowsMultipleSelection = true;
  if (workflow == ViewWorkflow::manageEntity) {
    list->allowsMultipleSelection = false;
    // Installed for managing alone, the workflow in which the create card is shown to a user who
    // may write.
    new SpaceOpensTheCreateCard(list);
  }
  // The source is shared by the list and the adapter, which puts the sections into it. An adapter
  // that already has one keeps it.
  if (!manageOrdersAdapter->dataSource) {
    auto source = std::make_shared<ui::DiffableDataSource>();
    list->setDataSource(source);
    manageOrdersAdapter->dataSource = source;
  }
  switch (workflow) {
    case ViewWorkflow::selectEntity:
      addPrimaryActionButton(true, PrimaryActionType::done, false, true);
      break;
    case ViewWorkflow::filterCreation:
      addPrimaryActionButton(false, PrimaryActionType::apply, false, true);
      break;
    case ViewWorkflow::manageEntity:
      addCloseButton(true, true, false);
      addSyncButton();
      addAddNewButton(false, false);
      if (macStyleBottomBar) macStyleBottomBar->hide();
      break;
    default:
      break;
  }
}

void ManageOrdersViewController::viewWillAppear(bool animated) {
  ManageListScreen::viewWillAppear(animated);
  // The toolbar belongs to the window and may have been changed by another screen, so it is
  // configured again at each appearance.
  configureToolbar();
}

void ManageOrdersViewController::configureToolbar() {
  if (workflow == ViewWorkflow::manageEntity) configureListToolbar(addNewEnabled_);
}

void ManageOrdersViewController::configureBindings() {
  ManageListScreen::configureBindings();
  auto& a = *manageOrdersAdapter;
  auto on = bindOnMainThread<ManageOrdersViewController>();
  on(a.selectionSubject, [](ManageOrdersViewController& s, const CellSelection& sel) { s.showSelection(sel); });
  on(a.didIndicateToCreateOrEditEntity, [](ManageOrdersViewController& s, const EntityInView<OrderViewModel>& e) {
    // One stream serves both requests: an entity means open this order, none means create one.
    if (e.entity)
      s.showOrderSummary(*e.entity);
    else
      s.showCreateOrder();
  });
  on(a.retryAlerts, [](ManageOrdersViewController& s, const std::pair<std::exception_ptr, RetriableAction>& r) {
    std::weak_ptr<ManageOrdersAdapter> adapter = s.manageOrdersAdapter;
    const bool relock = r.second == retriable(OrderRetriableAction::retryLockingKeys);
    showErrorAlertWithRetry(s, r.first, [adapter, relock](const ui::AlertAction&) {
      auto a = adapter.lock();
      if (!a || !relock) return;
      auto generic = a->genericScheduler;
      // The order to stamp is read when the retry runs, on the adapter's scheduler, and not when
      // the alert appears. If the keys have been stamped in the meantime, there is no phantom
      // order and the retry does nothing.
      generic->schedule([adapter] {
        auto a = adapter.lock();
        if (!a) return;
        if (auto order = a->phantomOrder()) a->relockOrderKeys(*order);
      });
    });
  });
  on(a.errorAlerts, [](ManageOrdersViewController& s, const std::exception_ptr& e) { showErrorAlert(s, e); });
  on(a.userPermissionsRelay, [](ManageOrdersViewController& s, const PermissionAwareEntity& p) {
    if (!grants(p, Permission::write)) return;
    // Remembered as well as applied, because configureToolbar builds the toolbar again later and
    // would otherwise bring the button back disabled.
    s.addNewEnabled_ = true;
    if (s.addNewBarButton) s.addNewBarButton->setEnabled(true);
    if (auto* toolbar = s.sceneToolbarController()) toolbar->setItemEnabled(MacToolbarItem::addNew, true, s);
  });
  on(connectedViewDismissedSubject, [](ManageOrdersViewController& s, const ScreenRef&) { s.configureToolbar(); });
  // Binding comes last, so the subscriptions above are in place before the adapter starts to
  // deliver.
  a.bind();
}

void ManageOrdersViewController::didRequestToAddNewEntity(QObject*) { showCreateOrder(); }

void ManageOrdersViewController::didSelectSync(QObject*) { manageOrdersAdapter->didTapResync(); }

void ManageOrdersViewController::showCreateOrder(std::optional<OrderViewModel> owed) {
  PanelHosting& host = hostingLayout();
  // The inspector would keep showing a summary beside the wizard, so it is hidden first.
  if (host.isPanelVisible(Panel::inspector())) host.hidePanel(Panel::inspector(), false);
  if (!createOrderVCFactory) return;
  auto wizard = createOrderVCFactory();
  if (!wizard) return;
  std::weak_ptr<ManageOrdersAdapter> adapter = manageOrdersAdapter;
  // Hands the wizard's order to the adapter, which stores it and stamps its keys. The capture is
  // weak, so a wizard that outlives the list does not hold its adapter.
  wizard->orderTransactionObserver = [adapter](const EntityPayload& payload) {
    if (auto a = adapter.lock()) a->entityModificationSubject.onNext(payload);
  };
  reportDismissal(*wizard);
  wizard->viewPurpose = ViewPurpose::create;
  wizard->workflow = ViewWorkflow::createEntity;
  // Both values above must be set by now: this passes them to the wizard's adapters before the
  // screen is shown.
  wizard->applyWorkflowToAdapters();
  // The wizard shows its pages beside its steps, so it takes this screen's place.
  pushOverList(wizard);
  if (owed) {
    // After the wizard's own first steps, on the same serial scheduler.
    std::weak_ptr<CreateOrderAdapter> orderAdapter = wizard->createOrderAdapter;
    // The job runs after this function has returned, so it takes its own copy of the order.
    wizard->createOrderAdapter->d.genericScheduler->schedule([orderAdapter, order = *owed] {
      if (auto a = orderAdapter.lock()) a->resumeOwed(order);
    });
  }
}

void ManageOrdersViewController::showOrderSummary(const OrderViewModel& order) {
  // The summary still shown beside the list changes in place; a closed one is made anew.
  if (auto shown = inspectorVC.lock();
      shown && sitsInPanels() && hostingLayout().isPanelVisible(Panel::inspector())) {
    // The order and the purpose go in before the reload is requested, so the page is built from
    // the new order and not from the one it showed.
    shown->purpose = OrderSummaryPurpose::postPaymentReview;
    shown->orderReviewAdapter->setFormOrder(order);
    shown->orderReviewAdapter->formPurpose = OrderSummaryPurpose::postPaymentReview;
    shown->orderReviewAdapter->reloadMainView.accept(true);
    return;
  }
  if (!orderSummaryVCFactory) return;
  auto summary = orderSummaryVCFactory();
  if (!summary) return;
  summary->purpose = OrderSummaryPurpose::postPaymentReview;
  summary->orderReviewAdapter->setFormOrder(order);
  summary->orderReviewAdapter->formPurpose = OrderSummaryPurpose::postPaymentReview;
  summary->workflow = ViewWorkflow::createLinkedEntity;
  summary->applyWorkflowToAdapters();
  // The summary's "Pay" of an order placed and unpaid opens the wizard at the choice of its card.
  auto on = bindOnMainThread<ManageOrdersViewController>();
  on(summary->orderReviewAdapter->didRequestToPayOwed,
     [](ManageOrdersViewController& s, const OrderViewModel& owing) { s.showCreateOrder(owing); });
  reportDismissal(*summary);
  if (workflow == ViewWorkflow::manageEntity) summary->inspectorCompanion = this;
  // Kept for panels alone. On a navigation stack inspectorVC stays empty and each opened order
  // gets a new summary. The reference is weak, so a summary that has been closed and released is
  // not revived.
  if (sitsInPanels()) inspectorVC = summary;
  showBesideList(summary, scaledPoints(600));
}

void ManageOrdersViewController::viewWillDismiss() {
  ManageListScreen::viewWillDismiss();
  releaseListAdapter(*manageOrdersAdapter);
}

}  // namespace tavrine
