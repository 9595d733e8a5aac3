/*
 * Builds the closing page of the wizard and switches it from waiting to finished. loadView creates
 * the widgets, setupViews hides the texts and starts the spinner, and configureBindings subscribes
 * to the adapter before it starts the adapter's work. When that work reports completion,
 * showCompletion swaps the spinner for the texts and enables Done. Done must pass isDoneEnabled
 * before it is reported, while Back is reported at once; both leave through report, which hands a
 * payload to orderCompleteObserver.
 */
#include "Tavrine/modules/orders/screens/OrderCompleteScreen.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/Spinners.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/BarButtonItem.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::strings::localized;

OrderCompleteViewController::OrderCompleteViewController(rx::SchedulerPtr genericScheduler,
                                                         std::shared_ptr<OrderCompleteAdapter> adapter)
    : BaseViewController(std::move(genericScheduler), "OrderCompleteViewController"),
      orderCompleteAdapter(std::move(adapter)) {}

void OrderCompleteViewController::loadView() {
  auto* root = new QWidget;
  auto* page = new QVBoxLayout(root);
  page->setContentsMargins(0, 0, 0, 0);
  auto* column = new QVBoxLayout;
  column->setContentsMargins(scaledPoints(40), scaledPoints(40), scaledPoints(40), 0);
  page->addLayout(column, 1);
  column->addStretch(1);
  loadingSpinner = new ActivityIndicator(root);
  column->addWidget(loadingSpinner, 0, Qt::AlignHCenter);
  congratulationsTitle = new TavrineLabel(root);
  QFont big = congratulationsTitle->font();
  big.setPointSizeF(big.pointSizeF() * 1.6);
  big.setBold(true);
  congratulationsTitle->setFont(big);
  congratulationsTitle->setAlignment(Qt::AlignCenter);
  orderCompleteExplanation = new TavrineLabel(root);
  orderCompleteExplanation->setWordWrap(true);
  orderCompleteExplanation->setAlignment(Qt::AlignCenter);
  column->addWidget(congratulationsTitle);
  column->addWidget(orderCompleteExplanation);
  // The stretches above and below are 1 and 2, so the content sits a third of the way down the
  // free height: with 300 pixels to spare, 100 go above and 200 below.
  column->addStretch(2);
  macStyleBottomBar = new MacStyleBottomBar(root);
  page->addWidget(macStyleBottomBar);
  setView(root);
}

void OrderCompleteViewController::setupViews() {
  BaseViewController::setupViews();
  congratulationsTitle->hide();
  orderCompleteExplanation->hide();
  loadingSpinner->startAnimating();
  setupNavigationBar();
}

void OrderCompleteViewController::setupNavigationBar() {
  navigationItem().setHidesBackButton(true);
  // The button is kept because showCompletion enables it later and isDoneEnabled reads its state.
  doneButton = addPrimaryActionButton(false, PrimaryActionType::done, false, false);
  if (macStyleBottomBar && macStyleBottomBar->cancelButton) macStyleBottomBar->cancelButton->hide();
  setTitle(localized("order_complete"));
}

void OrderCompleteViewController::configureBindings() {
  // The subscriptions live in the page's own disposeBag, so a strong pointer captured in them
  // would form a cycle and keep the page alive.
  std::weak_ptr<OrderCompleteViewController> weak =
      std::static_pointer_cast<OrderCompleteViewController>(weakSelf().lock());
  auto main = rx::MainScheduler::instance();
  // The adapter may answer from another thread, and widgets may be touched on the GUI thread
  // alone, hence observeOn before both handlers.
  orderCompleteAdapter->postProcessingCompletedRelay.asObservable()
      .observeOn(main)
      .subscribe([weak](bool) {
        if (auto self = weak.lock()) self->showCompletion();
      })
      .disposed(disposeBag);
  orderCompleteAdapter->errorAlerts.asObservable()
      .observeOn(main)
      .subscribe([weak](const std::exception_ptr& error) {
        if (auto self = weak.lock()) showErrorAlert(*self, error);
      })
      .disposed(disposeBag);
  // Comes last so that both subscriptions are in place before the work can complete or fail.
  orderCompleteAdapter->bind();
}

void OrderCompleteViewController::showCompletion() {
  loadingSpinner->stopAnimating();
  loadingSpinner->hide();
  congratulationsTitle->setText(QString::fromStdString(localized("title_congratulations")));
  orderCompleteExplanation->setText(QString::fromStdString(localized("order_has_been_received")));
  // Both buttons are enabled because isDoneEnabled asks one or the other, depending on the
  // platform.
  if (doneButton) doneButton->setEnabled(true);
  if (macStyleBottomBar && macStyleBottomBar->primaryButton) macStyleBottomBar->primaryButton->setEnabled(true);
  congratulationsTitle->show();
  orderCompleteExplanation->show();
}

// With runningInMac set and a bottom bar present, the bar's button decides; otherwise doneButton
// does, and a missing doneButton counts as disabled.
bool OrderCompleteViewController::isDoneEnabled() const {
  if (macStyleBottomBar && macStyleBottomBar->primaryButton && runningInMac)
    return macStyleBottomBar->primaryButton->isEnabled();
  return doneButton && doneButton->isEnabled();
}

// Does nothing without an observer. The two callers differ in the intent alone; the payload's data
// is left untouched, so the wizard learns the step and the direction.
void OrderCompleteViewController::report(NavigationIntent intent) {
  if (!orderCompleteObserver) return;
  EntityPayload p;
  p.entityType = EntityType::translationOrder;
  p.filteringMethod = FilteringMethod::none;
  p.wizardStep = WizardStep::wizardComplete;
  p.navigationIntent = intent;
  p.transactionMode = TransactionMode::createOrUpdate;
  p.isEphemeralEntity = false;
  orderCompleteObserver(p);
}

void OrderCompleteViewController::didSelectDone() {
  // Not before the follow-up work is over: Enter reaches here as well.
  if (!isDoneEnabled()) return;
  report(NavigationIntent::goForward);
}

void OrderCompleteViewController::didSelectBack() { report(NavigationIntent::goBack); }

// The adapter is shared and may outlive the page, so its bag is replaced here: dropping the old
// bag ends the subscriptions it holds.
void OrderCompleteViewController::viewWillDismiss() {
  BaseViewController::viewWillDismiss();
  orderCompleteAdapter->disposeBag = rx::DisposeBag();
}

}  // namespace tavrine
