#pragma once
// One page for three moments of an order: its quote in the wizard, its review
// just before the card payment, and the summary of a paid order. The adapter
// asks the service for the quote (2 s after the page opens and after each
// change of project) and rewrites the order from it; pays through the payment
// context (the backend authorises the amount in cents, the payment service
// confirms it with the chosen card); and after a successful payment submits
// the jobs and hands the submitted order on. Money stays exact decimal.
//
// A second press while a payment runs does nothing; a retry after a payment
// whose answer never came (a time-out) first asks the payment service where
// that payment stands, and pays again only when it was not charged. The
// backend holds the amount (one hold per order, the order's id its key) and
// captures it when it places the order; a hold whose order the service
// refused is released there, and one whose order the user gives up (the page
// goes without the order placed) is released when the adapter goes.
//
// Threads: results are applied and the page rebuilt on genericScheduler; the
// network work starts on networkScheduler; the order sits behind a lock.
// Create with std::make_shared (closures hold the adapter weakly).

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/billing/payment/AuthorizePaymentService.h"
#include "Tavrine/billing/payment/ChargePaymentService.h"
#include "Tavrine/billing/payment/PaymentContext.h"
#include "Tavrine/orders/OrderViewModel.h"
#include "Tavrine/orders/ServiceClient.h"
#include "Tavrine/orders/adapters/InvoiceFiles.h"
#include "Tavrine/orders/adapters/OrderCostLines.h"
#include "Tavrine/scope/BaseNonSpecializedAdapter.h"
#include "Tavrine/scope/BaseViewAdapter2.h"
#include "Tavrine/ui_kit/LoadingMessage.h"
#include "Tavrine/ui_kit/OptionRows.h"
#include "Tavrine/ui_kit/forms/FormDelegates.h"
#include "Tavrine/ui_kit/lists/ListSections.h"
#include "Tavrine/ui_kit/rows/RowModels.h"
#include "platform/rx/BehaviorRelay.h"
#include "platform/rx/PublishRelay.h"
#include "platform/ui/AnyHashable.h"
#include "platform/sync/Mutex.h"
#include "platform/ui/DiffableDataSource.h"

namespace tavrine {

class TavrineLogger;
class LanguageProvider;
class PermissionResolver;
class UserSettingsProvider;

enum class OrderSummaryPurpose { getQuote = 0, prePaymentReview = 1, postPaymentReview = 2 };
std::optional<OrderSummaryPurpose> orderSummaryPurposeFromRaw(int raw);

TAVRINE_LIST_SECTION(OrderReviewSection, -1, -1, translationScopeTitle, numberOfKeysInOrder, numberOfExcludedKeysInOrder,
                     orderAddons, orderTableHeader, orderLineItem, orderTotal, orderExplanation, billingAddressTitle,
                     billingAddress, paymentMethodTitle, paymentMethod, howPaymentWorks, confirmAndPay, separator1,
                     orderDate, orderedBy, orderStatus, separator2, receipt);

// The operations an alert of the order screens repeats.
enum class OrderRetriableAction { retryPayment = 0, retrySubmitOrder = 1, retryGettingQuote = 2, retryLockingKeys = 3 };
inline RetriableAction retriable(OrderRetriableAction a) { return RetriableAction{static_cast<int>(a)}; }

class OrderReviewAdapter : public BaseNonSpecializedAdapter,
                           public ReadOnlyInteractionDelegate,
                           public LanguageCostDelegate,
                           public EntityTransactionDelegate,
                           public FooterInteractionDelegate,
                           public PaymentContextDelegate,
                           public DraggableInvoiceDelegate,
                           public std::enable_shared_from_this<OrderReviewAdapter> {
 public:
  struct Services {
    std::shared_ptr<const CurrencyFormatter> currencyFormatter;
    std::shared_ptr<GengoQuoteService> quoteProvider;
    std::shared_ptr<UserSettingsProvider> userSettingsProvider;
    std::shared_ptr<const DecimalToCentConverter> decimalToCentConverter;
    std::shared_ptr<AuthorizePaymentService> authorizePaymentService;
    std::shared_ptr<ChargePaymentService> chargePaymentService;
    std::shared_ptr<GengoTranslationService> translationJobService;
    std::shared_ptr<PermissionResolver> permissionResolver;
    const LanguageProvider* languageProvider = nullptr;
    std::shared_ptr<const TavrineLogger> tavrineLogger;
    // The invoice saved into a folder, and the one that drags hand out.
    std::shared_ptr<InvoiceFiles> invoiceFileProvider;
    std::shared_ptr<InvoiceFileDrag> invoiceFileDragInteraction;
    // How long the quote waits after the page opens or the project changes.
    platform::rx::Duration quoteDelay = std::chrono::seconds(2);
  };
  OrderReviewAdapter(platform::rx::SchedulerPtr genericScheduler, platform::rx::SchedulerPtr networkScheduler,
                     Services services);
  ~OrderReviewAdapter() override;

  const platform::rx::SchedulerPtr genericScheduler;
  const platform::rx::SchedulerPtr networkScheduler;
  const Services services;

  const platform::rx::PublishRelay<LoadingMessage> showLoadingMessage;
  const platform::rx::PublishRelay<std::vector<UntranslatableKey>> didRequestToSeeOutOfScopeKeys;
  const platform::rx::PublishRelay<OrderViewModel> didRequestToSeeInScopeKeys;
  const platform::rx::PublishRelay<bool> didRequestToPay;
  const platform::rx::PublishRelay<std::pair<std::vector<KeySnapshot>, LangOrderViewModel>> didRequestToSeeLangCost;
  const platform::rx::BehaviorRelay<bool> isValidFormRelay{false};
  const platform::rx::PublishRelay<EntityPayload> entityModificationRelay;
  const platform::rx::PublishRelay<bool> reloadMainView;
  const platform::rx::PublishRelay<bool> requestNewLayout;
  // The summary's "Pay" of an order placed and unpaid: the order, to pay what it owes.
  const platform::rx::PublishRelay<OrderViewModel> didRequestToPayOwed;
  // True from the press on pay until the payment is over (the pay button follows it).
  const platform::rx::BehaviorRelay<bool> paymentInProgress{false};
  // The service now prices the order otherwise than its quote and its payment
  // was released: nothing is paid here any more, the way on is a new quote.
  const platform::rx::BehaviorRelay<bool> needsNewQuote{false};
  // The receipt: the folder picker asked for, and the file type and page size chosen.
  const platform::rx::PublishRelay<bool> requestToBrowseFiles;
  const platform::rx::BehaviorRelay<InvoiceFileType> invoiceFileTypePreferenceRelay{InvoiceFileType::pdf};
  const platform::rx::BehaviorRelay<InvoicePageSize> invoicePageSizePreferenceRelay{InvoicePageSize::letter};

  static constexpr const char* numberOfKeysInOrderId = "GXBBRRU6dparMMKGeixW";
  static constexpr const char* numberOfExcludedKeysInOrderId = "HNCIhPnW0Lz45zrX8SeJ";
  static constexpr const char* orderDateId = "dTabvQYI9nLia80PsU37";
  static constexpr const char* orderedById = "Lr99i3GFdciSSrIsyhia";
  static constexpr const char* statusId = "fingkxpy3Syxaeys2Itv";

  WizardStep wizardStep = WizardStep::notAStep;
  OrderSummaryPurpose formPurpose = OrderSummaryPurpose::getQuote;
  bool runningInMac = true;
  platform::ui::DataSourceSlot dataSource;

  OrderViewModel formOrder() const;
  void setFormOrder(OrderViewModel order);
  ProjectViewModel currentProject() const;
  std::vector<UntranslatableKey> untranslatableKeys() const;

  void load();
  void applySnapshot(bool animated);
  std::vector<platform::ui::AnyHashable> itemsForSection(OrderReviewSection section);
  std::string reuseIdentifier(platform::ui::IndexPath path) const;

  void getQuoteFromTranslationServiceProvider();
  void submitOrderToTranslationServiceProvider();
  // The service took the order and its payment was refused: the order, with
  // what it owes, is handed on to be recorded (its keys marked as ordered)
  // while the page stays for its payment.
  void recordPlacedUnpaid();
  void clearQuote();
  void applyQuoteResult(const GengoQuoteResult& quote);
  std::map<KnownLanguage, KnownLanguage> languageSubstitutions() const;
  static std::optional<LangOrderViewModel> makeClonedLanguageOrder(const KnownLanguage& clone,
                                                                   const KnownLanguage& source,
                                                                   const GengoQuoteResult& quote);
  std::optional<LanguageCostViewModel> makeLanguageCostViewModel(const LangOrderViewModel& o) const;
  std::optional<LanguageWithoutCostViewModel> makeLanguageWithoutCostViewModel(const LangOrderViewModel& o) const;
  SkippedLanguageCostViewModel makeSkippedLanguageCostViewModel(const KnownLanguage& clone) const;

  // The invoice of the order under review.
  InvoiceViewModel makeInvoiceViewModel() const;
  // Saves the invoice into the picked folder (GUI thread); the outcome comes as an info or error alert.
  void exportInvoice(const std::filesystem::path& folder);
  void didRequestToBrowse() override { requestToBrowseFiles.accept(true); }
  void didChooseInvoiceFileType(InvoiceFileType type) override { invoiceFileTypePreferenceRelay.accept(type); }
  void didChooseInvoicePageSize(InvoicePageSize size) override { invoicePageSizePreferenceRelay.accept(size); }

  // Pay (the screen's primary button and its retry): ignored while a payment
  // runs, and once the order needs a new quote.
  void requestToPay();
  // What the user is told when the order comes to less than the card-payment
  // service charges (it cannot be paid then); none otherwise.
  std::optional<std::string> belowLeastCharge() const;
  // What the user is told when the service priced the order in a currency no
  // order is paid in; none otherwise.
  std::optional<std::string> currencyNotTaken() const;
  // Why the order cannot be paid and placed (either of the above), before any
  // card is asked: the quote's Next and the review's Submit stay off.
  std::optional<std::string> cannotBeOrdered() const;

  // What the primary button does, by the review's purpose: the quote goes on
  // to the wizard with its order; before payment it pays, the button off from
  // the press on; after payment the order wizard goes forward, and a review
  // opened anywhere else does nothing.
  struct NextStep {
    std::optional<EntityPayload> forward;
    bool pay = false;
  };
  NextStep nextStepOnDone(ViewWorkflow screenWorkflow) const;
  // "Total: CA$7.41", the amount held on the card; with the lines' exact sum
  // beside it when that has a finer fraction than a card is charged in.
  std::string totalText(const OrderViewModel& order) const;
  // What the review reports to go back to the wizard's quote, for a new one.
  EntityPayload newQuotePayload() const;

  // Cells.
  void didTapReadOnlyRow(const std::string& id) override;
  void didRequestLanguageCostInfo(const LanguageCostViewModel& line) override;
  void didRequestLanguageWithoutCostInfo(const LanguageWithoutCostViewModel& line) override;
  void didRequestSkippedLanguageInfo(const SkippedLanguageCostViewModel& line) override;
  void didTapOnCallout(const FooterViewModel& footer) override;
  void didRequestToCreate() override {}
  void didRequestToUpdate() override {}
  void didRequestToDelete() override {}
  void didRequestToCreateOrUpdate() override { requestToPay(); }

  // The payment context.
  void paymentContextDidFailToLoad(PaymentContext& context, std::exception_ptr error) override;
  void paymentContextDidChange(PaymentContext&) override {}
  void paymentContextDidCreatePaymentResult(PaymentContext& context, const PaymentResult& result,
                                            ResultCompletion completion) override;
  void paymentContextDidFinish(PaymentContext& context, PaymentStatus status, std::exception_ptr error) override;

 private:
  bool mayRead(EntityType type) const;
  // Both invoice providers get the chosen type and size and the current order's invoice.
  void refreshInvoice();
  void authorizeAndConfirmPayment(std::shared_ptr<PaymentContext> context, const PaymentResult& result,
                                  ResultCompletion completion);

  mutable platform::Mutex mutex_;
  OrderViewModel formOrder_ GUARDED_BY(mutex_) = OrderViewModel::makeEmpty("");
  ProjectViewModel currentProject_ GUARDED_BY(mutex_) = ProjectViewModel::makeEmpty();
  UserViewModel signedInUser_ GUARDED_BY(mutex_);
  std::vector<UntranslatableKey> untranslatableKeys_ GUARDED_BY(mutex_);
  // The payment whose confirmation got no answer: asked about before paying again.
  std::optional<std::string> paymentOfLostAnswer_ GUARDED_BY(mutex_);
  // The service took the order: its payment is captured, never released.
  bool placed_ GUARDED_BY(mutex_) = false;
};

}  // namespace tavrine
