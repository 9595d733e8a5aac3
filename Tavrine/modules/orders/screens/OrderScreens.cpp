/*
 * Runs the ordering wizard, its add-ons and review pages, and the scope sheet that the review
 * opens. The wizard's adapter announces a step; the wizard gets that step's page from a factory,
 * fills the page's adapter, hands it an observer and puts it in the page area. The page's Next and
 * Back send payloads through that observer to the wizard's adapter. A page must have its purpose,
 * workflow, data and observers before its view is set up, because titles, buttons and some
 * subscriptions are decided once at that time. Lists draw their rows by matching cell and model
 * types, and adapters reach the screens through relays heard on the GUI thread.
 */
#include "Tavrine/modules/orders/screens/OrderScreens.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "Tavrine/billing/screens/BillingAddressScreens.h"
#include "Tavrine/billing/screens/PaymentScreens.h"
#include "Tavrine/filters/screens/ManageFiltersViewController.h"
#include "Tavrine/modules/orders/screens/InvoiceFile.h"
#include "Tavrine/modules/orders/screens/OrderCompleteScreen.h"
#include "Tavrine/modules/orders/screens/OrderCostRows.h"
#include "Tavrine/modules/orders/screens/OrderScopeCells.h"
#include "Tavrine/wizard/screens/ProjectLangsViewController.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/ChildContainment.h"
#include "Tavrine/ui_kit/FirstFocus.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/ToolbarController.h"
#include "Tavrine/ui_kit/controls/KeysInScopeView.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "Tavrine/ui_kit/forms/CellKinds.h"
#include "Tavrine/ui_kit/rows/DisplayRows.h"
#include "Tavrine/ui_kit/rows/FormRows.h"
#include "Tavrine/ui_kit/rows/SelectionRows.h"
#include "Tavrine/ui_kit/rows/WizardRows.h"
#include "Tavrine/ui_kit/forms/CellProviders.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/DiffableDataSource.h"
#include "platform/ui/FilePicker.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::strings::localized;

namespace {

QString screenQs(const std::string& s) { return QString::fromStdString(s); }

template <typename Cell>
void registerCell(ui::CollectionView& view, const char* id) {
  view.registerCell(id, [] { return loadCellFromNib<Cell>(); });
}

// Each page's cells: what they show and whom they report to.
auto totalCostBinding() {
  return cellBinding<TotalCostCell, TotalCostViewModel>([](TotalCostCell& total, const TotalCostViewModel& m) {
    // The corners are set at each binding, since a reused cell may have last shown a total with
    // the other purpose.
    total.roundCorners(m.purpose);
    total.totalCost->setText(screenQs(m.totalCostText));
  });
}

auto displayOnlyBinding() {
  return cellBinding<DisplayOnlyCCell, DisplayOnlyViewModel>(
      [](DisplayOnlyCCell& display, const DisplayOnlyViewModel& m) { display.configure(m, {}); });
}

void bindCell(const std::shared_ptr<OrderScopeAdapter>& me, ui::CollectionViewCell& cell, const ui::AnyHashable& item) {
  // The excluded row is an included row too: it comes first, or the included binding would take it.
  configureBoundCell(cell, item, shown<OrderScopeItemCell, OrderScopeItemViewModel>(),
                     shown<ExcludedTranslationCell, ExcludedTranslationViewModel>(),
                     shown<IncludedTranslationCell, IncludedTranslationViewModel>(), boundTo<HeaderCCell>(me),
                     totalCostBinding(),
                     separatorBinding());
}

// The rows bound to the adapter can report back to it, such as an add-on being ticked or the brief
// being typed. The footer, the included option and the display-only row just show their model.
void bindCell(const std::shared_ptr<OrderAddonsAdapter>& me, ui::CollectionViewCell& cell, const ui::AnyHashable& item) {
  configureBoundCell(cell, item, shown<FooterCCell>(), boundTo<HeaderCCell>(me),
                     boundTo<OptionWCheckmarkCell, StatefulOrderAddon>(me), boundTo<EditableTextAreaCell>(me),
                     cellBinding<IncludedOptionCCell, IncludedOptionViewModel>(
                         [](IncludedOptionCCell& included, const IncludedOptionViewModel& m) {
                           included.optionTitle->setText(screenQs(m.localizedName));
                         }),
                     displayOnlyBinding());
}

template <class Line>
auto languageCostBinding(const std::shared_ptr<OrderReviewAdapter>& me) {
  // One binding is made per line model, and the type of the line picks the matching configure
  // overload. The adapter is captured by reference, which holds because the binding is used up
  // inside the bindCell call that owns the pointer; do not store it for later. The cell itself
  // gets a weak pointer, so a row does not keep the adapter alive.
  return cellBinding<LanguageCostCell, Line>([&me](LanguageCostCell& cell, const Line& line) {
    cell.configure(line, std::weak_ptr<LanguageCostDelegate>(me));
  });
}

void bindCell(const std::shared_ptr<OrderReviewAdapter>& me, ui::CollectionViewCell& cell, const ui::AnyHashable& item) {
  configureBoundCell(
      cell, item, boundTo<ReadOnlyCCell, ReadOnlyViewModel, ReadOnlyInteractionDelegate>(me),
      languageCostBinding<LanguageCostViewModel>(me), languageCostBinding<LanguageWithoutCostViewModel>(me),
      languageCostBinding<SkippedLanguageCostViewModel>(me),
      totalCostBinding(),
      displayOnlyBinding(),
      shown<HeaderCCell>(), asBuilt<OrderHeaderCell>(), shown<CreditCardCell, PaymentMethodViewModel>(), boundTo<EntitySaveCCell>(me),
      separatorBinding(), boundTo<FooterCCell>(me),
      cellBinding<DragInvoiceFileCell, DraggableFileViewModel>([&me](DragInvoiceFileCell& receipt, const DraggableFileViewModel& m) {
        receipt.configure(m, std::weak_ptr<DraggableInvoiceDelegate>(me));
      }));
}

// The adapter's type picks the bindCell overload at compile time, so a list with a new kind of
// adapter needs its own overload declared above this template. The adapter is passed weakly: the
// list's provider must not keep it alive.
template <typename Adapter>
ui::CollectionView::CellProvider cellProvider(std::weak_ptr<Adapter> weak) {
  return makeCellProvider(std::move(weak), [](const std::shared_ptr<Adapter>& me, ui::CollectionViewCell& cell,
                                              const ui::AnyHashable& item) { bindCell(me, cell, item); },
                          CellItem::drawn);
}

// The insets run top, left, bottom, right. A row with a top of 3 therefore has 3 above it, 15 on
// either side and nothing below.
ui::SectionLayout row(int height, bool estimated, int top) {
  auto l = ui::SectionLayout::list(height, estimated);
  l.contentInsets = {top, 15, 0, 15};
  return l;
}

// Subscribes `handler` on the GUI thread while the screen is there.
template <typename Screen, typename Relay, typename F>
void onMain(const std::shared_ptr<Screen>& screen, const Relay& relay, rx::DisposeBag& bag, F handler) {
  // The subscription lives in a bag that the callers' screens own, so a strong capture would let a
  // screen keep itself alive through its own bag. Locking inside the handler also holds the screen
  // until the handler returns.
  std::weak_ptr<Screen> weak = screen;
  relay.asObservable()
      .observeOn(rx::MainScheduler::instance())
      .subscribe([weak, handler](const auto& value) {
        if (auto self = weak.lock()) handler(*self, value);
      })
      .disposed(bag);
}

// Gives null until a shared pointer owns the screen, so it is of no use in a constructor. The cast
// is unchecked: Screen must be the object's real class or one of its bases.
template <typename Screen>
std::shared_ptr<Screen> self(Screen* screen) {
  return std::static_pointer_cast<Screen>(screen->weak_from_this().lock());
}

// The payment-options sheet's delegate calls, told to the wizard's adapter.
class PaymentSheetRelay final : public PaymentOptionsDelegate {
 public:
  // Holds the reports weakly, so a payment sheet that lives longer than the wizard's adapter has
  // its calls dropped here.
  explicit PaymentSheetRelay(std::weak_ptr<PaymentSheetReports> reports) : reports_(std::move(reports)) {}
  void paymentOptionsDidFinish(PaymentOptionsViewController&) override {
    if (auto r = reports_.lock()) r->paymentSheetDidFinish();
  }
  void paymentOptionsDidCancel(PaymentOptionsViewController&) override {
    if (auto r = reports_.lock()) r->paymentSheetDidCancel();
  }
  void paymentOptionsDidSelect(PaymentOptionsViewController&, const platform::payment::PaymentMethodOption& option) override {
    if (auto r = reports_.lock()) r->paymentSheetDidSelect(option);
  }
  void paymentOptionsDidFailToLoad(PaymentOptionsViewController&, std::exception_ptr error) override {
    if (auto r = reports_.lock()) r->paymentSheetDidFailToLoad(error);
  }

 private:
  const std::weak_ptr<PaymentSheetReports> reports_;
};

// The generic list with a bottom bar for a wizard's Next and Back.
void addBottomBar(BaseViewController& screen) {
  // Call this after the base class's loadView: the bar is appended to the layout of the view made
  // there and so lands under the list.
  screen.macStyleBottomBar = new MacStyleBottomBar(screen.view());
  if (auto* layout = screen.view()->layout()) layout->addWidget(screen.macStyleBottomBar);
}

}  // namespace

// ---- the scope sheet

OrderScopeViewController::OrderScopeViewController(rx::SchedulerPtr genericScheduler,
                                                   std::shared_ptr<OrderScopeAdapter> adapter)
    : BaseViewController(std::move(genericScheduler), "OrderScopeViewController"),
      excludedKeysAdapter(std::move(adapter)) {}

// The heading labels share the width 1 to 2, as the two columns of OrderScopeItemCell do, and
// their side margin of 25 equals the row's inset of 15 plus the cell's margin of 10 where scaling
// leaves numbers as they are. Change one of these and the headings no longer stand over their
// columns.
void OrderScopeViewController::loadView() {
  auto* root = new QWidget;
  auto* column = new QVBoxLayout(root);
  column->setContentsMargins(0, scaledPoints(10), 0, 0);
  keyAndDescriptionContainer = new QWidget(root);
  auto* headers = new QHBoxLayout(keyAndDescriptionContainer);
  headers->setContentsMargins(scaledPoints(25), 0, scaledPoints(25), 0);
  keyName = new TavrineLabel(keyAndDescriptionContainer);
  scopeDescription = new TavrineLabel(keyAndDescriptionContainer);
  for (auto* l : {keyName.data(), scopeDescription.data()}) {
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
  }
  headers->addWidget(keyName, 1);
  headers->addWidget(scopeDescription, 2);
  column->addWidget(keyAndDescriptionContainer);
  mainView = new ui::CollectionView(root);
  mainCollectionView = mainView;
  column->addWidget(mainView, 1);
  macStyleBottomBar = new MacStyleBottomBar(root);
  column->addWidget(macStyleBottomBar);
  setView(root);
}

void OrderScopeViewController::setupViews() {
  BaseViewController::setupViews();
  // The adapter's displayScope has to be set by now. The title and the headings are chosen from it
  // here and are not looked at again.
  auto& a = *excludedKeysAdapter;
  ui::CollectionView& list = *mainView;
  registerCell<HeaderCCell>(list, "HeaderCCell");
  registerCell<OrderScopeItemCell>(list, "OrderScopeItemCell");
  registerCell<IncludedTranslationCell>(list, "IncludedTranslationCell");
  registerCell<ExcludedTranslationCell>(list, "ExcludedTranslationCell");
  registerCell<TotalCostCell>(list, "TotalCostCell");
  registerCell<SeparatorCCell>(list, "SeparatorCCell");
  list.setCellProvider(cellProvider(std::weak_ptr<OrderScopeAdapter>(excludedKeysAdapter)));
  // The section number is read as an OrderScopeSection value. One that no case names gets the
  // plain 45-point row at the end.
  list.setLayoutProvider([](int section, const ui::AnyHashable&) {
    switch (static_cast<OrderScopeSection>(section)) {
      case OrderScopeSection::orderScope: {
        auto l = row(58, true, 0);
        l.lineSpacing = 20;
        return l;
      }
      case OrderScopeSection::includedTranslations:
      case OrderScopeSection::excludedTranslations: {
        auto l = row(62, true, 0);
        l.lineSpacing = 2;
        return l;
      }
      case OrderScopeSection::costTotal: return row(scaledPoints(48), false, 3);
      case OrderScopeSection::separator: return row(45, false, 0);
      case OrderScopeSection::excludedTranslationsTitle: return row(scaledPoints(45), false, 0);
    }
    return row(45, false, 0);
  });
  auto source = std::make_shared<ui::DiffableDataSource>();
  list.setDataSource(source);
  // A source that the adapter was given beforehand is left in place.
  if (!a.dataSource) a.dataSource = source;
  list.allowsSelection = false;
  const char* title = a.displayScope == DisplayScope::inScopeKeys      ? "included_in_order"
                      : a.displayScope == DisplayScope::costBreakdown ? "title_order_breakdown"
                                                                        : "excluded_from_order";
  setTitle(localized(title));
  addPrimaryActionButton(true, PrimaryActionType::done, false, true);
  keyName->setText(screenQs(localized("title_key")));
  scopeDescription->setText(
      screenQs(localized(a.displayScope == DisplayScope::inScopeKeys ? "base_value" : "exclusion_reason")));
  // The cost breakdown shows no heading pair, so the reason heading that the line above picks for
  // that scope is not seen.
  if (a.displayScope == DisplayScope::costBreakdown) keyAndDescriptionContainer->hide();
}

void OrderScopeViewController::configureBindings() {
  BaseViewController::configureBindings();
  // The alert is subscribed to before the adapter sets up its own bindings, so that an alert sent
  // while it does so already has a listener.
  onMain(self(this), excludedKeysAdapter->infoAlert, disposeBag,
         [](OrderScopeViewController& s, const std::pair<std::string, std::string>& alert) {
           showAlert(s, alert.first, alert.second, localized("common_ok"));
         });
  excludedKeysAdapter->configureBindings();
}

// ---- the add-ons page

OrderAddonsViewController::OrderAddonsViewController(rx::SchedulerPtr genericScheduler,
                                                     std::shared_ptr<OrderAddonsAdapter> adapter)
    : GenericCollectionVC(std::move(genericScheduler)), orderAddonsAdapter(std::move(adapter)) {
  // The base class gets the same adapter under its general type. Both pointers must go on naming
  // one object, or the base would work on other rows than this page.
  nonSpecializedAdapter = orderAddonsAdapter;
}

void OrderAddonsViewController::loadView() {
  GenericCollectionVC::loadView();
  addBottomBar(*this);
}

void OrderAddonsViewController::setupViews() {
  GenericCollectionVC::setupViews();
  ui::CollectionView& list = *mainCollectionView;
  registerCell<OptionWCheckmarkCell>(list, "OptionWCheckmarkCell");
  registerCell<HeaderCCell>(list, "HeaderCCell");
  registerCell<DisplayOnlyCCell>(list, "DisplayOnlyCCell");
  registerCell<IncludedOptionCCell>(list, "IncludedOptionCCell");
  registerCell<EditableTextAreaCell>(list, "EditableTextAreaCell");
  registerCell<FooterCCell>(list, "FooterCCell");
  // The provider finds a cell by its registered name, so a row kind added to the adapter needs
  // both a registration above and a binding in bindCell.
  list.setCellProvider(cellProvider(std::weak_ptr<OrderAddonsAdapter>(orderAddonsAdapter)));
  list.setLayoutProvider([](int section, const ui::AnyHashable&) {
    using S = OrderAddonsSection;
    switch (static_cast<S>(section)) {
      case S::fidelityTitle: return row(scaledPoints(45), false, 0);
      case S::translationAddonsTitle:
      case S::briefTitle: return row(scaledPoints(45), false, 30);
      case S::fidelityMessage: return row(scaledPoints(30), false, 0);
      case S::fidelityOption: {
        auto l = ui::SectionLayout::tiles(285, scaledPoints(48), 10);
        l.lineSpacing = 15;
        l.contentInsets = {0, 15, 0, 15};
        return l;
      }
      case S::translationAddons: {
        auto l = ui::SectionLayout::tiles(OptionWCheckmarkCell::preferredWidth(true), scaledPoints(45), 10);
        l.lineSpacing = 15;
        l.contentInsets = {0, 15, 0, 15};
        return l;
      }
      case S::briefTextArea: return row(60, true, 0);
      case S::fidelityFooter:
      case S::briefFooter: {
        auto l = row(scaledPoints(50), true, 0);
        // The two footers differ only in the space below them: 150 scaled points under the
        // brief's, none under the fidelity one's.
        l.contentInsets.bottom = section == static_cast<int>(S::briefFooter) ? scaledPoints(150) : 0;
        return l;
      }
    }
    return row(45, false, 0);
  });
  auto source = std::make_shared<ui::DiffableDataSource>();
  list.setDataSource(source);
  if (!orderAddonsAdapter->dataSource) orderAddonsAdapter->dataSource = source;
  list.allowsSelection = false;
  // A form: Tab walks its controls in the rows' order, before the bar under it.
  list.tabReachesEveryItem = true;
  setTitle(localized("order_options"));
  // The workflow must be set before the view loads, as showPage does. In the wizard the page gets
  // a Next button; in any other workflow it gets its close button and no primary one.
  if (workflow == ViewWorkflow::orderCreation) {
    addCloseButton(false, true, true);
    addPrimaryActionButton(false, PrimaryActionType::next, false, true);
  } else {
    addCloseButton(true, true, true);
  }
}

void OrderAddonsViewController::configureBindings() {
  GenericCollectionVC::configureBindings();
  // The subscriptions come first and load last, so that what loading sends out reaches a page that
  // is already listening.
  auto me = self(this);
  onMain(me, orderAddonsAdapter->infoAlert, disposeBag,
         [](OrderAddonsViewController& s, const InfoAlert& a) { showInfoAlert(s, a); });
  onMain(me, orderAddonsAdapter->orderAddonsSelectionSubject, disposeBag,
         [](OrderAddonsViewController& s, const std::pair<ui::IndexPath, bool>& change) {
           // The cast gives null both when the list has no cell for that path and when the cell
           // cannot be selected; the change is then passed over.
           if (auto* cell = dynamic_cast<SelectableCell*>(s.mainCollectionView->cellForItem(change.first)))
             change.second ? cell->selectCell() : cell->deselectCell();
         });
  onMain(me, orderAddonsAdapter->requestNewLayout, disposeBag,
         [](OrderAddonsViewController& s, bool) { s.mainCollectionView->invalidateLayout(); });
  orderAddonsAdapter->load();
}

// Going forward, the current selections travel as one hashable value. Going back, the data stays
// empty, so a choice changed on this page is not reported by the Back button.
EntityPayload OrderAddonsViewController::payload(NavigationIntent intent) const {
  EntityPayload p;
  if (intent == NavigationIntent::goForward) p.data = {ui::AnyHashable(orderAddonsAdapter->currentSelections())};
  p.entityType = EntityType::exportOptions;
  p.wizardStep = wizardStep();
  p.navigationIntent = intent;
  p.transactionMode = TransactionMode::createOrUpdate;
  return p;
}

void OrderAddonsViewController::didSelectDone() {
  if (addonSelectionObserver) addonSelectionObserver(payload(NavigationIntent::goForward));
}

void OrderAddonsViewController::didSelectBack() {
  if (addonSelectionObserver) addonSelectionObserver(payload(NavigationIntent::goBack));
}

// Replacing the bag ends the subscriptions held in the old one, and dropping the data source
// unties the adapter from the list. The wizard calls this too, shortly after another page has
// taken this one's place, so the page should not be shown again afterwards without being set up
// anew.
void OrderAddonsViewController::viewWillDismiss() {
  GenericCollectionVC::viewWillDismiss();
  orderAddonsAdapter->disposeBag = rx::DisposeBag();
  orderAddonsAdapter->dataSource = nullptr;
}

// ---- the review page

OrderReviewViewController::OrderReviewViewController(rx::SchedulerPtr genericScheduler,
                                                     std::shared_ptr<OrderReviewAdapter> adapter,
                                                     std::function<std::shared_ptr<OrderScopeViewController>()> scope)
    : GenericCollectionVC(std::move(genericScheduler)),
      orderReviewAdapter(std::move(adapter)),
      excludedKeysVCFactory(std::move(scope)) {
  nonSpecializedAdapter = orderReviewAdapter;
  // The folder dialog sits behind a replaceable function, so a caller can supply the folder in
  // another way. Cancelling gives an empty list, which becomes nullopt; otherwise the first path
  // is taken.
  folderPicker = [](OrderReviewViewController& screen) -> std::optional<std::filesystem::path> {
    platform::ui::FilePickerRequest request;
    request.mode = platform::ui::FilePickerRequest::Mode::openFolder;
    request.title = localized("common_browse_files");
    const auto folder = platform::ui::FilePicker::choose(screen.view(), request);
    if (folder.empty()) return std::nullopt;
    return std::filesystem::path(folder.front());
  };
}

void OrderReviewViewController::loadView() {
  GenericCollectionVC::loadView();
  addBottomBar(*this);
}

// The adapter keeps its own copy of the step, and both sides make payloads: didSelectBack here,
// newQuotePayload there. Setting the two together keeps them from naming different steps.
void OrderReviewViewController::setWizardStep(WizardStep step) {
  GenericCollectionVC::setWizardStep(step);
  orderReviewAdapter->wizardStep = step;
}

void OrderReviewViewController::setupViews() {
  GenericCollectionVC::setupViews();
  ui::CollectionView& list = *mainCollectionView;
  registerCell<ReadOnlyCCell>(list, "ReadOnlyCCell");
  registerCell<OrderHeaderCell>(list, "OrderHeaderCell");
  registerCell<LanguageCostCell>(list, "LanguageCostCell");
  registerCell<IncludedOptionCCell>(list, "IncludedOptionCCell");
  registerCell<TotalCostCell>(list, "TotalCostCell");
  registerCell<HeaderCCell>(list, "HeaderCCell");
  registerCell<DisplayOnlyCCell>(list, "DisplayOnlyCCell");
  registerCell<CreditCardCell>(list, "CreditCardCell");
  registerCell<EntitySaveCCell>(list, "EntitySaveCCell");
  registerCell<SeparatorCCell>(list, "SeparatorCCell");
  registerCell<FooterCCell>(list, "FooterCCell");
  registerCell<DragInvoiceFileCell>(list, "DragInvoiceFileCell");
  list.setCellProvider(cellProvider(std::weak_ptr<OrderReviewAdapter>(orderReviewAdapter)));
  // The list owns this provider, so it is watched through a guarded pointer. Once the list is
  // gone, the width falls back to 600, which gives the plain side inset of 15.
  QPointer<ui::CollectionView> guard(&list);
  list.setLayoutProvider([guard](int section, const ui::AnyHashable&) {
    using S = OrderReviewSection;
    const auto s = static_cast<S>(section);
    ui::SectionLayout l;
    switch (s) {
      case S::orderTableHeader:
      case S::orderLineItem:
      case S::orderTotal: l = ui::SectionLayout::list(scaledPoints(48)); break;
      case S::orderExplanation:
      case S::howPaymentWorks: l = ui::SectionLayout::list(scaledPoints(50), true); break;
      case S::billingAddress: l = ui::SectionLayout::list(scaledPoints(120), true); break;
      case S::paymentMethod: l = ui::SectionLayout::list(scaledPoints(55)); break;
      case S::confirmAndPay: l = ui::SectionLayout::list(scaledPoints(96)); break;
      case S::separator1:
      case S::separator2: l = ui::SectionLayout::list(scaledPoints(30)); break;
      case S::receipt: l = ui::SectionLayout::list(450, true); break;
      default: l = ui::SectionLayout::list(scaledPoints(45)); break;
    }
    // At most 570 points wide, centred.
    const int width = guard ? guard->viewport()->width() : 600;
    // In a list 900 wide, each side is 15 + 300 / 2 = 165, leaving 570 for the rows. In one 400
    // wide each side stays 15, leaving 370.
    const int side = width < 600 ? 15 : 15 + (width - 600) / 2;
    int top = 0;
    if (s == S::translationScopeTitle || s == S::orderTableHeader) top = 15;
    // The 30 points above these titles are added only when the section has rows. The inset belongs
    // to the section, so an empty one would otherwise leave a gap on the page.
    if ((s == S::billingAddressTitle || s == S::paymentMethodTitle) && guard && guard->numberOfItems(section) > 0) top = 30;
    l.contentInsets = {top, side, s == S::receipt ? scaledPoints(150) : 0, side};
    return l;
  });
  auto source = std::make_shared<ui::DiffableDataSource>();
  list.setDataSource(source);
  if (!orderReviewAdapter->dataSource) orderReviewAdapter->dataSource = source;
  list.allowsSelection = false;
  // Its rows' buttons come before the bar under it, in the rows' order.
  list.tabReachesEveryItem = true;
  // The same page serves three moments of an order, told apart by purpose. It must be set before
  // the view loads, since neither the title nor the button below is chosen again.
  const char* title = purpose == OrderSummaryPurpose::getQuote           ? "review_quote"
                      : purpose == OrderSummaryPurpose::prePaymentReview ? "review_order"
                                                                         : "order_summary";
  setTitle(localized(title));
  addCloseButton(false, true, true);
  // A linked entity's page hides its primary button. In the wizard the purpose decides: Next for a
  // quote, Submit before payment, Done after it. Any other workflow gets a close button alone.
  if (workflow == ViewWorkflow::createLinkedEntity) {
    if (macStyleBottomBar && macStyleBottomBar->primaryButton) macStyleBottomBar->primaryButton->hide();
  } else if (workflow == ViewWorkflow::orderCreation) {
    if (purpose == OrderSummaryPurpose::getQuote) addPrimaryActionButton(false, PrimaryActionType::next, false, false);
    if (purpose == OrderSummaryPurpose::prePaymentReview)
      addPrimaryActionButton(false, PrimaryActionType::submit, false, true);
    // The summary that ends the wizard closes it.
    if (purpose == OrderSummaryPurpose::postPaymentReview)
      addPrimaryActionButton(false, PrimaryActionType::done, false, true);
  } else {
    addCloseButton(true, true, true);
  }
}

// The primary action may exist as a bar button, in the bottom bar or as both. They are switched
// together so that neither can start what the other refuses; one that does not exist is skipped.
void OrderReviewViewController::setPrimaryEnabled(bool enabled) {
  if (primaryActionBarButton) primaryActionBarButton->setEnabled(enabled);
  if (macStyleBottomBar && macStyleBottomBar->primaryButton) macStyleBottomBar->primaryButton->setEnabled(enabled);
}

// Listeners are attached first, then the purpose is handed over, then load runs. Loading earlier
// could send alerts, loading messages or validity before this page hears them. The observers set
// from outside have to be there already, because two of the subscriptions are made only if their
// observer exists.
void OrderReviewViewController::configureBindings() {
  GenericCollectionVC::configureBindings();
  auto me = self(this);
  auto& a = *orderReviewAdapter;
  using Self = OrderReviewViewController;
  onMain(me, a.infoAlert, disposeBag, [](Self& s, const InfoAlert& alert) { showInfoAlert(s, alert); });
  onMain(me, a.errorAlerts, disposeBag, [](Self& s, const std::exception_ptr& e) { showErrorAlert(s, e); });
  onMain(me, a.retryAlerts, disposeBag, [](Self& s, const std::pair<std::exception_ptr, RetriableAction>& r) {
    // The alert's handler runs long after this call, when the pair passed in is gone. It therefore
    // keeps the plain number of the action and a weak pointer to the adapter.
    std::weak_ptr<OrderReviewAdapter> adapter = s.orderReviewAdapter;
    const int kind = r.second.kind;
    // The review's price moved: its one way on is the wizard's quote, and the button says so.
    if (static_cast<OrderRetriableAction>(kind) == OrderRetriableAction::retryGettingQuote &&
        s.purpose == OrderSummaryPurpose::prePaymentReview) {
      // Here the button asks the wizard for its quote step through the page's observer. Fetching a
      // quote in this adapter, as the general retry below does, would leave the user on the
      // review.
      std::weak_ptr<Self> weak = self(&s);
      showTwoActionAlert(s, localized("common_error"), errorMessage(r.first), localized("common_ok"), {},
                         localized("get_new_quote"), [weak](const ui::AlertAction&) {
                           auto screen = weak.lock();
                           if (screen && screen->orderSummaryObserver)
                             screen->orderSummaryObserver(screen->orderReviewAdapter->newQuotePayload());
                         });
      return;
    }
    // The user may answer after the page has gone; with the adapter released, the retry does
    // nothing. Otherwise the number is turned back into the action that failed, and just that
    // action is run again.
    showErrorAlertWithRetry(s, r.first, [adapter, kind](const ui::AlertAction&) {
      auto a = adapter.lock();
      if (!a) return;
      switch (static_cast<OrderRetriableAction>(kind)) {
        case OrderRetriableAction::retryPayment: a->requestToPay(); break;
        case OrderRetriableAction::retrySubmitOrder:
          // The message goes up before the call so that the page shows it is busy while the order
          // is sent again.
          a->showLoadingMessage.accept(LoadingMessage::submitting);
          a->submitOrderToTranslationServiceProvider();
          break;
        case OrderRetriableAction::retryGettingQuote: a->getQuoteFromTranslationServiceProvider(); break;
        case OrderRetriableAction::retryLockingKeys: break;
      }
    });
  });
  if (orderSummaryObserver)
    onMain(me, a.entityModificationRelay, disposeBag, [](Self& s, const EntityPayload& p) {
      // Asked again at each payload, because the observer can be cleared after the subscription
      // was made.
      if (s.orderSummaryObserver) s.orderSummaryObserver(p);
    });
  if (paymentProcessingObserver) {
    std::weak_ptr<Self> weak = me;
    // Unlike the subscriptions made with onMain, this one does not hop to the main scheduler, so
    // the observer is called on the thread that asked for the payment. Work added to it must not
    // take the GUI thread for granted.
    a.didRequestToPay.asObservable()
        .subscribe([weak](bool pay) {
          auto s = weak.lock();
          if (s && s->paymentProcessingObserver) s->paymentProcessingObserver(pay);
        })
        .disposed(disposeBag);
  }
  onMain(me, a.requestNewLayout, disposeBag, [](Self& s, bool) { s.mainCollectionView->invalidateLayout(); });
  onMain(me, a.requestToBrowseFiles, disposeBag, [](Self& s, bool) {
    // Without a picker, or when the user cancels, there is no folder and nothing is exported.
    auto folder = s.folderPicker ? s.folderPicker(s) : std::nullopt;
    if (folder) s.orderReviewAdapter->exportInvoice(*folder);
  });
  onMain(me, a.showLoadingMessage, disposeBag, [](Self& s, LoadingMessage m) { s.showLoadingMessage(m); });
  onMain(me, a.didRequestToSeeInScopeKeys, disposeBag,
         [](Self& s, const OrderViewModel& order) { s.showInScopeKeys(order.keySnapshots); });
  onMain(me, a.didRequestToSeeOutOfScopeKeys, disposeBag,
         [](Self& s, const std::vector<UntranslatableKey>& keys) { s.showOutOfScopeKeys(keys); });
  onMain(me, a.didRequestToSeeLangCost, disposeBag,
         [](Self& s, const std::pair<std::vector<KeySnapshot>, LangOrderViewModel>& cost) {
           s.showCostBreakdown(cost.first, cost.second);
         });
  onMain(me, a.isValidFormRelay, disposeBag, [](Self& s, bool valid) {
    if (s.purpose != OrderSummaryPurpose::getQuote) return;
    s.setPrimaryEnabled(valid);
    // Why Next is off, for whoever hovers or hears it, not only for who reads the page.
    if (s.macStyleBottomBar && s.macStyleBottomBar->primaryButton) {
      const auto refused = s.orderReviewAdapter->cannotBeOrdered();
      // With nothing to refuse, the text is empty. It is still written, so that an earlier reason
      // does not linger on a button that works again.
      const QString why = refused ? QString::fromStdString(*refused) : QString();
      s.macStyleBottomBar->primaryButton->setAccessibleDescription(why);
      s.macStyleBottomBar->primaryButton->setToolTip(why);
    }
  });
  // Paying twice is impossible: the button waits for the payment's end.
  onMain(me, a.paymentInProgress, disposeBag, [](Self& s, bool paying) {
    if (s.purpose == OrderSummaryPurpose::prePaymentReview) s.setPrimaryEnabled(!paying);
  });
  // A price that moved is paid only after a new quote: Submit becomes the way to it.
  onMain(me, a.needsNewQuote, disposeBag, [](Self& s, bool requote) {
    // A false value is ignored, so the new label stays once it is set. The press still goes
    // through didSelectDone, where the adapter decides whether it pays or moves the wizard on.
    if (!requote || s.purpose != OrderSummaryPurpose::prePaymentReview) return;
    if (s.macStyleBottomBar && s.macStyleBottomBar->primaryButton)
      s.macStyleBottomBar->primaryButton->setText(screenQs(localized("get_new_quote")));
    s.setPrimaryEnabled(true);
  });
  // The adapter must know its purpose before it loads. The wizard has set it earlier as well; for
  // a page opened in another way, this is the line that does it.
  a.formPurpose = purpose;
  a.load();
}

void OrderReviewViewController::didSelectDone() {
  // The adapter answers with two independent parts: whether to pay, and a payload to send on.
  // Either, both or neither may be there.
  const auto next = orderReviewAdapter->nextStepOnDone(workflow);
  if (next.pay) {
    // Off from the press on; the payment's end turns it on again.
    setPrimaryEnabled(false);
    orderReviewAdapter->requestToPay();
  }
  if (next.forward && orderSummaryObserver) orderSummaryObserver(*next.forward);
}

void OrderReviewViewController::didSelectBack() {
  // Back carries no order data; the payload just names the step that is being left. Without an
  // observer there is nobody to step back for, and the press does nothing.
  if (!orderSummaryObserver) return;
  EntityPayload p;
  p.entityType = EntityType::translationOrder;
  p.wizardStep = wizardStep();
  p.navigationIntent = NavigationIntent::goBack;
  orderSummaryObserver(p);
}

// The sheet must be filled before it comes here, since its title and headings are fixed when its
// view is set up. It is wrapped in a navigation controller, and the page-sheet style and the size
// of 768 by 576 scaled points are set on that wrapper.
void OrderReviewViewController::presentScope(const std::shared_ptr<OrderScopeViewController>& sheet) {
  sheet->presentationStyle = ViewControllerPresentation::viaPageSheet;
  auto nav = std::make_shared<ui::NavigationController>(sheet);
  nav->modalPresentationStyle = ui::PresentationStyle::pageSheet;
  nav->preferredContentSize = QSize(scaledPoints(768), scaledPoints(576));
  present(nav, true);
}

void OrderReviewViewController::showInScopeKeys(const std::vector<KeySnapshot>& keys) {
  // Neither the factory nor a sheet from it is taken for granted: without one, the request is
  // dropped quietly. The two methods that follow keep to the same rule.
  if (!excludedKeysVCFactory) return;
  auto sheet = excludedKeysVCFactory();
  if (!sheet) return;
  // The scope and its keys are set on the new sheet's adapter before it is presented. In reverse
  // order the sheet would choose its title and headings from whatever scope the adapter started
  // with.
  sheet->excludedKeysAdapter->displayScope = DisplayScope::inScopeKeys;
  sheet->excludedKeysAdapter->allTranslatableKeys = keys;
  presentScope(sheet);
}

void OrderReviewViewController::showOutOfScopeKeys(const std::vector<UntranslatableKey>& keys) {
  if (!excludedKeysVCFactory) return;
  auto sheet = excludedKeysVCFactory();
  if (!sheet) return;
  sheet->excludedKeysAdapter->displayScope = DisplayScope::outOfScopeKeys;
  sheet->excludedKeysAdapter->allUntranslatableKeys = keys;
  presentScope(sheet);
}

void OrderReviewViewController::showCostBreakdown(const std::vector<KeySnapshot>& keys, const LangOrderViewModel& language) {
  if (!excludedKeysVCFactory) return;
  auto sheet = excludedKeysVCFactory();
  if (!sheet) return;
  // The keys and the language go in together through the adapter's own setter, again ahead of
  // presenting.
  sheet->excludedKeysAdapter->setCostBreakdown(keys, language);
  presentScope(sheet);
}

void OrderReviewViewController::viewWillDismiss() {
  GenericCollectionVC::viewWillDismiss();
  orderReviewAdapter->disposeBag = rx::DisposeBag();
  orderReviewAdapter->dataSource = nullptr;
  // The adapter's subscriptions were ended above, so a late result may no longer arrive to clear a
  // loading message. It is taken down here by hand.
  showLoadingMessage(LoadingMessage::hide);
}

// The wizard makes this page the payment context's delegate at the review step. The page passes
// each call on to its adapter, which holds the payment's logic; nothing is decided here.
void OrderReviewViewController::paymentContextDidFailToLoad(PaymentContext& context, std::exception_ptr error) {
  orderReviewAdapter->paymentContextDidFailToLoad(context, error);
}
void OrderReviewViewController::paymentContextDidChange(PaymentContext& context) {
  orderReviewAdapter->paymentContextDidChange(context);
}
void OrderReviewViewController::paymentContextDidCreatePaymentResult(PaymentContext& context, const PaymentResult& result,
                                                                     ResultCompletion completion) {
  // The completion is copied into the new function, since the adapter may call it after this
  // method has returned. It carries the status and error back to the payment context unchanged.
  orderReviewAdapter->paymentContextDidCreatePaymentResult(
      context, result, [completion](PaymentStatus status, std::exception_ptr error) { completion(status, error); });
}
void OrderReviewViewController::paymentContextDidFinish(PaymentContext& context, PaymentStatus status,
                                                        std::exception_ptr error) {
  orderReviewAdapter->paymentContextDidFinish(context, status, error);
}

// ---- the wizard

CreateOrderViewController::CreateOrderViewController(rx::SchedulerPtr genericScheduler,
                                                     std::shared_ptr<CreateOrderAdapter> adapter, Pages p)
    : BaseViewController(std::move(genericScheduler), "GenericCreateTableVC"),
      createOrderAdapter(std::move(adapter)),
      pages(std::move(p)),
      paymentSheetRelay(std::make_shared<PaymentSheetRelay>(createOrderAdapter)) {}

// The left column is fixed at 300 scaled points and holds the scope notice, the list of steps and
// Start. The right one stretches and holds the current page with the wizard's own Next below it.
void CreateOrderViewController::loadView() {
  auto* root = new QWidget;
  auto* line = new QHBoxLayout(root);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  auto* steps = new QWidget(root);
  steps->setFixedWidth(scaledPoints(300));
  auto* column = new QVBoxLayout(steps);
  column->setContentsMargins(0, 0, 0, 0);
  keysInScopeView = new KeysInScopeView(steps);
  // Off the column's top edge, its text in line with the steps' names below.
  auto* scopeLine = new QVBoxLayout;
  scopeLine->setContentsMargins(scaledPoints(5), scaledPoints(12), scaledPoints(5), scaledPoints(6));
  scopeLine->addWidget(keysInScopeView);
  column->addLayout(scopeLine);
  mainTableView = new ui::CollectionView(steps);
  column->addWidget(mainTableView, 1);
  startButton = new QPushButton(steps);
  // Start stays hidden until the adapter announces notAStep.
  startButton->hide();
  column->addWidget(startButton);
  line->addWidget(steps);
  auto* divider = new QFrame(root);
  divider->setFrameShape(QFrame::VLine);
  divider->setFrameShadow(QFrame::Sunken);
  line->addWidget(divider);
  auto* pageColumn = new QWidget(root);
  auto* pageColumnLayout = new QVBoxLayout(pageColumn);
  pageColumnLayout->setContentsMargins(0, 0, 0, 0);
  pageColumnLayout->setSpacing(0);
  // No layout of its own: the page pinned in it gets one and follows the area's size.
  pageArea = new QWidget(pageColumn);
  pageColumnLayout->addWidget(pageArea, 1);
  pageButtons = new QWidget(pageColumn);
  auto* buttons = new QHBoxLayout(pageButtons);
  buttons->setContentsMargins(scaledPoints(15), scaledPoints(8), scaledPoints(15), scaledPoints(12));
  buttons->addStretch();
  pageNextButton = new QPushButton(pageButtons);
  pageNextButton->setObjectName("nextButton");
  // Next stays off until validScopeForOrderCreation reports a usable scope.
  pageNextButton->setEnabled(false);
  buttons->addWidget(pageNextButton);
  pageButtons->hide();
  pageColumnLayout->addWidget(pageButtons);
  line->addWidget(pageColumn, 1);
  setView(root);
}

void CreateOrderViewController::setupViews() {
  BaseViewController::setupViews();
  showsItsTitleInMacToolbar = true;
  // The cast needs a shared pointer that already owns the wizard, so this cannot move into the
  // constructor.
  keysInScopeView->delegate = std::static_pointer_cast<KeysInScopeViewDelegate>(self(this));
  ui::CollectionView& table = *mainTableView;
  table.registerCell("WizardStepTCell", [] { return loadCellFromNib<WizardStepTCell>(); });
  table.setCellProvider(makeCellProvider("WizardStepTCell", [](ui::CollectionViewCell& cell, const ui::AnyHashable& item) {
    configureBoundCell(cell, item, shown<WizardStepTCell, WizardStepAndState>());
  }));
  auto l = ui::SectionLayout::list(scaledPoints(55));
  l.contentInsets.bottom = scaledPoints(150);
  table.setSectionLayout(l);
  table.allowsSelection = false;
  // The steps are read, not chosen: no Tab stop, as in every wizard.
  table.setFocusPolicy(Qt::NoFocus);
  auto source = std::make_shared<ui::DiffableDataSource>();
  table.setDataSource(source);
  // The adapter fills the list of steps through this source. It has to be in place before
  // configureBindings calls bind.
  createOrderAdapter->tableDataSource = source;
  const char* title = viewPurpose == ViewPurpose::create   ? "create_order"
                      : viewPurpose == ViewPurpose::update ? "edit_order"
                                                           : "manage_orders_action";
  setTitle(localized(title));
  addCloseButton(false, true, false);
  // The number is left blank because it is not known yet, and the flag is true. When
  // numberOfKeysInScopeTitle brings the full text, the notice is set again with the flag false.
  keysInScopeView->setScopeNotice(
      platform::strings::localizedFormat("selected_number_of_keys_for_task", {std::string()}), true);
  startButton->setText(screenQs(localized("title_start")));
  // The view is the connection's context, so the connection ends with the view and the captured
  // pointer is not used through it afterwards.
  QObject::connect(startButton, &QPushButton::clicked, view(), [this] { didTapStartButton(); });
  pageNextButton->setText(screenQs(localized("common_next")));
  QObject::connect(pageNextButton, &QPushButton::clicked, view(), [this] {
    // The button can stay visible for a moment after the scope page is replaced, while it holds
    // the focus. Comparing with the shown page keeps a press at that moment from sending the
    // filter choice a second time.
    if (manageFiltersVC && shownPage == manageFiltersVC) manageFiltersVC->emitSelection();
  });
}

// Brings the toolbar back in line with the current page whenever the wizard appears again, since
// the step relay changes the toolbar only when a step is announced. A wizard without a toolbar
// skips this.
void CreateOrderViewController::viewWillAppear(bool animated) {
  BaseViewController::viewWillAppear(animated);
  auto* toolbar = takeToolbarForWizard();
  if (!toolbar) return;
  if (shownPage && shownPage == manageFiltersVC) {
    toolbar->insertItem(MacToolbarItem::addNew, std::nullopt, *this);
    toolbar->setItemEnabled(MacToolbarItem::addNew, true, *this);
  } else if (shownPage && shownPage == manageAddressesVC) {
    toolbar->insertItem(MacToolbarItem::addNew, std::nullopt, *this);
  }
}

// The same kind of observer is given to each page, so their payloads meet in one subject of the
// adapter. The wizard owns the pages and the pages own the observer; the adapter is held weakly so
// that a page kept for longer does not keep it alive.
std::function<void(const EntityPayload&)> CreateOrderViewController::stepObserver() const {
  std::weak_ptr<CreateOrderAdapter> weak = createOrderAdapter;
  return [weak](const EntityPayload& payload) {
    if (auto a = weak.lock()) a->selectedEntitySubject.onNext(payload);
  };
}

void CreateOrderViewController::configureBindings() {
  BaseViewController::configureBindings();
  auto me = self(this);
  auto& a = *createOrderAdapter;
  using Self = CreateOrderViewController;
  onMain(me, a.displayWizardStepScreenRelay, disposeBag, [](Self& s, WizardStep step) {
    // The Add button belongs to the scope and billing address steps, where there is something to
    // add; other steps remove it. The page is shown even if there is no toolbar.
    if (auto* toolbar = s.sceneToolbarController()) {
      if (step == WizardStep::selectScope) {
        toolbar->insertItem(MacToolbarItem::addNew, std::nullopt, s);
        toolbar->setItemEnabled(MacToolbarItem::addNew, true, s);
      } else if (step == WizardStep::selectBillingAddress) {
        toolbar->insertItem(MacToolbarItem::addNew, std::nullopt, s);
      } else {
        toolbar->removeItem(MacToolbarItem::addNew, s);
      }
    }
    s.showStepPage(step);
  });
  // Saving is listened to only if an observer is set by now, so whoever opens the wizard must set
  // it before the bindings are made.
  if (orderTransactionObserver)
    onMain(me, a.saveOrder, disposeBag, [](Self& s, const EntityPayload& p) {
      if (s.orderTransactionObserver) s.orderTransactionObserver(p);
    });
  onMain(me, a.numberOfKeysInScopeTitle, disposeBag,
         [](Self& s, const std::string& text) { s.keysInScopeView->setScopeNotice(text, false); });
  onMain(me, a.errorAlert, disposeBag, [](Self& s, const std::exception_ptr& e) {
    // The payment flow is cancelled when the user presses OK, not when the error appears. The weak
    // pointer covers a wizard closed in between.
    std::weak_ptr<CreateOrderAdapter> adapter = s.createOrderAdapter;
    showErrorAlert(s, e, ui::AlertAction{localized("common_ok"), ui::AlertAction::Style::defaultStyle,
                                          [adapter](const ui::AlertAction&) {
                                            if (auto a = adapter.lock()) a->cancelPaymentFlow();
                                          }});
  });
  std::weak_ptr<Self> weak = me;
  a.validScopeForOrderCreation.asObservable()
      .observeOn(rx::MainScheduler::instance())
      .subscribe([weak](bool valid) {
        auto s = weak.lock();
        // The wizard's own Next and the scope page's are kept in step. The check on the page
        // matters because the first value may come before any scope page has been made.
        if (s && s->pageNextButton) s->pageNextButton->setEnabled(valid);
        if (s && s->manageFiltersVC) s->manageFiltersVC->enableNextButtonSubject.onNext(valid);
      })
      .disposed(disposeBag);
  // Comes last: binding may announce a step at once, and the relays above must have their
  // listeners by then.
  a.bind();
}

void CreateOrderViewController::showStartButton(bool show) { startButton->setVisible(show); }

void CreateOrderViewController::didTapStartButton() { createOrderAdapter->start(); }

// Puts a page in the page area and lets the one before it go. The step, the workflow and the
// adapters' settings go in first, because setting up the page's view reads them, for example to
// choose its buttons. Everything that touches the page's bottom bar comes after it is added, as
// the bar is made while its view loads.
void CreateOrderViewController::showPage(const std::shared_ptr<BaseViewController>& page, WizardStep step) {
  page->setWizardStep(step);
  page->workflow = ViewWorkflow::orderCreation;
  page->applyWorkflowToAdapters();
  page->presentationStyle = ViewControllerPresentation::asSplitViewDetail;
  // The keyboard on the page column (a page's Next or Go back, the scope page's Next, Start)
  // goes on to the new page's first control.
  QWidget* focus = QApplication::focusWidget();
  // Read before any page is swapped, because removing the old page can itself clear the focus and
  // lose the answer.
  const bool keyboardOnPages =
      focus && (pageArea->isAncestorOf(focus) || pageButtons->isAncestorOf(focus) || focus == startButton.data());
  auto previous = shownPage;
  shownPage = page;
  // The page left with the keyboard in it stays under the new one until that takes the
  // keyboard: hidden now, Qt would clear the focus and tell of its control once more.
  if (keyboardOnPages && previous && previous != page && previous->isViewLoaded() &&
      previous->view()->isAncestorOf(focus)) {
    // A copy is walked, since removing a child changes the list. Pages other than the old and the
    // new one go now, so at most these two remain while the keyboard moves over.
    const auto kids = children();
    for (const auto& child : kids)
      if (child != previous && child != page) removeChildViewController(child.get());
    addChildOverOthers(*this, page, pageArea);
    // Remembered so that removeLeavingPage can take it out once the new page has the focus, or
    // when the timer below runs out.
    pageLeaving = previous;
  } else {
    // A page still waiting from an earlier change is cleared first, then the pages are swapped in
    // one go.
    removeLeavingPage();
    addChildAndRemoveOthers(*this, page, pageArea);
  }
  // The wizard's own Next serves the scope page only, once it is shown. Hidden while it has the
  // focus it would keep it, out of sight, and every key after it would go nowhere: it waits for
  // the new page to take the focus.
  if (step == WizardStep::selectScope)
    pageButtons->show();
  else if (!keyboardOnPages || !pageButtons->isAncestorOf(QApplication::focusWidget()) || !view()->isActiveWindow())
    pageButtons->hide();
  if (keyboardOnPages) {
    focusPageSoon(page);
    // Should the new page never take the keyboard, what waits for it goes all the same.
    auto weak = std::weak_ptr<CreateOrderViewController>(std::static_pointer_cast<CreateOrderViewController>(self(this)));
    std::weak_ptr<BaseViewController> shown = page;
    // This is the way out after 1.5 seconds if focusPageSoon does not succeed. It does nothing if
    // another page has been shown meanwhile, as that page's own change takes care of what is left.
    // The view as context drops the timer when the wizard's view goes.
    QTimer::singleShot(1500, view(), [weak, shown] {
      auto s = weak.lock();
      if (!s || s->shownPage != shown.lock()) return;
      s->removeLeavingPage();
      if (s->pageButtons && s->wizardStepShown != WizardStep::selectScope) s->pageButtons->hide();
    });
  }
  // The page's close and back buttons step back in the wizard instead of closing it.
  if (page->macStyleBottomBar && page->macStyleBottomBar->cancelButton) {
    QPushButton* back = page->macStyleBottomBar->cancelButton;
    // All earlier handlers of the click must go first; with one left connected, a single press
    // would both close and step back.
    QObject::disconnect(back, &QPushButton::clicked, nullptr, nullptr);
    std::weak_ptr<BaseViewController> weakPage = page;
    QObject::connect(back, &QPushButton::clicked, page->view(), [weakPage] {
      if (auto p = weakPage.lock()) p->didSelectBack();
    });
    back->setText(screenQs(localized("go_back")));
    // The scope page is the wizard's first, so it has no step to go back to.
    back->setVisible(step != WizardStep::selectScope);
  }
  // The old page is told on a later turn of the event loop, after the call that led here has
  // returned, since that call may have begun in the page itself. The captured shared pointer keeps
  // the page alive until then, even if the wizard has released it.
  if (previous && previous != page) QTimer::singleShot(0, [previous] { previous->viewWillDismiss(); });
}

void CreateOrderViewController::focusPageSoon(const std::shared_ptr<BaseViewController>& page) {
  // Tries still running for an earlier page are stopped, so that two pages do not compete for the
  // keyboard. Deleting a null pointer does nothing, which covers the first call.
  delete pageFocusTries.data();
  QPointer<QWidget> root = page->view();
  std::weak_ptr<BaseViewController> weakPage = page;
  auto weak = std::weak_ptr<CreateOrderViewController>(std::static_pointer_cast<CreateOrderViewController>(self(this)));
  // The count is shared, so it carries on from one try to the next even if the function holding it
  // is copied.
  auto tries = std::make_shared<int>(0);
  pageFocusTries = tryToFocusSoon(root, [root, weakPage, weak, tries] {
    auto s = weak.lock();
    auto p = weakPage.lock();
    // The tries end for good if the wizard or the page is gone or another page is shown. Going on
    // would pull the keyboard back to a page the user has left.
    if (!s || !p || !root || s->shownPage != p) return FocusTry::done;
    // A page not yet visible, or a window in the background, does not use up a try: the counter
    // below is reached only past this check. The first 14 counted tries wait for a list's rows,
    // and from the 15th on the list is passed by.
    if (!root->isVisible() || root->window() != QApplication::activeWindow()) return FocusTry::notShown;
    QWidget* focus = QApplication::focusWidget();
    // A list whose rows do not come (a quote still asked for) is passed by after a moment.
    const bool placed = (focus && root->isAncestorOf(focus)) || focusFirstStopIn(root, ++*tries < 15);
    if (!placed) return FocusTry::again;
    // The scope page's Next, or the page left, let go of the focus: out of the way now, without a word.
    if (s->pageButtons && s->wizardStepShown != WizardStep::selectScope) s->pageButtons->hide();
    // Only now may the old page go: the keyboard is in the new one, so removing the old one no
    // longer disturbs the focus.
    s->removeLeavingPage();
    return FocusTry::done;
  });
}

// The member is emptied before the child is removed, so a call that comes back here during the
// removal finds nothing to do. A page that is the shown one again is kept.
void CreateOrderViewController::removeLeavingPage() {
  auto leaving = std::move(pageLeaving);
  pageLeaving.reset();
  if (leaving && leaving != shownPage) removeChildViewController(leaving.get());
}

// Each page step goes the same way: make the page, stop if there is no factory or it gives
// nothing, fill the adapter from the choices so far, set the observer, then show it. Keep showPage
// last in a new step, because the page's view and bindings use what was set before. The pages are
// kept in members, as later steps and the toolbar refer to them.
void CreateOrderViewController::showStepPage(WizardStep step) {
  auto observer = stepObserver();
  auto& a = *createOrderAdapter;
  // Set before the page is shown, since the focus tries and the timer in showPage read it to
  // decide whether the wizard's own Next may go. The flag below follows the step: it is true at
  // getQuote, so closing asks first, and false again at wizardComplete, so closing does not.
  wizardStepShown = step;
  // From the languages on, the choices made are the order's only copy until it is placed.
  hasUnsavedChanges = step != WizardStep::notAStep && step != WizardStep::selectScope &&
                      step != WizardStep::endWizard && step != WizardStep::wizardComplete;
  // Hides Next early on leaving the scope page, unless it holds the focus in the active window;
  // then showPage and the focus tries hide it later. This also covers the steps that return
  // without showing a page.
  if (step != WizardStep::selectScope &&
      (!pageButtons->isAncestorOf(QApplication::focusWidget()) || !view()->isActiveWindow()))
    pageButtons->hide();
  switch (step) {
    case WizardStep::notAStep: showStartButton(true); return;
    case WizardStep::endWizard: closeView(this); return;
    case WizardStep::selectScope: {
      showStartButton(false);
      if (!pages.manageFilters) return;
      manageFiltersVC = pages.manageFilters();
      if (!manageFiltersVC) return;
      const auto filter = a.selectedFilterRelay.value();
      // The filter chosen before is marked again, so stepping back to this page shows the earlier
      // choice.
      manageFiltersVC->manageFiltersAdapter->previouslySelectedEntityIds = {filter ? filter->id : std::string()};
      manageFiltersVC->manageFiltersAdapter->filteringMethodRelay.accept(FilteringMethod::none);
      manageFiltersVC->filterSelectionObserver = observer;
      std::weak_ptr<CreateOrderAdapter> weak = createOrderAdapter;
      // Tells the adapter when the first page has loaded, which the wizard cannot see by itself.
      // The adapter is held weakly, as in the step observer.
      manageFiltersVC->didFinishLoadingObserver = [weak](bool loaded) {
        if (auto a = weak.lock()) a->didFirstScreenLoadSubject.onNext(loaded);
      };
      showPage(manageFiltersVC, step);
      return;
    }
    case WizardStep::selectLanguage: {
      if (!pages.projectLangs) return;
      projectLangsVC = pages.projectLangs();
      if (!projectLangsVC) return;
      // Languages already asked for are ticked again when the user returns to this step. The set
      // drops an id that occurs twice.
      std::set<std::string> ids;
      for (const auto& l : a.requestedLanguages()) ids.insert(l.id);
      projectLangsVC->projectLangsAdapter->previouslySelectedEntityIds = ids;
      projectLangsVC->projectLangsAdapter->filteringMethodRelay.accept(FilteringMethod::none);
      projectLangsVC->languagesSelectionObserver = observer;
      showPage(projectLangsVC, step);
      return;
    }
    case WizardStep::orderAddons: {
      if (!pages.orderAddons) return;
      orderAddonsVC = pages.orderAddons();
      if (!orderAddonsVC) return;
      std::set<std::string> ids;
      // The page is told of one option: if the order has any add-on, kProQualityAddonId is marked
      // as chosen, and with none the set stays empty.
      if (!a.selectedOrderAddons().addons.empty()) ids.insert(kProQualityAddonId);
      orderAddonsVC->orderAddonsAdapter->alreadySelectedOptionIds = ids;
      orderAddonsVC->addonSelectionObserver = observer;
      showPage(orderAddonsVC, step);
      return;
    }
    case WizardStep::getQuote: {
      if (!pages.orderReview) return;
      getQuoteVC = pages.orderReview();
      if (!getQuoteVC) return;
      getQuoteVC->purpose = OrderSummaryPurpose::getQuote;
      // Also set when the page binds, but that is later. Here it makes sure that the adapter knows
      // its purpose before it receives the order.
      getQuoteVC->orderReviewAdapter->formPurpose = OrderSummaryPurpose::getQuote;
      getQuoteVC->orderReviewAdapter->setFormOrder(a.orderToQuote());
      getQuoteVC->orderSummaryObserver = observer;
      showPage(getQuoteVC, step);
      return;
    }
    case WizardStep::selectBillingAddress: {
      if (!pages.manageAddresses) return;
      manageAddressesVC = pages.manageAddresses();
      if (!manageAddressesVC) return;
      // Without an address chosen yet, the page keeps its own starting selection and filtering.
      if (const auto address = a.selectedAddress()) {
        manageAddressesVC->manageAddressesAdapter->previouslySelectedEntityIds = {address->id};
        manageAddressesVC->manageAddressesAdapter->filteringMethodRelay.accept(FilteringMethod::none);
      }
      manageAddressesVC->billingAddressObserver = observer;
      showPage(manageAddressesVC, step);
      return;
    }
    case WizardStep::selectPaymentMethod: {
      if (!pages.paymentContainer) return;
      // This container is needed beyond its own step: the review step takes the payment context
      // from it and sends the payment request to it.
      stripePaymentContainer = pages.paymentContainer();
      if (!stripePaymentContainer) return;
      stripePaymentContainer->delegate = paymentSheetRelay;
      showPage(stripePaymentContainer, step);
      return;
    }
    case WizardStep::reviewOrder: {
      if (!pages.orderReview) return;
      reviewOrderVC = pages.orderReview();
      if (!reviewOrderVC) return;
      // The review takes over the payment context here, so payment results reach the page the user
      // is on. If the payment step has not made a container, the review is shown without this
      // link.
      if (stripePaymentContainer && stripePaymentContainer->stripeComponents) {
        auto context = stripePaymentContainer->stripeComponents->paymentContext;
        context->setDelegate(std::static_pointer_cast<PaymentContextDelegate>(reviewOrderVC));
        // The card holder's extra check opens in the browser; the dialog waits for them.
        QPointer<QWidget> host = view();
        context->setAuthenticator([host](const std::string& url) {
          // The caller waits for the answer, which is why a local variable can be filled by
          // reference from the GUI thread. The blocking call must come from another thread: made
          // on the GUI thread itself, it would wait for itself forever. Just a Yes gives true; any
          // other way of closing the question gives false.
          bool done = false;
          QMetaObject::invokeMethod(
              QCoreApplication::instance(),
              [host, url, &done] {
                openLink(url);
                done = QMessageBox::question(host, screenQs(localized("card_authentication_title")),
                                             screenQs(localized("card_authentication_message"))) == QMessageBox::Yes;
              },
              Qt::BlockingQueuedConnection);
          return done;
        });
      }
      reviewOrderVC->purpose = OrderSummaryPurpose::prePaymentReview;
      reviewOrderVC->orderReviewAdapter->formPurpose = OrderSummaryPurpose::prePaymentReview;
      reviewOrderVC->orderReviewAdapter->setFormOrder(a.buildOrder(false));
      reviewOrderVC->orderSummaryObserver = observer;
      // Held weakly, so the review page does not keep the payment container alive. Without a
      // container no observer is set, and the page then makes no subscription for payment
      // requests.
      std::weak_ptr<StripePaymentContainer> container = stripePaymentContainer;
      if (stripePaymentContainer)
        reviewOrderVC->paymentProcessingObserver = [container](bool pay) {
          if (auto c = container.lock()) c->processPaymentSubject.onNext(pay);
        };
      showPage(reviewOrderVC, step);
      return;
    }
    case WizardStep::wizardComplete: {
      if (!pages.orderComplete) return;
      orderCompleteVC = pages.orderComplete();
      if (!orderCompleteVC) return;
      orderCompleteVC->workflow = ViewWorkflow::orderCreation;
      // The last page shows the order as the wizard's adapter now holds it, so it is read at this
      // step and not earlier.
      orderCompleteVC->orderCompleteAdapter->formOrder = a.formOrder();
      orderCompleteVC->orderCompleteObserver = observer;
      showPage(orderCompleteVC, step);
      return;
    }
    default: return;
  }
}

void CreateOrderViewController::didRequestToAddNewEntity(QObject*) {
  // The shown page decides who handles Add, not merely whether a page exists, since pages from
  // earlier steps stay in their members. On any other step the request does nothing.
  if (manageFiltersVC && shownPage == manageFiltersVC) manageFiltersVC->requestFilterEditor(std::nullopt, false);
  else if (manageAddressesVC && shownPage == manageAddressesVC) manageAddressesVC->didRequestToAddNewEntity(nullptr);
}

void CreateOrderViewController::didClickOnScopeNotice() {
  if (!pages.openKeysInScope) return;
  std::vector<std::string> ids;
  // The ids are gathered at the moment of the click, so the list opened matches the scope as it is
  // then.
  for (const auto& k : createOrderAdapter->inScopeKeys()) ids.push_back(k.id);
  pages.openKeysInScope(ids);
}

void CreateOrderViewController::confirmLeavingWithoutSaving() {
  // With no choices to lose, as on the scope page or after the order is placed, the wizard closes
  // without a question.
  if (!hasUnsavedChanges) {
    closeView(this);
    return;
  }
  // An order half made cannot be kept: the question offers no Save.
  QPointer<CreateOrderViewController> guard(this);
  // The alert may still be open when the wizard is destroyed; the guarded pointer is then null and
  // the answer has no effect.
  showLeavingWithoutSavingAlert(*this, nullptr, [guard](const platform::ui::AlertAction&) {
    if (guard) guard->closeView(guard);
  });
}

void CreateOrderViewController::viewWillDismiss() {
  BaseViewController::viewWillDismiss();
  // Earlier pages were told when they were replaced; the current one has not been, so it is told
  // here. Clearing the pointer afterwards also makes pending focus tries give up, because their
  // page is no longer the shown one.
  if (shownPage) shownPage->viewWillDismiss();
  shownPage.reset();
  createOrderAdapter->tableDataSource = nullptr;
  createOrderAdapter->disposeBag = rx::DisposeBag();
}

}  // namespace tavrine
