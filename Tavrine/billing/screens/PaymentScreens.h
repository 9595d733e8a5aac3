#pragma once
// The payment-method step of an order: the container page that opens the
// payment options at once and then names the card chosen (with Change), the
// payment-options sheet (the customer's saved cards and a new card's entry,
// which goes to the payment service and comes back as its payment method; the
// typed number is cleared and never kept), the footer under the options, and
// the card row of the order review. Requests to pay go to the payment context.
// GUI thread only.

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Tavrine/billing/PaymentMethod.h"
#include "Tavrine/billing/payment/StripeComponents.h"
#include "Tavrine/ui_kit/BaseCells.h"
#include "Tavrine/ui_kit/BaseViewController.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "platform/rx/PublishSubject.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QStackedWidget;

namespace tavrine {

class ImageView;
class TavrineButton;
class TavrineButton2;
class TavrineLabel;
class PaymentOptionsViewController;

// What the payment-options sheet tells whoever hosts it.
class PaymentOptionsDelegate {
 public:
  virtual ~PaymentOptionsDelegate() = default;
  virtual void paymentOptionsDidFinish(PaymentOptionsViewController& options) = 0;
  virtual void paymentOptionsDidCancel(PaymentOptionsViewController& options) = 0;
  virtual void paymentOptionsDidSelect(PaymentOptionsViewController& options,
                                       const platform::payment::PaymentMethodOption& option) = 0;
  virtual void paymentOptionsDidFailToLoad(PaymentOptionsViewController& options, std::exception_ptr error) = 0;
};

class CreditCardCell : public BaseCollectionViewCell {
  Q_OBJECT
 public:
  explicit CreditCardCell(QWidget* parent = nullptr);
  QPointer<ImageView> cellImage;
  QPointer<TavrineLabel> creditCardLabel;
  void configure(const PaymentMethodViewModel& method);
  void prepareForReuse() override;
};

class StripeFooterView : public QWidget {
  Q_OBJECT
 public:
  explicit StripeFooterView(QWidget* parent = nullptr);
  QPointer<TavrineLabel> primaryFooterNote, secondaryFooterNote;
  QPointer<QToolButton> infoButton;
  std::optional<FooterViewModel> viewModel;
  std::weak_ptr<FooterInteractionDelegate> delegate;
  int footerWidth = 600;
  void configure(const FooterViewModel& model, std::weak_ptr<FooterInteractionDelegate> delegate);
  Q_INVOKABLE void didClickOnInfoButton();
  QSize sizeThatFits(bool regularWidth) const;
};

class PaymentOptionsViewController : public BaseViewController {
  Q_OBJECT
 public:
  PaymentOptionsViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<StripeComponents> components,
                               std::weak_ptr<PaymentOptionsDelegate> delegate);
  const std::shared_ptr<StripeComponents> stripeComponents;
  const std::weak_ptr<PaymentOptionsDelegate> delegate;
  QPointer<QListWidget> savedMethods;
  QPointer<QLineEdit> cardNumber, cardExpiry, cardCvc;
  QPointer<QPushButton> addCardButton, doneButton, cancelButton;
  QPointer<QLabel> statusLabel;
  QPointer<StripeFooterView> footerView;
  std::vector<platform::payment::PaymentMethodOption> methods;
  std::optional<platform::payment::PaymentMethodOption> selectedOption;
  bool isAddingCard = false;

  void setFooterView(StripeFooterView* footer);
  // Checks the typed card and hands it to the service; the fields empty on success.
  void addCard();
  void choose(int row);
  void setupViews() override;
  void didSelectDone() override;
  void didSelectBack() override;

 protected:
  void loadView() override;
  void viewDidLoad() override;

 private:
  void showMethods();
  void showStatus(const std::string& text, bool isError);
  void clearCardFields();
};

class StripePaymentContainer : public BaseViewController,
                               public PaymentOptionsDelegate,
                               public FooterInteractionDelegate {
  Q_OBJECT
 public:
  // Without components (the payment service is not set up) opening the options fails to load.
  StripePaymentContainer(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<StripeComponents> components);
  QPointer<TavrineLabel> instructionLabel;
  QPointer<TavrineButton> selectPayment;
  QPointer<TavrineButton2> selectPaymentMac;
  const std::shared_ptr<StripeComponents> stripeComponents;
  std::shared_ptr<platform::ui::NavigationController> navControllerForStripePayments;
  std::weak_ptr<PaymentOptionsViewController> STPPaymentVC;
  std::weak_ptr<PaymentOptionsDelegate> delegate;
  std::optional<platform::payment::PaymentMethodOption> selectedPaymentOption;
  const platform::rx::PublishSubject<bool> processPaymentSubject;

  void presentPaymentOptions();
  void setupViews() override;
  void configureBindings() override;
  Q_INVOKABLE void viewWillDismiss() override;
  Q_INVOKABLE void didSelectBack() override;
  Q_INVOKABLE void didSelectDone() override;

  void paymentOptionsDidFinish(PaymentOptionsViewController& options) override;
  void paymentOptionsDidCancel(PaymentOptionsViewController& options) override;
  void paymentOptionsDidSelect(PaymentOptionsViewController& options,
                               const platform::payment::PaymentMethodOption& option) override;
  void paymentOptionsDidFailToLoad(PaymentOptionsViewController& options, std::exception_ptr error) override;
  void didTapOnCallout(const FooterViewModel& viewModel) override;

 protected:
  void loadView() override;

 private:
  void dismissOptions(std::function<void()> then);
  void setPrimaryEnabled(bool enabled);
  // The options last shown: Go back reports through them after their sheet has gone.
  std::shared_ptr<PaymentOptionsViewController> lastOptions_;
};

}  // namespace tavrine
