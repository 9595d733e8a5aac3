#pragma once
// The invoice of a paid order: its texts (InvoiceViewModel, built from the
// order: the billed company and its address, the order number and date, the
// card charged, one line per priced language and the total, every amount the
// order's stored decimal formatted as it is) and the page that lays them out
// (InvoiceView: a head, then a table framed by 1-point lines with a header
// row, the lines and the total, each row 40 points high). The model is a
// plain value; the view is for the GUI thread and lives for one rendering.

#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Tavrine/orders/OrderMoney.h"
#include "Tavrine/orders/OrderViewModel.h"
#include "Tavrine/orders/screens/OrderCostRows.h"
#include "platform/docdb/Timestamp.h"

class QLabel;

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
LanguageCostViewModel makeInvoiceLineItem(const LangOrderViewModel& order, const CurrencyFormatter& formatter,
                                          SupportedCurrency currency = defaultCurrency);
// Lines only for languages with words and a unit price above zero (so never a
// language that shares another's translation), in locale order.
InvoiceViewModel makeInvoiceViewModel(const OrderViewModel& order, const CurrencyFormatter& formatter);

enum class InvoicePageSize { letter = 0, a4 = 1, legal = 2 };
std::optional<InvoicePageSize> invoicePageSizeFromRaw(int raw);
// The page in points of 1/96 inch.
QSizeF invoicePageSizePoints(InvoicePageSize size);

class InvoiceLineItemHeader : public QWidget {
  Q_OBJECT
 public:
  explicit InvoiceLineItemHeader(QWidget* parent = nullptr);
  QPointer<QLabel> item, quantity, price, amount;
};

class InvoiceLineItemView : public QWidget {
  Q_OBJECT
 public:
  explicit InvoiceLineItemView(QWidget* parent = nullptr);
  QPointer<QLabel> item, quantity, price, amount;
  void configure(const LanguageCostViewModel& line);
};

class InvoiceLineItemFooter : public QWidget {
  Q_OBJECT
 public:
  explicit InvoiceLineItemFooter(QWidget* parent = nullptr);
  QPointer<QLabel> totalLabel, amount;
};

// The container of the line items; it draws the table's frame.
class InvoiceLineItemContainer : public QWidget {
  Q_OBJECT
 public:
  explicit InvoiceLineItemContainer(QWidget* parent = nullptr);
  // From the container's top to the frame's bottom line.
  int tableHeight() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class InvoiceView : public QWidget {
  Q_OBJECT
 public:
  static constexpr int rowHeight = 40;

  explicit InvoiceView(QSizeF pageSize, QWidget* parent = nullptr);
  QPointer<QWidget> contentView;
  QPointer<QLabel> tavrineLogo, billedToCompany, nameLabel, billingAddress, invoiceNumberLabel, invoiceNumber;
  QPointer<QLabel> dateLabel, date, dueDateLabel, dueDate;
  QPointer<InvoiceLineItemContainer> lineItemContainer;

  // Once, on a fresh view.
  void configure(const InvoiceViewModel& model);
  std::vector<InvoiceLineItemView*> lineItemRows() const;
};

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
