#include "platform/ui/BannerPresenter.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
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


bool isMainWindow(const QWidget* w) { return w && qobject_cast<const QMainWindow*>(w) && w->isVisible(); }

// The program's window a card without a container belongs on: the main window
// the user works in (the one of the active dialog or sheet too), else any of
// the program's shown windows; none before the program shows one. Never the
// screen at large, where it would sit over another program's window.
QWidget* hostWindow() {
  QWidget* active = QApplication::activeWindow();
  for (QWidget* w = active; w; w = w->parentWidget() ? w->parentWidget()->window() : nullptr)
    if (isMainWindow(w)) return w;
  QWidget* shown = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets()) {
    if (isMainWindow(top)) return top;
    const auto type = top->windowType();
    if (!shown && top->isVisible() && (type == Qt::Window || type == Qt::Dialog)) shown = top;
  }
  return active ? active : shown;
}

// Centred near the top of the window's content (under a main window's toolbars).
void place(QWidget* card, QWidget* host) {
  QSize size = card->sizeHint().boundedTo(QSize(420, 200)).expandedTo(QSize(220, 0));
  int top = 16;
  if (auto* main = qobject_cast<QMainWindow*>(host); main && main->centralWidget())
    top += main->centralWidget()->geometry().top();
  card->setGeometry((host->width() - size.width()) / 2, top, size.width(), size.height());
}

void present(QWidget* card, QWidget* host, double seconds) {
  card->setParent(host, Qt::Widget);
  place(card, host);
  card->show();
  card->raise();
  // The card's shadow reaches past it: the window repaints that too once it goes.
  QPointer<QWidget> window(host);
  const QRect covered = card->geometry().adjusted(-24, -24, 24, 24);
  QObject::connect(card, &QObject::destroyed, host, [window, covered] {
    if (window) window->update(covered);
  });
  QTimer::singleShot(static_cast<int>(seconds * 1000), card, [card] { card->deleteLater(); });
}

}  // namespace

QWidget* BannerPresenter::current() { return currentCard(); }

QWidget* BannerPresenter::show(const BannerCard& card, double seconds, QWidget* container) {
  if (currentCard()) currentCard()->deleteLater();
  auto* w = new QWidget;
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
  currentCard() = w;
  if (QWidget* host = container ? container : hostWindow()) {
    present(w, host, seconds);
    return w;
  }
  // Before the program shows a window: the card waits for the first one.
  auto* wait = new QTimer(w);
  wait->setInterval(100);
  QObject::connect(wait, &QTimer::timeout, w, [w, wait, seconds] {
    if (QWidget* host = hostWindow()) {
      wait->stop();
      wait->deleteLater();
      present(w, host, seconds);
    }
  });
  wait->start();
  return w;
}

}  // namespace platform::ui
