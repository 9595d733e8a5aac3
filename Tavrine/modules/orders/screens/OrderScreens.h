#pragma once
// The screens of ordering human translation: the wizard (its steps with the
// keys-in-scope notice beside the page of the current step), the add-ons
// page, the review page (quote, review before payment, summary of a paid
// order) and the sheet of what an order covers. Each is a thin renderer of its
// adapter. GUI thread only.

#include <QPointer>
#include <QPushButton>
#include <functional>
#include <memory>
#include <optional>

#include "Tavrine/orders/adapters/CreateOrderAdapter.h"
#include "Tavrine/orders/adapters/OrderAddonsAdapter.h"
#include "Tavrine/orders/adapters/OrderReviewAdapter.h"
#include "Tavrine/orders/adapters/OrderScopeAdapter.h"
#include "Tavrine/ui_kit/GenericScreens.h"
#include "Tavrine/ui_kit/ViewPurpose.h"

class QLabel;

namespace tavrine {

class KeysInScopeView;
class ManageAddressesViewController;
class ManageFiltersViewController;
class OrderCompleteViewController;
class PaymentOptionsDelegate;
class ProjectLangsViewController;
class StripePaymentContainer;
class TavrineLabel;

class OrderScopeViewController : public BaseViewController {
  Q_OBJECT
 public:
  OrderScopeViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<OrderScopeAdapter> adapter);
  const std::shared_ptr<OrderScopeAdapter> excludedKeysAdapter;
  QPointer<platform::ui::CollectionView> mainView;
  QPointer<QWidget> keyAndDescriptionContainer;
  QPointer<TavrineLabel> keyName, scopeDescription;
  void setupViews() override;
  void configureBindings() override;

 protected:
  void loadView() override;
};

class OrderAddonsViewController : public GenericCollectionVC {
  Q_OBJECT
 public:
  OrderAddonsViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<OrderAddonsAdapter> adapter);
  const std::shared_ptr<OrderAddonsAdapter> orderAddonsAdapter;
  std::function<void(const EntityPayload&)> addonSelectionObserver;
  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
  void didSelectDone() override;
  void didSelectBack() override;
  EntityPayload payload(NavigationIntent intent) const;

 protected:
  void loadView() override;
};

class OrderReviewViewController : public GenericCollectionVC, public PaymentContextDelegate {
  Q_OBJECT
 public:
  OrderReviewViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<OrderReviewAdapter> adapter,
                            std::function<std::shared_ptr<OrderScopeViewController>()> excludedKeysVCFactory);
  const std::shared_ptr<OrderReviewAdapter> orderReviewAdapter;
  const std::function<std::shared_ptr<OrderScopeViewController>()> excludedKeysVCFactory;
  OrderSummaryPurpose purpose = OrderSummaryPurpose::postPaymentReview;
  std::function<void(const EntityPayload&)> orderSummaryObserver;
  std::function<void(bool)> paymentProcessingObserver;
  // The folder the receipt is saved into: the desktop's folder dialog; none when cancelled.
  std::function<std::optional<std::filesystem::path>(OrderReviewViewController&)> folderPicker;

  void setWizardStep(WizardStep step) override;
  void setupViews() override;
  void configureBindings() override;
  void viewWillDismiss() override;
  void didSelectDone() override;
  void didSelectBack() override;
  void showInScopeKeys(const std::vector<KeySnapshot>& keys);
  void showOutOfScopeKeys(const std::vector<UntranslatableKey>& keys);
  void showCostBreakdown(const std::vector<KeySnapshot>& keys, const LangOrderViewModel& language);

  void paymentContextDidFailToLoad(PaymentContext& context, std::exception_ptr error) override;
  void paymentContextDidChange(PaymentContext& context) override;
  void paymentContextDidCreatePaymentResult(PaymentContext& context, const PaymentResult& result,
                                            ResultCompletion completion) override;
  void paymentContextDidFinish(PaymentContext& context, PaymentStatus status, std::exception_ptr error) override;

 protected:
  void loadView() override;

 private:
  void presentScope(const std::shared_ptr<OrderScopeViewController>& sheet);
  void setPrimaryEnabled(bool enabled);
};

class CreateOrderViewController : public BaseViewController, public KeysInScopeViewDelegate {
  Q_OBJECT
 public:
  struct Pages {
    std::function<std::shared_ptr<ManageFiltersViewController>()> manageFilters;
    std::function<std::shared_ptr<ProjectLangsViewController>()> projectLangs;
    std::function<std::shared_ptr<OrderAddonsViewController>()> orderAddons;
    std::function<std::shared_ptr<OrderReviewViewController>()> orderReview;
    std::function<std::shared_ptr<ManageAddressesViewController>()> manageAddresses;
    std::function<std::shared_ptr<StripePaymentContainer>()> paymentContainer;
    std::function<std::shared_ptr<OrderCompleteViewController>()> orderComplete;
    // The keys in scope, in a window of their own.
    std::function<void(const std::vector<std::string>& keyIds)> openKeysInScope;
  };
  CreateOrderViewController(platform::rx::SchedulerPtr genericScheduler, std::shared_ptr<CreateOrderAdapter> adapter,
                            Pages pages);
  const std::shared_ptr<CreateOrderAdapter> createOrderAdapter;
  const Pages pages;
  std::function<void(const EntityPayload&)> orderTransactionObserver;
  ViewPurpose viewPurpose = ViewPurpose::inspect;

  QPointer<KeysInScopeView> keysInScopeView;
  QPointer<QWidget> pageArea;
  // The scope step's Next: the filter list brings no bar of its own into the wizard.
  QPointer<QWidget> pageButtons;
  QPointer<QPushButton> pageNextButton;
  QPointer<QPushButton> startButton;
  std::shared_ptr<ManageFiltersViewController> manageFiltersVC;
  std::shared_ptr<ProjectLangsViewController> projectLangsVC;
  std::shared_ptr<OrderAddonsViewController> orderAddonsVC;
  std::shared_ptr<OrderReviewViewController> getQuoteVC, reviewOrderVC;
  std::shared_ptr<OrderCompleteViewController> orderCompleteVC;
  std::shared_ptr<ManageAddressesViewController> manageAddressesVC;
  std::shared_ptr<StripePaymentContainer> stripePaymentContainer;
  // The page shown now.
  std::shared_ptr<BaseViewController> shownPage;
  // What the payment sheet says goes to the adapter through it.
  const std::shared_ptr<PaymentOptionsDelegate> paymentSheetRelay;

  void setupViews() override;
  void configureBindings() override;
  void viewWillAppear(bool animated) override;
  void viewWillDismiss() override;
  // Past the scope, leaving asks first.
  void confirmLeavingWithoutSaving() override;
  void showStepPage(WizardStep step);
  void showStartButton(bool show);
  Q_INVOKABLE void didTapStartButton();
  Q_INVOKABLE void didRequestToAddNewEntity(QObject* sender) override;
  void didClickOnScopeNotice() override;

 protected:
  void loadView() override;

 private:
  void showPage(const std::shared_ptr<BaseViewController>& page, WizardStep step);
  // The page's first control takes the keyboard once its rows are there.
  void focusPageSoon(const std::shared_ptr<BaseViewController>& page);
  std::function<void(const EntityPayload&)> stepObserver() const;
  QPointer<QObject> pageFocusTries;
  // The page left with the keyboard in it, until the new page takes the keyboard.
  std::shared_ptr<BaseViewController> pageLeaving;
  void removeLeavingPage();
  WizardStep wizardStepShown = WizardStep::notAStep;
};

}  // namespace tavrine
