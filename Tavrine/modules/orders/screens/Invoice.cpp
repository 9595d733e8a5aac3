/*
 * Builds an invoice page as a widget tree sized to the paper, ready to be laid out and rendered.
 * InvoiceView's constructor creates the head, the facts grid and an empty table container;
 * configure then fills the labels and inserts a header row, one row per line item and a total row.
 * The rows have a fixed height, and the container paints its frame around them from their
 * geometry. Layout therefore has to run between configure and painting, and before lineItemRows or
 * tableHeight is asked for positions.
 */
#include "Tavrine/modules/orders/screens/Invoice.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

#include "Tavrine/shared/DateFormatting.h"
#include "Tavrine/ui_kit/ImageAssets.h"
#include "platform/strings/Strings.h"

namespace tavrine {

using platform::strings::localized;
using platform::strings::localizedFormat;

namespace {

QString invoiceText(const std::string& s) { return QString::fromStdString(s); }

// The page is printed: black on white whatever the desktop's palette.
QLabel* invoiceLabel(QWidget* parent, double scale = 1.0, bool bold = false) {
  auto* label = new QLabel(parent);
  // The texts come from order data; with QLabel's default automatic format, one that looks like
  // markup would be rendered as rich text.
  label->setTextFormat(Qt::PlainText);
  QFont font = label->font();
  // Pixels rather than points, so the text keeps its proportion to a page measured in 1/96 inch
  // whatever the screen's resolution. The cast cuts off fractions: a scale of 1.6 gives 22.4, so
  // 22 pixels.
  font.setPixelSize(static_cast<int>(14 * scale));
  font.setBold(bold);
  label->setFont(font);
  QPalette p = label->palette();
  p.setColor(QPalette::WindowText, Qt::black);
  label->setPalette(p);
  return label;
}

// Item, quantity, price and amount across a row.
void invoiceRowLayout(QWidget* row, QPointer<QLabel>& item, QPointer<QLabel>& quantity, QPointer<QLabel>& price,
                      QPointer<QLabel>& amount, bool bold) {
  // The header and the line items both use this layout. The stretch factors 4, 1, 1 and 2 give the
  // description half of the width left after margins and spacing, and the columns of different
  // rows line up as long as the texts fit their shares.
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(12, 0, 12, 0);
  item = invoiceLabel(row, 1.0, bold);
  quantity = invoiceLabel(row, 1.0, bold);
  price = invoiceLabel(row, 1.0, bold);
  amount = invoiceLabel(row, 1.0, bold);
  quantity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(item, 4);
  line->addWidget(quantity, 1);
  line->addWidget(price, 1);
  line->addWidget(amount, 2);
  row->setFixedHeight(InvoiceView::rowHeight);
}

}  // namespace

// Inches times 96: letter is 8.5 x 96 = 816 by 11 x 96 = 1056. A4 is converted from millimetres,
// 210 / 25.4 x 96 = 793.7, and stays fractional here; the view rounds it.
QSizeF invoicePageSizePoints(InvoicePageSize size) {
  switch (size) {
    case InvoicePageSize::letter: return {816, 1056};
    case InvoicePageSize::a4: return {793.70078736, 1122.51968544};
    case InvoicePageSize::legal: return {816, 1344};
  }
  // Reached just for a value outside the three cases, which is treated as letter.
  return {816, 1056};
}

InvoiceLineItemHeader::InvoiceLineItemHeader(QWidget* parent) : QWidget(parent) {
  invoiceRowLayout(this, item, quantity, price, amount, true);
  item->setText(invoiceText(localized("title_item")));
  quantity->setText(invoiceText(localized("title_quantity")));
  price->setText(invoiceText(localized("title_price")));
  amount->setText(invoiceText(localized("title_amount")));
}

// The labels stay empty until configure is called.
InvoiceLineItemView::InvoiceLineItemView(QWidget* parent) : QWidget(parent) {
  invoiceRowLayout(this, item, quantity, price, amount, false);
}

// Quantities and amounts arrive as finished text; nothing is calculated or formatted here.
void InvoiceLineItemView::configure(const LanguageCostViewModel& line) {
  item->setText(invoiceText(line.lineItemDescription));
  quantity->setText(invoiceText(line.quantity));
  price->setText(invoiceText(line.pricePerUnit));
  amount->setText(invoiceText(line.translationCostText));
}

InvoiceLineItemFooter::InvoiceLineItemFooter(QWidget* parent) : QWidget(parent) {
  auto* line = new QHBoxLayout(this);
  // The same side margins as in invoiceRowLayout, so the right-aligned total ends flush with the
  // amounts above it.
  line->setContentsMargins(12, 0, 12, 0);
  totalLabel = invoiceLabel(this, 1.0, true);
  amount = invoiceLabel(this, 1.0, true);
  amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  line->addWidget(totalLabel, 1);
  line->addWidget(amount, 1);
  setFixedHeight(InvoiceView::rowHeight);
  totalLabel->setText(invoiceText(localized("title_total")));
}

InvoiceLineItemContainer::InvoiceLineItemContainer(QWidget* parent) : QWidget(parent) {
  auto* column = new QVBoxLayout(this);
  // The top line takes the first point; the rows follow without lines between them.
  column->setContentsMargins(1, 1, 1, 0);
  column->setSpacing(0);
  // This stretch stays the last item and takes the spare height, which keeps the rows packed at
  // the top. Rows must be inserted before it, not appended.
  column->addStretch(1);
}

// The container fills the rest of the page, so the frame's height has to come from the rows.
// QRect::bottom() is the last row of pixels inside, hence the + 1. A header, two lines and a total
// take 4 x 40 = 160 points from y = 1, so the last one ends at 160 and the result is 161. Without
// rows it is 1.
int InvoiceLineItemContainer::tableHeight() const {
  int bottom = 1;
  for (auto* row : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) bottom = std::max(bottom, row->geometry().bottom() + 1);
  return bottom;
}

void InvoiceLineItemContainer::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const int bottom = tableHeight();
  // Lines are drawn as filled rectangles one unit thick. The layout's margins keep the rows off
  // the top and side lines; the bottom line lies on the last unit of the last row.
  painter.fillRect(QRect(0, 0, width(), 1), QColor(198, 198, 200));
  painter.fillRect(QRect(0, bottom - 1, width(), 1), QColor(198, 198, 200));
  painter.fillRect(QRect(0, 0, 1, bottom), QColor(198, 198, 200));
  painter.fillRect(QRect(width() - 1, 0, 1, bottom), QColor(198, 198, 200));
}

InvoiceView::InvoiceView(QSizeF pageSize, QWidget* parent) : QWidget(parent) {
  // Rounds to whole units, so A4 becomes 794 by 1123.
  resize(pageSize.toSize());
  setAutoFillBackground(true);
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  contentView = new QWidget(this);
  outer->addWidget(contentView);
  auto* column = new QVBoxLayout(contentView);
  // The page's margins are made here, two thirds of an inch at 96 to the inch; on letter this
  // leaves 816 - 128 = 688 across.
  column->setContentsMargins(64, 64, 64, 64);
  column->setSpacing(8);
  auto* head = new QHBoxLayout;
  tavrineLogo = new QLabel(contentView);
  tavrineLogo->setPixmap(assetImage("icon_app_logo", 56));
  nameLabel = invoiceLabel(contentView, 1.6, true);
  nameLabel->setText(QStringLiteral("Tavrine"));
  head->addWidget(tavrineLogo);
  head->addWidget(nameLabel, 1);
  column->addLayout(head);
  column->addSpacing(24);
  auto* facts = new QGridLayout;
  facts->setHorizontalSpacing(24);
  facts->setVerticalSpacing(4);
  billedToCompany = invoiceLabel(contentView, 1.0, true);
  billingAddress = invoiceLabel(contentView);
  billingAddress->setWordWrap(true);
  invoiceNumberLabel = invoiceLabel(contentView, 1.0, true);
  invoiceNumber = invoiceLabel(contentView);
  dateLabel = invoiceLabel(contentView, 1.0, true);
  date = invoiceLabel(contentView);
  dueDateLabel = invoiceLabel(contentView, 1.0, true);
  dueDate = invoiceLabel(contentView);
  facts->addWidget(billedToCompany, 0, 0);
  // The address spans rows 1 to 5 beside the date rows, so a wrapped address of several lines need
  // not fit into one grid row.
  facts->addWidget(billingAddress, 1, 0, 5, 1, Qt::AlignTop);
  facts->addWidget(invoiceNumberLabel, 0, 1);
  facts->addWidget(invoiceNumber, 0, 2);
  facts->addWidget(dateLabel, 1, 1);
  facts->addWidget(date, 1, 2);
  facts->addWidget(dueDateLabel, 2, 1);
  facts->addWidget(dueDate, 2, 2);
  facts->setColumnStretch(0, 1);
  column->addLayout(facts);
  column->addSpacing(32);
  lineItemContainer = new InvoiceLineItemContainer(contentView);
  // The stretch factor gives the container the remaining height of the page.
  column->addWidget(lineItemContainer, 1);
}

void InvoiceView::configure(const InvoiceViewModel& m) {
  billedToCompany->setText(invoiceText(m.billedToCompany));
  billingAddress->setText(invoiceText(m.billingAddress));
  invoiceNumberLabel->setText(invoiceText(m.invoiceNumberLabel));
  invoiceNumber->setText(invoiceText(m.invoiceNumber));
  dateLabel->setText(invoiceText(m.dateLabel));
  date->setText(invoiceText(m.invoiceDateLabel));
  dueDateLabel->setText(invoiceText(m.dueLabel));
  dueDate->setText(invoiceText(m.dueDate));
  // The cast relies on the container's constructor having installed a QVBoxLayout.
  auto* rows = static_cast<QVBoxLayout*>(lineItemContainer->layout());
  // Counts the insert position so that everything lands before the trailing stretch: with two
  // lines the header is at 0, the lines at 1 and 2, and the total at 3. Nothing is cleared first,
  // so a second call would put another whole table above the first.
  int at = 0;
  rows->insertWidget(at++, new InvoiceLineItemHeader(lineItemContainer));
  for (const auto& line : m.lineItems) {
    auto* row = new InvoiceLineItemView(lineItemContainer);
    row->configure(line);
    rows->insertWidget(at++, row);
  }
  auto* footer = new InvoiceLineItemFooter(lineItemContainer);
  footer->amount->setText(invoiceText(m.orderCost.totalCostText));
  rows->insertWidget(at, footer);
}

// Returns the item rows from top to bottom, without header and total, which are other types. The
// order comes from y positions and so means something only after layout. The container keeps
// ownership of the rows.
std::vector<InvoiceLineItemView*> InvoiceView::lineItemRows() const {
  auto found = lineItemContainer->findChildren<InvoiceLineItemView*>(QString(), Qt::FindDirectChildrenOnly);
  std::vector<InvoiceLineItemView*> rows(found.begin(), found.end());
  std::sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->y() < b->y(); });
  return rows;
}

}  // namespace tavrine
