#pragma once
// The logic of the order wizard: its eight steps with which are complete and
// which is current, and everything the pages chose for the order (the filter
// that selects the keys in scope, the target languages, the add-ons with the
// brief, the billing address and the card). Each page reports an
// EntityPayload on selectedEntitySubject; the adapter updates its state and
// announces the page to show next. The order it builds from that state goes to
// the opener only once the review page reports it paid and submitted. Also the
// receiver of the payment-options sheet's reports. The adapter chooses every
// page the wizard shows: forward, back, and back to the address when the
// payment is left.
//
// Threads: step events and set-up on genericScheduler, the key and milestone
// streams on networkScheduler, filtering on computationScheduler, the payment
// reports on the GUI thread; the state sits behind a lock. Create with
// std::make_shared (closures hold the adapter weakly).

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/milestones/MilestoneViewModel.h"
#include "Tavrine/orders/OrderViewModel.h"
#include "Tavrine/orders/adapters/OrderAddonsAdapter.h"
#include "Tavrine/orders/adapters/PaymentSheetReports.h"
#include "Tavrine/ui_kit/EntityPayload.h"
#include "Tavrine/ui_kit/WizardStepAndState.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/BehaviorSubject.h"
#include "platform/rx/DisposeBag.h"
#include "platform/rx/PublishRelay.h"
#include "platform/rx/PublishSubject.h"
#include "platform/sync/Mutex.h"
#include "platform/ui/DiffableDataSource.h"

namespace tavrine {

class FilterApplicator;
class UserSettingsProvider;

class CreateOrderAdapter : public PaymentSheetReports, public std::enable_shared_from_this<CreateOrderAdapter> {
 public:
  struct Dependencies {
    std::function<platform::rx::Observable<std::vector<TranslationKeyViewModel>>(const std::string& projectId,
                                                                                  const std::string& orgId)>
        keysWithAttributes;
    std::function<platform::rx::Observable<std::vector<MilestoneViewModel>>(const std::string&)> milestones;
    std::shared_ptr<const FilterApplicator> filterApplicator;
    std::shared_ptr<UserSettingsProvider> userSettingsProvider;
    std::function<std::string()> newDocumentId;
    platform::rx::SchedulerPtr genericScheduler;
    platform::rx::SchedulerPtr networkScheduler;
    platform::rx::SchedulerPtr computationScheduler;
  };
  explicit CreateOrderAdapter(Dependencies dependencies);

  const Dependencies d;
  platform::rx::DisposeBag disposeBag;
  const platform::rx::PublishSubject<EntityPayload> selectedEntitySubject;
  const platform::rx::PublishRelay<WizardStep> displayWizardStepScreenRelay;
  const platform::rx::PublishRelay<EntityPayload> saveOrder;
  const platform::rx::PublishRelay<std::string> numberOfKeysInScopeTitle;
  const platform::rx::PublishRelay<bool> didCancelPaymentFlowRelay;
  const platform::rx::PublishSubject<bool> didFirstScreenLoadSubject;
  const platform::rx::BehaviorRelay<std::optional<FilterViewModel>> selectedFilterRelay{std::nullopt};
  const platform::rx::BehaviorSubject<bool> validScopeForOrderCreation{false};
  const platform::rx::PublishRelay<std::exception_ptr> errorAlert;
  // Rebuild the step rows, animated when true.
  const platform::rx::PublishRelay<bool> reloadViewRelay;
  platform::ui::DataSourceSlot tableDataSource;
  TransactionMode transactionMode = TransactionMode::create;

  // The order as the wizard knows it now. Its keys are those its quote
  // ordered (the chosen ones less those the quote left out) once the chosen
  // scope has been quoted, else the chosen ones.
  OrderViewModel buildOrder(bool isDeleted);
  // The order for the quote page: every chosen key, for the quote to judge.
  OrderViewModel orderToQuote();
  void bind();
  std::vector<platform::ui::AnyHashable> stepRows() const;
  void applySnapshot(bool animated);
  void applyScopeFilter(const std::optional<FilterViewModel>& filter);
  void handleStepEvent(const EntityPayload& payload);
  // The first page, on the start button.
  void start();
  WizardStep nextStep(WizardStep after) LOCKS_EXCLUDED(mutex_);
  // Makes the step before `from` current and shows it (none before the first).
  void goBack(WizardStep from) LOCKS_EXCLUDED(mutex_);
  // Makes `target`, a step before `from`, current and shows it; the steps
  // from it to `from` are to be done again (a review whose price moved goes
  // back to the quote).
  void goBackTo(WizardStep from, WizardStep target) LOCKS_EXCLUDED(mutex_);
  // The payment step was left (cancelled, or its error acknowledged).
  void cancelPaymentFlow();
  // An order placed and unpaid, paid now: the wizard goes from the choice of
  // its card to its review, of that order as recorded, for what it owes.
  void resumeOwed(const OrderViewModel& order);
  bool isResumingOwed() const;

  // What the screen reads.
  std::vector<KnownLanguage> requestedLanguages() const;
  OrderAddonsAndProjectBrief selectedOrderAddons() const;
  OrderViewModel formOrder() const;
  std::optional<BillingAddressViewModel> selectedAddress() const;
  std::optional<PaymentMethodViewModel> selectedPaymentMethod() const;
  std::vector<TranslationKeyViewModel> inScopeKeys() const;
  OrganizationViewModel currentOrg() const;
  std::optional<WizardStep> highlightedStep() const;
  bool isComplete(WizardStep step) const;
  std::vector<WizardStep> availableWizardSteps() const;

  // The payment-options sheet.
  void paymentSheetDidFinish() override;
  void paymentSheetDidCancel() override;
  void paymentSheetDidSelect(const platform::payment::PaymentMethodOption& option) override;
  void paymentSheetDidFailToLoad(std::exception_ptr error) override;
  // The payload the payment step reports to go on.
  std::optional<EntityPayload> paymentStepPayload() const;

  static std::string newConfirmationCode();

 private:
  void announceScope(std::size_t count);
  OrderViewModel build(bool isDeleted, bool quotedKeys);
  mutable platform::Mutex mutex_;
  std::vector<WizardStep> steps_ GUARDED_BY(mutex_);
  std::map<WizardStep, bool> completion_ GUARDED_BY(mutex_);
  std::optional<WizardStep> highlighted_ GUARDED_BY(mutex_);
  std::vector<KnownLanguage> requestedLanguages_ GUARDED_BY(mutex_);
  OrderAddonsAndProjectBrief addons_ GUARDED_BY(mutex_);
  OrderViewModel formOrder_ GUARDED_BY(mutex_) = OrderViewModel::makeEmpty("");
  std::optional<OrderViewModel> owed_ GUARDED_BY(mutex_);
  std::optional<BillingAddressViewModel> selectedAddress_ GUARDED_BY(mutex_);
  std::optional<PaymentMethodViewModel> selectedPaymentMethod_ GUARDED_BY(mutex_);
  std::vector<TranslationKeyViewModel> inScopeKeys_ GUARDED_BY(mutex_);
  // The chosen keys that formOrder_'s quote was asked for.
  std::optional<std::vector<TranslationKeyViewModel>> quotedScope_ GUARDED_BY(mutex_);
  std::vector<TranslationKeyViewModel> allKeys_ GUARDED_BY(mutex_);
  std::vector<MilestoneViewModel> milestones_ GUARDED_BY(mutex_);
  UserViewModel signedInUser_ GUARDED_BY(mutex_);
  OrganizationViewModel currentOrg_ GUARDED_BY(mutex_) = OrganizationViewModel::initEmpty();
  ProjectViewModel currentProject_ GUARDED_BY(mutex_) = ProjectViewModel::makeEmpty();
  const platform::rx::PublishRelay<bool> isReadyForFiltering_;
  const platform::rx::ReplaySubject<platform::rx::Unit> formReady_{1};
};

}  // namespace tavrine
