#pragma once
// The page that lays out an invoice (InvoiceView: a head, then a table framed
// by 1-point lines with a header row, the lines and the total, each row 40
// points high). For the GUI thread; it lives for one rendering.

#include <QPointer>
#include <QSizeF>
#include <QWidget>
#include <vector>

#include "Tavrine/orders/adapters/InvoiceModel.h"

class QLabel;

namespace tavrine {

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
