#include "platform/ui/BannerPresenter.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "platform/ui/AccessibleNotices.h"
#include "platform/ui/SymbolImage.h"

namespace platform::ui {

namespace {
QPointer<QWidget>& currentCard() {
  static QPointer<QWidget> card;
  return card;
}


bool isMainWindow(const QWidget* w) { return w && qobject_cast<const QMainWindow*>(w) && w->isVisible(); }

}  // namespace

// Never the screen at large, where a notice would sit over another program's window.
QWidget* BannerPresenter::hostWindow() {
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

namespace {

// Centred near the top of the host.
void place(QWidget* card, QWidget* host) {
  QSize size = card->sizeHint().boundedTo(QSize(420, 200)).expandedTo(QSize(220, 0));
  card->setGeometry((host->width() - size.width()) / 2, 16, size.width(), size.height());
}

// On a main window the card takes a row of its own at the window's foot, so
// that it covers none of the window's controls while it shows and the panels
// the user works in keep their place (only their foot gives way).
void presentInRow(QWidget* card, QMainWindow* main, double seconds) {
  auto* row = new QToolBar(QStringLiteral("Notice"), main);
  row->setObjectName(QStringLiteral("bannerRow"));
  row->setMovable(false);
  row->setFloatable(false);
  row->setContextMenuPolicy(Qt::PreventContextMenu);
  auto* holder = new QWidget(row);
  auto* line = new QHBoxLayout(holder);
  line->setContentsMargins(0, 6, 0, 6);
  line->addStretch(1);
  card->setParent(holder, Qt::Widget);
  card->setMaximumWidth(420);
  line->addWidget(card);
  line->addStretch(1);
  holder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  row->addWidget(holder);
  main->addToolBarBreak(Qt::BottomToolBarArea);
  main->addToolBar(Qt::BottomToolBarArea, row);
  card->show();
  row->show();
  // The row goes with its card (the window's layout lets go of a toolbar that
  // is deleted); nothing more is asked of the window, which may be going itself.
  // Held as a plain object: the card also goes as the row's own destructor deletes it, when
  // the row is a toolbar no more.
  QPointer<QObject> shown(row);
  QObject::connect(card, &QObject::destroyed, row, [shown] {
    if (shown) shown->deleteLater();
  });
  QTimer::singleShot(static_cast<int>(seconds * 1000), card, [card] { card->deleteLater(); });
}

void present(QWidget* card, QWidget* host, double seconds) {
  if (auto* main = qobject_cast<QMainWindow*>(host)) {
    presentInRow(card, main, seconds);
    return;
  }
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
  // Heard as it shows: a screen reader speaks a notification that appears.
  markAsNotice(w, NoticeKind::information);
  const QPalette palette = QApplication::palette();
  const QColor bg = card.background ? QColor::fromRgb(*card.background) : palette.color(QPalette::Base);
  const QColor fg = card.foreground ? QColor::fromRgb(*card.foreground) : palette.color(QPalette::Text);
  // A shadow does not show on a dark window: there a dark card is drawn a frame.
  const QColor line = QColor::fromRgbF(bg.redF() * 0.7f + fg.redF() * 0.3f, bg.greenF() * 0.7f + fg.greenF() * 0.3f,
                                       bg.blueF() * 0.7f + fg.blueF() * 0.3f);
  const QString frame = bg.lightnessF() < 0.5 ? QStringLiteral(" border: 1px solid %1;").arg(line.name()) : QString();
  w->setAttribute(Qt::WA_StyledBackground);
  w->setStyleSheet(QStringLiteral("#bannerCard { background: %1; border-radius: %2px;%4 } QLabel { color: %3; }")
                       .arg(bg.name())
                       .arg(card.cornerRadius)
                       .arg(fg.name(), frame));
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
    t->setWordWrap(true);
    texts->addWidget(t);
  }
  auto* body = new QLabel(QString::fromStdString(card.body), w);
  body->setObjectName(QStringLiteral("bannerBody"));
  body->setWordWrap(true);
  texts->addWidget(body);
  row->addLayout(texts, 1);
  if (!card.buttonHidden) {
    auto* button = new QPushButton(QString::fromStdString(card.buttonTitle), w);
    button->setObjectName(QStringLiteral("bannerButton"));
    if (card.buttonAction) QObject::connect(button, &QPushButton::clicked, w, card.buttonAction);
    row->addWidget(button, 0, Qt::AlignVCenter);
  }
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
