#include "platform/ui/BannerPresenter.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/ui/SymbolImage.h"

namespace platform::ui {

namespace {
QPointer<QWidget>& currentCard() {
  static QPointer<QWidget> card;
  return card;
}
}  // namespace

QWidget* BannerPresenter::current() { return currentCard(); }

QWidget* BannerPresenter::show(const BannerCard& card, double seconds, QWidget* container) {
  if (currentCard()) currentCard()->deleteLater();
  if (!container) container = QApplication::activeWindow();
  auto* w = new QWidget(container, container ? Qt::Widget : Qt::ToolTip | Qt::FramelessWindowHint);
  w->setObjectName(QStringLiteral("bannerCard"));
  QColor bg = QColor::fromRgb(card.background), fg = QColor::fromRgb(card.foreground);
  w->setAttribute(Qt::WA_StyledBackground);
  w->setStyleSheet(QStringLiteral("#bannerCard { background: %1; border-radius: %2px; } QLabel { color: %3; }")
                       .arg(bg.name())
                       .arg(card.cornerRadius)
                       .arg(fg.name()));
  auto* row = new QHBoxLayout(w);
  row->setContentsMargins(card.margin, card.margin * 3 / 4, card.margin, card.margin * 3 / 4);
  row->setSpacing(12);
  if (!card.symbolName.empty()) {
    auto* icon = new QLabel(w);
    icon->setPixmap(QPixmap::fromImage(renderSymbol(card.symbolName, 22, fg)));
    row->addWidget(icon);
  }
  auto* texts = new QVBoxLayout;
  if (!card.titleHidden && !card.title.empty()) {
    auto* t = new QLabel(QString::fromStdString(card.title), w);
    QFont f = t->font();
    f.setBold(true);
    t->setFont(f);
    texts->addWidget(t);
  }
  auto* body = new QLabel(QString::fromStdString(card.body), w);
  body->setObjectName(QStringLiteral("bannerBody"));
  body->setWordWrap(true);
  texts->addWidget(body);
  row->addLayout(texts, 1);
  if (!card.buttonHidden) row->addWidget(new QPushButton(QString::fromStdString(card.buttonTitle), w));
  if (card.dropShadow) {
    auto* shadow = new QGraphicsDropShadowEffect(w);
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 70));
    w->setGraphicsEffect(shadow);
  }
  w->adjustSize();
  QSize size = w->sizeHint().boundedTo(QSize(420, 200)).expandedTo(QSize(220, 0));
  if (container) {
    w->setGeometry((container->width() - size.width()) / 2, 16, size.width(), size.height());
  } else {
    w->resize(size);
  }
  w->show();
  w->raise();
  currentCard() = w;
  QTimer::singleShot(static_cast<int>(seconds * 1000), w, [w] { w->deleteLater(); });
  return w;
}

}  // namespace platform::ui
