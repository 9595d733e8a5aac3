/*
 * Draws and measures one action card: a rounded background with an icon on the left and a bold
 * title above an optional wrapped description. buildLayout creates the labels and configure fills
 * them for an item. heightFor predicts the height without needing a widget, from the same margins
 * and fonts, so a list can size its cards before showing them.
 */
#include "Tavrine/modules/project/screens/ProjectActionCell.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPaintEvent>
#include <QVBoxLayout>
#include <algorithm>

#include "Tavrine/ui_kit/controls/KitImages.h"

namespace tavrine {

namespace {

// Shared by buildLayout and heightFor: the two must stay in step, or descriptions are cut off or
// leave empty room below.
constexpr int kSideMargin = 12, kTopMargin = 6, kIconSide = 24, kIconSpacing = 10, kTextSpacing = 2;

QFont titleFont() {
  QFont bold = QApplication::font("QLabel");
  bold.setBold(true);
  return bold;
}

}  // namespace

int ProjectActionCell::heightFor(const std::string& body, int width) {
  // A card 280 wide leaves 280 - 24 - 24 - 10 = 222 for text; the floor of 1 keeps the width
  // positive on very narrow cards.
  const int textWidth = std::max(1, width - 2 * kSideMargin - kIconSide - kIconSpacing);
  int height = 2 * kTopMargin + QFontMetrics(titleFont()).height();
  if (!body.empty()) {
    // The rectangle is 1 << 20 high, so the width alone limits the wrapping and the whole text is
    // measured.
    const QRect wrapped = QFontMetrics(QApplication::font("QLabel"))
                              .boundingRect(QRect(0, 0, textWidth, 1 << 20), Qt::TextWordWrap | Qt::AlignLeft,
                                            QString::fromStdString(body));
    height += kTextSpacing + wrapped.height();
  }
  return height;
}

void ProjectActionCell::buildLayout() {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kSideMargin, kTopMargin, kSideMargin, kTopMargin);
  row->setSpacing(kIconSpacing);
  rippleContainer = new QWidget(this);
  rippleContainer->hide();
  actionIcon = new QLabel(this);
  actionIcon->setFixedSize(kIconSide, kIconSide);
  actionTitle = new QLabel(this);
  actionTitle->setFont(titleFont());
  actionBody = new QLabel(this);
  actionBody->setWordWrap(true);
  actionBody->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  actionBody->setForegroundRole(QPalette::PlaceholderText);
  actionBody->hide();
  auto* texts = new QVBoxLayout;
  texts->setSpacing(kTextSpacing);
  texts->addWidget(actionTitle);
  texts->addWidget(actionBody);
  texts->addStretch(1);
  row->addWidget(actionIcon, 0, Qt::AlignTop);
  row->addLayout(texts, 1);
  // Clicks on the labels fall through to the cell, which would otherwise not see them.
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
  // Without an icon an empty pixmap is set, so a reused cell does not keep the picture of its
  // previous item.
  actionIcon->setPixmap(icon ? kitImage(*icon, actionIcon->width()) : QPixmap());
}

// The inner block destroys the painter before the base class paints, because a widget may have
// just one active painter at a time.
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
