/*
 * Runs the payment step: a page that names the chosen method and a sheet where the user picks a
 * saved card or adds one. The page creates the sheet and is its delegate; picks, Done, Cancel and
 * load failures go up to the page, which passes them on to its own delegate. It closes the sheet
 * first for the last three. Answers from the payment service return to the GUI thread through weak
 * pointers, so a late one finds no destroyed screen. The chosen method is held by sheet, page and
 * payment context alike.
 */
#include "Tavrine/billing/screens/PaymentScreens.h"

#include "Tavrine/billing/payment/StripeComponents.h"

#include <algorithm>

#include <QDate>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <variant>

#include "Tavrine/billing/payment/CardEntry.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/ui/ScaledPoints.h"
#include "Tavrine/ui_kit/AlertPresenting.h"
#include "Tavrine/ui_kit/MacStyleBottomBar.h"
#include "Tavrine/ui_kit/controls/Gestures.h"
#include "Tavrine/ui_kit/controls/KitColors.h"
#include "Tavrine/ui_kit/controls/StyledButtons.h"
#include "Tavrine/ui_kit/controls/StyledViews.h"
#include "platform/rx/MainScheduler.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/strings/Strings.h"
#include "platform/ui/SymbolImage.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"

namespace tavrine {

namespace rx = platform::rx;
namespace ui = platform::ui;
using platform::payment::PaymentMethodOption;
using platform::strings::localized;

namespace {
QString text(const char* key) { return QString::fromStdString(localized(key)); }

// Runs on the GUI thread while the screen is there.
template <typename Screen, typename F>
void onMain(std::weak_ptr<Screen> weak, F work) {
  // Captures only the weak pointer, so queued work does not keep a closed screen alive. The lock
  // then holds the screen for as long as the work runs.
  rx::MainScheduler::instance()->schedule([weak, work] {
    if (auto self = weak.lock()) work(*self);
  });
}
}  // namespace

// ---- the card row

CreditCardCell::CreditCardCell(QWidget* parent) : BaseCollectionViewCell(parent) {
  auto* line = new QHBoxLayout(this);
  line->setContentsMargins(scaledPoints(12), 0, scaledPoints(12), 0);
  line->setSpacing(scaledPoints(10));
  cellImage = new ImageView(this, scaledPoints(28));
  creditCardLabel = new TavrineLabel(this);
  // Plain text, so that characters such as < in a description are shown and not read as markup.
  creditCardLabel->setTextFormat(Qt::PlainText);
  line->addWidget(cellImage);
  line->addWidget(creditCardLabel, 1);
}

// Only the description differs from row to row; the icon is the same for every method, whatever
// the brand.
void CreditCardCell::configure(const PaymentMethodViewModel& method) {
  creditCardLabel->setText(QString::fromStdString(method.description));
  cellImage->setImageName("icon_generic_credit_card");
}

void CreditCardCell::prepareForReuse() {
  BaseCollectionViewCell::prepareForReuse();
  cellImage->clearImage();
  creditCardLabel->clear();
}

// ---- the footer under the options

StripeFooterView::StripeFooterView(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(scaledPoints(12), scaledPoints(12), scaledPoints(12), scaledPoints(12));
  auto* line = new QHBoxLayout;
  primaryFooterNote = new TavrineLabel(this);
  primaryFooterNote->setWordWrap(true);
  primaryFooterNote->setAlignment(Qt::AlignHCenter);
  infoButton = new QToolButton(this);
  infoButton->setIcon(platform::ui::symbolIcon("info.circle", systemBlueColor()));
  infoButton->setIconSize(QSize(scaledPoints(18), scaledPoints(18)));
  infoButton->setAutoRaise(true);
  line->addWidget(primaryFooterNote, 1);
  line->addWidget(infoButton);
  column->addLayout(line);
  secondaryFooterNote = new TavrineLabel(this);
  secondaryFooterNote->setWordWrap(true);
  secondaryFooterNote->setAlignment(Qt::AlignHCenter);
  secondaryFooterNote->setForegroundRole(QPalette::PlaceholderText);
  column->addWidget(secondaryFooterNote);
  connect(infoButton, &QToolButton::clicked, this, [this] { didClickOnInfoButton(); });
}

void StripeFooterView::configure(const FooterViewModel& model, std::weak_ptr<FooterInteractionDelegate> d) {
  primaryFooterNote->setText(QString::fromStdString(model.callout));
  secondaryFooterNote->setText(text("payment_method_stripe_safely_handles"));
  // The button has something to explain only when the model carries a clickable callout. The
  // footer made in presentPaymentOptions() sets none, so its button is hidden.
  infoButton->setVisible(model.clickableCallout.has_value());
  viewModel = model;
  // Held weakly: the page owns the sheet, and the sheet's view owns this footer, so a strong
  // pointer back to the page would close a cycle.
  delegate = std::move(d);
}

// Does nothing before configure() has set a model, or once the delegate has gone.
void StripeFooterView::didClickOnInfoButton() {
  auto d = delegate.lock();
  if (viewModel && d) d->didTapOnCallout(*viewModel);
}

// The narrow layout gets more height, 300 against 180 points, because the two notes wrap onto more
// lines there.
QSize StripeFooterView::sizeThatFits(bool regularWidth) const {
  return {footerWidth, scaledPoints(regularWidth ? 180 : 300)};
}

// ---- the payment options

PaymentOptionsViewController::PaymentOptionsViewController(rx::SchedulerPtr genericScheduler,
                                                           std::shared_ptr<StripeComponents> components,
                                                           std::weak_ptr<PaymentOptionsDelegate> d)
    : BaseViewController(std::move(genericScheduler), "PaymentOptionsViewController"),
      stripeComponents(std::move(components)),
      delegate(std::move(d)) {}

// Builds the sheet and wires it up. The view is the context of these connections, so they end when
// it is destroyed.
void PaymentOptionsViewController::loadView() {
  auto* root = new QWidget;
  auto* column = new QVBoxLayout(root);
  const int m = scaledPoints(20);
  column->setContentsMargins(m, m, m, m);
  column->setSpacing(scaledPoints(10));
  auto heading = [root, column](const char* key) {
    auto* l = new QLabel(text(key), root);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    column->addWidget(l);
  };
  heading("title_saved_cards");
  savedMethods = new QListWidget(root);
  savedMethods->setObjectName(QStringLiteral("savedCards"));
  savedMethods->setAccessibleName(text("title_saved_cards"));
  savedMethods->setMinimumHeight(scaledPoints(90));
  column->addWidget(savedMethods, 1);
  heading("title_add_card");
  auto* fields = new QHBoxLayout;
  cardNumber = new QLineEdit(root);
  cardNumber->setPlaceholderText(text("card_number_placeholder"));
  // The limit counts the spaces put in by grouping: sixteen digits take 19 of the 23 places.
  cardNumber->setMaxLength(23);
  cardExpiry = new QLineEdit(root);
  cardExpiry->setPlaceholderText(text("card_expiry_placeholder"));
  cardExpiry->setMaxLength(7);
  cardCvc = new QLineEdit(root);
  cardCvc->setPlaceholderText(text("card_cvc_placeholder"));
  cardCvc->setMaxLength(4);
  // Shows dots instead of the code, and Qt also refuses to copy text from a field in this mode.
  cardCvc->setEchoMode(QLineEdit::Password);
  // Neither the field's undo history nor the desktop's input methods keep the number.
  for (auto* e : {cardNumber.data(), cardExpiry.data(), cardCvc.data()}) {
    e->setAttribute(Qt::WA_InputMethodEnabled, false);
    e->setInputMethodHints(Qt::ImhSensitiveData | Qt::ImhNoPredictiveText | Qt::ImhDigitsOnly);
  }
  fields->addWidget(cardNumber, 3);
  fields->addWidget(cardExpiry, 1);
  fields->addWidget(cardCvc, 1);
  addCardButton = new QPushButton(text("title_add_card_button"), root);
  fields->addWidget(addCardButton);
  column->addLayout(fields);
  statusLabel = new QLabel(root);
  statusLabel->setWordWrap(true);
  // Messages here can come from the payment service, so they are shown as they are and not read as
  // markup.
  statusLabel->setTextFormat(Qt::PlainText);
  column->addWidget(statusLabel);
  auto* footerSlot = new QVBoxLayout;
  // The footer arrives after the view is built; setFooterView() finds this empty layout by its
  // name, so the two strings must match.
  footerSlot->setObjectName(QStringLiteral("footerSlot"));
  column->addLayout(footerSlot);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  cancelButton = new QPushButton(text("common_cancel"), root);
  doneButton = new QPushButton(text("common_done"), root);
  // As the default button it is pressed by Return in the sheet. It starts disabled because nothing
  // has been chosen yet.
  doneButton->setDefault(true);
  doneButton->setEnabled(false);
  buttons->addWidget(cancelButton);
  buttons->addWidget(doneButton);
  column->addLayout(buttons);
  QObject::connect(addCardButton, &QPushButton::clicked, root, [this] { addCard(); });
  // Return in the code field adds the card. Left to the sheet, it would press Done and close the
  // sheet with an earlier choice.
  onReturnIn(cardCvc, [this] { addCard(); });
  QObject::connect(cancelButton, &QPushButton::clicked, root, [this] { didSelectBack(); });
  QObject::connect(doneButton, &QPushButton::clicked, root, [this] { didSelectDone(); });
  // The signal also comes with row -1 when the list loses its current row; choose() ignores that.
  QObject::connect(savedMethods, &QListWidget::currentRowChanged, root, [this](int row) { choose(row); });
  // textEdited is emitted for the user's edits only, so the setText() below does not call this
  // again.
  QObject::connect(cardNumber, &QLineEdit::textEdited, root, [this](const QString& typed) {
    const QString grouped = QString::fromStdString(groupedCardNumber(typed.toStdString()));
    // Text that is already grouped is left alone, since setText() would move the cursor to the
    // end.
    if (grouped != typed) cardNumber->setText(grouped);
  });
  setView(root);
}

// The view must be loaded first, as presentPaymentOptions() does; without it the pointer is only
// remembered. Once placed, the footer is a child of the view and is deleted with it.
void PaymentOptionsViewController::setFooterView(StripeFooterView* footer) {
  footerView = footer;
  if (!footer || !view()) return;
  if (auto* slot = view()->findChild<QVBoxLayout*>(QStringLiteral("footerSlot"))) {
    footer->setParent(view());
    slot->addWidget(footer);
  }
}

void PaymentOptionsViewController::setupViews() {
  BaseViewController::setupViews();
  setTitle(localized("select_payment_method"));
}

void PaymentOptionsViewController::viewDidLoad() {
  BaseViewController::viewDidLoad();
  auto weak = std::weak_ptr<PaymentOptionsViewController>(
      std::static_pointer_cast<PaymentOptionsViewController>(weakSelf().lock()));
  // The page loads this view before it sets navControllerForStripePayments, and its failure
  // handler returns while that is empty. A report made directly from here would be lost.
  if (!stripeComponents) {
    // Reported once the sheet is up, as a failure to load its options.
    onMain(weak, [](PaymentOptionsViewController& s) {
      // If the build's settings have a problem, the error carries its text, so the user learns
      // which setting it is; otherwise a general payment error is reported.
      const auto problem = paymentSettingsProblem(BuildConfig::current());
      if (auto d = s.delegate.lock())
        d->paymentOptionsDidFailToLoad(s, std::make_exception_ptr(problem.empty() ? TavrineError::unknownPaymentError()
                                                                                  : TavrineError::unexpectedError(problem)));
    });
    return;
  }
  showStatus(localized("loading_payment_methods"), false);
  stripeComponents->customerContext->retrievePaymentMethods(
      [weak](std::vector<PaymentMethodOption> found, std::exception_ptr error) {
        // The service may answer on another thread, and everything below touches widgets and the
        // sheet's lists.
        onMain(weak, [found = std::move(found), error](PaymentOptionsViewController& s) {
          // On failure the sheet shows nothing itself: the page closes it and passes the error on.
          if (error) {
            if (auto d = s.delegate.lock()) d->paymentOptionsDidFailToLoad(s, error);
            return;
          }
          // The answer may come after the user added a card: keep that card
          // and what its adding shows (an error, or the adding itself).
          auto listed = found;
          // Saved cards come first, followed by cards added meanwhile whose id is not in the
          // answer. If pm_old arrives while pm_new is held, the list becomes pm_old, pm_new; if
          // the answer already has pm_new, it appears once.
          for (const auto& added : s.methods)
            if (std::find_if(listed.begin(), listed.end(), [&](const auto& m) { return m.id == added.id; }) == listed.end())
              listed.push_back(added);
          s.methods = std::move(listed);
          // Clears the status only while it is still the loading text. A refusal or a running add
          // has replaced that text and must stay visible.
          if (s.statusLabel->text() == QString::fromStdString(localized("loading_payment_methods")))
            s.showStatus({}, false);
          s.showMethods();
        });
      });
}

// Rebuilds the rows from methods and marks the one whose id matches selectedOption. Row numbers
// and indexes of methods are the same, which choose() relies on.
void PaymentOptionsViewController::showMethods() {
  // clear() and setCurrentRow() would emit currentRowChanged, and choose() would then report to
  // the delegate a choice that the user did not make.
  QSignalBlocker block(savedMethods);
  savedMethods->clear();
  // Stays -1, meaning no current row, when nothing is chosen or the chosen id is not in the list.
  int selectedRow = -1;
  for (std::size_t i = 0; i < methods.size(); ++i) {
    savedMethods->addItem(QString::fromStdString(methods[i].label));
    if (selectedOption && selectedOption->id == methods[i].id) selectedRow = static_cast<int>(i);
  }
  if (methods.empty()) savedMethods->addItem(text("no_saved_cards"));
  // The note about having no cards is a list item too; without flags it can be neither selected
  // nor clicked.
  if (methods.empty()) savedMethods->item(0)->setFlags(Qt::NoItemFlags);
  savedMethods->setCurrentRow(selectedRow);
}

void PaymentOptionsViewController::choose(int row) {
  // Besides -1 this turns away row 0 of an empty list, which is the note and not a card.
  if (row < 0 || row >= static_cast<int>(methods.size())) return;
  selectedOption = methods[row];
  doneButton->setEnabled(true);
  // Each pick is reported at once, not only on Done, so the page and the payment context already
  // know it while the sheet is open.
  if (auto d = delegate.lock()) d->paymentOptionsDidSelect(*this, *selectedOption);
}

// Used for progress, errors and clearing alike. The style is set each time, so the red of an error
// does not stay on the next message.
void PaymentOptionsViewController::showStatus(const std::string& message, bool isError) {
  statusLabel->setText(QString::fromStdString(message));
  statusLabel->setStyleSheet(isError ? QStringLiteral("color: %1").arg(kitColor("color_milestone_red").name()) : QString());
}

void PaymentOptionsViewController::clearCardFields() {
  for (auto* e : {cardNumber.data(), cardExpiry.data(), cardCvc.data()}) e->clear();
}

void PaymentOptionsViewController::addCard() {
  // The disabled button is not enough to stop a second add, since Return in the code field calls
  // this directly; the flag covers both ways.
  if (isAddingCard || !stripeComponents) return;
  const QDate today = QDate::currentDate();
  // Gives either the card's details or an error with a message key. The current year and month are
  // passed in to judge the expiry date.
  auto checked = validateCardEntry(cardNumber->text().toStdString(), cardExpiry->text().toStdString(),
                                   cardCvc->text().toStdString(), today.year(), today.month());
  // A bad entry sends nothing and leaves the fields as typed, so the user can correct them.
  if (const auto* bad = std::get_if<CardEntryError>(&checked)) {
    showStatus(localized(bad->messageKey), true);
    return;
  }
  isAddingCard = true;
  addCardButton->setEnabled(false);
  showStatus(localized("adding_card"), false);
  auto weak = std::weak_ptr<PaymentOptionsViewController>(
      std::static_pointer_cast<PaymentOptionsViewController>(weakSelf().lock()));
  stripeComponents->paymentService->addCard(
      stripeComponents->customerContext->keyProvider(), std::get<platform::payment::CardDetails>(checked),
      [weak](std::optional<PaymentMethodOption> method, std::exception_ptr error) {
        onMain(weak, [method, error](PaymentOptionsViewController& s) {
          // Undone before looking at the outcome, so that the user can try again after a refusal.
          s.isAddingCard = false;
          s.addCardButton->setEnabled(true);
          // No method means the card was not added. The fields keep their text and the status
          // shows the reason.
          if (!method) {
            s.showStatus(errorMessage(error), true);
            return;
          }
          s.clearCardFields();
          s.showStatus({}, false);
          s.methods.push_back(*method);
          // Set before showMethods(), which finds the row to mark by this id.
          s.selectedOption = *method;
          s.showMethods();
          // showMethods() blocks the list's signals, so choose() does not run for the new row.
          // Enabling Done and telling the delegate therefore have to be done here.
          s.doneButton->setEnabled(true);
          if (auto d = s.delegate.lock()) d->paymentOptionsDidSelect(s, *method);
        });
      });
}

void PaymentOptionsViewController::didSelectDone() {
  // Without a choice the sheet stays open and nothing is reported.
  if (!selectedOption) return;
  clearCardFields();
  if (auto d = delegate.lock()) d->paymentOptionsDidFinish(*this);
}

void PaymentOptionsViewController::didSelectBack() {
  // Emptied before the delegate is told, so the card's data is gone from the fields before the
  // sheet starts to close.
  clearCardFields();
  if (auto d = delegate.lock()) d->paymentOptionsDidCancel(*this);
}

// ---- the container page

StripePaymentContainer::StripePaymentContainer(rx::SchedulerPtr genericScheduler,
                                               std::shared_ptr<StripeComponents> components)
    : BaseViewController(std::move(genericScheduler), "StripePaymentContainer"),
      stripeComponents(std::move(components)) {}

void StripePaymentContainer::loadView() {
  auto* root = new QWidget;
  // The bar runs along the page's bottom edge, as on the wizard's other pages.
  auto* page = new QVBoxLayout(root);
  page->setContentsMargins(0, 0, 0, 0);
  page->setSpacing(0);
  auto* column = new QVBoxLayout;
  const int m = scaledPoints(30);
  column->setContentsMargins(m, m, m, m);
  column->setSpacing(scaledPoints(14));
  page->addLayout(column, 1);
  // One part of free space above and two below put the text and button about a third of the way
  // down.
  column->addStretch(1);
  instructionLabel = new TavrineLabel(root);
  instructionLabel->setWordWrap(true);
  instructionLabel->setAlignment(Qt::AlignHCenter);
  instructionLabel->setTextFormat(Qt::PlainText);
  column->addWidget(instructionLabel);
  auto* line = new QHBoxLayout;
  line->addStretch(1);
  // Two change buttons, one for each platform style. runningInMac decides which one is connected
  // and shown; the other stays hidden.
  selectPayment = new TavrineButton(root);
  selectPaymentMac = new TavrineButton2(root);
  line->addWidget(selectPayment);
  line->addWidget(selectPaymentMac);
  line->addStretch(1);
  column->addLayout(line);
  column->addStretch(2);
  macStyleBottomBar = new MacStyleBottomBar(root);
  page->addWidget(macStyleBottomBar);
  setView(root);
}

void StripePaymentContainer::setupViews() {
  BaseViewController::setupViews();
  setTitle(localized("select_payment_method"));
  // Only an order's workflow has a next step, so only it gets the primary button.
  // setPrimaryEnabled() turns that on once a method is chosen.
  if (workflow == ViewWorkflow::orderCreation) {
    addCloseButton(false, true, true);
    addPrimaryActionButton(false, PrimaryActionType::next, false, false);
  } else {
    addCloseButton(true, true, true);
  }
  instructionLabel->setText(text("choose_payment_method_instruction"));
  for (QPushButton* b : {static_cast<QPushButton*>(selectPayment.data()), static_cast<QPushButton*>(selectPaymentMac.data())}) {
    b->setText(text("title_change"));
    // Hidden until a method has been confirmed with Done, since there is nothing to change before
    // that.
    b->hide();
  }
}

void StripePaymentContainer::configureBindings() {
  BaseViewController::configureBindings();
  auto weak = std::weak_ptr<StripePaymentContainer>(std::static_pointer_cast<StripePaymentContainer>(weakSelf().lock()));
  // A payment request can come from any thread and is carried out on the GUI thread. The
  // subscription holds the page weakly because the page owns the bag; without components the
  // request is dropped.
  processPaymentSubject.asObservable()
      .observeOn(rx::MainScheduler::instance())
      .subscribe([weak](bool) {
        auto self = weak.lock();
        if (self && self->stripeComponents) self->stripeComponents->paymentContext->requestPayment();
      })
      .disposed(disposeBag);
  // The options open by themselves when the page is set up. The change button below makes the same
  // call later on.
  onMain(weak, [](StripePaymentContainer& s) { s.presentPaymentOptions(); });
  QPushButton* change = runningInMac ? static_cast<QPushButton*>(selectPaymentMac.data())
                                     : static_cast<QPushButton*>(selectPayment.data());
  QObject::connect(change, &QPushButton::clicked, view(), [weak] {
    if (auto self = weak.lock()) self->presentPaymentOptions();
  });
}

// Makes a new sheet on each call, so the saved cards are fetched again and nothing typed earlier
// comes back.
void StripePaymentContainer::presentPaymentOptions() {
  auto me = std::static_pointer_cast<StripePaymentContainer>(weakSelf().lock());
  auto options = std::make_shared<PaymentOptionsViewController>(genericScheduler, stripeComponents,
                                                                std::weak_ptr<PaymentOptionsDelegate>(me));
  // Passed in before the cards arrive, so showMethods() can mark the earlier choice when it fills
  // the list.
  if (selectedPaymentOption) options->selectedOption = selectedPaymentOption;
  // The footer's place exists only in a loaded view, so this must come before setFooterView().
  options->loadViewIfNeeded();
  FooterViewModel footer;
  footer.callout = localized("payment_method_creation_note");
  footer.shouldIncludeTopAndBottomPadding = true;
  footer.ignoreWidthToTakeAllAvailableSpace = false;
  footer.viewAlignment = ViewAlignment(2);
  auto* footerView = new StripeFooterView;
  footerView->configure(footer, std::weak_ptr<FooterInteractionDelegate>(me));
  options->setFooterView(footerView);
  auto nav = std::make_shared<ui::NavigationController>(options);
  nav->modalPresentationStyle = ui::PresentationStyle::pageSheet;
  nav->preferredContentSize = runningInMac ? QSize(scaledPoints(779), scaledPoints(617)) : QSize(600, 600);
  // Doubles as the sign that a sheet is open: the delegate methods below return early while it is
  // empty.
  navControllerForStripePayments = nav;
  STPPaymentVC = options;
  // A strong reference that outlives the sheet's dismissal. The page's own delegate expects a
  // controller in each call, also after the sheet has gone.
  lastOptions_ = options;
  present(nav, true);
}

// Closes the sheet and then runs the given step, at most once for each sheet.
void StripePaymentContainer::dismissOptions(std::function<void()> then) {
  if (!navControllerForStripePayments) return;
  auto nav = navControllerForStripePayments;
  // Emptied before the dismissal starts, so a second Done or Cancel during the animation finds no
  // open sheet and is ignored. The local copy keeps the controller alive meanwhile.
  navControllerForStripePayments.reset();
  auto weak = std::weak_ptr<StripePaymentContainer>(std::static_pointer_cast<StripePaymentContainer>(weakSelf().lock()));
  // If the sheet is still up, the next step waits for the dismissal and runs only if the page
  // still exists. If it is already gone, the step runs at once.
  if (presentedViewController() == nav.get()) {
    dismiss(true, [weak, then] {
      if (weak.lock() && then) then();
    });
  } else if (then) {
    then();
  }
}

// The next button may exist in the navigation bar, in the bottom bar or in both, so each is
// checked and both are kept in the same state.
void StripePaymentContainer::setPrimaryEnabled(bool enabled) {
  if (primaryActionBarButton) primaryActionBarButton->setEnabled(enabled);
  if (macStyleBottomBar && macStyleBottomBar->primaryButton) macStyleBottomBar->primaryButton->setEnabled(enabled);
}

void StripePaymentContainer::paymentOptionsDidSelect(PaymentOptionsViewController& options,
                                                     const PaymentMethodOption& option) {
  selectedPaymentOption = option;
  // Handed to the payment context right away, because requestPayment() is called on it later
  // without naming a method.
  if (stripeComponents) stripeComponents->paymentContext->setSelectedPaymentOption(option);
  setPrimaryEnabled(true);
  if (auto d = delegate.lock()) d->paymentOptionsDidSelect(options, option);
}

void StripePaymentContainer::paymentOptionsDidFinish(PaymentOptionsViewController& options) {
  // Ignores a Done that comes after the sheet has begun to close; cancel and load failure have the
  // same guard.
  if (!navControllerForStripePayments) return;
  auto weak = std::weak_ptr<StripePaymentContainer>(std::static_pointer_cast<StripePaymentContainer>(weakSelf().lock()));
  std::weak_ptr<PaymentOptionsViewController> shown =
      std::static_pointer_cast<PaymentOptionsViewController>(options.weak_from_this().lock());
  // The delegate is told only after the sheet has gone, so it can move on or present something
  // without meeting a running dismissal.
  dismissOptions([weak, shown] {
    auto self = weak.lock();
    if (!self || !self->selectedPaymentOption) return;
    if (auto d = self->delegate.lock())
      if (auto o = shown.lock()) d->paymentOptionsDidFinish(*o);
    // Puts the method's label into the localised sentence: "Visa 4242" gives "Pay with Visa 4242".
    self->instructionLabel->setText(QString::fromStdString(
        platform::strings::localizedFormat("selected_payment_method", {self->selectedPaymentOption->label})));
    self->selectPayment->setVisible(!self->runningInMac);
    self->selectPaymentMac->setVisible(self->runningInMac);
    self->setPrimaryEnabled(true);
  });
}

// Closes the sheet and reports the cancel. selectedPaymentOption and the page's text stay as they
// were, so cancelling a change keeps the confirmed choice.
void StripePaymentContainer::paymentOptionsDidCancel(PaymentOptionsViewController& options) {
  if (!navControllerForStripePayments) return;
  auto weak = std::weak_ptr<StripePaymentContainer>(std::static_pointer_cast<StripePaymentContainer>(weakSelf().lock()));
  std::weak_ptr<PaymentOptionsViewController> shown =
      std::static_pointer_cast<PaymentOptionsViewController>(options.weak_from_this().lock());
  dismissOptions([weak, shown] {
    auto self = weak.lock();
    if (!self) return;
    if (auto d = self->delegate.lock())
      if (auto o = shown.lock()) d->paymentOptionsDidCancel(*o);
  });
}

void StripePaymentContainer::paymentOptionsDidFailToLoad(PaymentOptionsViewController& options, std::exception_ptr error) {
  if (!navControllerForStripePayments) return;
  auto weak = std::weak_ptr<StripePaymentContainer>(std::static_pointer_cast<StripePaymentContainer>(weakSelf().lock()));
  std::weak_ptr<PaymentOptionsViewController> shown =
      std::static_pointer_cast<PaymentOptionsViewController>(options.weak_from_this().lock());
  // The error is captured by the closure, since it is passed on only after the dismissal.
  dismissOptions([weak, shown, error] {
    auto self = weak.lock();
    if (!self) return;
    if (auto d = self->delegate.lock())
      if (auto o = shown.lock()) d->paymentOptionsDidFailToLoad(*o, error);
  });
}

void StripePaymentContainer::didTapOnCallout(const FooterViewModel& model) {
  // The callout is the alert's title; its text is empty when the model has no clickable part.
  showAlert(*this, model.callout, model.clickableCallout ? model.clickableCallout->string : std::string(),
            localized("common_ok"));
}

void StripePaymentContainer::didSelectBack() {
  // Also once the sheet has gone (it failed to load, or was closed): the step is left either way.
  auto options = STPPaymentVC.lock();
  // The strong reference stands in when the first one has expired, so leaving the step still
  // reaches the delegate.
  if (!options) options = lastOptions_;
  if (options)
    if (auto d = delegate.lock()) d->paymentOptionsDidCancel(*options);
}

// This is the page's own next button: the sheet is already closed, so the delegate is told
// directly and nothing is dismissed. Without a choice it does nothing.
void StripePaymentContainer::didSelectDone() {
  if (!selectedPaymentOption) return;
  if (auto options = STPPaymentVC.lock())
    if (auto d = delegate.lock()) d->paymentOptionsDidFinish(*options);
}

// Lets go of the sheet and its navigation controller when the page leaves. After this
// didSelectBack() has no controller to pass unless something else still holds one.
void StripePaymentContainer::viewWillDismiss() {
  BaseViewController::viewWillDismiss();
  navControllerForStripePayments.reset();
  lastOptions_.reset();
}

}  // namespace tavrine
