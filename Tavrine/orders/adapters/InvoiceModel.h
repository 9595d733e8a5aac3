#pragma once
// The invoice of a paid order as texts, built from the order: the billed
// company and its address, the order number and date, the card charged, one
// line per priced language and the total, every amount the order's stored
// decimal formatted as it is. A plain value; the page that lays it out is the
// screens' InvoiceView.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Tavrine/orders/OrderMoney.h"
#include "Tavrine/orders/OrderViewModel.h"
#include "Tavrine/orders/adapters/OrderCostLines.h"
#include "platform/docdb/Timestamp.h"

namespace tavrine {

struct InvoiceViewModel {
  std::string billedToCompany;
  std::string billingAddress;
  std::string invoiceNumberLabel;
  std::string invoiceNumber;
  std::string dateLabel;
  std::string invoiceDateLabel;
  platform::docdb::Timestamp invoiceDate;
  std::string dueLabel;
  std::string dueDate;
  TotalCostViewModel orderCost;
  std::vector<LanguageCostViewModel> lineItems;
  bool operator==(const InvoiceViewModel&) const = default;
};

// One invoice line of a language: "Translation into <language>", the words, the unit price and the amount.
// A language's line: "German - € 0.50 x 7 words" when one rate prices every
// word; else its words and the lowest rate, "German - 7 words, from € 0.50 a
// word", so that what it shows adds up to its amount.
LanguageCostViewModel makeCostLine(const LangOrderViewModel& order, const CurrencyFormatter& formatter,
                                   std::string_view currency);
LanguageCostViewModel makeInvoiceLineItem(const LangOrderViewModel& order, const CurrencyFormatter& formatter,
                                          SupportedCurrency currency = defaultCurrency);
// Lines only for languages with words and a unit price above zero (so never a
// language that shares another's translation), in locale order.
InvoiceViewModel makeInvoiceViewModel(const OrderViewModel& order, const CurrencyFormatter& formatter);

enum class InvoicePageSize { letter = 0, a4 = 1, legal = 2 };
std::optional<InvoicePageSize> invoicePageSizeFromRaw(int raw);

}  // namespace tavrine


template <>
struct std::hash<tavrine::InvoiceViewModel> {
  std::size_t operator()(const tavrine::InvoiceViewModel& v) const {
    std::size_t h = 0;
    for (const auto* text : {&v.billedToCompany, &v.billingAddress, &v.invoiceNumberLabel, &v.invoiceNumber,
                             &v.dateLabel, &v.invoiceDateLabel, &v.dueLabel, &v.dueDate})
      tavrine::hashCombine(h, *text);
    tavrine::hashMix(h, std::hash<tavrine::TotalCostViewModel>()(v.orderCost));
    for (const auto& line : v.lineItems) tavrine::hashMix(h, std::hash<tavrine::LanguageCostViewModel>()(line));
    return h;
  }
};
