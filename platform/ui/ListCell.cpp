/*
 * Lays out a row as icon, text, secondary text and accessory, and colours it for its selection
 * state. The setters hide a part that has nothing to show and call refreshColours() where an image
 * or a colour depends on the change. The same setters empty the texts, symbol and accessory in
 * prepareForReuse() before a cell serves another row. The separator is painted by the cell, not
 * held in the layout.
 */
#include "platform/ui/ListCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include "platform/ui/SymbolImage.h"

namespace platform::ui {

ListCell::ListCell(QWidget* parent) : CollectionViewCell(parent) {
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(10, 0, 10, 0);
  layout->setSpacing(8);
  icon_ = new QLabel(this);
  icon_->setFixedSize(16, 16);
  icon_->hide();
  text_ = new QLabel(this);
  secondary_ = new QLabel(this);
  secondary_->hide();
  accessory_ = new QLabel(this);
  accessory_->setFixedSize(14, 14);
  accessory_->hide();
  layout->addWidget(icon_);
  // The stretch gives the text all spare width, which keeps the secondary text and accessory at
  // the trailing edge.
  layout->addWidget(text_, 1);
  layout->addWidget(secondary_);
  layout->addWidget(accessory_);
  // Mouse events pass through the labels, so a press anywhere on the row lands on the cell itself.
  for (QLabel* l : {icon_, text_, secondary_, accessory_}) l->setAttribute(Qt::WA_TransparentForMouseEvents);
  refreshColours();
}

void ListCell::setText(const std::string& text) { text_->setText(QString::fromStdString(text)); }

void ListCell::setSecondaryText(const std::string& text) {
  secondary_->setText(QString::fromStdString(text));
  secondary_->setVisible(!text.empty());
}

void ListCell::setSymbol(const std::string& symbolName) {
  symbol_ = symbolName;
  icon_->setVisible(!symbolName.empty());
  refreshColours();
}

void ListCell::setAccessory(Accessory accessory) {
  accessoryKind_ = accessory;
  accessory_->setVisible(accessory != Accessory::none);
  refreshColours();
}

void ListCell::setShowsSeparator(bool shows) {
  separator_ = shows;
  update();
}

std::string ListCell::text() const { return text_->text().toStdString(); }
std::string ListCell::secondaryText() const { return secondary_->text().toStdString(); }

void ListCell::setSelected(bool selected) {
  // The base class goes first: refreshColours() reads isSelected().
  CollectionViewCell::setSelected(selected);
  refreshColours();
}

void ListCell::refreshColours() {
  const QPalette& pal = palette();
  QColor fg = isSelected() ? pal.color(QPalette::HighlightedText) : pal.color(QPalette::Text);
  QColor dim = isSelected() ? fg : pal.color(QPalette::PlaceholderText);
  // Palettes, not style sheets: reconfiguring a reused cell must stay cheap.
  QPalette tp = text_->palette();
  tp.setColor(QPalette::WindowText, fg);
  text_->setPalette(tp);
  QPalette sp = secondary_->palette();
  sp.setColor(QPalette::WindowText, dim);
  secondary_->setPalette(sp);
  // The symbol is drawn in the text colour, so its image has to be made again on each selection
  // change.
  if (!symbol_.empty()) icon_->setPixmap(QPixmap::fromImage(renderSymbol(symbol_, 16, fg)));
  const char* accessory = accessoryKind_ == Accessory::checkmark ? "checkmark" : "chevron.right";
  if (accessoryKind_ != Accessory::none) accessory_->setPixmap(QPixmap::fromImage(renderSymbol(accessory, 14, dim)));
}

void ListCell::prepareForReuse() {
  setText({});
  setSecondaryText({});
  setSymbol({});
  setAccessory(Accessory::none);
}

void ListCell::paintEvent(QPaintEvent* event) {
  CollectionViewCell::paintEvent(event);
  // The line sits on the last pixel row (y 27 in a cell 28 high) and starts at the layout's left
  // margin of 10.
  if (separator_ && !isSelected()) {
    QPainter p(this);
    QColor c = palette().color(QPalette::Mid);
    c.setAlpha(90);
    p.setPen(c);
    p.drawLine(10, height() - 1, width(), height() - 1);
  }
}

}  // namespace platform::ui
