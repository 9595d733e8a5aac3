/*
 * Draws a project action as a card with an icon, a bold title and an optional body. buildLayout
 * creates the widgets once; configure fills them for each action, and prepareForReuse clears the
 * body between uses.
 */
#include "Tavrine/modules/project/ProjectActionCell.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QVBoxLayout>

#include "Tavrine/ui_kit/controls/KitImages.h"

namespace tavrine {

void ProjectActionCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(12, 6, 12, 6);
  row->setSpacing(10);
  rippleContainer = new QWidget(this);
  rippleContainer->hide();
  actionIcon = new QLabel(this);
  actionIcon->setFixedSize(24, 24);
  actionTitle = new QLabel(this);
  QFont bold = actionTitle->font();
  bold.setBold(true);
  actionTitle->setFont(bold);
  actionBody = new QLabel(this);
  actionBody->setWordWrap(true);
  actionBody->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  actionBody->setForegroundRole(QPalette::PlaceholderText);
  actionBody->hide();
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(actionTitle);
  texts->addWidget(actionBody);
  texts->addStretch(1);
  row->addWidget(actionIcon, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  // The labels let mouse events through, so a click on the text or icon lands on the cell.
  for (QLabel* l : {actionIcon.data(), actionTitle.data(), actionBody.data()})
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProjectActionCell::prepareForReuse() {
  ActionCell::prepareForReuse();
  actionBody->clear();
  actionBody->hide();
}

void ProjectActionCell::configure(const std::string& title, const std::string& body,
                                  const std::optional<std::string>& icon) {
  actionTitle->setText(QString::fromStdString(title));
  actionBody->setText(QString::fromStdString(body));
  actionBody->setVisible(!body.empty());
  // Without an icon an empty pixmap is set, which removes the one left by an earlier action.
  actionIcon->setPixmap(icon ? kitImage(*icon, actionIcon->width()) : QPixmap());
}

// The inner block ends the card's painter before the base class paints, since a widget can have
// one active painter at a time.
void ProjectActionCell::paintEvent(QPaintEvent* event) {
  {
    // A card of its own: one that spans a row of fewer cards reads as a wide card, not as a card
    // with a hole beside it.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(palette().color(QPalette::AlternateBase));
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
  }
  ActionCell::paintEvent(event);
}

}  // namespace tavrine
