/*
 * Takes an order through quoting, review, payment and submission, and turns it into the rows of
 * the page. formPurpose picks the part played: load() fetches a quote, or watches the user and
 * project for the review before or after payment. A payment runs from requestToPay() through the
 * payment context's callbacks to authorizeAndConfirmPayment(), and on success to
 * submitOrderToTranslationServiceProvider(). The order, the project and the payment marks are
 * shared between schedulers, so they are read and written under mutex_, while relays are told
 * after the lock is released. Failures come back as retryAlerts naming the step to repeat.
 */
#include "Tavrine/orders/adapters/OrderReviewAdapter.h"

#include "Tavrine/orders/adapters/InvoiceModel.h"

#include <algorithm>
#include <set>
#include <stdexcept>

#include "Tavrine/members/PermissionResolver.h"
#include "Tavrine/orders/GengoLanguages.h"
#include "Tavrine/orders/OrderMoney.h"
#include "Tavrine/projects/LanguageProvider.h"
#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/shared/TavrineError.h"
#include "Tavrine/shared/TavrineLogger.h"
#include "Tavrine/shared/BlankText.h"
#include "Tavrine/shared/RandomIds.h"
#include "Tavrine/scope/ListAdapterServices.h"
#include "Tavrine/ui_kit/RowViewModels.h"
#include "platform/payment/MinimumCharge.h"
#include "platform/payment/Money.h"
#include "platform/rx/ops/Combine.h"
#include "platform/rx/ops/Errors.h"
#include "platform/rx/ops/FlatMap.h"
#include "platform/rx/ops/Scheduling.h"
#include "platform/rx/ops/Time.h"
#include "platform/rx/ops/Transform.h"
#include "platform/strings/Strings.h"

namespace tavrine {

namespace rx = platform::rx;
using platform::payment::ConfirmationOutcome;
using platform::payment::ConfirmationStatus;
using platform::payment::PaymentState;
using platform::strings::localized;
using platform::strings::localizedFormat;
using platform::ui::AnyHashable;
using ReviewSec = OrderReviewSection;

namespace {

constexpr const char* kSourceFile = "modules/order/review/adapter/OrderReviewAdapter";

// Empty text counts as blank too, since the search then finds nothing. applyQuoteResult() uses
// this to find keys that still lack a secondary id.
bool isBlank(const std::string& s) { return s.find_first_not_of(" \t\r\n") == std::string::npos; }

// Names the stored status for the summary row. An order that still owes money gets its text from
// orderStateText() instead, and a value outside the enum gives empty text.
std::string statusText(OrderStatus status) {
  switch (status) {
    case OrderStatus::completed: return localized("completed");
    case OrderStatus::notStarted: return localized("not_started");
    case OrderStatus::inProgress: return localized("in_progress");
    case OrderStatus::closed: return localized("closed");
    case OrderStatus::caseOpened: return localized("case_opened");
  }
  return {};
}

// "code|~|grade" of a stored mapping.
std::optional<std::pair<std::string, std::int64_t>> mappingParts(const std::string& text) {
  // Splits at the first separator and skips its three characters: "pt-br|~|2" gives "pt-br" and 2.
  // Text without a separator gives nothing.
  const auto at = text.find("|~|");
  if (at == std::string::npos) return std::nullopt;
  try {
    // std::stoll throws when no number follows the separator or when it does not fit; both end in
    // the catch below, so one bad mapping is passed over by languageSubstitutions() and does not
    // break the page.
    return std::make_pair(text.substr(0, at), std::stoll(text.substr(at + 3)));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// A chosen key the quote priced no job of, and why: the quote's own reason,
// else that of its values left out (already in another order or task).
UntranslatableKey leftOutKey(const TranslationKeyViewModel& key, const GengoQuoteResult& quote) {
  // A reason given for the key as a whole wins at once; the reasons of its single translations
  // count only when the key is not in this list.
  for (const auto& excluded : quote.excludedKeys)
    if (excluded.id == key.id) return {key.id, key, excluded.reason};
  // Without any entry for the key the reason stays unknown. Otherwise the last entry read decides,
  // except that being in another order ends the search: with "another task", "another order",
  // "features" in that sequence the result is "another order".
  CannotTranslateReason reason = CannotTranslateReason::unknownReason;
  for (const auto& translation : quote.excludedTranslations) {
    if (translation.keyId != key.id) continue;
    reason = translation.reason;
    if (reason == CannotTranslateReason::includedInAnotherOrder) break;
  }
  return {key.id, key, reason};
}

// "3 keys are already in an order; 1 key has no base text": the keys left
// out by reason, most first.
std::string leftOutKeysText(const std::vector<UntranslatableKey>& keys) {
  // Counting in a map puts the reasons in enum order first, and the stable sort keeps that order
  // between equal counts, so the text does not change from one drawing to the next. Counts of 1, 3
  // and 1 come out as 3, 1, 1.
  std::map<CannotTranslateReason, int> counts;
  for (const auto& k : keys) ++counts[k.reason];
  std::vector<std::pair<CannotTranslateReason, int>> byCount(counts.begin(), counts.end());
  std::stable_sort(byCount.begin(), byCount.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  std::string text;
  for (const auto& [reason, count] : byCount) {
    std::string key;
    switch (reason) {
      case CannotTranslateReason::emptyBasePhrase: key = "keys_left_out_empty_base"; break;
      case CannotTranslateReason::includedInAnotherOrder: key = "keys_left_out_in_order"; break;
      case CannotTranslateReason::includedInAnotherTask: key = "keys_left_out_in_task"; break;
      case CannotTranslateReason::notTranslatableBasedOnFeatures: key = "keys_left_out_features"; break;
      case CannotTranslateReason::unknownReason: key = "keys_left_out_unknown"; break;
    }
    // The separator goes before each part but the first, so one reason alone gives plain text and
    // an empty list gives an empty string.
    text += (text.empty() ? "" : "; ") + localizedFormat(key, {count});
  }
  return text;
}

// How many of the currency's smallest units make one of it.
Decimal unitsPerWhole(std::string_view currency) {
  // Multiplies by ten for each minor digit: two digits give 100, none gives 1. Dividing an amount
  // in smallest units by this brings it back to whole units, so 1235 with two digits becomes
  // 12.35.
  std::int64_t units = 1;
  for (int i = platform::payment::minorUnitOf(currency).digits; i > 0; --i) units *= 10;
  return Decimal(units);
}

// Turns a failed confirmation into an exception for the payment context. Without a message it
// becomes the general unknown payment error, so the alert has something to show.
std::exception_ptr failure(const std::optional<std::string>& message) {
  if (!message) return std::make_exception_ptr(TavrineError::unknownPaymentError());
  return std::make_exception_ptr(std::runtime_error(*message));
}

}  // namespace

// Accepts 0, 1 and 2, one for each of the three purposes handled in load(); other numbers give an
// empty result before the cast. A further purpose needs the upper bound raised.
std::optional<OrderSummaryPurpose> orderSummaryPurposeFromRaw(int raw) {
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<OrderSummaryPurpose>(raw);
}

OrderReviewAdapter::OrderReviewAdapter(rx::SchedulerPtr generic, rx::SchedulerPtr network, Services s)
    : genericScheduler(std::move(generic)), networkScheduler(std::move(network)), services(std::move(s)) {
  // While this is true, itemsForSection() leaves the submit row out of the review before payment.
  runningInMac = true;
}

OrderReviewAdapter::~OrderReviewAdapter() {
  std::string held;
  {
    // Only the id is copied under the lock; the call to the service follows after it is released.
    // placed_ is set as soon as the service holds the order, paid or not, and from then on the
    // payment belongs to that order and is not cancelled here.
    platform::MutexLock lock(mutex_);
    if (!placed_) held = formOrder_.authorizedPaymentId;
  }
  // The user gave the order up: its hold is released, whether or not anyone
  // waits for the answer; tried three times, and a release that still fails
  // is logged, since the amount then stays held on the card.
  if (!held.empty() && services.authorizePaymentService) {
    // The chain gets its own copies of the service, the logger and the id, because the answer
    // arrives when this object no longer exists. For the same reason it does not go into
    // disposeBag, which is destroyed with the adapter and would cut the release off.
    auto logger = services.tavrineLogger;
    auto service = services.authorizePaymentService;
    // A refused release answers false: a failure to try again.
    rx::Single<bool>::deferred([service, held] {
      // deferred runs this body anew for each attempt, so a retry sends a new request instead of
      // reading the old answer again.
      return service->cancelPayment(held).map([held](bool released) {
        if (!released) throw std::runtime_error("the backend did not release the payment " + held);
        return released;
      });
    })
        .retry(3)
        .subscribe(
        [](bool) {},
        [logger, held](std::exception_ptr error) {
          if (logger)
            logger->logEvent(LogEvent::errorWhileSubmittingOrderToServiceProvider, error,
                             "the payment " + held + " of a given-up order could not be released", kSourceFile,
                             "~OrderReviewAdapter()", __LINE__);
        });
  }
}

OrderViewModel OrderReviewAdapter::formOrder() const {
  // Hands out a copy made under the lock. Two calls in a row may see different orders, so a method
  // that needs matching values takes one copy and works from it. Do not call this with mutex_
  // already held.
  platform::MutexLock lock(mutex_);
  return formOrder_;
}
void OrderReviewAdapter::setFormOrder(OrderViewModel order) {
  // Replaces the order as a whole, payment id and owed amount included, and does not redraw the
  // page; a reload shows the new order.
  platform::MutexLock lock(mutex_);
  formOrder_ = std::move(order);
}
ProjectViewModel OrderReviewAdapter::currentProject() const {
  platform::MutexLock lock(mutex_);
  return currentProject_;
}
std::vector<UntranslatableKey> OrderReviewAdapter::untranslatableKeys() const {
  platform::MutexLock lock(mutex_);
  return untranslatableKeys_;
}

// ---- load and snapshot

void OrderReviewAdapter::load() {
  // The reload listener comes first, so that a reload asked for by one of the branches below finds
  // it in place. The subscriptions sit in the adapter's own disposeBag and therefore hold it
  // weakly.
  std::weak_ptr<OrderReviewAdapter> weak = weak_from_this();
  reloadMainView.asObservable()
      .observeOn(genericScheduler)
      .subscribe([weak](bool animated) {
        if (auto self = weak.lock()) self->applySnapshot(animated);
      })
      .disposed(disposeBag);
  auto settings = services.userSettingsProvider;
  switch (formPurpose) {
    case OrderSummaryPurpose::getQuote:
      getQuoteFromTranslationServiceProvider();
      break;
    case OrderSummaryPurpose::prePaymentReview:
      // Gives its first pair once both the user and the project are known; after that a change of
      // either one redraws the page with the newest value of the other.
      rx::combineLatest(settings->signedInUser(), settings->selectedProject())
          .observeOn(genericScheduler)
          .subscribe([weak](const std::tuple<UserViewModel, ProjectViewModel>& pair) {
            auto self = weak.lock();
            if (!self) return;
            {
              // The user and the project are stored before the reload is asked for, because the
              // rows ask mayRead(), which judges by the stored project. The block ends the lock
              // before the relays are told.
              platform::MutexLock lock(self->mutex_);
              self->currentProject_ = std::get<1>(pair);
              self->signedInUser_ = std::get<0>(pair);
            }
            self->isValidFormRelay.accept(false);
            self->reloadMainView.accept(false);
          })
          .disposed(disposeBag);
      break;
    case OrderSummaryPurpose::postPaymentReview:
      // A change of either the file type or the page size prepares the invoice again, so a later
      // export or drag uses the new choice.
      rx::combineLatest(invoiceFileTypePreferenceRelay.asObservable(), invoicePageSizePreferenceRelay.asObservable())
          .observeOn(genericScheduler)
          .subscribe([weak](const std::tuple<InvoiceFileType, InvoicePageSize>&) {
            if (auto self = weak.lock()) self->refreshInvoice();
          })
          .disposed(disposeBag);
      settings->selectedProject()
          .observeOn(genericScheduler)
          .subscribe([weak](const ProjectViewModel& project) {
            auto self = weak.lock();
            if (!self) return;
            {
              platform::MutexLock lock(self->mutex_);
              self->currentProject_ = project;
            }
            self->isValidFormRelay.accept(false);
            self->reloadMainView.accept(false);
          })
          .disposed(disposeBag);
      break;
  }
}

InvoiceViewModel OrderReviewAdapter::makeInvoiceViewModel() const {
  // The namespace is spelled out because this member has the same name as the free function and
  // would hide it. The formatter is dereferenced without a check, so services must carry one.
  return tavrine::makeInvoiceViewModel(formOrder(), *services.currencyFormatter);
}

void OrderReviewAdapter::refreshInvoice() {
  // The type, the size and the model are read once and given to both receivers, so the file
  // dragged from the page and the exported one are made from the same input. A receiver that is
  // not there is passed over.
  const auto type = invoiceFileTypePreferenceRelay.value();
  const auto size = invoicePageSizePreferenceRelay.value();
  const auto model = makeInvoiceViewModel();
  if (services.invoiceFileDragInteraction && services.invoiceFileDragInteraction->invoiceFileProvider)
    services.invoiceFileDragInteraction->invoiceFileProvider->set(type, size, model);
  if (services.invoiceFileProvider) services.invoiceFileProvider->set(type, size, model);
}

void OrderReviewAdapter::exportInvoice(const std::filesystem::path& folder) {
  // Without a provider nothing happens and nothing is reported. Otherwise the file is written from
  // what refreshInvoice() set last, and the result is told through infoAlert or errorAlerts.
  if (!services.invoiceFileProvider) return;
  std::weak_ptr<OrderReviewAdapter> weak = weak_from_this();
  services.invoiceFileProvider->saveInvoice(folder)
      .observeOn(genericScheduler)
      .subscribe(
          [weak](bool) {
            if (auto self = weak.lock()) self->infoAlert.accept({localized("title_complete"), localized("files_exported"), std::nullopt});
          },
          [weak](std::exception_ptr error) {
            if (auto self = weak.lock()) self->errorAlerts.accept(error);
          })
      .disposed(disposeBag);
}

void OrderReviewAdapter::applySnapshot(bool animated) {
  // A summary shown again for another order hands out that order's invoice.
  if (formPurpose == OrderSummaryPurpose::postPaymentReview) refreshInvoice();
  platform::ui::DiffableSnapshot snapshot;
  using Traits = ViewSectionTraits<ReviewSec>;
  std::vector<AnyHashable> sections;
  // All sections are added, including those that have no rows for the present purpose. Leaving one
  // out would move the ones behind it, and reuseIdentifier() would then cast a position to the
  // wrong section.
  for (ReviewSec s : Traits::allCases()) sections.emplace_back(s);
  snapshot.appendSections(sections);
  for (ReviewSec s : Traits::allCases()) snapshot.appendItems(itemsForSection(s), AnyHashable(s));
  if (auto source = dataSource.get()) source->apply(std::move(snapshot), animated);
}

std::string OrderReviewAdapter::reuseIdentifier(platform::ui::IndexPath path) const {
  // The cell name has to suit the row type that itemsForSection() makes for the same section.
  // orderExplanation and howPaymentWorks share a cell because both hold footers.
  switch (static_cast<ReviewSec>(path.section)) {
    case ReviewSec::translationScopeTitle:
    case ReviewSec::billingAddressTitle:
    case ReviewSec::paymentMethodTitle: return "HeaderCCell";
    case ReviewSec::numberOfKeysInOrder:
    case ReviewSec::numberOfExcludedKeysInOrder:
    case ReviewSec::orderAddons:
    case ReviewSec::orderDate:
    case ReviewSec::orderedBy:
    case ReviewSec::orderStatus: return "ReadOnlyCCell";
    case ReviewSec::orderTableHeader: return "OrderHeaderCell";
    case ReviewSec::orderLineItem: return "LanguageCostCell";
    case ReviewSec::orderTotal: return "TotalCostCell";
    case ReviewSec::orderExplanation:
    case ReviewSec::howPaymentWorks: return "FooterCCell";
    case ReviewSec::billingAddress: return "DisplayOnlyCCell";
    case ReviewSec::paymentMethod: return "CreditCardCell";
    case ReviewSec::confirmAndPay: return "EntitySaveCCell";
    case ReviewSec::separator1:
    case ReviewSec::separator2: return "SeparatorCCell";
    case ReviewSec::receipt: return "DragInvoiceFileCell";
  }
  return {};
}

bool OrderReviewAdapter::mayRead(EntityType type) const {
  // Without a resolver the answer is no, which hides prices, addresses and payment details. It
  // locks mutex_ through currentProject(), so it must not be called while that lock is held.
  return services.permissionResolver &&
         services.permissionResolver->canReadInProject(type, KnownLanguage::makeUnknown(), currentProject());
}

std::optional<LanguageCostViewModel> OrderReviewAdapter::makeLanguageCostViewModel(const LangOrderViewModel& o) const {
  // applyQuoteResult() puts languages that reuse a translation among the priced ones as well. They
  // give no line here, since itemsForSection() lists them from clonedLanguages; without this test
  // they would show twice.
  const auto order = formOrder();
  if (order.clonedLanguages.count(o.language)) return std::nullopt;
  // The service's own precision: what the line shows adds up to its amount.
  return makeCostLine(o, *services.currencyFormatter, order.amountCurrency());
}

std::optional<LanguageWithoutCostViewModel> OrderReviewAdapter::makeLanguageWithoutCostViewModel(
    const LangOrderViewModel& o) const {
  // The same rule as for the priced line: a reused language is left to its own row. This line
  // carries the word count and no amount, for members who may not read payment arrangements.
  if (formOrder().clonedLanguages.count(o.language)) return std::nullopt;
  return LanguageWithoutCostViewModel{o.language, o.language.localizedNameAndCountry,
                                      localizedFormat("number_of_words", {static_cast<int>(o.wordCount)})};
}

SkippedLanguageCostViewModel OrderReviewAdapter::makeSkippedLanguageCostViewModel(const KnownLanguage& clone) const {
  return {clone, clone.localizedNameAndCountry, localized("title_included")};
}

std::vector<AnyHashable> OrderReviewAdapter::itemsForSection(ReviewSec section) {
  // One copy serves the whole section, so its rows agree with each other even if a quote arrives
  // meanwhile. A section that does not apply to the purpose or to the member's rights returns an
  // empty list.
  const auto order = formOrder();
  const bool pre = formPurpose == OrderSummaryPurpose::prePaymentReview;
  const bool post = formPurpose == OrderSummaryPurpose::postPaymentReview;
  std::vector<AnyHashable> items;
  auto header = [](const char* key, bool separator) {
    return HeaderWithTitleViewModel{localized(key), std::nullopt, separator, std::nullopt, -1, std::nullopt};
  };
  auto readOnly = [](const std::string& id, const char* label, const std::string& value, bool detail) {
    return ReadOnlyViewModel(id, localized(label), value, std::nullopt, nullptr, nullptr, detail, true, false);
  };
  auto centredFooter = [](const std::string& id, const std::string& clickable) {
    FooterViewModel f;
    f.id = id;
    f.clickableCallout = AttributedText(clickable + " " + localized("common_learn_more"));
    f.shouldIncludeTopAndBottomPadding = true;
    f.ignoreWidthToTakeAllAvailableSpace = false;
    f.viewAlignment = ViewAlignment(2);
    return f;
  };
  switch (section) {
    case ReviewSec::translationScopeTitle:
      items.emplace_back(header("translation_scope", false));
      break;
    case ReviewSec::numberOfKeysInOrder:
      // The keys the order covers: those chosen in its scope, less the ones a quote left out; a
      // quote that has not come (or failed) leaves them all, never none.
      items.emplace_back(readOnly(numberOfKeysInOrderId, "title_number_of_keys_in_scope",
                                  std::to_string(order.translationKeys.size()), true));
      break;
    case ReviewSec::numberOfExcludedKeysInOrder:
      // The row is left out when no key was excluded. Its id is what didTapReadOnlyRow()
      // recognises to open the list of these keys.
      if (const auto excluded = untranslatableKeys(); !excluded.empty())
        items.emplace_back(readOnly(numberOfExcludedKeysInOrderId, "excluded_keys", leftOutKeysText(excluded), true));
      break;
    case ReviewSec::orderAddons:
      for (std::size_t i = 0; i < order.addons.size(); ++i)
        items.emplace_back(readOnly("zeXGqxZlDUyVjfXOAO4X", "title_included", localized("order_addon_pro_level"), false));
      break;
    case ReviewSec::orderTableHeader:
      if (!order.translationsByLanguage.empty()) items.emplace_back(EmptyViewModel{"this is a dummy view model"});
      break;
    case ReviewSec::orderLineItem: {
      // Priced (or word-count) lines by locale id, then the languages that reuse another's translation.
      if (mayRead(EntityType::paymentArrangement)) {
        std::vector<LanguageCostViewModel> lines;
        for (const auto& [id, o] : order.translationsByLanguage)
          if (auto line = makeLanguageCostViewModel(o)) lines.push_back(*line);
        // operator< compares locale ids alone, so the rows follow the id and not the shown name:
        // "de" comes before "fr", whatever they are called in the user's language.
        std::stable_sort(lines.begin(), lines.end());
        for (auto& l : lines) items.emplace_back(l);
      } else {
        std::vector<LanguageWithoutCostViewModel> lines;
        for (const auto& [id, o] : order.translationsByLanguage)
          if (auto line = makeLanguageWithoutCostViewModel(o)) lines.push_back(*line);
        std::stable_sort(lines.begin(), lines.end());
        for (auto& l : lines) items.emplace_back(l);
      }
      for (const auto& [clone, source] : order.clonedLanguages) items.emplace_back(makeSkippedLanguageCostViewModel(clone));
      break;
    }
    case ReviewSec::orderTotal:
      if (mayRead(EntityType::paymentArrangement) && !order.translationsByLanguage.empty())
        items.emplace_back(TotalCostViewModel{totalText(order), TotalCostPurpose::totalCost});
      break;
    case ReviewSec::orderExplanation:
      // An order that owes money is already placed, so this explanation takes the place of the
      // others, and the break keeps a refusal text from appearing beside it.
      if (order.amountOwed && formPurpose != OrderSummaryPurpose::getQuote) {
        FooterViewModel f;
        f.id = "order_placed_unpaid_explanation";
        f.callout = localizedFormat("order_placed_unpaid_explanation",
                                    {services.currencyFormatter->format(*order.amountOwed, true, order.amountCurrency())});
        f.ignoreWidthToTakeAllAvailableSpace = false;
        f.viewAlignment = ViewAlignment(2);
        items.emplace_back(f);
        break;
      }
      if (const auto refused = cannotBeOrdered(); refused && (pre || formPurpose == OrderSummaryPurpose::getQuote)) {
        FooterViewModel f;
        // cannotBeOrdered() tests the currency before the amount, so the id chosen here matches
        // the text in refused.
        f.id = currencyNotTaken() ? "order_currency_not_taken" : "order_below_least_charge";
        f.callout = *refused;
        f.ignoreWidthToTakeAllAvailableSpace = false;
        f.viewAlignment = ViewAlignment(2);
        items.emplace_back(f);
      }
      if (formPurpose == OrderSummaryPurpose::getQuote) {
        const auto substitutions = languageSubstitutions();
        if (!substitutions.empty()) {
          std::string text;
          // Each pair becomes one line, requested language first and delivered language after the
          // arrow; the line break goes in before each pair but the first.
          for (const auto& [requested, delivered] : substitutions) {
            if (!text.empty()) text += "\n";
            text += requested.localizedNameAndIdentifier + "  \u2192  " + delivered.localizedNameAndIdentifier;
          }
          const std::string message =
              localizedFormat("order_contains_semi_supported_languages", {"Gengo", text}) + "\n";
          // didTapOnCallout() compares this id to choose the explanation, so the two places have
          // to change together.
          items.emplace_back(centredFooter("order_contains_semi_supported_languages", message));
        }
      }
      break;
    case ReviewSec::billingAddressTitle:
      if ((pre || post) && mayRead(EntityType::billingAddress)) items.emplace_back(header("title_billing_address", true));
      break;
    case ReviewSec::billingAddress:
      if ((pre || post) && mayRead(EntityType::billingAddress))
        items.emplace_back(DisplayOnlyViewModel{order.billingAddress.name + "\n" + order.billingAddress.formattedAddress(),
                                                std::nullopt, false});
      break;
    case ReviewSec::paymentMethodTitle:
      if ((pre || post) && mayRead(EntityType::paymentArrangement)) items.emplace_back(header("title_payment_method", true));
      break;
    case ReviewSec::paymentMethod:
      if ((pre || post) && mayRead(EntityType::paymentArrangement)) items.emplace_back(order.paymentMethod);
      break;
    case ReviewSec::howPaymentWorks:
      // Carries an id that didTapOnCallout() knows, so tapping the text opens the longer
      // explanation of the charge.
      if (pre) items.emplace_back(centredFooter("how_payment_works", localized("credit_card_will_not_be_charged")));
      break;
    case ReviewSec::confirmAndPay:
      if (pre && !runningInMac)
        items.emplace_back(EntitySaveViewModel{localized("title_submit"), true, TransactionMode::createOrUpdate});
      // The summary of an order placed and unpaid: its way to pay what it owes.
      if (post && order.amountOwed && mayRead(EntityType::paymentArrangement))
        items.emplace_back(EntitySaveViewModel{
            localizedFormat("order_pay_owed",
                            {services.currencyFormatter->format(*order.amountOwed, true, order.amountCurrency())}),
            true, TransactionMode::createOrUpdate});
      break;
    case ReviewSec::separator1:
      if (post) items.emplace_back(SeparatorAlignment::verticalCenter);
      break;
    case ReviewSec::orderDate:
      if (post)
        items.emplace_back(readOnly(orderDateId, "order_date",
                                    localizedUtcString(static_cast<double>(order.creationDate.seconds()), DateTemplate::ddMMyyyy),
                                    false));
      break;
    case ReviewSec::orderedBy:
      if (post) items.emplace_back(readOnly(orderedById, "ordered_by", order.orderedBy, false));
      break;
    case ReviewSec::orderStatus:
      // An unpaid order says so here instead of showing its stored status alone.
      if (post)
        items.emplace_back(readOnly(statusId, "title_status", order.amountOwed ? orderStateText(order) : statusText(order.status),
                                    false));
      break;
    case ReviewSec::separator2:
      if (post) items.emplace_back(SeparatorAlignment::bottom);
      break;
    case ReviewSec::receipt:
      // Needs all three: the summary after payment, the right to read billing, and an object that
      // can hand out the file, since the row carries that object itself.
      if (post && mayRead(EntityType::billing) && services.invoiceFileDragInteraction)
        items.emplace_back(DraggableFileViewModel{localized("common_receipt"), localized("how_to_save_receipt"),
                                                  services.invoiceFileDragInteraction});
      break;
  }
  return items;
}

// ---- quote

void OrderReviewAdapter::getQuoteFromTranslationServiceProvider() {
  // Shown before the request starts; both the answer and the error below hide it again.
  showLoadingMessage.accept(LoadingMessage::retrievingQuote);
  std::weak_ptr<OrderReviewAdapter> weak = weak_from_this();
  auto network = networkScheduler;
  const auto wait = services.quoteDelay;
  // The project stream is not cut to one value, so another selected project asks for another
  // quote. flatMapLatest drops the request still running, and an answer for the earlier project
  // cannot overwrite the newer one.
  services.userSettingsProvider->selectedProject()
      .observeOn(network)
      .doOnNext([weak](const ProjectViewModel& project) {
        // Stored before the quote is requested, because applyQuoteResult() takes the project's
        // base language for the key snapshots.
        if (auto self = weak.lock()) {
          platform::MutexLock lock(self->mutex_);
          self->currentProject_ = project;
        }
      })
      .delay(wait, network)
      .flatMapLatest([weak, network](const ProjectViewModel& project) {
        auto self = weak.lock();
        if (!self) return rx::Observable<GengoQuoteResult>::empty();
        // The order is read when the request goes out, after the delay, so changes made to it
        // during the wait are included.
        const auto order = self->formOrder();
        return self->services.quoteProvider
            ->getQuote(order.id, project, order.translationKeys, order.requestedTranslations, order.addons)
            .asObservable()
            .observeOn(network);
      })
      .observeOn(genericScheduler)
      .subscribe(
          [weak](const GengoQuoteResult& quote) {
            auto self = weak.lock();
            if (!self) return;
            // The quote goes into the order first, since the reload, the validity test and the
            // payload below all read it from there.
            self->applyQuoteResult(quote);
            self->showLoadingMessage.accept(LoadingMessage::hide);
            self->reloadMainView.accept(true);
            // At least one key must be priced, and neither the currency nor the least charge may
            // refuse the order; otherwise the form stays invalid although a quote came.
            self->isValidFormRelay.accept(self->formOrder().keyCount != 0 && !self->cannotBeOrdered());
            // The wizard tells how many of the chosen keys the quote priced.
            EntityPayload quoted;
            quoted.data = {AnyHashable(self->formOrder())};
            quoted.entityType = EntityType::translationOrder;
            quoted.wizardStep = self->wizardStep;
            // The payload brings the wizard the new figures without moving it to another step;
            // nextStepOnDone() makes the one that goes forward.
            quoted.navigationIntent = NavigationIntent::notApplicable;
            self->entityModificationRelay.accept(quoted);
          },
          [weak](std::exception_ptr error) {
            auto self = weak.lock();
            if (!self) return;
            if (self->services.tavrineLogger)
              self->services.tavrineLogger->logEvent(LogEvent::errorWhileRetrievingQuoteFromServiceProvider, error,
                                                     "service provider returned an error while retrieving a quote",
                                                     kSourceFile, "getQuoteFromTranslationServiceProvider()", __LINE__);
            // Takes the figures of an earlier quote away, so a price that no longer stands cannot
            // be shown or ordered.
            self->clearQuote();
            self->showLoadingMessage.accept(LoadingMessage::hide);
            // An error ends the subscription, so the retry has to call this method again.
            self->retryAlerts.accept({error, retriable(OrderRetriableAction::retryGettingQuote)});
            // clearQuote() has just set the count to zero, so this reports the form as not valid
            // until a new quote arrives.
            self->isValidFormRelay.accept(self->formOrder().keyCount != 0);
            self->reloadMainView.accept(true);
          })
      .disposed(disposeBag);
}

std::optional<LangOrderViewModel> OrderReviewAdapter::makeClonedLanguageOrder(const KnownLanguage& clone,
                                                                            const KnownLanguage& source,
                                                                            const GengoQuoteResult& quote) {
  // A language can reuse a translation only if the quote accepted the source language; otherwise
  // nothing is returned and applyQuoteResult() adds no entry for it.
  const auto found = std::find_if(quote.acceptedOrders.begin(), quote.acceptedOrders.end(),
                                  [&](const LangOrderViewModel& o) { return o.language == source; });
  if (found == quote.acceptedOrders.end()) return std::nullopt;
  LangOrderViewModel o;
  o.language = clone;
  o.currency = found->currency;
  // The copied words cost nothing, here and in each job below. If the source has 200 words for
  // 12.00, the copy shows 200 words for 0.
  o.formattedAmount = "0";
  o.wordCount = found->wordCount;
  o.cloneFrom = source;
  // The jobs are taken by value, because the source language keeps its own locale and amounts. The
  // copies keep the source's job ids and get the new locale.
  for (auto [id, job] : found->jobInfos) {
    job.localeId = clone.localeId;
    job.amount = Decimal();
    o.jobInfos[id] = job;
  }
  for (auto excluded : found->excludedJobs) {
    excluded.localeId = clone.localeId;
    o.excludedJobs.push_back(excluded);
  }
  return o;
}

void OrderReviewAdapter::applyQuoteResult(const GengoQuoteResult& quote) {
  // Works on copies and stores the result at the end, so the long calculation runs without the
  // lock and readers see the old order until the new one is complete.
  const auto old = formOrder();
  const auto project = currentProject();
  // The order is the keys the quote priced: a key with a job in some language.
  // One without any (no base text, or every value already in another order or
  // task) is left out with its reason, so that nothing counts, locks or holds
  // a key the price does not cover.
  std::set<std::string> priced;
  // A key counts as priced once it has a job in a single language. If key A has a job in French
  // alone and key B has none, A stays in the order and B goes to the list of keys left out.
  for (const auto& accepted : quote.acceptedOrders)
    for (const auto& [id, job] : accepted.jobInfos) priced.insert(job.keyId);
  std::vector<TranslationKeyViewModel> kept;
  std::vector<UntranslatableKey> leftOut;
  for (const auto& key : old.translationKeys) {
    // A key chosen twice is kept once; the test on leftOut below does the same for keys that were
    // not priced. Without them the counts shown would be too high.
    if (std::find(kept.begin(), kept.end(), key) != kept.end()) continue;
    if (priced.count(key.id)) {
      kept.push_back(key);
      continue;
    }
    if (std::any_of(leftOut.begin(), leftOut.end(), [&](const UntranslatableKey& u) { return u.id == key.id; })) continue;
    leftOut.push_back(leftOutKey(key, quote));
  }
  // Filled in before the snapshots are taken and the keys are stored, so both are made from a key
  // that has its secondary id.
  for (auto& key : kept)
    if (isBlank(key.secondaryId)) key.secondaryId = randomDocumentId();
  // Sorting by id makes the sequence of snapshots and keys independent of how the keys were
  // chosen.
  std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.id < b.id; });

  OrderViewModel order = old;
  // A new quote means a new authorisation, so the former payment's id does not carry over.
  order.authorizedPaymentId.clear();
  order.keySnapshots.clear();
  for (const auto& key : kept) order.keySnapshots.push_back(key.orderKeySnapshot(project.baseLanguage));
  order.translationKeys = kept;
  order.translationsByLanguage.clear();
  // The accepted languages go in first and the reused ones after them, each under its locale id.
  // The reused ones are built from the quote's accepted entries, not from this map.
  for (const auto& accepted : quote.acceptedOrders) order.translationsByLanguage[accepted.language.localeId] = accepted;
  for (const auto& [clone, source] : quote.clonedLanguages)
    if (auto cloned = makeClonedLanguageOrder(clone, source, quote)) order.translationsByLanguage[clone.localeId] = *cloned;
  // Words come from the jobs in the service's response, so reused languages add none: jobs of 120
  // and 80 units give 200 even when a second language shares them. Without a response the count
  // stays 0.
  std::int64_t words = 0;
  if (quote.response && quote.response->response)
    for (const auto& [id, job] : quote.response->response->jobs) words += job.unitCount;
  Decimal amount, usdAmount;
  // Only accepted languages are added up; the reused ones cost nothing. Two languages at 12.40 and
  // 7.60 give an amount of 20.00.
  for (const auto& accepted : quote.acceptedOrders) {
    amount += accepted.amount;
    usdAmount += accepted.usdAmount;
  }
  order.keyCount = static_cast<std::int64_t>(kept.size());
  order.wordCount = words;
  order.amount = amount;
  order.serviceCost = amount;
  order.usdAmount = usdAmount;
  order.usdServiceCost = usdAmount;
  // In the currency the service priced in; one no order is paid in leaves
  // the default, and the quote's parts say which it was (see cannotBeOrdered).
  order.currency = orderCurrencyOf(quote.currency).value_or(defaultCurrency);
  order.serviceCurrency = order.currency;
  // The quote gives the time as seconds from now: 3600 means one hour after this moment, not after
  // the order is placed.
  order.eta = platform::docdb::Timestamp::now().addingSeconds(quote.estimatedCompletionTime);
  order.clonedLanguages = quote.clonedLanguages;
  order.languageMappings = quote.languageMappings;
  // Both results are stored under one lock, so the count of keys in the order and the list of keys
  // left out change together.
  platform::MutexLock lock(mutex_);
  untranslatableKeys_ = std::move(leftOut);
  formOrder_ = std::move(order);
}

void OrderReviewAdapter::clearQuote() {
  platform::MutexLock lock(mutex_);
  auto& o = formOrder_;
  o.keySnapshots.clear();
  // The keys asked for stay: a retry quotes them again.
  o.translationsByLanguage.clear();
  // A count of zero is what makes the form invalid in the error handler of the quote.
  o.keyCount = 0;
  o.wordCount = 0;
  o.amount = o.usdAmount = o.serviceCost = o.usdServiceCost = Decimal();
  o.currency = o.serviceCurrency = defaultCurrency;
  o.eta = platform::docdb::Timestamp::now();
}

std::map<KnownLanguage, KnownLanguage> OrderReviewAdapter::languageSubstitutions() const {
  const auto order = formOrder();
  std::map<KnownLanguage, KnownLanguage> result;
  for (const auto& requested : order.requestedTranslations) {
    // A reused language has no delivery of its own, so it is not reported as a substitution.
    if (order.clonedLanguages.count(requested)) continue;
    const auto found = order.languageMappings.gengoMappings.find(requested.localeId);
    if (found == order.languageMappings.gengoMappings.end()) continue;
    const auto parts = mappingParts(found->second);
    // A perfect match needs no notice, and a mapping that cannot be read is skipped. What remains
    // are languages the service delivers in a different variant.
    if (!parts || parts->second == toRaw(LanguageMappingGrade::perfectMatch)) continue;
    const auto service = fromRaw<GengoLanguage>(parts->first);
    if (!service) continue;
    std::string id(localeIdentifier(*service));
    // The service writes locale ids with a hyphen and the app's languages use an underscore:
    // "pt-BR" becomes "pt_BR" before the lookup.
    std::replace(id.begin(), id.end(), '-', '_');
    // Stays unknown when there is no provider or it does not know the id; the pair is still
    // listed, so the user learns that the language is being replaced.
    KnownLanguage delivered = KnownLanguage::makeUnknown();
    const auto all = KnownLanguage::makeAllLanguages();
    // The entry that stands for all languages is compared here directly, before the provider is
    // asked.
    if (id == all.localeId) {
      delivered = all;
    } else if (services.languageProvider) {
      if (auto known = services.languageProvider->knownLanguage(id)) delivered = *known;
    }
    result[requested] = delivered;
  }
  return result;
}

// ---- submission

void OrderReviewAdapter::submitOrderToTranslationServiceProvider() {
  std::weak_ptr<OrderReviewAdapter> weak = weak_from_this();
  auto network = networkScheduler;
  // The dummy value exists to move the work: after observeOn, reading the order and calling the
  // service run on the network scheduler and not on the caller's thread.
  rx::Observable<int>::just(0)
      .observeOn(network)
      .flatMap([weak, network](int) {
        auto self = weak.lock();
        if (!self) return rx::Observable<GengoSubmission>::never();
        return self->services.translationJobService->submitJobs(self->formOrder(), self->currentProject().baseLanguage)
            .asObservable()
            .observeOn(network);
      })
      .filter([](const GengoSubmission& s) { return !s.order.id.empty(); })
      .observeOn(genericScheduler)
      .subscribe(
          [weak](const GengoSubmission& submission) {
            auto self = weak.lock();
            if (!self) return;
            {
              // From here on the destructor leaves the payment alone, because it pays for an order
              // the service has accepted. The debt is cleared in the same lock, so no reader finds
              // the order placed and still owing.
              platform::MutexLock lock(self->mutex_);
              self->placed_ = true;
              self->formOrder_.amountOwed.reset();
            }
            self->showLoadingMessage.accept(LoadingMessage::hide);
            self->paymentInProgress.accept(false);
            // The wizard gets the order as the service returned it, not formOrder_, and the debt
            // is cleared in this copy as well.
            auto paid = submission.order;
            paid.amountOwed.reset();
            EntityPayload payload;
            payload.data = {AnyHashable(paid)};
            payload.entityType = EntityType::translationOrder;
            payload.wizardStep = self->wizardStep;
            payload.navigationIntent = NavigationIntent::goForward;
            payload.transactionMode = TransactionMode::createOrUpdate;
            self->entityModificationRelay.accept(payload);
          },
          [weak](std::exception_ptr error) {
            auto self = weak.lock();
            if (!self) return;
            if (self->services.tavrineLogger)
              self->services.tavrineLogger->logEvent(LogEvent::errorWhileSubmittingOrderToServiceProvider, error,
                                                     "translationJobService returned an error", kSourceFile,
                                                     "submitOrderToTranslationServiceProvider()", __LINE__);
            // Refused by the service: the backend released the payment, so a retry pays again;
            // refused for a price that moved, only a new quote goes on.
            const bool requote = submissionNeedsNewQuote(error);
            // A moved price counts as released too. In both cases the payment id is forgotten, so
            // the destructor does not cancel that payment again and the next attempt authorises a
            // new one. In the remaining cases the id stays, because the payment still stands.
            const bool released = requote || submissionReleasedPayment(error);
            if (released) {
              platform::MutexLock lock(self->mutex_);
              self->formOrder_.authorizedPaymentId.clear();
            }
            // The service holds the order: it is recorded now, its keys marked as
            // ordered, and what it owes is paid by a new payment of that amount.
            if (submissionPlacedUnpaid(error)) self->recordPlacedUnpaid();
            // Blocks requestToPay() and makes nextStepOnDone() lead back to the quote step.
            if (requote) self->needsNewQuote.accept(true);
            // The retry starts at the earliest step that is no longer valid: a moved price needs a
            // quote, a released payment needs paying, and otherwise sending the order again is
            // enough, with the same payment.
            self->retryAlerts.accept({error, retriable(requote    ? OrderRetriableAction::retryGettingQuote
                                                       : released ? OrderRetriableAction::retryPayment
                                                                  : OrderRetriableAction::retrySubmitOrder)});
            self->showLoadingMessage.accept(LoadingMessage::hide);
            self->paymentInProgress.accept(false);
          })
      .disposed(disposeBag);
}

void OrderReviewAdapter::recordPlacedUnpaid() {
  OrderViewModel owing;
  {
    platform::MutexLock lock(mutex_);
    // Set although nothing was paid: the service has the order, so closing the page must not treat
    // it as given up.
    placed_ = true;
    // What the backend held for it, the amount its payment owes.
    const std::string currency = formOrder_.amountCurrency();
    // The amount is brought to the smallest unit and back, so the debt equals what a card can be
    // charged. With two minor digits, 12.345 becomes 1235 units and then 12.35. Without a
    // converter the plain sum is owed.
    formOrder_.amountOwed = services.decimalToCentConverter
                                ? Decimal(services.decimalToCentConverter->cents(formOrder_.amount, currency)) /
                                      unitsPerWhole(currency)
                                : formOrder_.amount;
    // Copied inside the lock, so the payload carries the order exactly as recorded; the relays are
    // told after the block.
    owing = formOrder_;
  }
  EntityPayload payload;
  payload.data = {AnyHashable(owing)};
  payload.entityType = EntityType::translationOrder;
  payload.wizardStep = wizardStep;
  // The wizard records the order and stays where it is; the update leaves the page open for the
  // payment that is still due.
  payload.navigationIntent = NavigationIntent::notApplicable;
  payload.transactionMode = TransactionMode::update;
  entityModificationRelay.accept(payload);
  reloadMainView.accept(true);
}

// ---- payment

OrderReviewAdapter::NextStep OrderReviewAdapter::nextStepOnDone(ViewWorkflow screenWorkflow) const {
  // Tells the caller what the page's main button leads to: a payload in forward, a payment when
  // pay is set, or nothing when both keep their defaults.
  NextStep next;
  switch (formPurpose) {
    case OrderSummaryPurpose::getQuote: {
      EntityPayload p;
      p.data = {platform::ui::AnyHashable(formOrder())};
      p.entityType = EntityType::translationOrder;
      p.wizardStep = wizardStep;
      p.navigationIntent = NavigationIntent::goForward;
      next.forward = std::move(p);
      break;
    }
    case OrderSummaryPurpose::prePaymentReview:
      // After a refusal for a changed price or for keys taken by another order, the button leads
      // back to the quote instead of paying for figures that no longer hold.
      if (needsNewQuote.value())
        next.forward = newQuotePayload();
      else
        next.pay = true;
      break;
    case OrderSummaryPurpose::postPaymentReview:
      // The summary moves the wizard on only while an order is being created; opened from
      // elsewhere, it returns an empty step. The payload has no data, since the order does not
      // change here.
      if (screenWorkflow == ViewWorkflow::orderCreation) {
        EntityPayload p;
        p.wizardStep = wizardStep;
        p.navigationIntent = NavigationIntent::goForward;
        next.forward = std::move(p);
      }
      break;
  }
  return next;
}

std::string OrderReviewAdapter::totalText(const OrderViewModel& order) const {
  const auto& formatter = *services.currencyFormatter;
  const std::string currency = order.amountCurrency();
  // What the card is held and charged: the lines' sum, a fraction of the
  // currency's smallest unit rounded up; said beside the sum when they differ.
  const Decimal held = services.decimalToCentConverter
                           ? Decimal(services.decimalToCentConverter->cents(order.amount, currency)) / unitsPerWhole(currency)
                           : order.amount;
  const std::string charged = formatter.format(held, true, currency);
  // One figure is enough when nothing was rounded or the sum is zero. Otherwise both are shown:
  // 10.13 as the charge and 10.123 as the exact sum.
  if (held == order.amount || order.amount.isZero()) return localizedFormat("total_cost_with_amount", {charged});
  return localizedFormat("total_cost_rounded_up", {charged, formatter.formatExact(order.amount, currency)});
}

EntityPayload OrderReviewAdapter::newQuotePayload() const {
  EntityPayload p;
  // The step to return to travels as data, while wizardStep below names the page that sends the
  // payload.
  p.data = {platform::ui::AnyHashable(WizardStep::getQuote)};
  p.entityType = EntityType::translationOrder;
  p.wizardStep = wizardStep;
  p.navigationIntent = NavigationIntent::goBack;
  return p;
}


std::optional<std::string> OrderReviewAdapter::currencyNotTaken() const {
  // Gives the text of the refusal, with the currency and the codes that are accepted, or nothing
  // when the currency is among them.
  const std::string currency = formOrder().amountCurrency();
  if (orderCurrencyOf(currency)) return std::nullopt;
  return localizedFormat("order_currency_not_taken", {currency, orderCurrencyCodes()});
}

std::optional<std::string> OrderReviewAdapter::cannotBeOrdered() const {
  // The currency is judged first because a least charge has no meaning in one that is not
  // accepted. An empty result means the order may go on.
  if (auto refused = currencyNotTaken()) return refused;
  return belowLeastCharge();
}

std::optional<std::string> OrderReviewAdapter::belowLeastCharge() const {
  const auto order = formOrder();
  // Without a converter the amount cannot be compared in smallest units, so nothing is refused
  // here.
  if (!services.decimalToCentConverter) return std::nullopt;
  const std::string currency = order.amountCurrency();
  // Said by currencyNotTaken: no charge in it is judged.
  if (!orderCurrencyOf(currency)) return std::nullopt;
  // Both sides are compared in the currency's smallest unit. With a least charge of 50, an amount
  // of 30 is refused and one of 50 goes through; a currency without a known minimum is not held
  // back.
  const auto least = platform::payment::minimumChargeCents(currency);
  const std::int64_t cents = services.decimalToCentConverter->cents(order.amount, currency);
  // Nothing quoted yet is no amount to judge.
  if (!least || cents <= 0 || cents >= *least) return std::nullopt;
  // A member who may not see prices learns that the order is too small, but neither the amount nor
  // the minimum.
  if (!mayRead(EntityType::paymentArrangement)) return localized("order_below_least_charge_unpriced");
  const auto& formatter = *services.currencyFormatter;
  return localizedFormat("order_below_least_charge",
                         {formatter.format(Decimal(*least) / unitsPerWhole(currency), true, currency),
                          formatter.format(order.amount, true, currency)});
}

void OrderReviewAdapter::requestToPay() {
  // The summary of an order placed and unpaid: its payment runs where a card is chosen.
  if (formPurpose == OrderSummaryPurpose::postPaymentReview) {
    // An order without debt is ignored here, as there is nothing left to pay.
    if (const auto order = formOrder(); order.amountOwed) didRequestToPayOwed.accept(order);
    return;
  }
  // Nothing is held again for a price the user has not seen.
  if (paymentInProgress.value() || needsNewQuote.value()) return;
  // The backend or the payment service would refuse it: said here, before any card is asked.
  if (const auto refused = cannotBeOrdered()) {
    errorAlerts.accept(std::make_exception_ptr(std::runtime_error(*refused)));
    return;
  }
  // Set before anyone is told, so a second press during the payment returns at the test above. It
  // is cleared when the payment fails or is cancelled, or when the submission ends.
  paymentInProgress.accept(true);
  didRequestToPay.accept(true);
  showLoadingMessage.accept(LoadingMessage::submitting);
}

void OrderReviewAdapter::paymentContextDidFailToLoad(PaymentContext&, std::exception_ptr error) {
  // Undoes what requestToPay() set. Without this the loading message would stay and the next press
  // would be ignored.
  showLoadingMessage.accept(LoadingMessage::hide);
  paymentInProgress.accept(false);
  errorAlerts.accept(error);
}

void OrderReviewAdapter::paymentContextDidCreatePaymentResult(PaymentContext& context, const PaymentResult& result,
                                                              ResultCompletion completion) {
  // The reference is turned into a shared pointer, so the context lives on through the requests
  // that follow. This needs a context that is itself owned by a shared_ptr.
  authorizeAndConfirmPayment(std::static_pointer_cast<PaymentContext>(context.shared_from_this()), result,
                             std::move(completion));
}

void OrderReviewAdapter::authorizeAndConfirmPayment(std::shared_ptr<PaymentContext> context, const PaymentResult& result,
                                                    ResultCompletion completion) {
  std::weak_ptr<OrderReviewAdapter> weak = weak_from_this();
  auto network = networkScheduler;
  // A fresh authorisation and its confirmation with the chosen card.
  auto pay = [weak, network, context, result](const OrganizationViewModel& org) -> rx::Observable<ConfirmationOutcome> {
    auto self = weak.lock();
    if (!self) return rx::Observable<ConfirmationOutcome>::never();
    // The amount and the currency come from this one copy, so the authorisation is for the same
    // order whose keys are checked below.
    const auto order = self->formOrder();
    const auto cents = self->services.decimalToCentConverter->cents(order.amount, order.currency);
    auto authorisation = [weak, order, cents, org]() -> rx::Observable<AuthorizePaymentResponse> {
      auto self = weak.lock();
      if (!self) return rx::Observable<AuthorizePaymentResponse>::never();
      return self->services.authorizePaymentService->authorizePayment(cents, order.currency, org.stripeCustomerId, order.id)
          .asObservable();
    };
    // Keys another order took since the quote (another window, another member) are said before any hold.
    auto free = order.amountOwed ? rx::Observable<bool>::just(true)
                                 : self->services.translationJobService->checkKeysFree(order, self->currentProject().baseLanguage)
                                       .asObservable();
    // The sequence matters: keys are checked, then the amount is held, then the card is charged,
    // and a failure in one step keeps the later ones from starting. For an order that owes money
    // the check is passed over, since its keys are in an order already: this one.
    return free.observeOn(network)
        .flatMap([authorisation](bool) { return authorisation(); })
        .observeOn(network)
        .flatMap([weak, network, context, result](const AuthorizePaymentResponse& answer) {
          auto self = weak.lock();
          // Without a secret there is nothing to confirm with, so this ends as a cancellation and
          // no charge is tried.
          if (!self || answer.secret.empty())
            return rx::Observable<ConfirmationOutcome>::just({ConfirmationStatus::canceled, std::nullopt, std::nullopt});
          {
            // The id is stored before the card is charged. If the page is closed or the answer is
            // lost, the destructor and the subscriber below can still tell which payment it was.
            platform::MutexLock lock(self->mutex_);
            self->formOrder_ = self->formOrder_.withAuthorizedPaymentId(answer.paymentId);
          }
          return self->services.chargePaymentService
              ->chargePayment({answer.secret, result.paymentMethod.id}, context)
              .asObservable()
              .observeOn(network);
        });
  };
  services.userSettingsProvider->selectedOrganization()
      .take(1)
      .observeOn(network)
      .flatMap([weak, network, pay](const OrganizationViewModel& org) -> rx::Observable<ConfirmationOutcome> {
        auto self = weak.lock();
        if (!self) return rx::Observable<ConfirmationOutcome>::never();
        std::optional<std::string> lost;
        {
          // Copied under the lock, so the question about the earlier payment runs without holding
          // it.
          platform::MutexLock lock(self->mutex_);
          lost = self->paymentOfLostAnswer_;
        }
        if (!lost) return pay(org);
        // The last payment's answer never came: it may have gone through.
        return self->services.chargePaymentService->paymentState(*lost)
            .asObservable()
            .observeOn(network)
            .flatMap([weak, pay, org, lost](PaymentState state) -> rx::Observable<ConfirmationOutcome> {
              auto self = weak.lock();
              if (!self) return rx::Observable<ConfirmationOutcome>::never();
              switch (state) {
                // The earlier payment did go through, so its success is reported and no second
                // charge is made; its id is forgotten because the question is settled.
                case PaymentState::succeeded: {
                  platform::MutexLock lock(self->mutex_);
                  self->paymentOfLostAnswer_.reset();
                  return rx::Observable<ConfirmationOutcome>::just({ConfirmationStatus::succeeded, *lost, std::nullopt});
                }
                // The id is kept on purpose: the next attempt asks about the same payment again
                // instead of charging twice.
                case PaymentState::processing:
                  return rx::Observable<ConfirmationOutcome>::error(
                      std::make_exception_ptr(std::runtime_error(localized("payment_still_processing"))));
                // Nothing was taken, so a new payment may start. The lock ends before pay() is
                // called, because pay() reads the order under the same mutex.
                case PaymentState::notCharged: {
                  platform::MutexLock lock(self->mutex_);
                  self->paymentOfLostAnswer_.reset();
                }
                  return pay(org);
              }
              return rx::Observable<ConfirmationOutcome>::never();
            });
      })
      .take(1)
      .subscribe(
          [weak, completion](const ConfirmationOutcome& outcome) {
            auto self = weak.lock();
            // Remembers the payment whose answer did not arrive, so the next attempt asks for its
            // state first. If the outcome has no id, the one stored at authorisation is used.
            if (outcome.answerLost && self) {
              platform::MutexLock lock(self->mutex_);
              self->paymentOfLostAnswer_ = outcome.paymentId ? *outcome.paymentId : self->formOrder_.authorizedPaymentId;
            }
            // Runs even when the adapter is gone, because the payment context waits for its
            // completion either way.
            switch (outcome.status) {
              case ConfirmationStatus::succeeded: completion(PaymentStatus::success, nullptr); break;
              case ConfirmationStatus::canceled: completion(PaymentStatus::userCancellation, nullptr); break;
              case ConfirmationStatus::failed: completion(PaymentStatus::error, failure(outcome.error)); break;
            }
          },
          [weak, completion](std::exception_ptr error) {
            // Errors thrown along the way, such as keys already taken or a payment still
            // processing, arrive here and are passed on unchanged, so paymentContextDidFinish()
            // can tell them apart.
            if (auto self = weak.lock()) self->showLoadingMessage.accept(LoadingMessage::hide);
            completion(PaymentStatus::error, error);
          })
      .disposed(disposeBag);
}

void OrderReviewAdapter::paymentContextDidFinish(PaymentContext&, PaymentStatus status, std::exception_ptr error) {
  switch (status) {
    case PaymentStatus::success:
      // paymentInProgress stays set, since the order still has to be sent; the submission clears
      // it on success and on failure.
      submitOrderToTranslationServiceProvider();
      break;
    case PaymentStatus::error:
      paymentInProgress.accept(false);
      showLoadingMessage.accept(LoadingMessage::hide);
      // Nothing was held: other orders hold some of the keys, and only a new quote leaves them out.
      if (submissionKeysTaken(error)) {
        // Set before the alert, so that paying is already blocked when the user sees it.
        needsNewQuote.accept(true);
        retryAlerts.accept({error, retriable(OrderRetriableAction::retryGettingQuote)});
        break;
      }
      // An error without details becomes the unknown payment error, so the alert does not carry an
      // empty pointer.
      retryAlerts.accept({error ? error : std::make_exception_ptr(TavrineError::unknownPaymentError()),
                          retriable(OrderRetriableAction::retryPayment)});
      break;
    case PaymentStatus::userCancellation:
      // The user stopped the payment, so the page becomes usable again without any alert.
      paymentInProgress.accept(false);
      showLoadingMessage.accept(LoadingMessage::hide);
      break;
  }
}

// ---- taps

void OrderReviewAdapter::didTapReadOnlyRow(const std::string& id) {
  // The ids are those that itemsForSection() gives the two key rows. The other read-only rows,
  // such as the date or the status, do nothing when tapped.
  if (id == numberOfKeysInOrderId)
    didRequestToSeeInScopeKeys.accept(formOrder());
  else if (id == numberOfExcludedKeysInOrderId)
    didRequestToSeeOutOfScopeKeys.accept(untranslatableKeys());
}

void OrderReviewAdapter::didRequestLanguageCostInfo(const LanguageCostViewModel& line) {
  // The line carries only shown text, so the full language order is looked up again by language.
  // If a new quote has dropped that language, nothing opens.
  const auto order = formOrder();
  for (const auto& [id, o] : order.translationsByLanguage)
    if (o.language == line.language) {
      didRequestToSeeLangCost.accept({order.keySnapshots, o});
      return;
    }
}

void OrderReviewAdapter::didRequestLanguageWithoutCostInfo(const LanguageWithoutCostViewModel& line) {
  // The language alone is filled in because the lookup compares nothing else; both kinds of line
  // thus open the same details.
  LanguageCostViewModel asCost;
  asCost.language = line.language;
  didRequestLanguageCostInfo(asCost);
}

void OrderReviewAdapter::didRequestSkippedLanguageInfo(const SkippedLanguageCostViewModel& line) {
  infoAlert.accept(InfoAlert{line.translationLineItemExplanation,
                             localizedFormat("another_language_in_order_shares",
                                             {line.translationLineItemExplanation, line.translationLineItemExplanation}),
                             std::nullopt});
}

void OrderReviewAdapter::didTapOnCallout(const FooterViewModel& footer) {
  // The ids are set in itemsForSection(). Footers with another id, such as the refusal for a small
  // amount, have no further explanation and are ignored.
  if (footer.id == "how_payment_works")
    infoAlert.accept(InfoAlert{localized("common_learn_more"), localized("credit_card_will_not_be_charged_description"),
                               std::nullopt});
  else if (footer.id == "order_contains_semi_supported_languages")
    infoAlert.accept(InfoAlert{localized("title_language_substitutions"),
                               localized("order_contains_semi_supported_languages_description"), std::nullopt});
}

}  // namespace tavrine
