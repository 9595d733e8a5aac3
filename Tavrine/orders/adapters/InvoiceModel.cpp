#include "Tavrine/orders/adapters/InvoiceModel.h"

#include "Tavrine/shared/DateFormatting.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {

double invoiceSeconds(const platform::docdb::Timestamp& t) { return double(t.seconds()) + t.nanoseconds() / 1e9; }

}  // namespace

LanguageCostViewModel makeCostLine(const LangOrderViewModel& o, const CurrencyFormatter& formatter,
                                   std::string_view currency) {
  const std::string words = localizedFormat("number_of_words", {static_cast<int>(o.wordCount)});
  LanguageCostViewModel line;
  line.language = o.language;
  line.translationCostText = o.formattedAmount.empty() ? formatter.formatExact(o.amount, currency) : o.formattedAmount;
  line.lineItemDescription = localizedFormat("translation_to_specified_language", {o.language.localizedNameAndCountry});
  line.quantity = std::to_string(o.wordCount);
  if (o.unitCost * Decimal(o.wordCount) == o.amount) {
    // One rate for every word: the unit price times the words is the line.
    const std::string unit = formatter.formatExact(o.unitCost, currency);
    line.translationLineItemExplanation = o.language.localizedNameAndCountry + " - " + unit + " x " + words;
    line.pricePerUnit = unit;
    return line;
  }
  // Its jobs are priced at different rates (a price per job, a least charge per
  // job): the words and the amount, with the lowest rate a word is charged.
  std::optional<Decimal> lowest;
  for (const auto& [id, job] : o.jobInfos) {
    if (job.wordCount <= 0) continue;
    const Decimal rate = job.amount / Decimal(job.wordCount);
    if (!lowest || rate < *lowest) lowest = rate;
  }
  const std::string from = localizedFormat("order_rate_from", {formatter.formatExact(lowest.value_or(o.unitCost), currency)});
  line.translationLineItemExplanation = o.language.localizedNameAndCountry + " - " + words + ", " + from;
  line.pricePerUnit = from;
  return line;
}

LanguageCostViewModel makeInvoiceLineItem(const LangOrderViewModel& o, const CurrencyFormatter& formatter,
                                          SupportedCurrency currency) {
  return makeCostLine(o, formatter, toRaw(currency));
}

InvoiceViewModel makeInvoiceViewModel(const OrderViewModel& order, const CurrencyFormatter& formatter) {
  InvoiceViewModel m;
  m.billedToCompany = localizedFormat("title_billed_to_company", {order.billingAddress.name});
  m.billingAddress = formatMailingAddress(order.billingAddress.postalAddress());
  m.invoiceNumberLabel = localized("title_order_number") + ":";
  m.invoiceNumber = order.confirmationCode;
  m.dateLabel = localized("title_date") + ":";
  m.invoiceDateLabel = localizedString(invoiceSeconds(order.creationDate), DateTemplate::ddMMyyyy);
  m.invoiceDate = order.creationDate;
  m.dueLabel = localized("title_credit_card_charged") + ":";
  m.dueDate = order.paymentMethod.description;
  m.orderCost = TotalCostViewModel{formatter.format(order.amount, true, order.currency), TotalCostPurpose::totalCost};
  // The map is keyed by locale id: its order is the locale order, the same on every invoice.
  for (const auto& [locale, part] : order.translationsByLanguage)
    if (part.wordCount >= 1 && part.usdUnitCost > Decimal())
      m.lineItems.push_back(makeInvoiceLineItem(part, formatter, order.currency));
  return m;
}

std::optional<InvoicePageSize> invoicePageSizeFromRaw(int raw) {
  if (raw < 0 || raw > 2) return std::nullopt;
  return static_cast<InvoicePageSize>(raw);
}

}  // namespace tavrine
