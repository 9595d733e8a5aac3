#pragma once
// A human-translation order: in memory (OrderViewModel) and as the document
// of the top-level "orders" collection (OrderDbModel), with the conversions
// both ways. Money is stored as point-separated decimal text, statuses and
// add-ons by number, languages by locale id. Reading never fails: a missing
// or mistyped value takes its default. Plain values.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/billing/BillingAddress.h"
#include "Tavrine/billing/PaymentMethod.h"
#include "Tavrine/filters/FilterViewModel.h"
#include "Tavrine/batch_translate/providers/ServiceProviderLanguageMappings.h"
#include "Tavrine/translations/keys/KeySnapshot.h"
#include "Tavrine/translations/keys/OrderLockFields.h"
#include "Tavrine/translations/keys/TranslationKeyViewModel.h"
#include "Tavrine/orders/OrderMoney.h"
#include "Tavrine/orders/OrderRecords.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

class LanguageProvider;
class LegacyCountryProvider;
struct OrderViewModel;

struct OrderDbModel {
  std::string id;
  std::string orgId;
  std::string projectId;
  std::string serviceProviderOrderId;
  std::string authorizedPaymentId;
  std::vector<KeySnapshot> keySnapshots;
  std::vector<std::string> requestedTranslations;
  std::map<std::string, LangOrderDbModel> translationsByLanguage;
  std::vector<std::int64_t> addons;
  std::int64_t keyCount = 0;
  std::int64_t wordCount = 0;
  std::string amount = "0.0";
  std::string currency;
  std::string usdAmount = "0.0";
  std::string serviceCost = "0.0";
  std::string serviceCurrency;
  std::string usdServiceCost = "0.0";
  BillingAddressDbModel billingAddress;
  std::string brief;
  std::int64_t status = 0;
  std::string confirmationCode;
  std::string orderedBy;
  std::optional<std::string> emailOfOrderedBy;
  PaymentMethodDbModel paymentMethod;
  platform::docdb::Timestamp eta;
  std::optional<platform::docdb::Timestamp> completionDate;
  // Placed with the service, its payment not taken: what it owes, as decimal text.
  std::optional<std::string> amountOwed;
  std::string serviceProvider = "gengo";
  std::map<std::string, std::string> clonedLanguages;
  LangMappingsDbModel languageMappings;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  platform::docdb::Map toDictionary() const;
  static OrderDbModel initFromDictionary(const platform::docdb::Map& map);
  OrderViewModel toViewModel(const LanguageProvider& languages, const CurrencyFormatter& formatter,
                             const LegacyCountryProvider& countries) const;
  friend bool operator==(const OrderDbModel&, const OrderDbModel&) = default;
};

enum class InvoiceFileType : std::uint8_t { pdf = 0, image = 1 };
std::optional<InvoiceFileType> invoiceFileTypeFromRaw(int raw);

struct OrderViewModel {
  using BackingDbModel = OrderDbModel;

  std::string id;
  std::string orgId;
  std::string projectId;
  std::string serviceProviderOrderId;
  std::string authorizedPaymentId;
  std::optional<FilterViewModel> appliedFilterViewModel;  // never stored
  std::vector<KeySnapshot> keySnapshots;
  std::vector<TranslationKeyViewModel> translationKeys;  // never stored
  std::vector<KnownLanguage> requestedTranslations;
  std::map<std::string, LangOrderViewModel> translationsByLanguage;  // by locale id
  std::vector<OrderAddon> addons;
  std::int64_t keyCount = 0;
  std::int64_t wordCount = 0;
  Decimal amount;
  SupportedCurrency currency = defaultCurrency;
  Decimal usdAmount;
  Decimal serviceCost;
  SupportedCurrency serviceCurrency = defaultCurrency;
  Decimal usdServiceCost;
  BillingAddressViewModel billingAddress;
  std::string brief;
  OrderStatus status = OrderStatus::notStarted;
  std::string confirmationCode;
  PaymentMethodViewModel paymentMethod;
  std::string orderedBy;
  std::optional<std::string> emailOfOrderedBy;
  platform::docdb::Timestamp eta;
  std::map<KnownLanguage, KnownLanguage> clonedLanguages;
  ServiceProviderLanguageMappings languageMappings;
  std::optional<platform::docdb::Timestamp> completionDate;
  // The service took the order and its payment could not be taken: the
  // amount it owes, in `currency`; none once paid.
  std::optional<Decimal> amountOwed;
  platform::docdb::Timestamp creationDate;
  platform::docdb::Timestamp modifiedDate;
  std::string createdBy;
  std::string modifiedBy;
  bool isDeleted = false;

  // A new order: nothing priced, not started, both currencies USD, every date now.
  static OrderViewModel makeEmpty(const std::string& id);
  bool isEmpty() const { return id.empty(); }

  OrderDbModel toDbModel() const;
  // Deleted now by the user; an already deleted order comes back unchanged.
  OrderViewModel markedDeleted(const std::string& userId) const;
  OrderViewModel withPaymentMethod(PaymentMethodViewModel method) const;
  OrderViewModel withServiceProviderOrder(std::string serviceOrderId, Decimal cost, SupportedCurrency costCurrency,
                                          Decimal usdCost) const;
  OrderViewModel withAuthorizedPaymentId(std::string paymentId) const;
  // What locking the ordered values needs: snapshots and every job.
  OrderKeyLock keyLock() const;
  // The ISO code of the currency its amounts are in: the one its parts were
  // priced in, which a quote may name although no order can be paid in it,
  // else `currency`.
  std::string amountCurrency() const;

  std::size_t hash() const;
  OrderViewModel() = default;
  // Defined once in the .cpp rather than in every unit that copies one.
  OrderViewModel(const OrderViewModel&);
  OrderViewModel(OrderViewModel&&) noexcept;
  OrderViewModel& operator=(const OrderViewModel&);
  OrderViewModel& operator=(OrderViewModel&&) noexcept;
  ~OrderViewModel();

  friend bool operator==(const OrderViewModel&, const OrderViewModel&);
};

// What an order's card says of its state: "Placed, unpaid: owes €9.00" for
// an order whose payment could not be taken, else its status's name.
std::string orderStateText(const OrderViewModel& order);

class OrderPercentageCalculator {
 public:
  virtual ~OrderPercentageCalculator() = default;
  // The share of completed jobs, 0 to 1; an order without jobs counts as complete.
  virtual float percentage(const OrderViewModel& order) const = 0;
};

class OrderPercentageCalculatorImpl : public OrderPercentageCalculator {
 public:
  float percentage(const OrderViewModel& order) const override;
};

}  // namespace tavrine

template <>
struct std::hash<tavrine::OrderViewModel> {
  std::size_t operator()(const tavrine::OrderViewModel& order) const { return order.hash(); }
};
